#include "foundation/util/errors/tcLog.h"

#include "foundation/util/containers/LockGuards.h"
#include "foundation/util/errors/tcError.h"
#include "foundation/util/errors/tcSyslogClient.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTimeFormat.h"

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace BaseRuntime {

namespace {

// The common part: the time format and the lock that serialises the two operations.
class TtcCustomLog : public Rtl::TInterfacedObject, public ItcLog {
    TN_CLASS(TtcCustomLog, Rtl::TInterfacedObject, ItcLog)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TtcCustomLog(const std::string& timeFormat)
        : FTimeFormat(timeFormat.empty() ? std::string(DefaultLogTimeFormat) : timeFormat) {}

    void LogError(Rtl::IInterface* error) override {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        std::string text;
        if (auto format = Rtl::Supports<IerrFormat>(error)) text = format->AsText();
        WriteLine(text);
    }
    void LogMessage(const std::string& text) override {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        WriteLine(text);
    }

protected:
    virtual void WriteLine(const std::string& text) = 0;
    const std::string FTimeFormat;

private:
    std::recursive_mutex FLock;
};

class TtcLog_BitBucket final : public TtcCustomLog {
    TN_CLASS(TtcLog_BitBucket, TtcCustomLog)
public:
    TtcLog_BitBucket() : TtcCustomLog({}) {}

protected:
    void WriteLine(const std::string&) override {}
};

class TtcLog_Syslog final : public TtcCustomLog {
    TN_CLASS(TtcLog_Syslog, TtcCustomLog)
public:
    TtcLog_Syslog(const std::string& host, std::uint16_t port, const std::string& timeFormat)
        : TtcCustomLog(timeFormat), FSyslog(CotcSyslog::CreateInstance(host, port)) {}

protected:
    void WriteLine(const std::string& text) override { FSyslog->Send(text); }

private:
    Rtl::Intf<ItcSyslog> FSyslog;
};

class TtcLog_TextFile final : public TtcCustomLog {
    TN_CLASS(TtcLog_TextFile, TtcCustomLog)
public:
    TtcLog_TextFile(const std::string& fileName, bool keepOpen, const std::string& timeFormat)
        : TtcCustomLog(timeFormat), FFileName(fileName), FKeepOpen(keepOpen) {}
    ~TtcLog_TextFile() override { Close(); }

protected:
    // Every failure is ignored: the line is lost and the next one opens the file again.
    void WriteLine(const std::string& text) override {
        if (!FOpen) {
            FFile = ::open(FFileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            FOpen = FFile >= 0;
        }
        if (!FOpen) return;
        // One write per line: appends of several writers (threads or processes) do not interleave.
        const std::string line = Rtl::FormatDateTime(FTimeFormat, Rtl::Now()) + '\t' + text + "\r\n";
        bool ok = true;
        std::size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(FFile, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (!FKeepOpen || !ok) Close();
    }

private:
    void Close() {
        if (FOpen) ::close(FFile);
        FOpen = false;
        FFile = -1;
    }

    const std::string FFileName;
    int FFile = -1;
    bool FOpen = false;
    const bool FKeepOpen;
};

// The global log and its lock. The holder lives as long as the library; after it has gone (late static
// destructors), Log hands out a discarding log without keeping it.
struct TGlobalLog {
    Core::TMultiReadExclusiveWriteSynchronizer Lock;
    Rtl::Intf<ItcLog> Log;
    ~TGlobalLog() {
        Log = nullptr;
        Finalized = true;
    }
    static inline bool Finalized = false;
};
TGlobalLog gGlobal;

} // namespace

Rtl::Intf<ItcLog> CotcLog::CreateInstance() { return Rtl::Intf<ItcLog>(Rtl::New<TtcLog_BitBucket>()); }

Rtl::Intf<ItcLog> CotcLog_File::CreateInstance(const std::string& fileName, bool keepOpen,
                                               const std::string& timeFormat) {
    return Rtl::Intf<ItcLog>(Rtl::New<TtcLog_TextFile>(fileName, keepOpen, timeFormat));
}

Rtl::Intf<ItcLog> CotcLog_Syslog::CreateInstance(const std::string& timeFormat) {
    return CreateInstance(DefaultSyslogHost, DefaultSyslogPort, timeFormat);
}

Rtl::Intf<ItcLog> CotcLog_Syslog::CreateInstance(const std::string& host, std::uint16_t port,
                                                 const std::string& timeFormat) {
    return Rtl::Intf<ItcLog>(Rtl::New<TtcLog_Syslog>(host, port, timeFormat));
}

namespace tcLog {

Rtl::Intf<ItcLog> Log(ItcLog* newLog) {
    if (TGlobalLog::Finalized) return newLog ? Rtl::Intf<ItcLog>(newLog) : CotcLog::CreateInstance();
    if (newLog) {
        Rtl::Intf<ItcLog> keep(newLog);
        Rtl::Intf<ItcLog> previous; // released outside the lock
        {
            detail::TWriteGuard guard(gGlobal.Lock);
            previous = std::exchange(gGlobal.Log, keep);
        }
        return keep;
    }
    {
        detail::TReadGuard guard(gGlobal.Lock);
        if (gGlobal.Log) return gGlobal.Log;
    }
    detail::TWriteGuard guard(gGlobal.Lock);
    if (!gGlobal.Log) gGlobal.Log = CotcLog::CreateInstance();
    return gGlobal.Log;
}

} // namespace tcLog
} // namespace BaseRuntime
