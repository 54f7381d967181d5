#pragma once
// The designed chart: a chart control that draws nothing by itself. An ordered collection of designer links
// joins designers, settings and selection lists to it; the designer of the current link draws it. Redraws are
// deferred through the chart's own message queue and coalesced; chart bars are freed through a posted message.

#include "ui/charts/impZDChartSettings.h"
#include "ui/charts/uSelectionList.h"

#include "model/impAppProperty.h"
#include "model/intAppPropertyContracts.h"
#include "platform/core/MessageTarget.h"
#include "platform/ui/chartkit/Chart.h"
#include "platform/ui/uikit/Menus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace BaseViews {

class TBaseDesignedChart;
class TDesignerLink;
class TDesignerLinkList;

// The application property of a model object (and of a chart).
struct IEMHasAppProperty : Rtl::IInterface {
    TN_INTERFACE(IEMHasAppProperty, "{6B1F0E21-27A1-4C55-9D01-2700000000B2}");
    virtual Rtl::Intf<IAppProperty> GetAppProperty() = 0;
    virtual Rtl::Intf<IAppProperty> GetContainerProperty() = 0;
    virtual std::string GetDescription() = 0;
    virtual void Refresh() = 0;
    virtual void SetAppProperty(IAppProperty* value) = 0;
    virtual void SetContainerProperty(IAppProperty* value) = 0;
};

// Receives the selection-list and settings notifications of one link; drops them once the link is gone.
class TDesignerLinkAdapter : public Rtl::TInterfacedObject, public IZDSelectionAware {
    TN_CLASS(TDesignerLinkAdapter, Rtl::TInterfacedObject, IZDSelectionAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TDesignerLink* GetOwner() const { return FOwner; }
    void SetOwner(TDesignerLink* owner) { FOwner = owner; }
    void SelectedChanging(Rtl::TObject*) override {}
    void SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index, bool selected) override;
    void SelectedDoneChanging(Rtl::TObject*) override {}
    void SettingsModified(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                          TModificationType type);

private:
    TDesignerLink* FOwner = nullptr;
};

// One link of a chart: a designer, the settings made for it, and a selection list. Not counted.
class TDesignerLink : public Rtl::TObject, public IDesignerLink {
    TN_CLASS(TDesignerLink, Rtl::TObject, IDesignerLink)
public:
    explicit TDesignerLink(TDesignerLinkList* collection = nullptr);
    ~TDesignerLink() override;
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return -1; }
    std::int32_t _Release() override { return -1; }

    std::int32_t ConvertIdxToPos(std::int32_t seriesIndex) override;
    Rtl::Intf<IZDDesignedChart> GetChart() override;
    Rtl::Intf<IChartDesigner> GetDesigner() override { return FDesigner; }
    bool GetIsActive() override;
    Rtl::Intf<ISelectionList> GetSelections() override { return FSelections; }
    Rtl::Intf<IChartSettings> GetSettings() override { return FSettings; }
    void SetDesigner(IChartDesigner* designer) override;
    void SetSelections(ISelectionList* list) override;
    std::string GetDisplayName() override;
    TChartConversionEvent GetOnConvertIdxToPos() override { return FOnConvertIdxToPos; }
    void SetOnConvertIdxToPos(const TChartConversionEvent& value) override { FOnConvertIdxToPos = value; }
    std::int32_t GetIndex() override;

    void SetSettings(IChartSettings* settings);
    void Assign(TDesignerLink* source);
    // The component names set by the link's owner (as a form stream would), resolved by Loaded.
    std::string Designer_;
    std::string Selections_;
    void Loaded();
    // A component went: clears the designer or the list it implements.
    void ComponentRemoved(UiKit::TUiComponent* component);

    void SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index, bool selected);
    void ChartSettingsChanged(IChartSettings* settings, IEMRoot* changed, const std::string& propertyName,
                              TModificationType type);
    TBaseDesignedChart* Chart() const;
    TDesignerLinkList* Collection() const { return FCollection; }

private:
    friend class TDesignerLinkList;
    TDesignerLinkList* FCollection;
    Rtl::Intf<TDesignerLinkAdapter> FAdapter;
    Rtl::Intf<IChartDesigner> FDesigner;
    Rtl::Intf<ISelectionList> FSelections;
    Rtl::Intf<IChartSettings> FSettings;
    TChartConversionEvent FOnConvertIdxToPos;
};

// The links of a chart (owned by it).
class TDesignerLinkList {
public:
    explicit TDesignerLinkList(TBaseDesignedChart* owner) : FOwner(owner) {}
    ~TDesignerLinkList();
    TDesignerLink* Add();
    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    TDesignerLink* Items(std::int32_t index) const { return FItems.at(static_cast<std::size_t>(index)); }
    void SetItems(std::int32_t index, TDesignerLink* value) { Items(index)->Assign(value); }
    // Frees the link at the index.
    void Delete(std::int32_t index);
    bool Find(IChartDesigner* designer, std::int32_t& index) const;
    bool Find(IDesignerLink* link, std::int32_t& index) const;
    void Loaded();
    TBaseDesignedChart* Owner() const { return FOwner; }
    std::int32_t IndexOf(const TDesignerLink* link) const;

private:
    TBaseDesignedChart* FOwner;
    std::vector<TDesignerLink*> FItems;
};

// The links a designer serves, in the order they were added.
class TReverseLinkList : public Rtl::TInterfacedObject, public IDesignerLinkList {
    TN_CLASS(TReverseLinkList, Rtl::TInterfacedObject, IDesignerLinkList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FLinks.size()); }
    Rtl::Intf<IDesignerLink> GetLink(std::int32_t index) override { return FLinks.at(static_cast<std::size_t>(index)); }
    std::int32_t IndexOf(IDesignerLink* link) override;
    std::int32_t Add(IDesignerLink* link);
    std::int32_t Remove(IDesignerLink* link);

private:
    std::vector<Rtl::Intf<IDesignerLink>> FLinks;
};

// The designer base: the display pipeline, series creation and the common set-up of a chart.
class TChartDesigner : public TNamedComponent, public IChartDesigner {
    TN_CLASS(TChartDesigner, TNamedComponent, IChartDesigner)
    TN_FORWARD_IINTERFACE(TNamedComponent)
public:
    explicit TChartDesigner(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;
    std::string GetName() override { return TNamedComponent::GetName(); }
    void SetName(const std::string& value) override;

    std::int32_t AddLink(IDesignerLink* link) override;
    void BeginUpdate() override { ++FUpdateCount; }
    bool CanDisplayDesign(IDesignerLink*) override { return true; }
    void ChartPropertyModified(IDesignerLink* link, IAppProperty* property) override;
    void ChartSettingsChanged(IZDDesignedChart* chart, IChartSettings* settings, IEMRoot* changed,
                              const std::string& propertyName, TModificationType type) override;
    void DisplayDesign(IDesignerLink* link, bool force) override;
    void DisplayAllDesigns() override;
    void EndUpdate() override;
    bool GetActive() override { return FActive; }
    Rtl::Intf<IDesignerLinkList> GetActiveLinks() override { return FActiveLinks; }
    TDisplayDesignEvent GetAfterDisplayDesign() override { return AfterDisplayDesign; }
    bool GetAllowSelection() override { return false; }
    TDisplayDesignEvent GetBeforeDisplayDesign() override { return BeforeDisplayDesign; }
    std::string GetChartBarClass() override { return FChartBarClass; }
    Rtl::TClass GetChartEditorClass() override;
    Rtl::TClass GetChartSettingsClass() override { return &TChartSettings::StaticClass(); }
    std::string GetDisplayName() override { return FDisplayName; }
    bool GetIsSimulating() override { return FIsSimulating; }
    bool GetIsUsingChannelRatio() override { return false; }
    Rtl::TObject* GetObjRef() override { return this; }
    Rtl::Intf<ISampleDecorationAware> GetSampleDecorators() override { return FSampleDecorators; }
    std::string GetSeriesHint(const ChartKit::TChartClickedPart& part) override;
    bool GetSeriesSettings(IDesignerLink* link, std::int32_t position, TSeriesInfo& info) override;
    std::int32_t RemoveLink(IDesignerLink* link) override;
    void SelectedChanged(IDesignerLink* link, TZDSelDimension dimension, std::int32_t index, bool selected) override;
    void SetActive(bool value) override;
    void SetAfterDisplayDesign(const TDisplayDesignEvent& value) override { AfterDisplayDesign = value; }
    void SetBeforeDisplayDesign(const TDisplayDesignEvent& value) override { BeforeDisplayDesign = value; }
    void SetChartBarClass(const std::string& value) override { FChartBarClass = value; }
    void SetDisplayName(const std::string& value) override { FDisplayName = value; }
    void SetIsSimulating(bool value) override;
    void SetupDesign(IDesignerLink* link) override;
    void SetupDesigns() override;
    bool GetAllowSpecialFeatures() override { return FAllowSpecialFeatures; }
    Rtl::Intf<IDetectionFormat> GetDetectionFormat() override { return FDetectionFormat; }
    bool IsUpdating() override { return FUpdateCount > 0; }
    void SetAllowSpecialFeatures(bool value) override;
    void SetDetectionFormat(IDetectionFormat* value) override;
    void SetSampleDecorators(ISampleDecorationAware* value) override;

    // Applies one axis scale to one axis: minimum and maximum, automatic scaling, desired increment.
    static void updateAxis(ChartKit::TChartAxis& axis, BaseModel::IChartAxisScale* scale);
    // While the owner builds the chart's form; DisplayDesign waits unless forced.
    bool Loading = false;

    TDisplayDesignEvent AfterDisplayDesign;
    TDisplayDesignEvent BeforeDisplayDesign;

protected:
    virtual void AssignSeriesInfoToSeries(const TSeriesInfo& info, ChartKit::TChartSeries* series);
    virtual void DoAfterDisplayDesign(IDesignerLink* link);
    virtual void DoBeforeDisplayDesign(IDesignerLink* link);
    virtual void DoDisplayDesign(IDesignerLink* link);
    virtual void DoLinkAdded(IDesignerLink*) {}
    virtual void DoLinkRemoved(IDesignerLink*) {}
    virtual void DoSelectedChanged(IDesignerLink*, TZDSelDimension, std::int32_t, bool) {}
    virtual void handleCustomAxisLabel(ChartKit::TChartAxis&, double, std::string&) {}
    virtual bool SetSeriesColor(std::int32_t seriesIndex, std::int32_t position, const std::string& title,
                                std::int32_t& color);
    // A series of the class for the link's chart, titled, styled by the decorators.
    ChartKit::TChartSeries* CreateSeries(IDesignerLink* link, ChartKit::TSeriesKind kind, bool beginUpdate,
                                         const std::string& title);
    // The same with a series the caller made (of a class of its own); the chart takes it.
    ChartKit::TChartSeries* CreateSeries(IDesignerLink* link, ChartKit::TChartSeries* series, bool beginUpdate,
                                         const std::string& title);
    static ChartKit::TCustomChart* ChartOf(IDesignerLink* link);

private:
    std::int32_t FUpdateCount = 0;
    Rtl::Intf<TReverseLinkList> FActiveLinks;
    bool FActive = false;
    bool FAllowSpecialFeatures = true;
    bool FIsSimulating = false;
    std::string FChartBarClass;
    Rtl::Intf<IDetectionFormat> FDetectionFormat;
    std::string FDisplayName;
    Rtl::Intf<ISampleDecorationAware> FSampleDecorators;
};

// The chart-bar frame base: a frame at the edge of a chart that follows its selection, settings and ratio.
class TZDChartBarFrame : public UiKit::TFrame, public IZDChartBar {
    TN_CLASS(TZDChartBarFrame, UiKit::TFrame, IZDChartBar)
    TN_FORWARD_IINTERFACE(UiKit::TFrame)
public:
    using UiKit::TFrame::TFrame;
    // The chart the bar sits on, nil while it sits on none.
    Rtl::Intf<IZDDesignedChart> GetChart() { return FChart; }
    // The channel ratio of the chart's active link, nil without one.
    Rtl::Intf<IChannelRatio> GetChannelRatio();
    // The bar was put on a chart or taken off it (the chart makes its bar anew when its active designer or link
    // changes): nothing here.
    virtual void ChartChanged() {}
    void ChannelRatioChanged(IChannelRatio*, bool) override {}
    void ChartSettingsChanged(IChartSettings*, IEMRoot*, const std::string&, TModificationType) override {}
    Rtl::Intf<IZDDesignedChart> GetChartImpl() override { return FChart; }
    UiKit::TControl* GetControl() override { return this; }
    Rtl::Intf<IDetectionFormat> GetDetectionFormat() override;
    void SelectedChanged(ISelectionList*, TZDSelDimension, std::int32_t, bool) override {}
    void SetChartImpl(IZDDesignedChart* chart) override;
    bool GetMaximized() override { return FMaximized; }
    void SetMaximized(bool value) override { FMaximized = value; }
    // Lays the bar out at the top of the chart and keeps the chart's top margin free for it.
    void setChartMargin() override;

private:
    Rtl::Intf<IZDDesignedChart> FChart;
    bool FMaximized = false;
};

// The chart control of the designed charts.
class TBaseDesignedChart : public ChartKit::TCustomChart,
                           public IZDDesignedChart,
                           public IEMHasAppProperty,
                           public Core::TMessageTarget {
    TN_CLASS(TBaseDesignedChart, ChartKit::TCustomChart, IZDDesignedChart, IEMHasAppProperty)
    TN_FORWARD_IINTERFACE(ChartKit::TCustomChart)
public:
    static constexpr std::uint32_t WM_FREE_CHART_BAR = 0x401;
    static constexpr std::uint32_t WM_DELAYED_REFRESH = 0x402;

    explicit TBaseDesignedChart(Rtl::TComponent* owner = nullptr);
    ~TBaseDesignedChart() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // IZDDesignedChart
    void ActiveDesignerChange(UiKit::TOperation operation) override;
    void ChannelRatioChanged(IChannelRatio* ratio, bool flag) override;
    void ChartSettingsChanged(IChartSettings* settings, IEMRoot* changed, const std::string& propertyName,
                              TModificationType type) override;
    void DelayedRefresh(bool withSetup) override;
    Rtl::Intf<IZDChartBar> GetActiveChartBar() override { return FChartBar; }
    Rtl::Intf<IDesignerLink> GetActiveLink() override;
    Rtl::Intf<IChartDesigner> GetActiveDesigner() override;
    Rtl::Intf<ISelectionList> GetActiveSelections() override;
    Rtl::Intf<IAppProperty> GetAppProperty() override;
    ChartKit::TCustomChart* GetChartObject() override { return this; }
    bool GetIsDisplayed() override { return FIsDisplayed; }
    std::int32_t GetLinkIndex() override { return FLinkIndex; }
    std::string GetName() override { return Name(); }
    bool GetShowChartBar() override { return FShowChartBar; }
    void Refresh() override { DelayedRefresh(true); }
    void SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index, bool selected) override;
    void SetActiveLink(IDesignerLink* link) override;
    void SetActiveDesigner(IChartDesigner* designer) override;
    void SetAppProperty(IAppProperty* property) override;
    void SetIsDisplayed(bool value) override { FIsDisplayed = value; }
    void SetLinkIndex(std::int32_t value) override;
    void SetName(const std::string& value) override { ChartKit::TCustomChart::SetName(value); }
    void SetShowChartBar(bool value) override;

    // A designer that replaces one of the chart's own handlers keeps that handler here until it gives it back.
    std::function<void()> SpareEvent;

    // IEMHasAppProperty
    Rtl::Intf<IAppProperty> GetContainerProperty() override { return FContainerProperty; }
    std::string GetDescription() override { return FDescription.empty() ? "Chart" : FDescription; }
    void SetContainerProperty(IAppProperty* value) override { FContainerProperty = Rtl::Intf<IAppProperty>(value); }
    void SetDescription(const std::string& value) { FDescription = value; }

    TDesignerLinkList& DesignerLinks() { return *FLinks; }
    void SetChannelRatio(IChannelRatio* ratio);
    // After the owner built the chart and its links (as after a form stream).
    void Loaded();
    bool Loading = false;

    bool AllowChartPreferences = true;
    bool ShowPopup = true;
    bool ShowSelectZoomButtons = true;
    TChartBarEvent OnChartBarCreated;
    // The select, zoom and pan modes (one radio group).
    UiKit::TAction* SelectAction() const { return FSelectAction; }
    UiKit::TAction* ZoomAction() const { return FZoomAction; }
    UiKit::TAction* PanAction() const { return FPanAction; }
    // Whether the select and zoom buttons are shown now (the update rule of their action).
    bool SelectZoomButtonsVisible();
    // The cursor the chart shows (crDefault, crCross, crSizeAll, crHandPoint).
    std::string CursorName() const { return FCursor; }
    // Bars waiting to be freed by a posted message.
    std::int32_t PendingBarCount() const { return static_cast<std::int32_t>(FBarsToFree.size()); }
    // The application property's modification and refresh handlers.
    void AppPropertyModified(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                             TModificationType type);
    void AppPropertyRefresh(IAppProperty* property);

    IZDDesignedChart* AsDesignedChart() { return this; }

    // ---- The context menu (made with the chart): preferences, print, export, copy; two items more for the
    // developer account.
    UiKit::TPopupMenu* PopupMenu() const { return FPopupMenu; }
    // Positions of the "Chart Preferences" and "Print" items, -1 without a menu.
    std::int32_t PreferencesItemIndex() const { return FPreferencesItem; }
    std::int32_t PrintItemIndex() const { return FPrintItem; }
    // What the items do.
    void ShowChartPreferences();
    void RunChartForm(const std::string& formName);
    void CopyChartToClipboard();
    void WriteDebugDump();
    void EditChart();

protected:
    void HandleMessage(const Core::TMessage& message) override;
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;
    virtual void ChannelRatioChanged() {}
    virtual void ClearChart();
    virtual void CreateSelectZoomButtons();
    virtual void RecreateChart();
    void CreateChartBar();
    Rtl::Intf<IZDChartBar> AddChartBar(const std::string& className);
    void DestroyChartBar();
    void setChartMargins();
    void DoMouseDown(ChartKit::TMouseButton button, int x, int y) override;
    void DoMouseMove(int x, int y) override;
    void DoMouseUp(ChartKit::TMouseButton button, int x, int y) override;
    bool DoContextPopup(int x, int y) override;
    void CalcZoomPoints(int x0, int y0, int x1, int y1) override;
    void DoUndoZoom() override;
    void AfterDraw() override;
    void Resized() override;
    // While a chart bar shows, the client area reaches over the border on every side, so the bar runs from edge
    // to edge of the chart.
    void AdjustClientRect(UiKit::TRect& rect) override;
    // The container of the select and zoom buttons (made by descendants).
    UiKit::TControl* FButtonContainer = nullptr;

private:
    friend class TDesignerLink;
    friend class TDesignerLinkList;
    void SetCursor(const std::string& name);
    void CreatePopupMenu();
    void PopupMenuOpening();
    UiKit::TPopupMenu* FPopupMenu = nullptr;
    std::int32_t FPreferencesItem = -1;
    std::int32_t FPrintItem = -1;
    std::unique_ptr<TDesignerLinkList> FLinks;
    std::int32_t FLinkIndex = -1;
    Rtl::Intf<IZDChartBar> FChartBar;
    bool FChartBarMaximized = false;
    bool FShowChartBar = false;
    bool FIsDisplayed = true;
    Rtl::Intf<IAppProperty> FAppProperty;
    Rtl::Intf<IAppProperty> FContainerProperty;
    std::string FDescription;
    UiKit::TAction* FSelectAction = nullptr;
    UiKit::TAction* FZoomAction = nullptr;
    UiKit::TAction* FPanAction = nullptr;
    UiKit::TActionList* FActions = nullptr;
    int FDownX = 0, FDownY = 0;
    bool FSelecting = false;
    std::string FCursor = "crDefault";
    bool FDestroying = false;
    // Guarded: a bar its owner freed first leaves this list through its free notification.
    std::vector<UiKit::TControl*> FBarsToFree;
};

} // namespace BaseViews
