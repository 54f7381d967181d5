#pragma once
// The developer's trace client: indented lines (routine entry and exit, free text, stopwatch readings,
// exceptions) sent as fixed-size records to a separate log server. The server is a local datagram socket whose
// path is a setting (see QblLogClient::ServerPath); with no server listening, or while the client is disabled
// (its initial state), nothing is sent and nothing fails. Ten numbered stopwatches time nested areas of code.
// The client belongs to one thread.

#include "foundation/base/threads/QblStopwatch.h"
#include "platform/core/Format.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Method.h"

#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace BaseRuntime {

// A stack of names: Push appends, Pop removes and returns the last one ("" when empty).
class TStack : public Rtl::TStringList {
    TN_CLASS(TStack, Rtl::TStringList)
public:
    void Push(const std::string& s) { Add(s); }
    std::string Pop();
};

struct TStopwatchRec {
    Rtl::Intf<IStopwatch2> Watch;
    int Depth = 0; // nesting depth of the timed area
};
using TStopwatches = std::array<TStopwatchRec, 10>;

using TExceptionEvent = Rtl::TMethod<void(Rtl::TObject* sender, const std::exception& e)>;

class TQblLogClient : public Rtl::TObject {
    TN_CLASS(TQblLogClient, Rtl::TObject)
public:
    // One record: the text length (0..255), 255 bytes of text, the flag as a little-endian 32-bit value.
    static constexpr std::size_t RecordSize = 260;
    static constexpr std::size_t MaxText = 255;
    static constexpr int WatchCount = 10;

    TQblLogClient();
    ~TQblLogClient() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);

    // Sends Indentation + text when enabled and a server listens.
    void Log(const std::string& text, bool flag = false);
    void Log(std::string_view format, std::initializer_list<Core::TFormatArg> args, bool flag = false);
    // "-->name (detail)" or "-->name", then one level deeper.
    void Enter(const std::string& name, const std::string& detail);
    // The name is the method, or "Class.Method", with ', name: "<component name>"' for a component.
    void Enter(Rtl::TObject* obj, const std::string& method, const std::string& detail);
    // One level up, then "<--name (detail)" or "<--name".
    void Leave(const std::string& detail);
    void Indent();
    void Outdent();
    // Logs "QblLogClient - <class>: <message>" and passes the exception on to OnException; has the form of an
    // application's exception event, so the client can be put in front of one.
    void HandleExceptions(Rtl::TObject* sender, const std::exception& e);
    void AnyExceptionNotify(Rtl::TObject* sender, void* exceptObj, bool handled) {}

    // Stopwatches, index 0 to 9 (others raise ERangeError).
    void CreateStopwatch(int index, bool startNow);
    void EnterTimedArea(int index);
    void LeaveTimedArea(int index, const std::string& msg);
    void LogAccumulatedTime(int index, const std::string& msg);
    void ResetWatches();
    const TStopwatchRec& Watch(int index) const;

    const std::string& Indentation() const { return FIndentation; }
    const std::string& IndentUnit() const { return FIndentUnit; }
    void SetIndentUnit(const std::string& value) { FIndentUnit = value; }
    TExceptionEvent OnException;

    // The record for a line (the text cut to 255 bytes, never inside a character).
    static std::array<std::uint8_t, RecordSize> MakeRecord(const std::string& text, bool flag);

private:
    TStopwatchRec& Slot(int index);
    void Send(const std::string& text, bool flag);

    std::string FIndentation;
    std::string FIndentUnit = "\t";
    TStack* FStack;
    TStopwatches FWatches;
    bool FEnabled = false;
    int FSocket = -1;
};

namespace QblLogClient {
// The process's client, created on the first call.
TQblLogClient* TN();
// The server's socket path: the one set here if any, else the environment variable TN_LOGSERVER, else
// "$XDG_RUNTIME_DIR/QblLogserver" (none without XDG_RUNTIME_DIR: a shared folder is no place for it).
std::string ServerPath();
void SetServerPath(const std::string& path); // empty: back to the environment
} // namespace QblLogClient

} // namespace BaseRuntime
