// The model, experiment, overview and tree panes.

#include "app/basepanes/fExpModelPanes.h"

#include "platform/ui/uikit/TreeView.h"

namespace BasePanes {

void TExpModelPane::EMRootChanged(BaseStore::IEMRoot* object) {
    TTemplateAwarePane::EMRootChanged(object);
    if (auto named = Rtl::Supports<BaseStore::IEMNamedObject>(Rtl::Intf<BaseStore::IEMRoot>(object)))
        SetTitle(named->GetName());
}

void TATExperimentPane::EvaluateAccessRights() {
    TExperimentPane::EvaluateAccessRights();
    if (GetRemoteController()) SetReadOnly(true);
}

void TATExperimentPane::RemoteControllerChanged(BaseViews::IPaneRemoteController* controller) {
    TExperimentPane::RemoteControllerChanged(controller);
    if (Initialized() && !Destroying()) EvaluateAccessRights();
}

TExpTreePane::TExpTreePane(Rtl::TComponent* owner) : TExpModelPane(owner) {
    tvObjects = Rtl::New<UiKit::TTreeView>(this);
    tvObjects->SetName("tvObjects");
    tvObjects->SetParent(pnlBody);
    tvObjects->SetAlign(UiKit::alClient);
}

void TExpTreePane::DoTransferFromObject() {
    TExpModelPane::DoTransferFromObject();
    tvObjects->Clear();
    FillTree();
}

void TExpTreePane::FillTree() {
    if (auto named = Rtl::Supports<BaseStore::IEMNamedObject>(GetEMRoot()))
        tvObjects->AddChild(nullptr, named->GetName());
}

} // namespace BasePanes
