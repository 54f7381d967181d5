#pragma once
// The settings of one subordinate quantification type on the relative quantification's setup frame: the type's own
// setup pane embedded when it is small enough, otherwise the button "Analysis Settings" that opens it on its own.

#include "app/intZDGUI.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/ui/uikit/Controls.h"

namespace UiKit {
class TButton;
class TPanel;
} // namespace UiKit

namespace BaseViews {
class TViPaneManager;
struct IViPaneManager;
} // namespace BaseViews

namespace RelQuantPanes {

// The application an embedded set-up pane is given: the application service's application object (the
// service answers IEMApplication for it, never IViApplication itself); nil without one.
Rtl::Intf<BaseViews::IViApplication> SetupPaneApplication();

class TQuantSetupContainer : public UiKit::TFrame {
    TN_CLASS(TQuantSetupContainer, UiKit::TFrame)
public:
    // The largest pane that is embedded; anything higher or wider gets the button.
    static constexpr int MaxEmbeddedHeight = 60;
    static constexpr int MaxEmbeddedWidth = 350;
    static constexpr int ButtonHeight = 60;
    static constexpr int ButtonWidth = 155;

    explicit TQuantSetupContainer(Rtl::TComponent* owner = nullptr);
    ~TQuantSetupContainer() override;

    Rtl::Intf<BaseModel::ICoreAnlsSetupInfo> GetSetupInfo() const { return FSetupInfo; }
    void SetSetupInfo(BaseModel::ICoreAnlsSetupInfo* value);
    Rtl::Intf<BaseAppViews::ISetupInfoPane> GetSetupPane() const { return FSetupPane; }
    bool GetAllowEdit();
    void SetAllowEdit(bool value);
    // Whether the pane sits in the container (else it is opened by the button).
    bool Embedded() const;
    // Shows a pane too large to embed in a window of its own (the button's click).
    void btnSetupClick(Rtl::TObject* sender);

    UiKit::TButton* btnSetup = nullptr;
    UiKit::TPanel* pnlHost = nullptr;

private:
    void RemovePane();
    Rtl::Intf<BaseModel::ICoreAnlsSetupInfo> FSetupInfo;
    Rtl::Intf<BaseAppViews::ISetupInfoPane> FSetupPane;
    BaseViews::TViPaneManager* FPaneManagerObject = nullptr;
    Rtl::Intf<BaseViews::IViPaneManager> FPaneManager;
    int FRequestedHeight = 0;
    int FRequestedWidth = 0;
};

} // namespace RelQuantPanes
