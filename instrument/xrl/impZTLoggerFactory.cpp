/*
 * Turns a logger name into a file logger: the name is split at its last dot, the front part has to
 * be the one accepted log type, and the tail names both the file handler and the logger. The parts
 * are built from the inside out: the handler, then its formatter, then the logger that takes the
 * handler.
 */
#include "instrument/xrl/impZTLoggerFactory.h"

#include "instrument/xrl/impZTLog.h"
#include "platform/core/Format.h"

namespace DeviceModel::impZTLoggerFactory {

using namespace intZTLog;

std::int32_t ParseLoggerName(const std::string& aLoggerName, std::string& aLogType, std::string& aName) {
    aLogType.clear();
    aName.clear();
    // "Instrument.VKT.123" has its last dot at index 14, giving type "Instrument.VKT", name "123"
    // and the result 15.
    const std::size_t dot = aLoggerName.rfind('.');
    if (dot == std::string::npos) return 0;
    aLogType = aLoggerName.substr(0, dot);
    aName = aLoggerName.substr(dot + 1);
    return static_cast<std::int32_t>(dot + 1);
}

Rtl::Intf<ILogFormatter> TLoggerFactory::CreateFormatter(const std::string& aFormatterName) {
    if (aFormatterName != "SimpleFormatter")
        throw EZTLog(Core::Format("CreateFormatter: Invalid formatter requested: %s!", {aFormatterName}));
    return Rtl::Intf<ILogFormatter>(Rtl::New<impZTLog::TSimpleFormatter>("SimpleFormatter"));
}

// The name part is an instrument's serial number, outside text that becomes a file name: one holding a path
// separator is refused.
Rtl::Intf<ILogger> TLoggerFactory::CreateLogger(ILogManager* aManager, const std::string& aLoggerName) {
    std::string type, name;
    if (ParseLoggerName(aLoggerName, type, name) < 1)
        throw EZTLog(Core::Format("CreateLogger: Invalid LoggerName %s!", {aLoggerName}));
    if (type != "Instrument.VKT") throw EZTLog(Core::Format("CreateLogger: Invalid log type %s!", {type}));
    if (name.find_first_of("/\\") != std::string::npos)
        throw EZTLog(Core::Format("CreateLogger: Invalid LoggerName %s!", {aLoggerName}));
    Rtl::Intf<ILogHandler> handler(Rtl::New<impZTLog::TFileHandler>(GetLogFolder(), name, FileCount, FileSize));
    // With no manager, or a manager without a formatter list, the handler goes into the logger
    // with no formatter set here.
    if (aManager && aManager->GetFormatters()) handler->SetFormatter(aManager->FindFormatter("SimpleFormatter").get());
    return Rtl::Intf<ILogger>(Rtl::New<impZTLog::TLogger>(name, handler.get()));
}

} // namespace DeviceModel::impZTLoggerFactory
