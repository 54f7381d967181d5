#pragma once
// Open, save and print dialogs that refuse a logout while they are open: each subscribes to the logout vote
// for exactly as long as it is shown. The save dialog turns a failure of the dialog itself into error 8044.

#include "foundation/framework/services/intQblPublisher.h"
#include "platform/ui/uikit/Dialogs.h"

#include <cstdint>
#include <string>

namespace BaseViews {

class TZDOpenDialog : public UiKit::TOpenDialog {
    TN_CLASS(TZDOpenDialog, UiKit::TOpenDialog)
public:
    using UiKit::TOpenDialog::TOpenDialog;
    bool Execute() override;
    void HandleQAASArticles(BaseRuntime::IPubArticle* article);
};

class TZDSaveDialog : public UiKit::TSaveDialog {
    TN_CLASS(TZDSaveDialog, UiKit::TSaveDialog)
public:
    using UiKit::TSaveDialog::TSaveDialog;
    // Raises EEMException 8044 when the dialog was not confirmed because it failed.
    bool Execute() override;
    void HandleQAASArticles(BaseRuntime::IPubArticle* article);
};

class TZDPrintDialog : public UiKit::TPrintDialog {
    TN_CLASS(TZDPrintDialog, UiKit::TPrintDialog)
public:
    using UiKit::TPrintDialog::TPrintDialog;
    bool Execute() override;
    void HandleQAASArticles(BaseRuntime::IPubArticle* article);
};

namespace uZDDialogs {
// The text of a common-dialog error code.
std::string CommonDialogErrorText(std::uint32_t code);
} // namespace uZDDialogs

} // namespace BaseViews
