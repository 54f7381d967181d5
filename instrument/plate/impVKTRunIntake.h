#pragma once
// The acquisition intake of a plate run: the channel acquisitions of one measurement are collected in a buffer
// (one entry per active channel), checked against each other, and stored in channel order as plate acquisitions
// of the current cycle of the run's store. What it needs of the run (the channel of a filter pair, run events,
// the automatic backup and the deletion of received acquisitions on the instrument, the error reports) is
// given to it as hooks, so that the run owns it and the activity thread drives it.

#include "instrument/intZDInstrument.h"
#include "instrument/plate/intVKTDevice.h"
#include "model/samples/impAcquisitionStore.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace VKTModel::impVKTRunIntake {

using intVKTDevice::TAcqRec;

struct TVKTAcqBufferRec {
    TAcqRec Acquisition;
    bool FromBackUp = false;
    bool Filled = false;
    // Held by the store already (the part of a measurement a run stored before it lost its instrument).
    bool Stored = false;
};
using TVKTAcqBuffer = std::vector<TVKTAcqBufferRec>;

struct TVKTIntakeHooks {
    // Index of the record's filter pair among the active channels of the run's detection format; -1 for none.
    std::function<std::int32_t(const TAcqRec&)> ChannelOf;
    // Number of active channels of the run's detection format.
    std::function<std::int32_t()> ActiveChannelCount;
    // A run event with the 32-bit value of its data (retSampleAcquisition: the acquisition's index in its cycle).
    std::function<void(DeviceModel::intZDInstrument::TEMRunEventType, std::int32_t)> PublishEvent;
    // Program, segment and cycle index (from 0) of a new cycle.
    std::function<void(std::int32_t, std::int32_t, std::int32_t)> PublishSegmentEvent;
    std::function<void()> PerformAutoBackup;
    // Lets the instrument drop the acquisitions the run has received.
    std::function<void()> DeleteAcquisitions;
    // The framework error handler without a dialog.
    std::function<void(std::exception_ptr)> SilentException;
    // An error entry of the application's event log: source text and message.
    std::function<void(const std::string&, const std::string&)> LogError;
};

class TVKTAcqIntake {
public:
    TVKTAcqIntake(BaseModel::IAcquisitionStore* store, TVKTIntakeHooks hooks);

    // resuming: a run taken up again after it lost its instrument goes on in the store's last cycle, and what the
    // instrument sends again of what is stored already (same cycle, channel and time, equal values) is dropped.
    void HandleBeforeCycling(bool resuming = false);
    void HandleVKTAcq(const TAcqRec& rec, bool fromBackUp);
    // Stores what is left in the buffer (no missing-channel check) and releases the buffer.
    void HandleAfterCycling();

    void InitializeAcqBuffer(std::int32_t channels);
    // Stores every filled entry in channel order; raiseOnMissing: an entry that is not filled raises 9144.
    void FlushAcqBuffer(bool raiseOnMissing);
    void ReleaseAcquisition(const TAcqRec& rec, bool fromBackUp);

    std::int32_t CompletedProgramNo() const { return FCompletedProgramNo; }
    void SetCompletedProgramNo(std::int32_t value) { FCompletedProgramNo = value; }
    std::int32_t FilledCount() const { return FFilledCount; }
    std::int32_t BufferSize() const { return static_cast<std::int32_t>(FBuffer.size()); }
    BaseModel::TCycle* CurrentCycle() const { return FCurrentCycle; }
    // The last published program, segment and cycle index.
    std::int32_t LastProgram() const { return FLastProgram; }
    std::int32_t LastSegment() const { return FLastSegment; }
    std::int32_t LastCycle() const { return FLastCycle; }

private:
    void ReleasePrim(const TAcqRec& rec, bool fromBackUp);
    // Whether the store holds the record already (an acquisition the instrument kept after it was stored).
    bool IsStoredRepeat(const TAcqRec& rec, std::int32_t channel);

    Rtl::Intf<BaseModel::IAcquisitionStore> FStore;
    TVKTIntakeHooks FHooks;
    std::recursive_mutex FBufferLock;
    TVKTAcqBuffer FBuffer;
    std::int32_t FFilledCount = 0;
    std::int32_t FCompletedProgramNo = 0;
    BaseModel::TCycle* FCurrentCycle = nullptr;
    std::int32_t FLastProgram = -1;
    std::int32_t FLastSegment = -1;
    std::int32_t FLastCycle = -1;
    bool FResuming = false;
};

} // namespace VKTModel::impVKTRunIntake
