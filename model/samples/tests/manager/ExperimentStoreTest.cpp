// The experiment on a real store: a 96-sample experiment with sample information, subsets, a detection format
// and analyses, filed through the persistence manager on a Vantor4 daemon in the test's process and loaded again
// from the store.

#include "model/samples/impExternalData.h"
#include "model/samples/impZDColorComp.h"
#include "model/samples/tests/ExperimentKit.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurity.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Owned.h"

#include <gtest/gtest.h>

namespace ExperimentStoreTests {

using namespace ExperimentKit;

// The dominant channel of a calibration sample as the colour-compensation analysis will give it.
class TStoreDominantChannel : public TEMRoot, public IProperty, public ICCDominantChannelProperty {
    // Both property interfaces are listed because the calibration test reaches the same object
    // through each: it sets the channel as ICCDominantChannelProperty and adds the object to a
    // sample's properties as IProperty. The type name is a fixed text although GetPropertyType
    // returns null, so a caller that wants the name has to ask the property itself and not its
    // type object.
    TN_CLASS(TStoreDominantChannel, TEMRoot, IProperty, ICCDominantChannelProperty)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    std::uint16_t Channel = 0;
    Intf<IPropertyType> GetPropertyType() override { return nullptr; }
    void SetPropertyType(IPropertyType*) override {}
    std::string GetPropertyTypeName() override { return "Dominant Channel"; }
    // The text form is the plain decimal number, and IsEquivalentString compares it exactly: with
    // Channel 3 the text "3" matches and "03" does not. SetAsString ignores its argument, so the
    // value changes through SetDominantChannel or the field alone.
    std::string GetAsString() override { return std::to_string(Channel); }
    void SetAsString(const std::string&) override {}
    bool IsValidString(const std::string&, std::string&) override { return true; }
    void ValidateString(const std::string&) override {}
    bool GetReadOnly() override { return true; }
    bool IsEquivalentString(const std::string& text) override { return text == GetAsString(); }
    std::uint16_t GetDominantChannel() override { return Channel; }
    void SetDominantChannel(std::uint16_t value) override { Channel = value; }
};
inline const Rtl::TClassRegistrar RegisterStoreDominantChannel(TStoreDominantChannel::StaticClass());

// Turns a refusal into a number the test can compare. ENelkoException and its descendants are
// caught; another exception leaves the helper and fails the test. When the call succeeds the
// result is 0 and message keeps whatever an earlier call wrote, so the number has to be checked
// before the text means anything.
template <class F>
std::int32_t StoreErrorOf(F&& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const ENelkoException& e) {
        if (message) *message = e.what();
        return e.ErrorNo();
    }
    return 0;
}

class ExperimentStore : public ::testing::Test {
protected:
    // The login needs the running server, and the analysis type has to be registered before a test
    // looks up "KitAnalysis" in the schema. A failed login stops the set-up at the assertion, and
    // the test framework then skips the test body.
    void SetUp() override {
        Store.Start();
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        RegisterKitAnalysisType();
    }
    // The sessions LoadStored opened are closed while the server still runs; the server itself
    // stops last.
    void TearDown() override {
        Store.CloseOthers();
        UnregisterKitAnalysisType();
        Store.Stop();
    }
    // The object as the store holds it: loaded by a new manager of the same server (another client's session).
    // The experiment as another client's session loads it from the server.
    Intf<IEMRoot> LoadStored(TEMExperiment* e) {
        // Works for a filed experiment only, since the UID is the key. The new manager has not
        // loaded the experiment before, so the result is built from stored data and is not the
        // caller's instance. The managers opened here are closed in TearDown.
        return Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(e->GetUID()));
    }
    // A completed experiment of the tests' family: three channels, named samples and a subset.
    Intf<IEMRoot> NewExperiment(const std::string& name, int samples) {
        // TKitRun::Channels is static and takes effect when a run is made. It is zero while this
        // experiment is created, because the three channels come from the format text below, and
        // it gets its earlier value back so that experiments made later are not affected.
        const int channels = TKitRun::Channels;
        TKitRun::Channels = 0;
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("KitExperiment", nullptr, name);
        TKitRun::Channels = channels;
        auto* e = ObjectOf<TKitExperiment>(root);
        Rtl::As<IChannelList>(e->Run()->Format)->SetActiveChannelsAsString("[470-530, 530-580, 580-640]");
        // The count is set first because the loop reaches items 0 to samples - 1. Positions count
        // from 0 and names from 1: position 4 of an experiment called "Reference" is named
        // "Reference 5".
        e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(samples);
        for (int i = 0; i < samples; ++i)
            dynamic_cast<TSampleFacade*>(e->GetSamples()->GetItems(i)->GetObject())->SetName(name + " " + std::to_string(i + 1));
        // The snapshot test reads this subset back as meant for analysis and not for reports. It
        // holds positions 0 and 2 and leaves out 1, so a test can tell a kept position from one
        // that was wrongly added.
        Intf<ISampleSubset> part = e->SampleSubsets()->AddNewItem("Standards", true, false, false);
        for (int p : {0, 2}) part->AddSample(p, false);
        e->Run()->State = rsCompleted;
        return root;
    }
    ModelTest::TStoreHarness Store;
};

TEST_F(ExperimentStore, A96SampleExperimentIsFiledAndLoadedEqual) {
    // Set before the experiment is created, because the run takes its channels at that moment. Six
    // channels numbered from 0 give the last one the name "Dye 5", which is checked on the loaded
    // copy.
    TKitRun::Channels = 6;
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("KitExperiment", nullptr, "Plate 7");
    auto* e = ObjectOf<TKitExperiment>(root);
    ASSERT_NE(e, nullptr);
    e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(96);
    for (int i = 0; i < 96; ++i)
        dynamic_cast<TSampleFacade*>(e->GetSamples()->GetItems(i)->GetObject())->SetName("Sample " + std::to_string(i + 1));
    Intf<ISampleSubset> standards = e->SampleSubsets()->AddNewItem("Standards", true, true, false);
    Rtl::TOwned<TIntegerSet> positions = Rtl::NewOwned<TIntegerSet>();
    for (int p : {0, 12, 24}) positions->Include(p);
    standards->AssignSamplePositionSet(positions.get(), false);
    e->Run()->State = rsCompleted;
    // The class lookup finds "KitAnalysis" because SetUp registered it. The analysis is added
    // before the experiment is filed, so the first stored revision contains it and the later
    // removal makes a visible difference.
    Intf<ICoreAnalysis> analysis = e->AddAnalysis(Schema()->FindObjectClass("KitAnalysis").get(), nullptr);
    Rtl::As<IEMNamedObject>(analysis)->SetName("Abs Quant");
    e->SetisInitialized(true);

    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    // Filing is what makes the experiment persistent and gives it the UID. Both are asserted
    // before LoadStored, which would otherwise ask the store for an empty key.
    ASSERT_TRUE(work->AddEntry(root.get(), "made"));
    ASSERT_TRUE(e->GetIsPersistent());
    ASSERT_FALSE(e->GetUID().empty());

    Intf<IEMRoot> loadedRoot = LoadStored(e);
    auto* loaded = ObjectOf<TKitExperiment>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    // A different address shows that the second session built its own object; the equal values
    // below are then evidence of what was stored and not of a shared instance.
    EXPECT_NE(loaded, e);
    EXPECT_EQ(loaded->GetName(), "Plate 7");
    EXPECT_EQ(loaded->GetUID(), e->GetUID());
    EXPECT_TRUE(loaded->GetisInitialized());
    EXPECT_EQ(loaded->Run()->State, rsCompleted);
    ASSERT_EQ(loaded->GetSamples()->GetCount(), 96);
    // The first, a middle and the last position stand for the 96: indexes 0, 47 and 95 must carry
    // "Sample 1", "Sample 48" and "Sample 96".
    for (int i : {0, 47, 95})
        EXPECT_EQ(Rtl::As<IEMSamplePosition>(loaded->GetSamples()->GetItems(i))->GetName(), "Sample " + std::to_string(i + 1));
    EXPECT_EQ(loaded->GetAnalysisAndSampleInfo()->GetActiveChannelCount(), 6);
    EXPECT_EQ(loaded->GetAnalysisAndSampleInfo()->GetActiveChannelName(5), "Dye 5");
    // Two subsets, though one was added: the default subset takes index 0, so "Standards" is found
    // at index 1.
    ASSERT_EQ(loaded->GetSubsets()->GetCount(), 2);
    Intf<ISampleSubset> loadedStandards = loaded->SampleSubsets()->GetSubsets(1);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(loadedStandards)->GetName(), "Standards");
    for (int p : {0, 12, 24}) EXPECT_TRUE(loadedStandards->HasPosition(p)) << p;
    EXPECT_FALSE(loadedStandards->HasPosition(1));
    ASSERT_EQ(Rtl::As<IEMList>(loaded->GetAnalyses())->GetCount(), 1);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(loaded->GetAnalyses()->GetAnalyses(0))->GetName(), "Abs Quant");

    // The analysis removed and the experiment saved: the store's next revision has none.
    e->RemoveAnalysis(analysis.get(), false);
    // The removal changed the experiment in memory only. It reaches the store with this save, and
    // a third session is needed to see it, because the copy loaded earlier still has the analysis.
    // The 96 samples must survive the removal.
    Store.Mgr->SaveObject(root.get(), "analysis removed", false);
    Intf<IEMRoot> againRoot = LoadStored(e);
    auto* again = ObjectOf<TKitExperiment>(againRoot);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Rtl::As<IEMList>(again->GetAnalyses())->GetCount(), 0);
    EXPECT_EQ(again->GetSamples()->GetCount(), 96);
}

TEST_F(ExperimentStore, ACalibrationExperimentBecomesAnExternalObjectAndItsCompensationIsStoredWithTheExperiment) {
    Intf<IEMRoot> root = NewExperiment("Calibration", 8);
    auto* e = ObjectOf<TKitExperiment>(root);
    TKitRun* run = e->Run();
    // These run facts are given before the calibration object is filled, so that each can be
    // compared with its copy there. Dates are days with a fraction: 46000.5 is noon and 46010.25
    // is six in the morning.
    run->InstrumentID = "Cycler 7";
    run->InstrumentVersion = "2.1";
    run->CalibrationDate = 46000.5;
    run->EndTime = 46010.25;
    run->Technician = "operator";
    run->UserColorCompID = "CC-12";
    Intf<IExternalCC> ext = Rtl::As<IExternalCC>(intDUDuvModelSvc::ExpModel()->CreateObject("ExtColorCompensation", nullptr, ""));
    Rtl::As<IEMPersistent>(ext)->SetName("Calibration object");
    // The chosen positions pick out one sample of each kind from the dominant channels set further
    // down: position 0 is water (0), and positions 1, 3 and 5 carry channels 1, 2 and 3.
    Intf<IIntegerList> positions(static_cast<IIntegerList*>(Rtl::New<TIntegerList>()));
    for (int p : {0, 1, 3, 5}) positions->AddInteger(p);
    Intf<ISampleSubset> all = e->SampleSubsets()->GetDefaultSubset();

    // Unsaved: refused before anything changes.
    std::string message;
    // Must run before the experiment is filed, because the missing save is the reason for the
    // refusal. The two checks after the message show that the refused call left the calibration
    // object without an experiment ID and without samples.
    EXPECT_EQ(StoreErrorOf([&] { Rtl::As<IExternalCCMutable>(ext)->InitFromExperiment(e, all.get(), positions.get()); }, &message),
              1312);
    EXPECT_EQ(message, "Can't create an external color comp object from an experiment that has not been saved!");
    EXPECT_EQ(Rtl::As<IExternalCCDisplay>(ext)->GetExperimentID(), "");
    EXPECT_EQ(Rtl::As<IExternalCCDisplay>(ext)->GetSampleCount(), 0);

    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->AddEntry(root.get(), "calibration"));
    // The dominant channels, as the calibration analysis sets them: water, then the dyes of channels 1..3.
    const std::uint16_t dominant[] = {0, 1, 0, 2, 0, 3, 0, 0};
    // Each sample gets a property object of its own. The loop has to finish before
    // InitFromExperiment, which takes the type of each chosen sample from this property.
    for (int p = 0; p < 8; ++p) {
        Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(&TStoreDominantChannel::StaticClass(), nullptr, "");
        Rtl::As<ICCDominantChannelProperty>(made)->SetDominantChannel(dominant[p]);
        e->GetAnalysisAndSampleInfo()->FindSampleInfoAt(p)->GetSampleProperties()->AddProperty(Rtl::As<IProperty>(made).get());
    }
    Rtl::As<IExternalCCMutable>(ext)->InitFromExperiment(e, all.get(), positions.get());
    Intf<IExternalCCDisplay> d = Rtl::As<IExternalCCDisplay>(ext);
    EXPECT_EQ(d->GetExperimentID(), e->GetUID());
    EXPECT_EQ(d->GetExperimentName(), "Calibration");
    EXPECT_EQ(ext->GetInstrumentID(), "Cycler 7");
    EXPECT_EQ(d->GetInstrumentVersion(), "2.1");
    EXPECT_EQ(ext->GetInstrumentCalibrationDate(), 46000.5);
    EXPECT_EQ(ext->GetRunDate(), 46010.25);
    EXPECT_EQ(d->GetUser(), "operator");
    EXPECT_EQ(d->GetColorCompID(), "CC-12");
    ASSERT_EQ(ext->GetChannels()->GetActiveCount(), 3);
    EXPECT_EQ(ext->GetChannels()->GetActiveItems(2)->GetWaveLengthsDescription(),
              Rtl::As<IChannelList>(run->Format)->GetActiveItems(2)->GetWaveLengthsDescription());
    ASSERT_EQ(d->GetSampleCount(), 4);
    const std::uint16_t wantTypes[] = {0, 1, 2, 3};
    const int wantPositions[] = {0, 1, 3, 5};
    // For i = 2 the position is 3, so the name is "Calibration 4" and the position text "4": both
    // texts count from 1 while GetSamplePosition counts from 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d->GetSamplePosition(i), wantPositions[i]);
        EXPECT_EQ(d->GetSampleName(i), "Calibration " + std::to_string(wantPositions[i] + 1));
        EXPECT_EQ(d->GetSamplePosAsStr(i), std::to_string(wantPositions[i] + 1));
        // Type 0 means water; types from 1 upwards name a channel, so the channel list is indexed
        // with the type minus one. Type 2 is described by channel item 1.
        if (wantTypes[i] == 0)
            EXPECT_EQ(d->GetSampleTypeDescription(i), "Water");
        else
            EXPECT_EQ(d->GetSampleTypeDescription(i), ext->GetChannels()->GetChannelItems(wantTypes[i] - 1)->GetDescription());
    }

    // The calibration's data set names the channels' wavelength descriptions; the experiment's compensation is
    // made from the object through the experiment form (no readings yet: nothing computed) and filed with it.
    TCCSmoothedDataRec data;
    // Two temperature nodes are filled, node 0 with fluorescence 1.0 at 40 and node 1 with 2.0 at
    // 41. The 4 by 3 matrices match the four calibration samples and the three channels, and the
    // flags and dye names below have one element for each channel.
    data.Fluorescence.SetLength(2);
    data.Temperature.SetLength(2);
    for (int node = 0; node < 2; ++node) {
        data.Fluorescence[node] = tcUtil::CreateTtcFloatMatrix(4, 3, 1.0 + node);
        data.Temperature[node] = tcUtil::CreateTtcFloatMatrix(1, 1, 40.0 + node);
    }
    data.CanCompensate = TtcBooleanArray{true, true, true};
    data.DyeNames.SetLength(3);
    for (int c = 0; c < 3; ++c)
        data.DyeNames[c] = Rtl::As<IChannelList>(run->Format)->GetActiveItems(c)->GetWaveLengthsDescription();
    ext->GetSmoothedData()->SetData(data);
    // CreateCC also puts the compensation into the experiment's own list; the count of 1 is
    // reached without a separate add, and the save below therefore stores it.
    Intf<IColorCompensation> cc = intZDColorComp::CreateCC(static_cast<IEMExperiment*>(e), ext.get(), nullptr);
    ASSERT_EQ(e->GetColorCompensations()->GetCount(), 1);
    EXPECT_EQ(cc->GetSourceName(), "Calibration object");
    EXPECT_EQ(cc->GetSourceInstrumentID(), "Cycler 7");
    // Kept before the save so that the loaded compensation can be compared with it.
    const std::string id = cc->GetId();
    Store.Mgr->SaveObject(root.get(), "compensated", false);

    Intf<IEMRoot> loadedRoot = LoadStored(e);
    auto* loaded = ObjectOf<TKitExperiment>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetColorCompensations()->GetCount(), 1);
    Intf<IColorCompensation> back = Rtl::As<IColorCompensationList>(loaded->GetColorCompensations())->GetColorCompensation(0);
    EXPECT_EQ(back->GetId(), id);
    EXPECT_EQ(back->GetSourceName(), "Calibration object");
    EXPECT_EQ(back->GetSourceID(), Rtl::As<IEMPersistent>(ext)->GetUID());
    EXPECT_EQ(back->GetChannelCount(), 3);
    // The loaded compensation has to refer to the very format object of the loaded run, not to an
    // equal copy. The run's lookup counter shows that the link was made by asking the run while
    // loading.
    EXPECT_EQ(back->GetDetectionFormat().get(), loaded->Run()->Format.get());
    EXPECT_GE(loaded->Run()->Lookups, 1);
}

TEST_F(ExperimentStore, SnapshotsOfOtherExperimentsAreKeptWhileUsedAndStoredWithTheExperiment) {
    Intf<IEMRoot> sourceRoot = NewExperiment("Reference", 6);
    auto* source = ObjectOf<TKitExperiment>(sourceRoot);
    source->Run()->InstrumentID = "Cycler 3";
    std::string message;
    // An experiment without a stored revision cannot be exported, so this check comes before the
    // experiment is filed. Once it is filed, the same call returns a snapshot.
    EXPECT_EQ(StoreErrorOf([&] { source->ExportData(); }, &message), 1206);
    EXPECT_EQ(message, "Experiment must be saved before it can be passed to TExpDataSource.Assign");
    Intf<IEMRoot> other = intDUDuvModelSvc::ExpModel()->CreateObject("ExpData", nullptr, "");
    auto* otherSnapshot = ObjectOf<TExpDataSource>(other);
    ASSERT_NE(otherSnapshot, nullptr);
    Intf<IEMRoot> notAnExperiment = intDUDuvModelSvc::ExpModel()->CreateObject("EMContainer", nullptr, "");
    EXPECT_EQ(StoreErrorOf([&] { otherSnapshot->Assign(dynamic_cast<Rtl::TPersistent*>(notAnExperiment->GetObject())); }, &message),
              1207);
    EXPECT_EQ(message, "Object (class = TEMContainer) does not support the IEMExperiment and cannot be passed to "
                       "TExpDataSource.Assign");
    // A null snapshot is a programming error and raises an assertion, while a search that finds
    // nothing just returns null.
    EXPECT_THROW(otherSnapshot->AddExtData(nullptr), Rtl::EAssertionFailed);
    EXPECT_FALSE(otherSnapshot->FindExtData("x", 0));

    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->AddEntry(sourceRoot.get(), "reference"));
    Intf<IExperimentDataSource> snapshot = source->ExportData();
    Intf<IExperimentDataSourceInfo> facts = Rtl::As<IExperimentDataSourceInfo>(snapshot);
    EXPECT_EQ(facts->GetName(), "Reference");
    EXPECT_EQ(facts->GetUID(), source->GetUID());
    EXPECT_EQ(facts->GetLastModified(), source->GetLastModified());
    EXPECT_TRUE(facts->GetIsPersistent());
    // Samples, subsets (the default one rebuilt) and run are copies of the experiment's.
    ASSERT_EQ(snapshot->GetSamples()->GetCount(), 6);
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(snapshot->GetSamples()->GetItems(4))->GetName(), "Reference 5");
    // Different addresses here and for the run below show that the snapshot owns copies, so later
    // edits of the source do not reach it.
    EXPECT_NE(snapshot->GetAnlsAndSampleInfo().get(), source->GetAnalysisAndSampleInfo().get());
    ASSERT_EQ(snapshot->GetSubsets()->GetCount(), 2);
    Intf<ISampleSubsetList> subsets = Rtl::As<ISampleSubsetList>(snapshot->GetSubsets());
    EXPECT_EQ(Rtl::As<IEMList>(subsets->GetDefaultSubset()->GetSampleList())->GetCount(), 6);
    Intf<ISampleSubset> standards = subsets->GetSubsets(1);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(standards)->GetName(), "Standards");
    EXPECT_TRUE(standards->GetForAnalysis());
    EXPECT_FALSE(standards->GetForReport());
    EXPECT_EQ(Rtl::As<IEMList>(standards->GetSampleList())->GetCount(), 2);
    for (int p : {0, 2}) EXPECT_TRUE(standards->HasPosition(p)) << p;
    ASSERT_TRUE(snapshot->GetRun());
    EXPECT_NE(snapshot->GetRun().get(), source->GetRun().get());
    EXPECT_EQ(dynamic_cast<TKitRun*>(Rtl::As<IVodRoot>(snapshot->GetRun())->GetObject())->InstrumentID, "Cycler 3");

    // Used once: kept. A second snapshot of the same revision is refused; one of a later revision is accepted but,
    // used by nobody, dropped when the list is stored.
    Intf<IExperimentDataSourceImpl> uses = Rtl::As<IExperimentDataSourceImpl>(snapshot);
    uses->UseDataSource();
    uses->UseDataSource();
    uses->ReleaseDataSource();
    EXPECT_EQ(uses->GetUseCount(), 1);
    Intf<IEMRoot> analysisRoot = NewExperiment("Analysis", 4);
    auto* analysis = ObjectOf<TKitExperiment>(analysisRoot);
    EXPECT_EQ(StoreErrorOf([&] { analysis->AddExtData(analysis); }, &message), 1208);
    EXPECT_EQ(message, "Experiment \"Analysis\" cannot be added to its own external data.");
    EXPECT_EQ(Rtl::As<IEMList>(analysis->ExternalData())->GetCount(), 0);
    analysis->AddExtData(snapshot.get());
    EXPECT_EQ(StoreErrorOf([&] { analysis->AddExtData(source->ExportData().get()); }, &message), 1208);
    EXPECT_EQ(message.rfind("External data with an ID of " + source->GetUID() + " and a last modified date of ", 0), 0u)
        << message;
    // UID and last modified date together identify a snapshot. The old date is kept because the
    // save below moves it on; if the two dates were equal, the second snapshot would be refused as
    // the same revision, so the difference is asserted first.
    const double firstRevision = source->GetLastModified();
    dynamic_cast<TSampleFacade*>(source->GetSamples()->GetItems(0)->GetObject())->SetName("Renamed");
    Store.Mgr->SaveObject(sourceRoot.get(), "renamed", false);
    ASSERT_NE(source->GetLastModified(), firstRevision);
    Intf<IExperimentDataSource> later = source->ExportData();
    analysis->AddExtData(later.get());
    EXPECT_EQ(analysis->FindExtData(source->GetUID(), source->GetLastModified()).get(), later.get());
    EXPECT_FALSE(analysis->FindExtData(source->GetUID() + "x", firstRevision));

    // Storing changes the list in memory as well: two snapshots go in, and one is left afterwards.
    // The older one was used twice and released once, so its use count is 1 and it stays; the
    // later one has count 0 and goes.
    EXPECT_EQ(Rtl::As<IEMList>(analysis->ExternalData())->GetCount(), 2);
    ASSERT_TRUE(work->AddEntry(analysisRoot.get(), "analysis"));
    EXPECT_EQ(Rtl::As<IEMList>(analysis->ExternalData())->GetCount(), 1);
    EXPECT_EQ(analysis->FindExtData(source->GetUID(), firstRevision).get(), snapshot.get());
    EXPECT_FALSE(analysis->FindExtData(source->GetUID(), source->GetLastModified()));

    Intf<IEMRoot> loadedRoot = LoadStored(analysis);
    auto* loaded = ObjectOf<TKitExperiment>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    Intf<IEMList> kept = Rtl::As<IEMList>(loaded->ExternalData());
    ASSERT_EQ(kept->GetCount(), 1);
    // The stream keeps date-times to the second: the snapshot is found by the date it came back with.
    const double storedDate = Rtl::As<IExperimentDataSourceInfo>(kept->GetItems(0))->GetLastModified();
    // One second is 1/86400 of a day, the most by which the stored date may differ from the one in
    // memory.
    EXPECT_NEAR(storedDate, firstRevision, 1.0 / 86400);
    Intf<IExperimentDataSource> back = loaded->FindExtData(source->GetUID(), storedDate);
    ASSERT_TRUE(back);
    EXPECT_EQ(Rtl::As<IExperimentDataSourceImpl>(back)->GetUseCount(), 1);
    EXPECT_EQ(Rtl::As<IExperimentDataSourceInfo>(back)->GetName(), "Reference");
    ASSERT_EQ(back->GetSamples()->GetCount(), 6);
    // The snapshot was taken before the source's first sample was renamed, so it still says
    // "Reference 1" and not "Renamed".
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(back->GetSamples()->GetItems(0))->GetName(), "Reference 1");
    ASSERT_EQ(back->GetSubsets()->GetCount(), 2);
    Intf<ISampleSubset> backStandards = Rtl::As<ISampleSubsetList>(back->GetSubsets())->GetSubsets(1);
    EXPECT_TRUE(backStandards->HasPosition(2));
    EXPECT_FALSE(backStandards->HasPosition(1));
    ASSERT_TRUE(back->GetRun());
    EXPECT_EQ(dynamic_cast<TKitRun*>(Rtl::As<IVodRoot>(back->GetRun())->GetObject())->InstrumentID, "Cycler 3");
}

TEST_F(ExperimentStore, PropertyTypesBecomeReadOnlyAsTheLoggedInUsersRightsSay) {
    Intf<IEMRoot> root = NewExperiment("Rights", 4);
    auto* e = ObjectOf<TKitExperiment>(root);
    Intf<IAnlsAndSampleInfo> info = e->GetAnalysisAndSampleInfo();
    std::vector<Intf<IPropertyType>> types;
    for (IPropertyTypeList* list : {info->GetAvailableAnalysisPropertyTypes().get(), info->GetAvailableSamplePropertyTypes().get()})
        for (std::int32_t i = 0; i < list->GetCount(); ++i) types.push_back(list->GetItems(i));
    // Without this check an empty list would let the loops below pass with nothing tested.
    ASSERT_FALSE(types.empty());
    for (auto& t : types) t->SetReadOnly(true);
    // Not managed: no user to ask, nothing changes.
    info->UpdatePropertyTypeReadOnly(true);
    for (auto& t : types) EXPECT_TRUE(t->GetReadOnly()) << t->GetName();

    // Filed: the manager's user may modify experiments, so every type is open.
    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->AddEntry(root.get(), "rights"));
    for (auto& t : types) EXPECT_FALSE(t->GetReadOnly()) << t->GetName();
    // Without the experiment's right each type follows the user's right of its own name.
    const std::string modify = intZDSecurity::AccessTypeToQAASString(atModify);
    // With false the experiment's own right is taken as missing. A type then becomes read-only
    // exactly when the logged-in user lacks the modify permission under the type's name, so the
    // expected value is the negated permission.
    info->UpdatePropertyTypeReadOnly(false);
    for (auto& t : types)
        EXPECT_EQ(t->GetReadOnly(), !Store.Context->CheckPermission("Object Rights", t->GetName(), modify)) << t->GetName();
}

} // namespace ExperimentStoreTests
