/*
 * Drives a carousel run on its own thread through three activities in a fixed order: adjusting the
 * temperature, seeking the samples and cycling. The base PerformRun wires each activity to virtual
 * handlers and does the shared cleanup, while the derived class fills the activities from the
 * run's programs and turns their callbacks into stored data, queued status events and published
 * run events. A later stage starts only when the earlier one succeeded, and between seek and
 * cycling the user may have to decide about missing samples. Heating and the lid lock are handed
 * on from stage to stage, so an early exit has to undo them.
 */
#include "instrument/carousel/impTNRunThread.h"

#include "instrument/carousel/TNClock.h"
#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNExpModel.h"
#include "instrument/carousel/impTNSubClasses.h"
#include "instrument/carousel/impTNInstrError.h"
#include "instrument/impZDRun.h"
#include "instrument/intATInstrument.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/impAcquisitionTable.h"
#include "model/impTemperatureLog.h"
#include "model/intDUDuvModel.h"
#include "model/samples/impZDSample.h"
#include "model/samples/intATCExpModel.h"
#include "platform/core/MainLoop.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

namespace TNModel {

using namespace DeviceModel::intZDInstrument;
using DeviceModel::intATInstrument::IATRun;
using DeviceModel::intATInstrument::IATRunProgramList;
using DeviceModel::intATInstrument::IATRunSegment;
using BaseRuntime::NelkoES_Warning;
using Rtl::Intf;

namespace {

// Gives 0 for a null list and also for an object that is not an IEMList, so callers need no check
// of their own.
std::int32_t CountOf(Rtl::IInterface* aList) {
    Intf<BaseModel::IEMList> list = aList ? Rtl::Supports<BaseModel::IEMList>(Intf<Rtl::IInterface>(aList)) : nullptr;
    return list ? list->GetCount() : 0;
}

// Gets from the interface to the implementing object through IEMRoot, then casts. The result is
// null for a list of another class, and it is not counted: the caller must rely on the run to keep
// the list alive.
TTNRunProgramList* FamilyList(IEMRunProgramList* aPrograms) {
    if (!aPrograms) return nullptr;
    Intf<BaseModel::IEMRoot> root = Rtl::Supports<BaseModel::IEMRoot>(Intf<IEMRunProgramList>(aPrograms));
    return root ? dynamic_cast<TTNRunProgramList*>(root->GetObject()) : nullptr;
}

// Works like FamilyList, for the run: null when there is no run or when it is of another class,
// and not counted.
DeviceModel::impZDRun::TEMRun* RunObject(IEMRun* aRun) {
    if (!aRun) return nullptr;
    Intf<BaseModel::IEMRoot> root = Rtl::Supports<BaseModel::IEMRoot>(Intf<IEMRun>(aRun));
    return root ? dynamic_cast<DeviceModel::impZDRun::TEMRun*>(root->GetObject()) : nullptr;
}

// Cuts at 200 bytes, not characters, because PublishSegmentEvent copies the name into a fixed area
// of the event data.
std::string ShortName(const std::string& aName) { return aName.size() > 200 ? aName.substr(0, 200) : aName; }

// nearbyint follows the current rounding mode, which by default sends halves to the even
// neighbour: 62.5 becomes 62 and 63.5 becomes 64.
std::int32_t RoundHalfEven(double aValue) { return static_cast<std::int32_t>(std::nearbyint(aValue)); }

// The wait goes through TNClock, so it shrinks or grows with the family clock's scale like the
// other instrument times.
void Pause(std::int32_t aMs) { std::this_thread::sleep_for(std::chrono::milliseconds(TNClock::Ms(aMs))); }

// Reports an error without letting it travel on: to the installed error handler when there is one,
// otherwise to TNSilentException.
void ReportSilently(std::exception_ptr aError) {
    if (BaseRuntime::NelkoInstalled())
        if (auto nelko = BaseRuntime::Nelko())
            if (auto handler = nelko->GetErrorHandler()) {
                // SilentException is not given the exception as an argument, so the error is
                // thrown again here to make it the current one while the handler runs.
                try {
                    std::rethrow_exception(aError);
                } catch (...) {
                    handler->SilentException(0, NelkoES_Warning);
                }
                return;
            }
    TNSilentException(aError);
}

} // namespace

// Null both for no list and for a list that is not of the carousel family.
Intf<ITNRunProgramList> TNRunProgramsOf(IEMRunProgramList* aPrograms) {
    return aPrograms ? Rtl::Supports<ITNRunProgramList>(Intf<IEMRunProgramList>(aPrograms)) : nullptr;
}

// ---- TCustomTNRunThread

TCustomTNRunThread::TCustomTNRunThread(bool aCreateSuspended, IEMInstrument* aInstrument)
    : TRunActivityThread(aCreateSuspended, aInstrument) {
    // The three activities are created once, with the thread, and reused by PerformRun. The
    // derived class sets them up before it calls the base PerformRun, so they must exist from
    // construction on.
    FAdjustTempActivity =
        Intf<IAdjustTempActivity>(static_cast<IAdjustTempActivity*>(Rtl::New<TAdjustTempActivity>(aInstrument)));
    FCrossSeekActivity =
        Intf<ICrossSeekActivity>(static_cast<ICrossSeekActivity*>(Rtl::New<TCrossSeekActivity>(aInstrument)));
    FCyclingActivity = Intf<ICyclingActivity>(static_cast<ICyclingActivity*>(Rtl::New<TCyclingActivity>(aInstrument)));
}

// Null when the thread's instrument is not a carousel instrument; PerformRun then finds no
// dispatcher and fails with error 9000.
Intf<ITNInstrument> TCustomTNRunThread::GetTNInstrument() {
    return Rtl::Supports<ITNInstrument>(Intf<IEMInstrument>(GetInstrument()));
}

// Follows the chain from run to protocol to programs and gives null as soon as one link is absent.
// The list is fetched anew on each call and not cached here.
Intf<IEMRunProgramList> TCustomTNRunThread::RunPrograms() {
    DeviceModel::impZDRun::TEMRun* run = RunObject(GetRun().get());
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> list = protocol ? protocol->GetPrograms() : nullptr;
    return list ? Rtl::Supports<IEMRunProgramList>(list) : nullptr;
}

// Unlocks the lid after a stage that was told to leave it locked. Only the seek and the
// temperature adjustment qualify, since PerformRun switches off their own unlocking; cycling is
// set to unlock the lid itself, so for it nothing happens here.
void TCustomTNRunThread::CompleteAbortRequest(IInstrActivity* aActivity) {
    Intf<ITNActivity> activity = aActivity ? Rtl::Supports<ITNActivity>(Intf<IInstrActivity>(aActivity)) : nullptr;
    if (!activity) return;
    const TTNActivityType type = activity->GetActivityType();
    if (type == tatSeekSamples || type == tatAdjustTemp)
        if (Intf<ITNTempProcessor> temp = GetTNInstrument()->GetTemp()) temp->UnlockLid();
}

// Runs the three stages and returns what the cycling activity returned; a run that never reaches
// cycling gives false. Exceptions are kept in failure and thrown again only at the end, after the
// LED and the dispatcher have been put back.
bool TCustomTNRunThread::PerformRun() {
    bool failed = true, ledInitialized = false, exceptionRaised = false, cyclingExecuted = false, result = false;
    Intf<ITNInstrument> instrument = GetTNInstrument();
    Intf<ITNProtocolDispatch> dispatch = instrument ? instrument->GetProtocolDispatch() : nullptr;
    std::exception_ptr failure;
    // Direct instrument commands outside an activity run in an error transaction of their own. It
    // must be committed on both paths, with false when the work threw, and the exception still
    // goes on to the outer catch.
    auto guarded = [&](auto&& work) {
        Intf<ITNErrorTransaction> transaction =
            CreateErrorTransaction(instrument.get(), etrRaise, etrRaise, etrSilent, ethAll, true);
        try {
            work();
        } catch (...) {
            transaction->Commit(false);
            throw;
        }
        transaction->Commit(true);
    };
    // A run aborted before it began skips all stages. ledInitialized then stays false, so the LED
    // is not touched either, and the result is false.
    if (!GetAborted()) {
        try {
            // Thrown inside the try on purpose of order: it lands in failure like any other error
            // and leaves through the common end of the method.
            if (!dispatch) throw ENoInstrumentConnection("The instrument is not connected!", 9000, NelkoES_Warning);
            guarded([&] {
                TTNRunProgramList* list = FamilyList(RunPrograms().get());
                instrument->UpdatePhotometerSignalStrengths(list && list->GetUseSignalReduction());
                FCrossSeekActivity->InitLED();
                // Set only after InitLED has returned. If a later call in this block throws, the
                // LED is already on and the code after the stages must turn it off.
                ledInitialized = true;
                FCrossSeekActivity->SetUpdateLED(false);
                instrument->UpdateLastCalibrationDate();
                CalibrationDateUpdated();
            });
            // The start and end handlers are the same for all three activities. They capture this,
            // so the thread must outlive any activity still running.
            auto bindFrame = [this](ITNActivity* activity) {
                activity->SetBeforeStart([this](IInstrActivity* a) { HandleBeforeStart(a); });
                activity->SetAfterEnd([this](IInstrActivity* a, std::exception_ptr e) { HandleAfterEnd(a, e); });
            };
            bindFrame(FAdjustTempActivity.get());
            FAdjustTempActivity->SetOnTemperature(TTemperatureMethod::Bind<&TCustomTNRunThread::HandleOnAdjustTempTemp>(this));
            // The temperature control keeps running and the lid stays locked when the adjustment
            // ends, because the seek follows at once and needs both. From here on, whoever ends
            // the run early has to stop and unlock them.
            FAdjustTempActivity->SetAtEndSendStopCommand(false);
            FAdjustTempActivity->SetAtEndUnlockLid(false);
            // From here until the removal near the end of the method, frames of command 0xF2 may
            // arrive without a receiver. The removal lies after the catch, so it is reached on
            // success, abort and exception alike.
            dispatch->AddIgnoredUnhandledProtocol(0xF2);
            // Shared by the first two stages, whose value is not looked at again. Cycling has its
            // own flag because two cleanups depend on whether it ran.
            bool executed = false;
            if (ExecuteActivity(FAdjustTempActivity.get(), executed)) {
                ICrossSeekActivity* seek = FCrossSeekActivity.get();
                bindFrame(seek);
                seek->SetOnSampleSearched(TSampleSearchedMethod::Bind<&TCustomTNRunThread::HandleOnSampleSearched>(this));
                seek->SetOnSeekReport(TSeekReportMethod::Bind<&TCustomTNRunThread::HandleOnSeekReport>(this));
                seek->SetOnTemperature(TTimeTemperatureMethod::Bind<&TCustomTNRunThread::HandleOnTemperature>(this));
                seek->SetOnSeekAborted([this](IInstrActivity* a) { HandleOnSeekAborted(a); });
                seek->SetOnLEDHeatingUp(TLEDHeatingMethod::Bind<&TCustomTNRunThread::HandleOnLEDHeatingUp>(this));
                seek->SetOnStartLEDHeatingPeriod(
                    TStartLEDHeatingPeriodMethod::Bind<&TCustomTNRunThread::HandleOnStartLEDHeatingPeriod>(this));
                seek->SetOnStartSeeking([this](IInstrActivity* a) { HandleOnStartSeeking(a); });
                // The lid is still locked from the adjustment, so the seek does not lock it again,
                // and it leaves both LED and lid as they are for cycling.
                seek->SetLockLidWhenStarting(false);
                seek->SetTurnOffLED(false);
                seek->SetAtEndUnlockLid(false);
                // A seek can end without an error and still have been aborted, so GetSeekAborted
                // is asked as well as the activity's result.
                if (ExecuteActivity(seek, executed) && !seek->GetSeekAborted()) {
                    if (AcceptSeekResults()) {
                        failed = false;
                    } else {
                        // The run was declined after the seek. Cycling, which would otherwise
                        // unlock the lid and turn off the LED, will not start, so the temperature
                        // control is stopped and the lid unlocked here; the LED follows further
                        // down.
                        guarded([&] {
                            instrument->GetStep()->ControlTemp(3);
                            CompleteAbortRequest(seek);
                        });
                    }
                    if (!failed) {
                        ICyclingActivity* cycling = FCyclingActivity.get();
                        bindFrame(cycling);
                        cycling->SetOnSerialNumbers(TSerialNumbersMethod::Bind<&TCustomTNRunThread::HandleOnSerialNumbers>(this));
                        cycling->SetOnCalibrationValues(
                            TCalibrationMethod::Bind<&TCustomTNRunThread::HandleOnCalibrationValues>(this));
                        cycling->SetOnStepperStatus(TProtocolMethod::Bind<&TCustomTNRunThread::HandleOnStepperStatus>(this));
                        cycling->SetOnTemperature(TTimeTemperatureMethod::Bind<&TCustomTNRunThread::HandleOnTemperature>(this));
                        cycling->SetOnSampleMeasurement(
                            TSampleMeasurementMethod::Bind<&TCustomTNRunThread::HandleOnSampleMeasurement>(this));
                        cycling->SetOnEndMeasuringCycle(
                            TProtocolMethod::Bind<&TCustomTNRunThread::HandleOnEndMeasuringCycle>(this));
                        cycling->SetOnNextProgram(TNextProgramMethod::Bind<&TCustomTNRunThread::HandleOnNextProgram>(this));
                        cycling->SetOnNextSegment(TNextSegmentMethod::Bind<&TCustomTNRunThread::HandleOnNextSegment>(this));
                        cycling->SetOnEndRun([this](IInstrActivity* a) { HandleOnEndRun(a); });
                        cycling->SetOnAdditionalCycles(
                            TAdditionalCyclesMethod::Bind<&TCustomTNRunThread::HandleOnAdditionalCycles>(this));
                        cycling->SetOnEndProgram(TEndProgramMethod::Bind<&TCustomTNRunThread::HandleOnEndProgram>(this));
                        cycling->SetBeforeEachProtocol([this](IInstrActivity* a) { HandleBeforeEachProtocol(a); });
                        // As the last stage, cycling takes over the cleanup the earlier ones left
                        // out: it turns off the LED and unlocks the lid.
                        cycling->SetTurnOffLED(true);
                        cycling->SetAtEndUnlockLid(true);
                        result = ExecuteActivity(cycling, cyclingExecuted);
                        if (!cyclingExecuted)
                            // Aborted between the seek and the cycling: nobody else stops the temperature control
                            // and unlocks the lid the adjustment left on.
                            guarded([&] {
                                instrument->GetStep()->ControlTemp(3);
                                CompleteAbortRequest(seek);
                            });
                    }
                }
            }
        } catch (...) {
            // Remembered apart from failure because the LED transaction below is committed with
            // false when a stage has thrown, even if turning off the LED itself works.
            exceptionRaised = true;
            failure = std::current_exception();
        }
    }
    if (ledInitialized && !cyclingExecuted) {
        // Cycling turns the LED off itself; otherwise it is turned off here after it has been on a while.
        Pause(2000);
        try {
            Intf<ITNErrorTransaction> transaction =
                CreateErrorTransaction(instrument.get(), etrRaise, etrRaise, etrSilent, ethAll, true);
            try {
                instrument->GetStep()->TurnOffLED();
            } catch (...) {
                transaction->Commit(false);
                throw;
            }
            transaction->Commit(!exceptionRaised);
        } catch (...) {
            // The first error wins: trouble while turning off the LED is kept only when no stage
            // failed before, so it cannot hide the real cause.
            if (!failure) failure = std::current_exception();
        }
    }
    if (dispatch) dispatch->RemoveIgnoredUnhandledProtocol(0xF2);
    if (failure) std::rethrow_exception(failure);
    return result;
}

// ---- TTNRunActivityThread

bool TTNRunActivityThread::PerformRun() {
    // Copies the run's settings into the activities before the base method starts them. Without
    // programs or a carousel instrument the activities keep the values they have, and the base
    // method decides how the run ends.
    Intf<IEMRunProgramList> programs = RunPrograms();
    TTNRunProgramList* list = FamilyList(programs.get());
    Intf<ITNInstrument> instrument = GetTNInstrument();
    if (programs && instrument) {
        // A program list of another class has no capillary size to offer, so cs20 is used. The LED
        // settings further down have no such default: they are simply left unchanged in that case.
        if (Intf<ITNCarousel> carousel = instrument->GetCarousel())
            carousel->SetCapillarySize(list ? list->GetCapillarySize() : cs20);
        Intf<IATRunProgramList> at = Rtl::Supports<IATRunProgramList>(programs);
        // The seek temperature is known only to lists that support IATRunProgramList; for others
        // the target is 0.
        FAdjustTempActivity->SetTargetTemp(at ? at->GetSeekTemp() : 0);
        FCrossSeekActivity->SetSeekCount(programs->GetMaxPositionsToSeek());
        FCrossSeekActivity->SetUseThreshold(true);
        if (list) {
            FCrossSeekActivity->SetLEDMeasure(list->GetLEDMeasure());
            FCrossSeekActivity->SetLEDWarmup(list->GetLEDWarmup());
        }
        FCyclingActivity->SetRunPrograms(TNRunProgramsOf(programs.get()).get());
        if (DeviceModel::impZDRun::TEMRun* run = RunObject(GetRun().get()))
            if (Rtl::IInterface* experiment = run->GetExperiment()) {
                if (auto stored = Rtl::Supports<BaseModel::IEMPersistent>(Intf<Rtl::IInterface>(experiment)))
                    FCyclingActivity->SetExperimentID(stored->GetUID());
                if (auto named = Rtl::Supports<BaseModel::IEMNamedObject>(Intf<Rtl::IInterface>(experiment)))
                    FCyclingActivity->SetExperimentName(named->GetName());
            }
    }
    // Backup times are measured against an activity's elapsed time, so a value left from an
    // earlier run would delay the first backup. From 0, the first one is due after more than 300
    // seconds.
    FLastBackupTime = 0;
    return TCustomTNRunThread::PerformRun();
}

// Decides whether cycling may start. As many samples found as positions sought means yes without a
// question; otherwise the user is asked. False means the user stopped the run, and samples at
// positions flagged as empty end it with EEPMismatch 9215.
bool TTNRunActivityThread::AcceptSeekResults() {
    Intf<IEMRunProgramList> programs = RunPrograms();
    Intf<IEMSampleContainer> container = GetInstrument()->GetSampleContainer();
    const std::int32_t found = container ? container->GetSampleCount() : 0;
    if (programs && found == programs->GetMaxPositionsToSeek()) return true;
    std::exception_ptr failure;
    // The question needs a dialog, so it is sent to the main loop. An exception there is caught
    // inside the lambda and thrown again after the send, so that it reaches PerformRun on this
    // thread.
    Core::send([&] {
        try {
            AskIfContinueWithMissingSamples();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
    // Must be tested before the unexpected positions: when the user stops,
    // AskIfContinueWithMissingSamples returns without setting them.
    if (FStopRun) return false;
    if (FUnexpectedPositions.empty()) return true;
    throw EEPMismatch(UnexpectedPositionsMessage(FUnexpectedPositions), 9215, NelkoES_Warning);
}

// Joins the numbers as given, so 3 and 7 become "3, 7".
std::string TTNRunActivityThread::UnexpectedPositionsMessage(const std::vector<std::int32_t>& aPositions) {
    std::string list;
    for (std::int32_t p : aPositions) list += (list.empty() ? "" : ", ") + std::to_string(p);
    return "The seek process found the following samples which were not supposed to contain any data (their "
           "positions were initially flagged as empty): " +
           list + "!";
}

// Lists one line for each position not found, counted from 1 for the user: index 2 with the name
// "A" gives "Pos. 3: A". A position beyond the end of the names is still listed, with nothing
// after the colon.
std::string TTNRunActivityThread::MissingSamplesQuestion(const std::vector<bool>& aFoundAt,
                                                         const std::vector<Intf<BaseModel::IEMSample>>&,
                                                         const std::vector<std::string>& aNames) {
    std::string lines;
    for (std::size_t p = 0; p < aFoundAt.size(); ++p) {
        if (aFoundAt[p]) continue;
        if (!lines.empty()) lines += "\r\n";
        lines += "Pos. " + std::to_string(p + 1) + ": " + (p < aNames.size() ? aNames[p] : std::string());
    }
    return "The following samples were not found during the seek process:\r\n\r\n" + lines +
           "\r\n\r\nDo you want to continue the run?";
}

// Brings the samples' empty flags into line with the seek, or changes nothing at all. The first
// pass only collects positions flagged as empty where something was found; if there are any, they
// are returned and no flag is touched. With found = {yes, no, yes} and only sample 2 flagged as
// empty, the result is {2}. With no sample flagged, it is empty and sample 1 becomes flagged. Null
// samples and positions beyond the shorter list are skipped.
std::vector<std::int32_t> TTNRunActivityThread::ApplyMissingSamples(
    const std::vector<bool>& aFoundAt, const std::vector<Intf<BaseModel::IEMSample>>& aSamples) {
    std::vector<std::int32_t> unexpected;
    for (std::size_t p = 0; p < aFoundAt.size() && p < aSamples.size(); ++p)
        if (aSamples[p] && aSamples[p]->GetEmptyPosition() && aFoundAt[p]) unexpected.push_back(static_cast<std::int32_t>(p));
    if (!unexpected.empty()) return unexpected;
    for (std::size_t p = 0; p < aFoundAt.size() && p < aSamples.size(); ++p)
        if (aSamples[p]) aSamples[p]->SetEmptyPosition(!aFoundAt[p]);
    return unexpected;
}

void TTNRunActivityThread::AskIfContinueWithMissingSamples() {
    std::vector<Intf<BaseModel::IEMSample>> samples;
    std::vector<std::string> names;
    if (DeviceModel::impZDRun::TEMRun* run = RunObject(GetRun().get()))
        if (Rtl::IInterface* experiment = run->GetExperiment())
            if (auto data = Rtl::Supports<BaseModel::IExperimentDataSource>(Intf<Rtl::IInterface>(experiment)))
                if (Intf<BaseModel::IEMList> list = data->GetSamples())
                    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
                        Intf<BaseModel::IEMRoot> item = list->GetItems(i);
                        // Samples and names grow together, with a null or an empty text for an
                        // item that lacks one, so that an index means the same position in both
                        // lists and in foundAt.
                        samples.push_back(item ? Rtl::Supports<BaseModel::IEMSample>(item) : nullptr);
                        // An experiment's samples name themselves as sample positions (their sample-name property).
                        Intf<BaseModel::IEMNamedObject> named = item ? Rtl::Supports<BaseModel::IEMNamedObject>(item) : nullptr;
                        Intf<BaseModel::IEMSamplePosition> position =
                            item && !named ? Rtl::Supports<BaseModel::IEMSamplePosition>(item) : nullptr;
                        names.push_back(named ? named->GetName() : position ? position->GetName() : std::string());
                    }
    Intf<IEMRunProgramList> programs = RunPrograms();
    const std::int32_t positions = programs ? programs->GetMaxPositionsToSeek() : 0;
    // A negative position count is taken as 0, since the conversion to size_t would otherwise ask
    // for a huge vector.
    std::vector<bool> foundAt(static_cast<std::size_t>(std::max(0, positions)), false);
    if (Intf<IEMSampleContainer> container = GetInstrument()->GetSampleContainer())
        for (std::int32_t i = 0; i < container->GetSampleCount(); ++i) {
            const std::size_t p = container->GetFilledPositions(i);
            // A sample reported outside the sought positions is an error, not something to ignore:
            // writing to foundAt there would go past its end.
            if (p >= foundAt.size()) throw Rtl::ERangeError("Range check error");
            foundAt[p] = true;
        }
    FStopRun = !BaseRuntime::QblForms::YesNo(MissingSamplesQuestion(foundAt, samples, names), -1, -1);
    // When the user stops, the samples' empty flags stay as they were before the seek.
    if (FStopRun) return;
    FUnexpectedPositions = ApplyMissingSamples(foundAt, samples);
}

void TTNRunActivityThread::Queue(BaseRuntime::IQblThreadEvent* aEvent) {
    // Holds the event at once, so that one fresh from Rtl::New is released on return when there is
    // no dispatcher thread to take it.
    Intf<BaseRuntime::IQblThreadEvent> event(aEvent);
    if (Intf<BaseRuntime::IQblDispatcherThread> dispatcher = GetDispatcher()) dispatcher->AddEvent(event.get());
}

namespace {
BaseRuntime::IIntfPersistent* SourceOf(IEMInstrument* aInstrument) {
    return aInstrument ? Rtl::Supports<BaseRuntime::IIntfPersistent>(Intf<IEMInstrument>(aInstrument)).get() : nullptr;
}
} // namespace

// Runs before each stage: records in the run where it would stop if it ended now, then tells
// listeners. Cycling is published as a run event, the two earlier stages as queued status events.
// A run without IATRun still gets its events.
void TTNRunActivityThread::HandleBeforeStart(IInstrActivity* aActivity) {
    Intf<ITNActivity> activity = Rtl::Supports<ITNActivity>(Intf<IInstrActivity>(aActivity));
    if (!activity) return;
    Intf<IATRun> run = Rtl::Supports<IATRun>(GetRun());
    using namespace DeviceModel::intATInstrument;
    switch (activity->GetActivityType()) {
    case tatCycling:
        if (run) run->SetStopPoint(rspCycling);
        PublishEvent(retStartCycling, TEMRunEventData());
        break;
    case tatSeekSamples:
        if (run) run->SetStopPoint(rspSeekingSamples);
        Queue(Rtl::New<TATStatusEventObject>(SourceOf(GetInstrument()), "SE_SEEK_SAMPLES", "", 0,
                                             FCrossSeekActivity->GetSeekCount()));
        break;
    case tatAdjustTemp:
        if (run) run->SetStopPoint(rspAdjustingTemperature);
        Queue(Rtl::New<TATStatusEventObject>(SourceOf(GetInstrument()), "SE_ADJUST_TEMP", "", 17,
                                             RoundHalfEven(FAdjustTempActivity->GetTargetTemp())));
        break;
    default: break;
    }
}

void TTNRunActivityThread::HandleOnAdjustTempTemp(ITNActivity*, double aTemperature, bool) {
    Queue(Rtl::New<TEMTemperatureEventObject>(SourceOf(GetInstrument()), "SE_ADJUST_TEMP", aTemperature));
}

// The two times change places: the handler receives the time to heat first, while the event takes
// the elapsed time first and the full time after it, both rounded to whole numbers.
void TTNRunActivityThread::HandleOnStartLEDHeatingPeriod(ITNActivity*, double aTimeToHeat, double aElapsedTime) {
    Queue(Rtl::New<DeviceModel::intATInstrument::TATStatusEventObject>(
        SourceOf(GetInstrument()), "SE_WARMUP_LED", "", RoundHalfEven(aElapsedTime), RoundHalfEven(aTimeToHeat)));
}

void TTNRunActivityThread::HandleOnLEDHeatingUp(ITNActivity*, double, double aElapsedTime) {
    Queue(Rtl::New<DeviceModel::intATInstrument::TLEDHeatingEventObject>(SourceOf(GetInstrument()), aElapsedTime));
}

void TTNRunActivityThread::HandleOnStartSeeking(IInstrActivity*) {
    Queue(Rtl::New<DeviceModel::intATInstrument::TATStatusEventObject>(SourceOf(GetInstrument()), "SE_SEEK_BEGIN", "",
                                                                        0, FCrossSeekActivity->GetSeekCount()));
}

void TTNRunActivityThread::HandleOnSampleSearched(ITNActivity*, std::int32_t aSamplePos, bool aFound) {
    Queue(Rtl::New<DeviceModel::intATInstrument::TATSampleSeekEventObject>(SourceOf(GetInstrument()), aSamplePos, aFound));
}

// The positions are copied into a shared, constant vector because the event is queued and may be
// handled after the activity's own vector is gone.
void TTNRunActivityThread::HandleOnSeekReport(ITNActivity*, const std::vector<std::uint8_t>& aFoundPositions) {
    Queue(Rtl::New<DeviceModel::intATInstrument::TATSeekResultsEventObject>(
        SourceOf(GetInstrument()), std::make_shared<const std::vector<std::uint8_t>>(aFoundPositions)));
}

// Bound to both seek and cycling, but only cycling temperatures belong in the run's log; those of
// the seek are dropped by the first test.
void TTNRunActivityThread::HandleOnTemperature(ITNActivity* aActivity, std::int32_t aAccumulatedTime, std::int32_t,
                                               double aTemperature) {
    if (!aActivity || aActivity->GetActivityType() != tatCycling) return;
    DeviceModel::impZDRun::TEMRun* run = RunObject(GetRun().get());
    if (!run) return;
    // The log takes an unsigned time, in which -1 would turn into 4294967295, so a negative time
    // is refused before the conversion.
    if (aAccumulatedTime < 0) throw Rtl::ERangeError("Range check error");
    if (Intf<BaseModel::IEMTemperatureLog> log = run->GetTemperatureLog())
        log->Add(static_cast<std::uint32_t>(aAccumulatedTime), aTemperature);
    char text[96];
    std::snprintf(text, sizeof text, "Time: %d, Temperature: %f", aAccumulatedTime, aTemperature);
    PublishMessage(text);
    TEMRunEventData data;
    // The event holds two doubles: the time at offset 0 and the temperature at offset 8. Readers
    // must use the same offsets and types.
    data.Set<double>(0, static_cast<double>(aAccumulatedTime));
    data.Set<double>(8, aTemperature);
    PublishEvent(retAcquisition, data);
}

// Appends one measurement to the raw table, then lets the run process it, then announces it. The
// order matters: the event carries only the row's index, so the row must be complete and
// compensated before listeners look it up.
void TTNRunActivityThread::HandleOnSampleMeasurement(ITNActivity*, std::int32_t aProgramNo, std::int32_t aSegmentNo,
                                                     std::int32_t aCycleNo, std::int32_t aSampleNo,
                                                     std::int32_t aAccumulatedTime, std::int32_t, std::int32_t aErrorCode,
                                                     double aTemp, const std::vector<double>& aFluors,
                                                     const std::vector<double>& aGains) {
    DeviceModel::impZDRun::TEMRun* run = RunObject(GetRun().get());
    Intf<BaseModel::IRWAcquisitionTable> table =
        run ? Rtl::Supports<BaseModel::IRWAcquisitionTable>(run->GetRawAcquisitions()) : nullptr;
    if (!table) return;
    std::int32_t index = 0;
    table->StartWriting();
    try {
        // The old count is the index of the new row: with 12 rows present, the count becomes 13
        // and row 12 is filled.
        index = table->GetCount();
        table->SetCount(index + 1);
        BaseModel::TAcquisition* acquisition = table->GetItems(index);
        acquisition->SampleNo = aSampleNo;
        acquisition->ProgramNo = aProgramNo;
        acquisition->SegmentNo = aSegmentNo;
        acquisition->CycleNo = aCycleNo;
        acquisition->Time = aAccumulatedTime;
        acquisition->Temperature = aTemp;
        // Only the low byte is kept, so a code of 259 is stored as 3.
        acquisition->Error = static_cast<std::uint8_t>(aErrorCode & 0xFF);
        auto* withGains = dynamic_cast<BaseModel::intATCExpModel::TATAcquisition*>(acquisition);
        // The row's channel count sets the loop, not the length of the measured values: missing
        // values become 0.0 and surplus ones are ignored. Gains are stored only if the row's class
        // has room for them.
        for (std::int32_t i = 0; i < acquisition->GetChannelCount(); ++i) {
            acquisition->SetRawFluor(i, static_cast<std::size_t>(i) < aFluors.size() ? aFluors[static_cast<std::size_t>(i)] : 0.0);
            if (withGains)
                withGains->SetGain(i, static_cast<std::size_t>(i) < aGains.size() ? aGains[static_cast<std::size_t>(i)] : 0.0);
        }
    } catch (...) {
        // StartWriting must be matched by StopWriting on this path as well, or the table would
        // stay in its writing state after an error.
        table->StopWriting();
        throw;
    }
    table->StopWriting();
    // Comes after StopWriting, when the new row is finished, and before the colour compensation
    // that addresses this row by its index.
    if (auto* tn = dynamic_cast<TNModel::TTNRun*>(run)) tn->TakeNewAcquisitions();
    if (Intf<IATRun> at = Rtl::Supports<IATRun>(GetRun())) at->ApplyColorCompensation(index, aProgramNo, aSegmentNo, aCycleNo);
    TEMRunEventData data;
    data.Set<std::int32_t>(0, index);
    PublishEvent(retSampleAcquisition, data);
}

// Fills the fixed layout of a segment event. Program, segment and cycle come in counted from 0 and
// go out counted from 1, next to the totals: cycle index 0 of 40 is sent as 1 and 40. An unknown
// program raises ERangeError.
void TTNRunActivityThread::PublishSegmentEvent(std::int32_t aProgramNo, std::int32_t aSegmentNo, std::int32_t aCycleNo) {
    Intf<IEMRunProgramList> programs = RunPrograms();
    Intf<BaseModel::IEMRunProgram> program = programs ? programs->GetPrograms(aProgramNo) : nullptr;
    if (!program) throw Rtl::ERangeError("Range check error");
    TEMRunEventData data;
    data.Set<std::int32_t>(0, aProgramNo + 1);
    Intf<BaseModel::IEMNamedObject> named = Rtl::Supports<BaseModel::IEMNamedObject>(program);
    const std::string name = ShortName(named ? named->GetName() : std::string());
    // The name is stored as a length byte at offset 4 and its characters from 5, without a closing
    // zero. At most 200 bytes fill offsets 5 to 204, which keeps clear of the segment number at
    // 208.
    data.Bytes[4] = static_cast<std::uint8_t>(name.size());
    std::memcpy(data.Bytes + 5, name.data(), name.size());
    data.Set<std::int32_t>(208, aSegmentNo + 1);
    data.Set<std::int32_t>(212, CountOf(program->GetSegments().get()));
    data.Set<std::int32_t>(216, aCycleNo + 1);
    data.Set<std::int32_t>(220, program->GetCycles());
    PublishEvent(retSegment, data);
}

void TTNRunActivityThread::HandleOnNextProgram(ITNActivity*, std::int32_t aProgramNo, std::int32_t aSegmentNo,
                                               std::int32_t aCycleNo) {
    PublishSegmentEvent(aProgramNo, aSegmentNo, aCycleNo);
    PublishMessage("Next Program");
}

void TTNRunActivityThread::HandleOnNextSegment(ITNActivity*, std::int32_t aProgramNo, std::int32_t aSegmentNo,
                                               std::int32_t aCycleNo) {
    PublishSegmentEvent(aProgramNo, aSegmentNo, aCycleNo);
    PublishMessage("Next Segment");
}

void TTNRunActivityThread::HandleOnAdditionalCycles(ITNActivity*, bool aProgramAlreadyCompleted, std::int32_t aProgramNo,
                                                    std::int32_t aCycles) {
    // The program's cycle count is raised only while it is still running: 40 cycles and 5 more
    // give 45. For a completed program the count stays, and the event passes on the flag with the
    // added cycles, not the total.
    if (!aProgramAlreadyCompleted)
        if (Intf<IEMRunProgramList> programs = RunPrograms())
            if (Intf<BaseModel::IEMRunProgram> program = programs->GetPrograms(aProgramNo))
                program->SetCycles(program->GetCycles() + aCycles);
    TEMRunEventData data;
    data.Bytes[0] = aProgramAlreadyCompleted ? 1 : 0;
    data.Set<std::int32_t>(4, aProgramNo + 1);
    data.Set<std::int32_t>(8, aCycles);
    PublishEvent(retAdditionalCycles, data);
}

void TTNRunActivityThread::HandleOnEndProgram(ITNActivity*, std::int32_t aProgramNo) {
    TEMRunEventData data;
    data.Set<std::int32_t>(0, aProgramNo + 1);
    PublishEvent(retEndProgram, data);
}

void TTNRunActivityThread::HandleOnSerialNumbers(ITNActivity*, std::uint32_t aMeter, std::uint32_t aPhotometer) {
    PublishMessage("Meter: " + std::to_string(aMeter) + ", Photometer: " + std::to_string(aPhotometer));
}

void TTNRunActivityThread::HandleOnStepperStatus(ITNActivity*, ITNReturnProtocol*) { PublishMessage("Output Stepper Status"); }

void TTNRunActivityThread::HandleOnEndMeasuringCycle(ITNActivity*, ITNReturnProtocol*) {
    PublishMessage("End of Measuring Cycle");
}

// True once more than 300 seconds of instrument time have passed. At a clock of 50 percent, 150000
// ms elapsed count as 300 seconds, which is not yet enough; 151000 ms count as 302 and are.
bool TTNRunActivityThread::BackupDue(double aElapsedMs, double aLastBackupMs) {
    // Compared in the instrument's time: the family clock's scale is taken back out.
    return (aElapsedMs - aLastBackupMs) * 100.0 / TNClock::Percent() / 1000.0 > 300.0;
}

// Called by cycling ahead of each protocol, so it must not throw: a failed backup is reported
// silently and the run goes on.
void TTNRunActivityThread::HandleBeforeEachProtocol(IInstrActivity* aActivity) {
    try {
        if (BackupDue(aActivity->GetElapsedTime(), FLastBackupTime)) {
            PerformAutoBackup();
            // Stored only after the backup succeeded. After a failure the old time remains, so the
            // next protocol tries again.
            FLastBackupTime = aActivity->GetElapsedTime();
        }
    } catch (...) {
        ReportSilently(std::current_exception());
    }
}

void TTNRunActivityThread::PerformAutoBackup() { PerformAutoBackupTo(BaseModel::intDUDuvModel::GetBackupPath()); }

// Writes acquisitions and temperatures under temporary names first, then renames them over the
// earlier backup. A failure while writing therefore leaves the earlier pair untouched.
void TTNRunActivityThread::PerformAutoBackupTo(const std::string& aFolder) {
    DeviceModel::impZDRun::TEMRun* run = RunObject(GetRun().get());
    if (!run) return;
    namespace fs = std::filesystem;
    const std::string acq = aFolder + "/AutoBackup%s.acq";
    const std::string tem = aFolder + "/AutoBackup%s.tem";
    const std::string acqNew = acq + ".new", temNew = tem + ".new";
    std::error_code ignored;
    try {
        if (Intf<BaseModel::IAcquisitionTable> table = run->GetRawAcquisitions()) table->SaveToFile(acqNew);
        if (Intf<BaseModel::IEMTemperatureLog> log = run->GetTemperatureLog()) log->SaveToFile(temNew);
        // Both files are complete before either replaces the previous pair.
        fs::rename(acqNew, acq);
        fs::rename(temNew, tem);
    } catch (...) {
        // The error_code form of remove does not throw for a file that cannot be removed, so the
        // original error is the one passed on.
        fs::remove(acqNew, ignored);
        fs::remove(temNew, ignored);
        throw;
    }
}

// ---- The family's run thread

namespace {
// Builds the run thread for a run given as a plain interface. The instrument comes from the run
// itself, so a null run, an object that is not an IEMRun and a run without an instrument all end
// in the same assertion.
BaseRuntime::TQblThread* NewRunThread(bool aCreateSuspended, Rtl::IInterface* aRunAccess) {
    Intf<IEMRun> run = aRunAccess ? Rtl::Supports<IEMRun>(Intf<Rtl::IInterface>(aRunAccess)) : nullptr;
    Intf<IEMInstrument> instrument = run ? run->GetInstrument() : nullptr;
    if (!instrument) throw Rtl::EAssertionFailed("The run has no instrument to run on!");
    return Rtl::New<TTNRunActivityThread>(aCreateSuspended, instrument.get());
}

// Makes NewRunThread the family's thread factory while this module is loaded, through the static
// object below.
struct TRunThreadClassRegistrar {
    TRunThreadClassRegistrar() { TNRunThreadClass = &NewRunThread; }
    ~TRunThreadClassRegistrar() {
        TTNRunThreadFactory mine = &NewRunThread;
        // Clears the factory only if it is still this one, so a factory that was registered later
        // by someone else survives.
        TNRunThreadClass.compare_exchange_strong(mine, nullptr);
    }
};
const TRunThreadClassRegistrar RegisterRunThreadClass;
} // namespace

} // namespace TNModel
