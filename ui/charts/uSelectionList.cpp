// Selection lists and the components that follow them.

#include "ui/charts/uSelectionList.h"

#include "foundation/framework/system/uNelkoSystem.h"

#include <algorithm>

namespace BaseViews {

using BaseRuntime::NelkoES_Warning;

// ---- Selection list

std::int32_t TSelectionList::AddSubscriber(IZDSelectionAware* subscriber) {
    // A null subscriber is refused with -1 and is not stored.
    if (!subscriber) return -1;
    FSubscribers.emplace_back(subscriber);
    // The newcomer gets an "everything changed" notice at once (sdAll, index -1), so it can read
    // the current flags without waiting for the next change. This call is direct and goes out even
    // inside a BeginUpdate batch.
    subscriber->SelectedChanged(this, sdAll, -1, true);
    return static_cast<std::int32_t>(FSubscribers.size()) - 1;
}

// Removes the first match only, so a subscriber added twice stays subscribed once. Later entries
// move down by one, which makes the indexes AddSubscriber returned for them stale.
std::int32_t TSelectionList::RemoveSubscriber(IZDSelectionAware* subscriber) {
    for (std::size_t i = 0; i < FSubscribers.size(); ++i)
        if (FSubscribers[i].get() == subscriber) {
            FSubscribers.erase(FSubscribers.begin() + static_cast<std::ptrdiff_t>(i));
            return static_cast<std::int32_t>(i);
        }
    return -1;
}

// Copies the flags alone. Subscribers, the default values and an open batch stay with the
// original, so changes to the copy notify nobody until someone subscribes to it.
Rtl::Intf<ISelectionList> TSelectionList::Duplicate() {
    auto* copy = Rtl::New<TSelectionList>();
    copy->FX = FX;
    copy->FZ = FZ;
    return Rtl::Intf<ISelectionList>(static_cast<ISelectionList*>(copy));
}

// Closes one nesting level; only the outermost call sends the collected notice, and only if
// something changed. An unmatched call is ignored, so the count cannot go below zero.
void TSelectionList::EndUpdate() {
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount > 0 || !FPending) return;
    // Z is the remaining case: FPending is set together with one of the three dimension flags, so
    // if neither sdAll nor sdX was recorded it must be sdZ. X and Z changes in one batch are
    // merged into a single sdAll.
    TZDSelDimension dim = sdZ;
    if (FPendingDims[sdAll] || (FPendingDims[sdX] && FPendingDims[sdZ])) dim = sdAll;
    else if (FPendingDims[sdX]) dim = sdX;
    // The pending state is cleared before notifying, so a subscriber that opens a new batch from
    // its callback starts with empty marks.
    FPending = false;
    FPendingDims[0] = FPendingDims[1] = FPendingDims[2] = false;
    SelectedChanged(dim, -1, true);
}

void TSelectionList::SelectedChanged(TZDSelDimension dimension, std::int32_t index, bool selected) {
    // Inside a batch only the dimension is remembered; the index and the flag are dropped, which
    // is why EndUpdate reports index -1.
    if (FUpdateCount > 0) {
        FPending = true;
        FPendingDims[dimension] = true;
        return;
    }
    // Iterates over a copy, because a subscriber may add or remove subscribers from its callback,
    // which would invalidate iterators into FSubscribers.
    const std::vector<Rtl::Intf<IZDSelectionAware>> subscribers = FSubscribers;
    for (const auto& s : subscribers) s->SelectedChanged(this, dimension, index, selected);
}

bool TSelectionList::GetXItemSelected(std::int32_t index) {
    return index >= 0 && index < GetXItemCount() && FX[static_cast<std::size_t>(index)];
}

// An index outside the list reads as selected, the opposite of the X query, so a list without Z
// flags does not switch any Z item off.
bool TSelectionList::GetZItemSelected(std::int32_t index) {
    return index < 0 || index >= GetZItemCount() || FZ[static_cast<std::size_t>(index)];
}

void TSelectionList::BaseSetXItemSelected(std::int32_t index, bool value) {
    if (index < 0 || index >= GetXItemCount())
        throw EZDChart("Attempted to set X item outside the boundaries of the list!", 8025, NelkoES_Warning);
    // An unchanged value sends no notice, which also ends the echo when a subscriber writes the
    // same value back.
    if (FX[static_cast<std::size_t>(index)] == value) return;
    FX[static_cast<std::size_t>(index)] = value;
    SelectedChanged(sdX, index, value);
}

void TSelectionList::SetXItemSelected(std::int32_t index, bool value) { BaseSetXItemSelected(index, value); }

void TSelectionList::SetZItemSelected(std::int32_t index, bool value) {
    if (index < 0 || index >= GetZItemCount())
        throw EZDChart("Attempted to set Z item outside the boundaries of the list!", 8026, NelkoES_Warning);
    if (FZ[static_cast<std::size_t>(index)] == value) return;
    FZ[static_cast<std::size_t>(index)] = value;
    SelectedChanged(sdZ, index, value);
}

void TSelectionList::SetAll(TZDSelDimension dimension, bool value) {
    if (dimension == sdAll || dimension == sdX)
        for (std::int32_t i = 0; i < GetXItemCount(); ++i) SetXItemSelected(i, value);
    if (dimension == sdAll || dimension == sdZ)
        for (std::int32_t i = 0; i < GetZItemCount(); ++i) SetZItemSelected(i, value);
}

void TSelectionList::UpdateDimensions(std::int32_t xCount, std::int32_t zCount) {
    xCount = std::max(0, xCount);
    zCount = std::max(0, zCount);
    while (GetXItemCount() > xCount) {
        const std::int32_t last = GetXItemCount() - 1;
        // The flag is cleared and announced before the entry is dropped, so subscribers can still
        // look the index up while they handle the notice.
        FX.back() = false;
        SelectedChanged(sdX, last, false);
        FX.pop_back();
    }
    while (GetXItemCount() < xCount) {
        FX.push_back(FDefaultX);
        SelectedChanged(sdX, GetXItemCount() - 1, true);
    }
    while (GetZItemCount() > zCount) {
        const std::int32_t last = GetZItemCount() - 1;
        FZ.back() = false;
        SelectedChanged(sdZ, last, false);
        FZ.pop_back();
    }
    while (GetZItemCount() < zCount) {
        FZ.push_back(FDefaultZ);
        SelectedChanged(sdZ, GetZItemCount() - 1, true);
    }
}

std::int32_t TSelectionList::GetXItemSelectedCount() const {
    return static_cast<std::int32_t>(std::count(FX.begin(), FX.end(), true));
}

std::int32_t TSelectionList::GetZItemSelectedCount() const {
    return static_cast<std::int32_t>(std::count(FZ.begin(), FZ.end(), true));
}

// ---- Multi-selection list

void TMultiSelectionList::SetSeriesPerItem(std::int32_t value) {
    // At least 1 is required because SetXItemSelected divides the X count by this value.
    if (value <= 0)
        throw BaseModel::EEMException(std::string(ClassName()) + ".SeriesPerItem must be > 0", 8040, NelkoES_Warning);
    FSeriesPerItem = value;
}

// Sets one item in all its blocks. With 3 series per item and 12 positions, n is 4, so item 1 sets
// positions 1, 5 and 9, each with its own notice unless a batch is open.
void TMultiSelectionList::SetXItemSelected(std::int32_t index, bool value) {
    // While the list is being resized an index means a single position, so a subscriber that sets
    // a flag from a resize notice does not start another resize.
    if (FSeriesPerItem == 1 || FUpdatingDimensions) {
        TSelectionList::SetXItemSelected(index, value);
        return;
    }
    if (index < 0)
        throw EZDChart("Attempted to set X item outside the boundaries of the list!", 8025, NelkoES_Warning);
    if (FSeriesPerItem * (index + 1) >= GetXItemCount()) UpdateDimensions(FSeriesPerItem * (index + 1), GetZItemCount());
    const std::int32_t n = GetXItemCount() / FSeriesPerItem;
    for (std::int32_t k = 0; k < FSeriesPerItem; ++k) BaseSetXItemSelected(index + k * n, value);
}

void TMultiSelectionList::UpdateDimensions(std::int32_t xCount, std::int32_t zCount) {
    FUpdatingDimensions = true;
    // The flag is reset on the exception path too; left set, every later selection would touch one
    // position instead of a whole item.
    try {
        TSelectionList::UpdateDimensions(xCount, zCount);
    } catch (...) {
        FUpdatingDimensions = false;
        throw;
    }
    FUpdatingDimensions = false;
}

// ---- Selection followers

void TBaseSelectedChanged::BeforeDestruction() {
    // Unsubscribes while the component is still whole, so the list keeps no reference to a
    // follower that is being torn down.
    SetSelectionList(nullptr);
    UiKit::TUiComponent::BeforeDestruction();
}

void TBaseSelectedChanged::SetSelectionList(TSelectionList* list) {
    if (list == FList) return;
    if (FList) {
        FList->RemoveSubscriber(this);
        RemoveFreeNotification(FList);
    }
    // FList must be set before AddSubscriber, which calls back into SelectedChanged before it
    // returns.
    FList = list;
    if (FList) {
        FreeNotification(FList);
        FList->AddSubscriber(this);
    }
}

void TBaseSelectedChanged::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    UiKit::TUiComponent::Notification(component, operation);
    // The list is going away by itself, so the pointer is just dropped; calling RemoveSubscriber
    // on it here would reach into an object under destruction.
    if (operation == UiKit::opRemove && component == FList) FList = nullptr;
}

void TCustomSelectedChanged::DoSelectedChanged(Rtl::TObject*, ISelectionList* list, TZDSelDimension dimension,
                                               std::int32_t index, bool selected) {
    // Z-only changes are ignored. An index of -1 stands for the whole dimension and is spread into
    // one call per X item.
    if (dimension == sdZ || !list) return;
    if (index == -1) {
        for (std::int32_t i = 0; i < list->GetXItemCount(); ++i) ChangeXSelection(i, selected);
    } else {
        ChangeXSelection(index, selected);
    }
}

} // namespace BaseViews
