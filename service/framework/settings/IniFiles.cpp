#include "service/framework/settings/IniFiles.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace SettingsStore {

namespace {
struct TSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Values;
};
using TContent = std::vector<TSection>;

bool Same(std::string_view a, std::string_view b) { return Rtl::CompareText(a, b) == 0; }

TContent Parse(const std::string& fileName) {
    TContent content;
    std::ifstream in(fileName, std::ios::binary);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = Rtl::Trim(line);
        if (trimmed.empty() || trimmed[0] == ';') continue;
        if (trimmed.front() == '[' && trimmed.back() == ']') {
            content.push_back({trimmed.substr(1, trimmed.size() - 2), {}});
            continue;
        }
        if (content.empty()) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        content.back().Values.emplace_back(Rtl::Trim(line.substr(0, eq)), line.substr(eq + 1));
    }
    return content;
}

const TSection* Find(const TContent& content, std::string_view section) {
    for (const auto& s : content)
        if (Same(s.Name, section)) return &s;
    return nullptr;
}

const std::string* FindValue(const TContent& content, std::string_view section, std::string_view ident) {
    const TSection* s = Find(content, section);
    if (!s) return nullptr;
    for (const auto& v : s->Values)
        if (Same(v.first, ident)) return &v.second;
    return nullptr;
}

void Store(const std::string& fileName, const TContent& content) {
    std::string text;
    for (const auto& s : content) {
        text += "[" + s.Name + "]\r\n";
        for (const auto& v : s.Values) text += v.first + "=" + v.second + "\r\n";
        text += "\r\n";
    }
    // A settings folder made here is the user's alone, as the settings store makes its folders.
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    std::error_code ignored;
    if (!folder.empty() && std::filesystem::create_directories(folder, ignored))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
    const std::string temp = fileName + ".tmp" + std::to_string(getpid());
    {
        Rtl::TFileStream out(temp, Rtl::fmCreate);
        out.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    }
    if (std::rename(temp.c_str(), fileName.c_str()) != 0) {
        std::remove(temp.c_str());
        throw Rtl::EFCreateError("Cannot create file \"" + fileName + "\".");
    }
}
} // namespace

std::string TIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view defaultValue) const {
    const TContent content = Parse(FFileName);
    const std::string* value = FindValue(content, section, ident);
    return value ? *value : std::string(defaultValue);
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
    TContent content = Parse(FFileName);
    TSection* s = const_cast<TSection*>(Find(content, section));
    if (!s) {
        content.push_back({std::string(section), {}});
        s = &content.back();
    }
    bool found = false;
    for (auto& v : s->Values)
        if (Same(v.first, ident)) {
            v.second = value;
            found = true;
            break;
        }
    if (!found) s->Values.emplace_back(std::string(ident), std::string(value));
    Store(FFileName, content);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view ident, std::int32_t defaultValue) const {
    return Rtl::StrToIntDef(Rtl::Trim(ReadString(section, ident, "")), defaultValue);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, std::int32_t value) {
    WriteString(section, ident, std::to_string(value));
}

bool TIniFile::SectionExists(std::string_view section) const { return Find(Parse(FFileName), section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
    return FindValue(Parse(FFileName), section, ident) != nullptr;
}

void TIniFile::ReadSections(Rtl::TStrings* names) const {
    names->Clear();
    for (const auto& s : Parse(FFileName)) names->Add(s.Name);
}

void TIniFile::ReadSectionValues(std::string_view section, Rtl::TStrings* lines) const {
    lines->Clear();
    const TContent content = Parse(FFileName);
    if (const TSection* s = Find(content, section))
        for (const auto& v : s->Values) lines->Add(v.first + "=" + v.second);
}

void TIniFile::EraseSection(std::string_view section) {
    TContent content = Parse(FFileName);
    const auto before = content.size();
    std::erase_if(content, [&](const TSection& s) { return Same(s.Name, section); });
    if (content.size() != before) Store(FFileName, content);
}

} // namespace SettingsStore
