#pragma once
// The message box of the error handler. The framework decides text, buttons and icon; the registered host shows
// it. GUI programs register the Qt Widgets host (library ErrorDialogsQt) when they have a display; without one
// the headless host writes the box to its log and answers with the box's default button (Yes, or OK).

#include <functional>
#include <string>

namespace BaseRuntime::ErrorDialogs {

enum class TErrorDialogIcon { Information, Warning, Error };
enum class TErrorDialogButtons { Ok, YesNo };

// The button that closed the box (the numbering of the dialog results).
inline constexpr int idNone = 0;
inline constexpr int idOk = 1;
inline constexpr int idYes = 6;
inline constexpr int idNo = 7;

class TErrorDialogHost {
public:
    virtual ~TErrorDialogHost() = default;
    // Shows the box modally and returns the button pressed. Called on the main thread.
    virtual int ShowErrorDialog(const std::string& caption, const std::string& text, TErrorDialogIcon icon,
                                TErrorDialogButtons buttons, bool beep) = 0;
};

class THeadlessErrorDialogHost : public TErrorDialogHost {
public:
    using TLogSink = std::function<void(const std::string& line)>;
    // Without a sink the box goes to the standard error stream.
    explicit THeadlessErrorDialogHost(TLogSink log = {}) : FLog(std::move(log)) {}

    int ShowErrorDialog(const std::string& caption, const std::string& text, TErrorDialogIcon icon,
                        TErrorDialogButtons buttons, bool beep) override;

    // The box's default button: Yes for a question, OK otherwise.
    static int DefaultAnswer(TErrorDialogButtons buttons) { return buttons == TErrorDialogButtons::YesNo ? idYes : idOk; }

private:
    TLogSink FLog;
};

// The registered host, or the built-in headless one when none is.
TErrorDialogHost& ErrorDialogHost();
// Registers a host (null goes back to the headless one) and returns the one before (null for the built-in one).
// The caller keeps the host alive while it is registered.
TErrorDialogHost* SetErrorDialogHost(TErrorDialogHost* host);

class TErrorDialogHostRegistration {
public:
    explicit TErrorDialogHostRegistration(TErrorDialogHost* host) : FPrevious(SetErrorDialogHost(host)) {}
    ~TErrorDialogHostRegistration() { SetErrorDialogHost(FPrevious); }
    TErrorDialogHostRegistration(const TErrorDialogHostRegistration&) = delete;
    TErrorDialogHostRegistration& operator=(const TErrorDialogHostRegistration&) = delete;

private:
    TErrorDialogHost* FPrevious;
};

} // namespace BaseRuntime::ErrorDialogs
