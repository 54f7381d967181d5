/*
 * Keeps the calculators that an experiment shares and runs requested calculations ahead of need as
 * background jobs. A lookup by name returns a current calculator or creates one through the class
 * registry, and a hook on it makes a calculation wait for a pending job whose output it can use.
 * Pre-calculation holds on to the data source, starts at once or after a state change, and turns
 * each collected request into a job with one task, which the worker thread runs. Job events take
 * jobs off the pending list, and the event that empties it can save the experiment and releases
 * the source. Several threads use that list, so it is touched only under its lock.
 */
#include "model/samples/impCalculatorMgr.h"
#include "model/uModelClassIds.h"

#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "platform/core/DebugOutput.h"

using namespace BaseRuntime;

namespace BaseModel {

namespace {

// Wraps the exception with make_exception_ptr instead of throwing it, so the caller carries on
// after the report and must return by itself if it cannot continue.
void LogSilent(std::uint32_t no, const std::string& text) {
    ReportSilentException(no, NelkoES_Warning,
                          std::make_exception_ptr(ECalcException(text, static_cast<std::int32_t>(no), NelkoES_Warning)));
}

// Gives null when the runtime is not installed, has no service manager or offers no scheduler, so
// callers must test the result.
Rtl::Intf<IJobScheduler> JobScheduler() {
    if (!NelkoInstalled()) return nullptr;
    Rtl::Intf<IServiceManager> manager = Nelko()->GetServiceManager();
    return manager ? Rtl::Supports<IJobScheduler>(manager->GetService(IJobScheduler::IID)) : nullptr;
}

// Callers use the result without a null test, so pass only calculators that also implement
// ICalculatorImpl.
Rtl::Intf<ICalculatorImpl> Impl(ICalculator* c) { return Rtl::As<ICalculatorImpl>(Rtl::Intf<ICalculator>(c)); }

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other units. It starts empty, which selects the normal save.
TCalculatorMgr::TSaveProc& SaveProc() {
    static TCalculatorMgr::TSaveProc proc;
    return proc;
}

} // namespace

// The slot is shared by all managers in the process. Passing an empty function brings back the
// save through the persistence manager.
void TCalculatorMgr::SetSaveProc(TSaveProc proc) { SaveProc() = std::move(proc); }

void TCalculatorMgr::SavePreCalculated(IEMPersistent* experiment) {
    const std::string note = "Pre-calculations complete.";
    if (SaveProc()) {
        SaveProc()(experiment, note);
        return;
    }
    Rtl::Intf<IBasePersistenceCapable> stored = Rtl::Supports<IBasePersistenceCapable>(experiment);
    if (Rtl::Intf<IPersistenceMgr> mgr = stored ? stored->GetPersistenceMgr() : nullptr)
        mgr->SaveObject(experiment, note, false);
}

TCalculatorMgr::~TCalculatorMgr() = default;

// Uses the same test as the first loop of GetCalculator, so true means that a lookup would find an
// existing calculator and not create one.
bool TCalculatorMgr::HaveCalculator(const std::string& name) {
    for (auto& c : FCalculators) {
        Rtl::Intf<ICalculatorImpl> impl = Impl(c.get());
        if (impl->ImplementsName(name) && !impl->Obsolete()) return true;
    }
    return false;
}

// Both created and streamed calculators must pass through here. Without the hook a calculation
// would not wait for a pending job that is already working out the same result.
void TCalculatorMgr::AdoptCalculator(const Rtl::Intf<ICalculator>& calculator) {
    Impl(calculator.get())->SetOnBeforeCalculate(TBeforeCalculateEvent::Bind<&TCalculatorMgr::HandleBeforeCalculate>(this));
}

// Obsolete calculators are passed over even when the name fits, so the lookup goes on to create a
// successor. An unknown class name, or a class that is no calculator, ends in an ECalcException
// and leaves the list unchanged.
Rtl::Intf<ICalculator> TCalculatorMgr::GetCalculator(const std::string& name) {
    for (auto& c : FCalculators) {
        Rtl::Intf<ICalculatorImpl> impl = Impl(c.get());
        if (impl->ImplementsName(name) && !impl->Obsolete()) return c;
    }
    Rtl::TClass cls = Rtl::GetClass(name);
    if (!cls) throw ECalcException(NelkoFmt, "No %s calculator has been registered", {name}, 1135, NelkoES_Warning);
    Rtl::TObject* made = cls->Create();
    Rtl::Intf<ICalculator> calculator = made->GetInterface<ICalculator>();
    // No interface reference has taken over the new object in this case, so it has to be freed by
    // hand before the throw.
    if (!calculator) {
        made->Free();
        throw ECalcException(NelkoFmt, "No %s calculator has been registered", {name}, 1135, NelkoES_Warning);
    }
    AdoptCalculator(calculator);
    Rtl::Intf<ICalculatorImpl> impl = Impl(calculator.get());
    // The new calculator inherits from at most one obsolete calculator, the last suitable one in
    // the list. Data is combined before the erase because the list may hold the last reference to
    // the old one, and the loop ends right after it, so the changed indexes are not used again.
    for (std::size_t i = FCalculators.size(); i-- > 0;) {
        Rtl::Intf<ICalculatorImpl> old = Impl(FCalculators[i].get());
        if (old->Obsolete() && impl->UseDataFrom(old->CalculatorName())) {
            CombineData(calculator.get(), FCalculators[i].get());
            FCalculators.erase(FCalculators.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    FCalculators.push_back(calculator);
    if (Rtl::Intf<IMgrAware> aware = Rtl::Supports<IMgrAware>(calculator)) aware->SetMgr(this);
    return calculator;
}

// The source must have a data object and is itself left unchanged. Each item starts as not
// accepted and is appended only if the target's own check sets the flag. A target whose data is
// not a TCalculationStore receives nothing.
void TCalculatorMgr::CombineData(ICalculator* target, ICalculator* source) {
    Rtl::Intf<ICalculatorImpl> t = Impl(target);
    Rtl::Intf<ICalculationStoreDataAccess> data = Impl(source)->GetData();
    auto* store = dynamic_cast<TCalculationStore*>(t->GetData().get());
    for (std::int32_t i = 0; i < data->GetDataCount(); ++i) {
        bool ok = false;
        t->VerifyStreamedData(data->GetInput(i).get(), data->GetCalculated(i).get(), ok);
        if (ok && store) store->Append(data->GetInput(i).get(), data->GetCalculated(i).get());
    }
}

void TCalculatorMgr::LoadCompleted() {
    // Loops over a copy, so a calculator that causes another to be added during its call cannot
    // invalidate the iteration. Calculators added that way are not notified by this loop.
    for (auto& c : std::vector<Rtl::Intf<ICalculator>>(FCalculators)) c->LoadCompleted();
}

// Also true before anything has been scheduled: it says that no job is pending, not that results
// exist.
bool TCalculatorMgr::PreCalculateJobsFinished() {
    std::lock_guard<std::recursive_mutex> guard(FPendingLock);
    return FPendingJobs.empty();
}

void TCalculatorMgr::HandleBeforeCalculate(ICalculator* calculator, ICalcInput* input) {
    // This reference keeps the job alive for the wait even after HandleJobEvent has taken it off
    // the list.
    Rtl::Intf<IJob> wait;
    {
        std::lock_guard<std::recursive_mutex> guard(FPendingLock);
        for (auto& job : FPendingJobs) {
            if (job->GetTaskCount() == 0) continue;
            // Looking at the first task is enough, because SchedulePreCalcJobs puts exactly one
            // task into each job.
            Rtl::Intf<ICalculatorTask> task = Rtl::Supports<ICalculatorTask>(job->GetTask(0));
            if (!task || task->GetCalculator().get() != calculator) continue;
            Rtl::Intf<ICalcInputImpl> stored = Rtl::Supports<ICalcInputImpl>(task->GetInput());
            if (stored && stored->CanUseOutput(input)) {
                wait = job;
                break;
            }
        }
    }
    // A kernel wait: on the main thread it serves the calls other threads send there meanwhile.
    if (wait) wait->WaitFor(Core::INFINITE);
}

void TCalculatorMgr::PreCalculate(IExperimentDataSource* source) {
    if (!PreCalculateJobsFinished()) {
        LogSilent(1351, "Called PreCalculate more than once.");
        return;
    }
    // Tested before the source is stored and the handler added, so giving up here leaves nothing
    // to undo.
    if (!JobScheduler()) {
        LogSilent(1352, "Unable to pre-calculate - no job scheduler service.");
        return;
    }
    FDataSource = source;
    Rtl::Intf<IEMPersistent> persistent = Rtl::Supports<IEMPersistent>(FDataSource);
    if (!persistent) return;
    persistent->AddStateEventHandler(TPersistentStateChangeMethod::Bind<&TCalculatorMgr::HandleExpDataStateChange>(this));
    // A stored experiment with unsaved changes is put off until HandleExpDataStateChange starts
    // the work. One that was never stored, or has no changes, is scheduled immediately.
    if (persistent->GetIsPersistent() && Rtl::As<IEMRoot>(persistent)->GetIsModified()) FDeferred = true;
    else SchedulePreCalcJobs();
}

// The handler has to go first, since FDataSource is the manager's only way to reach the object it
// was added to.
void TCalculatorMgr::DropDataSource() {
    if (Rtl::Intf<IEMPersistent> persistent = Rtl::Supports<IEMPersistent>(FDataSource))
        persistent->RemoveStateEventHandler(
            TPersistentStateChangeMethod::Bind<&TCalculatorMgr::HandleExpDataStateChange>(this));
    FDataSource = nullptr;
}

// Runs either straight from PreCalculate or much later from a state change, so the conditions are
// tested again here.
void TCalculatorMgr::SchedulePreCalcJobs() {
    if (!PreCalculateJobsFinished()) {
        LogSilent(1353, "Called PreCalculate more than once.");
        return;
    }
    if (!FDataSource) {
        LogSilent(1355, "Tried to schedule pre-calculation without experiment data.");
        return;
    }
    Rtl::Intf<IJobScheduler> scheduler = JobScheduler();
    if (!scheduler) {
        LogSilent(1354, "Unable to pre-calculate - no job scheduler service.");
        return;
    }
    // The runtime and its service manager need no test at this point: JobScheduler returns a
    // scheduler only when both exist.
    Rtl::Intf<ISchema> schema = Rtl::Supports<ISchema>(Nelko()->GetServiceManager()->GetService(ISchema::IID));
    Rtl::Intf<IObjectClassList> classes = schema ? schema->GetObjectClassList("Pre-Calc Requestor") : nullptr;
    if (!classes || classes->GetCount() == 0) return;

    Rtl::Intf<TRequestedCalculations> collector(Rtl::New<TRequestedCalculations>());
    Rtl::Intf<IBaseRun> run = FDataSource->GetRun();
    Rtl::Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Rtl::Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    std::vector<Rtl::Intf<IPreCalculateRequestor>> requestors;
    for (std::int32_t i = 0; i < classes->GetCount(); ++i) {
        Rtl::Intf<IPreCalculateRequestor> r =
            Rtl::Supports<IPreCalculateRequestor>(schema->CreateObject(classes->GetObjectClassItems(i).get(), nullptr, ""));
        if (r) requestors.push_back(r);
    }
    Rtl::Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    Rtl::Intf<IEMList> channelList = format ? Rtl::Supports<IEMList>(format) : nullptr;
    // A missing run, protocol, program list or detection format leaves the counts at zero, so the
    // loops below request nothing. With one requestor, 2 valid programs and 6 channels,
    // CreateInput is called 12 times.
    const std::int32_t channels = channelList ? channelList->GetCount() : 0;
    const std::int32_t programCount = programs ? programs->GetCount() : 0;
    for (std::int32_t p = 0; p < programCount; ++p)
        for (auto& r : requestors)
            if (r->ValidProgram(programs.get(), p))
                for (std::int32_t k = 0; k < channels; ++k) r->CreateInput(FDataSource.get(), p, k, collector.get());

    for (const auto& request : collector->GetRequests()) {
        Rtl::Intf<IJob> job = scheduler->CreateJob();
        job->AddTask(Rtl::Intf<ITask>(static_cast<ICalculatorTask*>(
                                          Rtl::New<TCalculatorTask>(request.Calculator.get(), request.Input.get())))
                         .get());
        {
            // The job must be listed before it is scheduled. It could finish on another thread
            // before ScheduleJob returns, and HandleJobEvent ignores jobs it cannot find, so a job
            // added afterwards would stay pending for good.
            std::lock_guard<std::recursive_mutex> guard(FPendingLock);
            FPendingJobs.push_back(job);
        }
        scheduler->ScheduleJob(job.get(), TJobEvent::Bind<&TCalculatorMgr::HandleJobEvent>(this));
    }
    // Without any job there is no job event to release the source, so it is released here.
    if (collector->GetRequests().empty()) DropDataSource();
}

// Acts only on events from the source currently held. While that is persistent, the event can
// start deferred work; once it is not, the jobs still waiting are withdrawn.
void TCalculatorMgr::HandleExpDataStateChange(IEMPersistent* sender, TPersistentState*) {
    Rtl::Intf<IEMPersistent> held = Rtl::Supports<IEMPersistent>(FDataSource);
    if (!held || held.get() != sender) return;
    if (sender->GetIsPersistent()) {
        if (FDeferred && !GetIsModified()) {
            // Cleared before scheduling, so later state changes do not start the same deferred
            // work again.
            FDeferred = false;
            SchedulePreCalcJobs();
        }
        return;
    }
    Rtl::Intf<IJobScheduler> scheduler = JobScheduler();
    if (!scheduler) return;
    // Works on a snapshot, so the lock is not held while the scheduler is called.
    std::vector<Rtl::Intf<IJob>> pending;
    {
        std::lock_guard<std::recursive_mutex> guard(FPendingLock);
        pending = FPendingJobs;
    }
    // A job that the scheduler does not remove stays in the list, and its own job event takes it
    // off.
    for (auto& job : pending)
        if (scheduler->RemoveScheduledJob(job.get())) {
            std::lock_guard<std::recursive_mutex> guard(FPendingLock);
            // Searched for afresh because the list may have changed since the snapshot was taken.
            auto it = std::find(FPendingJobs.begin(), FPendingJobs.end(), job);
            if (it != FPendingJobs.end()) FPendingJobs.erase(it);
        }
}

void TCalculatorMgr::HandleJobEvent(IJob* job, bool finished) {
    // Set in the same locked section as the erase, so when two jobs end together only one of them
    // sees the list become empty. With three jobs the size goes 2, 1, 0, and only the third event
    // gets past the test below.
    bool nonePending;
    {
        std::lock_guard<std::recursive_mutex> guard(FPendingLock);
        auto it = std::find_if(FPendingJobs.begin(), FPendingJobs.end(), [&](const Rtl::Intf<IJob>& j) { return j.get() == job; });
        if (it == FPendingJobs.end()) return;
        FPendingJobs.erase(it);
        nonePending = FPendingJobs.empty();
    }
    if (!finished || !nonePending || !FDataSource) return;
    Rtl::Intf<IEMPersistent> persistent = Rtl::Supports<IEMPersistent>(FDataSource);
    Rtl::Intf<IEMRoot> experiment = Rtl::Supports<IEMRoot>(FDataSource);
    // An experiment with unsaved changes is not saved from here, so those changes are not written
    // as a side effect. The source is released either way.
    if (experiment && !experiment->GetIsModified()) {
        Modified(this, "", mtUpdate);
        if (persistent) SavePreCalculated(persistent.get());
    }
    DropDataSource();
}

void TCalculatorMgr::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    // Copies references, so both managers then share the same calculator objects. A source of
    // another type leaves the list as it was.
    if (auto* other = dynamic_cast<TCalculatorMgr*>(source)) FCalculators = other->FCalculators;
}

void TCalculatorMgr::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    // Collected first because the list header carries the count, which must match the items
    // written. Of five calculators with two that store their results, the header says 2.
    std::vector<Rtl::Intf<ICalculator>> stored;
    for (auto& c : FCalculators)
        if (IsStoredSaveState(Impl(c.get())->GetSaveState())) stored.push_back(c);
    writer->WriteStartList(static_cast<std::int32_t>(stored.size()), "CalcList");
    for (auto& c : stored) writer->WriteObject(Rtl::As<IQblStreamable>(c).get(), this, "item");
    writer->WriteEndList();
}

void TCalculatorMgr::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    const std::int32_t n = reader->ReadStartList("CalcList");
    // A negative count keeps the present calculators, while a count of zero clears them.
    if (n < 0) return;
    FCalculators.clear();
    for (std::int32_t i = 0; i < n; ++i) {
        Rtl::Intf<ICalculator> c = Rtl::As<ICalculator>(reader->ReadObject(this, "item", nullptr));
        // Only the hook is set here. The manager is handed over in AfterLoad, when it is settled
        // which calculators remain.
        AdoptCalculator(c);
        FCalculators.push_back(c);
    }
    reader->ReadEndList();
}

void TCalculatorMgr::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::AfterLoad(reader, owner, version);
    // Retired and duplicate calculators hand their data on.
    for (std::int32_t i = static_cast<std::int32_t>(FCalculators.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<std::int32_t>(FCalculators.size())) continue;
        Rtl::Intf<ICalculator> ci = FCalculators[static_cast<std::size_t>(i)];
        Rtl::Intf<ICalculatorImpl> impl = Impl(ci.get());
        // An obsolete calculator that finds no taker stays in the list with its data, where
        // GetCalculator can still pass it on to a calculator created later.
        if (impl->Obsolete()) {
            for (std::size_t j = 0; j < FCalculators.size(); ++j) {
                if (static_cast<std::int32_t>(j) == i) continue;
                if (Impl(FCalculators[j].get())->UseDataFrom(impl->CalculatorName())) {
                    // Takes the reference before the erase, which shifts later entries: with i = 1
                    // and j = 3 the taker sits at index 2 afterwards.
                    Rtl::Intf<ICalculator> taker = FCalculators[j];
                    FCalculators.erase(FCalculators.begin() + i);
                    CombineData(taker.get(), ci.get());
                    break;
                }
            }
        } else {
            // Searches from the back, so data moves towards the front step by step. With three
            // calculators of one name, the third is merged into the second and the second into the
            // first, which ends up with all accepted data.
            for (std::int32_t j = static_cast<std::int32_t>(FCalculators.size()) - 1; j >= 0; --j) {
                if (j == i) continue;
                if (Impl(FCalculators[static_cast<std::size_t>(j)].get())->CalculatorName() == impl->CalculatorName()) {
                    CombineData(FCalculators[static_cast<std::size_t>(j)].get(), ci.get());
                    FCalculators.erase(FCalculators.begin() + i);
                    break;
                }
            }
        }
    }
    // Equivalent stored inputs: the earliest stays.
    for (auto& c : FCalculators) {
        auto* store = dynamic_cast<TCalculationStore*>(Impl(c.get())->GetData().get());
        if (!store) continue;
        // Read once up front and indexed like the store. Deleting runs from the highest index
        // down, so the lower positions still match. For inputs X, Y, X, index 2 equals index 0 and
        // is deleted, while 0 and 1 keep their places. An input without IIntfPersistent is never
        // treated as a duplicate.
        std::vector<Rtl::Intf<IIntfPersistent>> inputs;
        for (std::int32_t i = 0; i < store->GetDataCount(); ++i)
            inputs.push_back(Rtl::Supports<IIntfPersistent>(store->GetInput(i)));
        for (std::int32_t i = store->GetDataCount() - 1; i >= 1; --i)
            for (std::int32_t j = i - 1; j >= 0; --j) {
                const auto& later = inputs[static_cast<std::size_t>(i)];
                const auto& earlier = inputs[static_cast<std::size_t>(j)];
                if (later && earlier && later->EquivalentTo(earlier.get())) {
                    store->Delete(i);
                    break;
                }
            }
    }
    // Comes last, so calculators that were merged away are not given the manager.
    for (auto& c : FCalculators)
        if (Rtl::Intf<IMgrAware> aware = Rtl::Supports<IMgrAware>(c)) aware->SetMgr(this);
}

// A request that does not qualify is reported and dropped without an exception, so the requestor
// can go on with its next channel or program.
void TRequestedCalculations::RequestCalculation(ICalculator* calculator, ICalcInput* input) {
    std::string message;
    Rtl::Intf<ICalcInputImpl> impl = Rtl::Supports<ICalcInputImpl>(Rtl::Intf<ICalcInput>(input));
    if (!impl || !impl->ReadyToCalculate(message)) {
        LogSilent(1358, "Input is not ready for calculation, cannot request PreCalculation.  Input Error: \"" + message +
                            "\".");
        return;
    }
    // SaveToStream leaves out calculators with any other save state, so a result calculated ahead
    // for them would not be saved with the experiment.
    if (!IsStoredSaveState(Impl(calculator)->GetSaveState())) {
        LogSilent(1357, "Calculator.SaveState must be ccsCacheStore or ccsCacheStoreOld to request PreCalculation.");
        return;
    }
    FRequests.push_back({Rtl::Intf<ICalculator>(calculator), Rtl::Intf<ICalcInput>(input)});
}

void TCalculatorThread::Run(ITask* task) {
    Rtl::Intf<ICalculatorTask> ct = Rtl::Supports<ICalculatorTask>(Rtl::Intf<ITask>(task));
    if (!ct) {
        LogSilent(1356, "TCalculatorThread was passed a task of type " + task->GetName());
        return;
    }
    Rtl::Intf<ICalculatorImpl> impl = Impl(ct->GetCalculator().get());
    // Fetched before the try block because both handlers need it for their message.
    const std::string name = impl->CalculatorName();
    try {
        // Discarded on return, so a result lasts only if the calculator keeps it itself during
        // CalculatePrim.
        Rtl::Intf<ICalcResults> results;
        impl->CalculatePrim(ct->GetInput().get(), results);
    } catch (const ENelkoException& e) {
        ReportSilentException(static_cast<std::uint32_t>(e.ErrorNo()), NelkoES_Warning,
                              std::make_exception_ptr(ECalcException(
                                  "Exception raised in calculator " + name + ": " + e.Message(), e.ErrorNo(),
                                  NelkoES_Warning)));
    } catch (const std::exception& e) {
        // Standard exceptions carry no error number of their own, so a fixed one is reported.
        // Neither handler rethrows, so Run returns normally after such a failure.
        ReportSilentException(1000, NelkoES_Warning,
                              std::make_exception_ptr(ECalcException(
                                  "Exception raised in calculator " + name + ": " + Rtl::ExceptionMessage(e), 1000,
                                  NelkoES_Warning)));
    }
}

namespace {

// Does its work in a constructor so that it happens during static initialisation. An exception
// escaping there would end the process, which is why registration errors are swallowed.
struct TUnitRegistrations {
    TUnitRegistrations() {
        try {
            // Registered for the life of the process: at exit the scheduler's registry has already let its
            // entries go when this unit's finalisation would run, so it is not asked to forget the class.
            TaskRegistry()->RegisterTask(&TCalculatorTask::StaticClass(), &TCalculatorThread::StaticClass(), 1);
        } catch (const Rtl::Exception&) {
        }
    }
};

// By class id, registered again whenever the model service starts on a new schema (an experiment makes its
// calculators by class id).
const TModelClassIdsRegistrar CalculatorClassIds({
    {"Calculators", "Calculator Source", "Other", &TCalculatorMgr::StaticClass()},
    {"CalcData", "Calculated Data", "Other", &TCalculationStore::StaticClass()},
});

// Objects in one unit are initialised in the order they are declared, so the task and thread
// classes are registered before UnitRegistrations hands them to the task registry. Keep that
// object last.
const Rtl::TClassRegistrar RegisterMgr(TCalculatorMgr::StaticClass());
const Rtl::TClassRegistrar RegisterTaskClass(TCalculatorTask::StaticClass());
const Rtl::TClassRegistrar RegisterThreadClass(TCalculatorThread::StaticClass());
const TUnitRegistrations UnitRegistrations;

} // namespace

} // namespace BaseModel
