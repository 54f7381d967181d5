#pragma once
// The base of the program's modal dialogs: a window with a bottom bar holding OK and Cancel and a line that says
// why OK is disabled. OK is enabled while CanClickOK answers true (its reason shows otherwise); pressing it calls
// DoApplyChanges, and only a true answer closes the dialog with OK. ShowModal runs a real modal loop.

#include "platform/ui/uikit/Controls.h"

#include <string>

namespace UiKit {
class TButton;
class TLabel;
class TPanel;
} // namespace UiKit

namespace BasePanes {

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

class TBaseModalDlg : public UiKit::TForm {
    TN_CLASS(TBaseModalDlg, UiKit::TForm)
public:
    explicit TBaseModalDlg(Rtl::TComponent* owner = nullptr);
    ~TBaseModalDlg() override;

    // Whether OK may be pressed now; the reason (lines joined by CR LF) says why not.
    virtual bool CanClickOK(std::string& reason);
    // Takes the dialog's entries over; true lets the dialog close with OK.
    virtual bool DoApplyChanges();

    // Shows the dialog and waits (serving the event loop) until it is closed; the modal result.
    int ShowModal();
    bool IsModal() const { return FLoop != nullptr; }
    int ModalResult() const { return FModalResult; }
    // Closes the dialog with that result (mrNone does nothing).
    void SetModalResult(int value);
    // OK as the user presses it: nothing while disabled; closes with OK when DoApplyChanges agrees. True when
    // it closed.
    bool ClickOK();
    void ClickCancel() { SetModalResult(mrCancel); }
    // OK's state and the reason line from CanClickOK (also run whenever the program goes idle).
    void UpdateOKState();
    bool OKEnabled();
    std::string ReasonText();

    UiKit::TPanel* pnlDlgBottom = nullptr;
    UiKit::TLabel* lblReason = nullptr;
    UiKit::TButton* btnOK = nullptr;
    UiKit::TButton* btnCancel = nullptr;
    UiKit::TActionList* aclDialog = nullptr;
    UiKit::TAction* actOK = nullptr;

protected:
    void DoClose() override;

private:
    void PlaceButtons();
    class TLoop;
    TLoop* FLoop = nullptr;
    int FModalResult = mrNone;
    bool FApplying = false;
};

} // namespace BasePanes
