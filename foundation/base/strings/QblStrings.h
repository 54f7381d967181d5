#pragma once
// The string toolbox of the whole system: free routines over UTF-8 text, a growable text builder and a
// wildcard matcher. Text positions are 1-based with 0 for "not found"; GetStringIndex alone gives a 0-based
// index with -1 for "not found". The routines keep no state and may run on any thread.
//
// Three case rules occur, and each routine names its own: exact (byte comparison), ASCII-only folding (only
// a-z and A-Z fold) and locale folding (Unicode simple case mapping, which also folds accented letters).

#include "platform/rtl/Object.h"

#include <bitset>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Rtl {
class TStrings;
}

namespace BaseRuntime {

using TStringArray = std::vector<std::string>;
using TByteDynArray = std::vector<std::uint8_t>;

// A set of 8-bit characters.
class TCharSet {
public:
    TCharSet() = default;
    TCharSet(std::initializer_list<unsigned char> chars) {
        for (unsigned char c : chars) FBits.set(c);
    }
    // Every character of the text.
    static TCharSet Of(std::string_view chars) {
        TCharSet s;
        for (char c : chars) s.Include(c);
        return s;
    }
    static TCharSet Range(unsigned char first, unsigned char last) {
        TCharSet s;
        for (unsigned c = first; c <= last; ++c) s.FBits.set(c);
        return s;
    }
    bool Contains(char c) const { return FBits.test(static_cast<unsigned char>(c)); }
    bool Contains(unsigned char c) const { return FBits.test(c); }
    void Include(char c) { FBits.set(static_cast<unsigned char>(c)); }
    void Exclude(char c) { FBits.reset(static_cast<unsigned char>(c)); }
    bool Empty() const { return FBits.none(); }
    TCharSet operator+(const TCharSet& o) const { return TCharSet(FBits | o.FBits); }
    TCharSet operator-(const TCharSet& o) const { return TCharSet(FBits & ~o.FBits); }
    TCharSet& operator+=(const TCharSet& o) {
        FBits |= o.FBits;
        return *this;
    }
    friend bool operator==(const TCharSet&, const TCharSet&) = default;
    // The members in code order.
    std::string Members() const {
        std::string s;
        for (unsigned c = 0; c < 256; ++c)
            if (FBits.test(c)) s += static_cast<char>(c);
        return s;
    }

private:
    explicit TCharSet(std::bitset<256> bits) : FBits(bits) {}
    std::bitset<256> FBits;
};

enum class TCapType { ctNone = 0, ctUpper = 1, ctLower = 2, ctMixedCaps = 3, ctFirstCaps = 4 };
enum class TTabType { ttFixed = 0, ttAbsolute = 1 };

// Replacement callbacks of ReplaceTags: the tag text (without its brackets) and the caller's data give the
// replacement.
using TTagReplaceFunc = std::function<std::string(const std::string& tag, void* userData)>;

namespace QblStrings {

// Word delimiter sets of FirstCaps (A) and MixedCaps (B).
const TCharSet& WordDelimitersA();
const TCharSet& WordDelimitersB();

// ---- Searching and comparing

// 1-based position of the first occurrence of c, scanning up to the first NUL; 0 when absent or when c is NUL.
// A negative length stands for the text's own length; with `sorted` the text is taken as sorted ascending and
// characters below its first or above its character at `length` give 0 at once.
int CharPos(char c, std::string_view text, int length, bool sorted);
bool FindChar(std::string_view text, char c);
bool StartMatch(std::string_view start, std::string_view text);
bool StringsMatch(std::string_view text, std::string_view mask, char wild);
int PosR(std::string_view sub, std::string_view text);
int GetStringIndex(std::string_view text, const TStringArray& strings, bool caseSensitive);
bool InStringSet(std::string_view text, const TStringArray& strings, bool caseSensitive);
bool AnyStringInSet(std::string_view text, const TStringArray& strings);
bool ContainsAllChars(std::string_view text, std::string_view chars);
bool ContainsAnyChar(std::string_view text, std::string_view chars);
int CharCount(std::string_view text, char c);
std::vector<std::uint32_t> CharCount(std::string_view text, std::string_view chars);
int WordCount(std::string_view text, std::string_view delimiters);
bool WordPosition(int n, std::string_view text, std::string_view delimiters, int& position);
std::string ExtractWord(int n, std::string_view text, std::string_view delimiters);
bool IsUpper(std::string_view text);
bool IsTrue(std::string_view text);
std::string MaxStr(const std::string& a, const std::string& b);
std::string MinStr(const std::string& a, const std::string& b);
std::string Iif(bool condition, const std::string& a, const std::string& b);

// ---- Cutting and parsing (case-sensitive: exact search; otherwise locale-folded search)

std::string Before(std::string_view text, std::string_view sub, bool caseSensitive);
std::string After(std::string_view text, std::string_view sub, bool caseSensitive);
std::string BeforeR(std::string_view text, std::string_view sub, bool caseSensitive);
std::string AfterR(std::string_view text, std::string_view sub, bool caseSensitive);
// Takes the field before the first delimiter off the front of `text`: returns it and leaves the rest in `text`.
std::string Parse(std::string& text, std::string_view delimiter, bool trim, bool caseSensitive);
std::string ParseL(std::string& text, std::string_view delimiter, bool trim, bool caseSensitive);
std::string ParsePrimL(std::string& text, std::string_view delimiter, bool trim, bool caseSensitive);
// The mirror: returns the field after the last delimiter and leaves what stands before it.
std::string ParseR(std::string& text, std::string_view delimiter, bool trim, bool caseSensitive);
// Parse on a length-limited text (at most 255 characters): the rest is cut to `maxLength`.
std::string ParseS(std::string& text, int maxLength, std::string_view delimiter, bool trim, bool caseSensitive);
std::string ParsePrimS(std::string& text, int maxLength, std::string_view delimiter, bool trim, bool caseSensitive);
TStringArray StringToArray(std::string_view text, char delimiter, bool trim);
std::string Join(const std::string& first, const std::string& second, std::string_view separator, int maxLength);
std::string ConcatStrings(const TStringArray& strings, std::string_view separator, bool skipEmpty);
std::string WrapLine(std::string_view text, std::string& rest, int maxLength, const TCharSet& breakChars,
                     std::string_view lineBreak);

// ---- Case, padding and alignment

char AnsiUpcase(char c);           // one byte: ASCII letters only (other bytes are parts of characters)
char32_t AnsiUpcase(char32_t c);   // one character: locale upper case
std::string Caps(std::string_view text);
std::string FirstCaps(std::string_view text);
std::string MixedCaps(std::string_view text);
std::string Capitalize(std::string_view text, TCapType capType);
TCapType StrToCapType(std::string_view text);
std::string Space(int n);
std::string Pad(std::string_view text, int width);
std::string PadCh(std::string_view text, char c, int width);
std::string LeftPad(std::string_view text, int width);
std::string LeftPadCh(std::string_view text, char c, int width);
std::string Center(std::string_view text, int width);
std::string Extend(std::string_view text, int width);
std::string LeftExtend(std::string_view text, int width);
std::string Align(std::string_view text, std::int16_t width, char alignment);
std::string TrimChLeft(std::string_view text, char c);
std::string TrimChRight(std::string_view text, char c);
std::string Detab(std::string_view text, std::uint8_t tabSize, TTabType tabType);

// ---- Replacing

std::string ReplaceString(std::string_view text, std::string_view oldText, std::string_view newText,
                          bool caseSensitive);
std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText);
std::string ReplaceCharsAtPos(std::string_view text, int position, int count, std::string_view newText);
std::string ReplaceChars(std::string& text, char oldChar, char newChar);
std::string ReplaceMappedChars(std::string_view text, std::string_view fromChars, std::string_view toChars);
std::string StripChars(std::string_view text, const TCharSet& chars);
std::string MergeNumber(std::string_view text, long long number);
std::string ReplaceTags(std::string_view text, char openChar, char closeChar, const TTagReplaceFunc& callback,
                        void* userData = nullptr);
std::string ReplaceTags(std::string_view text, std::string_view openTag, std::string_view closeTag,
                        const TTagReplaceFunc& callback, bool caseSensitive, bool useLocale, void* userData = nullptr);

// ---- Hexadecimal and identifiers

std::string HexDump(const void* buffer, int count, bool spaced);
std::string HexDump(const TByteDynArray& bytes, bool spaced);
// One character per byte; bytes below 32 and the bytes 127 and 255 show as "."; the bytes 128 to 254 show as
// the Latin-1 character of that code (UTF-8 encoded). More than 32768 bytes raise ERangeError.
std::string HexToAscii(const void* buffer, int count);
std::string HexToAscii(const TByteDynArray& bytes);
TByteDynArray HexStrToByteDynArray(std::string_view text);
void CreateGUID(Rtl::TGUID& guid);
std::string CreateGUIDStr();
std::string GUIDToStr(const Rtl::TGUID& guid);
Rtl::TGUID StrToGUID(std::string_view text);
std::string FormatInt(std::uint32_t value);

// ---- Files, environment, arrays (paths accept "\" and "/" as separators)

std::string DefaultExtension(std::string_view fileName, std::string_view ext);
std::string DefaultFileExt(std::string_view fileName, std::string_view ext);
std::string JustName(std::string_view path);
std::string RemoveExtension(std::string_view text);
std::string RemoveBackslash(std::string_view text);
// Searches the folders of the list (separated by ";" or ":") for the file; its full name, or empty.
std::string SearchOnPath(std::string_view folders, std::string_view fileName);
// Clears the list and adds every NAME=value entry of the process environment, in order.
void GetEnvironmentStrings(Rtl::TStrings* list);
// An absent list gives an empty array.
TStringArray StringsToArray(const Rtl::TStrings* list);
// Nothing when the list is absent; clears it first when `clear` is set.
void ArrayToStrings(const TStringArray& strings, Rtl::TStrings* list, bool clear);

// ---- In place on NUL-terminated buffers (0-based positions). The caller names the buffer's capacity in
// bytes, terminator included; a result that would not fit raises ERangeError and leaves the buffer unchanged.

char* ZFirstCaps(char* buffer);
char* ZReplaceCharsAtPos(char* buffer, std::size_t capacity, int position, int count, std::string_view newText);
char* ZReplaceAll(char* buffer, std::size_t capacity, std::string_view oldText, std::string_view newText);
// Over a buffer of `length` bytes that may hold NUL bytes; `length` is updated as replacements change it.
char* ZReplaceBuf(char* buffer, std::size_t capacity, std::string_view oldText, std::string_view newText,
                  int& length);
char* ZReplaceAllSafe(char* dest, std::size_t capacity, const char* source, std::string_view oldText,
                      std::string_view newText);

} // namespace QblStrings

// A growable text builder: appends many pieces without reallocating on every call.
class TQblFastString {
public:
    TQblFastString() = default;
    explicit TQblFastString(std::string_view text, int capacity = -1) { Initialize(text, capacity); }

    void Initialize(std::string_view text, int capacity = -1);
    void Add(std::string_view text);
    // printf-style; numbers use "." whatever the locale. Output beyond 4094 characters may be cut when the
    // builder is not empty.
    void AddFmt(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AddFmtV(const char* format, va_list args);
    void FastReplace(char c, std::string_view replacement);
    // `chars[k]` is replaced by `replacements[k]`.
    void FastReplace(std::string_view chars, const TStringArray& replacements);
    const std::string& GetText();
    int Length() const { return FLength; }
    int Capacity() const { return static_cast<int>(FBuffer.size()); }

private:
    std::string FBuffer;    // its size is the capacity
    std::int32_t FLength = 0;
};

// Case-insensitive wildcard matching ("*" any run, "?" one character) without backtracking: after a "*" the
// match continues behind the first occurrence of the next literal character.
class TWildCardMatcher : public Rtl::TObject {
    TN_CLASS(TWildCardMatcher, Rtl::TObject)
public:
    TWildCardMatcher() = default;
    void SetMask(const std::string& mask);
    void SetTarget(const std::string& target);
    const std::string& Mask() const { return FMask; }
    const std::string& Target() const { return FTarget; }
    bool Matched() const { return FResult; }
    bool Rematch(const std::string& mask, const std::string& target);
    static bool Match(const std::string& mask, const std::string& target);

private:
    void Evaluate();
    bool MatchMask();
    bool MatchAsterix();
    bool MatchQuestionMark();
    bool MatchCharacters();
    void FindNextWildCharPos();

    std::string FMask, FTarget;
    std::u32string FUpMask, FUpTarget; // upper-cased, one element per character
    int FMaskLen = 0, FTargetLen = 0;
    int FMaskPos = 1, FTargetPos = 1;  // 1-based
    int FWildPos = 0;
    char32_t FWildChar = 0;
    bool FResult = false;
};

} // namespace BaseRuntime
