#pragma once
// The dialog that chooses a report chart designer by name.

#include "platform/ui/uikit/Controls.h"

#include <functional>
#include <string>
#include <vector>

namespace BaseAppViews {

// A drop-down list of texts: pick-only or editable.
class TComboBox : public UiKit::TControl {
    TN_CLASS(TComboBox, UiKit::TControl)
public:
    using UiKit::TControl::TControl;
    void AddItems(const std::vector<std::string>& items);
    std::vector<std::string> Items();
    bool Editable();
    void SetEditable(bool value);
    int ItemIndex();
    void SetItemIndex(int index);
    std::string Text();
    void SetText(const std::string& text);

protected:
    QWidget* CreateWidget() override;
};

class TfmZDRbChartSettings : public UiKit::TForm {
    TN_CLASS(TfmZDRbChartSettings, UiKit::TForm)
public:
    enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };
    explicit TfmZDRbChartSettings(Rtl::TComponent* owner = nullptr);
    std::string DesignerName;
    TComboBox* cbDesigners = nullptr;
    UiKit::TControl* btnOK = nullptr;
    UiKit::TControl* btnCancel = nullptr;

    void FormShow();
    void FormCloseQuery(bool& canClose);
    // Closes with a result; false when the dialog refused to close.
    bool CloseWith(TModalResult result);
    TModalResult ModalResult() const { return FModalResult; }
    // Shows the dialog until it closes; the runner (tests) replaces the user.
    TModalResult ShowModal();
    static inline std::function<TModalResult(TfmZDRbChartSettings*)> ModalRunner;
    // Shows an error to the user (a message box; tests replace it).
    static inline std::function<void(const std::string&)> ShowError;

private:
    TModalResult FModalResult = mrNone;
    TModalResult FClosing = mrNone;
};

} // namespace BaseAppViews
