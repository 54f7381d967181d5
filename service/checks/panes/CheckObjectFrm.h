#pragma once
// Unit CheckObjectFrm: what the forms of the instrument checks share: selection buttons that answer the check's
// selection wait (hourglass, "Running...", the selection as the check's last action; the base's selection
// handler gives "Ready" back), a panel that takes the place of the base's input or output panel, and a value
// shown in a panel with its colour scheme.

#include "service/checks/panes/DiagnosticCheckBaseFra.h"

#include <string>

namespace CheckPanes {

class TCheckObjectForm : public TFraDiagnosticCheckBase {
    TN_CLASS(TCheckObjectForm, TFraDiagnosticCheckBase)
public:
    TCheckObjectForm(Rtl::TComponent* owner, int checkNumber) : TFraDiagnosticCheckBase(owner, checkNumber) {}

    // What a selection button does when clicked.
    void Select(int selection);

protected:
    // A panel lying over the given one with its bounds; the given one is hidden.
    CUIControls::TTntCUIPanel* ReplacePanel(const char* name, CUIControls::TTntCUIPanel* replaced);
    CUIControls::TTntCUIButton* MakeSelectionButton(UiKit::TWinControl* parent, const char* name, const char* caption,
                                                    int left, int top, int width, int height, int selection);
    static void ShowValue(CUIControls::TTntCUIPanel* panel, const std::string& text, CUIControls::TColorScheme scheme);
    // The output labels and values without the base's check output label and result.
    void ShowValues(int count);
};

} // namespace CheckPanes
