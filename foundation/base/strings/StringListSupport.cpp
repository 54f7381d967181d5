#include "foundation/base/strings/StringListSupport.h"

#include "platform/rtl/Lists.h"

namespace BaseRuntime::detail {

void AppendLines(Rtl::TStrings* list, const std::vector<std::string>& lines) {
    if (!list || lines.empty()) return;
    list->BeginUpdate();
    try {
        for (const std::string& l : lines) list->Add(l);
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + LineBreak;
    return text;
}

} // namespace BaseRuntime::detail
