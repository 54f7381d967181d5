/*
 * Declares activities that plug into the thermocycler and message-loop base classes by overriding
 * their hooks, and that receive device reports through public Handle methods bound as callbacks.
 * Outside code attaches its own handlers through the event setters, and the Handle methods pass
 * the reports on to them. Handler fields are read and written under a mutex, while the flags and
 * counters are atomics and need no lock.
 */
#pragma once
// The plate instrument's run on an activity thread: the run activity runs the cycling activity, whose message loop
// loads the programs, executes the run and then handles the device's reports until the end of the run; the
// recovery activity reads the acquisitions an interrupted run left in the instrument.

#include "instrument/plate/intVKTActivities.h"
#include "instrument/xrl/impThermoCycler.h"

#include <mutex>

namespace VKTModel::impVKTActivities {

using namespace intVKTActivities;
using DeviceModel::intXRL::IController;

// Keeps the connection state and the outward handlers of one run; the run activity creates it
// through CreateCyclingActivity.
class TVKTCyclingActivity : public DeviceModel::impThermoCycler::TTCCyclingActivity, public virtual IVKTCyclingActivity {
    TN_CLASS(TVKTCyclingActivity, DeviceModel::impThermoCycler::TTCCyclingActivity, IVKTCyclingActivity)
public:
    explicit TVKTCyclingActivity(IController* aController)
        : DeviceModel::impThermoCycler::TTCCyclingActivity(aController) {}

    TVKTAcqMethod GetOnVKTAcq() override;
    TVKTInstrumentMessageMethod GetOnInstrMsg() override;
    TVKTProgressMethod GetOnProgressMsg() override;
    TVKTDeviceMethod GetOnStatusMsg() override;
    void SetOnVKTAcq(const TVKTAcqMethod& value) override;
    void SetOnInstrMsg(const TVKTInstrumentMessageMethod& value) override;
    void SetOnProgressMsg(const TVKTProgressMethod& value) override;
    void SetOnStatusMsg(const TVKTDeviceMethod& value) override;
    // True from the first timeout without a connection until a message pass that does not time
    // out.
    bool GetConnectionLost() const { return FConnectionLost.load(); }

    void HandleTemperature(Rtl::IInterface* aSender, const DeviceModel::intXRL::TTempRec& aRec) override;
    // Passes aFromBackUp on unchanged, unlike the recovery activity, which reports true for its
    // records.
    void HandleAcquisitionRec(const TAcqRec& aRec, bool aFromBackUp);
    // The numbers come in counted from 1, as the device sends them; the outward handlers get them
    // counted from 0.
    void HandleEndProgram(std::int32_t aProgramNo, std::int32_t aCycleNo, std::int32_t aSegmentNo);
    void HandleEndSegment(std::int32_t aProgramNo, std::int32_t aCycleNo, std::int32_t aSegmentNo);
    void HandleEndRun(TEndRunState aState);
    void HandleStatus(IVKTDevice* aDevice);
    void HandleOnProgress(std::int32_t aProgressId, std::int32_t aProgress, std::int32_t aParameter,
                          const std::string& aDescr);
    // An error ends the run (EActivity with the message's id and description); anything else goes on.
    void HandleInstrMsg(IInstrumentMsgPacket* aPacket);
    // In milliseconds: 420000 / 60000 gives 7 minutes without a connection, counted from the first
    // timeout that notices the loss.
    static constexpr std::int32_t LostConnectionLimitMs = 420000;

protected:
    void DoExecute() override;
    // An abort takes the same path as a stop, so it too throws when the instrument is
    // disconnected.
    void DoInitiateAbort() override { StopActivity(); }
    void StopActivity() override;
    void SendStartupCmds() override;
    void DoAfterProcessMessages(bool aTimedOut) override;
    void DoBeforeProcessMessages() override { DeviceModel::impThermoCycler::TTCCyclingActivity::DoBeforeProcessMessages(); }
    void DoTimeout() override;

private:
    Rtl::Intf<IVKTDevice> GetVKTDevice();
    void SetConnectionLost(bool value) {
        if (FConnectionLost.load() != value) FConnectionLost.store(value);
    }
    std::atomic<bool> FConnectionLost{false};
    // Guards the four handler fields below. It is held just for the copy or assignment, so a
    // handler may call a setter of this activity without deadlocking.
    std::mutex FEventLock;
    TVKTAcqMethod FOnVKTAcq;
    TVKTInstrumentMessageMethod FOnInstrMsg;
    TVKTProgressMethod FOnProgressMsg;
    TVKTDeviceMethod FOnStatusMsg;
};

class TVKTRunActivity : public DeviceModel::impThermoCycler::TTCRunActivity, public virtual IVKTRunActivity {
    TN_CLASS(TVKTRunActivity, DeviceModel::impThermoCycler::TTCRunActivity, IVKTRunActivity)
public:
    explicit TVKTRunActivity(IController* aController) : DeviceModel::impThermoCycler::TTCRunActivity(aController) {}
    void ForceAbortNow() override;

protected:
    void DoExecute() override;
    // Empty because the run activity sends no abort command of its own; AbortRun goes out from the
    // cycling activity's StopActivity.
    void DoInitiateAbort() override {}
    Rtl::Intf<DeviceModel::intXRL::ITCCyclingActivity> CreateCyclingActivity(IController* aController) override;
};

// Builds on the plain message loop, since it only reads stored records and runs no programs. The
// number of available packets must be set before the start: it sizes the request and decides when
// the activity is done.
class TVKTRecoverDataActivity : public DeviceModel::impXRL::TMessageLoopActivity, public virtual IVKTRecoverDataActivity {
    TN_CLASS(TVKTRecoverDataActivity, DeviceModel::impXRL::TMessageLoopActivity, IVKTRecoverDataActivity)
public:
    explicit TVKTRecoverDataActivity(IController* aController) : DeviceModel::impXRL::TMessageLoopActivity(aController) {}
    TVKTAcqMethod GetOnVKTAcq() override;
    std::int32_t GetAcqPktsAvailable() override { return FAcqPktsAvailable.load(); }
    std::int32_t GetPktIdx() override { return FPktIdx.load(); }
    void SetAcqPktsAvailable(std::int32_t value) override { FAcqPktsAvailable.store(value); }
    void SetOnVKTAcq(const TVKTAcqMethod& value) override;
    // Moving the index also moves the end: with 10 packets available and the index set to 4, six
    // more records finish the activity.
    void SetPktIdx(std::int32_t value) override { FPktIdx.store(value); }
    void HandleAcquisition(const TAcqRec& aRec, bool aFromBackUp);

protected:
    void SendStartupCmds() override;

private:
    std::atomic<std::int32_t> FAcqPktsAvailable{0};
    std::atomic<std::int32_t> FPktIdx{0};
    std::mutex FEventLock;
    TVKTAcqMethod FOnVKTAcq;
};

} // namespace VKTModel::impVKTActivities
