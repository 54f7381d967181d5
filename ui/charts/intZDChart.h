/*
 * A designer link joins a designed chart, a designer, a selection list and the chart settings, and
 * each of the four can be reached from it. Selection lists and settings tell their subscribers of
 * changes through the two "aware" interfaces, and designed charts and chart bars declare the same
 * notice calls. The designer is handed the link in its drawing calls and decides how the series
 * look. Apart from this, the registry leads from a chart name to classes, an editor is run and
 * then given to FreeChartEditor, and chart dialogs run their own modal loop.
 */
#pragma once
// The contracts of the chart framework: chart control, designers, links, settings, selection lists and chart
// bars; the value and event types that travel over them; the chart exception; and the process-wide chart
// registry that maps a chart name to its editor, preference editor and property class.

#include "model/intChannel.h"
#include "model/intDUDuvModel.h"
#include "model/samples/impSampleProperties.h"
#include "persistence/intAppProperties.h"
#include "platform/rtl/Method.h"
#include "platform/ui/uikit/Controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ChartKit {
// Forward declarations are enough here because the interfaces below handle charts and clicked
// parts by pointer or reference. Code that looks inside them must include the ChartKit headers
// itself.
class TCustomChart;
class TChartSeries;
struct TChartClickedPart;
} // namespace ChartKit

namespace BaseViews {

using BaseModel::IChannelRatio;
using BaseModel::IDetectionFormat;
using BaseModel::ISampleDecorationAware;
using BaseStore::IAppProperty;
using BaseStore::IEMRoot;
using BaseStore::TModificationType;

TN_DECLARE_NELKO_EXCEPTION(EZDChart, BaseModel::EEMException, 1000);

// sdAll stands for both dimensions at once. It appears in notices as well as in calls: a batch
// that changed X and Z items ends in one notice with sdAll.
enum TZDSelDimension : std::uint8_t { sdAll = 0, sdX = 1, sdZ = 2 };

struct IChartDesigner;
struct IDesignerLink;
struct IZDChartBar;
struct IZDDesignedChart;
struct ISelectionList;
struct IChartSettings;

using TDisplayDesignEvent = std::function<void(IChartDesigner* aDesigner, IDesignerLink* aDesign)>;
using TChartBarEvent = std::function<void(IZDChartBar* aChartBar)>;
using TChartConversionEvent = std::function<void(Rtl::TObject* sender, std::int32_t& aValue)>;

// What a designer decides for one series before it is drawn.
struct TSeriesInfo {
    std::uint8_t LineStyle = 0;
    std::int32_t LineWidth = 1;
    std::uint8_t PointStyle = 9;
    std::int32_t Color = 0;
};

// One registry entry (owned by the registry).
struct TChartInfoItem {
    // The three classes are independent and null until registered. An entry made by registering an
    // editor has no property class yet, and unregistering sets just the one pointer back to null.
    Rtl::TClass EditorClass = nullptr;
    Rtl::TClass PrefEditorClass = nullptr;
    Rtl::TClass PropertyClass = nullptr;
    // Has three states: zero before a property is registered, the identifier given at
    // registration, and the identifier of IInterface after unregistering.
    Rtl::TGUID PropertyIID{};
};

// Equal to the identifier of an entry without a property. A read by index that gives this value
// therefore does not show whether the index was out of range; compare it with GetChartCount for
// that.
inline constexpr Rtl::TGUID GUID_NULL{};

// Selection lists and designers derive from this. IZDDesignedChart declares its own GetName and
// SetName instead, so a pointer to a chart does not convert to INamed.
struct INamed : Rtl::IInterface {
    TN_INTERFACE(INamed, "{6B1F0E21-27A1-4C55-9D01-2700000000A1}");
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
};

// Entries are reached by name or by an index from 0 to the count less one, in name order.
// Registering a new name or deleting one shifts the entries behind it, so an index must not be
// kept across such a call. The Register calls make a missing entry, the Unregister calls empty a
// part of it, and DeleteChart removes it.
struct IChartRegistry : Rtl::IInterface {
    TN_INTERFACE(IChartRegistry, "{6B1F0E21-27A1-4C55-9D01-2700000000A2}");
    // Counts names, including those whose classes have all been unregistered.
    virtual std::int32_t GetChartCount() = 0;
    virtual Rtl::TClass GetChartEditorClass(const std::string& name) = 0;
    virtual Rtl::TClass GetChartEditorClassAt(std::int32_t index) = 0;
    virtual Rtl::TClass GetPrefEditorClassAt(std::int32_t index) = 0;
    virtual Rtl::TClass GetChartPropertyClassAt(std::int32_t index) = 0;
    // The registry writes guid in either case, so whatever the caller had in it is lost even when
    // the index is out of range.
    virtual void GetChartPropertyGUIDAt(std::int32_t index, Rtl::TGUID& guid) = 0;
    virtual void DeleteChart(const std::string& name) = 0;
    virtual void RegisterChartProperty(const std::string& name, Rtl::TClass cls, const Rtl::TGUID& iid) = 0;
    virtual void UnregisterChartProperty(const std::string& name) = 0;
    virtual void RegisterChartEditor(const std::string& name, Rtl::TClass cls) = 0;
    virtual void UnregisterChartEditor(const std::string& name) = 0;
    virtual void RegisterPrefEditor(const std::string& name, Rtl::TClass cls) = 0;
    virtual void UnregisterPrefEditor(const std::string& name) = 0;
};

struct IChartEditor : Rtl::IInterface {
    TN_INTERFACE(IChartEditor, "{6B1F0E21-27A1-4C55-9D01-2700000000A3}");
    virtual bool Execute() = 0;
    // FreeChartEditor frees what this returns. When it is null, the editor reference is cleared
    // and nothing is freed.
    virtual Rtl::TObject* GetImplementor() = 0;
    // Whether the editor changed the chart while it was open (not used by the chart framework).
    virtual bool GetModified() = 0;
    // The chart comes as a plain TObject, so an editor has to find the class or interface it works
    // with by itself.
    virtual void SetChart(Rtl::TObject* chart) = 0;
};

struct IZDSelectionAware : Rtl::IInterface {
    TN_INTERFACE(IZDSelectionAware, "{6B1F0E21-27A1-4C55-9D01-2700000000A4}");
    virtual void SelectedChanging(Rtl::TObject* sender) = 0;
    // An index of -1 stands for the whole dimension, and selected then says nothing about single
    // items: a batch that unselected X items 0 and 2 ends with sdX, -1, true. A receiver must read
    // the list again in that case.
    virtual void SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index,
                                 bool selected) = 0;
    virtual void SelectedDoneChanging(Rtl::TObject* sender) = 0;
};

struct ISelectionList : INamed {
    TN_INTERFACE(ISelectionList, "{6B1F0E21-27A1-4C55-9D01-2700000000A5}");
    // TSelectionList returns the position of the subscriber, or -1 for null, and at once sends it
    // sdAll, -1, true. A subscriber must therefore be ready for notices before it is added.
    virtual std::int32_t AddSubscriber(IZDSelectionAware* subscriber) = 0;
    // Batches nest. Changes made inside are gathered until the outermost EndUpdate.
    virtual void BeginUpdate() = 0;
    // The copy made by TSelectionList is a component without an owner whose references count
    // nothing. The caller must free the object itself; clearing the reference does not do it.
    virtual Rtl::Intf<ISelectionList> Duplicate() = 0;
    // The outermost end sends one notice for the dimensions that changed, or none if no value did.
    // In TSelectionList an end without a matching begin does nothing.
    virtual void EndUpdate() = 0;
    // The value that X items take when UpdateDimensions adds them. Items already in the list keep
    // theirs.
    virtual bool GetDefaultXValue() = 0;
    virtual bool GetDefaultZValue() = 0;
    virtual std::int32_t GetXItemCount() = 0;
    virtual std::vector<bool> GetXItems() = 0;
    // In TSelectionList an X index outside the list reads as not selected, for negative indexes
    // too.
    virtual bool GetXItemSelected(std::int32_t index) = 0;
    virtual std::int32_t GetZItemCount() = 0;
    virtual std::vector<bool> GetZItems() = 0;
    // Differs from X: in TSelectionList a Z index beyond the end reads as selected, so charts with
    // more Z items than the list knows of still count them as selected.
    virtual bool GetZItemSelected(std::int32_t index) = 0;
    // Returns the position the subscriber had, or -1 if it was not there. Later subscribers move
    // up, so a position returned by AddSubscriber may no longer hold.
    virtual std::int32_t RemoveSubscriber(IZDSelectionAware* subscriber) = 0;
    virtual void SelectAll(TZDSelDimension dimension) = 0;
    virtual void SetDefaultXValue(bool value) = 0;
    virtual void SetDefaultZValue(bool value) = 0;
    // Reading outside the list is allowed but writing is not: TSelectionList throws EZDChart and
    // leaves the list as it was. Grow the list with UpdateDimensions first.
    virtual void SetXItemSelected(std::int32_t index, bool value) = 0;
    virtual void SetZItemSelected(std::int32_t index, bool value) = 0;
    virtual void UnselectAll(TZDSelDimension dimension) = 0;
    // Outside a batch TSelectionList reports the items one by one, removed ones from the last down
    // with false and added ones upward with true. Going from 4 to 2 X items reports 3, then 2.
    virtual void UpdateDimensions(std::int32_t xCount, std::int32_t zCount) = 0;
};

struct IZDChartSettingsAware : Rtl::IInterface {
    TN_INTERFACE(IZDChartSettingsAware, "{6B1F0E21-27A1-4C55-9D01-2700000000A6}");
    // The settings and the changed object come as two arguments of unrelated types, because
    // IChartSettings does not derive from IEMRoot. Their pointers cannot be compared without
    // querying one for the interface of the other.
    virtual void ChartSettingsChanged(IChartSettings* settings, IEMRoot* changed, const std::string& propertyName,
                                      TModificationType type) = 0;
};

// The object answers IEMRoot as well (its batch operations are its own, not the model object's).
struct IChartSettings : Rtl::IInterface {
    TN_INTERFACE(IChartSettings, "{6B1F0E21-27A1-4C55-9D01-2700000000A7}");
    virtual std::int32_t AddSubscriber(IZDChartSettingsAware* subscriber) = 0;
    virtual void ApplyDefaults(IAppProperty* property) = 0;
    // Settings and link lead to each other, see GetSettings of the link. An implementation in
    // which both sides hold counted references would keep both alive for good.
    virtual Rtl::Intf<IDesignerLink> GetDesignerLink() = 0;
    virtual std::int32_t RemoveSubscriber(IZDChartSettingsAware* subscriber) = 0;
    virtual void SetChannelCount(std::int32_t value) = 0;
    virtual void SetDesignerLink(IDesignerLink* link) = 0;
    virtual std::int32_t GetChannelCount() = 0;
    virtual std::int32_t GetXSelectionListSize() = 0;
    virtual std::int32_t GetZSelectionListSize() = 0;
    virtual void SetXSelectionListSize(std::int32_t value) = 0;
    virtual void SetZSelectionListSize(std::int32_t value) = 0;
    virtual Rtl::Intf<IChannelRatio> GetChannelRatio() = 0;
    virtual bool GetUseBaseLine() = 0;
    virtual void SetUseBaseLine(bool value) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};

// Settings that store the channel count without resizing the selection list (the object answers IChartSettings).
struct IChartSampleAwareSettings : Rtl::IInterface {
    TN_INTERFACE(IChartSampleAwareSettings, "{6B1F0E21-27A1-4C55-9D01-2700000000A8}");
    // Has the same signature as SetChannelCount of IChartSettings. In a class that derives from
    // both interfaces a single override would answer both, so keeping the two behaviours apart
    // takes a class in between.
    virtual void SetChannelCount(std::int32_t value) = 0;
};

// What belongs to one chart under one designer is found here, so code that has the link needs no
// further arguments to reach the rest.
struct IDesignerLink : Rtl::IInterface {
    TN_INTERFACE(IDesignerLink, "{6B1F0E21-27A1-4C55-9D01-2700000000A9}");
    virtual std::int32_t ConvertIdxToPos(std::int32_t seriesIndex) = 0;
    virtual Rtl::Intf<IZDDesignedChart> GetChart() = 0;
    virtual Rtl::Intf<IChartDesigner> GetDesigner() = 0;
    virtual bool GetIsActive() = 0;
    virtual Rtl::Intf<ISelectionList> GetSelections() = 0;
    virtual Rtl::Intf<IChartSettings> GetSettings() = 0;
    virtual void SetDesigner(IChartDesigner* designer) = 0;
    virtual void SetSelections(ISelectionList* list) = 0;
    virtual std::string GetDisplayName() = 0;
    virtual TChartConversionEvent GetOnConvertIdxToPos() = 0;
    // The handler gets the value by reference and changes it in place. Calling an empty
    // std::function throws std::bad_function_call, so the event must be tested before it is
    // called.
    virtual void SetOnConvertIdxToPos(const TChartConversionEvent& value) = 0;
    virtual std::int32_t GetIndex() = 0;
};

struct IDesignerLinkList : Rtl::IInterface {
    TN_INTERFACE(IDesignerLinkList, "{6B1F0E21-27A1-4C55-9D01-2700000000AA}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IDesignerLink> GetLink(std::int32_t index) = 0;
    virtual std::int32_t IndexOf(IDesignerLink* link) = 0;
};


// The drawing and notice calls name the link or chart they are about, because one designer can
// have several links. State that differs between charts belongs to the link or its settings rather
// than to the designer.
struct IChartDesigner : INamed {
    TN_INTERFACE(IChartDesigner, "{6B1F0E21-27A1-4C55-9D01-2700000000AC}");
    virtual std::int32_t AddLink(IDesignerLink* link) = 0;
    virtual void BeginUpdate() = 0;
    virtual bool CanDisplayDesign(IDesignerLink* link) = 0;
    virtual void ChartPropertyModified(IDesignerLink* link, IAppProperty* property) = 0;
    virtual void ChartSettingsChanged(IZDDesignedChart* chart, IChartSettings* settings, IEMRoot* changed,
                                      const std::string& propertyName, TModificationType type) = 0;
    virtual void DisplayDesign(IDesignerLink* link, bool force) = 0;
    virtual void DisplayAllDesigns() = 0;
    virtual void EndUpdate() = 0;
    virtual bool GetActive() = 0;
    virtual Rtl::Intf<IDesignerLinkList> GetActiveLinks() = 0;
    virtual TDisplayDesignEvent GetAfterDisplayDesign() = 0;
    virtual bool GetAllowSelection() = 0;
    // The getter returns a copy of the function. To add a handler to one already set, read the old
    // one, wrap it in a new function that calls it, and set that; setting alone replaces it.
    virtual TDisplayDesignEvent GetBeforeDisplayDesign() = 0;
    // The bar class goes by its name as text, whereas the editor and settings classes are class
    // references. The compiler will not notice when a bar class is renamed, so the text must be
    // changed along with it.
    virtual std::string GetChartBarClass() = 0;
    virtual Rtl::TClass GetChartEditorClass() = 0;
    virtual Rtl::TClass GetChartSettingsClass() = 0;
    virtual std::string GetDisplayName() = 0;
    virtual bool GetIsSimulating() = 0;
    virtual bool GetIsUsingChannelRatio() = 0;
    virtual Rtl::TObject* GetObjRef() = 0;
    virtual Rtl::Intf<ISampleDecorationAware> GetSampleDecorators() = 0;
    virtual std::string GetSeriesHint(const ChartKit::TChartClickedPart& part) = 0;
    // Fields of info that the designer does not set keep what the caller put there. A caller that
    // uses one record for several series must reset it between them, or values carry over from one
    // series to the next.
    virtual bool GetSeriesSettings(IDesignerLink* link, std::int32_t position, TSeriesInfo& info) = 0;
    virtual std::int32_t RemoveLink(IDesignerLink* link) = 0;
    virtual void SelectedChanged(IDesignerLink* link, TZDSelDimension dimension, std::int32_t index,
                                 bool selected) = 0;
    virtual void SetActive(bool value) = 0;
    virtual void SetAfterDisplayDesign(const TDisplayDesignEvent& value) = 0;
    virtual void SetBeforeDisplayDesign(const TDisplayDesignEvent& value) = 0;
    virtual void SetChartBarClass(const std::string& value) = 0;
    virtual void SetDisplayName(const std::string& value) = 0;
    virtual void SetIsSimulating(bool value) = 0;
    virtual void SetupDesign(IDesignerLink* link) = 0;
    virtual void SetupDesigns() = 0;
    virtual bool GetAllowSpecialFeatures() = 0;
    virtual Rtl::Intf<IDetectionFormat> GetDetectionFormat() = 0;
    virtual bool IsUpdating() = 0;
    virtual void SetAllowSpecialFeatures(bool value) = 0;
    virtual void SetDetectionFormat(IDetectionFormat* value) = 0;
    virtual void SetSampleDecorators(ISampleDecorationAware* value) = 0;
};

struct IZDDesignedChart : Rtl::IInterface {
    TN_INTERFACE(IZDDesignedChart, "{6B1F0E21-27A1-4C55-9D01-2700000000AD}");
    virtual void ActiveDesignerChange(UiKit::TOperation operation) = 0;
    virtual void ChannelRatioChanged(IChannelRatio* ratio, bool flag) = 0;
    // Matches the call of IZDChartSettingsAware, as SelectedChanged below matches that of
    // IZDSelectionAware. A class that derives from these interfaces together answers them with one
    // override.
    virtual void ChartSettingsChanged(IChartSettings* settings, IEMRoot* changed, const std::string& propertyName,
                                      TModificationType type) = 0;
    virtual void DelayedRefresh(bool withSetup) = 0;
    virtual Rtl::Intf<IZDChartBar> GetActiveChartBar() = 0;
    virtual Rtl::Intf<IDesignerLink> GetActiveLink() = 0;
    virtual Rtl::Intf<IChartDesigner> GetActiveDesigner() = 0;
    virtual Rtl::Intf<ISelectionList> GetActiveSelections() = 0;
    virtual Rtl::Intf<IAppProperty> GetAppProperty() = 0;
    virtual ChartKit::TCustomChart* GetChartObject() = 0;
    virtual bool GetIsDisplayed() = 0;
    virtual std::int32_t GetLinkIndex() = 0;
    virtual std::string GetName() = 0;
    virtual bool GetShowChartBar() = 0;
    virtual void Refresh() = 0;
    virtual void SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index,
                                 bool selected) = 0;
    virtual void SetActiveLink(IDesignerLink* link) = 0;
    virtual void SetActiveDesigner(IChartDesigner* designer) = 0;
    virtual void SetAppProperty(IAppProperty* property) = 0;
    virtual void SetIsDisplayed(bool value) = 0;
    virtual void SetLinkIndex(std::int32_t value) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetShowChartBar(bool value) = 0;
};

struct IZDChartBar : Rtl::IInterface {
    TN_INTERFACE(IZDChartBar, "{6B1F0E21-27A1-4C55-9D01-2700000000AE}");
    // This call, ChartSettingsChanged and SelectedChanged take the same arguments as those of
    // IZDDesignedChart, so a notice can be handed on to the bar unaltered. A change to one
    // signature must be made in both interfaces.
    virtual void ChannelRatioChanged(IChannelRatio* ratio, bool flag) = 0;
    virtual void ChartSettingsChanged(IChartSettings* settings, IEMRoot* changed, const std::string& propertyName,
                                      TModificationType type) = 0;
    virtual Rtl::Intf<IZDDesignedChart> GetChartImpl() = 0;
    virtual UiKit::TControl* GetControl() = 0;
    virtual Rtl::Intf<IDetectionFormat> GetDetectionFormat() = 0;
    virtual void SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index,
                                 bool selected) = 0;
    virtual void SetChartImpl(IZDDesignedChart* chart) = 0;
    virtual bool GetMaximized() = 0;
    virtual void SetMaximized(bool value) = 0;
    virtual void setChartMargin() = 0;
};

// The form base of chart dialogs (print and export dialogs derive from it): it holds the chart it works on.
class TChartForm : public UiKit::TForm {
    TN_CLASS(TChartForm, UiKit::TForm)
public:
    using UiKit::TForm::TForm;
    // An override must call this one, or GetChart goes on returning the earlier chart.
    virtual void SetChart(IZDDesignedChart* chart);
    Rtl::Intf<IZDDesignedChart> GetChart() const { return FChart; }
    // Shows the form modally until it is closed; the modal result (0 = none, 1 = OK, 2 = Cancel).
    virtual std::int32_t Execute();
    // Set while the form is open, since Execute puts it to 0 before showing the form. A form that
    // closes without setting it therefore returns 0.
    std::int32_t ModalResult = 0;

private:
    Rtl::Intf<IZDDesignedChart> FChart;
};

// The base of persistent chart settings (no behaviour of its own).
class TBaseChartSettings : public BaseModel::TEMRoot {
    TN_CLASS(TBaseChartSettings, BaseModel::TEMRoot)
};

// The process-wide registry (made on first call).
Rtl::Intf<IChartRegistry> ChartRegistry();
// Releases the registry (the end of the unit).
void ReleaseChartRegistry();
// A registry of its own, not the process-wide one.
Rtl::Intf<IChartRegistry> NewChartRegistry();
// Takes the implementing object from the editor, clears the reference, then frees the object.
void FreeChartEditor(Rtl::Intf<IChartEditor>& editor);

} // namespace BaseViews
