/*
 * Gives the check forms their common building blocks. Constructors use ReplacePanel and
 * MakeSelectionButton to lay out their own areas, and clicks on the buttons made here lead to
 * Select, which passes the selection to the attached check.
 */
#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

using namespace CUIControls;

void TCheckObjectForm::Select(int selection) {
    // The busy and running displays are set before the check gets the selection, so an answer
    // arriving during SetLastAction is not overwritten by them.
    SetBusy(true);
    SetTestState(csAreaTabSelected, CheckCore::STATE_RUNNING);
    if (FDiagnosticCheck) FDiagnosticCheck->SetLastAction(selection);
}

TTntCUIPanel* TCheckObjectForm::ReplacePanel(const char* name, TTntCUIPanel* replaced) {
    TTntCUIPanel* panel = Rtl::New<TTntCUIPanel>(this);
    panel->SetName(name);
    panel->SetParent(replaced->Parent());
    panel->SetBounds(replaced->Left(), replaced->Top(), replaced->Width(), replaced->Height());
    panel->SetCaption("");
    // Only the visibility changes here; a caller that wants the base's pointer to follow must
    // assign the returned panel itself.
    replaced->SetVisible(false);
    return panel;
}

TTntCUIButton* TCheckObjectForm::MakeSelectionButton(UiKit::TWinControl* parent, const char* name, const char* caption,
                                                     int left, int top, int width, int height, int selection) {
    TTntCUIButton* button = Rtl::New<TTntCUIButton>(this);
    button->SetName(name);
    button->SetParent(parent);
    button->SetBounds(left, top, width, height);
    button->SetCaption(caption);
    button->GetCUI()->SetColorScheme(csAreaActivatable);
    button->OnClick = [this, selection](Rtl::TObject*) { Select(selection); };
    return button;
}

void TCheckObjectForm::ShowValue(TTntCUIPanel* panel, const std::string& text, TColorScheme scheme) {
    panel->CUI()->SetColorScheme(scheme);
    panel->SetCaption(text);
}

void TCheckObjectForm::ShowValues(int count) {
    lblCheckOutput->SetVisible(false);
    pnlTestResult->SetVisible(false);
    TTntCUIPanel* values[] = {pnlOutputValue1, pnlOutputValue2, pnlOutputValue3, pnlOutputValue4};
    // A count above 4 is cut to the four panels, and panels beyond the count are left as they are,
    // not hidden.
    for (int i = 0; i < count && i < 4; ++i) values[i]->SetVisible(true);
}

} // namespace CheckPanes
