// Logout-aware dialogs.

#include "ui/shell/uZDDialogs.h"

#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/intService.h"
#include "model/intDUDuvModel.h"
#include "platform/core/Format.h"

#include <map>

namespace BaseViews {

namespace {

using BaseRuntime::TArticleHandler;

// Runs the dialog while its handler is subscribed to the logout vote; unsubscribes also when it raises.
template <class D, class Run> bool RunVetoingLogout(D* dialog, Run run) {
    // Stays null when there is no Nelko or it has no publisher; the dialog then runs without a
    // veto.
    Rtl::Intf<BaseRuntime::IPublisher> publisher;
    if (Rtl::Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko()) publisher = nelko->GetPublisher();
    // The handler is bound to the dialog itself, so it must not stay subscribed once the dialog is
    // gone. The same value goes to Subscribe and to both Unsubscribe calls.
    const TArticleHandler handler = TArticleHandler::Bind<&D::HandleQAASArticles>(dialog);
    if (publisher) publisher->Subscribe(BaseRuntime::QAASAuthor, BaseRuntime::ART_QAAS_LOGOUT_OKAY, handler);
    try {
        // The result is kept in a local because the subscription has to end before the function
        // returns.
        const bool result = run();
        if (publisher)
            publisher->Unsubscribe(BaseRuntime::QAASAuthor, BaseRuntime::ART_QAAS_LOGOUT_OKAY, handler);
        return result;
    } catch (...) {
        if (publisher)
            publisher->Unsubscribe(BaseRuntime::QAASAuthor, BaseRuntime::ART_QAAS_LOGOUT_OKAY, handler);
        // Rethrown as it came, so error 8044 of the save dialog keeps its type and number.
        throw;
    }
}

// Can only vote against a logout, never for one. An article without the vote interface is ignored.
void VetoLogout(BaseRuntime::IPubArticle* article) {
    if (auto vote = Rtl::Supports<BaseRuntime::IQAASLogoutOkayArticle>(article)) vote->SetLogoutNotOkay();
}

} // namespace

// Looks the code up in a table built once, on the first call. A code that is not listed gives its
// value in hexadecimal: 0x3004 becomes "Windows Error Number [$3004] Occurred".
std::string uZDDialogs::CommonDialogErrorText(std::uint32_t code) {
    static const std::map<std::uint32_t, const char*> texts = {
        {1,
         "The lStructSize member of the initialization structure for the corresponding common dialog box is "
         "invalid."},
        {2, "The common dialog box function failed during initialization. This error often occurs when "
            "sufficient "
            "memory is not available."},
        {3, "The ENABLETEMPLATE flag was set in the Flags member of the initialization structure for the "
            "corresponding common dialog box, but a corresponding template was not provided."},
        {4, "The ENABLETEMPLATE flag was set in the Flags member of the initialization structure for the "
            "corresponding common dialog box, but a a corresponding instance handle was not provided."},
        {5, "The common dialog box function failed to load a specified string."},
        {6, "The common dialog box function failed to find a specified resource."},
        {7, "The common dialog box function failed to load a specified resource."},
        {8, "The common dialog box function failed to lock a specified resource."},
        {9, "The common dialog box function was unable to allocate memory for internal structures."},
        {10, "The common dialog box function was unable to lock the memory associated with a handle."},
        {11, "The ENABLEHOOK flag was set in the Flags member of the initialization structure for the "
             "corresponding common dialog box, but a pointer to a corresponding hook procedure was not "
             "provided."},
        {12,
         "The RegisterWindowMessage function returned an error code when it was called by the common dialog "
         "box function."},
        {0x3001, "An attempt to subclass a list box failed because sufficient memory was not available."},
        {0x3002, "The file name is invalid."},
        {0x3003,
         "The buffer pointed to by the lpstrFile member of the OPENFILENAME structure is too small for the "
         "file name specified"},
        {0xFFFF,
         "The dialog box could not be created. The save dialog box function's call to the DialogBox "
         "function failed. For example, this error occurs if the save dialog box call specifies an invalid "
         "window handle."},
    };
    if (auto it = texts.find(code); it != texts.end()) return it->second;
    return Core::Format("Windows Error Number [$%x] Occurred", {static_cast<unsigned long long>(code)});
}

// The qualified call is needed: a plain Execute() in the lambda would dispatch virtually back to
// this method and recurse without end.
bool TZDOpenDialog::Execute() {
    return RunVetoingLogout(this, [this] { return UiKit::TOpenDialog::Execute(); });
}
void TZDOpenDialog::HandleQAASArticles(BaseRuntime::IPubArticle* article) {
    VetoLogout(article);
}

// The error check sits inside the lambda, so an exception raised there passes through
// RunVetoingLogout and the handler is unsubscribed before the caller sees it.
bool TZDSaveDialog::Execute() {
    return RunVetoingLogout(this, [this] {
        const bool confirmed = UiKit::TSaveDialog::Execute();
        if (!confirmed) {
            // An unconfirmed dialog was either cancelled or failed, and the extended error tells
            // which. Code 0 is a plain cancel and returns false; 0x3002, for example, raises 8044
            // with "The file name is invalid."
            if (const int code = UiKit::CommDlgExtendedError(); code != 0)
                throw BaseModel::EEMException(
                    uZDDialogs::CommonDialogErrorText(static_cast<std::uint32_t>(code)), 8044,
                    BaseRuntime::NelkoES_Warning, "Unable to open the save dialog");
        }
        return confirmed;
    });
}
void TZDSaveDialog::HandleQAASArticles(BaseRuntime::IPubArticle* article) {
    VetoLogout(article);
}

// Reads no extended error, unlike the save dialog: the result of the base dialog is returned as it
// is, under the same logout veto.
bool TZDPrintDialog::Execute() {
    return RunVetoingLogout(this, [this] { return UiKit::TPrintDialog::Execute(); });
}
void TZDPrintDialog::HandleQAASArticles(BaseRuntime::IPubArticle* article) {
    VetoLogout(article);
}

} // namespace BaseViews
