#pragma once
// The global buttons and the back navigation as the framework sees them.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <string>

namespace AppFrameBase {

class TGlobalButtonMgrInterface : public Rtl::TPersistent {
    TN_CLASS(TGlobalButtonMgrInterface, Rtl::TPersistent)
public:
    virtual void SetOnGlobalEvent(ServiceDefinitions::TGlobalEvent handler) = 0;
    // Builds the button column in the main window.
    virtual void SetParent(Rtl::TComponent* mainWindow) = 0;
    // The buttons follow the frame.
    virtual void SetInterfacedObject(Rtl::TComponent* frame) = 0;
    virtual void InitGLobalButtons(Rtl::TStrings* tree) = 0;
    virtual void QueryGLobalButton(Rtl::TComponent* frame, bool disableBack) = 0;
    virtual void LoadFile(const std::string& fileName) = 0;
    // The button of a global event, or null.
    virtual Rtl::TComponent* GetGlobalButton(const std::string& eventName) = 0;

    // "TGlobalButtonMgrUI".
    static TGlobalButtonMgrInterface* GetInstance();
    static void FreeInstance();
};

class TNavigationMgrInterface : public Rtl::TPersistent {
    TN_CLASS(TNavigationMgrInterface, Rtl::TPersistent)
public:
    virtual void PushTab(Rtl::TComponent* tab) = 0;
    virtual void NavBack() = 0;
    // A back button or action given as sender becomes the back control; then the enabled state is refreshed.
    virtual void Update(Rtl::TObject* sender) = 0;

    // "TNavigationMgr".
    static TNavigationMgrInterface* GetInstance();
    static void FreeInstance();
};

} // namespace AppFrameBase
