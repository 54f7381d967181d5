#pragma once
// Unit CodeParser: the small text operations of the script editor's parameter help. Positions in texts are
// 1-based, as the editor counts columns.

#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace CommandWorkbench {

class TCodeParser {
public:
    // The identifier chain at the end of the text ("  Ctrl.Block.On" gives Ctrl, Block, On); empty when the text
    // ends in anything but a letter, digit, underscore or full stop. Letters beyond ASCII count as letters.
    static Rtl::TOwned<Rtl::TStringList> ParseMethod(std::string_view text);
    // Cuts the suffix off the last entry when its first occurrence ends the entry; answers whether it did.
    static bool RemoveSuffix(Rtl::TStrings& list, std::string_view suffix);
    // The text starts at the opening parenthesis. Splits the arguments up to the first ")" into the list (comma
    // delimited, apostrophes quote) and answers the position of that ")"; 1 (list untouched) without one or
    // when it is the text's first character.
    static std::int32_t ParseArguments(std::string_view text, Rtl::TStrings& list);
    // "(" + the entries joined by ", " + ")".
    static std::string FormatArguments(const Rtl::TStrings& list);
    // One enclosing apostrophe (double quote) dropped at each end; texts shorter than two characters unchanged.
    static std::string TrimApostrophe(std::string_view text);
    static std::string TrimQuota(std::string_view text);
};

} // namespace CommandWorkbench
