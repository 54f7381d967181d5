// The colour compensation an older group data fetches from the database for a template: stored calibration
// objects on a Vantor4 daemon in the test's process, each refusal with its text, and the fetched compensation
// applied; the same through a template's compensation id. An older single-colour analysis filed inside its plate
// experiment, opened by other clients' sessions without and with the conversion service.

#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "analysis/relquant/transfer/impZDRelQuantAnalysis.h"
#include "analysis/relquant/transfer/testsupport/OlderAnalysisWriter.h"
#include "foundation/util/arrays/tcUtil.h"
#include "instrument/impZDRun.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/conversion/sampleeditor/impSampleEditor.h"
#include "model/samples/impZDColorComp.h"
#include "model/samples/intMatLabService.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace RelQuantTransferStoreTests {

using namespace BaseModel;
using namespace BaseStore;
using namespace RelQuantTransfer;
using namespace RelQuantModel;
using BaseRuntime::IQblDataList;
using Rtl::Intf;

namespace {
// A group data of plain samples and the single-colour standard.
class TStoreGroupData : public TRQGroupData {
    TN_CLASS(TStoreGroupData, TRQGroupData)
protected:
    // Made from the class itself, while CreateStandard below goes by the class id
    // "RelQuantStandard", which has to be registered with the model service by then.
    Intf<IRQSampleList> CreateSampleList() override {
        return Rtl::As<IRQSampleList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TRQSampleList::StaticClass(), nullptr, ""));
    }
    Intf<IRQStandard> CreateStandard() override {
        return Rtl::As<IRQStandard>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantStandard", nullptr, ""));
    }
};
} // namespace

// SetUp builds a chain: a filed run without samples, a filed calibration run with samples, an
// experiment copy of the first, and a group data importing that copy. The tests then file
// calibration objects with StoredCalibration and let the group fetch them by UID. Kept holds the
// references that own the objects; Copy and Group are plain pointers into two of them and are
// valid only while Kept holds those.
class RelQuantTransferStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The plate model is put into the configuration folder before the store starts, because
        // Start is given the configuration of that same name.
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Store.Start({"VKT_Experiment_Model"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        SampleEditConversion::impSampleEditor::EnsureSampleEditorClasses();
        // Compensations are calculated through the real mathematics bridge.
        ResetMathBridgeForTests();
        // Package use is switched on only while the mathematics bridge is registered and fetched,
        // then switched off again for the rest of the fixture.
        Store.Framework.Manager->SetUsePackages(true);
        Store.Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Store.Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        // A filed plate run of two channels without samples, copied for the group data.
        Run = PlateRunKit::NewAmplificationExperiment("Calibrated run", "SYBR", 40, 2);
        Kept.push_back(Run);
        // An experiment copy refuses to be made from an experiment with samples, so the run has to
        // be emptied before Copy->Initialize takes it below.
        Rtl::As<IEMExperiment>(Run)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(0);
        PlateRunKit::WriteAmplificationReadings(Run.get(), std::vector<std::vector<std::vector<double>>>{{{1, 2, 3}}, {{4, 5, 6}}});
        auto* run = PlateRunKit::RunOf(Run.get());
        // These two values are what a stored calibration is compared with: "VKT-12" at 45000.25 is
        // accepted, while "VKT-99" or a date of 45000.5 is refused. They are set before the copy
        // is initialised from the run.
        run->SetInstrumentID("VKT-12");
        run->SetInstrumentCalibrationDate(45000.25);
        Rtl::As<IEMExperiment>(Run)->SetisInitialized(true);
        ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(Run.get(), "made"));
        // The run the calibration objects were made from: the same dyes, with samples.
        Calibration = PlateRunKit::NewAmplificationExperiment("Calibration run", "SYBR", 40, 2);
        Kept.push_back(Calibration);
        Rtl::As<IEMExperiment>(Calibration)->SetisInitialized(true);
        ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(Calibration.get(), "made"));
        Intf<IEMRoot> copyRoot = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantExperiment", nullptr, "");
        Kept.push_back(copyRoot);
        Copy = dynamic_cast<TRQExp*>(copyRoot->GetObject());
        Copy->Initialize(Rtl::As<IEMExperiment>(Run).get(), Rtl::As<IEMPersistent>(Run)->GetUID(), 45100, 0, "", "");
        // The third fact a calibration must match: one stored with the chemistry "SYBR" passes,
        // one with "Probe" is refused.
        Copy->SetChemistryTag("SYBR");
        // A copy read back has its samples; this one's subsets are bound to the calibration run's samples instead.
        Intf<ISampleList> samples = Rtl::As<IMasterListSource>(Calibration)->GetMasterList();
        // Runs over every subset, so that no subset of the copy is left without a master list when
        // the group data imports the copy below.
        for (std::int32_t i = 0; i < Rtl::As<IEMList>(Copy->GetSubsetList())->GetCount(); ++i)
            Copy->GetSubsetList()->GetSubsets(i)->SetMasterList(samples.get());
        Intf<IEMRoot> groupRoot = intDUDuvModelSvc::ExpModel()->CreateObject(&TStoreGroupData::StaticClass(), nullptr, "");
        Kept.push_back(groupRoot);
        Group = dynamic_cast<TRQGroupData*>(groupRoot->GetObject());
        // No subset is given; the cast gives the null pointer the sample subset type.
        Group->ImportExperiment(Copy, static_cast<ISampleSubset*>(nullptr));
        // The group asks for the database through this callback when it needs it, so a test can
        // take the database away later by setting an empty one. The callback captures the fixture
        // and must not be called after it is gone.
        Group->SetOnNeedPersistenceMgr([this] { return Store.Mgr; });
    }
    // The plain pointers are cleared before Kept releases the objects they point into, and the
    // objects and the bridge are released before the store stops.
    void TearDown() override {
        Group = nullptr;
        Copy = nullptr;
        Kept.clear();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Store.Stop();
    }
    // A calibration object over the run's two dyes, of the given instrument, chemistry and calibration date, filed.
    std::string StoredCalibration(const std::string& instrument, const std::string& chemistry, double calibrated) {
        // Works in a fixed order: create the object, initialise it from the calibration run, stamp
        // the facts under test, give it the smoothed dye data, and file it last, so that the
        // stored form holds everything set before.
        Intf<IExternalCC> ext = Rtl::As<IExternalCC>(intDUDuvModelSvc::ExpModel()->CreateObject("ExtColorCompensation", nullptr, ""));
        Kept.push_back(Rtl::As<IEMRoot>(ext));
        // Kept grows with each call, so the names differ within a test. SetUp leaves four objects
        // in it and the new one is already added, which makes the first calibration "Dyes 5" and
        // the next "Dyes 6".
        Rtl::As<IEMPersistent>(ext)->SetName("Dyes " + std::to_string(Kept.size()));
        Intf<BaseRuntime::IIntegerList> positions(static_cast<BaseRuntime::IIntegerList*>(Rtl::New<BaseRuntime::TIntegerList>()));
        for (int p : {0, 1}) positions->AddInteger(p);
        // The subset comes from the calibration run because that run has samples; the group's own
        // run was emptied.
        Intf<ISampleSubset> all =
            Rtl::As<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(Calibration)->GetSubsets())->GetDefaultSubset();
        Rtl::As<IExternalCCMutable>(ext)->InitFromExperiment(Rtl::As<IExperimentDataSource>(Calibration).get(), all.get(),
                                                             positions.get());
        // The instrument, and the chemistry and date below, are set after the initialisation, so
        // that the parameters decide them and not the calibration run. A test can thus vary one
        // fact and keep the others matching.
        Rtl::As<IExternalCCMutable>(ext)->SetInstrumentId(instrument);
        dynamic_cast<TExternalCC*>(Rtl::As<IEMRoot>(ext)->GetObject())
            ->SetCalibrationFacts(Rtl::As<IEMPersistent>(Calibration)->GetUID(), "admin", chemistry, "1.0", calibrated, false);
        // The channels are those of the group's copy, so the dye names written below are the
        // descriptions found in the experiment that will fetch the compensation.
        Intf<IChannelList> channels = Rtl::As<IChannelList>(Copy->GetDetectionFormat());
        TCCSmoothedDataRec data;
        data.Fluorescence.SetLength(2);
        data.Temperature.SetLength(2);
        // Two temperature nodes, 55 and 65 degrees, with a crosstalk of 0.1 at the first and 0.15
        // at the second, so the data changes with temperature.
        for (int node = 0; node < 2; ++node) {
            // Water, then each dye mostly in its own channel: a crosstalk that can be inverted.
            data.Fluorescence[node] = BaseRuntime::tcUtil::CreateTtcFloatMatrix(3, 2, 0.1 + 0.05 * node);
            // Row 0 is water and rows 1 and 2 are the dyes, with a column per channel. At node 0
            // the rows become (0, 0), (1, 0.1) and (0.1, 1); the two dye rows have the determinant
            // 1 - 0.01 = 0.99, so they can be inverted.
            for (int c = 0; c < 2; ++c) {
                data.Fluorescence[node][0][c] = 0.0;
                data.Fluorescence[node][1 + c][c] = 1.0;
            }
            data.Temperature[node] = BaseRuntime::tcUtil::CreateTtcFloatMatrix(1, 1, 55.0 + 10.0 * node);
        }
        data.CanCompensate = BaseRuntime::TtcBooleanArray{true, true};
        data.DyeNames.SetLength(2);
        for (int c = 0; c < 2; ++c) data.DyeNames[c] = channels->GetActiveItems(c)->GetWaveLengthsDescription();
        ext->GetSmoothedData()->SetData(data);
        // A non-fatal check, because GoogleTest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(Store.Folder("Data/Work")->AddEntry(Rtl::As<IEMRoot>(ext).get(), ""));
        return Rtl::As<IEMPersistent>(ext)->GetUID();
    }
    // Expects the fetch to fail and hands back its text, so a caller compares only the message. An
    // unexpected success is reported with the id that was accepted.
    std::string Refusal(const std::string& id) {
        std::string message;
        EXPECT_FALSE(Group->LoadCCFromDatabase(id, nullptr, message)) << id;
        return message;
    }

    // Declared first and so destroyed last: the members below may refer to objects of this store,
    // and C++ destroys members in reverse order.
    ModelTest::TStoreHarness Store;
    Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Kept;
    Intf<IEMRoot> Run, Calibration;
    TRQExp* Copy = nullptr;
    TRQGroupData* Group = nullptr;
};

TEST_F(RelQuantTransferStore, EachRefusalHasItsTextAndLeavesTheCompensation) {
    // Holding a reference keeps the earlier compensation alive, so the pointer comparison after
    // the refusals cannot be met by a new object at a reused address.
    const Intf<IColorCompensation> before = Group->GetCC();
    EXPECT_EQ(Refusal("no such object"), "Unable to find the color compensation object in the database!");
    // The run's UID does exist in the database, which separates this refusal from the one for an
    // unknown id.
    EXPECT_EQ(Refusal(Rtl::As<IEMPersistent>(Run)->GetUID()),
              "The object identified by the CC ID was not a color compensation object!");
    // This calibration and the two after it each differ from the run in one fact only, so each
    // text can come only from its own comparison.
    EXPECT_EQ(Refusal(StoredCalibration("VKT-99", "SYBR", 45000.25)),
              "The instrument ID of the color compensation object did not match this experiment's instrument ID!");
    EXPECT_EQ(Refusal(StoredCalibration("VKT-12", "Probe", 45000.25)),
              "The chemistry tag of the color compensation object did not match this experiment's tag!");
    EXPECT_EQ(Refusal(StoredCalibration("VKT-12", "SYBR", 45000.5)),
              "The instrument calibration date of the color compensation object did not match the calibration date of "
              "this experiment's instrument!");
    // Compares identity, not content: after five refusals the group must still hold the very same
    // object.
    EXPECT_EQ(Group->GetCC().get(), before.get());
    // No database, then no instrument.
    Group->SetOnNeedPersistenceMgr({});
    EXPECT_EQ(Refusal("any"), "No PersistenceMgr available, please make sure the experiment has been associated with a "
                              "database before attempting to load a color compensation object!");
    // The database is still missing here, yet the text is about the instrument, which shows that
    // the instrument is checked before the database.
    Copy->SetInstrumentID("");
    EXPECT_EQ(Refusal("any"), "No instrument information, cannot select color compensation");
}

TEST_F(RelQuantTransferStore, AMatchingCalibrationIsMadeIntoTheGroupsCompensation) {
    const std::string id = StoredCalibration("VKT-12", "SYBR", 45000.25);
    // Counted before the fetch, since the copy may already hold compensations; the fetch must add
    // exactly one to them.
    const std::int32_t held = Rtl::As<IEMList>(Copy->GetColorCompensations())->GetCount();
    // Calculated before the fetch, so that the state checked at the end is the one the fetch
    // leaves behind.
    Group->Calculate();
    // Starts with a text so that the empty message expected after success proves that the fetch
    // clears it.
    std::string message = "not cleared";
    ASSERT_TRUE(Group->LoadCCFromDatabase(id, nullptr, message)) << message;
    EXPECT_EQ(message, "");
    ASSERT_TRUE(Group->GetCC());
    // Two ids are involved: the source id is the UID of the stored calibration, while the id the
    // group records is the compensation's own.
    EXPECT_EQ(Group->GetCC()->GetSourceID(), id);
    EXPECT_EQ(Group->GetCCId(), Group->GetCC()->GetId());
    EXPECT_EQ(Rtl::As<IEMList>(Copy->GetColorCompensations())->GetCount(), held + 1);
    // The acquisition provider must share the group's compensation object, not hold an equal one,
    // or the two could drift apart.
    EXPECT_EQ(Group->GetAcquisitionProvider()->GetCC().get(), Group->GetCC().get());
    EXPECT_EQ(Group->GetCalculationState(), csNotCalculated);
}

TEST_F(RelQuantTransferStore, ATemplatesCompensationIdIsFetchedOrRecordedSilently) {
    // Both calibrations are filed up front and differ only in the instrument, so the template's id
    // alone decides whether the fetch succeeds.
    const std::string good = StoredCalibration("VKT-12", "SYBR", 45000.25);
    const std::string other = StoredCalibration("VKT-99", "SYBR", 45000.25);
    Intf<IEMRoot> templateRoot = intDUDuvModelSvc::ExpModel()->CreateObject(&TStoreGroupData::StaticClass(), nullptr, "");
    Kept.push_back(templateRoot);
    auto* aTemplate = dynamic_cast<TRQGroupData*>(templateRoot->GetObject());
    aTemplate->ImportExperiment(Copy, static_cast<ISampleSubset*>(nullptr));
    Intf<IFolder> work = Store.Folder("Data/Work");
    const std::string channels = Rtl::As<IChannelList>(Copy->GetDetectionFormat())->GetActiveChannelsAsString();
    // The id built below puts this text straight after the UID, with no separator of its own; the
    // opening bracket is what marks where the UID ends.
    ASSERT_EQ(channels.front(), '[');
    // The template's compensation id: the stored object's UID, then its channels.
    auto templateOf = [&](const std::string& uid) {
        Intf<IEMRoot> cc = intDUDuvModelSvc::ExpModel()->CreateObject("ColorCompensation", nullptr, "");
        Kept.push_back(cc);
        auto* object = dynamic_cast<TColorCompensation*>(cc->GetObject());
        object->SetDetectionFormat(Copy->GetDetectionFormat().get());
        object->SetSource("From the database", uid + channels, "VKT-12", false);
        // The same template object is reused on each call, with its compensation replaced by the
        // one just made.
        aTemplate->SetCC(Rtl::As<IColorCompensation>(cc).get());
        return aTemplate;
    };
    Group->AfterTemplate(templateOf(good));
    ASSERT_TRUE(Group->GetCC());
    // The source id is the bare UID: the channels appended in the template's id are no longer part
    // of it.
    EXPECT_EQ(Group->GetCC()->GetSourceID(), good);
    // Taken after the successful fetch, so the comparison below counts only what the refused one
    // reports.
    const std::size_t recorded = Store.Framework.Errors->Reports.size();
    Group->AfterTemplate(templateOf(other));
    // Unlike a direct LoadCCFromDatabase, which leaves the compensation alone when it refuses, a
    // refused template clears the one fetched before it. The refusal's text goes to the error log
    // instead of back to the caller.
    EXPECT_FALSE(Group->GetCC());
    ASSERT_EQ(Store.Framework.Errors->Reports.size(), recorded + 1);
    EXPECT_EQ(Store.Framework.Errors->Reports.back().ErrorNo, 50u);
    EXPECT_EQ(Store.Framework.Errors->Reports.back().Message,
              "Color Compensation: The instrument ID of the color compensation object did not match this experiment's "
              "instrument ID!");
}

// ---- An older analysis on the store

class RelQuantConversionStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The genes' quantification is this executable's own: its class is named so that the link keeps it.
        ASSERT_NE(&AbsQuantModel::TTN3AbsQuantService::StaticClass(), nullptr);
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        // The conversion service is left out on purpose: the test loads it by name later, after
        // checking how the analysis opens without it.
        Store.Start({"VKT_Experiment_Model", "KORAL_TN3AbsQuantService", "KORAL_RelQuantService"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        SampleEditConversion::impSampleEditor::EnsureSampleEditorClasses();
    }
    void TearDown() override {
        Kept.clear();
        Store.Stop();
    }
    // Unknowns at 0 and 1, calibrators at 2 and 3 on both channels, nothing at 4; two pairings of one of each,
    // factors 1.25 and 0.5, Cps target 20 + position and reference 25 + position, stored ratios no recalculation
    // gives, the analysis calculated. Filed inside a plate experiment of five wells whose subset "Side" the sides
    // read; gives the experiment's UID.
    std::string FiledOlderAnalysis() {
        using namespace RelQuantTransfer::TestSupport;
        IEMExpModelService* service = intDUDuvModelSvc::ExpModel().get();
        Intf<IEMRoot> plate = PlateRunKit::NewAmplificationExperiment("Older relative plate", "SYBR", 40, 2);
        Kept.push_back(plate);
        Rtl::As<IEMExperiment>(plate)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(5);
        auto* experiment = dynamic_cast<TEMExperiment*>(plate->GetObject());
        Intf<IEMList> samples = experiment->GetSamples();
        Intf<ISampleSubset> side = experiment->SampleSubsets()->AddNewItem("Side", true, true, false);
        // Every well joins the subset, position 4 included, though that well has no valid sample
        // type and gets no result.
        for (std::int32_t i = 0; i < samples->GetCount(); ++i) side->AddSample(Rtl::As<IEMSample>(samples->GetItems(i))->GetPosition(), false);
        // The copy the older analysis took of the run before it had samples.
        Intf<IEMRoot> run = PlateRunKit::NewAmplificationExperiment("Older run", "SYBR", 40, 2);
        Kept.push_back(run);
        // The copy below can only be taken from a run without samples; its sample records are
        // added one by one afterwards.
        Rtl::As<IEMExperiment>(run)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(0);
        Intf<IEMRoot> copyRoot = service->CreateObject("RelQuantExperiment", nullptr, "");
        Kept.push_back(copyRoot);
        auto* copy = dynamic_cast<TRQExp*>(copyRoot->GetObject());
        copy->Initialize(Rtl::As<IEMExperiment>(run).get(), "UID-older", 45100, 0, "", "");
        // With 8 rows the five records are placed down the first column, positions 0 to 4 becoming
        // A1 to E1.
        AddOlderRecords(service, copy,
                        {{rtTargetUnknown, rtReferenceUnknown},
                         {rtTargetUnknown, rtReferenceUnknown},
                         {rtTargetCalibrator, rtReferenceCalibrator},
                         {rtTargetCalibrator, rtReferenceCalibrator},
                         {rtInvalid, rtInvalid}},
                        8);
        // The copy gets a subset with the same name as the plate's and with the plate's samples as
        // its master list, which ties the older analysis to the wells of the experiment it is
        // filed in.
        Intf<ISampleSubset> read = OlderSubsetOver(copy, samples.get(), "Side");
        // Each pairing takes one unknown and one calibrator on both sides: the first positions 0
        // and 2, the second positions 1 and 3.
        Intf<IEMRoot> older = OlderAnalysis(service, copy, read.get(), {{{0, 2}, {0, 2}}, {{1, 3}, {1, 3}}});
        Kept.push_back(older);
        Intf<IRQGroup> group = dynamic_cast<TEMRelQuantSCAnalysis*>(older->GetObject())->GetGroup(0);
        group->SetCorrectionFactor(1.25);
        group->SetMultiplicationFactor(0.5);
        Intf<IRQSCGroup> sc = Rtl::As<IRQSCGroup>(group);
        // Gives target Cps of 20 to 23 and reference Cps of 25 to 28 for positions 0 to 3; the Cps
        // expected after the conversion are computed from these.
        for (std::int32_t p = 0; p < 4; ++p) {
            OlderResult(OlderSide(sc->GetTargetData()), p, AnalysisModel::pdcPositive, 20.0 + p);
            OlderResult(OlderSide(sc->GetReferenceData()), p, AnalysisModel::pdcPositive, 25.0 + p);
        }
        // Pairing i gets the ratio 1.5 + i and the calibrator ratio 2.0. The names are collected
        // because the converted pairings and results are matched by name.
        for (std::int32_t i = 0; i < 2; ++i)
            PairingNames.push_back(Rtl::As<IEMNamedObject>(Intf<IEMRoot>(OlderStoredRatios(group.get(), i, 2.0)->AsEMRoot()))->GetName());
        // Marks the analysis as calculated without running a calculation, which would replace the
        // ratios just stored.
        Rtl::As<IRelQuantTestAccess>(older)->SetCalculatedForTest();
        // Filed as the older program filed it: the current analysis' class id at the older class version.
        const std::string stream = OlderStream(older.get());
        // Checks the premise of the test: unless the stream carries the current class id at
        // version 7, opening it would not exercise the conversion.
        EXPECT_NE(stream.find("class=\"TRelQuantAnalysis\" version=\"7\""), std::string::npos) << stream.substr(0, 300);
        Rtl::As<IEMList>(experiment->GetAnalyses())->Add(older.get(), true);
        Rtl::As<IEMExperiment>(plate)->SetisInitialized(true);
        EXPECT_TRUE(Store.Folder("Data/Work")->AddEntry(plate.get(), "made"));
        // The UID is the experiment's, not the analysis'; the analysis is reached by opening the
        // experiment.
        return Rtl::As<IEMPersistent>(plate)->GetUID();
    }
    // The experiment as another client's session (`Session`) opens it, and its only analysis.
    std::pair<Intf<IEMRoot>, TRelQuantAnalysis*> Opened(const std::string& uid) {
        // Cleared first, so that the reports a test looks at afterwards belong to this opening
        // alone.
        Store.Framework.Errors->Reports.clear();
        Session = Store.OpenOther();
        Intf<IEMRoot> root = Rtl::As<IEMRoot>(Session->LoadObject(uid));
        // Compares with every object held so far: getting one of them back would mean that the
        // stored form was never read.
        EXPECT_TRUE(std::find(Kept.begin(), Kept.end(), root) == Kept.end()) << "not read from the store";
        Kept.push_back(root);
        Intf<IEMList> analyses = Rtl::As<IEMList>(Rtl::As<IEMExperiment>(root)->GetAnalyses());
        EXPECT_EQ(analyses->GetCount(), 1);
        // The check above does not stop the function, so an empty list must be left here before
        // its first item is asked for. Callers test for the null pointer, which an analysis of
        // another class also gives.
        if (analyses->GetCount() < 1) return {root, nullptr};
        return {root, dynamic_cast<TRelQuantAnalysis*>(Rtl::As<IEMRoot>(analyses->GetItems(0))->GetObject())};
    }
    std::int32_t Occurrences(std::uint32_t number) {
        std::int32_t n = 0;
        for (const auto& r : Store.Framework.Errors->Reports) n += r.ErrorNo == number;
        return n;
    }
    // A property that does not exist gives "(none)", so it can be told from one that exists with
    // an empty value.
    static std::string Property(const Intf<IEMRoot>& experiment, std::int32_t position, const char* type, std::int32_t channel) {
        Intf<IProperty> p =
            Rtl::As<IEMExperiment>(experiment)->GetAnalysisAndSampleInfo()->GetSampleInfo(position)->PropertyByType(type, channel);
        return p ? p->GetAsString() : std::string("(none)");
    }

    // Declared before the session and the kept objects, so that it is destroyed after them.
    ModelTest::TStoreHarness Store;
    Intf<BaseStore::IPersistenceMgr> Session;
    std::vector<Intf<IEMRoot>> Kept;
    std::vector<std::string> PairingNames;
};

TEST_F(RelQuantConversionStore, AFiledOlderAnalysisOpensUnconvertedWithoutTheService7165ConvertedWithItAndRefiledAsCurrent) {
    const std::string uid = FiledOlderAnalysis();
    ASSERT_FALSE(uid.empty());
    ASSERT_EQ(PairingNames.size(), 2u);

    // The service not configured: the current analysis opens empty, says so once, and rewrites no property.
    {
        auto [root, a] = Opened(uid);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(Occurrences(7165), 1);
        EXPECT_EQ(RelQuantModel::ItemCountOf(a->GetData().get()), 0);
        EXPECT_EQ(RelQuantModel::ItemCountOf(a->GetPairings().get()), 0);
        // An empty text, not "(none)": the property is there but no gene name was written into it.
        EXPECT_EQ(Property(root, 0, "Target Name", 0), "");
    }

    // Configured: genes, pairings and the stored results.
    ASSERT_TRUE(Store.Framework.Load("KORAL_RelQuantConversion"));
    auto [root, a] = Opened(uid);
    ASSERT_NE(a, nullptr);
    // Nothing but the plate model's notes on its configured block (999) is reported.
    for (const auto& r : Store.Framework.Errors->Reports)
        if (r.ErrorNo != 999) ADD_FAILURE() << r.ErrorNo << " " << r.Message;
    EXPECT_EQ(Rtl::As<IEMNamedObject>(Intf<IEMRoot>(a->AsEMRoot()))->GetName(), "Older RQ");
    std::map<std::string, std::pair<std::int32_t, std::vector<std::int32_t>>> genes;
    for (std::int32_t i = 0; i < RelQuantModel::ItemCountOf(a->GetData().get()); ++i) {
        Intf<IGeneInfo> g = a->GetData()->GetData(i)->GetGeneInfo();
        // Genes without a name are passed over, so only the named ones are counted and compared
        // below.
        if (g->GetTargetName().empty()) continue;
        // Positions are gathered per name, so a gene that appeared twice would show doubled
        // positions and fail the comparison.
        auto& [channel, positions] = genes[g->GetTargetName()];
        channel = g->GetChannelRatio()->GetNumeratorIndex();
        for (std::int32_t k = 0; k < Rtl::As<IQblDataList>(g->GetSamplePositions())->GetCount(); ++k)
            positions.push_back(g->GetSamplePositions()->GetItems(k));
    }
    // Unknowns and calibrators alike belong to the genes; position 4, of invalid type on both
    // channels, must not appear.
    const std::vector<std::int32_t> sides{0, 1, 2, 3};
    EXPECT_EQ(genes.size(), 2u);
    // The numerator index tells the channel: 0 for the target gene on the first and 1 for the
    // reference gene on the second.
    EXPECT_EQ(genes["Target"], std::make_pair(0, sides));
    EXPECT_EQ(genes["Reference"], std::make_pair(1, sides));
    EXPECT_EQ(a->GetCorrectionFactor(), 1.25);
    EXPECT_EQ(a->GetMultiplicationFactor(), 0.5);
    Intf<IRelQuantPairingList> pairings = a->GetPairings();
    ASSERT_EQ(RelQuantModel::ItemCountOf(pairings.get()), 2);
    Intf<IRelQuantResultList> results = a->GetResults();
    for (std::int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Intf<IRelQuantPairing> p = pairings->GetPairing(i);
        EXPECT_EQ(Rtl::As<IEMNamedObject>(p)->GetName(), PairingNames[static_cast<std::size_t>(i)]);
        EXPECT_EQ(p->GetMultiplicationFactor(), 0.5);
        EXPECT_EQ(RelQuantModel::ItemCountOf(p->GetTargets().get()), 1);
        EXPECT_EQ(RelQuantModel::ItemCountOf(p->GetCalibratorReferences().get()), 1);
        // The result list covers all pairings, so the results of this one are picked out by its
        // name, in list order.
        std::vector<Intf<IRelQuantResult>> own;
        for (std::int32_t k = 0; k < RelQuantModel::ItemCountOf(results.get()); ++k)
            if (results->GetResults(k)->GetPairingName() == PairingNames[static_cast<std::size_t>(i)])
                own.push_back(results->GetResults(k));
        ASSERT_EQ(own.size(), 2u);
        // The calibrator's result comes first. Its ratio is the stored 2.0 and its normalised
        // ratio 1, and its target Cp is that of position 2 + i, so 22 for the first pairing and 23
        // for the second.
        EXPECT_EQ(own.front()->GetConcentrationRatio(), 2.0);
        EXPECT_EQ(own.front()->GetNormalizedRatio(), 1.0);
        EXPECT_EQ(own.front()->GetTargetCp(), 22.0 + i);
        // The unknown's result comes second, with the stored ratio and error. Its reference Cp is
        // that of position i: 25, then 26.
        EXPECT_EQ(own.back()->GetConcentrationRatio(), 1.5 + i);
        EXPECT_EQ(own.back()->GetNormalizedRatioSTD(), 0.0625);
        EXPECT_EQ(own.back()->GetReferenceCp(), 25.0 + i);
    }
    // The opened experiment's sample properties now name the genes.
    for (std::int32_t position : {0, 3}) {
        // Checked at the first unknown and the last calibrator; before the conversion this
        // property was empty at position 0.
        EXPECT_EQ(Property(root, position, "Target Name", 0), "Target") << position;
        EXPECT_EQ(Property(root, position, "Target Name", 1), "Reference") << position;
    }

    // Converting on opening changes nothing to be filed; renamed and filed by that session, the analysis is stored
    // as the current analysis and opens without the service.
    Rtl::As<IEMNamedObject>(Intf<IEMRoot>(a->AsEMRoot()))->SetName("Converted RQ");
    Session->SaveObject(root.get(), "converted", false);
    // Unloaded before the next opening, so that what is read then cannot have been converted
    // again.
    ASSERT_TRUE(Store.Framework.Unload("KORAL_RelQuantConversion"));
    auto [again, current] = Opened(uid);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(Occurrences(7165), 0);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(Intf<IEMRoot>(current->AsEMRoot()))->GetName(), "Converted RQ");
    std::set<std::string> names;
    for (std::int32_t i = 0; i < RelQuantModel::ItemCountOf(current->GetData().get()); ++i)
        names.insert(current->GetData()->GetData(i)->GetGeneInfo()->GetTargetName());
    // Each count in a set is 0 or 1, so a sum of 2 means that both genes are there, whatever
    // unnamed ones lie beside them.
    EXPECT_EQ(names.count("Target") + names.count("Reference"), 2u);
    ASSERT_EQ(RelQuantModel::ItemCountOf(current->GetPairings().get()), 2);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(current->GetPairings()->GetPairing(1))->GetName(), PairingNames[1]);
    EXPECT_EQ(current->GetCorrectionFactor(), 1.25);
    Intf<IRelQuantResultList> kept = current->GetResults();
    std::vector<double> ratios;
    for (std::int32_t k = 0; k < RelQuantModel::ItemCountOf(kept.get()); ++k) ratios.push_back(kept->GetResults(k)->GetConcentrationRatio());
    // Sorted because only the values matter here: 1.5 and 2.0 from the first pairing, 2.5 and 2.0
    // from the second. They survive the refiling without a recalculation.
    std::sort(ratios.begin(), ratios.end());
    EXPECT_EQ(ratios, (std::vector<double>{1.5, 2.0, 2.0, 2.5}));
}

} // namespace RelQuantTransferStoreTests
