#pragma once
// The frame manager and the form manager as the framework sees them. Pages are shown in page controls; the
// framework asks a page control only for its active tab sheet.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Method.h"

#include <string>

namespace AppFrameBase {

class TGlobalButtonMgrInterface;

// A page control of the user interface: tab sheets, one of them active.
class TFramePageControl : public Rtl::TComponent {
    TN_CLASS(TFramePageControl, Rtl::TComponent)
public:
    using Rtl::TComponent::TComponent;
    virtual Rtl::TComponent* ActivePage() const = 0;
};

// (frame, its page control, whether the tab is being found by path rather than chosen by the user).
using TOnNavEvent = Rtl::TMethod<void(Rtl::TComponent* sender, TFramePageControl* activeTab, bool& findTab)>;

class TFrameManagerInterface : public Rtl::TPersistent {
    TN_CLASS(TFrameManagerInterface, Rtl::TPersistent)
public:
    Rtl::TComponent* ParentCtrl = nullptr; // the main window
    Rtl::TComponent* Parent = nullptr;     // the main panel
    Rtl::TComponent* ActiveFrame = nullptr;
    TOnNavEvent OnActivatedFrame;
    TOnNavEvent OnActivatedFrameAfter;
    TOnNavEvent OnDeActivatedFrame;

    virtual void SetParent(Rtl::TComponent* mainPanel) = 0;
    virtual void SetParentCtrl(Rtl::TComponent* mainWindow) = 0;
    virtual void FindTabs(const std::string& path) = 0;
    virtual void FindTabs(const std::string& path, Rtl::TObject* sender) = 0;
    virtual void Deactivate() = 0;
    // Builds the page controls, tabs and frames of the user-interface XML.
    virtual void LoadFile(const std::string& fileName) = 0;

    // "TFrameManager", made on the first request; null while its package is not loaded.
    static TFrameManagerInterface* GetInstance();
    static void FreeInstance();
};

class TFormMgrInterface : public Rtl::TPersistent {
    TN_CLASS(TFormMgrInterface, Rtl::TPersistent)
public:
    TGlobalButtonMgrInterface* GlobalButtonMgr = nullptr;
    Rtl::TComponent* ActiveFrame = nullptr;
    Rtl::TComponent* MainPanel = nullptr;

    virtual void ShowForm(Rtl::TComponent* form) = 0;
    virtual void HideForm(Rtl::TComponent* form) = 0;

    // "TFormMgr".
    static TFormMgrInterface* GetInstance();
    static void FreeInstance();
};

} // namespace AppFrameBase
