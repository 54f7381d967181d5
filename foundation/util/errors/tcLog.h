#pragma once
// The utility library's logs: one line per event to a text file, to a syslog receiver over UDP, or nowhere;
// and the process-wide global log that library code writes to (every EtcError leaves a line there). Until a
// program installs a file or syslog log, the global log discards its lines.
//
// Each log serialises its operations, so lines written from several threads never mix.

#include "platform/rtl/Interface.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

struct ItcLog : Rtl::IInterface {
    TN_INTERFACE(ItcLog, "{5DA1958D-9C54-4DDE-95BF-4F6513D4A4CD}");
    // One line holding the record's text form; an object that is not an error record gives an empty line.
    virtual void LogError(Rtl::IInterface* error) = 0;
    virtual void LogMessage(const std::string& text) = 0;
};

// The time stamp of the file log's lines, a pattern of Rtl::FormatDateTime: 2026-03-01T14:05:09.042.
inline constexpr const char* DefaultLogTimeFormat = "yyyy-mm-dd\"T\"hh\":\"nn\":\"ss.zzz";
inline constexpr const char* DefaultSyslogHost = "127.0.0.1";
inline constexpr std::uint16_t DefaultSyslogPort = 514;

class CotcLog {
public:
    // A log that writes nothing.
    static Rtl::Intf<ItcLog> CreateInstance();
};

class CotcLog_File {
public:
    // Lines "<local time in TimeFormat><TAB><text><CR LF>" appended to the file (created when missing). With
    // KeepOpen the file stays open from the first line on; without, it is open only while a line is written.
    // A line that cannot be written is lost without notice, and the next line tries again. An empty TimeFormat
    // means DefaultLogTimeFormat.
    static Rtl::Intf<ItcLog> CreateInstance(const std::string& fileName, bool keepOpen, const std::string& timeFormat);
};

class CotcLog_Syslog {
public:
    // Sends each line (without time stamp) as a user-level informational syslog message to 127.0.0.1:514.
    static Rtl::Intf<ItcLog> CreateInstance(const std::string& timeFormat);
    static Rtl::Intf<ItcLog> CreateInstance(const std::string& host, std::uint16_t port, const std::string& timeFormat);
};

namespace tcLog {
// With a log given: installs it as the global log (releasing the one before) and returns it. Without: the
// global log, a discarding one being installed when none is yet.
Rtl::Intf<ItcLog> Log(ItcLog* newLog = nullptr);
} // namespace tcLog

} // namespace BaseRuntime
