/*
 * Takes script text apart and puts it together again: a chain of names at the end of a text
 * becomes a list, and an argument list becomes entries or is written out from them. No state is
 * kept between calls.
 */
#include "service/workbench/scripting/CodeParser.h"

namespace CommandWorkbench {

namespace {

bool InIdentifierChain(char c) {
    // A plain char may be signed; bytes from 0x80 up would then be negative and fail the last
    // comparison.
    const auto u = static_cast<unsigned char>(c);
    // Bytes of UTF-8 sequences belong to national letters.
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == '.' ||
           u >= 0x80;
}

std::string TrimChar(std::string_view text, char c) {
    if (text.size() < 2) return std::string(text);
    // Each end is looked at by itself, so a text with the character at one end loses just that
    // one.
    if (text.front() == c) text.remove_prefix(1);
    if (!text.empty() && text.back() == c) text.remove_suffix(1);
    return std::string(text);
}

} // namespace

Rtl::TOwned<Rtl::TStringList> TCodeParser::ParseMethod(std::string_view text) {
    auto list = Rtl::NewOwned<Rtl::TStringList>();
    std::size_t start = text.size();
    while (start > 0 && InIdentifierChain(text[start - 1])) --start;
    if (start == text.size()) return list;
    const std::string_view tail = text.substr(start);
    std::size_t from = 0;
    for (;;) {
        // A full stop at the end gives an empty last entry: "Ctrl." becomes "Ctrl" and "".
        const std::size_t dot = tail.find('.', from);
        list->Add(std::string(tail.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from)));
        if (dot == std::string_view::npos) break;
        from = dot + 1;
    }
    return list;
}

bool TCodeParser::RemoveSuffix(Rtl::TStrings& list, std::string_view suffix) {
    if (list.Count() == 0 || suffix.empty()) return false;
    const int last = list.Count() - 1;
    const std::string entry = list.Strings(last);
    // For the entry "OnOn" and the suffix "On" the first find is at 0, and 0 + 2 is not 4, so
    // nothing is cut.
    const std::size_t at = entry.find(suffix);
    if (at == std::string::npos || at + suffix.size() != entry.size()) return false;
    list.SetStrings(last, entry.substr(0, at));
    return true;
}

std::int32_t TCodeParser::ParseArguments(std::string_view text, Rtl::TStrings& list) {
    const std::size_t close = text.find(')');
    if (close == std::string_view::npos || close == 0) return 1;
    // The caller's separators are put back after the split.
    const char delimiter = list.Delimiter(), quote = list.QuoteChar();
    list.SetDelimiter(',');
    list.SetQuoteChar('\'');
    list.SetDelimitedText(text.substr(1, close - 1));
    list.SetDelimiter(delimiter);
    list.SetQuoteChar(quote);
    // For "(1, 2)" the parenthesis has index 5, so the answer is 6.
    return static_cast<std::int32_t>(close + 1);
}

std::string TCodeParser::FormatArguments(const Rtl::TStrings& list) {
    // An empty list gives "()".
    std::string text = "(";
    for (int i = 0; i < list.Count(); ++i) {
        if (i > 0) text += ", ";
        text += list.Strings(i);
    }
    return text + ")";
}

std::string TCodeParser::TrimApostrophe(std::string_view text) { return TrimChar(text, '\''); }
std::string TCodeParser::TrimQuota(std::string_view text) { return TrimChar(text, '"'); }

} // namespace CommandWorkbench
