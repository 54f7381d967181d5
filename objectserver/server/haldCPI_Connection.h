#pragma once
// The chunk commands that concern the connection, the session and the server as a whole: status, echo,
// statistics, versions, login and logout, shared-memory negotiation, notifications, heartbeats, and flushing or
// destroying the database. RegisterConnectionCommands (haldCPI.h) puts their rows in the command table.

#include "objectserver/server/haldCPI.h"

#include <memory>
#include <string>

namespace Vantor4 {

namespace haldCPI {
inline constexpr const char* IFF_STAT = "STAT";
inline constexpr const char* IFF_ECHO = "ECHO";
inline constexpr const char* IFF_MONI = "MONI";
inline constexpr const char* IFF_VERSION = "VER?";
inline constexpr const char* IFF_FLUSH = "\x7F\x7F\x7F"
                                         "F";
inline constexpr const char* IFF_DESTROY = "\x7F\x7F\x7F\x7F";
inline constexpr const char* IFF_HBSTART = "FORMHB+ ";
inline constexpr const char* IFF_HBSTOP = "HB- ";
inline constexpr const char* IFF_HBSTATUS = "HB? ";
inline constexpr const char* IFF_HBI = "HBI ";
inline constexpr const char* IFF_HBST = "HBST";

// The "halvern" element of the status reply: executable version, the connection's "Communication" element, the
// build's defines, the system's memory figures and the session manager's "GLOS" element.
std::string StatusXML(IhlvConnectionThread& thread, ItcGLOS* manager);
// "Memory" type="Win32": physical memory, page file (physical memory and swap together, as the commit limit
// counts them) and the process's virtual address space, from the system's figures.
std::string MemoryXML();
} // namespace haldCPI

} // namespace Vantor4
