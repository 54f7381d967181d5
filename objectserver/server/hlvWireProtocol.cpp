#include "objectserver/server/hlvWireProtocol.h"

#include "objectserver/shared/pirnUtil.h"
#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <cstdio>

#include <poll.h>
#include <sys/socket.h>

using namespace BaseRuntime;

namespace Vantor4::hlvWire {

bool WriteAll(int socket, const void* data, std::size_t size)
{
    if (socket < 0)
        return false;
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t sent = ::send(socket, p, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool WriteLine(int socket, const std::string& line)
{
    const std::string text = line + "\r\n";
    return WriteAll(socket, text.data(), text.size());
}

bool ReadUntil(int socket, char terminator, std::string& text, std::int32_t timeoutMs, std::size_t maxLength)
{
    text.clear();
    if (socket < 0)
        return false;
    for (;;) {
        pollfd fd{socket, POLLIN, 0};
        int ready = ::poll(&fd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char c;
        ssize_t got = ::recv(socket, &c, 1, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        if (c == terminator)
            return true;
        // A longer text fails whole: cut short, its rest would be read as the next line or command.
        if (text.size() >= maxLength)
            return false;
        text += c;
    }
}

bool ReadLine(int socket, std::string& line, std::int32_t timeoutMs, std::size_t maxLength)
{
    std::string text;
    if (!ReadUntil(socket, '\n', text, timeoutMs, maxLength))
        return false;
    line = Rtl::Trim(text);
    return true;
}

bool SendChunk(int socket, ItcIFF* chunk)
{
    const std::string bytes = pirnUtil::ChunkBytes(chunk);
    return !bytes.empty() && WriteAll(socket, bytes.data(), bytes.size());
}

std::string HandleText(std::uint32_t handle)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", handle);
    return text;
}

} // namespace Vantor4::hlvWire
