#pragma once
// The splash package's window (libVKTSplash.so): shown while the framework starts and loads its services, it
// names each service the service manager announces as loaded, so that a person sees the program progress while
// the main thread is busy. The framework finds the package through its configuration and calls the exports
// StartSplashScreen and StopSplashScreen by name; unloading the package closes a window that is still open.

#include "foundation/framework/services/intService.h"
#include "platform/ui/uikit/Controls.h"

#include <string>

class QImage;

namespace ViewKit {
class TCUIImage;
class TCUILogo;
class TCUIPanel;
class TZtCUILabel;
} // namespace ViewKit

namespace VKTSplash {

// Text of the version label when the program file carries no version data.
inline constexpr const char* VersionNotFound = "not found";

// A frameless 430 x 397 window: a blue frame around a panel with the product's picture, the maker's logo at the
// top right, the version line (hidden) and the line naming what the program is doing.
class TfrmVKTSplash : public UiKit::TForm {
    TN_CLASS(TfrmVKTSplash, UiKit::TForm)
public:
    explicit TfrmVKTSplash(Rtl::TComponent* owner = nullptr);
    ~TfrmVKTSplash() override;
    // FormCreate runs once the window is built, FormDestroy before it goes.
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Shows the window without waiting: centred on the program's main window when that is on show, else on
    // the screen.
    void ShowSplash();
    // Puts the text on the action line and paints the window at once: the framework keeps the main thread
    // busy while it loads, so nothing else would paint it.
    void SetActionText(const std::string& text);
    std::string GetActionText();
    // A service announcement of the service manager: a loaded service is named on the action line; an
    // unloaded one changes nothing.
    void ServiceManagerEvent(BaseRuntime::IPubArticle* article);
    // Whether the window listens to the service manager's announcements.
    bool Subscribed() const { return bool(FPublisher); }

    ViewKit::TCUIPanel* pnlBorder = nullptr;
    ViewKit::TCUIPanel* pnlMain = nullptr;
    ViewKit::TCUIImage* imgSplash = nullptr;
    ViewKit::TCUILogo* CUILogo1 = nullptr;
    ViewKit::TZtCUILabel* lblVersion = nullptr;
    ViewKit::TZtCUILabel* lblAction = nullptr;

protected:
    virtual void FormCreate();
    virtual void FormDestroy();
    // The program file whose version the window states.
    virtual std::string ApplicationFileName();
    QWidget* CreateWidget() override;

private:
    BaseRuntime::TArticleHandler Handler();
    // The publisher the window subscribed with, so that the same one is told when the window goes.
    Rtl::Intf<BaseRuntime::IPublisher> FPublisher;
};

// The product's picture on the window: a carousel of sample positions, drawn here.
QImage SplashPicture();

// The package's window: the one StartSplashScreen made, null while there is none.
TfrmVKTSplash* SplashForm();
// Makes the window (without owner) and shows it without waiting; a window still open from an earlier start goes
// first. The controller is not used.
void StartSplashScreen(BaseRuntime::INelko* controller);
// Frees the window when there is one; otherwise nothing.
void StopSplashScreen();

} // namespace VKTSplash
