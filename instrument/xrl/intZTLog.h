#pragma once
// Instrument logs: items with an optional level, formatters, loggers that queue items to a handler thread, the
// handlers that write them (the file handler keeps a ring of numbered files per instrument) and the process's
// log manager.

#include "foundation/base/threads/QblImpThreadObjects.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <string>

namespace Rtl {
class TInterfaceList;
}

namespace DeviceModel::intZTLog {

TN_DECLARE_EXCEPTION(EZTLog, Rtl::Exception);
TN_DECLARE_EXCEPTION(EZTLogHandler, EZTLog);

struct ILogItem : Rtl::IInterface {
    TN_INTERFACE(ILogItem, "{15A25338-542B-4F09-99F9-CB0FC6DB1CAA}");
    virtual Rtl::TDateTime GetDateTime() = 0;
    virtual void SetDateTime(Rtl::TDateTime value) = 0;
    virtual std::string GetLevel() = 0;
    virtual void SetLevel(const std::string& value) = 0;
    virtual std::string GetMsg() = 0;
    virtual void SetMsg(const std::string& value) = 0;
};

struct ILogLevel : Rtl::IInterface {
    TN_INTERFACE(ILogLevel, "{A12E4073-960E-4AFB-85AB-E96DD1726AC6}");
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual std::int32_t GetValue() = 0;
    virtual void SetValue(std::int32_t value) = 0;
};

struct ILogFormatter : Rtl::IInterface {
    TN_INTERFACE(ILogFormatter, "{2EEF4091-3E30-453C-B7DA-1B17F48ACAA1}");
    virtual std::string Format(ILogItem* aItem) = 0;
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
};

using TLogEventMethod = Rtl::TMethod<void(ILogItem* aItem)>;

struct ILogger : Rtl::IInterface {
    TN_INTERFACE(ILogger, "{087A2E93-A91F-46EF-95EC-DDC95CDC1E40}");
    virtual void AddLogEventHandler(const TLogEventMethod& aHandler) = 0;
    virtual void Entering(const std::string& aClassName, const std::string& aMethodName, const std::string& aMsg) = 0;
    virtual void Exiting(const std::string& aClassName, const std::string& aMethodName, const std::string& aMsg) = 0;
    virtual void Flush() = 0;
    virtual bool HandlerExists(const TLogEventMethod& aHandler) = 0;
    virtual void Info(const std::string& aMsg) = 0;
    virtual void Log(const std::string& aMsg, const std::string& aLevelName) = 0;
    virtual void Log(const std::string& aMsg, ILogLevel* aLevel) = 0;
    virtual void Log(ILogItem* aItem) = 0;
    virtual void RemoveLogEventHandler(const TLogEventMethod& aHandler) = 0;
    virtual void Warning(const std::string& aMsg) = 0;
    virtual bool GetActive() = 0;
    virtual void SetActive(bool value) = 0;
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
};

struct ILogQueue : Rtl::IInterface {
    TN_INTERFACE(ILogQueue, "{B9C1EB8F-C49A-45D3-88E5-DD69DC5A321E}");
    virtual void AddLogItem(ILogItem* aItem) = 0;
    virtual bool IsEmpty() = 0;
    // The oldest item, waiting up to aTimeout ms (0: the queue's own wait); none, with aAborted set, when the time
    // passes.
    virtual Rtl::Intf<ILogItem> WaitForLogItem(bool& aAborted, std::int32_t aTimeout) = 0;
};

struct ILogManager : Rtl::IInterface {
    TN_INTERFACE(ILogManager, "{6DECF321-06AC-4CA3-9542-6604C0554B6B}");
    virtual Rtl::Intf<ILogger> CreateLogger(const std::string& aLoggerName) = 0;
    virtual Rtl::Intf<ILogFormatter> FindFormatter(const std::string& aName) = 0;
    virtual Rtl::TInterfaceList* GetFormatters() = 0;
    virtual void SetFormatters(Rtl::TInterfaceList* value) = 0;
};

struct ILogHandler : virtual BaseRuntime::IQblSafeThread {
    TN_INTERFACE(ILogHandler, "{CAC3837D-9441-4659-8BB7-43D967CB1B05}");
    virtual void Assign(ILogHandler* aSource) = 0;
    virtual Rtl::Intf<ILogHandler> Clone() = 0;
    virtual void Flush() = 0;
    virtual void HandleLogEvent(ILogItem* aItem) = 0;
    virtual Rtl::Intf<ILogFormatter> GetFormatter() = 0;
    virtual void SetFormatter(ILogFormatter* value) = 0;
    virtual Rtl::Intf<ILogLevel> GetLogLevel() = 0;
    virtual void SetLogLevel(ILogLevel* value) = 0;
    virtual Rtl::Intf<ILogQueue> GetLogQueue() = 0;
    virtual void SetLogQueue(ILogQueue* value) = 0;
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
};

struct IStreamHandler : virtual ILogHandler {
    TN_INTERFACE(IStreamHandler, "{2DE26A88-DF73-45D6-9174-1664D108EB7B}");
};

struct IFileHandler : virtual IStreamHandler {
    TN_INTERFACE(IFileHandler, "{271BC6D8-7D4A-4EB9-A75C-0EC379358910}");
    // Carried out by the handler thread, behind the items queued before: the file in use is closed, renamed
    // aside, and a file of the ring opened again.
    virtual void SaveCurrentFile() = 0;
    virtual std::int32_t GetFileCount() = 0;
    virtual std::string GetFileName() = 0;
    virtual std::int32_t GetFileSize() = 0;
    virtual std::string GetPath() = 0;
};

// The process's log manager, made at the first call.
Rtl::Intf<ILogManager> LogManager();

// The folder of the instrument log files, ending with "/": a setting whose default is "Logs" under the program's
// data folder ($XDG_DATA_HOME/Thermion7, else ~/.local/share/Thermion7); the program folder may be read-only.
std::string GetLogFolder();
// An empty value goes back to the default.
void SetLogFolder(const std::string& aFolder);

} // namespace DeviceModel::intZTLog
