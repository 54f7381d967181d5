/*
 * Turns one text line of the settings file into a typed record, and a record back into a line.
 * ParseTokens is the way in: it cuts the line apart with GetToken, finds the type with StrtoType,
 * clips the texts and lets PrepSetRec convert Value into the member for that type. SettingToLine
 * is the way out and writes the Value text, not the typed members, so a change to a typed member
 * reaches the file only if Value changes with it.
 */
#include "service/packs/cuicontrols/CUISettingsMisc.h"

#include "platform/rtl/SysUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CUIControls {

void TSettingData::Clip() {
    if (Name.size() > MaxSettingName) Name.resize(MaxSettingName);
    if (Value.size() > MaxSettingValue) Value.resize(MaxSettingValue);
    if (Descr.size() > MaxSettingDescr) Descr.resize(MaxSettingDescr);
}

// Both loops that split text rely on this shortening its input on each call. "a,b" returns "a" and
// leaves "b"; ",b" returns an empty token and leaves "b"; "b" is returned whole and leaves
// nothing, so a trailing separator adds no empty last item.
std::string GetToken(std::string& text, char separator) {
    const auto pos = text.find(separator);
    std::string token;
    if (pos == std::string::npos) {
        token = std::move(text);
        // A moved-from string has no guaranteed content, and the callers loop until the text is
        // empty.
        text.clear();
    } else {
        token = text.substr(0, pos);
        text.erase(0, pos + 1);
    }
    return token;
}

std::vector<std::string> CreateEnumList(std::string_view typeText) {
    std::vector<std::string> items;
    const auto open = typeText.find('(');
    if (open == std::string_view::npos) return items;
    const auto close = typeText.find(')');
    std::string inner(close == std::string_view::npos || close < open ? typeText.substr(open + 1)
                                                                        : typeText.substr(open + 1, close - open - 1));
    while (!inner.empty()) items.push_back(GetToken(inner, ','));
    return items;
}

TSettingType StrtoType(std::string_view text) {
    if (text == "String") return st_String;
    if (text == "Integer") return st_Integer;
    if (text == "Float") return st_Float;
    if (text == "Bool") return st_Bool;
    if (text == "Color") return st_Color;
    // These words are matched by their first four characters because an Enum type carries its
    // items behind the word, as in "Enum(a,b)".
    const std::string_view head = text.substr(0, 4);
    if (head == "Enum") return st_Enum;
    if (head == "Char") return st_Char;
    if (head == "File") return st_File;
    if (head == "Path") return st_Path;
    return st_None;
}

std::string TypeToStr(const TSettingData& rec) {
    switch (rec.SettingType) {
    case st_String: return "String";
    case st_Integer: return "Integer";
    case st_Float: return "Float";
    case st_Bool: return "Bool";
    case st_Color: return "Color";
    case st_Enum: {
        std::string s = "Enum(";
        for (std::size_t i = 0; i < rec.EnumList.size(); ++i) s += (i ? "," : "") + rec.EnumList[i];
        return s + ")";
    }
    case st_Char: return "Char";
    case st_File: return "File";
    case st_Path: return "Path";
    default: return {};
    }
}

std::string BooleanToStr(bool value) { return value ? "YES" : "NO"; }

std::string CreateIDStr(std::int32_t id) {
    std::string s = std::to_string(id);
    // 5 becomes "0000000005" and -5 becomes "00000000-5", since the zeros go before the sign. A
    // text already longer than ten characters, such as "-2147483648", stays as it is.
    if (s.size() < 10) s.insert(0, 10 - s.size(), '0');
    return s;
}

void PrepSetRec(TSettingData& rec) {
    switch (rec.SettingType) {
    case st_Integer: rec.IntValue = Rtl::StrToIntDef(rec.Value, 0); break;
    case st_Float: {
        // The file may carry "." or "," as decimal point.
        std::string t = Rtl::Trim(rec.Value);
        // A comma is taken as the decimal point only if the text has no ".", so "1,5" is read as
        // 1.5.
        if (t.find('.') == std::string::npos)
            if (auto comma = t.find(','); comma != std::string::npos) t[comma] = '.';
        if (!Rtl::TryStrToFloat(t, rec.FloatValue)) rec.FloatValue = 0;
        break;
    }
    case st_Bool: rec.BoolValue = rec.Value == "YES"; break;
    case st_Color:
        try {
            rec.ColorValue = UiKit::StringToColor(rec.Value);
        } catch (const std::exception&) {
            rec.ColorValue = UiKit::clNone;
        }
        break;
    case st_Enum: {
        // -1 remains when the value is not among the items; with equal items the first one gives
        // the index.
        rec.IntValue = -1;
        for (std::size_t i = 0; i < rec.EnumList.size(); ++i)
            if (rec.EnumList[i] == rec.Value) {
                rec.IntValue = static_cast<std::int32_t>(i);
                break;
            }
        break;
    }
    case st_Char: rec.CharValue = rec.Value.empty() ? '\0' : rec.Value[0]; break;
    default: break;
    }
}

void ParseTokens(TSettingData& rec, std::string_view line) {
    rec = TSettingData();
    std::string rest(line);
    // Only the first colon ends the name, so a value may contain colons itself.
    const auto colon = rest.find(':');
    if (colon == std::string::npos) {
        rec.Name = rest;
        rest.clear();
    } else {
        rec.Name = rest.substr(0, colon);
        rest.erase(0, colon + 1);
    }
    std::string typeText;
    while (!rest.empty()) {
        const std::string item = GetToken(rest, '|');
        auto after = [&](std::string_view key) { return item.substr(key.size()); };
        if (item.starts_with("ID=")) {
            rec.ID = Rtl::StrToIntDef(after("ID="), 0);
        } else if (item.starts_with("Type=")) {
            typeText = after("Type=");
        } else if (item.starts_with("Value=")) {
            rec.Value = after("Value=");
        } else if (item.starts_with("Descr=")) {
            rec.Descr = after("Descr=");
        }
        // "Flags=" and unknown items carry nothing into the record.
    }
    // The type is resolved after the loop because the items may come in any order. Clip runs
    // before PrepSetRec so that the typed member is converted from the same text the record keeps.
    rec.SettingType = StrtoType(typeText);
    if (rec.SettingType == st_Enum) rec.EnumList = CreateEnumList(typeText);
    rec.Clip();
    PrepSetRec(rec);
}

std::string SettingToLine(const TSettingData& rec) {
    std::string s = rec.Name + ":";
    // An ID of 0 is left out, and ParseTokens gives 0 back for a line without one.
    if (rec.ID != 0) s += "ID=" + std::to_string(rec.ID) + "|";
    s += "Type=" + TypeToStr(rec) + "|";
    s += "Value=" + rec.Value + "|";
    s += "Descr=" + rec.Descr + "|";
    s += "Flags=1";
    return s;
}

// Judges by the permission bits: true if neither owner, group nor others may write. A file that
// cannot be examined counts as not read-only.
bool IsFileReadOnly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// True if an existing file cannot be opened for reading and writing, whatever the reason, missing
// permission included. A missing file gives false.
bool IsFileInUse(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    ::close(fd);
    return false;
}

bool IsLastChar(char c, std::string_view text) { return !text.empty() && text.back() == c; }

std::string TTntCUISettingsMiscVersion::GetUnitVersion() {
    return VersionText("CUISettingsMisc", "1.5", "Jun 05 2003 09:03:14");
}

} // namespace CUIControls
