/*
 * Keeps display settings and pushes them to the linked designer, its selection list and its chart.
 * Sizes go to the list at once unless a BeginUpdate is open, in which case the last EndUpdate
 * sends them. Reported modifications pass through handlers that redraw an active design when the
 * ratio changes and tell the subscribers. The program classes form an ownership chain: settings
 * own the collection, the collection owns its items, and plain back pointers lead from an item's
 * selection change up to the link's chart. SetDesignerLink has to come first for the list or chart
 * to be reached.
 */
#pragma once
// The settings of one chart-and-designer pair: the sizes of the link's selection list, the baseline switch and
// the channel ratio by which fluorescence is shown; and the settings of designers that draw per-program data,
// with the run programs the user can switch on and off.

#include "ui/charts/intZDChart.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace BaseViews {

class TChartSettings : public TBaseChartSettings, public IChartSettings {
    TN_CLASS(TChartSettings, TBaseChartSettings, IChartSettings)
    TN_FORWARD_IINTERFACE(TBaseChartSettings)
public:
    void Constructed() override;
    void BeforeDestruction() override;
    void Assign(Rtl::TPersistent* source) override;
    void OnModifiedHandler(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                           TModificationType type) override;

    std::int32_t AddSubscriber(IZDChartSettingsAware* subscriber) override;
    void ApplyDefaults(IAppProperty*) override {}
    Rtl::Intf<IDesignerLink> GetDesignerLink() override { return FDesignerLink; }
    std::int32_t RemoveSubscriber(IZDChartSettingsAware* subscriber) override;
    // The channel count is the z size here, so setting it resizes the selection list;
    // TSampleAwareSettings breaks this tie.
    void SetChannelCount(std::int32_t value) override { SetZSelectionListSize(value); }
    void SetDesignerLink(IDesignerLink* link) override;
    std::int32_t GetChannelCount() override { return FZSize; }
    std::int32_t GetXSelectionListSize() override { return FXSize; }
    std::int32_t GetZSelectionListSize() override { return FZSize; }
    void SetXSelectionListSize(std::int32_t value) override;
    void SetZSelectionListSize(std::int32_t value) override;
    Rtl::Intf<IChannelRatio> GetChannelRatio() override { return FChannelRatio; }
    bool GetUseBaseLine() override { return FUseBaseLine; }
    void SetUseBaseLine(bool value) override;
    // Counts nested calls; while the counter is above 0, size setters store their value and
    // UpdateSelectionLists returns early. A missing EndUpdate therefore keeps sizes from reaching
    // the list.
    void BeginUpdate() override { ++FUpdateCount; }
    void EndUpdate() override;

    // Called after every change of the ratio.
    virtual void ChannelRatioChanged() {}

protected:
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    void UpdateSelectionLists(bool x, bool z);
    bool LinkIsCurrent();

private:
    std::vector<Rtl::Intf<IZDChartSettingsAware>> FSubscribers;
    Rtl::Intf<IChannelRatio> FChannelRatio;
    Rtl::Intf<IDesignerLink> FDesignerLink;
    std::int32_t FUpdateCount = 0;
    bool FUseBaseLine = false;
    std::int32_t FZSize = 0;
    std::int32_t FXSize = 0;
};

// Stores the channel count without resizing the selection list.
class TSampleAwareSettings : public TChartSettings, public IChartSampleAwareSettings {
    TN_CLASS(TSampleAwareSettings, TChartSettings, IChartSampleAwareSettings)
    TN_FORWARD_IINTERFACE(TChartSettings)
public:
    // The count and the z size are separate values from this class on, so reading the channel
    // count does not tell the z size of the list.
    void SetChannelCount(std::int32_t value) override { FChannelCount = value; }
    std::int32_t GetChannelCount() override { return FChannelCount; }

private:
    std::int32_t FChannelCount = 0;
};

// One run program as the settings see it (the run's program list is the instrument model's).
struct TRunProgramInfo {
    bool HasAcquisitions = true;
    std::int32_t Cycles = 1;
    std::string Description;
};
struct TRunProgramList {
    std::vector<TRunProgramInfo> Programs;
    std::int32_t ChannelCount = 0;
};

class TProgramCollection;

class TProgramItem {
public:
    explicit TProgramItem(TProgramCollection* collection) : FCollection(collection) {}
    bool Cycling = false;
    std::string ProgramName;
    std::int32_t ProgramIndex = 0;
    bool Temperature = false;
    // The choice the program was added with; UpdateProgramList reads it to preselect the same
    // program again.
    bool InitiallySelected = false;
    bool Selected() const { return FSelected; }
    void SetSelected(bool value);
    // Copies all six fields from another item.
    void Assign(const TProgramItem& source);

private:
    // Plain back pointer, not ownership; null is tolerated and means a selection change is not
    // passed on.
    TProgramCollection* FCollection;
    bool FSelected = false;
};

class TProgramCollection {
public:
    // The class keyword in the parameter also declares TSampleDataChartSettings, which FSettings
    // below relies on. Just the pointer is stored, so it can be passed while the settings are
    // still being built.
    explicit TProgramCollection(class TSampleDataChartSettings* settings) : FSettings(settings) {}
    TProgramItem& Add();
    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    // at() throws std::out_of_range for a bad index; a negative one becomes a very large number in
    // the cast and is caught the same way.
    TProgramItem& Items(std::int32_t index) { return *FItems.at(static_cast<std::size_t>(index)); }
    void SetItems(std::int32_t index, const TProgramItem& value) { Items(index).Assign(value); }
    TProgramItem* Find(std::int32_t programIndex);
    bool Exists(std::int32_t programIndex) { return Find(programIndex) != nullptr; }
    void Clear() { FItems.clear(); }
    // An item reports its change: the chart of the settings' link redraws with set-up.
    void ItemChanged(TProgramItem* item);

private:
    TSampleDataChartSettings* FSettings;
    std::vector<std::unique_ptr<TProgramItem>> FItems;
};

struct ISampleDataChartSettings : Rtl::IInterface {
    TN_INTERFACE(ISampleDataChartSettings, "{6B1F0E21-27A1-4C55-9D01-2700000000B1}");
    virtual void AddProgram(bool cycling, bool temperature, std::int32_t programIndex, const std::string& name,
                            bool selected) = 0;
    virtual bool GetCyclingValid() = 0;
    virtual TProgramCollection* GetPrograms() = 0;
    virtual bool GetTemperatureValid() = 0;
    virtual void SetCyclingValid(bool value) = 0;
    virtual void SetTemperatureValid(bool value) = 0;
    virtual void UpdateProgramList(const TRunProgramList* list) = 0;
};

class TSampleDataChartSettings : public TSampleAwareSettings, public ISampleDataChartSettings {
    TN_CLASS(TSampleDataChartSettings, TSampleAwareSettings, ISampleDataChartSettings)
    TN_FORWARD_IINTERFACE(TSampleAwareSettings)
public:
    TSampleDataChartSettings();
    void Assign(Rtl::TPersistent* source) override;
    void AddProgram(bool cycling, bool temperature, std::int32_t programIndex, const std::string& name,
                    bool selected) override;
    bool GetCyclingValid() override { return FCyclingValid; }
    // The pointer is borrowed and good until the next UpdateProgramList with a list, which
    // replaces the collection; with a null list the same object is emptied.
    TProgramCollection* GetPrograms() override { return FPrograms.get(); }
    bool GetTemperatureValid() override { return FTemperatureValid; }
    void SetCyclingValid(bool value) override { FCyclingValid = value; }
    void SetTemperatureValid(bool value) override { FTemperatureValid = value; }
    void UpdateProgramList(const TRunProgramList* list) override;
    // Filter for derived classes: a program refused here is left out of the collection, though the
    // ones after it keep their position in the run as ProgramIndex.
    virtual bool UseProgram(const TRunProgramInfo&) { return true; }

private:
    bool FCyclingValid = false;
    bool FTemperatureValid = false;
    std::unique_ptr<TProgramCollection> FPrograms;
};

} // namespace BaseViews
