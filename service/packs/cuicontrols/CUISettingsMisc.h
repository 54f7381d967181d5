#pragma once
// One typed setting of the settings file, the type words and the line parser.

#include "service/packs/cuicontrols/CUIGlobalConstants.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace CUIControls {

enum TSettingType { st_None, st_String, st_Integer, st_Float, st_Bool, st_Color, st_Enum, st_Char, st_Variant,
                    st_File, st_Path };
TN_ENUM_TYPEINFO(TSettingType, "TSettingType",
                 {"st_None", "st_String", "st_Integer", "st_Float", "st_Bool", "st_Color", "st_Enum", "st_Char",
                  "st_Variant", "st_File", "st_Path"})

inline constexpr std::size_t MaxSettingName = 64;
inline constexpr std::size_t MaxSettingValue = 255;
inline constexpr std::size_t MaxSettingDescr = 512;

struct TSettingData {
    std::string Name;
    std::int32_t ID = 0;
    TSettingType SettingType = st_None;
    std::string Value;
    std::int32_t IntValue = 0;
    double FloatValue = 0;
    bool BoolValue = false;
    TColor ColorValue = UiKit::clNone;
    char CharValue = 0;
    std::vector<std::string> EnumList;
    std::string Descr;
    std::int32_t Flags = 0;
    // Cuts name, value and description to their sizes.
    void Clip();
};

// Fills the record from a file line ("name:ID=..|Type=..|Value=..|Descr=..|Flags=..") and converts its value.
void ParseTokens(TSettingData& rec, std::string_view line);
// Converts Value by the setting's type into its typed member.
void PrepSetRec(TSettingData& rec);
// The list key: the ID in decimal, left-padded with "0" to ten characters.
std::string CreateIDStr(std::int32_t id);
TSettingType StrtoType(std::string_view text);
// The written type word ("Enum(a,b)" with the items for an Enum setting; empty for none and variant).
std::string TypeToStr(const TSettingData& rec);
std::string BooleanToStr(bool value);
// The items between the first "(" and the first ")" of an Enum type text, split at ",".
std::vector<std::string> CreateEnumList(std::string_view typeText);
// The text up to the first separator, taken off the input together with the separator.
std::string GetToken(std::string& text, char separator);
// The written line of a setting.
std::string SettingToLine(const TSettingData& rec);
bool IsFileReadOnly(const std::string& path);
bool IsFileInUse(const std::string& path);
bool IsLastChar(char c, std::string_view text);

class TTntCUISettingsMiscVersion {
public:
    static std::string GetUnitVersion();
};

} // namespace CUIControls
