#pragma once
// Unit DiagnosticChecksFra: the page on which the technician picks a check: the checks as a tree grouped by
// instrument system, the help page of the selected check, and Open (service mode, then the check's form) and
// Force Open (a check while the instrument still starts up). The buttons follow the instrument's state through
// the status view (ChecksStatusMediatingView) and the access object's connection events. The page's class is
// registered by name while the package is loaded.
//
// Connection events and exe-run replies arrive on threads of the access object: the page only posts them to its
// main-loop target and does every change on screen there.

#include "service/access/basic/BasicIAIntf.h"
#include "service/access/basic/BasicIAObserverIntf.h"
#include "service/framework/views/CUIBaseFra.h"
#include "service/packs/cuicontrols/CUIButtons.h"

#include "platform/ui/uikit/TreeView.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace AppFrameViews {
class TfraHtmlHelpView;
}

namespace CheckPanes {

class TChecksStatusOverviewMediatingView;

inline constexpr std::uint32_t WM_UPDATERESPONSELIST = 3024;
inline constexpr std::uint32_t WM_CONNECTIONSTATUSCHANGED = 3025;
inline constexpr const char* HTML_FOLDER = "html";
inline constexpr const char* HTML_PREFIX = "DiagnosticCheck_";
inline constexpr const char* HTML_EXTENSION = ".html";
inline constexpr const char* HTML_DEFAULT = "default.html";
// The node that Open enables on a halted instrument.
inline constexpr const char* kReferenceChannelNode = "2.2.13 Exchange Reference Channel";
extern const char* const kForceOpenWarning;

// One row of the checks: its node text (empty: no node), number, the group level (0: a check) and the form class.
struct TCheckEntry {
    const char* Text;
    int Number;
    int StateIndex; // kept beside the number (the barcode group's 8000)
    const char* FormClass;
    bool IsGroup;
};
const std::vector<TCheckEntry>& CheckEntries();
// The form class of a number, or null for an unlisted one.
const char* FormClassOf(int number);

// The tree of the page: reports selection changes and double clicks.
class TChecksTreeView : public UiKit::TTreeView {
    TN_CLASS(TChecksTreeView, UiKit::TTreeView)
public:
    using UiKit::TTreeView::TTreeView;
    std::function<void()> OnChange;
    std::function<void()> OnDblClick;

protected:
    QWidget* CreateWidget() override;
};

// What an exe-run reply that reached the page holds until the main loop discards it.
struct TResponseMessage {
    std::uint32_t MsgType = 0;
    std::string Text;
};

class TFraDiagnosticChecks : public AppFrameBaseViews::TFraCUIBase {
    TN_CLASS(TFraDiagnosticChecks, AppFrameBaseViews::TFraCUIBase)
public:
    explicit TFraDiagnosticChecks(Rtl::TComponent* owner = nullptr);
    ~TFraDiagnosticChecks() override;

    void DoActivate() override;
    void DoDeactivate() override;

    void trvDiagnosticChecksChange();
    void trvDiagnosticChecksDblClick();
    void btnOpenClick();
    void btnForceOpenClick();
    // Opens the form of the number modally and frees it when it closes; an unlisted number opens nothing.
    void ShowSelectedCheck(Rtl::TObject* sender, int selectedCheck);
    void ShowHtmlHelp(const std::string& fileName);
    void doLoadBaseHTML();
    void doUpdateOpenButtons();

    // On the connection's thread: the reply is queued and the main loop told.
    void OnExeRunResponse(void* sender, ControllerAccess::TIaCHThread* thread, std::uint32_t msgType,
                          const std::string& msg);
    // On the event thread: the main loop is told.
    void DoOnConnectionStatusChanged(const Rtl::Intf<Rtl::IInterface>& sender, std::int32_t eventNr,
                                     const std::string& data);
    void WMUpdateResponseList();
    void WMConnectionStatusChanged(std::int32_t eventNr);

    // Stores the handler, reboots the instrument (control message 102), leaves service mode and deactivates the
    // connection.
    void SetOnReboot(Rtl::TNotifyEvent value);
    Rtl::TNotifyEvent OnReboot() const { return FOnReboot; }

    // The node of a number, or null; the number of a node (0 for none).
    UiKit::TTreeNode* NodeOf(int number) const;
    static int NumberOf(const UiKit::TTreeNode* node);
    // The help file of a number in the html folder.
    static std::string HtmlFile(const std::string& name);
    // Replies taken and discarded so far.
    int DiscardedResponses() const { return FDiscarded; }
    bool Attached() const { return FAttached; }

    TChecksTreeView* trvDiagnosticChecks;
    UiKit::TSplitter* splitter;
    AppFrameViews::TfraHtmlHelpView* fraHtmlHelpView;
    CUIControls::TTntCUIPanel* pnlButtons;
    CUIControls::TTntCUIButton* btnForceOpen;
    CUIControls::TTntCUIButton* btnOpen;

private:
    class TTarget;
    void BuildTree();
    // Loads the file into the help view when it exists.
    bool LoadPage(const std::string& fileName);
    Rtl::Intf<BasicDeviceAccess::IBasicIA> FBasicIA;
    Rtl::Intf<BasicDeviceAccess::IBasicIAObserver> FInstrStateObserver;
    bool FAttached = false;
    bool FDestroying = false;
    std::unique_ptr<TChecksStatusOverviewMediatingView> FChecksStatusMediatingView;
    Rtl::TNotifyEvent FOnReboot;
    std::unique_ptr<TTarget> FTarget;
    std::mutex FResponsesLock;
    std::deque<TResponseMessage> FResponses;
    int FDiscarded = 0;
};

} // namespace CheckPanes
