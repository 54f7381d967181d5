#pragma once
// The server's module versions as they are sent and shown: the reply to a version request and the contents
// of the version window (without any toolkit: the window shows what the model holds).

#include "foundation/util/iff/tcIFF.h"

#include <string>
#include <vector>

namespace Vantor4 {

namespace haldVersions {
// "CAT VER " holding one "VER " chunk per module in table order, each with the LP strings organisation,
// facility, identifier and version.
Rtl::Intf<BaseRuntime::ItcIFF> VersionReply();
} // namespace haldVersions

// What the version window (TfrmVersionInformation) lists: one item per module, its caption the facility and its sub-items the
// identifier and the version (the organisation is not shown).
class ThaldVersionList {
public:
    struct TItem {
        std::string Caption;
        std::vector<std::string> SubItems;
    };

    static constexpr const char* Name = "frmVersionInformation";
    static constexpr const char* Caption = "Version Information";
    static constexpr int Width = 341;
    static constexpr int Height = 555;
    static constexpr const char* CloseCaption = "OK";
    static const std::vector<std::string>& Columns();

    // Empties the list and fills it from the version table, so showing the window again never doubles it.
    void FormShow();
    const std::vector<TItem>& Items() const { return FItems; }

private:
    std::vector<TItem> FItems;
};

} // namespace Vantor4
