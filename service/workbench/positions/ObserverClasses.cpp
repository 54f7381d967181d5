/*
 * Keeps a chain of selections and the drop-down rows that show them in step. A pick in a holder
 * row, or a call of its SetHolderId, goes to the row's subject, which changes its selection and
 * notifies. The rows on that subject then refill themselves, and a subject chained below takes the
 * new selection as its tree, starts again at its first holder and notifies in turn. A sub-position
 * row stores its choice in no subject: the text of its combo box is the choice, looked up again
 * whenever it is needed.
 */
#include "service/workbench/positions/ObserverClasses.h"

#include "service/packs/cuicontrols/CUIComboBox.h"
#include "service/workbench/positions/HolderGraph.h"

#include <algorithm>

namespace CommandWorkbench {

// ---- subjects

void TSubject::Attach(IObserver* observer) { FObservers.push_back(observer); }

void TSubject::Detach(IObserver* observer) {
    // Takes out the first match only, so an observer attached twice is still told once afterwards;
    // an unknown one is ignored.
    const auto it = std::find(FObservers.begin(), FObservers.end(), observer);
    if (it != FObservers.end()) FObservers.erase(it);
}

void TSubject::Notify() {
    // An observer may attach or detach while being told: tell those attached when the notification began.
    const std::vector<IObserver*> observers = FObservers;
    // An observer detached during this round is still in the copy and still told, so it has to
    // live until the round ends.
    for (IObserver* o : observers) o->Update(this);
}

TConcreteSubject::TConcreteSubject(Rtl::TComponent* owner, THolder* tree)
    : TSubject(owner), FHolderTree(tree), FSelectedHolder(tree ? tree->FirstHolder() : nullptr) {}

void TConcreteSubject::Select(THolder* holder) {
    // A lookup that found nothing arrives as null and leaves the selection as it was. Stopping on
    // the same holder also spares the rows a needless refill.
    if (!holder || holder == FSelectedHolder) return;
    FSelectedHolder = holder;
    Notify();
}

void TConcreteSubject::SetSelectedHolder(const std::string& name) {
    if (FHolderTree) Select(FHolderTree->GetHolderForName(name));
}

void TConcreteSubject::SetSelectedHolder(std::int32_t id) {
    if (FHolderTree) Select(FHolderTree->GetHolderForId(id));
}

TObserverAndSubject::TObserverAndSubject(Rtl::TComponent* owner, TConcreteSubject* observed)
    : TConcreteSubject(owner, observed->SelectedHolder()) {
    // The base already took the current selection above as the tree, so attaching only brings
    // later changes. The observed subject must not be null.
    observed->Attach(this);
}

void TObserverAndSubject::Update(TSubject* subject) {
    THolder* selected = static_cast<TConcreteSubject*>(subject)->SelectedHolder();
    // The same tree as before ends the cascade here and keeps the selection made at this level.
    if (selected == FHolderTree) return;
    FHolderTree = selected;
    // The old selection belongs to the former tree and cannot be kept. With nothing selected
    // above, tree and selection both become null, and Notify empties the levels below in the same
    // way.
    FSelectedHolder = FHolderTree ? FHolderTree->FirstHolder() : nullptr;
    Notify();
}

// ---- holder rows

TViewObserver::TViewObserver(std::vector<TViewObserver*>& ownerList, TConcreteSubject* subject,
                             CUIControls::TTntCUIComboBox* displayObject)
    : FDisplayObject(displayObject), FSubject(subject), FHolderTree(subject->HolderTree()) {
    ownerList.push_back(this);
    subject->Attach(this);
    // The handler captures this row, which is why the destructor clears it: the combo box may
    // outlive the row.
    FDisplayObject->OnChange = [this](Rtl::TObject* sender) {
        if (!FFilling) OnDisplayObjectChange(sender);
    };
}

TViewObserver::~TViewObserver() {
    if (FDisplayObject) FDisplayObject->OnChange = nullptr;
}

void TViewObserver::Fill(const std::vector<std::string>& names, const std::string& selected) {
    // While the flag is set, a change event from the combo box is dropped; otherwise a half-filled
    // list could change the selection in the middle of an update.
    FFilling = true;
    Rtl::TStrings* items = FDisplayObject->GetItems();
    items->Clear();
    for (const auto& n : names) items->Add(n);
    FDisplayObject->SetText(selected);
    FFilling = false;
}

void TViewObserver::SetDisplayItems(TConcreteSubject* subject) {
    std::vector<std::string> names;
    // A subject without a tree has no selection either, so FHolderTree is read only when there is
    // one.
    if (THolder* selected = subject->SelectedHolder()) {
        FHolderTree->AssignHolderNamesTo(names);
        Fill(names, selected->GetName());
    } else {
        Fill({}, "");
    }
    UpdateDisplayProperties();
}

void TViewObserver::OnDisplayObjectChange(Rtl::TObject*) { FSubject->SetSelectedHolder(FDisplayObject->Text()); }

void TViewObserver::Update(TSubject*) {
    // A chained subject may have switched to another tree before notifying, so the row fetches it
    // again before listing names.
    FHolderTree = FSubject->HolderTree();
    SetDisplayItems(FSubject);
}

std::int32_t TViewObserver::GetHolderId() {
    return FSubject->SelectedHolder() ? FSubject->SelectedHolder()->GetId() : -1;
}

void TViewObserver::SetHolderId(std::int32_t id) { FSubject->SetSelectedHolder(id); }

void TViewObserver::UpdateDisplayProperties() {
    const int count = FDisplayObject->GetItems()->Count();
    // The visibility is more than looks: the dialog's OK handler ends the position text at the
    // first hidden row.
    FDisplayObject->SetVisible(count > 0);
    FDisplayObject->SetEnabled(count > 1);
}

bool TViewObserver::Visible() { return FDisplayObject->Visible(); }

// ---- sub-position rows

TSubPosViewObserver::TSubPosViewObserver(std::vector<TViewObserver*>& ownerList, TConcreteSubject* subject,
                                         CUIControls::TTntCUIComboBox* displayObject, int volumeLeft,
                                         int volumeWidth)
    : TViewObserver(ownerList, subject, displayObject), FVolumeLeft(volumeLeft), FVolumeWidth(volumeWidth) {}

THolder* TSubPosViewObserver::ShownSubPos() {
    THolder* selected = FSubject->SelectedHolder();
    return selected ? selected->GetSubPosForName(FDisplayObject->Text()) : nullptr;
}

void TSubPosViewObserver::SetDisplayItems(TConcreteSubject* subject) {
    if (THolder* selected = subject->SelectedHolder()) {
        std::vector<std::string> names;
        selected->AssignSubPosNamesTo(names);
        Fill(names, names.empty() ? std::string() : names.front());
        // Fill keeps the change handler from running, so the volume box is matched to the first
        // name here; null removes it.
        UpdateVolumeDisplay(names.empty() ? nullptr : selected->GetSubPosForName(names.front()));
    } else {
        Fill({}, "");
        UpdateVolumeDisplay(nullptr);
    }
    UpdateDisplayProperties();
}

void TSubPosViewObserver::OnDisplayObjectChange(Rtl::TObject*) { UpdateVolumeDisplay(ShownSubPos()); }

void TSubPosViewObserver::UpdateVolumeDisplay(THolder* subPos) {
    // The old box goes first in every case, so a typed volume is lost and a new box starts at "0",
    // even for the same sub-position.
    if (FVolume) {
        FVolume->Free();
        FVolume = nullptr;
    }
    if (!subPos || !subPos->CanEditVolume()) return;
    FVolume = Rtl::New<CUIControls::TTntCUIEdit>(FDisplayObject->Owner());
    FVolume->SetParent(FDisplayObject->Parent());
    FVolume->SetBounds(FVolumeLeft, FDisplayObject->Top(), FVolumeWidth, FDisplayObject->Height());
    FVolume->SetText("0");
}

std::int32_t TSubPosViewObserver::GetHolderId() {
    THolder* subPos = ShownSubPos();
    return subPos ? subPos->GetId() : -1;
}

void TSubPosViewObserver::SetHolderId(std::int32_t id) {
    THolder* selected = FSubject->SelectedHolder();
    if (THolder* subPos = selected ? selected->GetSubPosForId(id) : nullptr) FDisplayObject->SetText(subPos->GetName());
}

bool TSubPosViewObserver::RequiresVolume() {
    THolder* subPos = ShownSubPos();
    return subPos && subPos->RequiresVolume();
}

bool TSubPosViewObserver::IsVolumeValid() {
    THolder* subPos = ShownSubPos();
    // Without a box there is nothing to check. A rejected text moves the focus to the box, so this
    // query has a visible effect.
    if (!subPos || !FVolume) return true;
    if (subPos->IsVolumeValid(FVolume->Text())) return true;
    FVolume->SetFocus();
    return false;
}

std::string TSubPosViewObserver::GetVolume() { return FVolume ? FVolume->Text() : "0"; }

void TSubPosViewObserver::SetVolume(const std::string& text) {
    if (FVolume) FVolume->SetText(text);
}

} // namespace CommandWorkbench
