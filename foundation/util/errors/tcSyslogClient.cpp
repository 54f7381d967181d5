#include "foundation/util/errors/tcSyslogClient.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace BaseRuntime {

namespace tcSyslogClient {

int FacilityCode(TslFacility facility) {
    static constexpr int codes[] = {1, 2, 3, 6, 10, 16, 17, 18, 19, 20, 21, 22, 23};
    return facility <= slfLocal7 ? codes[facility] : 0;
}

std::string FormatDatagram(TslFacility facility, TslPriority priority, const std::string& message) {
    const int pri = FacilityCode(facility) * 8 + static_cast<int>(priority);
    std::string text = "<" + Rtl::IntToStr(pri) + "> " + message;
    if (text.size() > MaxDatagram) {
        // Never cut inside a character: receivers expect valid UTF-8.
        std::size_t cut = MaxDatagram;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    return text;
}

} // namespace tcSyslogClient

namespace {

class TtcSyslog final : public Rtl::TInterfacedObject, public ItcSyslog {
    TN_CLASS(TtcSyslog, Rtl::TInterfacedObject, ItcSyslog)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcSyslog(std::string host, std::uint16_t port) : FHost(std::move(host)), FPort(port) {}
    ~TtcSyslog() override {
        if (FSocket >= 0) ::close(FSocket);
    }

    void Send(const std::string& message) override { SendWith(slfUser, slpInfo, message); }

    void SendWith(TslFacility facility, TslPriority priority, const std::string& message) override {
        const std::string text = tcSyslogClient::FormatDatagram(facility, priority, message);
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(FPort);
        if (int rc = ::getaddrinfo(FHost.c_str(), service.c_str(), &hints, &found); rc != 0 || !found)
            throw Rtl::EOSError("Syslog host \"" + FHost + "\" not found: " + ::gai_strerror(rc), rc);
        std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> hold(found, &::freeaddrinfo);
        if (FSocket < 0 || FFamily != found->ai_family) {
            if (FSocket >= 0) ::close(FSocket);
            FSocket = ::socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            FFamily = found->ai_family;
            if (FSocket < 0) Rtl::RaiseLastOSError();
        }
        ssize_t sent;
        do {
            sent = ::sendto(FSocket, text.data(), text.size(), MSG_NOSIGNAL, found->ai_addr, found->ai_addrlen);
        } while (sent < 0 && errno == EINTR);
        if (sent < 0) Rtl::RaiseLastOSError();
    }

private:
    const std::string FHost;
    const std::uint16_t FPort;
    int FSocket = -1;
    int FFamily = AF_UNSPEC;
};

} // namespace

Rtl::Intf<ItcSyslog> CotcSyslog::CreateInstance(const std::string& host, std::uint16_t port) {
    return Rtl::Intf<ItcSyslog>(Rtl::New<TtcSyslog>(host, port));
}

} // namespace BaseRuntime
