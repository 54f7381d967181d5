#pragma once
// The string list editor of the object inspector ("Wide String List Editor"): the lines in a memo, a line
// counter ("%d line" / "%d lines"), loading and saving the list from and to a file; Escape cancels. Its
// property editors: text properties typed in place, string lists edited in the dialog. No Qt header is needed.

#include "platform/ui/uikit/Dialogs.h"

#include <string>

namespace UiKit {

class TStringListEditDialog : public TCommonDialog {
    TN_CLASS(TStringListEditDialog, TCommonDialog)
public:
    explicit TStringListEditDialog(Rtl::TComponent* owner = nullptr);
    // The text, lines separated by line feeds; while the dialog is open, the memo's text.
    std::string Text() const;
    void SetText(const std::string& text);
    // "1 line", "3 lines".
    std::string CounterText() const;
    static std::string CounterText(int lines);
    // Raise on a file that cannot be read or written.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
    // Escape pressed in the open dialog.
    void PressEscape();

protected:
    QDialog* CreateDialog() override;
    void TakeValues(QDialog* dialog) override;

private:
    std::string FText;
};

// Registers the editors under the type names "string", "WideString" (typed in place) and "TStrings" (the
// dialog).
void RegisterStringPropertyEditors();

} // namespace UiKit
