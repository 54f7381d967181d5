#pragma once
// Common dialogs over Qt: open and save file dialogs (filters in the platform's "Name|pattern|Name|pattern"
// form, 1-based filter index, overwrite prompt) and the print dialog with the printers the print system
// knows. A dialog runs modally in Execute; code that drives a dialog (tests, automation) is told when any
// dialog is shown and ends it with EndDialog / Accept. No Qt header is needed to use them.

#include "platform/ui/uikit/Controls.h"

#include <functional>
#include <string>
#include <vector>

class QDialog;

namespace UiKit {

class TCommonDialog : public TUiComponent {
    TN_CLASS(TCommonDialog, TUiComponent)
public:
    explicit TCommonDialog(Rtl::TComponent* owner = nullptr) : TUiComponent(owner) {}
    ~TCommonDialog() override;
    // Shows the dialog modally; true when the user confirmed it.
    virtual bool Execute();
    std::string Title;
    bool IsOpen() const { return FDialog != nullptr; }
    // Ends the open dialog, confirmed or cancelled.
    void EndDialog(bool confirmed);
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

protected:
    virtual QDialog* CreateDialog() = 0;
    // The dialog was confirmed by the user (not by EndDialog): take its values.
    virtual void TakeValues(QDialog* dialog) {}
    QDialog* FDialog = nullptr;
    bool FEndedInCode = false;
};

enum TOpenOption : std::uint8_t { ofOverwritePrompt, ofFileMustExist, ofAllowMultiSelect };
using TOpenOptions = Rtl::TSet<TOpenOption>;

class TOpenDialog : public TCommonDialog {
    TN_CLASS(TOpenDialog, TCommonDialog)
public:
    using TCommonDialog::TCommonDialog;
    std::string FileName;
    std::string Filter;  // "All files (*.*)|*.*|Text files (*.txt)|*.txt"
    int FilterIndex = 1; // 1-based
    std::string DefaultExt;
    std::string InitialDir;
    TOpenOptions Options;
    // The filter pairs (caption, pattern).
    std::vector<std::pair<std::string, std::string>> FilterPairs() const;
    // Ends the open dialog confirmed with that name typed and that filter chosen.
    void Accept(const std::string& fileName, int filterIndex);

protected:
    QDialog* CreateDialog() override;
    void TakeValues(QDialog* dialog) override;
    virtual bool ForSaving() const { return false; }
};

class TSaveDialog : public TOpenDialog {
    TN_CLASS(TSaveDialog, TOpenDialog)
public:
    using TOpenDialog::TOpenDialog;

protected:
    bool ForSaving() const override { return true; }
};

class TPrintDialog : public TCommonDialog {
    TN_CLASS(TPrintDialog, TCommonDialog)
public:
    using TCommonDialog::TCommonDialog;
    // The printer chosen (or to preselect).
    std::string PrinterName;
    // Ends the open dialog confirmed with that printer.
    void Accept(const std::string& printerName);

protected:
    QDialog* CreateDialog() override;
    void TakeValues(QDialog* dialog) override;
};

// Told whenever a common dialog is shown (while it is modal); one hook at a time; returns the previous one.
using TDialogShownHook = std::function<void(TCommonDialog* dialog)>;
TDialogShownHook SetDialogShownHook(TDialogShownHook hook);

// The extended error code of the last common dialog that failed (0: none). The toolkit has no such codes; a
// hook supplies them (tests); returns the previous hook.
int CommDlgExtendedError();
using TDialogErrorHook = std::function<int()>;
TDialogErrorHook SetDialogErrorHook(TDialogErrorHook hook);

// The printers the print system knows (names), refreshed on each call; the default one first. A hook replaces
// the list (tests); returns the previous hook.
std::vector<std::string> Printers();
using TPrinterListHook = std::function<std::vector<std::string>()>;
TPrinterListHook SetPrinterListHook(TPrinterListHook hook);

} // namespace UiKit
