// Chart settings: selection-list sizes, baseline, channel ratio, subscribers and the program list.

#include "ui/charts/impZDChartSettings.h"

#include "model/intDUDuvModelSvc.h"
#include "platform/core/DebugOutput.h"

namespace BaseViews {

using Rtl::Intf;

// ---- Chart settings

void TChartSettings::Constructed() {
    TBaseChartSettings::Constructed();
    FUseBaseLine = false;
    // Just EKORALException is taken to mean a missing ratio; other exceptions pass on. Later code
    // therefore has to test FChannelRatio for null.
    try {
        Intf<IEMRoot> ratio = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ChannelRatio", AsEMRoot(), "");
        FChannelRatio = ratio ? Rtl::Supports<IChannelRatio>(ratio) : nullptr;
        if (ratio) SetupChildModification(ratio.get());
    } catch (const BaseStore::EKORALException&) {
        FChannelRatio = nullptr; // the settings go without a ratio
    }
}

void TChartSettings::BeforeDestruction() {
    // The ratio is handed out by GetChannelRatio and can outlive this object, so its parent link
    // is cut before the reference is dropped.
    if (FChannelRatio)
        if (Intf<IEMRoot> ratio = Rtl::Supports<IEMRoot>(FChannelRatio)) ratio->FinalizeParent(this);
    FChannelRatio = nullptr;
    FSubscribers.clear();
    FDesignerLink = nullptr;
    TBaseChartSettings::BeforeDestruction();
}

std::int32_t TChartSettings::AddSubscriber(IZDChartSettingsAware* subscriber) {
    if (!subscriber) return -1;
    // Duplicates are not filtered: a subscriber added twice is called twice, and RemoveSubscriber
    // takes out the first entry alone.
    FSubscribers.emplace_back(subscriber);
    subscriber->ChartSettingsChanged(this, nullptr, "[All]", BaseStore::mtUpdate);
    // The index holds until an earlier entry is removed: with A, B, C at 0, 1, 2, removing A moves
    // C to 1.
    return static_cast<std::int32_t>(FSubscribers.size()) - 1;
}

std::int32_t TChartSettings::RemoveSubscriber(IZDChartSettingsAware* subscriber) {
    for (std::size_t i = 0; i < FSubscribers.size(); ++i)
        if (FSubscribers[i].get() == subscriber) {
            FSubscribers.erase(FSubscribers.begin() + static_cast<std::ptrdiff_t>(i));
            return static_cast<std::int32_t>(i);
        }
    return -1;
}

void TChartSettings::SetDesignerLink(IDesignerLink* link) {
    if (link == FDesignerLink.get()) return;
    // Stored first, so modifications raised while the ratio is initialised already see the new
    // link.
    FDesignerLink = Intf<IDesignerLink>(link);
    if (FChannelRatio) {
        Intf<IChartDesigner> designer = link ? link->GetDesigner() : nullptr;
        Intf<IDetectionFormat> format = designer ? designer->GetDetectionFormat() : nullptr;
        if (link) FChannelRatio->Initialize(format.get(), true, false);
        else FChannelRatio->Initialize(nullptr, false, false);
    }
    ChannelRatioChanged();
}

void TChartSettings::SetXSelectionListSize(std::int32_t value) {
    if (value == FXSize) return;
    FXSize = value;
    UpdateSelectionLists(true, false);
}

void TChartSettings::SetZSelectionListSize(std::int32_t value) {
    if (value == FZSize) return;
    FZSize = value;
    UpdateSelectionLists(false, true);
}

void TChartSettings::EndUpdate() {
    // Calls nest: after two BeginUpdate calls the first EndUpdate leaves 1 and sends nothing, the
    // second reaches 0 and sends both sizes once. The test keeps an unmatched call from driving
    // the counter below 0.
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0) UpdateSelectionLists(true, true);
}

void TChartSettings::UpdateSelectionLists(bool x, bool z) {
    if (FUpdateCount > 0) return;
    if (!FDesignerLink) {
        Core::OutputDebugString("DesignerLink = NIL");
        return;
    }
    Intf<ISelectionList> list = FDesignerLink->GetSelections();
    if (!list) {
        Core::OutputDebugString("DesignerLink.Selections = NIL");
        return;
    }
    list->BeginUpdate();
    try {
        // The dimension not being changed is read from the list and passed back: with x alone,
        // FXSize 96 and 4 z items in the list, the call is UpdateDimensions(96, 4).
        const std::int32_t zCount = z ? FZSize : list->GetZItemCount();
        const std::int32_t xCount = x ? FXSize : list->GetXItemCount();
        list->UpdateDimensions(xCount, zCount);
    } catch (...) {
        // The list's own update must be closed on failure too, or it would stay open after the
        // exception.
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

bool TChartSettings::LinkIsCurrent() { return FDesignerLink && FDesignerLink->GetIsActive(); }

void TChartSettings::SetUseBaseLine(bool value) {
    if (value == FUseBaseLine) return;
    FUseBaseLine = value;
    if (LinkIsCurrent())
        if (Intf<IChartDesigner> designer = FDesignerLink->GetDesigner()) designer->DisplayDesign(FDesignerLink.get(), true);
}

void TChartSettings::Assign(Rtl::TPersistent* source) {
    TBaseChartSettings::Assign(source);
    if (auto* src = dynamic_cast<TChartSettings*>(source)) {
        // The reference itself is not taken over, so both objects keep a ratio of their own with
        // its own parent link.
        if (FChannelRatio && src->FChannelRatio) {
            Intf<BaseRuntime::IIntfPersistent> mine = Rtl::Supports<BaseRuntime::IIntfPersistent>(FChannelRatio);
            Intf<BaseRuntime::IIntfPersistent> theirs = Rtl::Supports<BaseRuntime::IIntfPersistent>(src->FChannelRatio);
            if (mine && theirs) mine->AssignIntf(theirs.get());
        }
        // The baseline is switched off on a copy, not taken over. These three fields are written
        // directly, so no redraw or list resize follows.
        FUseBaseLine = false;
        FZSize = src->GetZSelectionListSize();
        FXSize = src->GetXSelectionListSize();
    }
}

void TChartSettings::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TBaseChartSettings::DoModified(target, propertyName, type);
    // Positions matter: 0 and 2, the numerator and the reciprocal, make the flag passed to the
    // chart's ChannelRatioChanged true, while 1 and 3 make it false. Other properties leave which
    // at -1 and go no further.
    static const char* const names[] = {"NumeratorIndex", "DenominatorIndex", "UseReciprocal", "DenomIsBackOne"};
    int which = -1;
    for (int i = 0; i < 4; ++i)
        if (propertyName == names[i]) which = i;
    if (which < 0) return;
    if (LinkIsCurrent()) {
        Intf<IChartDesigner> designer = FDesignerLink->GetDesigner();
        if (designer && designer->GetIsUsingChannelRatio()) designer->DisplayDesign(FDesignerLink.get(), true);
        if (Intf<IZDDesignedChart> chart = FDesignerLink->GetChart())
            chart->ChannelRatioChanged(FChannelRatio.get(), which == 0 || which == 2);
    }
    ChannelRatioChanged();
}

void TChartSettings::OnModifiedHandler(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                                       TModificationType type) {
    TBaseChartSettings::OnModifiedHandler(sender, target, propertyName, type);
    // Iterates over a copy because a subscriber may add or remove entries during its call, which
    // would invalidate iterators of FSubscribers. The copy also holds references, so one removed
    // midway stays alive and still gets this call.
    const std::vector<Intf<IZDChartSettingsAware>> subscribers = FSubscribers;
    for (const auto& s : subscribers) s->ChartSettingsChanged(this, target, propertyName, type);
}

// ---- Programs

void TProgramItem::SetSelected(bool value) {
    if (value == FSelected) return;
    FSelected = value;
    if (FCollection) FCollection->ItemChanged(this);
}

void TProgramItem::Assign(const TProgramItem& source) {
    Cycling = source.Cycling;
    ProgramName = source.ProgramName;
    ProgramIndex = source.ProgramIndex;
    // Written directly, so copying an item does not ask for a redraw. FCollection is left alone:
    // the target stays in its own collection.
    FSelected = source.FSelected;
    Temperature = source.Temperature;
    InitiallySelected = source.InitiallySelected;
}

TProgramItem& TProgramCollection::Add() {
    FItems.push_back(std::make_unique<TProgramItem>(this));
    return *FItems.back();
}

TProgramItem* TProgramCollection::Find(std::int32_t programIndex) {
    for (const auto& item : FItems)
        if (item->ProgramIndex == programIndex) return item.get();
    return nullptr;
}

void TProgramCollection::ItemChanged(TProgramItem*) {
    if (!FSettings) return;
    Intf<IDesignerLink> link = FSettings->GetDesignerLink();
    if (!link) return;
    if (Intf<IZDDesignedChart> chart = link->GetChart()) chart->DelayedRefresh(true);
}

TSampleDataChartSettings::TSampleDataChartSettings() : FPrograms(std::make_unique<TProgramCollection>(this)) {}

void TSampleDataChartSettings::AddProgram(bool cycling, bool temperature, std::int32_t programIndex,
                                          const std::string& name, bool selected) {
    if (cycling) FCyclingValid = true;
    if (temperature) FTemperatureValid = true;
    TProgramItem& item = FPrograms->Add();
    item.Cycling = cycling;
    item.Temperature = temperature;
    item.ProgramIndex = programIndex;
    item.ProgramName = name;
    item.InitiallySelected = selected;
    // Comes last, since selecting reports to the chart, which should find the item filled in. A
    // new item starts unselected, so passing false asks for no redraw.
    item.SetSelected(selected);
}

void TSampleDataChartSettings::UpdateProgramList(const TRunProgramList* list) {
    if (!list) {
        FCyclingValid = false;
        FPrograms->Clear();
        FTemperatureValid = false;
        return;
    }
    std::unique_ptr<TProgramCollection> old = std::move(FPrograms);
    FPrograms = std::make_unique<TProgramCollection>(this);
    FCyclingValid = false;
    FTemperatureValid = false;
    // i walks the old items and j the new programs, both in rising program order. If the old items
    // are for 0 and 2 and program 1 has no acquisitions, j = 0 matches i = 0, 1 is skipped, and 2
    // matches i = 1. A program with no match starts selected.
    std::int32_t i = 0;
    for (std::int32_t j = 0; j < static_cast<std::int32_t>(list->Programs.size()); ++j) {
        const TRunProgramInfo& program = list->Programs[static_cast<std::size_t>(j)];
        if (!program.HasAcquisitions || !UseProgram(program)) continue;
        bool selected = true;
        if (i < old->Count() && old->Items(i).ProgramIndex == j) {
            selected = old->Items(i).InitiallySelected;
            ++i;
        }
        if (program.Cycles < 2) FTemperatureValid = true;
        else FCyclingValid = true;
        AddProgram(program.Cycles > 1, program.Cycles < 2, j, program.Description, selected);
    }
    old.reset();
    // Resizes the z dimension of the list, which SetChannelCount of the base class would not do.
    SetZSelectionListSize(list->ChannelCount);
}

void TSampleDataChartSettings::Assign(Rtl::TPersistent* source) {
    TSampleAwareSettings::Assign(source);
    if (auto* src = dynamic_cast<TSampleDataChartSettings*>(source)) {
        FCyclingValid = src->FCyclingValid;
        FTemperatureValid = src->FTemperatureValid;
        FPrograms->Clear();
        for (std::int32_t k = 0; k < src->FPrograms->Count(); ++k) FPrograms->Add().Assign(src->FPrograms->Items(k));
    }
}

namespace {
// Built during static initialisation for the effect of registering the classes; the array itself
// is not read.
const Rtl::TClassRegistrar RegisterSettings[] = {
    Rtl::TClassRegistrar(TChartSettings::StaticClass()),
    Rtl::TClassRegistrar(TSampleAwareSettings::StaticClass()),
    Rtl::TClassRegistrar(TSampleDataChartSettings::StaticClass()),
};
} // namespace

} // namespace BaseViews
