/*
 * Scans language XML text and fills the model from the attributes of a few known elements;
 * character data is passed over. XMLParseLanguage limits the range and starts Parse, which finds
 * each tag, hands its attributes to ProcessElement and calls itself on the content. An element is
 * processed before its content, so the title and set name it leaves in the context are there for
 * the elements inside. Positions count from 1 and ranges include both ends. A syntax error goes to
 * Fail and ends the scan; what was added before stays.
 */
#include "service/framework/localisation/XMLObject.h"

#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"

#include <vector>

namespace LanguageKit {

namespace {

bool IsTagChar(char c) { return cTagChars.find(c) != std::string_view::npos; }

// The text after "=" as a double-quoted string, a doubled quote standing for one; no opening quote reads empty.
std::string QuotedValue(std::string_view text) {
    std::string value;
    if (text.empty() || text[0] != '"') return value;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            value += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            value += '"';
            ++i;
        } else {
            break;
        }
    }
    return value;
}

struct Attribute {
    std::string Name;
    std::string Value;
};

// Split at spaces outside quotes; each piece is name "=" value, a piece without "=" outside quotes is skipped.
std::vector<Attribute> ReadAttributes(std::string_view list) {
    std::vector<Attribute> result;
    auto take = [&](std::string_view piece) {
        bool quoted = false;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] == '"') quoted = !quoted;
            else if (piece[i] == '=' && !quoted) {
                result.push_back({std::string(piece.substr(0, i)), QuotedValue(piece.substr(i + 1))});
                return;
            }
        }
    };
    // A doubled quote flips the state twice and so does not end the value. Since a space outside
    // quotes ends a piece, name, "=" and value must touch.
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == '"') quoted = !quoted;
        else if (list[i] == ' ' && !quoted) {
            take(list.substr(start, i - start));
            start = i + 1;
        }
    }
    take(list.substr(start));
    return result;
}

} // namespace

// Gives the position of the first match outside double quotes that ends within the range, or 0. In
// a="x>y"> searched for ">" from 1, the quotes open at 3 and close at 7, so the result is 8, not
// 5. Quotes are counted from the start position, which must therefore not lie inside a quoted
// value.
int FindString(std::string_view pattern, std::string_view text, int from, int to) {
    const int length = static_cast<int>(text.size());
    const int patternLength = static_cast<int>(pattern.size());
    if (patternLength == 0 || patternLength > length) return 0;
    if (from < 1) from = 1;
    if (to > length) to = length;
    bool quoted = false;
    for (int i = from; i + patternLength - 1 <= to; ++i) {
        if (text[i - 1] == '"') quoted = !quoted;
        if (!quoted && text.compare(i - 1, patternLength, pattern) == 0) return i;
    }
    return 0;
}

std::string XMLErrorDescription(int code, int position) {
    const std::string at = std::to_string(position);
    switch (code) {
    case 0: return "XML definition is OK";
    case 1: return "tagname character error at position " + at;
    case 2: return "Illegal tag name at position " + at;
    case 3: return "End tag missing at position " + at;
    case 4: return "Close tag missing at position " + at;
    case 5: return "Only one root object allowed";
    case 6: return "Elements nested too deep at position " + at;
    default: return "Unknown error";
    }
}

// Any of the three names will do, but the comparison is exact, case included; no summary is no
// match.
bool TXMLObject::XMLLanguageFileIsValid(const TMLFLanguageSummary* summary) const {
    return summary && (summary->LanguageEn == LanguageName || summary->LanguageAbb == LanguageName ||
                       summary->LanguageExt == LanguageName);
}

void TXMLObject::DoSpecialTag(const std::string& tag) {
    if (OnSpecialTag) OnSpecialTag(this, tag);
}

void TXMLObject::XMLParseLanguage(const std::string& text, int from, int to, TXMLParseMode mode,
                                  TMLFLanguage* language, TMLFDatas& context) {
    // Reset on each call, so the outcome of one text must be read before the next is parsed.
    ErrorCode = 0;
    ErrorPosition = from;
    if (!language) return;
    if (to > static_cast<int>(text.size())) to = static_cast<int>(text.size());
    if (from < 1) from = 1;
    Parse(text, from, to, mode, *language, context, 0);
}

bool TXMLObject::Parse(const std::string& text, int from, int to, TXMLParseMode mode, TMLFLanguage& language,
                       TMLFDatas& context, int depth) {
    if (depth > cMaxNesting) {
        Fail(6, from);
        return false;
    }
    auto at = [&](int i) { return text[i - 1]; };
    int pos = from;
    while (pos <= to) {
        int lt = pos;
        while (lt <= to && at(lt) != '<') ++lt;
        if (lt > to) break; // the rest is character data
        int nameEnd = lt + 1;
        while (nameEnd <= to && IsTagChar(at(nameEnd))) ++nameEnd;
        // A position counted from 1 equals the zero-based index of the character after it, so this
        // starts just past the opening bracket.
        const std::string name = text.substr(lt, nameEnd - lt - 1);
        if (name.empty()) {
            Fail(2, lt + 1);
            return false;
        }
        if (nameEnd > to) {
            Fail(1, to);
            return false;
        }
        const char terminator = at(nameEnd);
        if (terminator != ' ' && terminator != '/' && terminator != '>') {
            Fail(1, nameEnd);
            return false;
        }
        int tagEnd = nameEnd;
        // A tag closed right after its name has no attributes and is not processed.
        if (terminator != '>') {
            tagEnd = FindString(">", text, nameEnd + 1, to);
            if (tagEnd == 0) {
                Fail(4, to);
                return false;
            }
            int listEnd = tagEnd - 1;
            // Drops the slash of a self-closed tag. For a SET with NAME="A", the space after the
            // name is at 5, the slash at 14 and the tag's end at 15, so the list is the 8
            // characters from 6 to 13.
            if (at(listEnd) == '/' && listEnd > nameEnd) --listEnd;
            const std::string_view list =
                listEnd > nameEnd ? std::string_view(text).substr(nameEnd, listEnd - nameEnd) : std::string_view();
            ProcessElement(Sys::AnsiUpperCase(name), list, mode, language, context);
        }
        int elementEnd = tagEnd;
        // Declarations, processing instructions and self-closed tags have no closing tag to look
        // for. For others it must repeat the name in the same case, although ProcessElement gets
        // it in upper case.
        if (name[0] != '!' && name[0] != '?' && at(tagEnd - 1) != '/') {
            const std::string closing = "</" + name + ">";
            const int close = FindString(closing, text, tagEnd + 1, to);
            if (close == 0) {
                Fail(3, to);
                return false;
            }
            if (close > tagEnd + 1 && !Parse(text, tagEnd + 1, close - 1, mode, language, context, depth + 1))
                return false;
            elementEnd = close + static_cast<int>(closing.size()) - 1;
        }
        pos = elementEnd + 1;
    }
    return true;
}

void TXMLObject::ProcessElement(const std::string& upperName, std::string_view list, TXMLParseMode mode,
                                TMLFLanguage& language, TMLFDatas& context) {
    if (mode == TXMLParseMode::Summary) {
        if (upperName != "LANGATTRIB") return;
        auto summary = std::make_shared<TMLFLanguageSummary>();
        for (const Attribute& a : ReadAttributes(list)) {
            const std::string key = Sys::AnsiUpperCase(a.Name);
            if (key == "LANGUAGEABB") summary->LanguageAbb = a.Value;
            else if (key == "LANGUAGEEN") summary->LanguageEn = a.Value;
            else if (key == "LANGUAGEEXT") summary->LanguageExt = a.Value;
            else if (key == "WIN32PRIMARYID") summary->Win32PrimaryId = a.Value;
            else if (key == "WIN32SUBID") summary->Win32SubId = a.Value;
        }
        // A new object replaces the old one, so whoever still shares an earlier summary keeps it
        // unchanged.
        language.Summary = std::move(summary);
        return;
    }
    if (upperName == "FILEATTRIB") {
        for (const Attribute& a : ReadAttributes(list))
            if (Sys::AnsiUpperCase(a.Name) == "TITLE") {
                // A title already present is not added again, but the context still names it, so
                // later sets go into the existing module.
                language.Add(std::make_unique<TMLFModule>(a.Value));
                context.ModuleTitle = a.Value;
            }
    } else if (upperName == "SET") {
        for (const Attribute& a : ReadAttributes(list))
            if (Sys::AnsiUpperCase(a.Name) == "NAME") {
                // Find moves the cursor that GetMLFModule reads, so it must come first. A set
                // whose module is missing raises, while an entry without module or set is skipped.
                if (!language.Find(context.ModuleTitle))
                    throw ELanguageFileError("No module \"" + context.ModuleTitle + "\" for the set " + a.Value);
                language.GetMLFModule()->Add(std::make_unique<TMLFSet>(a.Value));
                context.SetName = a.Value;
            }
    } else if (upperName == "ENTRY") {
        for (const Attribute& a : ReadAttributes(list)) {
            const std::string key = Sys::AnsiUpperCase(a.Name);
            if (key == "ID") context.PendingID = a.Value;
            else if (key == "VALUE") context.PendingValue = a.Value;
            // Checked after each attribute: ID="Ok.Caption" alone leaves the value blank and
            // waits, and VALUE="OK" then completes the pair; the other order works too. A blank
            // value is therefore never stored.
            if (Rtl::Trim(context.PendingID).empty() || Rtl::Trim(context.PendingValue).empty()) continue;
            if (!language.Find(context.ModuleTitle)) continue;
            TMLFModule* module = language.GetMLFModule();
            if (!module->Find(context.SetName)) continue;
            module->GetMLFSet()->Add(std::make_unique<TMLFEntry>(context.PendingID, context.PendingValue));
            // Emptied so that this ID cannot pair with the value of the next entry.
            context.PendingID.clear();
            context.PendingValue.clear();
        }
    }
}

} // namespace LanguageKit
