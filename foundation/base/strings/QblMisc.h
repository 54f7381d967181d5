#pragma once
// Comparison helpers, starting programs with exit codes, search paths and environment variables,
// locale-independent number conversion, variant comparison and the clipboard.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Rtl {
class Variant;
}

namespace BaseRuntime {

// Declared for callers; no routine of these units raises them.
class EVarCompare : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    const char* ClassName() const override { return "EVarCompare"; }
};
class EFCantMove : public Rtl::EStreamError {
public:
    using Rtl::EStreamError::EStreamError;
    const char* ClassName() const override { return "EFCantMove"; }
};
class EInvalidDest : public Rtl::EStreamError {
public:
    using Rtl::EStreamError::EStreamError;
    const char* ClassName() const override { return "EInvalidDest"; }
};

// A bound callback: the routine and the object it is called on.
struct TMethod {
    const void* Code = nullptr;
    const void* Data = nullptr;
};

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TseOperation { soNone = 0, soOpen = 1, soExecute = 2, soExplore = 3 };
enum TShiftStateMember { ssShift = 0, ssAlt = 1, ssCtrl = 2 };
using TShiftState = std::uint8_t; // bit n for member n

// The platform's variant relationships.
enum TVariantRelationship { vrEqual = 0, vrLessThan = 1, vrGreaterThan = 2, vrNotEqual = 3 };

// Number format settings: those of the locale at start-up, with "." as decimal separator.
struct TFormatSettings {
    char DecimalSeparator = '.';
    std::string ThousandSeparator;
};
extern TFormatSettings gUSFormatSettings;

namespace QblMisc {

// The shell verbs of the operations: none (the default verb), "Open", "Execute", "Explore".
extern const char* const SEOperations[4];
// The show values of the window states (normal 5, minimized 6, maximized 3).
std::uint16_t ShowValue(TWindowState state);

int CompareInt(long long a, long long b);
int CompareFloat(double a, double b);
int CompareDateTime(Rtl::TDateTime a, Rtl::TDateTime b);
bool CompareMethods(const TMethod& a, const TMethod& b);
std::ptrdiff_t CalcRange(const void* p, const void* q);
// Milliseconds since the system started (wraps at 2^32).
std::uint32_t TimeMs();
// On the main thread keeps processing the main loop's pending calls and timers until more than `milliseconds`
// have passed (other threads only wait); returns the milliseconds that passed.
std::uint32_t Delay(std::uint32_t milliseconds);

// The index of the first array class that is the class or one of its ancestors; -1 when none or absent.
int GetClassTypeIndex(Rtl::TClass cls, const std::vector<Rtl::TClass>& classes, bool flag);
int GetClassTypeIndex(const Rtl::TObject* obj, const std::vector<Rtl::TClass>& classes, bool flag);
bool InClassTypeSet(const Rtl::TObject* obj, const std::vector<Rtl::TClass>& classes);
int GetObjectIndex(const Rtl::TObject* obj, const std::vector<const Rtl::TObject*>& objects);
// The object behind an interface reference; null when absent or not an object of this system.
Rtl::TObject* GetImplementingObject(Rtl::IInterface* intf);
// The modifier keys held now, as the user interface reports them (none without one).
TShiftState GetShiftState();
void SetShiftStateProc(std::function<TShiftState()> proc);
// The folder of the running program.
std::string ProgramPath(bool withTrailingDelimiter);

std::string GetEnvString(const std::string& name);
void SetEnvString(const std::string& name, const std::string& value, bool emptyDeletes);
// The search path of the user (this process's PATH) and the system's default search path.
std::string GetUserSearchPath();
std::string GetSystemSearchPath();
// Set this process's PATH (there is no stored per-user or system path to change here).
void SetUserSearchPath(const std::string& path);
void SetSystemSearchPath(const std::string& path);

bool OSCheck(bool result, bool ownMessage);
[[noreturn]] void InvalidPointerError();

// Numbers as text with "." as decimal separator whatever the locale.
std::string FloatToStrUS(double value);
// Raise EConvertError "Error in position <n> converting <text> to floating point value".
double StrToFloatUS(std::string_view text);
Rtl::Currency StrToCurrUS(std::string_view text);
double StrToFloatUSdef(std::string_view text, double defaultValue);

// Variant comparison. The platform's variants hold no arrays, so the array flag compares them as values.
TVariantRelationship VarCompare(const Rtl::Variant& a, const Rtl::Variant& b, bool compareInterfaces,
                                bool compareArrays);
int VarCompareInt(const Rtl::Variant& a, const Rtl::Variant& b, bool compareInterfaces, bool compareArrays);
bool VarIsSameValue(const Rtl::Variant& a, const Rtl::Variant& b, bool compareInterfaces, bool compareArrays);

// Starting programs. The command line is split into arguments (Sys::SplitCommandLine) and started without a
// shell; the application, when given, is the program, else the command line's first argument is.
std::uint32_t WinExec32(const std::string& application, const std::string& commandLine, std::uint16_t show,
                        bool wait, const std::string& folder);
std::uint32_t WinExecAndWait32(const std::string& application, const std::string& commandLine, std::uint16_t show,
                               const std::string& folder);
// Starts without waiting; returns a value above 31.
std::uint32_t WinExecAndWait(const std::string& commandLine, std::uint16_t show);
// The text for a start result of WinExecAndWait.
std::string WinExecErrorText(int result);
void DOSCmd(const std::string& commandLine, TWindowState state, bool wait);
void DOSCmdFmt(TWindowState state, bool wait, const char* format, ...) __attribute__((format(printf, 3, 4)));
void ExecFileEM(const std::string& folder, const std::string& file, const std::string& parameters,
                TWindowState state, bool wait);
// Opens the file with the desktop's handler (xdg-open), or with soExecute runs it with the parameters.
void ShellExecute(TseOperation operation, const std::string& file, const std::string& parameters);
// A program here has no console of its own to release: nothing happens.
void RemoveConsole();

// The clipboard: the user interface installs the real one; without it an in-process clipboard serves.
std::string GetDataFromClipboard(std::uint32_t format);
void SaveDataToClipboard(std::uint32_t format, const std::string& data);
struct TClipboardProvider {
    std::function<std::string(std::uint32_t format)> Get;
    std::function<void(std::uint32_t format, const std::string& data)> Set;
};
void SetClipboardProvider(TClipboardProvider provider);

} // namespace QblMisc

} // namespace BaseRuntime
