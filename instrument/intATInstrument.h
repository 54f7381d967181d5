#pragma once
// The thermocycler's events: LED heating, a sample seek and its results, and status reports. The meaning of
// their numbers and flags is the instrument family's that raises them.

#include "instrument/intZDInstrument.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace DeviceModel::intATInstrument {

using intZDInstrument::TEMInstrumentEventObject;

class TLEDHeatingEventObject : public TEMInstrumentEventObject {
    TN_CLASS(TLEDHeatingEventObject, TEMInstrumentEventObject)
public:
    TLEDHeatingEventObject(BaseRuntime::IIntfPersistent* sender, double value)
        : TEMInstrumentEventObject(sender), Value(value) {}
    double Value;
};

class TATSampleSeekEventObject : public TEMInstrumentEventObject {
    TN_CLASS(TATSampleSeekEventObject, TEMInstrumentEventObject)
public:
    TATSampleSeekEventObject(BaseRuntime::IIntfPersistent* sender, std::int32_t position, bool found)
        : TEMInstrumentEventObject(sender), Position(position), Found(found) {}
    std::int32_t Position;
    bool Found;
};

// The results are shared with the producer, as a dynamic array is: the producer does not touch them after
// queuing.
using TByteDynArray = std::shared_ptr<const std::vector<std::uint8_t>>;
class TATSeekResultsEventObject : public TEMInstrumentEventObject {
    TN_CLASS(TATSeekResultsEventObject, TEMInstrumentEventObject)
public:
    TATSeekResultsEventObject(BaseRuntime::IIntfPersistent* sender, TByteDynArray results)
        : TEMInstrumentEventObject(sender), Results(std::move(results)) {}
    TByteDynArray Results;
};

class TATStatusEventObject : public TEMInstrumentEventObject {
    TN_CLASS(TATStatusEventObject, TEMInstrumentEventObject)
public:
    TATStatusEventObject(BaseRuntime::IIntfPersistent* sender, std::string eventCode, std::string text,
                         std::int32_t value1, std::int32_t value2)
        : TEMInstrumentEventObject(sender), Text(std::move(text)), Value1(value1), Value2(value2),
          EventCode(std::move(eventCode)) {}
    std::string Text;
    std::int32_t Value1, Value2;
    std::string EventCode;
};

// ---- The thermocycler's run: how far an interrupted run got, segments with acquisition modes, the seek
// temperature and the run preview.

// The order matters: a run that reached rspCycling may not be restarted.
enum TATRunStopPoint : std::uint8_t { rspNone, rspAdjustingTemperature, rspSeekingSamples, rspCycling };

struct IATRunSegment : virtual BaseModel::IEMRunSegment {
    TN_INTERFACE(IATRunSegment, "{1B60C5E8-03C4-48FA-9047-4A73BE470F2A}");
    virtual BaseModel::TATAcquisitionMode GetAcquisitionMode() = 0;
    virtual void SetAcquisitionMode(BaseModel::TATAcquisitionMode value) = 0;
};

struct IATRunProgram : virtual BaseModel::IEMRunProgram {
    TN_INTERFACE(IATRunProgram, "{02BC3855-7216-4454-ADCB-13B635D46984}");
    virtual bool GetHasSingleAcqMode() = 0;
};

struct IATRunProgramList : virtual intZDInstrument::IEMRunProgramList {
    TN_INTERFACE(IATRunProgramList, "{6571D5AC-CD60-4770-86CF-500138BC1FE7}");
    virtual Rtl::TStrings* GetAcquisitionModes() = 0;
    // Only the length of samples is used; arrays shorter than 1000 points are made 1000 long before use.
    virtual void GetRunPreview(const std::vector<std::int32_t>& samples, BaseModel::TXYDynArray& acquisitions,
                               BaseModel::TXYDynArray& temperatures) = 0;
    virtual std::int32_t GetSeekTemp() = 0;
    virtual void SetSeekTemp(std::int32_t value) = 0;
};

struct IATRunProtocol : virtual intZDInstrument::IEMRunProtocol {
    TN_INTERFACE(IATRunProtocol, "{5B0C2D7E-61A4-4F0E-9D3B-7E84C1A0F2D6}");
    virtual std::int32_t GetMaxPositionsToSeek() = 0;
};

struct IATRun : virtual intZDInstrument::IEMRun {
    TN_INTERFACE(IATRun, "{3F2B1596-6160-46CC-B4CE-A226164588AB}");
    virtual void ApplyColorCompensation(std::int32_t acquisitionIndex, std::int32_t programIndex,
                                        std::int32_t segmentIndex, std::int32_t cycle) = 0;
    virtual TATRunStopPoint GetStopPoint() = 0;
    virtual void SetStopPoint(TATRunStopPoint value) = 0;
};

} // namespace DeviceModel::intATInstrument

// ---- The thermocycler instrument model's markers, shared by both families. None adds an operation: an object
// answers the marker to say it belongs to the thermocycler model. The instrument's marker extends the entity's
// interface (a virtual base of every instrument); the others are plain markers beside their parent interface,
// which the same object answers.

namespace DeviceModel::intATInstrument {

struct IATInstrument : virtual intZDInstrument::IEMInstrument {
    TN_INTERFACE(IATInstrument, "{501F0317-1A15-4914-9FBF-F1F38DB1308A}");
};
struct IATOperationLog : Rtl::IInterface {
    TN_INTERFACE(IATOperationLog, "{F878C7DC-1942-4FF1-8C58-3395D9B1BE21}");
};
struct IATInstrumentErrorLog : Rtl::IInterface {
    TN_INTERFACE(IATInstrumentErrorLog, "{E9674B85-89E7-462C-BCB0-E027C6A5A6A0}");
};
struct IATInstrumentDetector : Rtl::IInterface {
    TN_INTERFACE(IATInstrumentDetector, "{EF6E616E-5DED-44B2-B285-A1A3745B7F51}");
};
struct IATInstrumentSubClass : Rtl::IInterface {
    TN_INTERFACE(IATInstrumentSubClass, "{3DE54FB0-8AC1-42CE-B562-F9F7BAB2A42E}");
};
// Implemented by the families on their own classes.
struct IATCommItem : Rtl::IInterface {
    TN_INTERFACE(IATCommItem, "{924D370C-7D65-4809-A0E8-D7506E02C2BD}");
};
struct IATCommLog : Rtl::IInterface {
    TN_INTERFACE(IATCommLog, "{831D1E55-77D0-4A51-95E3-E196605D8926}");
};
struct IATOperationLogItem : Rtl::IInterface {
    TN_INTERFACE(IATOperationLogItem, "{5567E90E-FC11-4523-87CA-E9C0ECD70B6E}");
};
struct IATCarousel : Rtl::IInterface {
    TN_INTERFACE(IATCarousel, "{2479F5D8-92F9-4595-BFF6-7226D62E6D69}");
};

} // namespace DeviceModel::intATInstrument
