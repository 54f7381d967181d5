/*
 * Runs an analysis's calculation on the calling thread or on a background thread, and keeps its
 * state, error list and notifications in step. Calculate reaches PerformCalculation directly, or
 * through ScheduleBackgroundCalculation and KickOffBackgroundCalculation, whose thread calls it
 * from DoExecute; the terminate handler then lets go of the thread and starts a queued rerun.
 * FGuard covers the error list and the state changes that must test and set in one step.
 * Constructed has to run before the state is used, and BeforeDestruction stops the thread while
 * the object is still whole.
 */
#include "analysis/framework/impZDAnalysis.h"

#include "foundation/base/strings/QblStrings.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace AnalysisModel {

namespace {
// Stream option bit of a template: with it set, saving leaves out the calculation state, and
// loading skips it and falls back to empty notes instead of the current ones.
constexpr std::uint32_t TemplateOption = 16;
// Set while a calculation thread runs its analysis's calculation.
thread_local bool tInCalcThread = false;
constexpr int MaxReasonLength = 65535;

// Holds a write lock of a guard for one field access.
struct TWriteLock {
    // Locking here and unlocking in the destructor frees the guard on every way out of the block,
    // an exception included.
    explicit TWriteLock(TRTL_MREWSync* sync) : Sync(sync) { Sync->StartWriting(); }
    ~TWriteLock() { Sync->StopWriting(); }
    TRTL_MREWSync* Sync;
};

// Rethrows the stored exception to get its type back, which the pointer alone does not give.
// Something that is not a std::exception still yields a text, so the error list gets an entry
// either way.
std::string MessageOfCurrent(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "Unknown exception";
    }
}

// An exception that escaped a calculation thread: to the framework's error handler (which logs it and shows it
// unless its dialogs are off), else to the debug output.
void ReportThreadException(std::exception_ptr e) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->ExceptionOccured(0, NelkoES_Error, e, 0);
            return;
        }
    Core::OutputDebugString("Calculation thread ended with: " + MessageOfCurrent(e));
}
} // namespace

// ---- TBaseAnalysis

TBaseAnalysis::~TBaseAnalysis() {
    // The guards are tested because they are still null if the object goes before Constructed has
    // run.
    if (FDataGuard) FDataGuard->Free();
    delete FErrorList;
    if (FGuard) FGuard->Free();
}

void TBaseAnalysis::Constructed() {
    // The guards and the list exist before the inherited step, so whatever that step calls on this
    // object can already lock them.
    FGuard = Rtl::New<TRTL_MREWSync>();
    FErrorList = new Rtl::TStringList();
    FDataGuard = Rtl::New<TRTL_MREWSync>();
    TEMPersistentProperty::Constructed();
}

void TBaseAnalysis::BeforeDestruction() {
    // FStopped lets the stop happen once; a repeated call goes straight to the inherited step.
    if (!FStopped) {
        FStopped = true;
        StopBackgroundCalculation(true);
    }
    TEMPersistentProperty::BeforeDestruction();
}

TEMCalculationState TBaseAnalysis::GetCalculationState() {
    // The state is atomic, but the read lock also makes a reader wait until a writer has finished
    // its test and set.
    FGuard->StartReading();
    const TEMCalculationState state = FCalculationState.load();
    FGuard->StopReading();
    return state;
}

void TBaseAnalysis::SetCalculationState(TEMCalculationState value) {
    if (value == csNotCalculated)
        throw EBaseAnalysis("Must call InvalidateCalculation to change the calculation  state to not calculated", 7003,
                            NelkoES_Warning);
    bool changed = false;
    {
        TWriteLock lock(FGuard);
        if (FCalculationState.load() != value) {
            FCalculationState.store(value);
            changed = true;
        }
    }
    // Announced after the write lock is released, so a listener that asks GetCalculationState does
    // not meet that lock. Setting the state it already has announces nothing.
    if (changed) Modified(AsEMRoot(), "CalcState", mtUpdate);
}

void TBaseAnalysis::AddError(const std::string& message) {
    TWriteLock lock(FGuard);
    FErrorList->Add(message);
}

Rtl::TStrings* TBaseAnalysis::GetErrorList() { return FErrorList; }

void TBaseAnalysis::Calculate(bool wait) {
    const TEMCalculationState state = FCalculationState.load();
    // A failed or aborted analysis is put back so that a new request tries again. The value is
    // stored directly because SetCalculationState refuses csNotCalculated, and this reset is not
    // announced.
    if (state == csAborted || state == csError) FCalculationState.store(csNotCalculated);
    if (FCalculationState.load() == csCalculated) return;
    if (GetUseBackgroundCalculation()) {
        ScheduleBackgroundCalculation();
        if (wait) WaitForCalculation(false);
    } else {
        PerformCalculation();
    }
}

void TBaseAnalysis::Prepare() {
    if (!FPrepared) FPrepared = DoPrepare();
    if (!FPrepared) SetCalculationState(csError);
}

bool TBaseAnalysis::ReadyToCalculate(std::string& message) {
    message.clear();
    return true;
}

void TBaseAnalysis::PerformCalculation() {
    {
        TWriteLock lock(FGuard);
        FErrorList->Clear();
    }
    if (!FPrepared) {
        Prepare();
        if (!FPrepared) return;
    }
    if (tInCalcThread) {
        // The thread found the analysis not calculated; an abort that came between that check and now stays.
        bool aborted = false;
        {
            // The test and the change share one write lock: with a gap between them, csCalculating
            // could overwrite an abort.
            TWriteLock lock(FGuard);
            aborted = FCalculationState.load() == csAborted;
            if (!aborted) FCalculationState.store(csCalculating);
        }
        if (aborted) return;
        Modified(AsEMRoot(), "CalcState", mtUpdate);
    } else {
        SetCalculationState(csCalculating);
    }
    std::string message;
    if (!ReadyToCalculate(message)) {
        SetCalculationState(csError);
        AddError(message);
    } else {
        try {
            BeforeCalculate();
            DoCalculate();
            AfterCalculate();
        } catch (...) {
            // The exception ends here as csError and a list entry, so a caller has to look at the
            // state. The error handler hears of it only while background calculation is on and a
            // calculation thread exists.
            std::exception_ptr e = std::current_exception();
            SetCalculationState(csError);
            AddError(MessageOfCurrent(e));
            if (GetUseBackgroundCalculation() && FCalcThread && NelkoInstalled())
                if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler())
                    handler->ExceptionOccured(0, NelkoES_Error, e, 0);
        }
    }
    // A state another thread set meanwhile (an abort) stays.
    TEMCalculationState expected = csCalculating;
    bool changed = false;
    {
        TWriteLock lock(FGuard);
        // Succeeds only from csCalculating. After a failure the state is csError and after an
        // abort csAborted; both stay, and both were announced when they were set.
        changed = FCalculationState.compare_exchange_strong(expected, csCalculated);
    }
    if (changed) Modified(AsEMRoot(), "CalcState", mtUpdate);
}

void TBaseAnalysis::InvalidateCalculation() {
    if (FLoading || FCalculationState.load() != csCalculated) return;
    FCalculationState.store(csNotCalculated);
    // Runs after the state has changed and before any restart, so a derived class can drop its
    // results before the new calculation begins.
    DoInvalidateCalculation();
    if (FDisableCount == 0) {
        if (FAutoCalc && FPrepared) RestartCalculation();
    } else {
        // With FDisableCount at 2 the invalidation is only noted here. The first EnableCalculation
        // leaves 1 and does nothing; the second reaches 0 and restarts if FAutoCalc is on.
        FCalcPending = true;
    }
    Modified(AsEMRoot(), "CalcState", mtUpdate);
}

void TBaseAnalysis::AbortCalculation(bool wait) {
    // The state is set before the thread is stopped, so a calculation finishing just now cannot
    // turn into csCalculated.
    SetCalculationState(csAborted);
    if (GetUseBackgroundCalculation()) StopBackgroundCalculation(wait);
}

void TBaseAnalysis::EnableCalculation() {
    // An enable without a matching disable is ignored, so the count never drops below zero.
    if (FDisableCount <= 0) return;
    --FDisableCount;
    if (FDisableCount == 0 && FCalcPending) {
        if (FAutoCalc) RestartCalculation();
        // The mark goes even without FAutoCalc: the state is already csNotCalculated, and the next
        // Calculate does the work.
        FCalcPending = false;
    }
}

void TBaseAnalysis::RestartCalculation() {
    if (GetUseBackgroundCalculation()) {
        if (FRerunRequested) return;
        // The old thread usually still sits in FCalcThread after this call, so the next line only
        // queues a rerun, and HandleCalcThreadTerminated starts the new thread. If the old one is
        // already gone, the new one starts at once.
        StopBackgroundCalculation(false);
        ScheduleBackgroundCalculation();
    } else {
        Calculate(false);
    }
}

void TBaseAnalysis::ScheduleBackgroundCalculation() {
    if (FRerunRequested) return;
    if (FCalcThread)
        FRerunRequested = true;
    else
        KickOffBackgroundCalculation();
}

void TBaseAnalysis::KickOffBackgroundCalculation() {
    // Cleared first, so the request being served here is not served again when the new thread
    // ends.
    FRerunRequested = false;
    if (FCalcThread)
        throw EBaseAnalysis("Can only call KickOffBackgroundCalculation if calculation thread is inactive", 7002,
                            NelkoES_Warning);
    const TEMCalculationState state = FCalculationState.load();
    if (state == csCalculating || state == csCalculated) return;
    FCalculationState.store(csNotCalculated);
    // Created suspended: the terminate handler and the analysis must be in place before Resume
    // lets DoExecute read them.
    auto* thread = Rtl::New<TSampleAnalysisCalcThread>(true, std::string());
    FCalcThread = Intf<ISampleAnalysisCalcThread>(static_cast<ISampleAnalysisCalcThread*>(thread));
    FCalcThread->SetOnTerminate([this](Rtl::TObject* sender) { HandleCalcThreadTerminated(sender); });
    FCalcThread->SetAnalysis(static_cast<IBaseAnalysis*>(this));
    FCalcThread->Resume();
}

void TBaseAnalysis::HandleCalcThreadTerminated(Rtl::TObject*) {
    FLastCalcThread = FCalcThread;
    // Must be nil before the rerun below, because KickOffBackgroundCalculation raises while a
    // thread is set. FLastCalcThread keeps the ended thread alive for its exception to be read.
    FCalcThread = nullptr;
    NotifyCalcThreadTerminated();
    if (FRerunRequested) {
        FRerunRequested = false;
        KickOffBackgroundCalculation();
    }
    if (FLastCalcThread && FLastCalcThread->GetExceptionRaised()) ReportThreadException(FLastCalcThread->GetExceptObj());
}

void TBaseAnalysis::StopBackgroundCalculation(bool wait) {
    // Without this the terminate handler, which can run during the stop, would start a new
    // calculation.
    FRerunRequested = false;
    // The local reference keeps the thread object alive when the terminate handler clears
    // FCalcThread during the calls below.
    Intf<ISampleAnalysisCalcThread> thread = FCalcThread;
    FLastCalcThread = nullptr;
    if (!thread) return;
    const TEMCalculationState state = FCalculationState.load();
    if (state == csNotCalculated || state == csCalculating) SetCalculationState(csAborted);
    if (!thread->GetTerminated()) thread->Terminate();
    // A thread told to stop earlier (by a restart, without waiting) may still be in the calculation: a stop that
    // waits waits for it too, so the analysis never goes while its thread runs.
    if (wait) thread->WaitFor();
    // Handles the calls the thread has sent to the main thread, its end among them, instead of
    // leaving them for later.
    if (Core::isMainThread()) Core::processSent();
    thread = nullptr;
    // Cleared again, since the terminate handler may have set it during the stop.
    FLastCalcThread = nullptr;
}

void TBaseAnalysis::WaitForCalculation(bool processMessages) {
    // The pause of a pass (1 ms) ends early when a call is sent to the main thread: the calculation thread's
    // announcements and its end reach the main thread that way, so the wait returns soon after the state is final.
    std::mutex pauseLock;
    std::condition_variable pause;
    Core::detail::TMainWaitScope scope(pauseLock, pause);
    for (;;) {
        const TEMCalculationState state = GetCalculationState();
        if (state != csNotCalculated && state != csCalculating) return;
        // With no thread and no rerun queued nothing can change the state any more, so waiting on
        // would never end.
        if (!FCalcThread && !FRerunRequested) return;
        if (processMessages)
            Core::processPending();
        else if (Core::isMainThread())
            Core::processSent();
        std::unique_lock<std::mutex> lock(pauseLock);
        // Pending calls are checked under the lock just before the pause, so one that arrived
        // after the processing above is not left waiting for the timeout.
        if (!(scope.Active() && Core::detail::SendsPending())) pause.wait_for(lock, std::chrono::milliseconds(1));
    }
}

void TBaseAnalysis::SetUseBackgroundCalculation(bool value) {
    if (FUseBackgroundCalculation.load() == value) return;
    {
        TWriteLock lock(FGuard);
        FUseBackgroundCalculation.store(value);
    }
    if (value) {
        if (FAutoCalc) Calculate(false);
    } else {
        StopBackgroundCalculation(false);
    }
}

void TBaseAnalysis::SetAutoCalc(bool value) {
    if (FAutoCalc == value) return;
    FAutoCalc = value;
    if (value) Calculate(false);
}

void TBaseAnalysis::SetNotes(const std::string& value) {
    if (FNotes == value) return;
    FNotes = value;
    Modified(AsEMRoot(), "Notes", mtUpdate);
}

void TBaseAnalysis::SetShortName(const std::string& value) {
    if (FShortName == value) return;
    FShortName = value;
    Modified(AsEMRoot(), "shortname", mtUpdate);
}

void TBaseAnalysis::UseOutput(ICalcOutput* output) {
    BeforeUseOutput(output);
    DoUseOutput(output);
    AfterUseOutput(output);
}

void TBaseAnalysis::InformationChanged() {
    if (FOnInformationChanged) FOnInformationChanged(this);
}

void TBaseAnalysis::GetMacroReportCompatibility(bool& compatible, std::string& message) {
    compatible = false;
    message.clear();
}

std::string TBaseAnalysis::SchemaShortName() {
    Intf<IObjectClass> cls = GetObjectClass();
    return cls ? cls->GetShortName() : std::string();
}

std::string TBaseAnalysis::GetDisplayName() {
    Intf<IObjectClass> cls = GetObjectClass();
    const std::string name = GetName();
    std::string result;
    // A name that begins with a bracket, such as the default "[New Object]", counts as no name.
    if (!name.empty() && name[0] != '[')
        result = name;
    else
        result = !FShortName.empty() ? FShortName : (cls ? cls->GetName() : std::string());
    if (cls) {
        const std::string description = cls->GetDescription();
        // The name "Run 1" with the description "Melting" shows as "Run 1 (Melting)"; the name
        // "Melting" stays as it is, so the text is not doubled.
        if (result != description) result = result + " (" + description + ")";
    }
    return result;
}

void TBaseAnalysis::ApplyDefaultName() {
    Intf<IObjectClass> cls = GetObjectClass();
    SetName(cls ? cls->GetDescription() : std::string("[New Object]"));
}

void TBaseAnalysis::SetName(const std::string& value) {
    // An empty short name is filled from the name and then stays. With it empty, SetName("A") sets
    // both to "A"; a later SetName("B") changes the name alone.
    if (value != GetName() && (FShortName.empty() || FShortName == value)) {
        TEMPersistentProperty::SetName(value);
        SetShortName(value);
    } else {
        TEMPersistentProperty::SetName(value);
    }
}

void TBaseAnalysis::AfterCreateObject() {
    TEMPersistentProperty::AfterCreateObject();
    FShortName = SchemaShortName();
}

void TBaseAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    Intf<ICoreAnlsSetupInfo> setup = Rtl::Supports<ICoreAnlsSetupInfo>(setupInfo);
    // Without a setup nothing is taken over; the data-aware layers then have nothing to bind.
    if (!setup) return;
    std::string message;
    // The setup's reasons travel in the exception, and nothing has been taken over when it is
    // raised.
    if (!setup->IsValid(message)) throw EBaseAnalysis("SetupInfo is not complete", 7004, NelkoES_Warning, message);
    SetName(setup->GetAnalysisName());
}

bool TBaseAnalysis::EquivalentTo(IIntfPersistent* other) {
    Intf<IBaseAnalysis> o = Rtl::Supports<IBaseAnalysis>(other);
    return o && o->GetNotes() == FNotes && o->GetShortName() == FShortName;
}

void TBaseAnalysis::DoClear(bool notify, bool deep) {
    TEMPersistentProperty::DoClear(notify, deep);
    FShortName = SchemaShortName();
    FPrepared = false;
    // The stop comes before the reset because it can leave csAborted behind. The reset is stored
    // directly, as SetCalculationState refuses csNotCalculated.
    StopBackgroundCalculation(true);
    FCalculationState.store(csNotCalculated);
}

void TBaseAnalysis::BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistentProperty::BeforeLoad(reader, owner, version);
    // While this is set InvalidateCalculation does nothing, so values set during loading do not
    // discard the state just read.
    FLoading = true;
}

void TBaseAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistentProperty::AfterLoad(reader, owner, version);
    FLoading = false;
}

void TBaseAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistentProperty::LoadFromStream(reader, owner, version);
    FShortName = reader->ReadString("shortname", FShortName);
    if (FShortName.empty()) FShortName = SchemaShortName();
    const bool asTemplate = reader->OptionsAreSet(TemplateOption);
    FNotes = reader->ReadString("Notes", asTemplate ? std::string() : FNotes);
    if (!asTemplate) {
        std::uint8_t current = FCalculationState.load();
        std::uint8_t stored = current;
        // The current state is handed over as the default. The byte is checked before it becomes a
        // state: 200, for example, lies above csCalculated and gives csNotCalculated.
        reader->Read(&stored, 1, "CalcState", &current);
        // A byte outside the enumeration is no state of ours: the analysis is then simply not calculated.
        FCalculationState.store(stored <= csCalculated ? static_cast<TEMCalculationState>(stored) : csNotCalculated);
    }
}

void TBaseAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistentProperty::SaveToStream(writer, owner);
    writer->WriteString(FShortName, "shortname");
    writer->WriteString(FNotes, "Notes");
    if (!writer->OptionsAreSet(TemplateOption)) {
        const std::uint8_t state = FCalculationState.load();
        writer->Write(&state, 1, "CalcState");
    }
}

void TBaseAnalysis::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMPersistentProperty::SaveSummary(verbosity, writer);
    writer->WriteString(FShortName, "shortname");
    writer->WriteString(FNotes, "Notes");
}

// ---- TSampleAnalysisCalcThread

Intf<IBaseAnalysis> TSampleAnalysisCalcThread::GetAnalysis() { return Intf<IBaseAnalysis>(FAnalysis.load()); }

void TSampleAnalysisCalcThread::SetAnalysis(Rtl::IInterface* analysis) {
    if (!analysis) {
        FAnalysis.store(nullptr);
        return;
    }
    // Held without a reference: the cast reference is dropped at once.
    Intf<IBaseAnalysis> a = Rtl::As<IBaseAnalysis>(Intf<Rtl::IInterface>(analysis));
    FAnalysis.store(a.get());
}

void TSampleAnalysisCalcThread::DoExecute() {
    struct TClearAnalysis {
        TSampleAnalysisCalcThread* Thread;
        // Lets go of the analysis on every way out, so the ended thread, which FLastCalcThread may
        // still hold, keeps no pointer to it.
        ~TClearAnalysis() { Thread->SetAnalysis(nullptr); }
    } clear{this};
    TQblDispatcherAwareThread::DoExecute();
    // A stop can come before the calculation has begun; the analysis is then not touched.
    if (Terminated()) return;
    // The raw pointer: a counted reference here could be the last one if the owner dropped the analysis, and the
    // destruction would then run on this thread; the owner stops this thread before the analysis goes.
    IBaseAnalysis* analysis = FAnalysis.load();
    if (analysis && analysis->GetCalculationState() == csNotCalculated) {
        tInCalcThread = true;
        struct TLeave {
            // Resets the mark even when the calculation raises, so PerformCalculation never takes
            // later work on this thread for a calculation run.
            ~TLeave() { tInCalcThread = false; }
        } leave;
        analysis->PerformCalculation();
    }
}

} // namespace AnalysisModel
