#include "ui/viewkit/ViewKitDialogs.h"

#include "foundation/base/objects/QblForms.h"

namespace ViewKit {

void CUIShowMessage(const std::string& text, bool information) {
    using namespace BaseRuntime::QblForms;
    FormHost().MessageDialog(text, information ? TMsgDlgType::Information : TMsgDlgType::Warning, mbOK, -1, -1,
                             nullptr);
}

} // namespace ViewKit
