// Reads arbitrary bytes as a stored part of an older relative-quantification analysis (the first byte picks the
// class: sample data, single-colour sample, sample list or standard) and walks what was read: the stream must
// read or refuse with the model's and the stream's errors, and every per-channel value must answer within the
// arrays read, whatever channel count was stored. Anything else, a hang or a huge allocation is a finding.
#include "analysis/relquant/transfer/impZDRelQuantScAnalysis.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <string>

namespace {

using namespace BaseModel;
using namespace RelQuantTransfer;
using Rtl::Intf;

TnTest::TServiceHarness& Framework() {
    static TnTest::TServiceHarness* framework = [] {
        Core::setMainThread();
        auto* made = new TnTest::TServiceHarness();
        made->Load("Schema");
        made->Load("KORAL_Experiment_Model");
        made->Manager->AfterLoad();
        return made;
    }();
    return *framework;
}

void Walk(IEMRoot* root) {
    if (Intf<IRQSampleData> data = Rtl::Supports<IRQSampleData>(root)) {
        for (std::int32_t c = -1; c <= data->GetChannelCount(); ++c) {
            (void)data->GetSampleType(c);
            (void)data->GetConcentration(c);
            (void)data->GetCPRangeHigh(c);
            (void)data->GetCPRangeLow(c);
        }
    }
    if (Intf<IRQSample> sample = Rtl::Supports<IRQSample>(root)) {
        (void)sample->SampleTypeSetToStr();
        (void)sample->GetIsValid();
    }
    if (Intf<IRQSampleList> list = Rtl::Supports<IRQSampleList>(root)) {
        Intf<IRQSampleList> group;
        for (std::int32_t i = 0; i < list->GetSampleCount(); ++i)
            list->GetReplicateGroup(list->GetSample(i)->GetPosition(), true, group);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Framework();
    if (size < 1) return 0;
    static const char* const classes[] = {"RelQuantSampleData", "RelQuantSample", "RelQuantSampleList",
                                          "RelQuantStandard"};
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject(classes[data[0] & 3], nullptr, "");
    try {
        BaseStore::uZDXML::XMLStringToObject(text, root.get(), nullptr, true, false, true);
        Walk(root.get());
    } catch (const Rtl::Exception&) {
        return 0;
    }
    return 0;
}
