// The colour compensation an older group data fetches from the database for a template: stored calibration
// objects on a Vantor4 daemon in the test's process, each refusal with its text, and the fetched compensation
// applied; the same through a template's compensation id.

#include "analysis/relquant/transfer/impZDRelQuantAnalysis.h"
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

#include <string>
#include <vector>

namespace RelQuantTransferStoreTests {

using namespace BaseModel;
using namespace BaseStore;
using namespace RelQuantTransfer;
using Rtl::Intf;

namespace {
// A group data of plain samples and the single-colour standard.
class TStoreGroupData : public TRQGroupData {
    TN_CLASS(TStoreGroupData, TRQGroupData)
protected:
    Intf<IRQSampleList> CreateSampleList() override {
        return Rtl::As<IRQSampleList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TRQSampleList::StaticClass(), nullptr, ""));
    }
    Intf<IRQStandard> CreateStandard() override {
        return Rtl::As<IRQStandard>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantStandard", nullptr, ""));
    }
};
} // namespace

class RelQuantTransferStore : public ::testing::Test {
protected:
    void SetUp() override {
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Store.Start({"VKT_Experiment_Model"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        SampleEditConversion::impSampleEditor::EnsureSampleEditorClasses();
        // Compensations are calculated through the real mathematics bridge.
        ResetMathBridgeForTests();
        Store.Framework.Manager->SetUsePackages(true);
        Store.Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Store.Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        // A filed plate run of two channels without samples, copied for the group data.
        Run = PlateRunKit::NewAmplificationExperiment("Calibrated run", "SYBR", 40, 2);
        Kept.push_back(Run);
        Rtl::As<IEMExperiment>(Run)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(0);
        PlateRunKit::WriteAmplificationReadings(Run.get(), std::vector<std::vector<std::vector<double>>>{{{1, 2, 3}}, {{4, 5, 6}}});
        auto* run = PlateRunKit::RunOf(Run.get());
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
        Copy->SetChemistryTag("SYBR");
        // A copy read back has its samples; this one's subsets are bound to the calibration run's samples instead.
        Intf<ISampleList> samples = Rtl::As<IMasterListSource>(Calibration)->GetMasterList();
        for (std::int32_t i = 0; i < Rtl::As<IEMList>(Copy->GetSubsetList())->GetCount(); ++i)
            Copy->GetSubsetList()->GetSubsets(i)->SetMasterList(samples.get());
        Intf<IEMRoot> groupRoot = intDUDuvModelSvc::ExpModel()->CreateObject(&TStoreGroupData::StaticClass(), nullptr, "");
        Kept.push_back(groupRoot);
        Group = dynamic_cast<TRQGroupData*>(groupRoot->GetObject());
        Group->ImportExperiment(Copy, static_cast<ISampleSubset*>(nullptr));
        Group->SetOnNeedPersistenceMgr([this] { return Store.Mgr; });
    }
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
        Intf<IExternalCC> ext = Rtl::As<IExternalCC>(intDUDuvModelSvc::ExpModel()->CreateObject("ExtColorCompensation", nullptr, ""));
        Kept.push_back(Rtl::As<IEMRoot>(ext));
        Rtl::As<IEMPersistent>(ext)->SetName("Dyes " + std::to_string(Kept.size()));
        Intf<BaseRuntime::IIntegerList> positions(static_cast<BaseRuntime::IIntegerList*>(Rtl::New<BaseRuntime::TIntegerList>()));
        for (int p : {0, 1}) positions->AddInteger(p);
        Intf<ISampleSubset> all =
            Rtl::As<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(Calibration)->GetSubsets())->GetDefaultSubset();
        Rtl::As<IExternalCCMutable>(ext)->InitFromExperiment(Rtl::As<IExperimentDataSource>(Calibration).get(), all.get(),
                                                             positions.get());
        Rtl::As<IExternalCCMutable>(ext)->SetInstrumentId(instrument);
        dynamic_cast<TExternalCC*>(Rtl::As<IEMRoot>(ext)->GetObject())
            ->SetCalibrationFacts(Rtl::As<IEMPersistent>(Calibration)->GetUID(), "admin", chemistry, "1.0", calibrated, false);
        Intf<IChannelList> channels = Rtl::As<IChannelList>(Copy->GetDetectionFormat());
        TCCSmoothedDataRec data;
        data.Fluorescence.SetLength(2);
        data.Temperature.SetLength(2);
        for (int node = 0; node < 2; ++node) {
            // Water, then each dye mostly in its own channel: a crosstalk that can be inverted.
            data.Fluorescence[node] = BaseRuntime::tcUtil::CreateTtcFloatMatrix(3, 2, 0.1 + 0.05 * node);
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
        EXPECT_TRUE(Store.Folder("Data/Work")->AddEntry(Rtl::As<IEMRoot>(ext).get(), ""));
        return Rtl::As<IEMPersistent>(ext)->GetUID();
    }
    std::string Refusal(const std::string& id) {
        std::string message;
        EXPECT_FALSE(Group->LoadCCFromDatabase(id, nullptr, message)) << id;
        return message;
    }

    ModelTest::TStoreHarness Store;
    Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Kept;
    Intf<IEMRoot> Run, Calibration;
    TRQExp* Copy = nullptr;
    TRQGroupData* Group = nullptr;
};

TEST_F(RelQuantTransferStore, EachRefusalHasItsTextAndLeavesTheCompensation) {
    const Intf<IColorCompensation> before = Group->GetCC();
    EXPECT_EQ(Refusal("no such object"), "Unable to find the color compensation object in the database!");
    EXPECT_EQ(Refusal(Rtl::As<IEMPersistent>(Run)->GetUID()),
              "The object identified by the CC ID was not a color compensation object!");
    EXPECT_EQ(Refusal(StoredCalibration("VKT-99", "SYBR", 45000.25)),
              "The instrument ID of the color compensation object did not match this experiment's instrument ID!");
    EXPECT_EQ(Refusal(StoredCalibration("VKT-12", "Probe", 45000.25)),
              "The chemistry tag of the color compensation object did not match this experiment's tag!");
    EXPECT_EQ(Refusal(StoredCalibration("VKT-12", "SYBR", 45000.5)),
              "The instrument calibration date of the color compensation object did not match the calibration date of "
              "this experiment's instrument!");
    EXPECT_EQ(Group->GetCC().get(), before.get());
    // No database, then no instrument.
    Group->SetOnNeedPersistenceMgr({});
    EXPECT_EQ(Refusal("any"), "No PersistenceMgr available, please make sure the experiment has been associated with a "
                              "database before attempting to load a color compensation object!");
    Copy->SetInstrumentID("");
    EXPECT_EQ(Refusal("any"), "No instrument information, cannot select color compensation");
}

TEST_F(RelQuantTransferStore, AMatchingCalibrationIsMadeIntoTheGroupsCompensation) {
    const std::string id = StoredCalibration("VKT-12", "SYBR", 45000.25);
    const std::int32_t held = Rtl::As<IEMList>(Copy->GetColorCompensations())->GetCount();
    Group->Calculate();
    std::string message = "not cleared";
    ASSERT_TRUE(Group->LoadCCFromDatabase(id, nullptr, message)) << message;
    EXPECT_EQ(message, "");
    ASSERT_TRUE(Group->GetCC());
    EXPECT_EQ(Group->GetCC()->GetSourceID(), id);
    EXPECT_EQ(Group->GetCCId(), Group->GetCC()->GetId());
    EXPECT_EQ(Rtl::As<IEMList>(Copy->GetColorCompensations())->GetCount(), held + 1);
    EXPECT_EQ(Group->GetAcquisitionProvider()->GetCC().get(), Group->GetCC().get());
    EXPECT_EQ(Group->GetCalculationState(), csNotCalculated);
}

TEST_F(RelQuantTransferStore, ATemplatesCompensationIdIsFetchedOrRecordedSilently) {
    const std::string good = StoredCalibration("VKT-12", "SYBR", 45000.25);
    const std::string other = StoredCalibration("VKT-99", "SYBR", 45000.25);
    Intf<IEMRoot> templateRoot = intDUDuvModelSvc::ExpModel()->CreateObject(&TStoreGroupData::StaticClass(), nullptr, "");
    Kept.push_back(templateRoot);
    auto* aTemplate = dynamic_cast<TRQGroupData*>(templateRoot->GetObject());
    aTemplate->ImportExperiment(Copy, static_cast<ISampleSubset*>(nullptr));
    Intf<IFolder> work = Store.Folder("Data/Work");
    const std::string channels = Rtl::As<IChannelList>(Copy->GetDetectionFormat())->GetActiveChannelsAsString();
    ASSERT_EQ(channels.front(), '[');
    // The template's compensation id: the stored object's UID, then its channels.
    auto templateOf = [&](const std::string& uid) {
        Intf<IEMRoot> cc = intDUDuvModelSvc::ExpModel()->CreateObject("ColorCompensation", nullptr, "");
        Kept.push_back(cc);
        auto* object = dynamic_cast<TColorCompensation*>(cc->GetObject());
        object->SetDetectionFormat(Copy->GetDetectionFormat().get());
        object->SetSource("From the database", uid + channels, "VKT-12", false);
        aTemplate->SetCC(Rtl::As<IColorCompensation>(cc).get());
        return aTemplate;
    };
    Group->AfterTemplate(templateOf(good));
    ASSERT_TRUE(Group->GetCC());
    EXPECT_EQ(Group->GetCC()->GetSourceID(), good);
    const std::size_t recorded = Store.Framework.Errors->Reports.size();
    Group->AfterTemplate(templateOf(other));
    EXPECT_FALSE(Group->GetCC());
    ASSERT_EQ(Store.Framework.Errors->Reports.size(), recorded + 1);
    EXPECT_EQ(Store.Framework.Errors->Reports.back().ErrorNo, 50u);
    EXPECT_EQ(Store.Framework.Errors->Reports.back().Message,
              "Color Compensation: The instrument ID of the color compensation object did not match this experiment's "
              "instrument ID!");
}

} // namespace RelQuantTransferStoreTests
