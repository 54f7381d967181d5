/*
 * Carries small messages between processes over Unix datagram sockets. Each TBusWindow binds a
 * socket file named after a random handle in the bus folder, and its thread passes what arrives to
 * Core::PostMessage. PostBusMessage and IsWindow build the same path from the handle, so processes
 * reach each other only when BusFolder gives them the same folder. RegisterWindowMessage derives
 * numbers from names alone, so processes agree on them without shared state.
 */
#include "service/framework/trace/WindowMessages.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace TraceKit {

namespace {

// msg, wParam, lParam, little-endian as the machine is.
struct TWire {
    std::uint32_t Msg;
    // Fills the gap before the 8-byte field, so the message is 24 bytes with none left unset.
    std::uint32_t Pad;
    std::uint64_t WParam;
    std::int64_t LParam;
};

std::mutex& FolderLock() {
    static std::mutex lock;
    return lock;
}
std::string& FolderSetting() {
    static std::string folder;
    return folder;
}

std::string EnsureFolder() {
    std::string folder = BusFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    chmod(folder.c_str(), 0700);
    return folder;
}

bool MakeAddress(THwnd handle, sockaddr_un& addr) {
    char name[16];
    std::snprintf(name, sizeof name, "/%08x", handle);
    const std::string path = BusFolder() + name;
    // The path must leave room for a closing zero, which the cleared addr supplies. Handle 0x2A
    // ends in "/0000002a".
    if (path.size() >= sizeof addr.sun_path) return false;
    addr = {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

} // namespace

std::uint32_t RegisterWindowMessage(std::string_view name) {
    std::uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    // The result lies between 0xC000 and 0xFFFF, so GetUniqueFileID can store it in 16 bits.
    // Different names can share a number.
    return 0xC000u + (h % 0x4000u);
}

std::string BusFolder() {
    {
        std::lock_guard<std::mutex> g(FolderLock());
        if (!FolderSetting().empty()) return FolderSetting();
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/tn-winbus";
    return (std::filesystem::temp_directory_path() / ("tn-winbus-" + std::to_string(getuid()))).string();
}

// To be called before windows open: a bound one stays in the old folder, where MakeAddress no
// longer looks.
void SetBusFolder(const std::string& folder) {
    std::lock_guard<std::mutex> g(FolderLock());
    FolderSetting() = folder;
}

bool IsWindow(THwnd handle) {
    sockaddr_un addr;
    if (handle == 0 || !MakeAddress(handle, addr)) return false;
    const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    // Connecting sends nothing; it fails when the file is missing or no socket is bound to it any
    // more.
    const bool alive = connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(s);
    return alive;
}

// Does not wait for the receiver: if it is gone or its queue is full, the message is dropped and
// the result is false.
bool PostBusMessage(THwnd handle, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    sockaddr_un addr;
    if (handle == 0 || !MakeAddress(handle, addr)) return false;
    const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return false;
    const TWire wire{msg, 0, static_cast<std::uint64_t>(wParam), static_cast<std::int64_t>(lParam)};
    const bool sent = sendto(s, &wire, sizeof wire, MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == static_cast<ssize_t>(sizeof wire);
    close(s);
    return sent;
}

TBusWindow::TBusWindow() {
    EnsureFolder();
    FSocket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0 || pipe2(FStop, O_CLOEXEC) != 0) throw std::runtime_error("cannot open a message receiver");
    std::random_device seed;
    std::mt19937 random(seed() ^ static_cast<unsigned>(getpid()));
    for (int attempt = 0; attempt < 64 && FBusHandle == 0; ++attempt) {
        const THwnd candidate = random();
        sockaddr_un addr;
        if (candidate == 0 || !MakeAddress(candidate, addr)) continue;
        if (bind(FSocket, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            FBusHandle = candidate;
            FPath = addr.sun_path;
        } else if (errno == EADDRINUSE && !IsWindow(candidate)) {
            unlink(addr.sun_path); // left behind by a receiver that is gone
            // Removing a leftover file does not use up one of the 64 attempts.
            --attempt;
        }
    }
    if (FBusHandle == 0) throw std::runtime_error("cannot open a message receiver in " + BusFolder());
    // Started last, because the thread uses the socket and the pipe at once.
    FReader = std::thread([this] { Receive(); });
}

TBusWindow::~TBusWindow() {
    // The thread has to end before the descriptors it polls are closed. FPath holds the bound
    // path, so the right file goes even if the folder setting changed.
    if (FReader.joinable()) {
        const char stop = 1;
        (void)!write(FStop[1], &stop, 1);
        FReader.join();
    }
    if (!FPath.empty()) unlink(FPath.c_str());
    if (FSocket >= 0) close(FSocket);
    for (int fd : FStop)
        if (fd >= 0) close(fd);
}

void TBusWindow::Receive() {
    for (;;) {
        pollfd fds[2] = {{FSocket, POLLIN, 0}, {FStop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested before the socket, so messages still queued at the stop are dropped.
        if (fds[1].revents) return;
        TWire wire{};
        const ssize_t n = recv(FSocket, &wire, sizeof wire, 0);
        // A shorter datagram is ignored.
        if (n == static_cast<ssize_t>(sizeof wire))
            Core::PostMessage(Handle(), wire.Msg, static_cast<std::uintptr_t>(wire.WParam),
                              static_cast<std::intptr_t>(wire.LParam));
    }
}

} // namespace TraceKit
