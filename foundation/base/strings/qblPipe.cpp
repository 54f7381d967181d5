#include "foundation/base/strings/qblPipe.h"

#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace BaseRuntime {

namespace {

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the process: the signal is held back
// in this thread while writing and a pending one is taken away, so the failure arrives as EPIPE.
class TSigPipeGuard {
public:
    TSigPipeGuard() {
        sigset_t pipeSet;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        FWasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSet, &FOldMask);
    }
    ~TSigPipeGuard() {
        if (FGotEpipe && !FWasPending) {
            sigset_t pipeSet;
            sigemptyset(&pipeSet);
            sigaddset(&pipeSet, SIGPIPE);
            const timespec zero{0, 0};
            while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &FOldMask, nullptr);
    }
    void GotEpipe() { FGotEpipe = true; }

private:
    sigset_t FOldMask;
    bool FWasPending = false;
    bool FGotEpipe = false;
};

} // namespace

TPipe::~TPipe() { Close(); }

void TPipe::Open() {
    Close();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) Rtl::RaiseLastOSError();
    FReadHandle = fds[0];
    FWriteHandle = fds[1];
    FBroken = false;
    // The size asked for is a hint: the system keeps at least a page and may refuse large sizes.
    if (FBufferSize > 4096) ::fcntl(FReadHandle, F_SETPIPE_SZ, static_cast<int>(FBufferSize));
}

std::int32_t TPipe::Read(void* buffer, std::uint32_t count) {
    if (count == 0) return 0;
    if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
    for (;;) {
        ssize_t n = FReadHandle < 0 ? (errno = EBADF, -1) : ::read(FReadHandle, buffer, count);
        if (n > 0) return static_cast<std::int32_t>(n);
        if (n == 0) {
            FBroken = true; // every writer has closed its end
            return 0;
        }
        const int err = errno;
        if (err == EINTR) continue;
        if (err == EAGAIN || err == EWOULDBLOCK) return 0; // nothing there yet
        if (err == EBADF) throw EPipeError("Error: Invalid Handle");
        throw EPipeError("Error #" + std::to_string(err));
    }
}

std::string TPipe::ReadString(std::int32_t count) {
    if (count <= 0) return {};
    std::string s(static_cast<std::size_t>(count), '\0');
    std::int32_t n = Read(s.data(), static_cast<std::uint32_t>(count));
    s.resize(static_cast<std::size_t>(n));
    return s;
}

std::int32_t TPipe::Write(const void* buffer, std::uint32_t count) {
    if (count == 0) return 0;
    if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
    TSigPipeGuard guard;
    std::uint32_t done = 0;
    while (done < count) {
        ssize_t n = FWriteHandle < 0 ? (errno = EBADF, -1)
                                     : ::write(FWriteHandle, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            if (err == EPIPE) guard.GotEpipe();
            Rtl::RaiseLastOSError(err);
        }
        done += static_cast<std::uint32_t>(n);
    }
    return static_cast<std::int32_t>(done);
}

void TPipe::WriteString(const std::string& s) {
    if (!s.empty()) Write(s.data(), static_cast<std::uint32_t>(s.size()));
}

void TPipe::CloseReadHandle() {
    if (FReadHandle >= 0) ::close(FReadHandle);
    FReadHandle = NoHandle;
}

void TPipe::CloseWriteHandle() {
    if (FWriteHandle >= 0) ::close(FWriteHandle);
    FWriteHandle = NoHandle;
}

void TPipe::Close() {
    CloseReadHandle();
    CloseWriteHandle();
}

} // namespace BaseRuntime
