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

} // namespace DeviceModel::intATInstrument
