#pragma once
// Unit ChannelMessages: the named raw messages of the four controller channels, kept per user in
// "ChannelMessages.ini" (one section per channel, one value per message).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace SettingsStore {
class TIniFile;
}

namespace CommandWorkbench {

enum class TChannelId { cchControl, cchData, cchExeRun, cchResource };
// A set of channels: bit 1 << channel.
using TChannelIdSet = unsigned;
constexpr TChannelIdSet ChannelBit(TChannelId c) { return 1u << unsigned(c); }
inline constexpr TChannelIdSet AllChannels = 0xFu;

// The INI section of a channel ("ControlChannel", ...).
const char* ChannelSection(TChannelId channel);

// One stored message.
struct TMessageData {
    TChannelId Channel = TChannelId::cchControl;
    std::int32_t MessageNr = 0;
    std::int32_t Timeout = 10;
    std::string Parameters; // lines separated by CR LF
};

// The stored text: name "," number "," time-out "," parameters, every CR LF of the parameters written "[LF]"
// (and so is a lone CR or LF, which would otherwise end the INI line).
std::string FormatMessage(const std::string& name, const TMessageData& data);
// Back: a number or time-out that is no number reads as 0 and 10. Everything after the third comma is the
// parameter text, commas included.
TMessageData ParseMessage(const std::string& text, TChannelId channel, std::string& name);

// The file in the user's data folder: $XDG_DATA_HOME (else ~/.local/share) + "/Veltra Diagnostics/
// CommandWorkbench/ChannelMessages.ini".
std::string ChannelMessagesFileName();

class TChannelMessages {
public:
    // The stored texts of a channel, in list order.
    std::vector<std::string>& Messages(TChannelId channel) { return FLists[std::size_t(channel)]; }

    // Loading clears each list of the set and takes, in file order, every value whose key contains "Message";
    // saving erases each section of the set and writes its list as "Message0", "Message1", ...
    void LoadFromIni(const SettingsStore::TIniFile& ini, TChannelIdSet channels);
    void SaveToIni(SettingsStore::TIniFile& ini, TChannelIdSet channels);
    // All four channels with ChannelMessagesFileName(); saving makes the folder first.
    void LoadFromIni();
    void SaveToIni();

private:
    std::array<std::vector<std::string>, 4> FLists;
};

} // namespace CommandWorkbench
