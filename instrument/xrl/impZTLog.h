#pragma once
// Log items, levels, formatters, the logger, its queue and the log manager; the handler threads and the file
// handler's ring of numbered files.

#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/base/objects/QblMultiCastEvents.h"
#include "foundation/base/threads/QblProductionSynchronizer.h"
#include "instrument/xrl/intZTLog.h"
#include "platform/rtl/InterfaceList.h"
#include "platform/rtl/Streams.h"

#include <atomic>
#include <mutex>

namespace DeviceModel::impZTLog {

using namespace intZTLog;

class TLogItem : public BaseRuntime::TIntfPersistent, public ILogItem {
    TN_CLASS(TLogItem, BaseRuntime::TIntfPersistent, ILogItem)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    // Stamped with the local time now; the level's name when a level is given.
    explicit TLogItem(const std::string& aMsg, ILogLevel* aLevel = nullptr);
    Rtl::TDateTime GetDateTime() override { return FDateTime; }
    void SetDateTime(Rtl::TDateTime value) override { FDateTime = value; }
    std::string GetLevel() override { return FLevel; }
    void SetLevel(const std::string& value) override { FLevel = value; }
    std::string GetMsg() override { return FMsg; }
    void SetMsg(const std::string& value) override { FMsg = value; }

private:
    Rtl::TDateTime FDateTime;
    std::string FLevel;
    std::string FMsg;
};

class TLogLevel : public BaseRuntime::TIntfPersistent, public ILogLevel {
    TN_CLASS(TLogLevel, BaseRuntime::TIntfPersistent, ILogLevel)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TLogLevel(const std::string& aName, std::int32_t aValue) : FName(aName), FValue(aValue) {}
    std::string GetName() override { return FName; }
    void SetName(const std::string& value) override { FName = value; }
    std::int32_t GetValue() override { return FValue; }
    void SetValue(std::int32_t value) override { FValue = value; }

private:
    std::string FName;
    std::int32_t FValue;
};

class TLogFormatter : public BaseRuntime::TIntfPersistent, public ILogFormatter {
    TN_CLASS(TLogFormatter, BaseRuntime::TIntfPersistent, ILogFormatter)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    explicit TLogFormatter(const std::string& aName) : FName(aName) {}
    std::string GetName() override { return FName; }
    void SetName(const std::string& value) override { FName = value; }

private:
    std::string FName;
};

// "LogTime: <date and time>\tLevel: <level or none>\t<message>".
class TSimpleFormatter : public TLogFormatter {
    TN_CLASS(TSimpleFormatter, TLogFormatter)
public:
    explicit TSimpleFormatter(const std::string& aName) : TLogFormatter(aName) {}
    std::string Format(ILogItem* aItem) override;
};

class TLogQueue : public BaseRuntime::TIntfPersistent, public ILogQueue {
    TN_CLASS(TLogQueue, BaseRuntime::TIntfPersistent, ILogQueue)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TLogQueue();
    ~TLogQueue() override;
    void AddLogItem(ILogItem* aItem) override;
    bool IsEmpty() override { return FQueue->IsEmpty(); }
    Rtl::Intf<ILogItem> WaitForLogItem(bool& aAborted, std::int32_t aTimeout) override;

private:
    BaseRuntime::TTSIntfArrayQueue* FQueue;
    BaseRuntime::TLightWeightProdSync* FProdSync;
};

// The writing end of a logger: a thread that takes the items from its queue, formats and writes them.
class TLogHandler : public BaseRuntime::TQblSafeThread, public virtual ILogHandler {
    TN_CLASS(TLogHandler, BaseRuntime::TQblSafeThread, ILogHandler)
public:
    explicit TLogHandler(const std::string& aName);

    void Assign(ILogHandler* aSource) override;
    Rtl::Intf<ILogHandler> Clone() override;
    // When open: a flush request behind the items already queued.
    void Flush() override;
    void HandleLogEvent(ILogItem* aItem) override;
    Rtl::Intf<ILogFormatter> GetFormatter() override;
    void SetFormatter(ILogFormatter* value) override;
    Rtl::Intf<ILogLevel> GetLogLevel() override;
    void SetLogLevel(ILogLevel* value) override;
    Rtl::Intf<ILogQueue> GetLogQueue() override;
    void SetLogQueue(ILogQueue* value) override;
    std::string GetName() override;
    void SetName(const std::string& value) override;
    virtual bool GetIsOpen();

    // How long an idle handler waits for an item and then sleeps (ms; 500 and 200 unless set), for every
    // handler of the process.
    static void SetIdleTimes(std::int32_t aWaitMs, std::int32_t aSleepMs);
    static constexpr std::int32_t DefaultIdleWaitMs = 500;
    static constexpr std::int32_t DefaultIdleSleepMs = 200;

protected:
    // A new handler of the same class with the same settings, suspended.
    virtual Rtl::Intf<ILogHandler> NewOfSameClass() = 0;
    Rtl::Intf<ILogItem> CheckLogQueue();
    virtual void DoAddLogEntry(const std::string& aLine);
    virtual void InternalClose();
    virtual void InternalFlush();
    virtual void InternalOpen();
    virtual bool IsLoggable(ILogItem*) { return true; }
    // Internal requests other than a flush, carried out on the handler thread; false for an ordinary item.
    virtual bool HandleInternalItem(ILogItem*) { return false; }
    void DoExecute() override;
    void PublishLogItem(ILogItem* aItem);
    void QueueInternal(const std::string& aMessage);

private:
    std::mutex FLock;
    Rtl::Intf<ILogFormatter> FFormatter;
    Rtl::Intf<ILogLevel> FLogLevel;
    Rtl::Intf<ILogQueue> FLogQueue;
    std::string FName;
};

class TStreamHandler : public TLogHandler, public virtual IStreamHandler {
    TN_CLASS(TStreamHandler, TLogHandler, IStreamHandler)
public:
    explicit TStreamHandler(const std::string& aName) : TLogHandler(aName) {}
    ~TStreamHandler() override;
    bool GetIsOpen() override { return FStream.load() != nullptr; }

protected:
    // The line, a carriage return and a line feed, at the stream's position.
    void DoAddLogEntry(const std::string& aLine) override;
    void InternalClose() override;
    void InternalOpen() override;
    virtual Rtl::TStream* CreateStream();
    Rtl::TStream* GetStream() { return FStream.load(); }

private:
    std::atomic<Rtl::TStream*> FStream{nullptr};
};

class TFileHandler : public TStreamHandler, public virtual IFileHandler {
    TN_CLASS(TFileHandler, TStreamHandler, IFileHandler)
public:
    static constexpr std::int32_t MaxFileCount = 100;

    // A file count above 100 is an assertion failure.
    TFileHandler(const std::string& aPath, const std::string& aName, std::int32_t aFileCount, std::int32_t aFileSize);

    void Assign(ILogHandler* aSource) override;
    void SaveCurrentFile() override;
    std::int32_t GetFileCount() override { return FFileCount.load(); }
    std::string GetFileName() override;
    std::int32_t GetFileSize() override { return FFileSize.load(); }
    std::string GetPath() override;
    std::string GetCurrentFile();
    bool GetSaveFile() { return FSaveFile.load(); }
    // Once set, it cannot be cleared (EZTLogHandler); closing clears it.
    void SetSaveFile(bool value);
    // The numbered file's full path; numbers outside 0 to 99 raise EZTLogHandler.
    std::string NumberedFile(std::int32_t aNumber);

protected:
    Rtl::Intf<ILogHandler> NewOfSameClass() override;
    void InternalClose() override;
    void InternalFlush() override;
    bool IsLoggable(ILogItem* aItem) override;
    bool HandleInternalItem(ILogItem* aItem) override;
    Rtl::TStream* CreateStream() override;

private:
    std::mutex FFileLock;
    std::string FCurrentFile;
    std::atomic<std::int32_t> FFileCount;
    std::string FFileName;
    std::atomic<std::int32_t> FFileSize;
    std::string FPath;
    std::atomic<bool> FSaveFile{false};
};

class TLogger : public BaseRuntime::TIntfPersistent, public ILogger {
    TN_CLASS(TLogger, BaseRuntime::TIntfPersistent, ILogger)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TLogger(const std::string& aName, ILogHandler* aHandler);
    void BeforeDestruction() override;

    void AddLogEventHandler(const TLogEventMethod& aHandler) override;
    void Entering(const std::string& aClassName, const std::string& aMethodName, const std::string& aMsg) override;
    void Exiting(const std::string& aClassName, const std::string& aMethodName, const std::string& aMsg) override;
    void Flush() override;
    bool HandlerExists(const TLogEventMethod& aHandler) override;
    void Info(const std::string& aMsg) override;
    void Log(const std::string& aMsg, const std::string& aLevelName) override;
    void Log(const std::string& aMsg, ILogLevel* aLevel) override;
    void Log(ILogItem* aItem) override;
    void RemoveLogEventHandler(const TLogEventMethod& aHandler) override;
    void Warning(const std::string& aMsg) override;
    bool GetActive() override { return FActive.load(); }
    void SetActive(bool value) override;
    std::string GetName() override;
    // A name holding a path separator is refused (EZTLog): it becomes a file name.
    void SetName(const std::string& value) override;
    Rtl::Intf<ILogHandler> GetHandler();

private:
    void Publish(ILogItem* aItem);
    std::recursive_mutex FLock;
    Rtl::Intf<ILogHandler> FHandler;
    std::atomic<bool> FActive{false};
    Rtl::Intf<BaseRuntime::IHandlerCollection> FLogEventHandlers;
    std::string FName;
};

class TLogManager : public BaseRuntime::TIntfPersistent, public ILogManager {
    TN_CLASS(TLogManager, BaseRuntime::TIntfPersistent, ILogManager)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TLogManager() = default;
    ~TLogManager() override;
    void Constructed() override;

    Rtl::Intf<ILogger> CreateLogger(const std::string& aLoggerName) override;
    Rtl::Intf<ILogFormatter> FindFormatter(const std::string& aName) override;
    Rtl::TInterfaceList* GetFormatters() override { return FFormatters; }
    void SetFormatters(Rtl::TInterfaceList* value) override;
    // The registered logger named after the part behind the last "."; made and registered when missing.
    Rtl::Intf<ILogger> RequestLogger(const std::string& aLoggerName);
    Rtl::TInterfaceList* GetLoggers() { return FLoggers; }
    Rtl::TInterfaceList* GetHandlers() { return FHandlers; }
    Rtl::TInterfaceList* GetLogQueues() { return FLogQueues; }

private:
    Rtl::TInterfaceList* FFormatters = nullptr;
    Rtl::TInterfaceList* FHandlers = nullptr;
    Rtl::TInterfaceList* FLoggers = nullptr;
    Rtl::TInterfaceList* FLogQueues = nullptr;
};

} // namespace DeviceModel::impZTLog
