#pragma once
// The Qt Widgets host of the form routines: real dialogs for GUI programs. A GUI program registers it right after
// making its QApplication:
//
//     QApplication app(argc, argv);
//     QblFormsQt::TQtFormsRegistration forms;
//
// and from then on the form routines of BaseRuntime show their memo dialogs, questions and folder browser.

#include "foundation/base/objects/QblForms.h"

class QObject;
class QWidget;

namespace QblFormsQt {

using BaseRuntime::QblForms::TUiControl;

// The host's controls are widgets; these convert between the two views of one.
inline QWidget* Widget(TUiControl* control) { return reinterpret_cast<QWidget*>(control); }
inline TUiControl* Control(QWidget* widget) { return reinterpret_cast<TUiControl*>(widget); }

// Names of the parts of the dialogs, by which programs and tests find them.
inline constexpr const char* MemoName = "Memo";
inline constexpr const char* OkButtonName = "OkButton";
inline constexpr const char* CancelButtonName = "CancelButton";
inline constexpr const char* YesButtonName = "YesButton";
inline constexpr const char* NoButtonName = "NoButton";
inline constexpr const char* MessageName = "Message";
inline constexpr const char* DontAskAgainName = "DontAskAgain";

class TQtFormHost : public BaseRuntime::QblForms::TFormHost {
public:
    using TCursor = BaseRuntime::QblForms::TCursor;
    using TModalResult = BaseRuntime::QblForms::TModalResult;
    using TMemoDialogProperties = BaseRuntime::QblForms::TMemoDialogProperties;
    using TMsgDlgType = BaseRuntime::QblForms::TMsgDlgType;
    using TMsgDlgButtons = BaseRuntime::QblForms::TMsgDlgButtons;
    using TRect = BaseRuntime::QblForms::TRect;
    using TFormFactory = BaseRuntime::QblForms::TFormFactory;

    // Needs the QApplication; notes its shut-down when it is about to quit.
    TQtFormHost();
    ~TQtFormHost() override;

    // Set by whoever shuts the program down before the event loop ends.
    void SetTerminated(bool value) { FTerminated = value; }

    bool Terminated() override;
    TUiControl* CreateMemoForm(const std::string& caption, const TMemoDialogProperties& props,
                               TUiControl*& memo) override;
    void FreeForm(TUiControl* form) override;
    TModalResult ShowModal(TUiControl* form) override;
    std::string MemoText(TUiControl* memo) override;
    void SetMemoText(TUiControl* memo, const std::string& text) override;
    TModalResult ShowMemo(const std::string& caption, std::string& text, const TMemoDialogProperties& props) override;
    TModalResult ExitMessage(const std::string& caption, const std::string& text, const TMemoDialogProperties& props,
                             unsigned timeoutMs) override;
    TModalResult MessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int x, int y,
                               bool* dontAskAgain) override;
    bool SelectFolder(const std::string& title, const std::string& root, const std::string& start,
                      std::string& chosen) override;
    void ShowModalForm(TUiControl* owner, const TFormFactory& create) override;
    void EnableAllForms(bool enable) override;
    TUiControl* FindForm(const std::string& name) override;
    TCursor ScreenCursor() override { return FCursor; }
    void SetScreenCursor(TCursor cursor) override;
    void ToggleRedraw(TUiControl* control, bool redraw) override;
    void UpdateListBoxScrollbar(TUiControl* listBox) override;
    bool WorkArea(TUiControl* control, TRect& area) override;
    // In screen coordinates; a window's bounds include its frame.
    TRect Bounds(TUiControl* control) override;
    void SetBounds(TUiControl* control, const TRect& bounds) override;

private:
    QObject* FContext; // ends the connections to the application with the host
    bool FTerminated = false;
    bool FCursorOverridden = false;
    TCursor FCursor = BaseRuntime::QblForms::crDefault;
};

// Registers a Qt host for its own lifetime.
class TQtFormsRegistration {
public:
    TQtFormsRegistration() : FRegistration(&FHost) {}
    TQtFormHost& Host() { return FHost; }

private:
    TQtFormHost FHost;
    BaseRuntime::QblForms::TFormHostRegistration FRegistration;
};

// Shows a form of the class modally, owned by `owner`, and frees it.
template <class TForm>
void ShowModalForm(QWidget* owner) {
    BaseRuntime::QblForms::ShowModalForm(Control(owner), [](TUiControl* o) { return Control(new TForm(Widget(o))); });
}

} // namespace QblFormsQt
