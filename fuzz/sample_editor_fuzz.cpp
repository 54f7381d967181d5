// Reads arbitrary bytes as a stored older sample editor (the first byte picks the family's editor and whether
// the stream is a template) and, when it reads, converts it into a sample table of four channels: the editor,
// its targets, siblings and modules must read or refuse with the model's and the stream's errors, and the
// conversion must report, never fail. Anything else, a hang or a huge allocation is a finding.
#include "foundation/testsupport/ServiceHarness.h"
#include "model/conversion/sampleeditor/impSampleEditor.h"
#include "model/conversion/sampleeditor/impSampleEditorConverter.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/testsupport/SampleTable.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <string>

namespace {

using namespace BaseModel;
using Rtl::Intf;

TnTest::TServiceHarness& Framework() {
    static TnTest::TServiceHarness* framework = [] {
        Core::setMainThread();
        auto* made = new TnTest::TServiceHarness();
        made->Load("Schema");
        made->Load("KORAL_Experiment_Model");
        made->Manager->AfterLoad();
        made->Load("SampleEditorConverter");
        return made;
    }();
    return *framework;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TnTest::TServiceHarness& framework = Framework();
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    static const char* const classes[] = {"SampleEditor", "TNSampleEditor", "EMSampleList", "TNSampleList"};
    Intf<IEMRoot> editor = intDUDuvModelSvc::ExpModel()->CreateObject(classes[mode & 3], nullptr, "");
    try {
        if (mode & 4) {
            // The bytes as the editor's own document.
            BaseStore::uZDXML::XMLStringToObject(text, editor.get(), nullptr, true, false, true);
        } else {
            // The bytes as the document of whatever object they name.
            Intf<Rtl::IInterface> made = BaseStore::uZDXML::XMLStringToObject(text, nullptr, nullptr, true, false, true);
            Intf<IEMRoot> root = made ? Rtl::Supports<IEMRoot>(made) : nullptr;
            if (!root || !dynamic_cast<SampleEditConversion::TSampleEditor*>(root->GetObject())) return 0;
            editor = root;
        }
    } catch (const Rtl::Exception&) {
        return 0;
    }
    Intf<SampleTableSupport::TInfoExperiment> info(Rtl::New<SampleTableSupport::TInfoExperiment>());
    info->Format = Rtl::As<IDetectionFormat>(intDUDuvModelSvc::ExpModel()->CreateObject("DetectionFormat", nullptr, ""));
    for (int c = 0; c < 4; ++c) Rtl::As<IChannelList>(info->Format)->AddNewChannel("Dye " + std::to_string(c))->SetActive(true);
    info->Table = SampleTableSupport::MakeTable(intDUDuvModelSvc::ExpModel().get(), info.get(), 0);
    info->Table->SetActiveChannelCount(4);
    Intf<ISampleEditorConversionSvc> converter =
        Rtl::Supports<ISampleEditorConversionSvc>(framework.Manager->GetServiceByName("SampleEditorConverter"));
    try {
        Rtl::As<ISampleEditor>(editor)->InitDetectionFormat(info->Format.get());
        converter->ConvertFromSamples(static_cast<IAnlsAndSampleInfo*>(info.get()), Rtl::As<ISampleEditor>(editor).get());
    } catch (const Rtl::Exception&) {
        // The model's refusals of damaged content (a property of a wrong kind, an index out of range).
    }
    info->Table = nullptr;
    info->Format = nullptr;
    return 0;
}
