#pragma once
// The interfaces of the plate instrument's activities.

#include "instrument/plate/intVKTDevice.h"

namespace VKTModel::intVKTActivities {

using namespace intVKTDevice;

struct IVKTAdjustTempActivity : virtual DeviceModel::intXRL::ITCAdjustTempActivity {
    TN_INTERFACE(IVKTAdjustTempActivity, "{CCD7363E-DBFC-4008-941F-AA8F8BBAEFE3}");
};

struct IVKTCyclingActivity : virtual DeviceModel::intXRL::ITCCyclingActivity {
    TN_INTERFACE(IVKTCyclingActivity, "{9F79E9C0-C260-49DF-9A9F-AF0F14C00527}");
    virtual TVKTAcqMethod GetOnVKTAcq() = 0;
    virtual TVKTInstrumentMessageMethod GetOnInstrMsg() = 0;
    virtual TVKTProgressMethod GetOnProgressMsg() = 0;
    virtual TVKTDeviceMethod GetOnStatusMsg() = 0;
    virtual void SetOnVKTAcq(const TVKTAcqMethod& value) = 0;
    virtual void SetOnInstrMsg(const TVKTInstrumentMessageMethod& value) = 0;
    virtual void SetOnProgressMsg(const TVKTProgressMethod& value) = 0;
    virtual void SetOnStatusMsg(const TVKTDeviceMethod& value) = 0;
};

struct IVKTRunActivity : virtual DeviceModel::intXRL::ITCRunActivity {
    TN_INTERFACE(IVKTRunActivity, "{1BD01F30-4DC0-4A83-8471-2C7C436ACA9B}");
};

// Declared for the family; no class implements it.
struct IVKTSeekSamplesActivity : virtual DeviceModel::intXRL::ITCSeekSamplesActivity {
    TN_INTERFACE(IVKTSeekSamplesActivity, "{0DBB893D-0C89-4C80-94D8-C454DF11DD9A}");
    virtual std::int32_t GetSamplesFound() = 0;
    virtual void SetSamplesFound(std::int32_t value) = 0;
};

struct IVKTRecoverDataActivity : virtual DeviceModel::intXRL::IMessageLoopActivity {
    TN_INTERFACE(IVKTRecoverDataActivity, "{71A702FF-4B49-439E-B505-C2D34E7EB35E}");
    virtual TVKTAcqMethod GetOnVKTAcq() = 0;
    virtual std::int32_t GetAcqPktsAvailable() = 0;
    virtual std::int32_t GetPktIdx() = 0;
    virtual void SetAcqPktsAvailable(std::int32_t value) = 0;
    virtual void SetOnVKTAcq(const TVKTAcqMethod& value) = 0;
    virtual void SetPktIdx(std::int32_t value) = 0;
};

// Declared for the family; no class implements it.
struct IVKTTestConnectionActivity : virtual DeviceModel::intXRL::IMessageLoopActivity {
    TN_INTERFACE(IVKTTestConnectionActivity, "{AAB187E2-AB62-4DAB-BBBB-4165CCFC9A5B}");
    virtual bool GetConnectionOk() = 0;
};

} // namespace VKTModel::intVKTActivities
