#pragma once
// Selection lists: one flag per X item (a series, usually a sample) and per Z item (usually a channel), shared by
// charts, sample grids and sample selectors, with subscribers told of every change and batches that collapse
// many changes into one notice; and the components that follow a list and turn its X changes into an event.

#include "ui/charts/intZDChart.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace BaseViews {

// A component with a name (INamed).
class TNamedComponent : public UiKit::TUiComponent, public INamed {
    TN_CLASS(TNamedComponent, UiKit::TUiComponent, INamed)
    TN_FORWARD_IINTERFACE(UiKit::TUiComponent)
public:
    using UiKit::TUiComponent::TUiComponent;
    std::string GetName() override { return Name(); }
    void SetName(const std::string& value) override { UiKit::TUiComponent::SetName(value); }
};

class TDebugComponent : public TNamedComponent {
    TN_CLASS(TDebugComponent, TNamedComponent)
public:
    using TNamedComponent::TNamedComponent;
};

class TSelectionList : public TNamedComponent, public ISelectionList {
    TN_CLASS(TSelectionList, TNamedComponent, ISelectionList)
    TN_FORWARD_IINTERFACE(TNamedComponent)
public:
    using TNamedComponent::TNamedComponent;
    std::string GetName() override { return TNamedComponent::GetName(); }
    void SetName(const std::string& value) override { TNamedComponent::SetName(value); }

    std::int32_t AddSubscriber(IZDSelectionAware* subscriber) override;
    void BeginUpdate() override { ++FUpdateCount; }
    Rtl::Intf<ISelectionList> Duplicate() override;
    void EndUpdate() override;
    bool GetDefaultXValue() override { return FDefaultX; }
    bool GetDefaultZValue() override { return FDefaultZ; }
    std::int32_t GetXItemCount() override { return static_cast<std::int32_t>(FX.size()); }
    std::vector<bool> GetXItems() override { return FX; }
    bool GetXItemSelected(std::int32_t index) override;
    std::int32_t GetZItemCount() override { return static_cast<std::int32_t>(FZ.size()); }
    std::vector<bool> GetZItems() override { return FZ; }
    bool GetZItemSelected(std::int32_t index) override;
    std::int32_t RemoveSubscriber(IZDSelectionAware* subscriber) override;
    void SelectAll(TZDSelDimension dimension) override { SetAll(dimension, true); }
    void SetDefaultXValue(bool value) override { FDefaultX = value; }
    void SetDefaultZValue(bool value) override { FDefaultZ = value; }
    void SetXItemSelected(std::int32_t index, bool value) override;
    void SetZItemSelected(std::int32_t index, bool value) override;
    void UnselectAll(TZDSelDimension dimension) override { SetAll(dimension, false); }
    void UpdateDimensions(std::int32_t xCount, std::int32_t zCount) override;

    std::int32_t GetXItemSelectedCount() const;
    std::int32_t GetZItemSelectedCount() const;
    std::int32_t SubscriberCount() const { return static_cast<std::int32_t>(FSubscribers.size()); }

protected:
    void SelectedChanged(TZDSelDimension dimension, std::int32_t index, bool selected);
    void BaseSetXItemSelected(std::int32_t index, bool value);
    std::vector<bool> FX, FZ;

private:
    void SetAll(TZDSelDimension dimension, bool value);
    std::vector<Rtl::Intf<IZDSelectionAware>> FSubscribers;
    std::int32_t FUpdateCount = 0;
    bool FPending = false;
    bool FPendingDims[3] = {false, false, false};
    bool FDefaultX = true, FDefaultZ = true;
};

// Several series per item, in blocks: item i owns positions i, i + n, i + 2n, ... of the X list.
class TMultiSelectionList : public TSelectionList {
    TN_CLASS(TMultiSelectionList, TSelectionList)
public:
    using TSelectionList::TSelectionList;
    std::int32_t GetSeriesPerItem() const { return FSeriesPerItem; }
    // EEMException 8040 for a value below 1.
    void SetSeriesPerItem(std::int32_t value);
    void SetXItemSelected(std::int32_t index, bool value) override;
    void UpdateDimensions(std::int32_t xCount, std::int32_t zCount) override;

private:
    std::int32_t FSeriesPerItem = 1;
    bool FUpdatingDimensions = false;
};

// Follows a selection list (subscribes to the list it is given, leaves it on change, on its end and on its own).
class TBaseSelectedChanged : public UiKit::TUiComponent, public IZDSelectionAware {
    TN_CLASS(TBaseSelectedChanged, UiKit::TUiComponent, IZDSelectionAware)
    TN_FORWARD_IINTERFACE(UiKit::TUiComponent)
public:
    using UiKit::TUiComponent::TUiComponent;
    void BeforeDestruction() override;
    ISelectionList* GetSelectionList() const { return FList; }
    void SetSelectionList(TSelectionList* list);
    void SelectedChanging(Rtl::TObject*) override {}
    void SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index, bool selected) override {
        DoSelectedChanged(this, list, dimension, index, selected);
    }
    void SelectedDoneChanging(Rtl::TObject*) override {}

protected:
    virtual void DoSelectedChanged(Rtl::TObject* sender, ISelectionList* list, TZDSelDimension dimension,
                                   std::int32_t index, bool selected) {}
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    TSelectionList* FList = nullptr;
};

class TCustomSelectedChanged : public TBaseSelectedChanged {
    TN_CLASS(TCustomSelectedChanged, TBaseSelectedChanged)
public:
    using TBaseSelectedChanged::TBaseSelectedChanged;

protected:
    void DoSelectedChanged(Rtl::TObject* sender, ISelectionList* list, TZDSelDimension dimension, std::int32_t index,
                           bool selected) override;
    virtual void DoChangeXSelection(std::int32_t index, bool selected) {}
    void ChangeXSelection(std::int32_t index, bool selected) { DoChangeXSelection(index, selected); }
};

using TOnXSelectedChangedEvent = std::function<void(std::int32_t aIndex, bool aSelected)>;

class TSelectedChanged : public TCustomSelectedChanged {
    TN_CLASS(TSelectedChanged, TCustomSelectedChanged)
public:
    using TCustomSelectedChanged::TCustomSelectedChanged;
    TOnXSelectedChangedEvent OnXSelectedChanged;

protected:
    void DoChangeXSelection(std::int32_t index, bool selected) override {
        if (OnXSelectedChanged) OnXSelectedChanged(index, selected);
    }
};

} // namespace BaseViews
