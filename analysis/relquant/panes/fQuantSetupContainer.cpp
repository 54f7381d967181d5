/*
 * Shows the settings pane that belongs to an analysis setup, either inside the frame or, when the
 * pane asks for too much room, behind a button that opens it in a dialog. SetSetupInfo drops the
 * previous pane, has the factory create one by the setup's class name, measures it and picks
 * between the two. The choice is kept in the pane manager's frame control: the host panel means
 * embedded, null means the dialog. Removing a pane and handling the button click both depend on
 * it.
 */
#include "analysis/relquant/panes/fQuantSetupContainer.h"

#include "app/basepanes/fBaseModalDlg.h"
#include "foundation/framework/services/intService.h"
#include "persistence/uZDSystem.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/uPaneFactory.h"

namespace RelQuantPanes {

using Rtl::Intf;

// Each step passes a null on, so without the framework, the service or the right interface the
// result is null instead of an error.
Intf<BaseViews::IViApplication> SetupPaneApplication() {
    Intf<BaseRuntime::INelko> nelko = BaseRuntime::NelkoInstalled() ? BaseRuntime::Nelko() : nullptr;
    Intf<BaseRuntime::IServiceManager> manager = nelko ? nelko->GetServiceManager() : nullptr;
    Intf<BaseRuntime::IService> service = manager ? manager->GetService(BaseViews::IEMApplication::IID) : nullptr;
    Intf<BaseViews::IEMApplication> application = service ? Rtl::Supports<BaseViews::IEMApplication>(service) : nullptr;
    return application ? Rtl::Supports<BaseViews::IViApplication>(application) : nullptr;
}

namespace {
UiKit::TControl* ControlOf(BaseAppViews::ISetupInfoPane* pane) {
    return pane ? dynamic_cast<UiKit::TControl*>(pane->GetPaneObject()) : nullptr;
}
} // namespace

// Builds both forms at once, the button and the host panel; the button stays hidden until
// SetSetupInfo finds a pane too large to embed.
TQuantSetupContainer::TQuantSetupContainer(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    SetName("QuantSetupContainer");
    SetBounds(0, 0, 153, 60);
    btnSetup = Rtl::New<UiKit::TButton>(this);
    btnSetup->SetName("btnSetup");
    btnSetup->SetParent(this);
    btnSetup->SetBounds(4, 16, 140, 25);
    btnSetup->SetCaption("Analysis Settings");
    btnSetup->SetOpenIndicator(true);
    btnSetup->SetVisible(false);
    btnSetup->OnClick = [this](Rtl::TObject* s) { btnSetupClick(s); };
    // The pane fills a panel of the container: a frame that fills its parent gets no splitter beside it.
    pnlHost = Rtl::New<UiKit::TPanel>(this);
    pnlHost->SetName("pnlHost");
    pnlHost->SetParent(this);
    pnlHost->SetAlign(UiKit::alClient);
    // The two members refer to one manager: the object pointer and the interface through which the
    // rest of the code uses it.
    FPaneManagerObject = Rtl::New<BaseViews::TViPaneManager>(this);
    FPaneManager = Intf<BaseViews::IViPaneManager>(static_cast<BaseViews::IViPaneManager*>(FPaneManagerObject));
}

// Runs while the manager and the host panel still exist, so an embedded pane can be taken out of
// them in order.
TQuantSetupContainer::~TQuantSetupContainer() { RemovePane(); }

void TQuantSetupContainer::RemovePane() {
    // Only an embedded pane was ever added to the manager, so only that one is removed from it.
    // Embedded reads FSetupPane, so the test has to come before the reference is cleared.
    if (FSetupPane && FPaneManager && Embedded()) FPaneManager->RemovePane(dynamic_cast<BaseViews::IViPane*>(FSetupPane->GetPaneObject()));
    FSetupPane = nullptr;
}

bool TQuantSetupContainer::Embedded() const {
    return FSetupPane && FPaneManager && FPaneManager->GetFrameControl() == pnlHost;
}

void TQuantSetupContainer::SetSetupInfo(BaseModel::ICoreAnlsSetupInfo* value) {
    // The old pane goes first, while the frame control still tells how that pane was shown.
    RemovePane();
    FSetupInfo = value;
    Intf<BaseStore::IEMRoot> root = value ? Rtl::Supports<BaseStore::IEMRoot>(FSetupInfo) : nullptr;
    const std::string className = root && root->GetObjectClass() ? root->GetObjectClass()->GetName() : std::string();
    // The model answers true for a setup used by subordinate analyses.
    if (value && FSetupInfo->GetWhenUsed() && !className.empty() &&
        BaseViews::PaneFactory().HasPaneForObjectType(className)) {
        BaseViews::IViPane* pane = BaseViews::PaneFactory().CreatePane(this, className, "");
        FSetupPane = pane ? Rtl::Supports<BaseAppViews::ISetupInfoPane>(Intf<BaseViews::IViPane>(pane)) : nullptr;
    }
    // Reached for a null setup, one that is not in use, a class without a registered pane, or a
    // pane lacking the setup interface. The frame then shrinks to nothing but keeps its place.
    if (!FSetupPane) {
        btnSetup->SetVisible(false);
        SetBounds(Left(), Top(), 0, 0);
        return;
    }
    // The pane gets its setup and is initialised before it is asked for its size below.
    FSetupPane->SetModelObject(root.get());
    auto* pane = dynamic_cast<BaseViews::IViPane*>(FSetupPane->GetPaneObject());
    if (pane) {
        pane->Initialize();
        pane->SetViApplication(SetupPaneApplication().get());
    }
    FRequestedHeight = FSetupPane->GetRequestedHeight();
    FRequestedWidth = FSetupPane->GetRequestedWidth();
    // One side over its limit is enough for the button; a pane exactly at both limits is still
    // embedded.
    if (FRequestedHeight > MaxEmbeddedHeight || FRequestedWidth > MaxEmbeddedWidth) {
        FPaneManager->SetFrameControl(nullptr);
        if (UiKit::TControl* control = ControlOf(FSetupPane.get())) control->SetVisible(false);
        btnSetup->SetVisible(true);
        SetBounds(Left(), Top(), ButtonWidth, ButtonHeight);
        return;
    }
    // The manager needs its frame before the pane is added, and from here on Embedded answers
    // true.
    FPaneManager->SetFrameControl(pnlHost);
    btnSetup->SetVisible(false);
    if (pane) FPaneManager->AddPane(pane);
    SetBounds(Left(), Top(), FRequestedWidth, FRequestedHeight);
}

bool TQuantSetupContainer::GetAllowEdit() { return FSetupPane && FSetupPane->GetAllowEdit(); }

// In the dialog form a false value also disables the button, so the dialog cannot be opened at
// all.
void TQuantSetupContainer::SetAllowEdit(bool value) {
    if (FSetupPane) FSetupPane->SetAllowEdit(value);
    btnSetup->SetEnabled(value);
}

void TQuantSetupContainer::btnSetupClick(Rtl::TObject*) {
    UiKit::TControl* control = ControlOf(FSetupPane.get());
    if (!control || Embedded()) return;
    // The pane visits a dialog of its own and comes back hidden; it writes the setup as it is edited.
    Rtl::TOwned<BasePanes::TBaseModalDlg> dialog(Rtl::New<BasePanes::TBaseModalDlg>());
    dialog->SetName("QuantSetupDlg");
    dialog->SetCaption(btnSetup->Caption());
    // Leaves a margin of 8 on each side of the pane: a requested width of 300 gives a client width
    // of 316. The height also makes room for the dialog's bottom panel.
    dialog->SetClientSize(FRequestedWidth + 16, FRequestedHeight + dialog->pnlDlgBottom->Height() + 16);
    UiKit::TWinControl* home = control->Parent();
    control->SetParent(dialog.get());
    control->SetBounds(8, 8, FRequestedWidth, FRequestedHeight);
    control->SetVisible(true);
    if (dialog->ShowModal() == BasePanes::mrOk) FSetupPane->TransferToObject();
    // The pane is hidden and given back to its former parent before the dialog is destroyed at the
    // end of the function, so it does not keep a parent that is gone and can be shown again at the
    // next click.
    control->SetVisible(false);
    control->SetParent(home);
}

} // namespace RelQuantPanes
