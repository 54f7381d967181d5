#pragma once
// Unit StringManipulation: instrument command texts with a fixed decimal point (FormatFix), reply texts parsed
// by a small format language into typed variables (Extract, ExtractFix), separator-delimited texts, message
// templates with numbered or sequential placeholders, and a reversible scrambler for short texts.
//
// The scrambler (EncryptString, DecryptString and the password helpers on them) only hides a text from a casual
// look: anyone with the program can undo it. It is no protection; passwords are never kept with it.
//
// All functions are stateless apart from the process-wide decimal separator of the locale, which FormatFix,
// Extract and SaveStrToFloat read.

#include "platform/core/Format.h"
#include "platform/rtl/Exceptions.h"

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Rtl {
class TStrings;
}

namespace CXControls {

namespace StringManipulation {

// The locale's decimal separator: the user's numeric locale when the library loads; tests and programs may set
// it for the whole process.
char LocaleDecimalSeparator();
void SetLocaleDecimalSeparator(char separator);

using TCharSet = std::bitset<256>;
TCharSet CharSet(std::string_view chars);

// The messages of the conversion errors (EConvertError).
namespace Messages {
inline constexpr const char* InvalidIdentifier = "Invalid Identifier %s in format string";
inline constexpr const char* MoreParamsThanTargets = "More parameter in the string as in the parameter array";
inline constexpr const char* MoreFormatThanData = "More parameter in the format string as in the data string";
inline constexpr const char* MoreSubstrings = "More substrings in the source string as in the passed array";
inline constexpr const char* NoInteger = "'%s' contains not a valid Integer";
inline constexpr const char* NoFixFloat = "'%s' is not a valid floating point value with a DecimalSeparator='.'";
inline constexpr const char* WrongTarget = "Parameter %d does not take the value of %s";
} // namespace Messages

// ---- Fixed decimal point

// Core::Format of the arguments, then every character equal to the locale's decimal separator, anywhere in the
// text (string arguments too), replaced by ".".
std::string FormatFix(std::string_view format, std::initializer_list<Core::TFormatArg> args);
std::string FormatFix(std::string_view format, const std::vector<Core::TFormatArg>& args);
// A decimal number with "." whatever the locale (sign, digits, "." and digits, exponent), blanks around allowed.
long double StrToExtFix(std::string_view s);
// The locale's float conversion after the first of . , ; : ! ? ^ / | @ # - (when the text lacks the locale's
// separator) has become that separator.
double SaveStrToFloat(std::string_view s);
// The locale's float conversion: the locale's separator, no other; raises EConvertError.
double LocaleStrToFloat(std::string_view s);

// ---- Parsing by format

// A variable that a conversion of the format writes into: "%d" a 32-bit integer, "%s" a string, "%o" a string
// of at most 255 characters (ShortStr), "%f" and "%e" an extended float. A conversion into a variable of another
// kind raises EConvertError instead of writing.
class TExtractTarget {
public:
    enum TKind { tkInteger, tkString, tkShortString, tkExtended };
    TExtractTarget(std::int32_t& v) : FKind(tkInteger), FPtr(&v) {}
    TExtractTarget(std::string& v) : FKind(tkString), FPtr(&v) {}
    TExtractTarget(long double& v) : FKind(tkExtended), FPtr(&v) {}
    static TExtractTarget ShortStr(std::string& v) { return TExtractTarget(tkShortString, &v); }
    TKind Kind() const { return FKind; }
    void* Ptr() const { return FPtr; }

private:
    TExtractTarget(TKind kind, void* ptr) : FKind(kind), FPtr(ptr) {}
    TKind FKind;
    void* FPtr;
};
using TExtractTargets = std::span<const TExtractTarget>;

// Parse s by format into the targets (the highest index is targets.size() - 1). Extract reads "%f"/"%e" with the
// locale's separator, ExtractFix with ".". Values converted before a failure stay written.
void Extract(std::string_view s, std::string_view format, TExtractTargets targets);
void ExtractFix(std::string_view s, std::string_view format, TExtractTargets targets);
inline void Extract(std::string_view s, std::string_view format, std::initializer_list<TExtractTarget> targets) {
    Extract(s, format, TExtractTargets(targets.begin(), targets.size()));
}
inline void ExtractFix(std::string_view s, std::string_view format, std::initializer_list<TExtractTarget> targets) {
    ExtractFix(s, format, TExtractTargets(targets.begin(), targets.size()));
}
// The first integer anywhere in s (a "-" directly before its digits counts).
std::int32_t StrToIntSave(std::string_view s);

// ---- Characters (positions from 1; 0 for none)

int CharPos(std::string_view s, const TCharSet& chars, int start);
int ReplaceChar(std::string& s, char oldChar, char newChar);
int ReplaceChars(std::string& s, const TCharSet& chars, char newChar);
std::string DeleteChar(std::string_view s, char c);
std::string TrimEx(std::string_view s, const TCharSet& chars);

// ---- Separator-delimited texts

int GetNrOfStrConcated(std::string_view s, std::string_view sep);
std::string GetLeftSubString(std::string_view s, std::string_view sep);
std::string CutLeftSubString(std::string& s, std::string_view sep);
std::string GetNthSubString(std::string_view s, std::string_view sep, int n);
void TrimLeftSubStrings(std::string& s, std::string_view sep, int n);
void TrimRightSubStrings(std::string& s, std::string_view sep, int n);
// Return the number of parts stored; a part beyond the last slot raises MoreSubstrings.
int DismantleConcatedStr(std::string_view s, std::string_view sep, std::span<std::string> parts);
int DismantleConcatedInts(std::string_view s, std::string_view sep, std::span<std::int32_t> ints);
int ConcatedStrToStringList(std::string_view s, std::string_view sep, Rtl::TStrings* list);
// The lines joined by carriage return and line feed, without a final line break.
std::string StringListToString(const Rtl::TStrings* list);
std::string GetLastLineFromListText(std::string_view text);

// ---- Templates: "%s", "%:s", "%2s", "%2:s" (any case of the s)

void FindFormatSequence(std::string_view s, int start, int& seqPos, int& seqLen, int& index);
std::string FormatFromList(std::string_view format, const Rtl::TStrings* list, bool appendUnused);
std::string FormatFromListText(std::string_view format, std::string_view listText, bool appendUnused);
std::string FormatFromStringArray(std::string_view format, std::span<const std::string> strings);

// ---- The reversible scrambler (no protection, see above)

void EncryptString(std::string& s, std::string_view key, int len, bool randomFill);
bool DecryptString(std::string& s, std::string_view key);
std::string CryptPW(std::string_view name, std::string_view text);
std::string DeCryptPW(std::string_view name, std::string_view scrambled);
bool ComparePW(std::string_view name, std::string_view a, std::string_view b);

} // namespace StringManipulation
} // namespace CXControls
