#include "service/workbench/pages/ChannelMessages.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"
#include "service/framework/settings/IniFiles.h"

#include <cstdlib>
#include <filesystem>

namespace CommandWorkbench {

namespace {

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

constexpr std::array<TChannelId, 4> Channels{TChannelId::cchControl, TChannelId::cchData, TChannelId::cchExeRun,
                                             TChannelId::cchResource};

} // namespace

const char* ChannelSection(TChannelId channel) {
    switch (channel) {
    case TChannelId::cchControl: return "ControlChannel";
    case TChannelId::cchData: return "DataChannel";
    case TChannelId::cchExeRun: return "ExeRunChannel";
    case TChannelId::cchResource: return "ResourceChannel";
    }
    return "";
}

std::string FormatMessage(const std::string& name, const TMessageData& data) {
    // A lone CR or LF would end the INI line and lose the rest of the message: it is marked like CR LF.
    return name + "," + std::to_string(data.MessageNr) + "," + std::to_string(data.Timeout) + "," +
           Replace(Replace(Replace(data.Parameters, "\r\n", "[LF]"), "\r", "[LF]"), "\n", "[LF]");
}

TMessageData ParseMessage(const std::string& text, TChannelId channel, std::string& name) {
    TMessageData data;
    data.Channel = channel;
    std::string fields[3];
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = at == std::string::npos ? std::string::npos : text.find(',', at);
        fields[i] = at == std::string::npos ? "" : text.substr(at, comma == std::string::npos ? comma : comma - at);
        at = comma == std::string::npos ? std::string::npos : comma + 1;
    }
    name = fields[0];
    data.MessageNr = Rtl::StrToIntDef(fields[1], 0);
    data.Timeout = Rtl::StrToIntDef(fields[2], 10);
    // The stored text is written whole, so the rest of the line is the parameter text, commas and all.
    data.Parameters = at == std::string::npos ? "" : Replace(text.substr(at), "[LF]", "\r\n");
    return data;
}

std::string ChannelMessagesFileName() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base = data && *data ? data : "";
    if (base.empty()) {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.local/share";
    }
    return base + "/Veltra Diagnostics/CommandWorkbench/ChannelMessages.ini";
}

void TChannelMessages::LoadFromIni(const SettingsStore::TIniFile& ini, TChannelIdSet channels) {
    for (TChannelId c : Channels) {
        if (!(channels & ChannelBit(c))) continue;
        auto& list = Messages(c);
        list.clear();
        Rtl::TStringList lines;
        ini.ReadSectionValues(ChannelSection(c), &lines);
        for (int i = 0; i < lines.Count(); ++i) {
            const std::string line = lines.Strings(i);
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos && line.substr(0, eq).find("Message") != std::string::npos)
                list.push_back(line.substr(eq + 1));
        }
    }
}

void TChannelMessages::SaveToIni(SettingsStore::TIniFile& ini, TChannelIdSet channels) {
    for (TChannelId c : Channels) {
        if (!(channels & ChannelBit(c))) continue;
        ini.EraseSection(ChannelSection(c));
        const auto& list = Messages(c);
        for (std::size_t i = 0; i < list.size(); ++i)
            ini.WriteString(ChannelSection(c), "Message" + std::to_string(i), list[i]);
    }
}

void TChannelMessages::LoadFromIni() {
    const SettingsStore::TIniFile ini(ChannelMessagesFileName());
    LoadFromIni(ini, AllChannels);
}

void TChannelMessages::SaveToIni() {
    const std::string file = ChannelMessagesFileName();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    SettingsStore::TIniFile ini(file);
    SaveToIni(ini, AllChannels);
}

} // namespace CommandWorkbench
