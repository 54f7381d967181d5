#pragma once
// A small syslog sender: one UDP datagram per message, "<PRI> message", cut to 1024 bytes.

#include "platform/rtl/Interface.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

// The syslog facilities, with their codes: user 1, mail 2, daemon 3, printer 6, authpriv 10, local0..local7
// 16..23.
enum TslFacility : std::uint8_t {
    slfUser,
    slfMail,
    slfDaemon,
    slfPrinter,
    slfAuthPriv,
    slfLocal0,
    slfLocal1,
    slfLocal2,
    slfLocal3,
    slfLocal4,
    slfLocal5,
    slfLocal6,
    slfLocal7
};

// The ordinal is the syslog severity code.
enum TslPriority : std::uint8_t {
    slpEmergency,
    slpAlert,
    slpCritical,
    slpError,
    slpWarning,
    slpNotice,
    slpInfo,
    slpDebug
};

struct ItcSyslog : Rtl::IInterface {
    TN_INTERFACE(ItcSyslog, "{68C0D77D-9A77-430D-948C-65E28E59344C}");
    // As SendWith(slfUser, slpInfo, message): the datagram begins with "<14> ".
    virtual void Send(const std::string& message) = 0;
    // "<" facility code * 8 + priority ">" and a blank before the message; the whole text cut to 1024 bytes
    // (at a character boundary of the UTF-8 text). A socket error raises Rtl::EOSError with its code.
    virtual void SendWith(TslFacility facility, TslPriority priority, const std::string& message) = 0;
};

class CotcSyslog {
public:
    // The host is a name or an IPv4/IPv6 address, looked up at each send.
    static Rtl::Intf<ItcSyslog> CreateInstance(const std::string& host, std::uint16_t port);
};

namespace tcSyslogClient {
// The syslog code of a facility (0 for a value beyond the last).
int FacilityCode(TslFacility facility);
// The datagram text for a message, as SendWith sends it.
std::string FormatDatagram(TslFacility facility, TslPriority priority, const std::string& message);
inline constexpr std::size_t MaxDatagram = 1024;
} // namespace tcSyslogClient

} // namespace BaseRuntime
