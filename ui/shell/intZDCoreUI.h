#pragma once
// The least of the shell's shared declarations that the panes need: the application's GUI services and the
// application as a pane sees it, and the experiment panes' interfaces with the operations the experiment pane
// manager calls. The full declarations come with the application services and the shell's registries.

#include "persistence/intZDSecurityMgr.h"
#include "persistence/uZDSystem.h"
#include "platform/rtl/Interface.h"

namespace BaseViews {

struct IGUIServices : Rtl::IInterface {
    TN_INTERFACE(IGUIServices, "{1D0B5E60-3A7C-4B52-9E11-6C2F8A0D4B01}");
};

struct IViApplication : Rtl::IInterface {
    TN_INTERFACE(IViApplication, "{1D0B5E60-3A7C-4B52-9E11-6C2F8A0D4B02}");
    virtual Rtl::Intf<IGUIServices> GetGUIServices() = 0;
};

struct IAppWindowPane : Rtl::IInterface {
    TN_INTERFACE(IAppWindowPane, "{1D0B5E60-3A7C-4B52-9E11-6C2F8A0D4B03}");
};

// Operations of a pane bound to a model object, as far as the experiment pane manager calls them.
struct IBaseExpModelPane : IAppWindowPane {
    TN_INTERFACE(IBaseExpModelPane, "{F6103656-2F9C-42A9-A0E5-17D7CFD8ED53}");
    virtual void EvaluateAccessRights() = 0;
    virtual void RefreshPane() = 0;
    virtual void TransferFromObject() = 0;
    virtual void TransferToObject() = 0;
    virtual bool PaneCloseQuery() = 0;
    virtual void PaneRemoteControllerChanged(Rtl::IInterface* oldController, Rtl::IInterface* newController) = 0;
    // Called when the pane is about to be shown by an activation that asks for it.
    virtual void PaneActivating() = 0;
};

struct IExpChildPane : IBaseExpModelPane {
    TN_INTERFACE(IExpChildPane, "{A6F71BEA-AB9D-439A-8AD8-7BCC701F552D}");
    virtual Rtl::TObject* GetPaneObject() = 0;
    virtual Rtl::Intf<BaseStore::IEMRoot> GetModelObject() = 0;
    virtual void SetModelObject(BaseStore::IEMRoot* object) = 0;
};

// The application object as the GUI utilities reach it (found through the framework's service manager): only
// its security manager is asked for here; the full interface comes with the application services.
struct IEMApplication : Rtl::IInterface {
    TN_INTERFACE(IEMApplication, "{86427F97-9D7B-4D27-8C18-930C220E4FFF}");
    virtual Rtl::Intf<BaseStore::ISecurityMgr> GetSecurityMgr() = 0;
};

} // namespace BaseViews
