/*
 * Gathers process-wide helpers: locale-independent number parsing, comparison of variants,
 * environment access, program starts and a clipboard. Number parsing runs a syntax check first,
 * whose index feeds the error text, and converts only what passed. VarCompare is the centre of the
 * variant part; arrays are walked element by element back through it. Program starts with an exit
 * code run through WinExec32 and SpawnAndFinish, and DOSCmd and ExecFileEM turn a code other than
 * 0 into an exception. The shift-state hook and the clipboard provider are shared state under
 * mutexes; both are copied under the lock and called after it is released.
 */
#include "foundation/base/strings/QblMisc.h"

#include "foundation/base/strings/FileSupport.h"
#include "foundation/base/strings/QblStrings.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/sys/OSError.h"
#include "platform/sys/Spawn.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <langinfo.h>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace BaseRuntime {

using namespace Rtl;

// Filled once during static initialisation, so a later change of locale does not reach
// ThousandSeparator. The decimal separator is a point whatever the locale.
TFormatSettings gUSFormatSettings = [] {
    TFormatSettings s;
    const char* sep = nl_langinfo(THOUSEP);
    s.ThousandSeparator = sep ? sep : "";
    s.DecimalSeparator = '.';
    return s;
}();

namespace QblMisc {

// Entry 0 is null, so a reader has to test for it before treating an entry as text.
const char* const SEOperations[4] = {nullptr, "Open", "Execute", "Explore"};

namespace {

// Guards gShiftState and is held only while the function is copied or replaced, never while it
// runs.
std::mutex gHooksLock;
std::function<TShiftState()> gShiftState;

// Lock guards both other members. Local keeps the data by format for whichever of Get and Set the
// provider lacks; the two are tested separately, so a provider should bring both if saved data is
// to be read back.
struct TClipboardStore {
    std::mutex Lock;
    TClipboardProvider Provider;
    std::map<std::uint32_t, std::string> Local;
};
// Built on first use, so a call made during static initialisation elsewhere already finds a
// complete store.
TClipboardStore& Clipboard() {
    static TClipboardStore store;
    return store;
}

// The platform's locale-independent number syntax: [sign] digits [. digits] [e [sign] digits]. Returns the
// index of the first character that does not fit, or npos when the whole text is a number.
std::size_t NumberSyntaxError(std::string_view s) {
    // Leading blanks are accepted, trailing ones are not: "1 " fails at index 1.
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Counts the digits on both sides of the point together, so "5." and ".5" pass while "." fails
    // at index 1.
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        // For "1e" this returns 2, the length of the text, which is still an error because only
        // npos means success.
        if (expDigits == 0) return i;
    }
    return i == s.size() ? std::string_view::npos : i;
}

// Converts a text of the platform's syntax; false and the failing 0-based index otherwise.
bool ParseFloatUS(std::string_view text, double& value, std::size_t& errorAt) {
    errorAt = NumberSyntaxError(text);
    if (errorAt != std::string_view::npos) return false;
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // from_chars accepts neither blanks nor "+", so both are removed first and the sign is put
    // back on the result.
    const bool negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The syntax is already known to fit, so a failure here is one of range, such as "1e999". No
    // single character is at fault, and index 0 is reported.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        errorAt = 0; // out of range
        return false;
    }
    value = negative ? -v : v;
    return true;
}

// Turns the 0-based index into a 1-based position: "12x" fails at index 2 and is reported as
// position 3.
[[noreturn]] void FloatConvertError(std::string_view text, std::size_t errorAt) {
    throw EConvertError("Error in position " + std::to_string(errorAt + 1) + " converting " + std::string(text) +
                        " to floating point value");
}

bool IsInterfaceVariant(const Variant& v) { return v.VarType() == varUnknown || v.VarType() == varDispatch; }

// The platform's comparison of two values: numbers by value, texts by their characters, a text and a number
// by the number the text reads as. Values that do not compare (arrays among them) give not equal.
TVariantRelationship ValueRelation(const Variant& a, const Variant& b) {
    // An Empty value counts as a number here, so it can be compared with numbers and texts through
    // AsDouble.
    auto numeric = [](const Variant& v) { return v.IsNumeric() || v.VarType() == varDate || v.IsEmpty(); };
    try {
        // The order of the tests matters: arrays, Null and interfaces must be settled before the
        // conversions below, which are meant for plain values.
        if (a.IsArray() || b.IsArray()) return vrNotEqual;
        if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? vrEqual : vrNotEqual;
        if (IsInterfaceVariant(a) || IsInterfaceVariant(b)) return a == b ? vrEqual : vrNotEqual;
        if (a.IsEmpty() && b.IsEmpty()) return vrEqual;
        if (a.IsString() && b.IsString()) {
            // Two texts compare byte by byte, so "10" is less than "9", although the text "10" is
            // greater than the number 9.
            const int c = a.AsString().compare(b.AsString());
            return c == 0 ? vrEqual : c < 0 ? vrLessThan : vrGreaterThan;
        }
        if ((numeric(a) || a.IsString()) && (numeric(b) || b.IsString())) {
            const double x = a.AsDouble(), y = b.AsDouble();
            // Without this test a NaN would fail both == and < and come out as vrGreaterThan.
            if (std::isnan(x) || std::isnan(y)) return vrNotEqual;
            return x == y ? vrEqual : x < y ? vrLessThan : vrGreaterThan;
        }
    } catch (const EVariantError&) {
    } catch (const EConvertError&) {
    }
    return vrNotEqual;
}

// Argument 0 is the first word of the command line, or the application when that line is empty.
// With wait the child's exit code is returned. Without it, a child that has already ended still
// gives its code; one still running is passed to ReapInBackground and reported as 0. exitCode is
// written only on a normal return.
void SpawnAndFinish(const std::string& application, const std::string& commandLine, bool wait,
                    const std::string& folder, std::uint32_t& exitCode) {
    Sys::SpawnRequest r;
    r.Argv = Sys::SplitCommandLine(commandLine);
    if (!application.empty()) {
        r.Program = application;
        if (r.Argv.empty()) r.Argv.push_back(application);
    }
    r.WorkDir = folder;
    const pid_t pid = Sys::Spawn(r);
    int code = 0;
    if (wait) {
        code = Sys::WaitForExit(pid);
        // 259 is set apart from other exit codes: it raises when waiting, and is turned into 0
        // below when not.
        if (code == 259) throw Exception("Unable to wait for process to complete!");
    } else if (!Sys::TryGetExitCode(pid, code)) {
        Sys::ReapInBackground(pid);
        code = 0; // still running
    }
    exitCode = static_cast<std::uint32_t>(code == 259 ? 0 : code);
}

// A program started without waiting and still running has code 0, so its later failure raises
// nothing.
void RaiseExitCode(std::uint32_t code, const std::string& commandLine) {
    if (code != 0)
        throw Exception("Error running process (exitcode = " + std::to_string(code) + "), command line:\r\n\r\n" +
                        commandLine);
}

} // namespace

std::uint16_t ShowValue(TWindowState state) {
    switch (state) {
    case TWindowState::wsMinimized:
        return 6;
    case TWindowState::wsMaximized:
        return 3;
    default:
        return 5;
    }
}

// ---- Comparisons and small helpers

int CompareInt(long long a, long long b) { return a < b ? -1 : a > b ? 1 : 0; }
// Compares exactly, without a tolerance. A NaN on either side gives 0, since both tests are false.
int CompareFloat(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }
int CompareDateTime(TDateTime a, TDateTime b) { return CompareFloat(a, b); }
bool CompareMethods(const TMethod& a, const TMethod& b) { return a.Code == b.Code && a.Data == b.Data; }

// Signed distance in bytes from p to q, negative when q lies before p. Both must point into the
// same block of memory.
std::ptrdiff_t CalcRange(const void* p, const void* q) {
    return static_cast<const char*>(q) - static_cast<const char*>(p);
}

// The clock starts at boot, counts suspended time and is not moved by setting the date. The result
// wraps after 2^32 ms, about 49.7 days, so only unsigned differences of two readings are
// meaningful.
std::uint32_t TimeMs() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

std::uint32_t Delay(std::uint32_t milliseconds) {
    // Only the main thread serves the main loop; any other thread just waits.
    const bool serve = Core::isMainThread();
    const std::uint32_t start = TimeMs();
    std::uint32_t passed = 0;
    // Unsigned subtraction stays right across a wrap: start 4294967290 and now 4 give 10. Because
    // of <=, the loop ends only once more than the requested time has passed.
    while ((passed = TimeMs() - start) <= milliseconds) {
        // Pending work runs inside this call, so a caller on the main thread must allow for its
        // own state changing meanwhile.
        if (serve) Core::processPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return passed;
}

// The first match in list order wins, so a derived class has to stand before its base to be found.
// Null entries are skipped.
int GetClassTypeIndex(TClass cls, const std::vector<TClass>& classes, bool) {
    if (!cls) return -1;
    for (std::size_t i = 0; i < classes.size(); ++i)
        if (classes[i] && cls->InheritsFrom(*classes[i])) return static_cast<int>(i);
    return -1;
}

int GetClassTypeIndex(const TObject* obj, const std::vector<TClass>& classes, bool flag) {
    return obj ? GetClassTypeIndex(&obj->ClassType(), classes, flag) : -1;
}

bool InClassTypeSet(const TObject* obj, const std::vector<TClass>& classes) {
    return GetClassTypeIndex(obj, classes, true) != -1;
}

// Compares addresses, not contents; a null obj finds the first null entry.
int GetObjectIndex(const TObject* obj, const std::vector<const TObject*>& objects) {
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i] == obj) return static_cast<int>(i);
    return -1;
}

// The cast crosses from the interface to the object at run time and gives null when the
// implementing class does not derive from TObject.
TObject* GetImplementingObject(IInterface* intf) { return intf ? dynamic_cast<TObject*>(intf) : nullptr; }

TShiftState GetShiftState() {
    std::function<TShiftState()> proc;
    {
        std::lock_guard<std::mutex> g(gHooksLock);
        // Copied so that the call below runs without the lock; the function may then call
        // SetShiftStateProc without a deadlock.
        proc = gShiftState;
    }
    return proc ? proc() : TShiftState(0);
}

void SetShiftStateProc(std::function<TShiftState()> proc) {
    std::lock_guard<std::mutex> g(gHooksLock);
    gShiftState = std::move(proc);
}

std::string ProgramPath(bool withTrailingDelimiter) {
    std::string p = detail::ProgramFolder();
    // The size test keeps the root folder "/" whole.
    if (!withTrailingDelimiter && p.size() > 1) p.pop_back();
    return p;
}

// ---- Environment and search paths

std::string GetEnvString(const std::string& name) {
    // An unset variable and an empty one both read as an empty text.
    const char* v = std::getenv(name.c_str());
    return v ? v : "";
}

// With emptyDeletes a value of blanks alone also removes the variable; otherwise it is stored as
// given. The change reaches the whole process, so no other thread may be using the environment at
// that moment.
void SetEnvString(const std::string& name, const std::string& value, bool emptyDeletes) {
    int rc = 0;
    if (emptyDeletes && Trim(value).empty()) {
        if (value.empty() && std::getenv(name.c_str()) == nullptr) return;
        rc = ::unsetenv(name.c_str());
    } else {
        rc = ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (rc != 0) RaiseLastOSError();
}

std::string GetUserSearchPath() { return GetEnvString("PATH"); }

std::string GetSystemSearchPath() {
    char buf[1024];
    // confstr returns the size it needs, including the closing zero. 0 means no value and more
    // than the buffer means a cut text; both take the fallback.
    std::size_t n = ::confstr(_CS_PATH, buf, sizeof buf);
    return n > 0 && n <= sizeof buf ? std::string(buf) : std::string("/usr/bin:/bin");
}

// A blank path removes PATH altogether, because emptyDeletes is passed as true.
void SetUserSearchPath(const std::string& path) {
    if (path == GetUserSearchPath()) return;
    SetEnvString("PATH", path, true);
}

void SetSystemSearchPath(const std::string& path) {
    // The system's default cannot be changed from here: the path takes effect for this process.
    if (path == GetUserSearchPath()) return;
    SetEnvString("PATH", path, true);
}

bool OSCheck(bool result, bool ownMessage) {
    if (result) return result;
    // errno is read here, so the check has to follow the failed call directly. With ownMessage an
    // errno of 0 returns false without raising.
    const int code = errno;
    if (ownMessage) {
        if (code == 0) return result;
        throw EOSError(Sys::OSErrorText(code), code);
    }
    RaiseLastOSError(code);
}

void InvalidPointerError() { throw EInvalidPointer("Invalid pointer operation!"); }

// ---- Numbers

std::string FloatToStrUS(double value) { return FloatToStr(value); }

// The special words are tried only after the number syntax has failed, and must match exactly:
// "INF" is accepted, "inf" and "+INF" raise. errorAt still holds the index from the failed parse.
double StrToFloatUS(std::string_view text) {
    double v = 0;
    std::size_t errorAt = 0;
    if (ParseFloatUS(text, v, errorAt)) return v;
    if (text == "NAN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "INF") return std::numeric_limits<double>::infinity();
    if (text == "-INF") return -std::numeric_limits<double>::infinity();
    FloatConvertError(text, errorAt);
}

Currency StrToCurrUS(std::string_view text) {
    const std::size_t errorAt = NumberSyntaxError(text);
    if (errorAt != std::string_view::npos) FloatConvertError(text, errorAt);
    // Read exactly in decimal, so that large amounts keep every digit: digits * 10^exponent.
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    const bool negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    std::string digits;
    long exponent = 0;
    bool fraction = false;
    std::size_t i = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            fraction = true;
            continue;
        }
        // Leading zeros are dropped but still move the exponent after the point: "0.05" gives
        // digits "5" and exponent -2.
        if (digits.empty() && s[i] == '0') {
            if (fraction) --exponent;
            continue;
        }
        digits += s[i];
        if (fraction) --exponent;
    }
    if (i < s.size()) {
        long e = 0;
        // from_chars reads "-" but not "+", so a plus sign is stepped over. s[i + 1] exists
        // because the syntax check demands a digit after the "e".
        std::from_chars(s.data() + i + 1 + (s[i + 1] == '+'), s.data() + s.size(), e);
        exponent += e;
    }
    const auto overflow = []() -> Currency { throw EOverflow("Floating point overflow"); };
    // Currency holds ten-thousandths. "12.34565" gives digits "1234565" and exponent -5, so shift
    // is -1 and the first 6 digits, 123456, form the scaled value.
    const long shift = exponent + 4; // scaled = digits * 10^shift
    const long intDigits = static_cast<long>(digits.size()) + shift; // digits before the scaled point
    // Below 0 the amount is under a tenth of the smallest unit and rounds to 0. At exactly 0 the
    // rounding still decides: "0.00006" becomes 0.0001.
    if (digits.empty() || intDigits < 0) return Currency{0};
    // The first digit is not 0, so 20 digits always exceed the 19-digit INT64_MAX. The limit also
    // keeps the 128-bit sum below from overflowing.
    if (intDigits > 19) return overflow();
    __int128 value = 0;
    for (long k = 0; k < intDigits; ++k)
        value = value * 10 + (k < static_cast<long>(digits.size()) ? digits[static_cast<std::size_t>(k)] - '0' : 0);
    // Round half to even at the fourth decimal: the first dropped digit and whether any other follows.
    if (intDigits < static_cast<long>(digits.size())) {
        // In "12.34565" the dropped digit is 5 with nothing after it and 123456 is even, so the
        // result stays 12.3456; "12.34575" goes up to 12.3458.
        const int first = digits[static_cast<std::size_t>(intDigits)] - '0';
        const bool sticky =
            digits.find_first_not_of('0', static_cast<std::size_t>(intDigits) + 1) != std::string::npos;
        if (first > 5 || (first == 5 && (sticky || (value & 1)))) ++value;
    }
    // Tested after rounding, which can push the value over the limit, and before the sign, so
    // 922337203685477.5807 bounds both directions.
    if (value > static_cast<__int128>(INT64_MAX)) return overflow();
    return Currency{static_cast<std::int64_t>(negative ? -value : value)};
}

// Texts out of range take the default too, since they raise the same EConvertError; "INF" and
// "NAN" are still converted.
double StrToFloatUSdef(std::string_view text, double defaultValue) {
    try {
        return StrToFloatUS(text);
    } catch (const EConvertError&) {
        return defaultValue;
    }
}

// ---- Variants

Variant StrToVarArray(const std::string& text, std::string_view delimiters) {
    // The result takes three forms: Null for an empty text, the whole text unsplit when there is
    // one word, else an array from 0. ExtractWord counts from 1, hence i + 1.
    if (text.empty()) return Null();
    const int count = QblStrings::WordCount(text, delimiters);
    if (count == 1) return Variant(text);
    Variant result = VarArrayCreate({0, count - 1}, varVariant);
    for (int i = 0; i < count; ++i) result.PutElement(i, Variant(QblStrings::ExtractWord(i + 1, text, delimiters)));
    return result;
}

// Each array element is preceded by a blank, so 1 and 2 give " [1] [2]", while a single value
// gives "[1]" without one.
std::string VarArrayToStr(const Variant& v) {
    if (!v.IsArray()) return "[" + VarToStr(v) + "]";
    std::string result;
    for (int i = VarArrayLowBound(v, 1), high = VarArrayHighBound(v, 1); i <= high; ++i)
        result += " [" + VarToStr(v.GetElement(i)) + "]";
    return result;
}

bool IsArray(const Variant& v) { return VarIsArray(v); }

// Dimensions count from 1 and both bounds are inclusive: bounds 2 to 5 give 4.
int GetVarSize(const Variant& v, int dimension) {
    return VarArrayHighBound(v, dimension) - VarArrayLowBound(v, dimension) + 1;
}

namespace {

// Two arrays: the bounds of each dimension (a lower low bound, then a lower high bound, is less), then the
// elements in index order by value; the first that differs decides. Arrays of different dimension counts
// are not equal.
TVariantRelationship ArrayRelation(const Variant& a, const Variant& b) {
    // The bounds of the shared dimensions are compared before the dimension counts, so arrays of
    // different counts can still come out as less or greater when those bounds differ.
    const int dims = std::min(VarArrayDimCount(a), VarArrayDimCount(b));
    std::vector<int> low(static_cast<std::size_t>(dims)), high(low.size());
    for (int d = 1; d <= dims; ++d) {
        const int la = VarArrayLowBound(a, d), lb = VarArrayLowBound(b, d);
        if (la != lb) return la < lb ? vrLessThan : vrGreaterThan;
        const int ha = VarArrayHighBound(a, d), hb = VarArrayHighBound(b, d);
        if (ha != hb) return ha < hb ? vrLessThan : vrGreaterThan;
        low[static_cast<std::size_t>(d) - 1] = la;
        high[static_cast<std::size_t>(d) - 1] = ha;
    }
    if (VarArrayDimCount(a) != VarArrayDimCount(b)) return vrNotEqual;
    for (int d = 0; d < dims; ++d)
        if (high[static_cast<std::size_t>(d)] < low[static_cast<std::size_t>(d)]) return vrEqual; // no elements
    // Walk every index, the first dimension fastest.
    std::vector<int> index = low;
    for (;;) {
        // Called with both flags off, so an element that is itself an array gives vrNotEqual and
        // ends the walk.
        const TVariantRelationship r = VarCompare(a.GetElement(index), b.GetElement(index), false, false);
        if (r != vrEqual) return r;
        // Advances like an odometer: indexes at their high bound return to the low one and the
        // next is raised. Bounds 0..1 and 0..2 run (0,0), (1,0), (0,1) and so on. When every index
        // has wrapped, all elements were equal.
        std::size_t k = 0;
        while (k < index.size() && index[k] == high[k]) index[k] = low[k], ++k;
        if (k == index.size()) return vrEqual;
        ++index[k];
    }
}

TVariantRelationship InterfaceOrValueRelation(const Variant& a, const Variant& b, bool compareInterfaces) {
    if (compareInterfaces) {
        if (!IsInterfaceVariant(a)) return ValueRelation(a, b);
        if (!IsInterfaceVariant(b)) return vrNotEqual;
        try {
            Intf<IInterface> x = Supports<IInterface>(a.AsInterface());
            Intf<IInterface> y = Supports<IInterface>(b.AsInterface());
            // Two null interfaces are not equal here, because x must be set.
            return x && x == y ? vrEqual : vrNotEqual;
        } catch (const EVariantError&) {
            return vrNotEqual;
        }
    }
    return ValueRelation(a, b);
}

} // namespace

// With compareArrays off an array is not equal to anything, itself included, as ValueRelation
// refuses arrays.
TVariantRelationship VarCompare(const Variant& a, const Variant& b, bool compareInterfaces, bool compareArrays) {
    if (compareArrays && (a.IsArray() || b.IsArray())) {
        if (!a.IsArray() || !b.IsArray()) return vrNotEqual;
        return ArrayRelation(a, b);
    }
    return InterfaceOrValueRelation(a, b, compareInterfaces);
}

// -1 stands for both less and not equal, so swapping the arguments can give -1 each time; do not
// use it as a sort order for values that may not compare.
int VarCompareInt(const Variant& a, const Variant& b, bool compareInterfaces, bool compareArrays) {
    switch (VarCompare(a, b, compareInterfaces, compareArrays)) {
    case vrEqual:
        return 0;
    case vrGreaterThan:
        return 1;
    default:
        return -1;
    }
}

// The types must match as well: an integer 1 and a floating-point 1.0 are not the same value,
// though VarCompare finds them equal.
bool VarIsSameValue(const Variant& a, const Variant& b, bool compareInterfaces, bool compareArrays) {
    return a.VarType() == b.VarType() && VarCompare(a, b, compareInterfaces, compareArrays) == vrEqual;
}

// ---- Starting programs

std::uint32_t WinExec32(const std::string& application, const std::string& commandLine, std::uint16_t,
                        bool wait, const std::string& folder) {
    std::uint32_t code = 0;
    try {
        SpawnAndFinish(application, commandLine, wait, folder, code);
    } catch (Exception& e) {
        // The message is extended in the caught object itself, and the bare throw passes on that
        // same object, so callers can still catch its concrete type.
        e.SetMessage(e.Message() + "\r\nApplication: " + application + "\r\nCommandline: " + commandLine);
        throw;
    }
    return code;
}

std::uint32_t WinExecAndWait32(const std::string& application, const std::string& commandLine, std::uint16_t show,
                               const std::string& folder) {
    return WinExec32(application, commandLine, show, true, folder);
}

std::string WinExecErrorText(int result) {
    switch (result) {
    case 0: return "Out Of Memory";
    case 3: return "Path Not Found";
    case 5: return "Sharing Violation";
    case 6: return "Library/Segment Error";
    case 8: return "Out of Memory";
    case 10:
    case 15: return "Incorrect Windows Version";
    case 11: return "Invalid File";
    case 12:
    case 13: return "Incorrect DOS Version";
    case 14: return "No Association for File Type";
    case 16: return "Program Already Running";
    case 19: return "File is Compressed";
    case 20: return "Invalid DLL";
    case 21: return "Program Requires 32-bit Extensions";
    default: return "File Not Found";
    }
}

std::uint32_t WinExecAndWait(const std::string& commandLine, std::uint16_t) {
    Sys::SpawnRequest r;
    r.Argv = Sys::SplitCommandLine(commandLine);
    try {
        const pid_t pid = Sys::Spawn(r);
        Sys::ReapInBackground(pid);
        // The process id is raised to at least 32, which keeps it above the codes named in
        // WinExecErrorText. The program's exit code is not awaited.
        return static_cast<std::uint32_t>(std::max<pid_t>(pid, 32));
    } catch (const EOSError& e) {
        // Maps the system's error to a code that WinExecErrorText knows; 2 has no case there and
        // yields the default "File Not Found".
        int result;
        switch (e.ErrorCode) {
        case ENOMEM: result = 8; break;
        case ENOTDIR: result = 3; break;
        case EACCES:
        case ETXTBSY: result = 5; break;
        case ENOEXEC: result = 11; break;
        default: result = 2; break;
        }
        throw Exception("Error running program " + commandLine + "\r\nMessage: " + WinExecErrorText(result));
    }
}

void DOSCmd(const std::string& commandLine, TWindowState state, bool wait) {
    RaiseExitCode(WinExec32("", commandLine, ShowValue(state), wait, ""), commandLine);
}

void DOSCmdFmt(TWindowState state, bool wait, const char* format, ...) {
    va_list args, copy;
    va_start(args, format);
    // The first vsnprintf, which only measures, uses up its argument list, so it gets a copy and
    // args stays fresh for the second.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // One byte more than the text holds the closing zero that vsnprintf writes; the resize below
    // cuts it off. A failed or empty format leaves an empty command.
    std::string command(n > 0 ? static_cast<std::size_t>(n) + 1 : 1, '\0');
    if (n > 0) std::vsnprintf(command.data(), command.size(), format, args);
    va_end(args);
    command.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    DOSCmd(command, state, wait);
}

void ExecFileEM(const std::string& folder, const std::string& file, const std::string& parameters,
                TWindowState state, bool wait) {
    // The program is quoted, so that a folder with blanks stays one argument.
    const std::string program = folder.empty() ? file : detail::WithTrailingDelimiter(folder) + file;
    // Only the program is quoted. The parameters are split again later, so the caller has to quote
    // an argument that contains blanks.
    const std::string commandLine = Sys::QuoteArgument(program) + " " + parameters;
    RaiseExitCode(WinExec32("", commandLine, ShowValue(state), wait, ""), commandLine);
}

// Only soExecute uses the parameters; file becomes argument 0 unsplit, so blanks in it are
// harmless. The other operations hand the file to xdg-open. A failed start raises out of Spawn,
// but the exit code is not reported.
void ShellExecute(TseOperation operation, const std::string& file, const std::string& parameters) {
    Sys::SpawnRequest r;
    if (operation == TseOperation::soExecute) {
        r.Argv = Sys::SplitCommandLine(parameters);
        r.Argv.insert(r.Argv.begin(), file);
    } else {
        r.Argv = {"xdg-open", file};
    }
    Sys::ReapInBackground(Sys::Spawn(r));
}

void RemoveConsole() {}

// ---- Clipboard

std::string GetDataFromClipboard(std::uint32_t format) {
    TClipboardStore& c = Clipboard();
    std::unique_lock<std::mutex> g(c.Lock);
    if (c.Provider.Get) {
        // The function is copied and the lock released before the call, since the mutex is not
        // recursive and a provider may use the clipboard routines itself.
        auto get = c.Provider.Get;
        g.unlock();
        return get(format);
    }
    auto it = c.Local.find(format);
    // A format never saved and one saved with empty data look the same to the caller.
    return it == c.Local.end() ? std::string() : it->second;
}

void SaveDataToClipboard(std::uint32_t format, const std::string& data) {
    TClipboardStore& c = Clipboard();
    std::unique_lock<std::mutex> g(c.Lock);
    if (c.Provider.Set) {
        auto set = c.Provider.Set;
        g.unlock();
        set(format, data);
        return;
    }
    // Replaces the data of this format only; other formats keep theirs.
    c.Local[format] = data;
}

// Data already in Local is not passed to the new provider, and is out of reach while that provider
// has a Get. A call that copied the old function earlier may still be running it after this
// returns.
void SetClipboardProvider(TClipboardProvider provider) {
    TClipboardStore& c = Clipboard();
    std::lock_guard<std::mutex> g(c.Lock);
    c.Provider = std::move(provider);
}

} // namespace QblMisc

} // namespace BaseRuntime
