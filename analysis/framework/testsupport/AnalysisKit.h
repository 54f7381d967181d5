/*
 * Lets tests run analyses on top of the model classes without an instrument. A kit experiment
 * creates a TKitRun, whose public fields tests and the Write helpers fill with readings; an
 * analysis then passes an input to a calculator found by its registered name and takes the output
 * back through UseOutput. Registrars at namespace scope enter the classes when the program starts,
 * but analysis types must be registered and unregistered by the test. Much of the steering and
 * recording sits in static members, shared by all objects of a class, so tests have to reset it.
 */
#pragma once
// The instrument family of the analysis tests: an experiment whose run is a small run object of the tests (state,
// instrument, programs, completed program, colour compensation, acquisition store), a concrete subset analysis
// whose calculation the test steers (blocks, raises, counts), an analysis sample of its own, and a colour
// compensation and external compensation of the tests.

#include "analysis/framework/impZDAnalysis.h"
#include "model/impTemperatureLog.h"
#include "model/intChannel.h"
#include "model/intRun.h"
#include "model/intRunFacts.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impCalculator.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/intMatLabService.h"
#include "model/uModelClassIds.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace AnalysisKit {

// Whether another thread can take the matrix bridge's lock now: a library call leaves it free on every path.
inline bool MatLabLockIsFree(BaseModel::IMatLabService* bridge) {
    bool free = false;
    // The lock is tried from a second thread because a lock that lets its holder in again would
    // look free to a caller that still holds it.
    std::thread t([&] {
        Core::TCriticalSection* lock = bridge->GetMatLabController();
        free = lock->TryEnter();
        // Given back at once by the thread that took it; otherwise the check itself would leave
        // the bridge locked.
        if (free) lock->Leave();
    });
    // The thread writes to a local variable of this function, so it has to end before the value is
    // read and the function returns.
    t.join();
    return free;
}

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// A program whose answers come from three public fields. It has no segments and no mode strings:
// those getters return null, so code that walks them cannot be run on it.
class TKitProgram : public TEMNamedObject, public IEMRunProgram {
    TN_CLASS(TKitProgram, TEMNamedObject, IEMRunProgram)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    bool Acquires = true;
    std::string Mode = "Quantification";
    std::int32_t Cycles = 40;
    Intf<IEMRunSegment> CreateSegment() override { return nullptr; }
    std::string GetAnalysisMode() override { return Mode; }
    std::int32_t GetCycles() override { return Cycles; }
    std::string GetDescription() override { return GetName(); }
    bool GetHasAcquisitions() override { return Acquires; }
    Intf<IEMRunSegmentList> GetSegments() override { return nullptr; }
    bool GetUseContinuousInQuants() override { return false; }
    std::uint32_t GetValidAcquisitionModes() override { return 0; }
    Rtl::TStrings* GetValidAcquisitionModeStrings() override { return nullptr; }
    bool IsValidAcquisitionMode(TATAcquisitionMode) override { return false; }
    void SetAnalysisMode(const std::string& v) override { Mode = v; }
    // Ignored, unlike the mode: a test that needs another number of cycles writes the field.
    void SetCycles(std::int32_t) override {}
    void SetUseContinuousInQuants(bool) override {}
};

class TKitRun : public TEMNamedObject,
                public IBaseRun,
                public IBaseRunProtocol,
                public IBaseRunProgramList,
                public IEMRunInternal,
                public IRunAcquisitions,
                public IRunFacts {
    // One object plays the run, its protocol and its program list: GetProtocol() and GetPrograms()
    // hand out the run itself under another interface. Many setters are empty, so what a test sees
    // is what it wrote into the fields.
    TN_CLASS(TKitRun, TEMNamedObject, IBaseRun, IBaseRunProtocol, IBaseRunProgramList, IEMRunInternal, IRunAcquisitions,
             IRunFacts)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    // What the run tells of itself: its test (the chemistry) and lot.
    std::string TestID, LotNo;
    double GetStartTime() override { return 0; }
    std::string GetTestID() override { return TestID; }
    std::string GetLotNo() override { return LotNo; }
    TEMRunState State = rsCompleted;
    std::string InstrumentID = "Cycler 7";
    std::int32_t CompletedProgramNo = 0;
    Intf<IColorCompensation> CC;
    // Null until a test or one of the Write helpers sets it, as is the compensation above.
    Intf<IBaseAcquisitionStore> Store;
    std::vector<Intf<TKitProgram>> Programs;
    Intf<IDetectionFormat> Format;
    Intf<IEMContainer> Container;
    Intf<IEMTemperatureLog> Log;
    // Read once, while a run is constructed. A test that wants other numbers has to set these two
    // before it creates the experiment, and set them back afterwards.
    inline static int Channels = 3;
    inline static int ProgramCount = 2;
    // While set, a run files its programs' modes, the completed program and its readings with itself, so that a
    // stored experiment loads back with melt data to sort and smooth.
    inline static bool FilesReadings = false;

    // Builds the parts a run needs before anyone asks for them: detection format, container,
    // temperature log and programs. Loading relies on this too, since LoadFromStream reads into
    // the format and programs made here.
    void Constructed() override {
        Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
        Format = Rtl::As<IDetectionFormat>(model->CreateObject("DetectionFormat", AsEMRoot(), "Format"));
        for (int c = 0; c < Channels; ++c) {
            Intf<IChannel> channel = Rtl::As<IChannelList>(Format)->AddNewChannel("Dye " + std::to_string(c));
            // Channels are matched by their filter pair: each dye has its own.
            channel->SetEmissionWL(static_cast<std::uint32_t>(520 + 40 * c));
            // Excitation and emission for the default three dyes are 470/520, 510/560 and 550/600.
            channel->SetExcitationWL(static_cast<std::uint32_t>(470 + 40 * c));
        }
        Container = Rtl::As<IEMContainer>(model->CreateObject("EMContainer", nullptr, ""));
        Log = Rtl::As<IEMTemperatureLog>(model->CreateObject(&TEMTemperatureLog::StaticClass(), AsEMRoot(), ""));
        for (int p = 0; p < ProgramCount; ++p) {
            auto* program = Rtl::New<TKitProgram>();
            // Names count from 1 while indices count from 0: "Program 1" is the program with
            // number 0 in the readings.
            program->SetName("Program " + std::to_string(p + 1));
            Programs.emplace_back(program);
        }
        TEMNamedObject::Constructed();
    }
    Intf<IBaseRunProtocol> GetProtocol() override { return Intf<IBaseRunProtocol>(this); }
    void SetExperiment(IInterface*) override {}
    TEMRunState GetState() override { return State; }
    Intf<IEMTemperatureLog> GetTemperatureLog() override { return Log; }
    void LookupColorCompObj() override {}
    void SetInstrumentID(const std::string& v) override { InstrumentID = v; }
    void SetInstrumentVersion(const std::string&) override {}
    void SetInstrumentCalibrationDate(double) override {}
    void InitializeNew(IInterface*) override {}
    double GetEndTime() override { return 0; }
    double GetInstrumentCalibrationDate() override { return 0; }
    std::string GetInstrumentId() override { return InstrumentID; }
    std::string GetInstrumentVersion() override { return "1"; }
    std::string GetTechnician() override { return "tech"; }
    std::string GetUserColorCompID() override { return {}; }
    std::int32_t GetCompletedProgramNo() override { return CompletedProgramNo; }
    Intf<IColorCompensation> GetColorCompObj() override { return CC; }
    Intf<IBaseAcquisitionStore> GetAcquisitionStore() override { return Store; }
    void Execute(const std::string&, const std::string&, const std::string&, Rtl::TClass) override {}
    Intf<IBaseRunProgramList> GetPrograms() override { return Intf<IBaseRunProgramList>(this); }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Programs.size()); }
    Intf<IEMRunProgram> GetPrograms(std::int32_t index) override {
        // at() raises std::out_of_range for a bad index; a negative one turns into a huge unsigned
        // number and raises as well.
        return Intf<IEMRunProgram>(static_cast<IEMRunProgram*>(Programs.at(static_cast<std::size_t>(index)).get()));
    }
    std::int32_t GetMaxPossibleSamples() override { return 96; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return Format; }
    Intf<IEMContainer> GetContainer() override { return Container; }
    void SetInitialRunState(TEMRunState state) override { State = state; }

    // Each name written here is read back by LoadFromStream in the same order. The number of
    // programs is not filed, so ProgramCount must be the same when the run is loaded.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMNamedObject::SaveToStream(w, owner);
        w->WriteInteger(State, "State");
        w->WriteString(InstrumentID, "InstrumentID");
        w->WriteObject(Rtl::Supports<IQblStreamable>(Format).get(), this, "Format");
        // With the flag off the stream ends after the format. The flag has to stand the same way
        // for saving and loading, or the two sides disagree on what follows.
        if (!FilesReadings) return;
        for (std::size_t p = 0; p < Programs.size(); ++p) w->WriteString(Programs[p]->Mode, "Mode" + std::to_string(p));
        w->WriteInteger(CompletedProgramNo, "CompletedProgramNo");
        // Tells the reader whether a readings object follows, because a run without a store writes
        // none.
        w->WriteBoolean(Store != nullptr, "HasReadings");
        if (Store) w->WriteObject(Rtl::Supports<IQblStreamable>(Store).get(), this, "Readings");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMNamedObject::LoadFromStream(r, owner, version);
        // The present value is the fallback for a name that is not found, here and in the reads
        // below.
        State = static_cast<TEMRunState>(r->ReadInteger("State", State));
        InstrumentID = r->ReadString("InstrumentID", InstrumentID);
        r->ReadObject(Rtl::Supports<IQblStreamable>(Format).get(), this, "Format");
        if (!FilesReadings) return;
        for (std::size_t p = 0; p < Programs.size(); ++p)
            Programs[p]->Mode = r->ReadString("Mode" + std::to_string(p), Programs[p]->Mode);
        CompletedProgramNo = r->ReadInteger("CompletedProgramNo", CompletedProgramNo);
        // Without filed readings the store stays as it was, which is null for a run just
        // constructed.
        if (!r->ReadBoolean("HasReadings", false)) return;
        // The class of the store is fixed here and not taken from the stream. Store is set only
        // after the readings have been read in full.
        Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
        r->ReadObject(Rtl::Supports<IQblStreamable>(store).get(), this, "Readings");
        Store = Rtl::As<IBaseAcquisitionStore>(store);
    }
};

class TKitExperiment : public TEMExperiment {
    TN_CLASS(TKitExperiment, TEMExperiment)
public:
    // Goes from the run's interface to the object behind it, so tests reach the fields directly.
    // The result is null if the run is of another class.
    TKitRun* Run() { return dynamic_cast<TKitRun*>(Rtl::As<IVodRoot>(GetRun())->GetObject()); }

protected:
    // The hook through which the base experiment gets its run. Creating it by class through the
    // model service makes every kit experiment carry a TKitRun.
    Intf<IBaseRun> InstantiateRunObject() override {
        return Rtl::As<IBaseRun>(intDUDuvModelSvc::ExpModel()->CreateObject(&TKitRun::StaticClass(), AsEMRoot(), "Run"));
    }
};

class TKitSample : public AnalysisModel::TAnalysisSample {
    TN_CLASS(TKitSample, AnalysisModel::TAnalysisSample)
public:
    std::string GetSampleTypeDesc() override { return "Kit"; }
};

// A sample class that forgot its description.
class TKitBareSample : public AnalysisModel::TAnalysisSample {
    TN_CLASS(TKitBareSample, AnalysisModel::TAnalysisSample)
};

// What the calculation does; the test sets it before it calculates.
struct TKitBehaviour {
    // The switches and counters are atomic because a calculation may run on another thread while
    // the test sets or reads them.
    std::atomic<int> Calculations{0};
    std::atomic<bool> Raise{false};
    std::atomic<bool> Block{false};
    // Turned on by the calculation before it blocks, so a test can wait for it and know that the
    // calculation is under way.
    std::atomic<bool> Entered{false};
    // Calculate through the experiment's calculator into analysis samples (main thread only).
    std::atomic<bool> UseCalculator{false};
    std::atomic<bool> RaiseInPrepare{false};
    std::atomic<bool> Assert{false};
    std::mutex Lock;
    std::condition_variable Cv;
    // Guarded by Lock and not atomic: the waiting calculation checks it together with Cv.
    bool Released = false;
    // Setting the flag under the lock keeps a waiter from missing the wake-up between its check
    // and its sleep. The flag stays set, so later blocked calculations pass straight through until
    // Reset().
    void Release() {
        std::lock_guard<std::mutex> l(Lock);
        Released = true;
        Cv.notify_all();
    }
    // Call it with no calculation waiting: Released goes back to false, and a thread still in the
    // wait would stay there until the next Release().
    void Reset() {
        Calculations = 0;
        Raise = false;
        Block = false;
        Entered = false;
        Released = false;
        UseCalculator = false;
        RaiseInPrepare = false;
        Assert = false;
    }
};

// The calculator of the tests: one output per position of the input's subset, an error at one chosen position.
class TKitCalculator : public TSubsetCalculator {
    TN_CLASS(TKitCalculator, TSubsetCalculator)
public:
    // -1 matches no position, so no item carries an error unless a test picks one. It is static
    // and has to be set back, as TKitBehaviour::Reset() does not touch it.
    inline static std::int32_t ErrorPosition = -1;
    // Grows only when DoCalculate() runs, so it shows whether a request led to a calculation at
    // all.
    inline static std::atomic<int> Runs{0};
    // Has to be the same text as the alias registered for the class below and the name
    // CalculateSamples() asks the manager for.
    std::string RegistrationName() override { return "AnlsKitCalculator"; }

protected:
    // The results object stays empty; what the test sees is made in CreateOutput() from the
    // input's subset.
    void DoCalculate(Intf<ICalcResults>& results) override {
        ++Runs;
        results = Intf<ICalcResults>(static_cast<ICalcResults*>(Rtl::New<TSampleResults>()));
    }
    Intf<ICalcOutput> CreateOutput(ICalcResults*) override {
        auto* out = Rtl::New<TListOutput>();
        // The interface takes hold of the output before it is filled, so it is released if adding
        // an item raises.
        Intf<ICalcOutput> result(static_cast<ICalcOutput*>(out));
        // For a subset of positions 0, 5 and 11 with ErrorPosition 5 there are three items; the
        // middle one says "saturated" and the others have an empty error text.
        for (std::int32_t p : SubsetPositions())
            out->Add(Rtl::New<TBaseOutputData>(p, true, p == ErrorPosition ? std::string("saturated") : std::string()));
        return result;
    }
};

class TKitAnalysis : public AnalysisModel::TSubsetAnalysis {
    TN_CLASS(TKitAnalysis, AnalysisModel::TSubsetAnalysis)
public:
    inline static TKitBehaviour Behaviour;
    // Set by the destructor of the derived part, so a test sees the calculation never ran after it.
    inline static std::atomic<int> Destroyed{0};
    inline static std::atomic<int> CalculatedAfterDestruction{0};
    // Tells a calculation still under way that the derived part has been destroyed.
    std::atomic<bool> Gone{false};
    int ThreadEnds = 0;
    bool AllowCCChange = true;
    // The analysis samples of the last calculation through the calculator.
    Intf<IEMRoot> Samples;
    // This body runs before the destructors of the base classes, so the mark is set before any
    // clean-up they do.
    ~TKitAnalysis() override {
        Gone = true;
        ++Destroyed;
    }

protected:
    // The order lets switches be combined: the call is counted and announced first, may then be
    // held, and raises only after its release. A test can thus act on the analysis in
    // mid-calculation and still choose how it ends.
    void DoCalculate() override {
        ++Behaviour.Calculations;
        Behaviour.Entered = true;
        if (Behaviour.Block) {
            std::unique_lock<std::mutex> l(Behaviour.Lock);
            // The condition covers false wake-ups and a release that came before the wait began.
            Behaviour.Cv.wait(l, [] { return Behaviour.Released; });
        }
        // Checked after the wait, since that is the stretch during which a test may destroy the
        // analysis.
        if (Gone) ++CalculatedAfterDestruction;
        if (Behaviour.Raise) throw std::runtime_error("the curve has no data");
        // A different exception type from the one above, so tests can tell how each is handled. If
        // both switches are on, Raise wins.
        if (Behaviour.Assert) throw Rtl::EAssertionFailed("TKitAnalysis must override DoCalculate");
        if (Behaviour.UseCalculator) CalculateSamples();
    }
    bool DoPrepare() override {
        // Raised before the base prepares anything, so a test sees a calculation that fails before
        // DoCalculate() is reached.
        if (Behaviour.RaiseInPrepare) throw std::runtime_error("no setup for the thread");
        return TSubsetAnalysis::DoPrepare();
    }
    // Builds one analysis sample per subset sample, asks the experiment's calculator for an output
    // and passes it to UseOutput(). The list has to be complete by then, because DoUseOutput()
    // looks up its targets in it.
    void CalculateSamples() {
        Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
        Samples = model->CreateObject("TAnalysisSampleList", AsEMRoot(), "");
        // Sorting is switched on while the list is still empty, so it already applies as samples
        // are added.
        Rtl::As<IEMList>(Samples)->SetSorted(true);
        Intf<ISampleList> list = GetSubset()->GetSampleList();
        for (std::int32_t i = 0; i < Rtl::As<IEMList>(list)->GetCount(); ++i) {
            Intf<IEMSample> sample = list->GetSampleItems(i);
            Intf<IEMRoot> item = model->CreateObject("AnlsKitSample", Samples.get(), "");
            // Sample info is fetched by position, not by the loop index: in a subset of 0, 5 and
            // 11 the second sample takes the info of position 5.
            Rtl::As<AnalysisModel::IAnalysisSample>(item)->Initialize(
                sample.get(), ExpData()->GetAnlsAndSampleInfo()->GetSampleInfo(sample->GetPosition()).get());
            Rtl::As<IEMList>(Samples)->Add(item.get(), false);
        }
        Intf<ICalculator> calculator =
            Rtl::As<ICalculatorMgrAware>(Intf<IInterface>(ExpData()))->GetCalculatorMgr()->GetCalculator("AnlsKitCalculator");
        Intf<ICalcInput> input = calculator->CreateInput();
        Rtl::As<ISubsetCalcInput>(input)->Initialize(GetSubset().get());
        Rtl::As<ISubsetCalcInput>(input)->SetMaxPossibleSamples(RunPrograms()->GetMaxPossibleSamples());
        // Only an input that knows programs is given one; for others Supports() yields null and
        // the step is skipped.
        if (Intf<IProgramCalcInput> program = Rtl::Supports<IProgramCalcInput>(input)) program->SetProgramNo(0);
        SetCalcInputs(input.get());
        UseOutput(calculator->Calculate(input.get()).get());
    }
    void DoUseOutput(ICalcOutput* output) override {
        Intf<IListCalcOutput> items = Rtl::As<IListCalcOutput>(Intf<ICalcOutput>(output));
        Intf<AnalysisModel::IAnalysisSampleList> samples = Rtl::As<AnalysisModel::IAnalysisSampleList>(Samples);
        for (std::int32_t i = 0; i < items->GetCount(); ++i) {
            Intf<IBaseOutputData> item = items->GetItems(i);
            // Output items name positions, while the list is read by index. With samples at 0, 5
            // and 11 the item for position 5 goes to index 1, and an item without a sample gives a
            // negative index and is passed over.
            const std::int32_t index = samples->IndexOfPosition(item->GetPosition());
            if (index < 0) continue;
            auto* target = dynamic_cast<AnalysisModel::TAnalysisSample*>(Rtl::As<IVodRoot>(samples->GetSample(index))->GetObject());
            // The output data is handed over as a TPersistent, and the sample's Assign() takes
            // from it what it knows.
            target->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IVodRoot>(item)->GetObject()));
        }
    }
    void NotifyCalcThreadTerminated() override { ++ThreadEnds; }
    // The answer comes from a public field, so a test can have the analysis refuse a new
    // compensation.
    bool CanChangeCC() override { return AllowCCChange; }
};

// A colour compensation of the tests: an identifier, a source instrument and a calculation that succeeds or not.
class TKitCC : public TEMRoot, public IColorCompensation {
    TN_CLASS(TKitCC, TEMRoot, IColorCompensation)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    std::string Id = "CC-1";
    std::string SourceInstrument = "Cycler 7";
    bool Universal = false;
    bool CalcOk = true;
    int Calculations = 0;
    // A plain pointer that keeps nothing alive. It serves to check which store was handed over and
    // must not be used after that store is gone.
    IBaseAcquisitionStore* Uncompensated = nullptr;
    // Counts each call, including those that report failure through CalcOk.
    bool Calculate(bool) override {
        ++Calculations;
        return CalcOk;
    }
    void Initialize(const TCCSmoothedDataRec&, ISampleSubset*, std::uint32_t, IExperimentDataSource*) override {}
    void Initialize(ISampleSubset*, IExperimentDataSource*) override {}
    void Initialize(IDetectionFormat*, std::int32_t, IExternalCC*, IChannelList*) override {}
    void Initialize(IInterface*, IExternalCC*, IChannelList*) override {}
    Intf<IChannelList> CompensatedChannels() override { return nullptr; }
    void LoadCompleted(IBaseRun*, ISampleSubset*) override {}
    std::int32_t GetChannelCount() override { return 3; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return nullptr; }
    std::string GetDisplayName() override { return "Kit CC " + Id; }
    std::string GetId() override { return Id; }
    bool GetIsValid() override { return true; }
    std::string GetSelectedChannelString() override { return {}; }
    Intf<ICCSmoothedData> GetSmoothedData() override { return nullptr; }
    std::string GetSourceID() override { return Id; }
    std::string GetSourceInstrumentID() override { return SourceInstrument; }
    std::string GetSourceName() override { return "Source " + Id; }
    bool GetUniversal() override { return Universal; }
    TFloatCube GetCompensated(std::int32_t) override { return {}; }
    // Channel 1 alone counts as not compensated, so tests can meet both answers within one
    // compensation.
    bool GetIsChannelCompensated(std::int32_t index) override { return index != 1; }
    bool GetRequestedChannels(std::int32_t) override { return true; }
    void SetDetectionFormat(IDetectionFormat*) override {}
    void SetMaxPossibleSamples(std::int32_t) override {}
    void SetSubset(ISampleSubset*) override {}
    void SetUncompensated(IBaseAcquisitionStore* store) override { Uncompensated = store; }
    // Identifier, source instrument and universal mark are filed. CalcOk and the counters are not,
    // so a loaded compensation starts with their defaults.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMRoot::SaveToStream(w, owner);
        w->WriteString(Id, "Id");
        w->WriteString(SourceInstrument, "Source");
        w->WriteBoolean(Universal, "Universal");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMRoot::LoadFromStream(r, owner, version);
        Id = r->ReadString("Id", Id);
        SourceInstrument = r->ReadString("Source", SourceInstrument);
        Universal = r->ReadBoolean("Universal", Universal);
    }
};

// One cycle of readings of each program given (0 and 1 unless told) for every sample of the experiment, its run
// completed to program 1.
inline void WriteKitAcquisitions(TKitExperiment* e, std::int32_t samples,
                                 std::initializer_list<std::uint32_t> programs = {0u, 1u}) {
    Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
    Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
    // Room for three channels, though each reading below leaves its channel at the default. The
    // experiment's sample count is not set here; that is up to the caller.
    acquisitions->Initialize(samples, 3);
    // With 12 samples and the default programs this gives two cycles of 12 readings, both numbered
    // 1 within their own program.
    for (std::uint32_t program : programs) {
        TCycle* cycle = Rtl::New<TCycle>();
        cycle->ProgramNo = program;
        cycle->CycleNo = 1;
        for (std::int32_t p = 0; p < samples; ++p) {
            auto* reading = Rtl::New<TFloatFloAcquisition>();
            reading->SampleNo = static_cast<std::uint32_t>(p);
            cycle->AddAcquisition(reading);
        }
        acquisitions->AddCycle(cycle, false);
    }
    e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
    // Set to 1 whatever programs were given, so the run also counts as completed when the list
    // names program 0 alone.
    e->Run()->CompletedProgramNo = 1;
}

// An amplification of program 0: cycles acquisitions numbered from firstCycle, sample s reading fluor(s, a) at
// acquisition a (0 ..) in the channel of three given, 0 in the others; the run completed its program.
inline void WriteKitAmplification(TKitExperiment* e, std::int32_t samples, std::int32_t cycles, std::uint32_t channel,
                                  const std::function<double(std::int32_t, std::int32_t)>& fluor,
                                  std::uint32_t firstCycle = 1) {
    // The sample count is set here, so the caller need not do it.
    e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
    Intf<IAcquisitionStore> store = Rtl::As<IAcquisitionStore>(
        intDUDuvModelSvc::ExpModel()->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
    store->Initialize(samples, 3);
    for (std::int32_t a = 0; a < cycles; ++a) {
        TCycle* cycle = Rtl::New<TCycle>();
        cycle->ProgramNo = 0;
        // Cycle numbers start at firstCycle, but the time and the argument of fluor start at 0:
        // with firstCycle 5 the first acquisition has cycle number 5 and time 0.
        cycle->CycleNo = firstCycle + static_cast<std::uint32_t>(a);
        for (std::int32_t s = 0; s < samples; ++s)
            for (std::uint32_t c = 0; c < 3; ++c) {
                auto* r = Rtl::New<TFloatFloAcquisition>();
                r->SampleNo = static_cast<std::uint32_t>(s);
                r->Channel = c;
                r->Time = static_cast<std::uint32_t>(a);
                // The other channels hold a flat zero, so an analysis on the wrong channel finds
                // no amplification.
                r->Fluor = c == channel ? fluor(s, a) : 0.0;
                cycle->AddAcquisition(r);
            }
        store->AddCycle(cycle, false);
    }
    e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
    e->Run()->CompletedProgramNo = 1;
}

// A melt of program 0 (in melting-curve mode): reading j of sample p at temperature T[j] holds curves[p][j] on
// each channel; the run completed to program 1.
inline void WriteMeltReadings(TKitExperiment* e, const std::vector<double>& T,
                              const std::vector<std::vector<double>>& curves, std::uint32_t channels = 3) {
    // The number of curves decides the number of samples; sample p is curves[p].
    const auto K = static_cast<std::int32_t>(curves.size());
    e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(K);
    // Switches all programs of the run to melting mode, not just program 0 that gets the readings.
    // TKitProgramAnalysis turns such programs down.
    for (auto& p : e->Run()->Programs) p->Mode = "Melting Curves";
    Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
    Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
    acquisitions->Initialize(K, static_cast<std::int32_t>(channels));
    for (std::size_t j = 0; j < T.size(); ++j) {
        TCycle* cycle = Rtl::New<TCycle>();
        cycle->ProgramNo = 0;
        cycle->CycleNo = static_cast<std::uint32_t>(j + 1);
        for (std::int32_t p = 0; p < K; ++p)
            for (std::uint32_t c = 0; c < channels; ++c) {
                auto* reading = Rtl::New<TFloatFloAcquisition>();
                reading->SampleNo = static_cast<std::uint32_t>(p);
                reading->Channel = c;
                reading->Temperature = T[j];
                // Each curve needs at least as many values as T, since the index is not checked.
                // All channels get the same value, so the choice of channel does not change the
                // result.
                reading->Fluor = curves[static_cast<std::size_t>(p)][j];
                cycle->AddAcquisition(reading);
            }
        acquisitions->AddCycle(cycle, false);
    }
    e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
    e->Run()->CompletedProgramNo = 1;
}

// Counts the updates an object announces, by name.
struct TChangeCounter {
    explicit TChangeCounter(IEMRoot* root) : Root(root) {
        // The handler is bound to this object's address, which is why copying is ruled out.
        Handler = TModificationEvent::Bind<&TChangeCounter::Seen>(this);
        Root->AddModifiedHandler(Handler);
    }
    // Takes the handler off again. Root is a plain pointer, so the watched object has to outlive
    // the counter.
    ~TChangeCounter() { Root->RemoveModifiedHandler(Handler); }
    TChangeCounter(const TChangeCounter&) = delete;
    TChangeCounter& operator=(const TChangeCounter&) = delete;
    void Seen(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType type) {
        // Other kinds of modification are dropped. Names repeat in the list, once per update,
        // which is what Count() adds up.
        if (type == mtUpdate) Names.push_back(name);
    }
    int Count(const std::string& name) const { return static_cast<int>(std::count(Names.begin(), Names.end(), name)); }
    IEMRoot* Root;
    TModificationEvent Handler;
    std::vector<std::string> Names;
};

// A class of the test under an alias for the test's time; the class the alias named before comes back after.
class TAliasSwap {
public:
    TAliasSwap(const Rtl::TClassInfo& cls, std::string alias) : FClass(cls), FAlias(std::move(alias)) {
        FPrevious = Rtl::GetClass(FAlias);
        // The former class gives up the alias before the new one takes it, so the name never
        // stands for two classes. Nothing is done if the alias was free.
        if (FPrevious) Rtl::UnRegisterClassAlias(*FPrevious, FAlias);
        Rtl::RegisterClassAlias(FClass, FAlias);
    }
    ~TAliasSwap() {
        // Undoes the constructor in reverse order. Swaps of the same alias have to be nested, the
        // last one made ending first.
        Rtl::UnRegisterClassAlias(FClass, FAlias);
        if (FPrevious) Rtl::RegisterClassAlias(*FPrevious, FAlias);
    }
    TAliasSwap(const TAliasSwap&) = delete;
    TAliasSwap& operator=(const TAliasSwap&) = delete;

private:
    const Rtl::TClassInfo& FClass;
    std::string FAlias;
    Rtl::TClass FPrevious = nullptr;
};

inline Intf<TKitCC> NewCC(const std::string& id, bool ok = true) {
    Intf<TKitCC> cc(Rtl::New<TKitCC>());
    cc->Id = id;
    cc->CalcOk = ok;
    return cc;
}

// An external compensation of the tests: only its instrument and universal mark matter to the analysis.
class TKitExternalCC : public Rtl::TInterfacedObject, public IExternalCC {
    TN_CLASS(TKitExternalCC, Rtl::TInterfacedObject, IExternalCC)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string Instrument = "Cycler 9";
    bool Universal = false;
    int Overlaps = 0;
    std::int32_t GetChannelCount() override { return 0; }
    Intf<IChannelList> GetChannelOverlap(IChannelList*) override {
        // Counted before the exception, so a test can see that the overlap was asked for although
        // the call never returns one.
        ++Overlaps;
        throw EColorCompensation("no overlap in the tests", 1307, NelkoES_Warning);
    }
    Intf<IChannelList> GetChannels() override { return nullptr; }
    std::string GetChemistryTag() override { return {}; }
    Intf<ICCSmoothedData> GetSmoothedData() override { return nullptr; }
    double GetInstrumentCalibrationDate() override { return 0; }
    std::string GetInstrumentID() override { return Instrument; }
    double GetRunDate() override { return 0; }
    bool GetUniversal() override { return Universal; }
    void SetColorCompID(const std::string&) override {}
};

// The registrars are inline variables, so there is one of each in the program however many sources
// include the header.
inline const Rtl::TClassRegistrar RegisterKitProgram(TKitProgram::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitRun(TKitRun::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitExperiment(TKitExperiment::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitAnalysis(TKitAnalysis::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitSample(TKitSample::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitCC(TKitCC::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitCalculator(TKitCalculator::StaticClass());
inline const Rtl::TClassAliasRegistrar KitCalculatorAlias(TKitCalculator::StaticClass(), "AnlsKitCalculator");
// These ids are what CreateObject() and FindObjectClass() are called with in the tests, so a
// change here has to be made in each of them.
inline const TModelClassIdsRegistrar KitClassIds({
    {"AnlsKitExperiment", "Experiment of the analysis tests", "Experiment", &TKitExperiment::StaticClass()},
    {"AnlsKitRun", "Run of the analysis tests", "Other", &TKitRun::StaticClass()},
    {"AnlsKitAnalysis", "Kit Quantification", "Other", &TKitAnalysis::StaticClass()},
    {"AnlsKitSample", "Sample of the analysis tests", "Other", &TKitSample::StaticClass()},
    {"AnlsKitCC", "Compensation of the analysis tests", "Other", &TKitCC::StaticClass()},
});

// The class is looked up by id in the schema, so the ids above must be registered by then. The
// title also forms the start of a new analysis's name.
inline void RegisterKitAnalysisType() {
    intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("AnlsKitAnalysis").get(),
                                                            "Kit Quantification", "AnlsKitExperiment", {});
}
inline void UnregisterKitAnalysisType() {
    // Id and title have to be the same as in the registration, since both are used to name the
    // entry.
    intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("AnlsKitAnalysis", "Kit Quantification");
}

// ---- Per-sample analyses of the tests: a channel analysis, its sample class and its calculator

class TKitChannelSample : public AnalysisModel::TChannelAnalysisSample {
    TN_CLASS(TKitChannelSample, AnalysisModel::TChannelAnalysisSample)
public:
    std::string GetSampleTypeDesc() override { return "Kit channel"; }
    int PropertyClears = 0;
    void ClearSampleProperties() override {
        // Counted on top of the base's own clearing, which still takes place.
        ++PropertyClears;
        TChannelAnalysisSample::ClearSampleProperties();
    }
};

// One output item per position of the input's subset; it records what the analysis handed it.
class TKitChannelCalculator : public TChannelCalculator {
    TN_CLASS(TKitChannelCalculator, TChannelCalculator)
public:
    inline static std::int32_t ErrorPosition = -1;
    // -2 is the mark of a calculator that has not run yet. After a run the three values stay until
    // the next one, in whichever test that is.
    inline static std::int32_t LastNumerator = -2;
    inline static std::int32_t LastProgram = -2;
    inline static std::int32_t LastMaxSamples = -2;
    std::string RegistrationName() override { return "AnlsKitChannelCalculator"; }
    std::string GetDataVersion() override { return "1"; }

protected:
    void DoCalculate(Intf<ICalcResults>& results) override {
        // Read from the input while it is being calculated, so these show what SetCalcInputs() of
        // the analysis filled in.
        LastNumerator = NumeratorIndex();
        LastProgram = ProgramNo();
        LastMaxSamples = MaxPossibleSamples();
        results = Intf<ICalcResults>(static_cast<ICalcResults*>(Rtl::New<TSampleResults>()));
    }
    Intf<ICalcOutput> CreateOutput(ICalcResults*) override {
        auto* out = Rtl::New<TListOutput>();
        Intf<ICalcOutput> result(static_cast<ICalcOutput*>(out));
        for (std::int32_t p : SubsetPositions())
            out->Add(Rtl::New<TBaseOutputData>(p, true, p == ErrorPosition ? std::string("saturated") : std::string()));
        return result;
    }
};

class TKitChannelAnalysis : public AnalysisModel::TChannelAnalysis {
    TN_CLASS(TKitChannelAnalysis, AnalysisModel::TChannelAnalysis)
public:
    // Positions the analysis leaves out of its sample list.
    inline static std::vector<std::int32_t> Excluded;
    // Static so that a test can name another sample class before the analysis makes its samples;
    // it has to be put back to this value afterwards.
    inline static std::string SampleClass = "AnlsKitChannelSample";
    int ListChanges = 0;
    int TemplateApplications = 0;
    std::string GetSampleClass() override { return SampleClass; }
    using TSampleAnalysis::UpdateSampleList;
    // Runs the calculation directly, without what Calculate() does around it, so exceptions reach
    // the test.
    void Calc() { DoCalculate(); }
    bool Ready(std::string& message) { return ReadyToCalculate(message); }

protected:
    // A position listed in Excluded gets no sample: with 12 positions and Excluded holding 3, the
    // list is left with 11.
    bool IncludeSample(std::int32_t position) override {
        for (std::int32_t p : Excluded)
            if (p == position) return false;
        return true;
    }
    void DoSampleListChanged() override {
        ++ListChanges;
        TChannelAnalysis::DoSampleListChanged();
    }
    void DoSampleTemplateApplied() override { ++TemplateApplications; }
    // The base's part runs first. Then the input is filled by SetCalcInputs() alone, so numerator,
    // program and capacity come from the analysis and not from the test.
    void DoCalculate() override {
        TChannelAnalysis::DoCalculate();
        Intf<ICalculator> calculator = Rtl::As<ICalculatorMgrAware>(Intf<IInterface>(ExpData()))
                                           ->GetCalculatorMgr()
                                           ->GetCalculator("AnlsKitChannelCalculator");
        Intf<ICalcInput> input = calculator->CreateInput();
        SetCalcInputs(input.get());
        UseOutput(calculator->Calculate(input.get()).get());
    }
};

// A whole-run program analysis of the tests; programs in melting-curve mode are not for it.
class TKitProgramAnalysis : public AnalysisModel::TProgramAnalysis {
    TN_CLASS(TKitProgramAnalysis, AnalysisModel::TProgramAnalysis)
public:
    int ProgramChanges = 0;
    bool ValidProgram(IEMRunProgram* program) override {
        // A null program is turned down before its mode is asked for.
        return program && program->GetAnalysisMode() != "Melting Curves";
    }
    std::string Information() { return GetInformation(); }
    bool Ready(std::string& message) { return ReadyToCalculate(message); }

protected:
    void DoProgramChanged() override {
        // Counted before the base reacts, so the count also holds if the base raises.
        ++ProgramChanges;
        TProgramAnalysis::DoProgramChanged();
    }
};

// A filter controller with captions of its own.
class TKitFilterController : public AnalysisModel::TBaseFilterController {
    TN_CLASS(TKitFilterController, AnalysisModel::TBaseFilterController)
public:
    std::string GetDescription() override { return "Kit filter"; }
};

// The socket entry of the tests: one item, the sample's position text, coloured by the controller.
class TKitInfo : public AnalysisModel::TAnalysisInfo {
    TN_CLASS(TKitInfo, AnalysisModel::TAnalysisInfo)
public:
    TKitInfo(AnalysisModel::IAnalysisSample* sample, AnalysisModel::IAnalysisFilterController* controller)
        : TAnalysisInfo(sample, controller), Sample(sample) {}
    std::int32_t GetCount() override { return 1; }
    Intf<ISocketInfoItem> GetSocketItems(std::int32_t index) override {
        // The text does not depend on the index, which serves only to ask for the colour.
        // GetCount() limits callers to index 0.
        return Intf<ISocketInfoItem>(static_cast<ISocketInfoItem*>(Rtl::New<AnalysisModel::TAnalysisInfoItem>(
            "Pos", Sample->GetPosAsStr(), calcColor(index, Sample->GetPosition()))));
    }
    // Held through an interface of its own, so the sample stays available for as long as the entry
    // does.
    Intf<AnalysisModel::IAnalysisSample> Sample;
};

class TKitInfoList : public AnalysisModel::TAnalysisInfoList {
    TN_CLASS(TKitInfoList, AnalysisModel::TAnalysisInfoList)
public:
    using TAnalysisInfoList::TAnalysisInfoList;

protected:
    // Hands the base a function that creates a TKitInfo, so the list itself needs no code for
    // making entries.
    AnalysisModel::TAnalysisInfoClass GetAnalysisInfoClass() override { return &AnalysisModel::TAnalysisInfo::Create<TKitInfo>; }
};

inline const Rtl::TClassRegistrar RegisterKitChannelSample(TKitChannelSample::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitChannelCalculator(TKitChannelCalculator::StaticClass());
inline const Rtl::TClassAliasRegistrar KitChannelCalculatorAlias(TKitChannelCalculator::StaticClass(),
                                                                 "AnlsKitChannelCalculator");
inline const Rtl::TClassRegistrar RegisterKitChannelAnalysis(TKitChannelAnalysis::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitProgramAnalysis(TKitProgramAnalysis::StaticClass());
inline const TModelClassIdsRegistrar KitSampleAnalysisClassIds({
    {"AnlsKitChannelAnalysis", "Kit Channel", "Other", &TKitChannelAnalysis::StaticClass()},
    {"AnlsKitChannelSample", "Channel sample of the analysis tests", "Other", &TKitChannelSample::StaticClass()},
    {"AnlsKitProgramAnalysis", "Kit Program", "Other", &TKitProgramAnalysis::StaticClass()},
});

inline void RegisterKitSampleAnalysisTypes() {
    // Each title chosen in the loop has to match the one passed when the type is unregistered
    // below.
    for (const char* id : {"AnlsKitChannelAnalysis", "AnlsKitProgramAnalysis"})
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass(id).get(),
                                                                std::string(id) == "AnlsKitChannelAnalysis" ? "Kit Channel" : "Kit Program",
                                                                "AnlsKitExperiment", {});
}
inline void UnregisterKitSampleAnalysisTypes() {
    intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("AnlsKitChannelAnalysis", "Kit Channel");
    intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("AnlsKitProgramAnalysis", "Kit Program");
}

template <class T>
T* ObjectOf(const Intf<IEMRoot>& root) {
    // Chosen for Intf<IEMRoot>, being the closer match of the two templates. Null comes back for
    // an empty interface as well as for an object of another class, so callers assert on the
    // result.
    return root ? dynamic_cast<T*>(root->GetObject()) : nullptr;
}
template <class T, class I>
T* ObjectOf(const Intf<I>& x) {
    // Other interfaces are first asked for IVodRoot to reach the object. One that does not support
    // it gives null, just like an empty one.
    Intf<IVodRoot> root = x ? Rtl::Supports<IVodRoot>(x) : nullptr;
    return root ? dynamic_cast<T*>(root->GetObject()) : nullptr;
}

} // namespace AnalysisKit
