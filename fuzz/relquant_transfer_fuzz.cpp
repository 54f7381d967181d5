// Reads arbitrary bytes as a stored part of an older relative-quantification analysis (the first byte picks the
// class: sample data, single-colour sample, sample list, standard, experiment copy, or group data in its full
// form over a finder holding one copy or in its template form) and walks what was read: the stream must read or
// refuse with the model's and the stream's errors, every per-channel value must answer within the arrays read,
// whatever channel count was stored, and a copy's compressed blocks inflate within their bound. Anything else, a
// hang or a huge allocation is a finding.
#include "analysis/relquant/transfer/impZDRelQuantScAnalysis.h"
#include "foundation/base/streams/QblXMLFiler.h"
#include "model/conversion/sampleeditor/impSampleEditor.h"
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
        SampleEditConversion::impSampleEditor::EnsureSampleEditorClasses();
        return made;
    }();
    return *framework;
}

// A group data over plain samples and the single-colour standard whose checks all pass.
class TFuzzGroupData : public TRQGroupData {
    TN_CLASS(TFuzzGroupData, TRQGroupData)
public:
    bool IsValidCalibrator(IRQSample*, TSampleStatus&) override { return true; }

protected:
    Intf<IRQSampleList> CreateSampleList() override {
        return Rtl::As<IRQSampleList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TRQSampleList::StaticClass(), nullptr, ""));
    }
    Intf<IRQStandard> CreateStandard() override {
        return Rtl::As<IRQStandard>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantStandard", nullptr, ""));
    }
    bool IsSampleStandard(IRQSample*) override { return false; }
    bool IsValidNegative(IRQSample*) override { return true; }
};

// The analysis' copies as a group data's full form finds them: one empty copy at index 0 and under any UID.
class TFuzzFinder : public Rtl::TInterfacedObject, public IRQExpFinder {
    TN_CLASS(TFuzzFinder, Rtl::TInterfacedObject, IRQExpFinder)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<IRQExp> Copy = Rtl::As<IRQExp>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantExperiment", nullptr, ""));
    Intf<IRQExp> GetRQExp(std::int32_t index) override { return index == 0 ? Copy : nullptr; }
    Intf<IRQExp> GetRQExp(const std::string&, double) override { return Copy; }
};

void Walk(IEMRoot* root);

void WalkCopy(IRQExp* copy) {
    for (std::int32_t i = 0; i < copy->GetSampleDataCount(); ++i)
        Walk(Rtl::As<IEMRoot>(copy->GetSampleData(i)).get());
    for (std::int32_t p = -1; p <= copy->GetProgramCount(); ++p) (void)impZDRelQuantAnalysis::GetRQExpProgramName(copy, p);
    (void)copy->GetLastQuantificationProgram();
}

void WalkGroup(TRQGroupData* group) {
    (void)group->GetCycleCount();
    for (std::int32_t n : group->GetProgramNumbers()) (void)group->ProgramNumberToProgramIndex(n);
    for (std::int32_t p = -1; p <= group->GetNumPrograms(); ++p) (void)group->GetProgramDescriptions(p);
    (void)group->GetSampleStatus();
    (void)group->StandardSamplesValid();
    Walk(Rtl::As<IEMRoot>(group->GetSampleList()).get());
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
                                          "RelQuantStandard", "RelQuantExperiment"};
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::uint8_t pick = data[0] % 7;
    try {
        if (pick < 5) {
            Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject(classes[pick], nullptr, "");
            BaseStore::uZDXML::XMLStringToObject(text, root.get(), nullptr, true, false, true);
            Walk(root.get());
            if (Intf<IRQExp> copy = Rtl::Supports<IRQExp>(root)) WalkCopy(copy.get());
            return 0;
        }
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject(&TFuzzGroupData::StaticClass(), nullptr, "");
        auto* group = dynamic_cast<TRQGroupData*>(root->GetObject());
        if (pick == 5) {
            Intf<TFuzzFinder> finder(Rtl::New<TFuzzFinder>());
            BaseStore::uZDXML::XMLStringToObject(text, root.get(), finder.get(), true, false, true);
        } else {
            Intf<BaseRuntime::IQblObjectFiler> filer =
                BaseStore::uZDXML::CreateXMLFiler(false, true, false, true, TRQGroupData::TemplateOption | BaseRuntime::qsoNamedProperties);
            filer->LoadFromString(text, Rtl::As<BaseRuntime::IQblStreamable>(root).get(), nullptr);
        }
        WalkGroup(group);
    } catch (const Rtl::Exception&) {
        return 0;
    }
    return 0;
}
