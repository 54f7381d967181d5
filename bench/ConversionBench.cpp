// The conversion of older experiments on the running model (the persistence service on a Vantor4 daemon in the
// benchmark's process, both instrument families loaded): the conversion step of opening a 96-sample, four-channel
// plate experiment of class version 4 whose older editor has quantification and melt-genotyping siblings (the
// editor read, its targets completed and its samples turned into sample properties; aim 10 ms), and a 32-sample,
// six-channel, 45-cycle carousel experiment converted into a plate experiment (aim 50 ms).
#include "foundation/testsupport/ServiceHarness.h"
#include "instrument/carousel/impTNExpModel.h"
#include "instrument/carousel/impTNFirmware.h"
#include "instrument/intATInstrument.h"
#include "instrument/intZDInstrument.h"
#include "instrument/plate/impVKTQuery.h"
#include "model/conversion/family/impVKTTNconversion.h"
#include "model/conversion/sampleeditor/impSampleEditor.h"
#include "model/conversion/sampleeditor/uGroupingSampleEditor.h"
#include "model/conversion/sampleeditor/uQuantSampleEditor.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TempFolder.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace BaseModel;
using namespace SampleEditConversion;
using Rtl::Intf;

Intf<IEMRoot> New(const std::string& cls) { return intDUDuvModelSvc::ExpModel()->CreateObject(cls, nullptr, ""); }
TSampleEditor* Ed(const Intf<IEMRoot>& root) { return dynamic_cast<TSampleEditor*>(root->GetObject()); }

std::string Element(const std::string& xml, const std::string& name) {
    const auto start = xml.find("<obj name=\"root\"");
    const auto end = xml.rfind("</obj>");
    std::string element = xml.substr(start, end + 6 - start);
    element.replace(element.find("name=\"root\""), 11, "name=\"" + name + "\"");
    return element;
}

// The run of the experiment gets a default format of that many active channels.
void GiveFormat(const Intf<IEMRoot>& experiment, int channels) {
    Intf<DeviceModel::intZDInstrument::IEMRunProgramList> list = Rtl::As<DeviceModel::intZDInstrument::IEMRunProgramList>(
        Rtl::As<IExperimentDataSource>(experiment)->GetRun()->GetProtocol()->GetPrograms());
    Intf<IDetectionFormat> format = list->GetDetectionFormats()->AddNewFormat("Older format");
    list->GetDetectionFormats()->SetDefaultFormat(format.get());
    for (int c = 0; c < channels; ++c) {
        Intf<IChannel> ch = Rtl::As<IChannelList>(format)->AddNewChannel("Dye " + std::to_string(c));
        ch->SetActive(true);
        ch->SetExcitationWL(static_cast<std::uint32_t>(450 + 40 * c));
        ch->SetEmissionWL(static_cast<std::uint32_t>(500 + 40 * c));
    }
    Rtl::As<IEMExperiment>(experiment)->GetAnalysisAndSampleInfo()->SetDetectionFormat(format.get());
}

// An older editor of that many samples with a target per channel, each with a quantification and a grouping
// sibling, and its quantification and melt-genotyping modules; the element carries the selected channels.
std::string EditorElement(const std::string& cls, int samples, int channels) {
    Intf<IEMRoot> editor = New(cls);
    TSampleEditor* e = Ed(editor);
    e->SetLotNo("Lot");
    for (int i = 0; i < samples; ++i) {
        Intf<IEMRoot> sample = e->CreateSample();
        Rtl::As<IEMNamedObject>(sample)->SetName("S" + std::to_string(i));
        e->Add(sample.get());
        for (int c = 1; c <= channels; ++c) {
            Intf<IEMRoot> target = intDUDuvModelSvc::ExpModel()->CreateObject("SampleTarget", sample.get(), "T");
            Rtl::As<IEMBaseSampleTarget>(target)->SetChannel(c);
            Intf<IEMList> siblings = Rtl::As<IEMList>(Rtl::As<IEMSampleTarget>(target)->GetSiblings());
            for (const char* s : {"AbsQuantTargetSibling", "MeltTargetSibling"}) {
                Intf<IEMRoot> sibling = intDUDuvModelSvc::ExpModel()->CreateObject(s, target.get(), "");
                Rtl::As<IEMTargetSibling>(sibling)->SetSharedSibling(Rtl::As<IEMBaseSampleTarget>(target).get());
                siblings->Add(sibling.get());
            }
            Rtl::As<IQuantTargetSibling>(siblings->GetItems(0))->SetSampleType(qsStandard);
            Rtl::As<IGroupingTargetSibling>(siblings->GetItems(1))->SetGenotype("wt");
            Rtl::As<IEMSample>(sample)->GetSampleTargets()->Add(target.get());
        }
    }
    for (int c = 1; c <= channels; ++c) e->SelectedChannelSet()->Include(c, false);
    std::string element = Element(BaseStore::uZDXML::ObjectToXMLString(editor.get(), true, true, false, 0), "Samples");
    const std::string set = Element(
        BaseStore::uZDXML::ObjectToXMLString(static_cast<BaseRuntime::IQblStreamable*>(e->SelectedChannelSet().get()), true, true, false, 0),
        "SelectedChannels");
    element.insert(element.rfind('<', element.rfind("name=\"LotNo\"")), set);
    return element;
}

// The 96-sample, four-channel editor as the experiment's reader hands it to the service: a document of its own.
std::string VersionFourEditorDocument() {
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(New("VKTSampleEditor").get(), true, true, false, 0);
    const std::string element = EditorElement("VKTSampleEditor", 96, 4);
    xml.replace(xml.find("<obj name=\"root\""), xml.rfind("</obj>") + 6 - xml.find("<obj name=\"root\""), element);
    xml.replace(xml.find("name=\"Samples\""), 14, "name=\"root\"");
    return xml;
}

struct TRig {
    TnTest::TempFolder Folder;
    ModelTest::TStoreHarness Store;
    TRig() {
        Core::setMainThread();
        if (Rtl::GetClass("VKTSampleEditorConverter") != &VKTModel::impVKTQuery::TVKTSampleEditorConverter::StaticClass())
            throw std::runtime_error("the plate family is not part of the benchmark");
        TNModel::SetTNS4IniFolder(Folder.Path().string());
        Store.Start({"KORAL_Instrument_Mgr", "VKT_Experiment_Model", "TNS4_Experiment_Model", "SampleEditorConverter",
                     "VKTSampleEditorConverter", "VKT_TN_CONVERT"});
        Store.LoginAs("admin");
    }
    ~TRig() {
        Store.Stop();
        TNModel::SetTNS4IniFolder("");
    }
    // The test double of the error handler keeps every report it is given; over thousands of rounds of hundreds
    // of conversion warnings its heap would grow without end and slow every later allocation, which no real
    // handler (it passes reports on) does. Each round starts from an empty list, outside the timing.
    void ForgetReports(benchmark::State& state) {
        state.PauseTiming();
        Store.Framework.Errors->Reports.clear();
        state.ResumeTiming();
    }
};

void BM_OpenVersionFourPlateSamples(benchmark::State& state) {
    TRig rig;
    Intf<IEMRoot> target = New("VKTExperiment");
    GiveFormat(target, 4);
    const std::string xml = VersionFourEditorDocument();
    Intf<ISampleEditorConversionSvc> converter =
        Rtl::Supports<ISampleEditorConversionSvc>(rig.Store.Framework.Manager->GetServiceByName("SampleEditorConverter"));
    Intf<IAnlsAndSampleInfo> info = Rtl::As<IEMExperiment>(target)->GetAnalysisAndSampleInfo();
    for (auto _ : state) {
        rig.ForgetReports(state);
        Intf<IEMRoot> editor =
            Rtl::As<IEMRoot>(BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true));
        Ed(editor)->InitDetectionFormat(info->GetDetectionFormat().get());
        converter->ConvertFromSamples(info.get(), Rtl::As<ISampleEditor>(editor).get());
        benchmark::DoNotOptimize(info->GetSampleInfoCount());
    }
}
BENCHMARK(BM_OpenVersionFourPlateSamples)->Unit(benchmark::kMillisecond);

// The same opening into a fresh experiment each time, as a stored experiment opens: the sample table's infos and
// their properties are made by the conversion (the case above keeps its table's infos from the first round on).
void BM_OpenVersionFourPlateSamplesFresh(benchmark::State& state) {
    TRig rig;
    const std::string xml = VersionFourEditorDocument();
    Intf<ISampleEditorConversionSvc> converter =
        Rtl::Supports<ISampleEditorConversionSvc>(rig.Store.Framework.Manager->GetServiceByName("SampleEditorConverter"));
    Intf<IEMRoot> target;
    for (auto _ : state) {
        state.PauseTiming();
        rig.Store.Framework.Errors->Reports.clear(); // see ForgetReports
        target = nullptr;
        target = New("VKTExperiment");
        GiveFormat(target, 4);
        Intf<IAnlsAndSampleInfo> info = Rtl::As<IEMExperiment>(target)->GetAnalysisAndSampleInfo();
        state.ResumeTiming();
        Intf<IEMRoot> editor =
            Rtl::As<IEMRoot>(BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true));
        Ed(editor)->InitDetectionFormat(info->GetDetectionFormat().get());
        converter->ConvertFromSamples(info.get(), Rtl::As<ISampleEditor>(editor).get());
        benchmark::DoNotOptimize(info->GetSampleInfoCount());
    }
}
BENCHMARK(BM_OpenVersionFourPlateSamplesFresh)->Unit(benchmark::kMillisecond);

// The same without reading the editor: its samples turned into the properties of a fresh sample table.
void BM_ConvertVersionFourPlateSamples(benchmark::State& state) {
    TRig rig;
    Intf<IEMRoot> target = New("VKTExperiment");
    GiveFormat(target, 4);
    const std::string xml = VersionFourEditorDocument();
    Intf<IEMRoot> editor = Rtl::As<IEMRoot>(BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true));
    Intf<ISampleEditorConversionSvc> converter =
        Rtl::Supports<ISampleEditorConversionSvc>(rig.Store.Framework.Manager->GetServiceByName("SampleEditorConverter"));
    Intf<IAnlsAndSampleInfo> info = Rtl::As<IEMExperiment>(target)->GetAnalysisAndSampleInfo();
    Ed(editor)->InitDetectionFormat(info->GetDetectionFormat().get());
    for (auto _ : state) {
        state.PauseTiming();
        rig.Store.Framework.Errors->Reports.clear(); // see ForgetReports
        info->SetSampleInfoCount(0);
        state.ResumeTiming();
        converter->ConvertFromSamples(info.get(), Rtl::As<ISampleEditor>(editor).get());
        benchmark::DoNotOptimize(info->GetSampleInfoCount());
    }
}
BENCHMARK(BM_ConvertVersionFourPlateSamples)->Unit(benchmark::kMillisecond);

void BM_ConvertCarouselToPlate(benchmark::State& state) {
    TRig rig;
    Intf<IEMRoot> tn = New("TNExperiment");
    GiveFormat(tn, 6);
    Intf<DeviceModel::intZDInstrument::IEMRunProgramList> list = Rtl::As<DeviceModel::intZDInstrument::IEMRunProgramList>(
        Rtl::As<IExperimentDataSource>(tn)->GetRun()->GetProtocol()->GetPrograms());
    if (list->GetCount() > 0) list->GetPrograms(0)->SetCycles(45);
    Rtl::As<IEMRunInternal>(Rtl::As<IExperimentDataSource>(tn)->GetRun())->SetInitialRunState(rsCompleted);
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(tn.get(), true, true, false, 0);
    const auto protocol = xml.find("class=\"TNProtocol\"");
    xml.insert(xml.find('>', protocol) + 1, EditorElement("TNSampleEditor", 32, 6));
    Intf<IEMRoot> stored = New("TNExperiment");
    BaseStore::uZDXML::XMLStringToObject(xml, stored.get(), nullptr, true, false, true);
    Intf<BaseRuntime::IService> service = rig.Store.Framework.Manager->GetServiceByName("VKT_TN_CONVERT");
    auto* conversion = dynamic_cast<FamilyConversion::TVKTTNconversionService*>(service.get());
    if (!conversion) throw std::runtime_error("no conversion service");
    for (auto _ : state) {
        rig.ForgetReports(state);
        Intf<IEMExperiment> converted = conversion->ConvertExperiment(Rtl::As<TNModel::ITNExperiment>(stored).get());
        benchmark::DoNotOptimize(converted.get());
    }
}
BENCHMARK(BM_ConvertCarouselToPlate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
