/*
 * Sends log lines to a log server on the same machine, each as one fixed-size datagram over a Unix
 * socket. Every line passes through Log, which drops it while the client is disabled and otherwise
 * puts the current indentation in front. Enter and Leave keep a stack of names and the indentation
 * in step, so they must be paired. The stopwatch methods time nested areas by slot and report
 * through the same path. The server's path is looked up anew for each line.
 */
#include "foundation/base/threads/QblLogClient.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Owned.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <typeinfo>
#include <unistd.h>

namespace BaseRuntime {

namespace {

// Guards the string in PathSetting. Both live in functions so that they are constructed on first
// use, whatever the order in which other statics are set up.
std::mutex& PathLock() {
    static std::mutex m;
    return m;
}
std::string& PathSetting() {
    static std::string p;
    return p;
}

std::string ClassNameOf(const std::exception& e) {
    if (auto* x = dynamic_cast<const Rtl::Exception*>(&e)) return x->ClassName();
    const char* mangled = typeid(e).name();
    int status = 0;
    // The demangler returns a buffer from malloc, hence std::free as the deleter. It turns
    // St13runtime_error into std::runtime_error; if it fails, the mangled name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

} // namespace

std::string TStack::Pop() {
    // A Leave without an Enter thus logs an empty name instead of reading before the first entry.
    if (Count() == 0) return {};
    std::string s = Get(Count() - 1);
    Delete(Count() - 1);
    return s;
}

TQblLogClient::TQblLogClient() : FStack(Rtl::New<TStack>()) {}

TQblLogClient::~TQblLogClient() {
    // Logged first, while the client is still enabled and the socket open; switching off below can
    // still send its own line too.
    Log("Client destroying");
    SetEnabled(false);
    FStack->Free();
    if (FSocket >= 0) close(FSocket);
}

void TQblLogClient::SetEnabled(bool value) {
    if (value == FEnabled) return;
    // Written before the flag goes down, and the counterpart after it goes up, because Log drops
    // lines while the flag is off.
    if (!value) Log("Client disabled");
    FEnabled = value;
    if (value) Log("Client enabled");
}

std::array<std::uint8_t, TQblLogClient::RecordSize> TQblLogClient::MakeRecord(const std::string& text, bool flag) {
    std::array<std::uint8_t, RecordSize> rec{};
    // If the limit falls between the two bytes C3 A9 of one character, text[n] is A9, which masks
    // to 80, so n steps back to C3 and stops. The whole character is left out.
    std::size_t n = std::min(text.size(), MaxText);
    // Never cut a character in two: step back over continuation bytes of a cut sequence.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    // The record starts with the length, the text follows from offset 1 and the flag stands at
    // offset 256. Bytes not written stay zero.
    rec[0] = static_cast<std::uint8_t>(n);
    std::memcpy(rec.data() + 1, text.data(), n);
    rec[256] = flag ? 1 : 0;
    return rec;
}

void TQblLogClient::Send(const std::string& text, bool flag) {
    std::string path = QblLogClient::ServerPath();
    sockaddr_un addr{};
    // The path must be shorter than the field, so that a zero byte from the cleared structure ends
    // it. Without a usable path the line is dropped silently.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return;
    // Opened with the first line and kept. It is not connected: each send names the address, so a
    // server started later or a changed path is reached without reopening.
    if (FSocket < 0) {
        FSocket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (FSocket < 0) return;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    auto rec = MakeRecord(text, flag);
    // Without a server this fails at once; a server that does not keep up loses the line instead of
    // stalling the program.
    sendto(FSocket, rec.data(), rec.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr),
           sizeof addr);
}

void TQblLogClient::Log(const std::string& text, bool flag) {
    if (FEnabled) Send(FIndentation + text, flag);
}

void TQblLogClient::Log(std::string_view format, std::initializer_list<Core::TFormatArg> args, bool flag) {
    Log(Core::Format(format, args), flag);
}

void TQblLogClient::Enter(const std::string& name, const std::string& detail) {
    if (!FEnabled) return;
    if (!detail.empty())
        Log("-->%s (%s)", {name, detail});
    else
        Log("-->%s", {name});
    // Follows the arrow line, which so stays at the outer level. Leave outdents before it logs,
    // which puts both arrows of a pair in the same column.
    Indent();
    FStack->Push(name);
}

void TQblLogClient::Enter(Rtl::TObject* obj, const std::string& method, const std::string& detail) {
    if (!FEnabled) return;
    std::string name = method;
    if (obj) {
        name = Core::Format("%s.%s", {obj->ClassName(), method});
        // The extended name is also what Enter pushes, so the line from Leave shows it in full.
        if (auto* c = dynamic_cast<Rtl::TComponent*>(obj)) name = Core::Format("%s, name: \"%s\"", {name, c->Name()});
    }
    Enter(name, detail);
}

void TQblLogClient::Leave(const std::string& detail) {
    if (!FEnabled) return;
    std::string name = FStack->Pop();
    Outdent();
    if (!detail.empty())
        Log("<--%s (%s)", {name, detail});
    else
        Log("<--%s", {name});
}

void TQblLogClient::Indent() { FIndentation += FIndentUnit; }

void TQblLogClient::Outdent() {
    // Takes off at most what is there: a surplus Leave leaves the indentation empty instead of
    // letting the unsigned size wrap round.
    FIndentation.resize(FIndentation.size() - std::min(FIndentation.size(), FIndentUnit.size()));
}

void TQblLogClient::HandleExceptions(Rtl::TObject* sender, const std::exception& e) {
    Log("QblLogClient - %s: %s", {ClassNameOf(e), Rtl::ExceptionMessage(e)});
    if (OnException) OnException(sender, e);
}

TStopwatchRec& TQblLogClient::Slot(int index) {
    if (index < 0 || index >= WatchCount) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return FWatches[static_cast<std::size_t>(index)];
}

const TStopwatchRec& TQblLogClient::Watch(int index) const {
    return const_cast<TQblLogClient*>(this)->Slot(index);
}

void TQblLogClient::CreateStopwatch(int index, bool startNow) {
    // The slot is looked up before the enabled check, so a wrong index raises even while the
    // client is disabled.
    TStopwatchRec& rec = Slot(index);
    if (!FEnabled) return;
    if (rec.Watch)
        rec.Watch->Reset();
    else
        rec.Watch = QblStopwatch::CreateStopwatch2(false, true);
    // Depth 0 is what makes EnterTimedArea start the watch.
    rec.Depth = 0;
    if (startNow) EnterTimedArea(index);
}

void TQblLogClient::EnterTimedArea(int index) {
    TStopwatchRec& rec = Slot(index);
    if (!FEnabled) return;
    // Just the outermost entry starts the watch. Two entries and two leaves take the depth through
    // 1, 2, 1, 0, and the watch stops at the last step.
    if (rec.Depth == 0) {
        if (!rec.Watch) rec.Watch = QblStopwatch::CreateStopwatch2(false, true);
        rec.Watch->Start();
        rec.Watch->StartInterval();
    }
    ++rec.Depth;
}

void TQblLogClient::LeaveTimedArea(int index, const std::string& msg) {
    TStopwatchRec& rec = Slot(index);
    // A leave without an entry is ignored. A depth above 0 also means that the watch exists, since
    // EnterTimedArea creates it before counting up.
    if (!FEnabled || rec.Depth <= 0) return;
    if (--rec.Depth == 0) rec.Watch->Stop();
    if (!msg.empty())
        Log("Stopwatch %d%s: %f ms (acc. %f ms)",
            {index, Core::Format(", %s", {msg}), rec.Watch->GetIntervalElapsed(), rec.Watch->GetElapsed()});
}

void TQblLogClient::LogAccumulatedTime(int index, const std::string& msg) {
    TStopwatchRec& rec = Slot(index);
    if (!rec.Watch) {
        Log("Attempted to log the accumulated time on a stopwatch that has not been created (index %d). "
            "Message: \"%s\"",
            {index, msg});
        return;
    }
    std::string suffix = msg.empty() ? std::string() : Core::Format(", %s", {msg});
    Log("Stopwatch %d%s accumulated time: %f ms)", {index, suffix, rec.Watch->GetElapsed()});
}

void TQblLogClient::ResetWatches() {
    for (TStopwatchRec& rec : FWatches)
        if (rec.Watch) {
            rec.Watch->Reset();
            // An area still open at this moment counts as left, and its later LeaveTimedArea does
            // nothing.
            rec.Depth = 0;
        }
}

namespace QblLogClient {

TQblLogClient* TN() {
    // Freed when the library is unloaded, as the unit's finalisation does.
    static const Rtl::TOwned<TQblLogClient> holder(Rtl::New<TQblLogClient>());
    return holder.get();
}

std::string ServerPath() {
    {
        std::lock_guard<std::mutex> g(PathLock());
        // A path set by the program wins over both environment variables. The string is copied
        // while the lock is held.
        if (!PathSetting().empty()) return PathSetting();
    }
    if (const char* env = std::getenv("TN_LOGSERVER"); env && *env) return env;
    // With /run/user/1000 this gives /run/user/1000/QblLogserver.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/QblLogserver";
    return {};
}

void SetServerPath(const std::string& path) {
    std::lock_guard<std::mutex> g(PathLock());
    // An empty path brings back the lookup in the environment.
    PathSetting() = path;
}

} // namespace QblLogClient

} // namespace BaseRuntime
