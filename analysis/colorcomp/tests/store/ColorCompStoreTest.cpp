// The colour compensation analysis on a real calibration run: the simulated plate instrument (127.0.0.1) runs a
// "Color Compensation" program over water and one dye per channel (the instrument's crosstalk correction between
// the channels' filters), the experiment is filed on a Vantor4 daemon in the test's process, the analysis makes
// the compensation through the pre-compensation calculator and the calibration libraries, and the external object
// it makes is stored and read back by another client's session. Also: the conversion of an older experiment
// fills the samples' "Dominant Channel".

#include "analysis/colorcomp/impColorCompAnalysis.h"
#include "analysis/colorcomp/impZDColorCompensationService.h"

#include "foundation/base/threads/QblDispatcherThread.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "model/conversion/sampleeditor/impSampleEditor.h"
#include "model/conversion/sampleeditor/intSampleEditor.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/intMatLabService.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ColorCompStoreTests {

using namespace BaseModel;
using namespace ColorCompModel;
using namespace SampleEditConversion;
using BaseRuntime::Schema;
using Rtl::Intf;
namespace Plate = DeviceModel::intZDInstrument;

// The three dyes' channels: their filters on the simulator's wheels.
const std::uint32_t Filters[3][2] = {{450, 500}, {490, 540}, {530, 580}};

// Runs a calibration on a simulated plate, has the analysis make the compensation from it, and
// compares the external object with the analysis and with what a second session loads. The fixture
// holds what the tests share: the store, the instrument manager, the event log, the math bridge
// and the experiment. In the first test the steps depend on each other: NewCalibration builds the
// experiment, Run files and executes it, the dominant channels are set, and then AddAnalysis gives
// the object to calculate. The second test needs no run, as it converts old sample records into a
// new experiment.
class ColorCompStore : public ::testing::Test {
protected:
    void SetUp() override {
        PlateRunKit::EnterFastRuns(Logs.Path().string());
        // The plate model goes into the configuration folder of VKT_Experiment_Model before
        // Store.Start names that service, so the file is in place when the service comes up.
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Store.Start({"KORAL_Instrument_Mgr", "VKT_Experiment_Model", "KORAL_ColourCompensationService",
                     "SampleEditorConverter"});
        Manager = Rtl::Supports<Plate::IInstrumentManager>(Store.Framework.Manager->GetServiceByName("KORAL_Instrument_Mgr"));
        // A fatal failure in SetUp skips the test body, but TearDown still runs, so TearDown has
        // to cope with members that were never set.
        ASSERT_TRUE(Manager);
        VKTModel::impVKTDevice::RegisterInstrumentVersions(Manager->GetHostEnv().get());
        PlateRunKit::AddInstrumentSubClass(Manager.get());
        Events = PlateRunKit::MemoryEventLog("CalibrationEvents", Logs.Path().string());
        // The framework and the fixture both refer to this log, which is why TearDown clears both.
        Store.Framework.N.EventLog = Events;
        Store.LoginAs("admin");
        // The bridge is reset here and again in TearDown, so that no test starts with the one an
        // earlier test used.
        ResetMathBridgeForTests();
        // Packages are switched on just for registering the service and fetching the bridge.
        // MathBridge() has to stay inside this bracket, and the check on its result comes after
        // the switch is back off.
        Store.Framework.Manager->SetUsePackages(true);
        Store.Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Store.Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
    }
    // GoogleTest destroys the fixture's members only after TearDown. The references are therefore
    // dropped by hand here, or they would be released after Store.Stop() has shut down the
    // services behind them.
    void TearDown() override {
        Experiment = nullptr;
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Store.Framework.N.EventLog = nullptr;
        Events = nullptr;
        Manager = nullptr;
        Store.Stop();
        PlateRunKit::LeaveFastRuns();
    }
    // A new plate experiment of 96 wells, three dye channels and one "Color Compensation" program of cycles
    // cycles.
    Intf<IEMRoot> NewCalibration(const std::string& name, int cycles) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("VKTExperiment", nullptr, name);
        auto* programs = PlateRunKit::ProgramsOf(root.get());
        // Without a programs object the bare experiment comes back, with no format, no program and
        // no sample count.
        if (!programs) return root;
        PlateRunKit::Set96WellBlock(programs);
        Intf<IDetectionFormat> format = PlateRunKit::AddDefaultFormat(programs, "Three dyes");
        for (int c = 0; c < 3; ++c) {
            // These names are read back later as sample descriptions: c = 2 makes "Dye 3", the
            // text expected for well 95.
            Intf<IChannel> ch = Rtl::As<IChannelList>(format)->AddNewChannel("Dye " + std::to_string(c + 1));
            ch->SetActive(true);
            ch->SetExcitationWL(Filters[c][0]);
            ch->SetEmissionWL(Filters[c][1]);
            Rtl::As<VKTModel::intVKTExpModel::IVKTChannel>(ch)->SetIntegrationTime(200);
            Rtl::As<VKTModel::intVKTExpModel::IVKTChannel>(ch)->SetMaxIntegrationTime(800);
        }
        // Steps of 2 degrees from 40 to 70, each read as the instrument reaches it (the calibration needs a span of
        // 15 degrees at least, without gaps above 3).
        Intf<IEMRunProgram> program = PlateRunKit::SetOneAmplification(programs, cycles);
        Rtl::As<IEMNamedObject>(program)->SetName("Calibration");
        program->SetAnalysisMode("Color Compensation");
        Intf<IEMList> segments = Rtl::As<IEMList>(program->GetSegments());
        for (int step = 0; step < 16; ++step) {
            // SetOneAmplification already left one segment, which step 0 reuses. The other 15
            // steps append theirs first, so that index step exists when it is fetched below.
            if (step > 0) segments->Add(Rtl::As<IEMRoot>(program->CreateSegment()).get());
            Intf<VKTModel::impVKTRun::IVKTRunSegment> segment =
                Rtl::As<VKTModel::impVKTRun::IVKTRunSegment>(program->GetSegments()->GetSegments(step));
            // Step 0 targets 40 and step 15 targets 40 + 30 = 70, a span of 30 degrees in gaps of
            // 2, well within both limits.
            segment->SetTarget(40 + 2 * step);
            segment->SetHold(1);
            segment->SetAcquisitionMode(DeviceModel::intXRL::amContinuous);
            segment->SetAcqPerDegree(1);
        }
        // One sample info per well, so a sample index is also a well number in the tests below.
        Rtl::As<IEMExperiment>(root)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(96);
        return root;
    }
    // Gives the run format's own channels, not a copy: the second test switches a channel off
    // through this list and the conversion has to see it.
    static Intf<IChannelList> ChannelsOf(IEMRoot* experiment) {
        return Rtl::As<IChannelList>(RunFormatOf(Rtl::As<IExperimentDataSource>(Intf<IEMRoot>(experiment)).get()));
    }
    // The property found is the live one of the sample: a value set through one call is read back
    // through the next.
    static Intf<ICCDominantChannelProperty> Dominant(IEMRoot* experiment, std::int32_t sample) {
        Intf<IAnlsAndSampleInfo> info = Rtl::As<IEMExperiment>(Intf<IEMRoot>(experiment))->GetAnalysisAndSampleInfo();
        return Rtl::As<ICCDominantChannelProperty>(info->GetSampleInfo(sample)->PropertyByType("Dominant Channel", -1));
    }
    // Runs the experiment on the simulated plate until it completes; filed and locked while it runs.
    void Run(IEMRoot* root) {
        // Declared first and so destroyed last, which keeps the simulator alive until the plate
        // and the dispatcher that use it are gone.
        std::unique_ptr<ControllerTestKit::PlateSim> sim;
        Intf<BaseRuntime::IQblDispatcherThread> dispatcher(Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "CalDisp"));
        const PlateRunKit::TSimulatedPlate plate =
            PlateRunKit::ConnectSimulatedPlate(sim, "Calibration plate", "SN-CAL", Manager.get(), dispatcher.get(),
                                               Store.Mgr->GetFolderSystem()->GetInstrumentsFolder().get());
        // A fatal assertion returns from this function only, so the caller wraps the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(plate.Connected);
        ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(root, "calibration"));
        ASSERT_TRUE(PlateRunKit::RunFiledExperiment(root, plate, Store.Mgr.get()));
        EXPECT_EQ(PlateRunKit::RunOf(root)->GetState(), rsCompleted);
        Intf<Plate::IEMInstrument> entity = plate.Entity;
        entity->Disconnect(false);
        // The disconnected state may arrive later than the call returns, so the main loop is
        // pumped until the entity reports it or the limit runs out.
        EXPECT_TRUE(Core::pumpUntil([&] { return entity->GetState() == Plate::isDisconnected; }, 10000));
        // The dispatcher served the plate's connection, so it ends after the disconnect. Terminate
        // asks the thread to stop and WaitFor holds on until it has.
        dispatcher->Terminate();
        dispatcher->WaitFor();
    }
    TColorCompAnalysis* AddAnalysis(IEMRoot* root) {
        Intf<IEMExperiment> experiment = Rtl::As<IEMExperiment>(Intf<IEMRoot>(root));
        Intf<AnalysisModel::IProgramSetupInfo> setup =
            Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The setup has to be complete before AddAnalysis receives it: the experiment and analysis
        // type here, then the subset and the program.
        setup->Initialize(static_cast<Rtl::IInterface*>(experiment.get()),
                          experiment->GetAnalysisTypes()->FindAnalysisType(AnalysisName).get());
        setup->SetSubset(Rtl::As<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(experiment)->GetSubsets())
                             ->GetDefaultSubset()
                             .get());
        // Program 0 is the "Color Compensation" program, the single one NewCalibration makes.
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = experiment->AddAnalysis(Schema()->FindObjectClass(AnalysisName).get(), setup.get());
        // The plain pointer holds no reference and relies on the experiment keeping the analysis.
        // It is null when nothing was added or when the object is of another class.
        return a ? dynamic_cast<TColorCompAnalysis*>(Rtl::As<IEMRoot>(a)->GetObject()) : nullptr;
    }

    TnTest::TempFolder Logs;
    ModelTest::TStoreHarness Store;
    Intf<Plate::IInstrumentManager> Manager;
    Intf<BaseRuntime::INelkoEventLog> Events;
    Intf<IMatLabService> Bridge;
    Intf<IEMRoot> Experiment;
};

// Wells of the calibration: water everywhere but the last six, two per dye.
std::uint16_t DominantOf(std::int32_t well) { return well < 90 ? 0 : static_cast<std::uint16_t>((well - 90) / 2 + 1); }

TEST_F(ColorCompStore, ACalibrationRunBecomesAStoredCalibration) {
    Experiment = NewCalibration("Calibration run", 1);
    ASSERT_NO_FATAL_FAILURE(Run(Experiment.get()));
    // DominantOf works in whole numbers: well 90 gives 0 / 2 + 1 = 1, well 93 gives 3 / 2 + 1 = 2
    // and well 95 gives 5 / 2 + 1 = 3. Wells below 90 are not touched and stay water.
    for (std::int32_t w = 90; w < 96; ++w) Dominant(Experiment.get(), w)->SetDominantChannel(DominantOf(w));
    EXPECT_EQ(Rtl::As<IProperty>(Dominant(Experiment.get(), 95))->GetAsString(), "Dye 3");

    TColorCompAnalysis* a = AddAnalysis(Experiment.get());
    ASSERT_NE(a, nullptr);
    // Two water wells take no part: the external object holds the 94 others in well order.
    for (std::int32_t w : {5, 40}) a->GetSampleList()->GetSample(w)->SetIsIncluded(false);
    // Maps a row of the external object to its well. Rows shift by one after well 5 and by two
    // after well 40: row 5 is well 6, row 39 is well 41 and row 93 is well 95.
    std::vector<std::size_t> included;
    for (std::size_t w = 0; w < 96; ++w)
        if (w != 5 && w != 40) included.push_back(w);
    a->Calculate(true);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << (a->GetErrorList() ? a->GetErrorList()->Text() : "");
    const TFloatCube compensated = a->GetCompensatedFluor();
    // The analysis keeps a row for each of the 96 wells, the two left out included, so this cube
    // is indexed by well and the external one by row.
    ASSERT_EQ(compensated.size(), 96u);
    ASSERT_GE(compensated[0].size(), 3u);
    ASSERT_EQ(compensated[0][0].size(), 3u);
    Intf<ICCSmoothedData> smoothed = a->GetColorCompensation()->GetSmoothedData();
    ASSERT_TRUE(smoothed);
    // Kept for the comparisons with the external object and with the one loaded from the store.
    const TCCSmoothedDataRec data = smoothed->GetData();
    ASSERT_EQ(data.CanCompensate.Length(), 3);
    for (std::int32_t c = 0; c < 3; ++c) EXPECT_TRUE(data.CanCompensate[c]) << c;

    // The external object: the calibration's data set and the included samples' compensated readings.
    Intf<IExternalCC> external = Rtl::As<IExternalCC>(a->CreateExternalCC());
    // A second interface of the same object, used for the sample rows and their display data.
    Intf<IExternalCCDisplay> display = Rtl::As<IExternalCCDisplay>(external);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(external)->GetName(), "Calibration run (CC)");
    EXPECT_EQ(display->GetSampleCount(), 94);
    const TFloatCube flo = display->GetDisplayFlo(), temp = display->GetDisplayTemp();
    ASSERT_EQ(flo.size(), 94u);
    ASSERT_EQ(temp.size(), 94u);
    for (std::size_t s = 0; s < included.size(); ++s) {
        const std::size_t well = included[s];
        EXPECT_EQ(display->GetSamplePosition(static_cast<std::int32_t>(s)), static_cast<std::int32_t>(well));
        // A fatal check, because the loops below index both cubes up to this size.
        ASSERT_EQ(flo[s].size(), compensated[well].size()) << s;
        for (std::size_t k = 0; k < flo[s].size(); ++k)
            for (std::size_t c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(flo[s][k][c], compensated[well][k][c]) << s << " " << k;
        // The first segment's target is 40 degrees, so no sample's first reading may be colder.
        EXPECT_GE(temp[s][0][0], 40.0);
    }
    EXPECT_EQ(external->GetSmoothedData()->GetData().Fluorescence.Length(), data.Fluorescence.Length());
    EXPECT_EQ(display->GetSampleTypeDescription(0), "Water");
    // Row 93 is well 95, whose dominant channel 3 counts from one and so names the channel at
    // index 2.
    EXPECT_EQ(display->GetSampleTypeDescription(93), ChannelsOf(Experiment.get())->GetChannelItems(2)->GetDescription());

    // Filed and read back by another client's session: the same cubes and data set.
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(Rtl::As<IEMRoot>(external).get(), ""));
    const std::string uid = Rtl::As<IEMPersistent>(external)->GetUID();
    // A separate session has to load the object by its UID, so the checks below see stored data
    // and not the object still in memory here.
    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<IExternalCCDisplay> back = Rtl::Supports<IExternalCCDisplay>(other->LoadObject(uid));
    ASSERT_TRUE(back);
    const TFloatCube backFlo = back->GetDisplayFlo(), backTemp = back->GetDisplayTemp();
    ASSERT_EQ(backFlo.size(), flo.size());
    for (std::size_t s = 0; s < flo.size(); ++s) {
        ASSERT_EQ(backFlo[s].size(), flo[s].size());
        for (std::size_t k = 0; k < flo[s].size(); ++k)
            for (std::size_t c = 0; c < 3; ++c) {
                // The tolerance is relative above 1 and absolute below it: a reading of 2000 may
                // differ by 2e-6, one of 0.01 by 1e-9.
                EXPECT_NEAR(backFlo[s][k][c], flo[s][k][c], 1e-9 * std::max(1.0, std::abs(flo[s][k][c])));
                EXPECT_NEAR(backTemp[s][k][c], temp[s][k][c], 1e-9 * std::max(1.0, std::abs(temp[s][k][c])));
            }
    }
    const TCCSmoothedDataRec backData = Rtl::As<IExternalCC>(back)->GetSmoothedData()->GetData();
    ASSERT_EQ(backData.CanCompensate.Length(), 3);
    ASSERT_EQ(backData.Fluorescence.Length(), data.Fluorescence.Length());
    // Row 91 is well 93, which has dominant channel 2 and so the channel at index 1.
    EXPECT_EQ(back->GetSampleTypeDescription(91), ChannelsOf(Experiment.get())->GetChannelItems(1)->GetDescription());
    EXPECT_EQ(back->GetExperimentID(), Rtl::As<IEMPersistent>(Experiment)->GetUID());

    // The compensation object must be this experiment's and of its detection format.
    Intf<ICCAnalysisColorCompensation> cc = a->GetColorCompensation();
    // This changes the analysis's own compensation object, so the right value has to go back after
    // the check.
    cc->SetExperimentID("another experiment");
    // Caught by hand and not with EXPECT_THROW, because the number, message and severity are
    // compared too. Reaching ADD_FAILURE means nothing was thrown.
    try {
        a->CreateExternalCC();
        ADD_FAILURE() << "no 7213";
    } catch (const EColorCompensation& e) {
        EXPECT_EQ(e.ErrorNo(), 7213);
        EXPECT_EQ(e.Message(), "Internal error creating external CC object!");
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Info);
    }
    // The right ID returns before the format is swapped, so the next failure comes from the format
    // alone.
    cc->SetExperimentID(Rtl::As<IEMPersistent>(Experiment)->GetUID());
    // Holds a reference to the real format while another takes its place, so that it can be put
    // back.
    Intf<IDetectionFormat> own = cc->GetDetectionFormat();
    // Despite its name this is a new format and not a clone of the run's.
    Intf<IDetectionFormat> copy = Rtl::As<IDetectionFormat>(intDUDuvModelSvc::ExpModel()->CreateObject("DetectionFormat", nullptr, ""));
    cc->SetDetectionFormat(copy.get());
    try {
        a->CreateExternalCC();
        ADD_FAILURE() << "no 7214";
    } catch (const EColorCompensation& e) {
        EXPECT_EQ(e.ErrorNo(), 7214);
        // The text is the same as for the wrong experiment; the number alone tells the two cases
        // apart.
        EXPECT_EQ(e.Message(), "Internal error creating external CC object!");
    }
    cc->SetDetectionFormat(own.get());
    // With both values restored the call succeeds again, so the two refusals left nothing behind
    // that blocks it.
    EXPECT_NO_THROW(a->CreateExternalCC());
}

TEST_F(ColorCompStore, TheConversionOfAnOlderExperimentFillsTheDominantChannels) {
    Experiment = NewCalibration("Converted calibration", 1);
    Intf<IChannelList> channels = ChannelsOf(Experiment.get());
    // The older software numbered a dye by the active channels: with the second channel off, its 2 is channel 3.
    channels->GetChannelItems(1)->SetActive(false);
    Intf<ISampleEditorConversionSvc> converter =
        Rtl::Supports<ISampleEditorConversionSvc>(Store.Framework.Manager->GetServiceByName("SampleEditorConverter"));
    ASSERT_TRUE(converter);
    Intf<IEMRoot> editor = intDUDuvModelSvc::ExpModel()->CreateObject("TNSampleEditor", nullptr, "");
    // CreateSample and Add are called on the implementing class, so the interface is traced back
    // to its object.
    auto* e = dynamic_cast<TSampleEditor*>(editor->GetObject());
    ASSERT_NE(e, nullptr);
    const std::uint16_t old[] = {0, 1, 2, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        Intf<IEMRoot> sample = e->CreateSample();
        Rtl::As<IEMNamedObject>(sample)->SetName("Old " + std::to_string(i));
        e->Add(sample.get());
        // Both targets of a sample carry the same old number, so the expected result does not
        // depend on which of them the conversion reads.
        for (int c = 1; c <= 2; ++c) {
            Intf<IEMRoot> target = intDUDuvModelSvc::ExpModel()->CreateObject("SampleTarget", sample.get(), "T");
            Rtl::As<IEMBaseSampleTarget>(target)->SetChannel(c);
            Intf<IEMRoot> sibling = intDUDuvModelSvc::ExpModel()->CreateObject("CCCTargetSibling", target.get(), "");
            Rtl::As<IEMTargetSibling>(sibling)->SetSharedSibling(Rtl::As<IEMBaseSampleTarget>(target).get());
            Rtl::As<IEMCCCTargetSibling>(sibling)->SetSampleType(old[i]);
            Rtl::As<IEMList>(Rtl::As<IEMSampleTarget>(target)->GetSiblings())->Add(sibling.get());
            Rtl::As<IEMSample>(sample)->GetSampleTargets()->Add(target.get());
        }
    }
    Intf<IAnlsAndSampleInfo> info = Rtl::As<IEMExperiment>(Experiment)->GetAnalysisAndSampleInfo();
    converter->ConvertFromSamples(info.get(), Rtl::As<ISampleEditor>(editor).get());
    // NewCalibration had set 96 sample infos; the conversion brings the count down to the editor's
    // four samples.
    ASSERT_EQ(info->GetSampleInfoCount(), 4);
    // Channels 1 and 3 are active, so old number 1 stays 1 and old number 2, the second active
    // channel, becomes 3. Zero remains water.
    const std::uint16_t expected[] = {0, 1, 3, 1};
    const char* names[] = {"Water", "Dye 1", "Dye 3", "Dye 1"};
    for (std::int32_t i = 0; i < 4; ++i) {
        Intf<ICCDominantChannelProperty> d = Dominant(Experiment.get(), i);
        ASSERT_TRUE(d) << i;
        EXPECT_NE(dynamic_cast<TCCDominantChannelProperty*>(Rtl::As<IEMRoot>(d)->GetObject()), nullptr);
        EXPECT_EQ(d->GetDominantChannel(), expected[i]) << i;
        EXPECT_EQ(Rtl::As<IProperty>(d)->GetAsString(), names[i]) << i;
    }
}

} // namespace ColorCompStoreTests
