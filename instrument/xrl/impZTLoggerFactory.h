#pragma once
// Makes formatters by name and instrument loggers from logger names "Instrument.VKT.<serial number>".

#include "instrument/xrl/intZTLog.h"

namespace DeviceModel::impZTLoggerFactory {

// The text before the last "." becomes the log type, the text after it the name; the position (1-based) of that
// "." is returned, 0 when there is none (both outputs then empty).
std::int32_t ParseLoggerName(const std::string& aLoggerName, std::string& aLogType, std::string& aName);

class TLoggerFactory {
public:
    // Only "SimpleFormatter" (exactly).
    static Rtl::Intf<intZTLog::ILogFormatter> CreateFormatter(const std::string& aFormatterName);
    // An inactive logger named after the serial number, writing a ring of 10 files of 1 MiB in the log folder.
    static Rtl::Intf<intZTLog::ILogger> CreateLogger(intZTLog::ILogManager* aManager, const std::string& aLoggerName);

    static constexpr std::int32_t FileCount = 10;
    static constexpr std::int32_t FileSize = 0x100000;
};

} // namespace DeviceModel::impZTLoggerFactory
