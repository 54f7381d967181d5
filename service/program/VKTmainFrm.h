#pragma once
// The service program's main window: loads the packages through the instance loader, asks for the login, builds
// the user interface of the framework into pnlMain, connects the instrument through the shared access object and
// shows the instrument state.

#include "platform/core/MessageTarget.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/uikit/Canvas.h"
#include "platform/ui/uikit/Controls.h"
#include "service/access/basic/BasicIAIntf.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/mediators/Subject.h"
#include "service/packs/cuicontrols/CUIEdit.h"
#include "service/packs/cuicontrols/CUIPanels.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace AppFrameBaseViews {
class TSplashScreenMediatingView;
}
namespace CXControls {
class TCXAction;
}
namespace TraceKit {
class TLocalTrace;
}

namespace VKTService {

TN_DECLARE_EXCEPTION(EXMLFileFailed, Rtl::Exception);

inline constexpr std::uint32_t WM_HIDESPLASH = 0x0400 + 2;
inline constexpr const char* MainCaption = "Thermion\xC2\xAE 7 Service Software";
inline constexpr const char* ApplicationTitle = "Thermion\xC2\xAE 7 II Service Software";

class TfrmQslMain;
class TfrmVKTLogon;

// The program's logo file beside the program.
inline constexpr const char* LogoFileName = "VKTServiceLogo.png";

// A picture shown at its own size.
class TLogoImage : public UiKit::TGraphicControl {
    TN_CLASS(TLogoImage, UiKit::TGraphicControl)
public:
    explicit TLogoImage(Rtl::TComponent* owner = nullptr);
    ~TLogoImage() override;
    // False (the picture left empty) when the file is missing or no picture.
    bool LoadFromFile(const std::string& path);
    UiKit::TBitmap& Picture() { return *FPicture; }

protected:
    void Paint() override;

private:
    UiKit::TBitmap* FPicture;
};

// Shows the status service's instrument state in the main window.
class TStatusMediatingView {
public:
    explicit TStatusMediatingView(TfrmQslMain* form);
    ~TStatusMediatingView();
    TStatusMediatingView(const TStatusMediatingView&) = delete;
    TStatusMediatingView& operator=(const TStatusMediatingView&) = delete;
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value);

private:
    TfrmQslMain* FForm;
    MediatorKit::TModelGUIMediator FMediator;
    MediatorKit::TObserverItem* FItem;
    std::unique_ptr<Rtl::TObject> FMade;
    ServiceDefinitions::TInstrumentStatusBOServiceInterface* FService = nullptr;
};

// The connection settings of the shared access object, in the order the instrument expects them; an address
// that is empty or blank leaves the access object's own.
void ApplyConnectionSettings(BasicDeviceAccess::IBasicIA& access, const std::string& ipAddress);
// Leaves the instrument's R&D and service modes, then deactivates the access object.
void ReleaseConnection(BasicDeviceAccess::IBasicIA& access);

class TfrmQslMain : public UiKit::TForm, public Core::TMessageTarget {
    TN_CLASS(TfrmQslMain, UiKit::TForm)
public:
    // Runs the start-up (packages, framework); the login and the connection follow when the window is shown.
    explicit TfrmQslMain(Rtl::TComponent* owner = nullptr);
    ~TfrmQslMain() override;

    CUIControls::TTntCUIPanel* pnlTop;
    CUIControls::TTntCUIPanel* pnlMain;
    CUIControls::TTntCUILabel* lblUser;
    CUIControls::TTntCUILabel* lblUserName;
    CUIControls::TTntCUILabel* lblDateTime;
    CUIControls::TTntCUILabel* lblVersion;
    CUIControls::TTntCUILabel* lblInstrumentStateDescription;
    CUIControls::TTntCUILabel* lblInstrumentState;
    UiKit::TTimer* tmrDateTime = nullptr;
    UiKit::TTimer* tmrResize = nullptr;
    TLogoImage* imgJQN = nullptr;
    UiKit::TActionList* QSActionList = nullptr;
    CXControls::TCXAction* actHelp = nullptr;
    CXControls::TCXAction* actTabWorkplace = nullptr;
    // The program's own trace file; nothing goes to a collector.
    TraceKit::TLocalTrace* LocalTrace1 = nullptr;
    int HelpContext = 1;

    bool StartedOK() const { return FStartedOK; }
    ServiceDefinitions::TApplicationFrameworkInterface* Framework() const { return FFramework.get(); }
    const std::exception_ptr& StartupError() const { return FStartupError; }
    // Re-alignments after resizing, for the window's own bookkeeping and its tests.
    int RealignCount() const { return FRealignCount; }
    // Where the access object comes from (the shared one unless set before the window is shown).
    std::function<Rtl::Intf<BasicDeviceAccess::IBasicIA>()> AccessProvider;
    // Called once the login dialog runs, for whoever answers it in place of a person.
    static inline std::function<void(TfrmVKTLogon&)> OnLogonShown;
    // Told every new title and every error the window reports, for a program without a display.
    static inline std::function<void(const std::string&)> OnReport;

    void HandleException(Rtl::TObject* sender, const std::exception_ptr& e);
    void ConnectInstrument();
    void DisconnectInstrument();
    void SetOverview();
    void ShutDown();
    void FormResize();
    void tmrResizeTimer();
    void tmrDateTimeTimer();
    // The window's title bar follows the instrument state.
    void SetInstrumentState(const std::string& text);

    void HandleMessage(const Core::TMessage& message) override;

protected:
    void DoShow() override;
    void DoClose() override;
    void Resized() override;

private:
    void FormCreate();
    void FormShow();
    int HandleShowAlarmDialog(Rtl::TObject* sender, const std::string& msg, ServiceDefinitions::TMsgDlgType type,
                              ServiceDefinitions::TMsgDlgButtons buttons);
    void StopQS(Rtl::TObject* sender);
    void StartQS(Rtl::TObject* sender);

    bool FStartedOK = false;
    bool FShown = false;
    int FRealignCount = 0;
    std::exception_ptr FStartupError;
    std::unique_ptr<AppFrameBaseViews::TSplashScreenMediatingView> FSplashView;
    std::unique_ptr<TStatusMediatingView> FStatusView;
    std::unique_ptr<ServiceDefinitions::TApplicationFrameworkInterface> FFramework;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> FAccess;
    // Calls posted for later see whether the window still exists.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The program: the single-instance marker, the action list, the splash, the main window and the message loop;
// afterwards the services are shut down and the action list saved. The exit status.
int RunProgram();
// Closes the running program's main window as its close box does (the loop ends when there is none).
void CloseProgram();

} // namespace VKTService
