// Older experiments on a real store (a Vantor4 daemon in the test's process over a fresh database on 127.0.0.1)
// with both instrument families loaded: a plate experiment of class version 4 opens with its older sample editor
// turned into sample properties and is filed and read back; a carousel experiment becomes a plate experiment
// through the conversion service, the conversion manager and the navigator tool, and is filed and read back.

#include "model/conversion/family/impVKTTNconversion.h"
#include "model/conversion/sampleeditor/impSampleEditor.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ErrorNo.h"
#include "instrument/carousel/impTNExpModel.h"
#include "instrument/carousel/impTNFirmware.h"
#include "instrument/carousel/impTNQueryTools.h"
#include "instrument/carousel/impTNRunErrors.h"
#include "instrument/impZDRun.h"
#include "instrument/intATInstrument.h"
#include "instrument/plate/impVKTQuery.h"
#include "instrument/plate/intVKTExpModel.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intObjectConversionManager.h"
#include "model/intExpModelQuery.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <gtest/gtest.h>

namespace FamilyConversionStoreTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace SampleEditConversion;
using Rtl::Intf;
using TnTest::ErrorNoOf;

// Registration only makes the alias known. The application object exists once a test loads
// "ConversionTestApplication", so tests can check the service both without and with an
// application.
const Rtl::TClassAliasRegistrar RegisterApp(ShellTest::TTestEMApplication::StaticClass(), "ConversionTestApplication");

// A navigator node of a stored object of the class it is told.
class TConvNode : public ShellTest::TFolderNode {
    TN_CLASS(TConvNode, ShellTest::TFolderNode)
public:
    // Set freely by the tests and independent of the node's entry, so the name that AppliesTo sees
    // and the object that Execute converts can disagree on purpose.
    std::string ClassName_;
    std::string GetObjClassName() override { return ClassName_; }
};

// Cuts from the root object's opening tag to the end of the last "</obj>" (6 characters), which
// drops whatever surrounds the object, then renames it so that it can be nested in another stream.
// The text must contain a root object; the 11 replaced characters are name="root" with its quotes.
std::string Element(const std::string& xml, const std::string& name) {
    const auto start = xml.find("<obj name=\"root\"");
    const auto end = xml.rfind("</obj>");
    std::string element = xml.substr(start, end + 6 - start);
    element.replace(element.find("name=\"root\""), 11, "name=\"" + name + "\"");
    return element;
}

// Every test starts its own store, logs in and works in its own folder. The static helpers build
// older data and edit its XML, since the current classes no longer write the old layout by
// themselves.
class FamilyConversionStore : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        // The plate family's package is part of the process (its converter is one of the conversion services).
        ASSERT_EQ(Rtl::GetClass("VKTSampleEditorConverter"), &VKTModel::impVKTQuery::TVKTSampleEditorConverter::StaticClass());
        // This setting belongs to the process and not to the fixture, so it is made before the
        // carousel model loads and set back to empty in TearDown.
        TNModel::SetTNS4IniFolder(Folder.Path().string());
        // Both sample editor converters are loaded, the general one and the plate family's. The
        // damaged-samples test counts on this: it expects one report from each.
        Store.Start({"KORAL_Instrument_Mgr", "VKT_Experiment_Model", "TNS4_Experiment_Model", "SampleEditorConverter",
                     "VKTSampleEditorConverter"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        Work = Store.Folder("Data/Work");
        ASSERT_TRUE(Work);
    }
    // References into the store are dropped before the store stops: first what the test
    // application holds, then the work folder.
    void TearDown() override {
        ShellTest::TTestEMApplication::Reset();
        Work = nullptr;
        Store.Stop();
        TNModel::SetTNS4IniFolder("");
    }
    static Intf<IEMRoot> New(const std::string& cls, const std::string& name = "") {
        return intDUDuvModelSvc::ExpModel()->CreateObject(cls, nullptr, name);
    }
    // The raw pointer does not keep the editor alive, so the caller must hold the root while using
    // it. It is null when the object is no sample editor.
    static TSampleEditor* Ed(const Intf<IEMRoot>& root) { return dynamic_cast<TSampleEditor*>(root->GetObject()); }
    static DeviceModel::impZDRun::TEMRun* RunOf(const Intf<IEMRoot>& experiment) {
        Intf<IBaseRun> run = Rtl::As<IExperimentDataSource>(experiment)->GetRun();
        return dynamic_cast<DeviceModel::impZDRun::TEMRun*>(Rtl::As<IEMRoot>(run)->GetObject());
    }
    static Intf<DeviceModel::intZDInstrument::IEMRunProgramList> Programs(const Intf<IEMRoot>& experiment) {
        return Rtl::As<DeviceModel::intZDInstrument::IEMRunProgramList>(
            Rtl::As<IExperimentDataSource>(experiment)->GetRun()->GetProtocol()->GetPrograms());
    }
    // The experiment's run gets a format of that many active channels as its default.
    static void GiveFormat(const Intf<IEMRoot>& experiment, int channels) {
        // The format becomes the default before it has channels. Excitation and emission rise by
        // 40 per channel so that no two are alike: three channels get 450/500, 490/540 and
        // 530/580.
        Intf<DeviceModel::intZDInstrument::IEMRunProgramList> list = Programs(experiment);
        Intf<IDetectionFormat> format = list->GetDetectionFormats()->AddNewFormat("Older format");
        list->GetDetectionFormats()->SetDefaultFormat(format.get());
        for (int c = 0; c < channels; ++c) {
            Intf<IChannel> ch = Rtl::As<IChannelList>(format)->AddNewChannel("Dye " + std::to_string(c));
            ch->SetActive(true);
            ch->SetExcitationWL(static_cast<std::uint32_t>(450 + 40 * c));
            ch->SetEmissionWL(static_cast<std::uint32_t>(500 + 40 * c));
        }
        // Cleared first, so that setting the finished format is a real change for the sample info
        // even if it already held this format from before its channels were added.
        Rtl::As<IEMExperiment>(experiment)->GetAnalysisAndSampleInfo()->SetDetectionFormat(nullptr);
        Rtl::As<IEMExperiment>(experiment)->GetAnalysisAndSampleInfo()->SetDetectionFormat(format.get());
    }
    // An older sample editor of the samples' class, its samples with targets of those channel counts.
    Intf<IEMRoot> OlderEditor(const std::string& cls, const std::vector<int>& targets) {
        // The vector has one entry per sample, the number of its targets. {2, 3, 2} makes "Old 0"
        // to "Old 2", where "Old 1" has "Gene 1" to "Gene 3" and the others stop at "Gene 2"; the
        // selected channels then become 1 to 3.
        Intf<IEMRoot> editor = New(cls);
        TSampleEditor* e = Ed(editor);
        e->SetLotNo("Lot-4");
        e->SetColorCompId("CC-4");
        e->SetChemistryTag("Chem-4");
        for (std::size_t i = 0; i < targets.size(); ++i) {
            Intf<IEMRoot> sample = e->CreateSample();
            Rtl::As<IEMNamedObject>(sample)->SetName("Old " + std::to_string(i));
            Rtl::As<IEMSample>(sample)->SetNotes("older notes " + std::to_string(i));
            e->Add(sample.get());
            for (int c = 1; c <= targets[i]; ++c) {
                // Channels and gene names count from 1 here, while Text counts channels from 0.
                // "Gene 2" on channel 2 is therefore read back as "Target Name" with channel 1.
                Intf<IEMRoot> target = intDUDuvModelSvc::ExpModel()->CreateObject("SampleTarget", sample.get(),
                                                                                  "Gene " + std::to_string(c));
                Rtl::As<IEMBaseSampleTarget>(target)->SetChannel(c);
                Rtl::As<IEMSample>(sample)->GetSampleTargets()->Add(target.get());
            }
        }
        // The channels the stored samples have targets for (after the samples: new samples get their targets).
        for (int t : targets)
            for (int c = 1; c <= t; ++c) e->SelectedChannelSet()->Include(c, false);
        return editor;
    }
    // The editor's element as an older version stored it: with its selected channels.
    static std::string EditorElement(const Intf<IEMRoot>& editor) {
        // The element is called "Samples", the name under which the conversion looks for an older
        // editor.
        std::string element = Element(BaseStore::uZDXML::ObjectToXMLString(editor.get(), true, true, false, 0), "Samples");
        const std::string set = Element(BaseStore::uZDXML::ObjectToXMLString(
                                            static_cast<IQblStreamable*>(Ed(editor)->SelectedChannelSet().get()), true,
                                            true, false, 0),
                                        "SelectedChannels");
        // The inner search finds the last LotNo attribute and the outer one goes back to the "<"
        // of its tag, so the channel set lands as a complete element just before LotNo and not
        // inside a tag.
        element.insert(element.rfind('<', element.rfind("name=\"LotNo\"")), set);
        return element;
    }
    // The experiment's stream with that class version and, when given, that element inside.
    static std::string Stream(const Intf<IEMRoot>& experiment, const std::string& cls, int version,
                              const std::string& inner) {
        // The experiment is written in its current form and then made to look older by changing
        // the version number. The search text names version 5, so it has to follow when the class
        // version is raised.
        std::string xml = BaseStore::uZDXML::ObjectToXMLString(experiment.get(), true, true, false, 0);
        const std::string current = "class=\"" + cls + "\" version=\"5\"";
        const auto at = xml.find(current);
        // EXPECT is used because ASSERT cannot return from a function with a result. A miss fails
        // the test, and the unchanged stream is still returned.
        EXPECT_NE(at, std::string::npos) << xml.substr(0, 300);
        if (at != std::string::npos) xml.replace(at, current.size(), "class=\"" + cls + "\" version=\"" + std::to_string(version) + "\"");
        // The last "</obj>" closes the experiment itself, so the element becomes its last child.
        if (!inner.empty()) xml.insert(xml.rfind("</obj>"), inner);
        return xml;
    }
    // In the order of reporting. Tests clear the reports just before loading, so that messages
    // from building the test data do not count.
    std::vector<std::uint32_t> Numbers() {
        std::vector<std::uint32_t> n;
        for (const auto& r : Store.Framework.Errors->Reports) n.push_back(r.ErrorNo);
        return n;
    }
    static std::string Text(const Intf<IEMRoot>& experiment, std::int32_t i, const std::string& name, std::int32_t c = -1) {
        Intf<IProperty> p = Rtl::As<IEMExperiment>(experiment)->GetAnalysisAndSampleInfo()->GetSampleInfo(i)->PropertyByType(name, c);
        return p ? p->GetAsString() : "<none>";
    }

    // Members are destroyed in reverse order, so the temporary folder outlasts the store.
    TnTest::TempFolder Folder;
    ModelTest::TStoreHarness Store;
    Intf<BaseStore::IFolder> Work;
};

TEST_F(FamilyConversionStore, AVersionFourPlateExperimentOpensWithItsSampleProperties) {
    Intf<IEMRoot> made = New("VKTExperiment", "Older plate run");
    GiveFormat(made, 3);
    // Two targets for three channels: 7250 once; the third channel keeps its defaults.
    Intf<IEMRoot> editor = OlderEditor("VKTSampleEditor", {2, 2, 2});
    // OlderEditor selected channels 1 and 2 only. Adding 3 brings the selection up to the format's
    // three channels while no sample has a target for the third.
    Ed(editor)->SelectedChannelSet()->Include(3, false);
    const std::string xml = Stream(made, "VKTExperiment", 4, EditorElement(editor));
    Store.Framework.Errors->Reports.clear();
    Intf<IEMRoot> opened = New("VKTExperiment");
    ASSERT_NO_THROW(BaseStore::uZDXML::XMLStringToObject(xml, opened.get(), nullptr, true, false, true));
    // All three samples lack the third target, yet one number is expected: the shortfall is
    // reported once per experiment and not once per sample.
    EXPECT_EQ(Numbers(), std::vector<std::uint32_t>{7250});
    ASSERT_EQ(Rtl::As<IEMExperiment>(opened)->GetAnalysisAndSampleInfo()->GetSampleInfoCount(), 3);
    EXPECT_EQ(Text(opened, 0, "Sample Name"), "Old 0");
    EXPECT_EQ(Text(opened, 2, "Notes"), "older notes 2");
    EXPECT_EQ(Text(opened, 1, "Target Name", 1), "Gene 2");
    // The editor's settings move to the run under other names: the colour compensation id becomes
    // the user colour compensation id, and the chemistry tag becomes the test id.
    EXPECT_EQ(RunOf(opened)->GetLotNo(), "Lot-4");
    EXPECT_EQ(RunOf(opened)->GetUserColorCompID(), "CC-4");
    EXPECT_EQ(RunOf(opened)->GetTestID(), "Chem-4");

    // Filed and read back by another client with the converted properties.
    Intf<BaseStore::IFolderEntry> entry = Work->AddEntry(opened.get(), "converted");
    ASSERT_TRUE(entry);
    const std::string uid = Rtl::As<BaseStore::IEMPersistent>(opened)->GetUID();
    Intf<BaseStore::IPersistenceMgr> other = Store.OpenOther();
    Intf<IEMRoot> theirs = Rtl::Supports<IEMRoot>(other->LoadObject(uid, -1));
    ASSERT_TRUE(theirs);
    // A different object shows that the values below come from the store and not from the instance
    // still held in memory.
    EXPECT_NE(theirs.get(), opened.get());
    EXPECT_EQ(Text(theirs, 0, "Sample Name"), "Old 0");
    EXPECT_EQ(Text(theirs, 1, "Target Name", 1), "Gene 2");
    EXPECT_EQ(RunOf(theirs)->GetLotNo(), "Lot-4");
}

TEST_F(FamilyConversionStore, MoreOlderChannelsStopTheSamplesButNotTheRunSettings) {
    Intf<IEMRoot> made = New("VKTExperiment", "Older plate run");
    // Two channels in the format against three targets in the second sample. The first sample fits
    // and is converted; the second stops the work with 7251, so the third is left out too although
    // its two targets would fit.
    GiveFormat(made, 2);
    Intf<IEMRoot> editor = OlderEditor("VKTSampleEditor", {2, 3, 2});
    // Takes the selection back to channels 1 and 2, which match the format. The third target of
    // "Old 1" is then the only thing that exceeds it.
    Ed(editor)->SelectedChannelSet()->Exclude(3);
    Store.Framework.Errors->Reports.clear();
    Intf<IEMRoot> opened = New("VKTExperiment");
    BaseStore::uZDXML::XMLStringToObject(Stream(made, "VKTExperiment", 4, EditorElement(editor)), opened.get(), nullptr,
                                         true, false, true);
    EXPECT_EQ(Numbers(), std::vector<std::uint32_t>{7251});
    EXPECT_EQ(Text(opened, 0, "Sample Name"), "Old 0");
    EXPECT_NE(Text(opened, 1, "Sample Name"), "Old 1");
    EXPECT_NE(Text(opened, 2, "Sample Name"), "Old 2");
    // The lot number arrives although the samples were cut short, so the run settings do not
    // depend on every sample being converted.
    EXPECT_EQ(RunOf(opened)->GetLotNo(), "Lot-4");
}

TEST_F(FamilyConversionStore, VersionFiveSkipsTheServiceAndDamagedSamplesAreLogged) {
    Intf<IEMRoot> made = New("VKTExperiment", "Current plate run");
    GiveFormat(made, 2);
    Intf<IEMRoot> editor = OlderEditor("VKTSampleEditor", {2});
    std::string element = EditorElement(editor);
    // Version 5: the stored editor is not looked at.
    Intf<IEMRoot> current = New("VKTExperiment");
    Store.Framework.Errors->Reports.clear();
    BaseStore::uZDXML::XMLStringToObject(Stream(made, "VKTExperiment", 5, element), current.get(), nullptr, true, false,
                                         true);
    EXPECT_TRUE(Numbers().empty());
    // The stream does contain "Lot-4"; the empty lot number proves that nothing was taken from the
    // stored editor.
    EXPECT_EQ(RunOf(current)->GetLotNo(), "");
    // A damaged "Samples" (a class no registry knows) is logged by both services, and the experiment opens.
    element.replace(element.find("VKTSampleEditor"), 15, "NoSuchSampleList");
    Intf<IEMRoot> damaged = New("VKTExperiment");
    Store.Framework.Errors->Reports.clear();
    ASSERT_NO_THROW(BaseStore::uZDXML::XMLStringToObject(Stream(made, "VKTExperiment", 4, element), damaged.get(),
                                                         nullptr, true, false, true));
    // One report from each of the two loaded converters. Only the count is checked, as the numbers
    // are not the point here.
    EXPECT_EQ(Numbers().size(), 2u);
    // The name is read from the same stream, which shows that loading went on past the damaged
    // element.
    EXPECT_EQ(Rtl::As<BaseStore::IEMNamedObject>(damaged)->GetName(), "Current plate run");
}

// ---- The carousel conversion

class CarouselConversion : public FamilyConversionStore {
protected:
    void SetUp() override {
        // The base fixture has to run first, because it starts the store whose manager the test
        // application is given below.
        FamilyConversionStore::SetUp();
        ShellTest::TTestEMApplication::Reset();
        ShellTest::TTestEMApplication::Mgr = Store.Mgr;
        // Loading through the alias runs DoLoaded, which registers the converter that the
        // conversion manager tests use. If another class came back, Service would be null and the
        // tests' first assertion would stop them.
        Intf<IService> loaded = Store.Framework.Load("VKT_TN_CONVERT");
        Service = Intf<FamilyConversion::TVKTTNconversionService>(
            dynamic_cast<FamilyConversion::TVKTTNconversionService*>(loaded.get()));
    }
    void TearDown() override {
        // Released before the base fixture stops the store the service works with.
        Service = nullptr;
        FamilyConversionStore::TearDown();
    }
    // A completed carousel run: a "None" program with a single then a continuous segment, one with a single
    // segment, one of "Quantification"; its protocol carries an older editor of two samples.
    Intf<IEMRoot> Carousel(const std::string& version) {
        // This experiment is only the template. It is streamed, the older editor is put into the
        // text, and a second experiment read from that text is what the tests receive.
        Intf<IEMRoot> tn = New("TNExperiment", "Carousel run");
        Rtl::As<BaseStore::IEMPersistent>(tn)->SetSWVersion(version);
        GiveFormat(tn, 3);
        Intf<DeviceModel::intZDInstrument::IEMRunProgramList> list = Programs(tn);
        while (list->GetCount() > 0) Rtl::As<IEMList>(list)->Delete(0);
        auto add = [&](const char* mode, std::vector<int> acquisitions) {
            Intf<IEMRunProgram> program = list->CreateProgram();
            Rtl::As<IEMList>(list)->Add(Rtl::As<IEMRoot>(program).get(), false);
            program->SetAnalysisMode(mode);
            // Segments are added only up to the number wanted, because a new program may already
            // bring some. Each listed acquisition mode is then set by position.
            Intf<IEMList> segments = Rtl::As<IEMList>(program->GetSegments());
            while (segments->GetCount() < static_cast<std::int32_t>(acquisitions.size()))
                segments->Add(Rtl::As<IEMRoot>(program->CreateSegment()).get());
            for (std::size_t s = 0; s < acquisitions.size(); ++s)
                Rtl::As<DeviceModel::intATInstrument::IATRunSegment>(segments->GetItems(static_cast<std::int32_t>(s)))
                    ->SetAcquisitionMode(acquisitions[s]);
        };
        add("None", {1, 2});
        add("None", {0, 1});
        add("Quantification", {2});
        Rtl::As<IEMRunInternal>(Rtl::As<IExperimentDataSource>(tn)->GetRun())->SetInitialRunState(rsCompleted);
        // The older editor comes with the stored protocol.
        Intf<IEMRoot> editor = OlderEditor("TNSampleEditor", {3, 3});
        std::string xml = BaseStore::uZDXML::ObjectToXMLString(tn.get(), true, true, false, 0);
        const auto protocol = xml.find("class=\"TNProtocol\"");
        EXPECT_NE(protocol, std::string::npos);
        // Placed right after the protocol's opening tag, so the editor becomes the protocol's
        // first child. This differs from the plate experiments, where Stream puts it directly into
        // the experiment.
        xml.insert(xml.find('>', protocol) + 1, EditorElement(editor));
        Intf<IEMRoot> stored = New("TNExperiment");
        BaseStore::uZDXML::XMLStringToObject(xml, stored.get(), nullptr, true, false, true);
        return stored;
    }
    Intf<FamilyConversion::TVKTTNconversionService> Service;
};

TEST_F(CarouselConversion, ACarouselExperimentBecomesAPlateExperimentAndIsFiled) {
    ASSERT_TRUE(Service);
    Intf<IEMRoot> tn = Carousel("TN 4.1");
    // Called on the service directly; the conversion itself needs no application object, only
    // opening the result does.
    Intf<IEMExperiment> converted = Service->ConvertExperiment(Rtl::As<TNModel::ITNExperiment>(tn).get());
    Intf<IEMRoot> plate = Rtl::As<IEMRoot>(converted);
    EXPECT_TRUE(Rtl::Supports<VKTModel::intVKTExpModel::IVKTExperiment>(plate));
    // No application object is loaded: the program's name and version stand in.
    const std::string version = Rtl::As<BaseStore::IEMPersistent>(plate)->GetSWVersion();
    // Only the suffix is checked, since the part before it depends on the program's name and build
    // version.
    EXPECT_NE(version.find(" (Converted from TN 4.1)"), std::string::npos) << version;
    Intf<DeviceModel::intZDInstrument::IEMRunProgramList> list = Programs(plate);
    ASSERT_EQ(list->GetCount(), 3);
    // The programs keep their order. "None" with acquisition modes 1 and 2 becomes "Melting
    // Curves", "None" with 0 and 1 becomes "Quantification", and the program that already had a
    // mode keeps it.
    EXPECT_EQ(list->GetPrograms(0)->GetAnalysisMode(), "Melting Curves");
    EXPECT_EQ(list->GetPrograms(1)->GetAnalysisMode(), "Quantification");
    EXPECT_EQ(list->GetPrograms(2)->GetAnalysisMode(), "Quantification");
    EXPECT_EQ(list->GetDetectionFormat()->GetName(), "ATF Format");
    EXPECT_EQ(list->GetDetectionFormats()->GetDefaultFormatName(), "ATF Format");
    EXPECT_EQ(Rtl::As<IEMList>(converted->GetAnalyses())->GetCount(), 0);
    // Read from the plate list itself and not from the model's block types, so this checks that
    // PrepareTarget really copied the entry over.
    Intf<VKTModel::intVKTExpModel::IVKTBlockType> block =
        Rtl::As<VKTModel::intVKTExpModel::IVKTRunProgramList>(list)->GetBlockType();
    EXPECT_EQ(block->GetId(), "TNS4");
    EXPECT_EQ(block->GetColCount(), 8);
    EXPECT_EQ(block->GetRowCount(), 4);
    // The protocol's older editor became the plate experiment's sample properties.
    ASSERT_EQ(converted->GetAnalysisAndSampleInfo()->GetSampleInfoCount(), 2);
    EXPECT_EQ(Text(plate, 1, "Sample Name"), "Old 1");
    EXPECT_EQ(Text(plate, 0, "Target Name", 2), "Gene 3");

    // The second conversion reuses the carousel block type.
    Intf<VKTModel::intVKTExpModel::IVKTExpModelExtension> extension =
        Rtl::As<VKTModel::intVKTExpModel::IVKTExpModelExtension>(Service->TargetModelExtension());
    Intf<IEMList> types = Rtl::As<IEMList>(extension->GetBlockTypeContainer()->GetBlockTypes());
    // Counted after the first conversion has added "TNS4". An equal count after the second one
    // means the entry was found by its id and not added again.
    const std::int32_t count = types->GetCount();
    Intf<Rtl::IInterface> again;
    // This takes the other path: the manager picks the registered converter, which finds the
    // loaded service and calls the same conversion.
    ConversionManager()->Convert("TNExperiment", "VKTExperiment", tn.get(), again);
    ASSERT_TRUE(Rtl::Supports<IEMExperiment>(again));
    EXPECT_EQ(types->GetCount(), count);

    // Filed and read back.
    Rtl::As<BaseStore::IEMNamedObject>(plate)->SetName("Plate of the carousel run");
    ASSERT_TRUE(Work->AddEntry(plate.get(), "converted"));
    Intf<BaseStore::IPersistenceMgr> other = Store.OpenOther();
    Intf<IEMRoot> theirs = Rtl::Supports<IEMRoot>(other->LoadObject(Rtl::As<BaseStore::IEMPersistent>(plate)->GetUID(), -1));
    ASSERT_TRUE(theirs);
    // The combined version text is stored with the experiment, so another client can also see
    // where it came from.
    EXPECT_EQ(Rtl::As<BaseStore::IEMPersistent>(theirs)->GetSWVersion(), version);
    EXPECT_EQ(Programs(theirs)->GetDetectionFormat()->GetName(), "ATF Format");
    EXPECT_EQ(Text(theirs, 1, "Sample Name"), "Old 1");
}

TEST_F(CarouselConversion, TheConverterTheToolAndTheirRefusals) {
    ASSERT_TRUE(Service);
    // A source of another family: 1226; the pair once more: the manager's duplicate error.
    Intf<Rtl::IInterface> out;
    Intf<IEMRoot> plate = New("VKTExperiment");
    // The source is checked by the converter and not by the manager, which goes by the two class
    // names it is given. Message and number are read in two separate calls.
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { ConversionManager()->Convert("TNExperiment", "VKTExperiment", plate.get(), out); }),
              "Object to convert is not a TNS4 experiment.");
    EXPECT_EQ(ErrorNoOf([&] { ConversionManager()->Convert("TNExperiment", "VKTExperiment", plate.get(), out); }), 1226);
    // Loading the service in SetUp has already registered this pair.
    EXPECT_THROW(ConversionManager()->RegisterConverter("TNExperiment", "VKTExperiment",
                                                        &FamilyConversion::TVKTTNObjectConveter::StaticClass()),
                 EOCMDuplicateConverter);

    // The navigator tool: enabled once an application object is loaded.
    Intf<BaseViews::IZDNavTool> tool = Rtl::As<BaseViews::IZDNavTool>(Service);
    EXPECT_EQ(tool->GetCaption(), "Create TN7 from TN4");
    EXPECT_FALSE(tool->ShowsDialog());
    EXPECT_EQ(Rtl::As<BaseViews::IZDNavToolService>(Service)->GetTools()->GetCount(), 0);
    // The index is ignored, so 3 gives the tool itself although the list counts no entries.
    EXPECT_EQ(Rtl::As<BaseViews::IZDNavToolList>(Service)->GetItem(3).get(), tool.get());
    EXPECT_FALSE(tool->GetEnabled());
    Intf<TConvNode> node(Rtl::New<TConvNode>());
    Intf<IEMRoot> tn = Carousel("TN 4.0");
    node->Entry = Work->AddEntry(tn.get(), "carousel");
    // The node has no class name yet. Execute does not ask AppliesTo, so the refusal comes from
    // the missing application alone.
    EXPECT_THROW(tool->Execute(node.get()), EEMException); // no application to open the result
    // The class name must match exactly: another family, another letter case and an empty name are
    // all refused.
    for (const char* cls : {"VKTExperiment", "tnexperiment", ""}) {
        node->ClassName_ = cls;
        EXPECT_FALSE(tool->AppliesTo(node.get())) << cls;
    }
    node->ClassName_ = "TNExperiment";
    EXPECT_TRUE(tool->AppliesTo(node.get()));
    ASSERT_TRUE(Store.Framework.Load("ConversionTestApplication"));
    // The same tool object turns enabled without being loaded again, because NeedServices looks
    // for the application anew while it has none.
    EXPECT_TRUE(tool->GetEnabled());
    tool->Execute(node.get());
    ASSERT_EQ(ShellTest::TTestEMApplication::Opened.size(), 1u);
    Intf<IEMExperiment> opened = Rtl::Supports<IEMExperiment>(ShellTest::TTestEMApplication::Opened[0]);
    ASSERT_TRUE(opened);
    // With an application loaded its own text "test 1" comes first, in place of the program's name
    // and build version.
    EXPECT_EQ(Rtl::As<BaseStore::IEMPersistent>(opened)->GetSWVersion(), "test 1 (Converted from TN 4.0)");
    // A node whose object is no carousel experiment: the interface-cast error.
    Rtl::As<BaseStore::IEMNamedObject>(opened)->SetName("Plate of the carousel run");
    // The node still claims to be a "TNExperiment", so AppliesTo would accept it. Execute goes by
    // the object behind the entry, and the cast to a carousel experiment fails.
    node->Entry = Work->AddEntry(Rtl::As<IEMRoot>(opened).get(), "plate");
    EXPECT_THROW(tool->Execute(node.get()), Rtl::EIntfCastError);
}

TEST_F(CarouselConversion, TheQueryToolsFindStoredCarouselExperimentsAndInstruments) {
    Intf<IEMRoot> tn = Carousel("TN 4.0");
    ASSERT_TRUE(Work->AddEntry(tn.get(), "carousel"));
    Intf<IEMRoot> instrument = New("TNInstrument", "Carousel A");
    // Both stored objects have names that match "Carousel*", and each is searched for with the
    // query tool of its own kind.
    ASSERT_TRUE(Store.Mgr->GetFolderSystem()->GetInstrumentsFolder()->AddEntry(instrument.get(), ""));
    EXPECT_TRUE(Schema()->FindObjectClass("TNExpQueryTool"));
    EXPECT_TRUE(Schema()->FindObjectClass("TN_Instrument_Query"));
    Intf<TNModel::TTNExperimentQuery> tool(Rtl::New<TNModel::TTNExperimentQuery>());
    EXPECT_EQ(tool->GetSampleClassName(), "TNSample");
    EXPECT_EQ(tool->GetNameDescriptor(), "TNExperimentName");
    // The model's tools ask every family's tool: the stored carousel experiment and instrument are found.
    Intf<BaseStore::INameQueryTool> experiments =
        Rtl::As<BaseStore::INameQueryTool>(Store.Mgr->GetQueryTool("ExperimentQueryTool"));
    Intf<BaseStore::IQueryResults> found;
    // The query is repeated while the main loop runs, so a result that is not there on the first
    // try does not fail the test. The wait ends when the limit is reached.
    ASSERT_TRUE(Core::pumpUntil([&] {
        found = experiments->ExecuteNameQuery("Carousel*");
        return found && found->GetCount() >= 1;
    }, 10000));
    // Checked by the object's id, because the name pattern alone could also be met by some other
    // entry.
    EXPECT_TRUE(found->Contains(Rtl::As<BaseStore::IEMPersistent>(tn)->GetUID()));
    Intf<IInstrumentQueryTool> instruments = Rtl::As<IInstrumentQueryTool>(Store.Mgr->GetQueryTool("InstrumentQueryTool"));
    Intf<BaseStore::IQueryResults> machines;
    ASSERT_TRUE(Core::pumpUntil([&] {
        machines = instruments->ExecuteInstrumentNameQuery("Carousel*");
        return machines && machines->GetCount() >= 1;
    }, 10000));
    EXPECT_TRUE(machines->Contains(Rtl::As<BaseStore::IEMPersistent>(instrument)->GetUID()));
}

TEST_F(CarouselConversion, TheBaseLeavesItsHooksToTheDerivedServiceAndRunErrorsParseToNothing) {
    // Created directly and not loaded as a service, to show what the base does on its own: it
    // answers the plain questions with false, and its open hooks raise an error.
    Intf<TNModel::TTNConversionService> base(Rtl::New<TNModel::TTNConversionService>());
    EXPECT_FALSE(base->GetHaveModelExtensions());
    EXPECT_FALSE(base->ShowsDialog());
    EXPECT_THROW(base->GetTargetClassName(), TNModel::EAbstractError);
    EXPECT_THROW(base->GetTargetSWVersion(), TNModel::EAbstractError);
    EXPECT_THROW(base->PrepareTarget(nullptr), TNModel::EAbstractError);
    EXPECT_THROW(base->NeedServices(), TNModel::EAbstractError); // asks the abstract target hook
    // The plate service: both model extensions once it has looked.
    ASSERT_TRUE(Service);
    // Loading the service does not fetch the extensions. They are there only after NeedServices,
    // which is why GetEnabled calls it before asking.
    EXPECT_FALSE(Service->GetHaveModelExtensions());
    Service->NeedServices();
    EXPECT_TRUE(Service->GetHaveModelExtensions());
    EXPECT_TRUE(Service->FamilyModelExtension());
    // Filled beforehand, so that the empty result shows the call cleared the text and did not
    // merely leave it alone.
    std::string text = "left over";
    Intf<IEMRoot> tn = New("TNExperiment");
    TNModel::impTNRunErrors::ParseRunErrors(Rtl::As<IExperimentDataSource>(tn)->GetRun().get(), nullptr, text);
    EXPECT_EQ(text, "");
}

} // namespace FamilyConversionStoreTests
