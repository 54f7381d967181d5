/*
 * Gathers the channel records of one plate measurement and moves them into the run's acquisition
 * store once every active channel has reported. HandleBeforeCycling has to come first, because it
 * sizes the buffer and until then each record is refused. Each record then passes through
 * HandleVKTAcq, and the one that completes the set triggers FlushAcqBuffer, which stores entry by
 * entry through ReleaseAcquisition and ReleasePrim. HandleAfterCycling stores an incomplete rest
 * and empties the buffer. The buffer lock is recursive because the flush takes it again while its
 * caller holds it.
 */
#include "instrument/plate/impVKTRunIntake.h"

#include "instrument/plate/impVKTAcquisitionStore.h"
#include "model/uZDutils.h"
#include "platform/rtl/Exceptions.h"

#include <climits>
#include <tuple>

namespace VKTModel::impVKTRunIntake {

using DeviceModel::intZDInstrument::ERun;
using namespace DeviceModel::intZDInstrument;

namespace {
[[noreturn]] void RunError(const std::string& message) { throw ERun(message, 9145, BaseRuntime::NelkoES_Warning); }

// Gives "Channel 3 (1, 2, 5)" for program 1, segment 2, cycle 5. The mixed data message in
// HandleVKTAcq replaces the first seven characters, so the text has to start with "Channel".
std::string Position(std::int32_t channel, const TAcqRec& r) {
    return "Channel " + std::to_string(channel) + " (" + std::to_string(r.ProgramNo) + ", " +
           std::to_string(r.SegmentNo) + ", " + std::to_string(r.CycleNo) + ")";
}

// Turns a number counted from 1 into an index: 1 gives 0, while 0 raises instead of wrapping to a
// huge unsigned value.
std::uint32_t FromOne(std::int32_t number) {
    if (number - 1 < 0) throw Rtl::ERangeError("Range check error");
    return static_cast<std::uint32_t>(number - 1);
}
} // namespace

// ChannelOf and ActiveChannelCount are called without a test and must be set. The other hooks are
// tested before use and may be empty.
TVKTAcqIntake::TVKTAcqIntake(BaseModel::IAcquisitionStore* store, TVKTIntakeHooks hooks)
    : FStore(store), FHooks(std::move(hooks)) {}

void TVKTAcqIntake::InitializeAcqBuffer(std::int32_t channels) {
    std::lock_guard<std::recursive_mutex> lock(FBufferLock);
    FBuffer.assign(static_cast<std::size_t>(std::max(channels, 0)), TVKTAcqBufferRec{});
    FFilledCount = 0;
}

void TVKTAcqIntake::HandleBeforeCycling(bool resuming) {
    InitializeAcqBuffer(FHooks.ActiveChannelCount());
    FResuming = resuming;
    if (resuming) {
        FStore->StartWriting();
        const std::int32_t count = FStore->GetCycleCount();
        FCurrentCycle = count > 0 ? FStore->GetCycles(count - 1) : nullptr;
        // A measurement the run stored in part when it lost its instrument: its channels wait in the buffer for
        // the others, which the instrument still holds (what it holds of the stored part comes again as repeats).
        const auto channels = static_cast<std::int32_t>(FBuffer.size());
        const std::int32_t acquisitions = FCurrentCycle ? FCurrentCycle->AcquisitionCount() : 0;
        // Each complete measurement adds one acquisition per channel, so the remainder is the part
        // stored last. With 6 channels and 14 acquisitions it is 2, and the loop takes indexes 12
        // and 13.
        const std::int32_t partial = channels > 0 ? acquisitions % channels : 0;
        for (std::int32_t a = acquisitions - partial; a < acquisitions; ++a) {
            auto* acq = dynamic_cast<impVKTAcquisitionStore::TVKTFloAcquisition*>(FCurrentCycle->Acquisitions(a));
            if (!acq || acq->ChannelNo >= static_cast<std::uint32_t>(channels)) continue;
            TVKTAcqBufferRec& entry = FBuffer[acq->ChannelNo];
            if (entry.Filled) continue;
            // The store counts from 0 and the records from 1. Without the added 1, the comparison
            // in HandleVKTAcq would take the remaining channels for another cycle.
            entry.Acquisition.ProgramNo = static_cast<std::int32_t>(FCurrentCycle->ProgramNo) + 1;
            entry.Acquisition.SegmentNo = static_cast<std::int32_t>(FCurrentCycle->SegmentNo) + 1;
            entry.Acquisition.CycleNo = static_cast<std::int32_t>(FCurrentCycle->CycleNo) + 1;
            entry.Acquisition.Time = static_cast<std::int32_t>(acq->Time);
            entry.Acquisition.FloPoints = acq->FloPoints;
            // Counts towards a complete measurement, yet the flush skips it, so it is not stored
            // twice.
            entry.Filled = entry.Stored = true;
            ++FFilledCount;
        }
        FStore->StopWriting();
    }
    if (FHooks.PublishEvent) FHooks.PublishEvent(retStartCycling, 0);
}

void TVKTAcqIntake::HandleVKTAcq(const TAcqRec& rec, bool fromBackUp) {
    // Completion is judged by this count, so it has to stay equal to the buffer size set before
    // cycling.
    const std::int32_t n = FHooks.ActiveChannelCount();
    // Raised ahead of the checks, so a record refused below counts as well.
    if (FCompletedProgramNo < rec.ProgramNo) FCompletedProgramNo = rec.ProgramNo;
    const std::int32_t c = FHooks.ChannelOf(rec);
    std::lock_guard<std::recursive_mutex> lock(FBufferLock);
    // A filter pair outside the detection format has no place in the buffer.
    if (c < 0 || c >= static_cast<std::int32_t>(FBuffer.size()))
        RunError("Received an acquisition for excitation filter " + std::to_string(rec.ExcitationFilter) +
                 " and emission filter " + std::to_string(rec.EmissionFilter) +
                 ", which match no active channel of the run!");
    if (FResuming) {
        // What a restarted run is sent again of what it stored before is dropped before it reaches the buffer.
        bool repeat = false;
        FStore->StartWriting();
        try {
            // Raises when the stored values differ, so StopWriting is needed on both ways out.
            repeat = IsStoredRepeat(rec, c);
        } catch (...) {
            FStore->StopWriting();
            throw;
        }
        FStore->StopWriting();
        if (repeat) return;
    }
    TVKTAcqBufferRec& entry = FBuffer[static_cast<std::size_t>(c)];
    if (!entry.Filled) {
        entry.Acquisition = rec;
        entry.FromBackUp = fromBackUp;
        entry.Filled = true;
        entry.Stored = false;
        ++FFilledCount;
    } else {
        // The entry keeps its first record. A second one is dropped if its fluorescence values
        // agree at a tolerance of 0.001, else it raises 9145.
        if (BaseModel::uZDutils::IsAlmostEqual(entry.Acquisition.FloPoints, rec.FloPoints, 0.001)) return; // a repeat
        RunError("Received 2 acquisitions for channel " + std::to_string(c + 1) + "!");
    }
    // The new record is in the buffer already and simply matches itself. The times are not
    // compared, only program, segment and cycle.
    for (std::size_t i = 0; i < FBuffer.size(); ++i) {
        const TVKTAcqBufferRec& other = FBuffer[i];
        if (!other.Filled) continue;
        const TAcqRec& o = other.Acquisition;
        if (o.ProgramNo != rec.ProgramNo || o.SegmentNo != rec.SegmentNo || o.CycleNo != rec.CycleNo)
            RunError("Mixed acquisition data between channels! " + Position(static_cast<std::int32_t>(i) + 1, o) +
                     " differs with " + Position(c + 1, rec).replace(0, 7, "channel") + ".");
    }
    if (FFilledCount == n) {
        try {
            FlushAcqBuffer(true);
        } catch (...) {
            FFilledCount = 0;
            throw;
        }
        // The flush reads the count but leaves it standing. Without this reset, 6 channels would
        // go on to 7 with the next record and no later measurement would complete.
        FFilledCount = 0;
    }
}

void TVKTAcqIntake::FlushAcqBuffer(bool raiseOnMissing) {
    std::lock_guard<std::recursive_mutex> lock(FBufferLock);
    if (FBuffer.empty()) return;
    // Every entry is walked: a measurement whose filled channels are not the first ones keeps all of them.
    for (std::size_t i = 0; i < FBuffer.size(); ++i) {
        TVKTAcqBufferRec& entry = FBuffer[i];
        if (entry.Filled) {
            try {
                if (!entry.Stored) ReleaseAcquisition(entry.Acquisition, entry.FromBackUp);
            } catch (...) {
                // The failed record leaves the buffer, so a later flush does not try it again.
                // Channels before it stay stored.
                entry.Filled = entry.Stored = false;
                throw;
            }
            entry.Filled = entry.Stored = false;
        } else if (raiseOnMissing) {
            // The index here counts from 0, unlike the channel numbers in the 9145 messages.
            throw ERun("Acquisition for channel index " + std::to_string(i) + " was missing!", 9144,
                       BaseRuntime::NelkoES_Warning);
        }
    }
    if (FFilledCount > 0 && !FBuffer[0].FromBackUp) {
        try {
            // The backup runs before the instrument's copy is deleted, and a failed backup skips
            // the deletion. Errors go no further than the hook, since the measurement is already
            // stored.
            if (FHooks.PerformAutoBackup) FHooks.PerformAutoBackup();
            if (FHooks.DeleteAcquisitions) FHooks.DeleteAcquisitions();
        } catch (...) {
            if (FHooks.SilentException) FHooks.SilentException(std::current_exception());
        }
    }
}

// Brackets the storing with StartWriting and StopWriting, also when it fails. Errors derived from
// std::exception are logged, then passed on to the caller.
void TVKTAcqIntake::ReleaseAcquisition(const TAcqRec& rec, bool fromBackUp) {
    try {
        FStore->StartWriting();
        try {
            ReleasePrim(rec, fromBackUp);
        } catch (...) {
            FStore->StopWriting();
            throw;
        }
        FStore->StopWriting();
    } catch (const std::exception& e) {
        if (FHooks.LogError) FHooks.LogError("RunReleaseAcquisition", e.what());
        throw;
    }
}

void TVKTAcqIntake::ReleasePrim(const TAcqRec& rec, bool fromBackUp) {
    // A number of 0 wraps to 4294967295 here. That makes newCycle true, and FromOne then raises
    // before a cycle is added.
    const auto program = static_cast<std::uint32_t>(rec.ProgramNo - 1);
    const auto segment = static_cast<std::uint32_t>(rec.SegmentNo - 1);
    const auto cycleNo = static_cast<std::uint32_t>(rec.CycleNo - 1);
    // The check of the record comes first: nothing of a record that cannot be stored reaches the store.
    const std::int32_t channel = FHooks.ChannelOf(rec);
    // These limits protect the casts below: time is stored unsigned and integration time in 16
    // bits.
    if (rec.Time < 0 || channel < 0 || rec.IntegrationTime < 0 || rec.IntegrationTime > 65535)
        throw Rtl::ERangeError("Range check error");
    const std::int32_t samples = FStore->GetSampleCount();
    if (static_cast<std::int32_t>(rec.FloPoints.size()) != samples)
        throw ERun("Received acquisition record containing an unexpected number of fluorescence values (" +
                       std::to_string(rec.FloPoints.size()) + "), expected " + std::to_string(samples) + "!",
                   9146, BaseRuntime::NelkoES_Warning);
    // HandleVKTAcq has tested its records before, but ReleaseAcquisition can also be called
    // directly.
    if (FResuming && IsStoredRepeat(rec, channel)) return;
    // Any other program opens a cycle, but segment and cycle only when they rise. After segment 3
    // of cycle 1, segment 2 of cycle 2 does so by its cycle number. The same numbers again add to
    // the current cycle.
    const bool newCycle = !FCurrentCycle || program != FCurrentCycle->ProgramNo || segment > FCurrentCycle->SegmentNo ||
                          cycleNo > FCurrentCycle->CycleNo;
    if (newCycle) {
        auto* cycle = Rtl::New<BaseModel::TCycle>();
        cycle->ProgramNo = FromOne(rec.ProgramNo);
        cycle->SegmentNo = FromOne(rec.SegmentNo);
        cycle->CycleNo = FromOne(rec.CycleNo);
        FStore->AddCycle(cycle, false);
        FCurrentCycle = cycle;
    }
    auto* acq = Rtl::New<impVKTAcquisitionStore::TVKTFloAcquisition>();
    acq->Time = static_cast<std::uint32_t>(rec.Time);
    acq->Temperature = rec.Temperature;
    acq->ChannelNo = static_cast<std::uint32_t>(channel);
    acq->IntegrationTime = static_cast<std::uint16_t>(rec.IntegrationTime);
    acq->ReferenceValue = rec.RefValue;
    acq->IsValid = rec.IsValid;
    acq->ScalingFactor = rec.ScalingFactor;
    acq->FloPoints = rec.FloPoints;
    FCurrentCycle->AddAcquisition(acq);
    if (!fromBackUp && FHooks.PublishEvent) FHooks.PublishEvent(retSampleAcquisition, FCurrentCycle->AcquisitionCount() - 1);
    if (newCycle) {
        // The position is kept for backup records too; only their events are left out.
        FLastProgram = rec.ProgramNo - 1;
        FLastSegment = rec.SegmentNo - 1;
        FLastCycle = rec.CycleNo - 1;
        if (!fromBackUp && FHooks.PublishSegmentEvent) FHooks.PublishSegmentEvent(FLastProgram, FLastSegment, FLastCycle);
    }
}

// Searches from the newest cycle back. Channel and time must match: equal values then mean a
// repeat, different ones raise 9145. Both callers have called StartWriting before.
bool TVKTAcqIntake::IsStoredRepeat(const TAcqRec& rec, std::int32_t channel) {
    // Cycles are stored in the order the instrument measures them: by program, cycle, then segment.
    const auto key = std::make_tuple(rec.ProgramNo - 1, rec.CycleNo - 1, rec.SegmentNo - 1);
    for (std::int32_t i = FStore->GetCycleCount() - 1; i >= 0; --i) {
        BaseModel::TCycle* cycle = FStore->GetCycles(i);
        const auto at = std::make_tuple(static_cast<std::int32_t>(cycle->ProgramNo), static_cast<std::int32_t>(cycle->CycleNo),
                                        static_cast<std::int32_t>(cycle->SegmentNo));
        // For program 1, cycle 5, segment 2 the key is (0, 4, 1). A stored (0, 5, 1) is passed
        // over, and (0, 3, 2) ends the search, as everything before it is older still.
        if (at < key) return false;
        if (at != key) continue;
        for (std::int32_t a = cycle->AcquisitionCount() - 1; a >= 0; --a) {
            auto* acq = dynamic_cast<impVKTAcquisitionStore::TVKTFloAcquisition*>(cycle->Acquisitions(a));
            // The same channel at another time belongs to another measurement of this cycle.
            if (!acq || acq->ChannelNo != static_cast<std::uint32_t>(channel) ||
                acq->Time != static_cast<std::uint32_t>(rec.Time))
                continue;
            if (BaseModel::uZDutils::IsAlmostEqual(acq->FloPoints, rec.FloPoints, 0.001)) return true;
            RunError("Received 2 acquisitions for channel " + std::to_string(channel + 1) + "!");
        }
        return false;
    }
    return false;
}

void TVKTAcqIntake::HandleAfterCycling() {
    std::lock_guard<std::recursive_mutex> lock(FBufferLock);
    if (FFilledCount > 0) FlushAcqBuffer(false);
    // With no entries left, later records are refused until HandleBeforeCycling sizes the buffer
    // again.
    FBuffer.clear();
    FFilledCount = 0;
}

} // namespace VKTModel::impVKTRunIntake
