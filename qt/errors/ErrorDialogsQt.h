#pragma once
// The Qt Widgets host of the error handler's message box. A GUI program with a display registers it at start
// (the application host does), and the error handler's boxes become real message boxes.

#include "foundation/framework/errors/uErrorDialogs.h"

namespace ErrorDialogsQt {

// The names by which programs and tests find the box and its buttons.
inline constexpr const char* DialogName = "ErrorDialog";
inline constexpr const char* YesButtonName = "YesButton";
inline constexpr const char* NoButtonName = "NoButton";
inline constexpr const char* OkButtonName = "OkButton";

class TQtErrorDialogHost : public BaseRuntime::ErrorDialogs::TErrorDialogHost {
public:
    // Needs the QApplication.
    TQtErrorDialogHost() = default;
    // A modal message box with the caption, the text, the icon and the buttons (Yes is the default of a
    // question); a beep first when asked for.
    int ShowErrorDialog(const std::string& caption, const std::string& text,
                        BaseRuntime::ErrorDialogs::TErrorDialogIcon icon,
                        BaseRuntime::ErrorDialogs::TErrorDialogButtons buttons, bool beep) override;
};

// Registers a Qt host for its own lifetime.
class TQtErrorDialogsRegistration {
public:
    TQtErrorDialogsRegistration() : FRegistration(&FHost) {}

private:
    TQtErrorDialogHost FHost;
    BaseRuntime::ErrorDialogs::TErrorDialogHostRegistration FRegistration;
};

} // namespace ErrorDialogsQt
