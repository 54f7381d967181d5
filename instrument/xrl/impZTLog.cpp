#include "instrument/xrl/impZTLog.h"

#include "instrument/xrl/impZTLoggerFactory.h"
#include "platform/core/Format.h"
#include "platform/core/Kernel.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>
#include <vector>

namespace DeviceModel::impZTLog {

namespace {
const char* const FlushMessage = "##IE_FLUSH##";
const char* const SaveFileMessage = "##IE_SAVE_FILE##";
std::atomic<std::int32_t> IdleWaitMs{TLogHandler::DefaultIdleWaitMs};
std::atomic<std::int32_t> IdleSleepMs{TLogHandler::DefaultIdleSleepMs};
} // namespace

// ---- Items, levels, formatters

TLogItem::TLogItem(const std::string& aMsg, ILogLevel* aLevel) : FDateTime(Rtl::Now()), FMsg(aMsg) {
    if (aLevel) FLevel = aLevel->GetName();
}

std::string TSimpleFormatter::Format(ILogItem* aItem) {
    const std::string level = aItem->GetLevel();
    return "LogTime: " + Rtl::FormatDateTime("c", aItem->GetDateTime()) + "\tLevel: " + (level.empty() ? "none" : level) +
           "\t" + aItem->GetMsg();
}

// ---- Queue

TLogQueue::TLogQueue()
    : FQueue(Rtl::New<BaseRuntime::TTSIntfArrayQueue>()), FProdSync(Rtl::New<BaseRuntime::TLightWeightProdSync>(0u)) {
    FProdSync->SetConsumptionTimeout(static_cast<std::uint32_t>(TLogHandler::DefaultIdleWaitMs));
}

TLogQueue::~TLogQueue() {
    FProdSync->Free();
    FQueue->Free();
}

void TLogQueue::AddLogItem(ILogItem* aItem) {
    bool timedOut = false;
    FProdSync->StartProducing(timedOut);
    FQueue->Enqueue(aItem);
    FProdSync->StopProducing();
}

Rtl::Intf<ILogItem> TLogQueue::WaitForLogItem(bool& aAborted, std::int32_t aTimeout) {
    aAborted = false;
    const std::uint32_t wait = aTimeout > 0 ? static_cast<std::uint32_t>(aTimeout) : FProdSync->ConsumptionTimeout();
    bool timedOut = false;
    FProdSync->StartConsuming(wait, timedOut, BaseRuntime::pstNoSync);
    if (timedOut) {
        aAborted = true;
        return {};
    }
    auto item = FQueue->Dequeue();
    FProdSync->StopConsuming();
    return Rtl::Supports<ILogItem>(item);
}

// ---- TLogHandler

void TLogHandler::SetIdleTimes(std::int32_t aWaitMs, std::int32_t aSleepMs) {
    IdleWaitMs.store(aWaitMs);
    IdleSleepMs.store(aSleepMs);
}

namespace {
std::string HandlerThreadName(const std::string& aName) {
    return aName.empty() ? std::string("Instrument Loghandler Thread") : aName + "_HandlerThread";
}
} // namespace

TLogHandler::TLogHandler(const std::string& aName)
    : BaseRuntime::TQblSafeThread(true, HandlerThreadName(aName)), FLogQueue(Rtl::New<TLogQueue>()), FName(aName) {}

void TLogHandler::Assign(ILogHandler* aSource) {
    if (!aSource) return;
    SetName(aSource->GetName());
    SetFormatter(aSource->GetFormatter().get());
    SetLogLevel(aSource->GetLogLevel().get());
}

Rtl::Intf<ILogHandler> TLogHandler::Clone() {
    Rtl::Intf<ILogHandler> copy = NewOfSameClass();
    copy->Assign(this);
    return copy;
}

#define TN_HANDLER_FIELD(Type, Name)                                                                        \
    Rtl::Intf<Type> TLogHandler::Get##Name() {                                                              \
        std::lock_guard lock(FLock);                                                                        \
        return F##Name;                                                                                     \
    }                                                                                                       \
    void TLogHandler::Set##Name(Type* value) {                                                              \
        std::lock_guard lock(FLock);                                                                        \
        F##Name = value;                                                                                    \
    }
TN_HANDLER_FIELD(ILogFormatter, Formatter)
TN_HANDLER_FIELD(ILogLevel, LogLevel)
TN_HANDLER_FIELD(ILogQueue, LogQueue)
#undef TN_HANDLER_FIELD

std::string TLogHandler::GetName() {
    std::lock_guard lock(FLock);
    return FName;
}

void TLogHandler::SetName(const std::string& value) {
    std::lock_guard lock(FLock);
    FName = value;
}

void TLogHandler::HandleLogEvent(ILogItem* aItem) {
    if (auto queue = GetLogQueue()) queue->AddLogItem(aItem);
}

void TLogHandler::QueueInternal(const std::string& aMessage) {
    Rtl::Intf<ILogItem> item(Rtl::New<TLogItem>(aMessage));
    HandleLogEvent(item.get());
}

void TLogHandler::Flush() {
    if (GetIsOpen()) QueueInternal(FlushMessage);
}

bool TLogHandler::GetIsOpen() {
    Rtl::Assert(false, "GetIsOpen not overridden by descendant!", "impZTLog");
    return false;
}

void TLogHandler::DoAddLogEntry(const std::string&) {
    Rtl::Assert(false, "DoAddLogEntry not overridden by descendant!", "impZTLog");
}

void TLogHandler::InternalClose() { Rtl::Assert(false, "InternalClose not overridden by descendant!", "impZTLog"); }
void TLogHandler::InternalFlush() { Rtl::Assert(false, "InternalFlush not overridden by descendant!", "impZTLog"); }
void TLogHandler::InternalOpen() { Rtl::Assert(false, "InternalOpen not overridden by descendant!", "impZTLog"); }

Rtl::Intf<ILogItem> TLogHandler::CheckLogQueue() {
    auto queue = GetLogQueue();
    if (!queue) return {};
    bool aborted = false;
    return queue->WaitForLogItem(aborted, IdleWaitMs.load());
}

void TLogHandler::PublishLogItem(ILogItem* aItem) {
    auto formatter = GetFormatter();
    if (!formatter) throw EZTLogHandler("PublishLogItem: Log Handler does not have a Formatter!");
    const std::string line = formatter->Format(aItem);
    if (!GetIsOpen()) InternalOpen();
    DoAddLogEntry(line);
}

void TLogHandler::DoExecute() {
    NotifyExecuting();
    for (;;) {
        if (GetName().empty()) {
            if (Terminated()) break;
            Core::Sleep(static_cast<std::uint32_t>(IdleSleepMs.load()));
            continue;
        }
        Rtl::Intf<ILogItem> item = CheckLogQueue();
        if (item) {
            if (item->GetMsg() == FlushMessage && item->GetLevel().empty()) InternalFlush();
            else if (!HandleInternalItem(item.get()) && IsLoggable(item.get())) PublishLogItem(item.get());
        }
        if (Terminated()) {
            auto queue = GetLogQueue();
            if (!queue || queue->IsEmpty()) break;
        } else if (!item) {
            Core::Sleep(static_cast<std::uint32_t>(IdleSleepMs.load()));
        }
    }
    if (GetIsOpen()) InternalClose();
}

// ---- TStreamHandler

TStreamHandler::~TStreamHandler() {
    if (Rtl::TStream* stream = FStream.exchange(nullptr)) stream->Free();
}

void TStreamHandler::DoAddLogEntry(const std::string& aLine) {
    const std::string bytes = aLine + "\r\n";
    FStream.load()->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

void TStreamHandler::InternalOpen() {
    if (!FStream.load()) FStream.store(CreateStream());
}

void TStreamHandler::InternalClose() {
    if (Rtl::TStream* stream = FStream.exchange(nullptr)) stream->Free();
}

Rtl::TStream* TStreamHandler::CreateStream() {
    Rtl::Assert(false, "A descendant has not overriden the CreateStream method!", "impZTLog");
    return nullptr;
}

// ---- TFileHandler

namespace {
// A log file held open with an advisory exclusive lock: a second writer is refused while it is open.
class TLogFileStream : public Rtl::THandleStream {
    TN_CLASS(TLogFileStream, Rtl::THandleStream)
public:
    explicit TLogFileStream(int handle) : Rtl::THandleStream(handle) {}
    ~TLogFileStream() override {
        if (FHandle >= 0) ::close(FHandle);
    }
};

[[noreturn]] void RaiseInUse(const std::string& aFile) {
    throw EZTLog(Core::Format("Failed to open log file \"%s\".\r\nA connected instrument is already using the log "
                              "file!\r\n(A common cause is two instruments in the database with the same machine ID.)",
                              {aFile}));
}

// Opens a log file for writing under the lock; a file in use by another handler or process is refused.
Rtl::TStream* OpenLogFile(const std::string& aFile, bool aCreate) {
    const int fd = ::open(aFile.c_str(), (aCreate ? O_WRONLY | O_CREAT : O_RDWR) | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (!aCreate) RaiseInUse(aFile);
        Rtl::RaiseLastOSError();
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        RaiseInUse(aFile);
    }
    // The lock is held before the file is emptied, so a file in use is never truncated.
    if ((aCreate && ::ftruncate(fd, 0) != 0) || ::lseek(fd, 0, SEEK_END) < 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        Rtl::RaiseLastOSError();
    }
    return Rtl::New<TLogFileStream>(fd);
}

std::string WithDelimiter(const std::string& aPath) {
    if (aPath.empty() || aPath.back() == '/') return aPath;
    return aPath + "/";
}
} // namespace

TFileHandler::TFileHandler(const std::string& aPath, const std::string& aName, std::int32_t aFileCount,
                           std::int32_t aFileSize)
    : TStreamHandler(aName), FPath(WithDelimiter(aPath)) {
    if (aFileCount > MaxFileCount)
        throw Rtl::EAssertionFailed(Core::Format("%d exceeds the max file count of %d!", {aFileCount, MaxFileCount}));
    FFileCount.store(aFileCount);
    FFileSize.store(aFileSize);
}

Rtl::Intf<ILogHandler> TFileHandler::NewOfSameClass() {
    return Rtl::Intf<ILogHandler>(Rtl::New<TFileHandler>(GetPath(), GetName(), GetFileCount(), GetFileSize()));
}

void TFileHandler::Assign(ILogHandler* aSource) {
    TStreamHandler::Assign(aSource);
    auto file = Rtl::Supports<IFileHandler>(aSource);
    if (!file) return;
    std::lock_guard lock(FFileLock);
    FPath = file->GetPath();
    FFileName = file->GetFileName();
    FFileCount.store(file->GetFileCount());
    FFileSize.store(file->GetFileSize());
}

std::string TFileHandler::GetFileName() {
    std::lock_guard lock(FFileLock);
    return FFileName;
}

std::string TFileHandler::GetPath() {
    std::lock_guard lock(FFileLock);
    return FPath;
}

std::string TFileHandler::GetCurrentFile() {
    std::lock_guard lock(FFileLock);
    return FCurrentFile;
}

void TFileHandler::SetSaveFile(bool value) {
    if (!value && FSaveFile.load())
        throw EZTLogHandler("SetSaveFile: SaveFile cannot be set to false once it is set to true!");
    if (value) FSaveFile.store(true);
}

void TFileHandler::SaveCurrentFile() { QueueInternal(SaveFileMessage); }

bool TFileHandler::HandleInternalItem(ILogItem* aItem) {
    if (aItem->GetMsg() != SaveFileMessage || !aItem->GetLevel().empty()) return false;
    SetSaveFile(true);
    if (GetIsOpen()) {
        InternalClose();
        InternalOpen();
    }
    return true;
}

bool TFileHandler::IsLoggable(ILogItem* aItem) {
    if (aItem->GetLevel() != "SAVE_FILE") return true;
    SetSaveFile(true);
    return false;
}

std::string TFileHandler::NumberedFile(std::int32_t aNumber) {
    if (aNumber < 0 || aNumber > 99)
        throw EZTLogHandler(Core::Format("FileNumberAsStr: %d is an invalid file number!", {aNumber}));
    std::lock_guard lock(FFileLock);
    char digits[4] = {static_cast<char>('0' + aNumber / 100), static_cast<char>('0' + aNumber / 10 % 10),
                      static_cast<char>('0' + aNumber % 10), 0};
    return FPath + FFileName + digits + ".log";
}

Rtl::TStream* TFileHandler::CreateStream() {
    const std::string path = GetPath();
    const std::string name = GetName();
    const std::int32_t fileSize = GetFileSize();
    Rtl::Assert(!path.empty(), "FileHandler: Path is not assigned!", "impZTLog");
    Rtl::Assert(!name.empty(), "FileHandler: Name is not assigned!", "impZTLog");
    Rtl::Assert(GetFileCount() > 0, "FileHandler: FileCount <= 0!", "impZTLog");
    Rtl::Assert(fileSize > 0, "FileHandler: FileSize <= 0!", "impZTLog");
    const std::string fileName = "Instr_" + name;
    {
        std::lock_guard lock(FFileLock);
        FFileName = fileName;
    }
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!std::filesystem::is_directory(path))
        throw EZTLogHandler(Core::Format("CreateStream: Unable to create directory %s!", {path}));

    // The files of the ring, in name order.
    std::vector<std::string> matches;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        const std::string entryName = entry.path().filename().string();
        if (entryName.size() == fileName.size() + 7 && entryName.compare(0, fileName.size(), fileName) == 0 &&
            entryName.compare(entryName.size() - 4, 4, ".log") == 0)
            matches.push_back(entryName);
    }
    std::sort(matches.begin(), matches.end());

    std::string best;
    std::int64_t bestSize = 0;
    std::int32_t maxNumber = -1;
    std::int64_t lastTime = 0;
    bool room = false;
    bool wrap = false;
    for (const std::string& match : matches) {
        const std::string digits = match.substr(match.size() - 7, 3);
        std::int32_t number = -1;
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            number = std::atoi(digits.c_str());
        if (number <= maxNumber) continue;
        struct stat info {};
        if (::stat((path + match).c_str(), &info) != 0) continue;
        best = match;
        bestSize = info.st_size;
        maxNumber = number;
        if (bestSize < fileSize) room = true;
        const std::int64_t stamp = static_cast<std::int64_t>(info.st_mtime) / 2; // to two seconds
        if (stamp < lastTime) wrap = true;
        else lastTime = stamp;
        if (room || wrap) break;
    }

    std::string target;
    bool create = true;
    if (best.empty()) {
        target = NumberedFile(0); // no file of the ring, or none with a number: the ring starts at 000
    } else if (wrap) {
        target = path + best;
    } else if (bestSize <= fileSize) {
        target = path + best;
        create = false;
    } else {
        target = NumberedFile(maxNumber + 1 < GetFileCount() ? maxNumber + 1 : 0);
    }
    Rtl::TStream* stream = OpenLogFile(target, create);
    std::lock_guard lock(FFileLock);
    FCurrentFile = target;
    return stream;
}

void TFileHandler::InternalFlush() {
    auto* stream = dynamic_cast<Rtl::THandleStream*>(GetStream());
    if (stream && ::fsync(stream->Handle()) != 0) Rtl::RaiseLastOSError();
}

void TFileHandler::InternalClose() {
    TStreamHandler::InternalClose();
    if (!FSaveFile.load()) return;
    const std::string current = GetCurrentFile();
    if (current.empty()) throw EZTLogHandler("InternalClose: CurrentFile is unassigned!");
    std::string stamp;
    try {
        stamp = Rtl::FormatDateTime("yyyymmdd_hhnnss", Rtl::Now());
    } catch (...) {
        throw EZTLogHandler("InternalClose: Unable to save log file! Failure to convert datetime!");
    }
    const std::string renamed = GetPath() + std::filesystem::path(current).stem().string() + "_" + stamp + ".Errorlog";
    if (::rename(current.c_str(), renamed.c_str()) != 0) throw EZTLog("InternalClose: Unable to rename log file!");
    FSaveFile.store(false);
}

// ---- TLogger

TLogger::TLogger(const std::string& aName, ILogHandler* aHandler)
    : FHandler(aHandler), FLogEventHandlers(Rtl::New<BaseRuntime::THandlerCollection>()), FName(aName) {}

void TLogger::BeforeDestruction() {
    BaseRuntime::TIntfPersistent::BeforeDestruction();
    SetActive(false);
}

Rtl::Intf<ILogHandler> TLogger::GetHandler() {
    std::lock_guard lock(FLock);
    return FHandler;
}

void TLogger::SetActive(bool value) {
    std::lock_guard lock(FLock);
    if (FActive.load() == value) return;
    if (!FHandler) throw EZTLogHandler("Can't activate the logger because there's no assigned handler object!");
    if (value) {
        if (FHandler->GetTerminated()) FHandler = FHandler->Clone();
        FHandler->Resume();
        FHandler->WaitForExecuting();
        FActive.store(true);
    } else {
        FActive.store(false);
        FHandler->Terminate();
        FHandler->WaitFor();
    }
}

void TLogger::Flush() {
    std::lock_guard lock(FLock);
    if (FActive.load()) FHandler->Flush();
}

std::string TLogger::GetName() {
    std::lock_guard lock(FLock);
    return FName;
}

void TLogger::SetName(const std::string& value) {
    if (value.find_first_of("/\\") != std::string::npos)
        throw EZTLog(Core::Format("SetName: Invalid logger name %s!", {value}));
    std::lock_guard lock(FLock);
    if (FName == value) return;
    FName = value;
    if (FHandler) FHandler->SetName(value);
}

void TLogger::Publish(ILogItem* aItem) {
    std::lock_guard lock(FLock);
    if (!FActive.load()) throw Rtl::EAssertionFailed("Can't log events while the logger is inactive!");
    FHandler->HandleLogEvent(aItem);
    auto snapshot = FLogEventHandlers->Iterator();
    for (std::int32_t i = 0; i < snapshot->GetCount(); ++i) {
        BaseRuntime::TMethodRecord record;
        snapshot->GetItem(i, record);
        record.As<void(ILogItem*)>()(aItem);
    }
}

void TLogger::Log(const std::string& aMsg, const std::string& aLevelName) {
    Rtl::Intf<ILogLevel> level(Rtl::New<TLogLevel>(aLevelName, -1));
    Log(aMsg, level.get());
}

void TLogger::Log(const std::string& aMsg, ILogLevel* aLevel) {
    Rtl::Intf<ILogItem> item(Rtl::New<TLogItem>(aMsg, aLevel));
    Publish(item.get());
}

void TLogger::Log(ILogItem* aItem) { Publish(aItem); }
void TLogger::Info(const std::string& aMsg) { Log(aMsg, std::string("Info")); }
void TLogger::Warning(const std::string& aMsg) { Log(aMsg, std::string("Warning")); }

void TLogger::Entering(const std::string& aClassName, const std::string& aMethodName, const std::string& aMsg) {
    Log(Core::Format("Enter Method -\tClassName: %s\tMethodName: %s\tMsg: %s", {aClassName, aMethodName, aMsg}),
        static_cast<ILogLevel*>(nullptr));
}

void TLogger::Exiting(const std::string& aClassName, const std::string& aMethodName, const std::string& aMsg) {
    Log(Core::Format("Exit Method -\tClassName: %s\tMethodName: %s\tMsg: %s", {aClassName, aMethodName, aMsg}),
        static_cast<ILogLevel*>(nullptr));
}

void TLogger::AddLogEventHandler(const TLogEventMethod& aHandler) {
    Rtl::Assert(static_cast<bool>(FLogEventHandlers), "fLogEventHandlers should have been set during creation.",
                "impZTLog");
    FLogEventHandlers->Add(BaseRuntime::TMethodRecord(aHandler));
}

void TLogger::RemoveLogEventHandler(const TLogEventMethod& aHandler) {
    Rtl::Assert(static_cast<bool>(FLogEventHandlers), "fLogEventHandlers should have been set during creation.",
                "impZTLog");
    FLogEventHandlers->Remove(BaseRuntime::TMethodRecord(aHandler));
}

bool TLogger::HandlerExists(const TLogEventMethod& aHandler) {
    Rtl::Assert(static_cast<bool>(FLogEventHandlers), "fLogEventHandlers should have been set during creation.",
                "impZTLog");
    return FLogEventHandlers->Contains(BaseRuntime::TMethodRecord(aHandler));
}

// ---- TLogManager

namespace {
Rtl::TInterfaceList* NewList() {
    auto* list = Rtl::New<Rtl::TInterfaceList>();
    list->_AddRef();
    return list;
}
void DropList(Rtl::TInterfaceList*& aList) {
    if (!aList) return;
    aList->Clear();
    aList->_Release();
    aList = nullptr;
}
} // namespace

void TLogManager::Constructed() {
    BaseRuntime::TIntfPersistent::Constructed();
    FFormatters = NewList();
    FHandlers = NewList();
    FLoggers = NewList();
    FLogQueues = NewList();
    FFormatters->Add(impZTLoggerFactory::TLoggerFactory::CreateFormatter("SimpleFormatter").get());
}

TLogManager::~TLogManager() {
    DropList(FFormatters);
    DropList(FLoggers);
    DropList(FHandlers);
    DropList(FLogQueues);
}

void TLogManager::SetFormatters(Rtl::TInterfaceList* value) {
    if (value == FFormatters) return;
    if (value) value->_AddRef();
    if (FFormatters) FFormatters->_Release();
    FFormatters = value;
}

Rtl::Intf<ILogger> TLogManager::CreateLogger(const std::string& aLoggerName) {
    return impZTLoggerFactory::TLoggerFactory::CreateLogger(this, aLoggerName);
}

Rtl::Intf<ILogFormatter> TLogManager::FindFormatter(const std::string& aName) {
    if (!FFormatters) return {};
    for (int i = 0; i < FFormatters->Count(); ++i) {
        auto formatter = Rtl::Supports<ILogFormatter>(FFormatters->Get(i));
        if (formatter && formatter->GetName() == aName) return formatter;
    }
    return {};
}

Rtl::Intf<ILogger> TLogManager::RequestLogger(const std::string& aLoggerName) {
    if (aLoggerName.empty() || !FLoggers) return {};
    std::string type, name;
    if (impZTLoggerFactory::ParseLoggerName(aLoggerName, type, name) < 1)
        throw EZTLog(Core::Format("RequestLogger: Invalid logger name requested %s!", {aLoggerName}));
    FLoggers->Lock();
    try {
        for (int i = 0; i < FLoggers->Count(); ++i) {
            auto logger = Rtl::Supports<ILogger>(FLoggers->Get(i));
            if (logger && logger->GetName() == name) {
                FLoggers->Unlock();
                return logger;
            }
        }
        auto logger = CreateLogger(aLoggerName);
        FLoggers->Add(logger.get());
        FLoggers->Unlock();
        return logger;
    } catch (...) {
        FLoggers->Unlock();
        throw;
    }
}

} // namespace DeviceModel::impZTLog

namespace DeviceModel::intZTLog {

namespace {
std::mutex FolderLock;
std::string& FolderSetting() {
    static std::string folder;
    return folder;
}
} // namespace

Rtl::Intf<ILogManager> LogManager() {
    static Rtl::Intf<ILogManager> manager(Rtl::New<impZTLog::TLogManager>());
    return manager;
}

std::string GetLogFolder() {
    std::lock_guard lock(FolderLock);
    if (!FolderSetting().empty()) return FolderSetting();
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) base = data;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
    else base = "/tmp";
    return base + "/Thermion7/Logs/";
}

void SetLogFolder(const std::string& aFolder) {
    std::lock_guard lock(FolderLock);
    FolderSetting() = aFolder.empty() || aFolder.back() == '/' ? aFolder : aFolder + "/";
}

} // namespace DeviceModel::intZTLog
