#pragma once
// Selection-aware object sources and the table brokers over them: a list source that shows only the selected
// items of a selection list, the sample-information source (one row per sample, or per sample and selected
// channel, one column per sample property type), and the grid brokers that share the selection list with charts
// and selectors, keep it through sorts, colour error rows and size the side panel.

#include "model/intDUDuvModel.h"
#include "model/intPropertyTypes.h"
#include "persistence/intAppProperties.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/samples/uShellMessages.h"
#include "ui/viewkit/ViewKitControls.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace BaseViews {

// Tells its owner when a watched kit component goes.
class TFreeWatcher : public UiKit::TUiComponent {
    TN_CLASS(TFreeWatcher, UiKit::TUiComponent)
public:
    explicit TFreeWatcher(std::function<void(UiKit::TUiComponent*)> onFreed)
        : UiKit::TUiComponent(nullptr), FOnFreed(std::move(onFreed)) {}
    void Watch(Rtl::IInterface* object);
    void Unwatch(Rtl::IInterface* object);

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    std::function<void(UiKit::TUiComponent*)> FOnFreed;
};

// The common base: a list source bound to a selection list.
class TSelectionAwareObjectSource : public TEMListObjectSource, public IZDSelectionAware {
    TN_CLASS(TSelectionAwareObjectSource, TEMListObjectSource, IZDSelectionAware)
    TN_FORWARD_IINTERFACE(TEMListObjectSource)
public:
    explicit TSelectionAwareObjectSource(Rtl::TComponent* owner = nullptr);
    ~TSelectionAwareObjectSource() override;
    void BeforeDestruction() override;
    ISelectionList* Selection() const { return FSelection; }
    void SetSelection(ISelectionList* list);
    bool EvaluateReady() override;
    void SelectedChanging(Rtl::TObject*) override {}
    void SelectedChanged(ISelectionList*, TZDSelDimension, std::int32_t, bool) override {}
    void SelectedDoneChanging(Rtl::TObject*) override {}
    // One refresh however many are asked for while one waits.
    void DelayedRefresh();
    TShellMessageTarget& MessageTarget() { return *FTarget; }

protected:
    virtual void HandleMessage(const Core::TMessage& message);
    bool FDestroying = false;

private:
    ISelectionList* FSelection = nullptr;
    std::unique_ptr<TShellMessageTarget> FTarget;
    std::unique_ptr<TFreeWatcher> FWatcher;
};

// Only the list items whose X item is selected; X index = index in the list.
class TSelectedEMListObjectSource : public TSelectionAwareObjectSource {
    TN_CLASS(TSelectedEMListObjectSource, TSelectionAwareObjectSource)
public:
    using TSelectionAwareObjectSource::TSelectionAwareObjectSource;
    int GetRowCount() override;
    Rtl::Intf<Rtl::IInterface> GetWorkObject(int row) override;
    int ListIdxFromRowIdx(int row);
    int RowIdxFromListIdx(int index);
    // Moves the selection state of the later X items down by one and shrinks X by one.
    void removeSelection(int index);
    void SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index, bool value) override;
    void SourceChanged(Rtl::TObject* sender, int kind, int row, int column, const Rtl::Variant& data = {}) override;
    void HandleModifiedArticle(BaseRuntime::IPubArticle* article) override;
    void CancelModifying(Rtl::TObject* sender, int row, const std::string& property) override;
    void BeforeObjectSourceSort() override;
    void AfterObjectSourceSort() override;

protected:
    int DoAddRow() override;
    void DoDeleteRow(int row) override;
    int DoInsertRow(int row) override;
    void DoMoveRow(int from, int to) override;

private:
    std::vector<int> FRowMap;
    bool FRowMapDirty = true;
    std::vector<Rtl::Intf<Rtl::IInterface>> FSavedSelection;
};

// What a message 0x402 carries.
struct TEditControlInfo {
    Rtl::TObject* Sender = nullptr;
    Rtl::Intf<BaseStore::IEMRoot> Source;
    std::string PropertyName;
    BaseStore::TModificationType ModificationType = BaseStore::mtUpdate;
};

using TPropertyTypesEvent = Rtl::TMethod<void(BaseModel::IPropertyTypeList* types, const std::string& propertyName,
                                              BaseStore::TModificationType type)>;
using TPropertyTypeEvent = Rtl::TMethod<void(BaseModel::ISamplePropertyType* type, const std::string& propertyName,
                                             BaseStore::TModificationType modification)>;

struct IAnlsInfoObjectSource : Rtl::IInterface {
    TN_INTERFACE(IAnlsInfoObjectSource, "{402980A2-3B00-4EE3-AC67-F329EDA41FC9}");
    virtual int AddPropertyTypeHandler(const TPropertyTypeEvent& handler) = 0;
    virtual int AddPropertyTypesHandler(const TPropertyTypesEvent& handler) = 0;
    virtual Rtl::Intf<BaseModel::IAnlsAndSampleInfo> GetAnalysisAndSampleInfo() = 0;
    virtual Rtl::Intf<BaseModel::IProperty> PropertyFromCellCoords(int row, int column) = 0;
    virtual int RemovePropertyTypeHandler(const TPropertyTypeEvent& handler) = 0;
    virtual int RemovePropertyTypesHandler(const TPropertyTypesEvent& handler) = 0;
    virtual int RowsPerSample() = 0;
};

// The sample information of an analysis as a sample table.
class TAnlsInfoObjectSource : public TSelectionAwareObjectSource, public IAnlsInfoObjectSource {
    TN_CLASS(TAnlsInfoObjectSource, TSelectionAwareObjectSource, IAnlsInfoObjectSource)
    TN_FORWARD_IINTERFACE(TSelectionAwareObjectSource)
public:
    explicit TAnlsInfoObjectSource(Rtl::TComponent* owner = nullptr);
    ~TAnlsInfoObjectSource() override;
    void BeforeDestruction() override;

    void SetAnalysisAndSampleInfo(BaseModel::IAnlsAndSampleInfo* info);
    Rtl::Intf<BaseModel::IAnlsAndSampleInfo> GetAnalysisAndSampleInfo() override { return FInfo; }
    void SetSelectedSamples(BaseStore::IEMList* list);
    Rtl::Intf<BaseStore::IEMList> SelectedSamples() const { return FSelectedSamples; }
    bool ShowVisibleTableSamples() const { return FShowVisible; }
    void SetShowVisibleTableSamples(bool value);
    ISelectionList* GetSelectedSampleInfo();
    bool EvaluateReady() override;

    Rtl::Intf<BaseModel::IPropertyTypeList> CurrentPropertyTypes();
    // The source's property names become those of the current property types.
    void UpdatePropertyNames();
    int GetPropertyCount();
    std::string GetPropertyNames(int index);
    int IndexOfPropertyName(const std::string& name);
    int RowsPerSample() override;
    int GetRowCount() override;
    Rtl::Intf<Rtl::IInterface> GetWorkObject(int row) override;
    Rtl::Intf<BaseModel::IProperty> PropertyFromCellCoords(int row, int column) override;
    Rtl::Intf<BaseModel::IProperty> PropertyFromRow(int row, const std::string& propertyName);
    bool ValidateUpdate(int row, const std::string& property, const Rtl::Variant& value) override;
    bool GetCalcValue(int row, const std::string& property, Rtl::Variant& value) override;
    int AddPropertyTypeHandler(const TPropertyTypeEvent& handler) override;
    int AddPropertyTypesHandler(const TPropertyTypesEvent& handler) override;
    int RemovePropertyTypeHandler(const TPropertyTypeEvent& handler) override;
    int RemovePropertyTypesHandler(const TPropertyTypesEvent& handler) override;

    void SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index, bool value) override;
    void SelectedDoneChanging(Rtl::TObject* sender) override;
    void SourceChanged(Rtl::TObject* sender, int kind, int row, int column, const Rtl::Variant& data = {}) override;
    void AfterObjectSourceSort() override;
    // Refreshes waiting and property-type records waiting (for tests and diagnostics).
    std::size_t PendingRecords() const { return FPending.size(); }

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;
    void DoUpdateValue(int row, const std::string& property, const Rtl::Variant& value) override;
    void HandleMessage(const Core::TMessage& message) override;

private:
    void handleInfoChanged(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                           BaseStore::TModificationType type);
    void handleSelectedSamplesChanged(Rtl::TObject* sender, BaseStore::IEMRoot* target,
                                      const std::string& propertyName, BaseStore::TModificationType type);
    void CopySelection();
    void RebuildRowMap();
    Rtl::Intf<BaseModel::IAnlsAndSampleInfo> FInfo;
    Rtl::Intf<BaseStore::IEMList> FSelectedSamples;
    bool FShowVisible = true;
    TSelectionList* FSelectedSampleInfo = nullptr;
    std::vector<TPropertyTypesEvent> FTypesHandlers;
    std::vector<TPropertyTypeEvent> FTypeHandlers;
    bool FHasTypesList = false, FHasTypeList = false;
    std::vector<int> FRowMap;
    bool FRowMapDirty = true;
    std::deque<TEditControlInfo> FPending;
};

// ---- Table brokers

// The analysis's sample-error contract (answered by the rows of analysis results), as its identifier asks it.
struct IEMSampleErrorView : Rtl::IInterface {
    TN_INTERFACE(IEMSampleErrorView, "{6A1F4C20-7D3B-4E59-8C21-3B0E5F7A9D14}");
    virtual bool GetHasError() = 0;
};

class TEMDxTableBroker : public ViewKit::TQblDxTableBroker, public BaseModel::IExpDataAware {
    TN_CLASS(TEMDxTableBroker, ViewKit::TQblDxTableBroker, BaseModel::IExpDataAware)
    TN_FORWARD_IINTERFACE(ViewKit::TQblDxTableBroker)
public:
    explicit TEMDxTableBroker(Rtl::TComponent* owner = nullptr) : ViewKit::TQblDxTableBroker(owner) {}
    ~TEMDxTableBroker() override;
    void SetExpData(BaseModel::IExperimentDataSource* data) override;
    BaseModel::IExperimentDataSource* GetExpData() const { return FExpData; }
    void SetObjectSource(ViewKit::TQblObjectSource* source) override;
    IEMListObjectSource* GetObjectList();
    bool AllowColumnSorting() const { return FAllowColumnSorting; }
    void SetAllowColumnSorting(bool value);
    int SortColumn() const { return FSortColumn; }
    void UpdateHeaderData();
    Rtl::Intf<BaseStore::IEMList> GetSortedRowItems(int column, int order);
    std::function<void(Rtl::TObject*)> OnAfterSort;
    void handleColumnClick(UiKit::TTreeList* sender, int column);

protected:
    void HandleSourceChanges(ViewKit::TQblObjectSource* sender, int kind, int row, int column,
                             const Rtl::Variant& data) override;
    void TableControlChanged(UiKit::TTreeList* treeList) override;
    virtual void AfterObjectSourceSort() {}
    virtual void BeforeObjectSourceSort() {}
    void SetSortMark(int column);

private:
    BaseModel::IExperimentDataSource* FExpData = nullptr;
    bool FAllowColumnSorting = false;
    int FSortColumn = -1;
    bool FColumnSorting = false;
    bool FHooked = false;
    UiKit::TTreeList* FHookedList = nullptr;
    std::function<void(UiKit::TTreeList*, int)> FSavedHeaderClick;
};

class TDxSelectionAwareTblBroker : public TEMDxTableBroker, public IZDSelectionAware {
    TN_CLASS(TDxSelectionAwareTblBroker, TEMDxTableBroker, IZDSelectionAware)
    TN_FORWARD_IINTERFACE(TEMDxTableBroker)
public:
    explicit TDxSelectionAwareTblBroker(Rtl::TComponent* owner = nullptr);
    ~TDxSelectionAwareTblBroker() override;
    bool AnalysisSizing = true;
    ISelectionList* Selection() const { return FSelection; }
    void SetSelection(ISelectionList* list);
    void SetSampleColors(BaseModel::ISampleColorAware* colors);
    // The application property whose refresh refreshes the source while it runs.
    void SetAppProperty(BaseStore::IAppProperty* property);
    BaseStore::IAppProperty* AppProperty() const { return FAppProperty.get(); }
    void AppPropertyRefreshed(BaseStore::IAppProperty* property);
    void SetTreeList(UiKit::TTreeList* treeList) override;
    void GetCalculatedValue(int row, int column, Rtl::Variant& value, bool& handled) override;
    void DoSelectionChanged(int row, bool selected) override;
    // Side-panel sizing, as when the form has been loaded.
    virtual void Loaded();
    void SelectedChanging(Rtl::TObject*) override {}
    void SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index, bool value) override;
    void SelectedDoneChanging(Rtl::TObject*) override {}
    virtual int findSamplePosition(int row) { return row; }
    virtual int findSampleRow(int position) { return position; }
    // Which columns show sample colours (by grid column index).
    std::vector<int> ColorColumns;
    bool HandleIncludeSelectedColumnFor(int column) { return HandleIncludeSelectedColumn(TreeList(), column); }

protected:
    virtual void doCustomDrawCell(int row, int column, UiKit::TCellStyle& style);
    // Paints a cell itself; true when the cell is fully drawn. The colour columns show their sample colour as a
    // swatch.
    virtual bool doCustomPaintCell(QPainter* painter, const UiKit::TRect& rect, int row, int column,
                                   const UiKit::TCellStyle& style);
    virtual bool HandleIncludeSelectedColumn(UiKit::TTreeList* sender, int column);
    bool IsColorColumn(int column) const;
    // Gives the colour columns of the grid the look of a colour column: a centred narrow cell painted by the
    // broker.
    void SetupColorColumns();
    void DoRebuildColumnMap() override;
    void DisplayRow(int row) override;
    void DisplayTable() override;
    void TableControlChanged(UiKit::TTreeList* treeList) override;
    void AfterObjectSourceSort() override;
    void BeforeObjectSourceSort() override;
    void CopySelection();

private:
    ISelectionList* FSelection = nullptr;
    std::unique_ptr<TFreeWatcher> FWatcher;
    Rtl::Intf<BaseModel::ISampleColorAware> FSampleColors;
    Rtl::Intf<BaseStore::IAppProperty> FAppProperty;
    std::vector<Rtl::Intf<BaseStore::IEMRoot>> FSavedSelectedItems;
    Rtl::Intf<BaseStore::IEMRoot> FSavedFocusedItem;
    bool FHaveSaved = false;
};

class TDxSampleAwareTblBroker : public TDxSelectionAwareTblBroker {
    TN_CLASS(TDxSampleAwareTblBroker, TDxSelectionAwareTblBroker)
public:
    using TDxSelectionAwareTblBroker::TDxSelectionAwareTblBroker;
    int findSamplePosition(int row) override;
    int findSampleRow(int position) override;
};

class TAnlsSampleInfoTableBroker : public TDxSampleAwareTblBroker {
    TN_CLASS(TAnlsSampleInfoTableBroker, TDxSampleAwareTblBroker)
public:
    using TDxSampleAwareTblBroker::TDxSampleAwareTblBroker;
    // Refuses a source without IAnlsInfoObjectSource.
    void SetObjectSource(ViewKit::TQblObjectSource* source) override;
    IAnlsInfoObjectSource* AnlsInfo() const { return FAnlsInfo; }
    int findSamplePosition(int row) override;

protected:
    virtual void ObjectSourceChanged();
    virtual void ObjectSourceChanging();

private:
    IAnlsInfoObjectSource* FAnlsInfo = nullptr;
};

class TDxSampleTblBroker : public TAnlsSampleInfoTableBroker {
    TN_CLASS(TDxSampleTblBroker, TAnlsSampleInfoTableBroker)
public:
    using TAnlsSampleInfoTableBroker::TAnlsSampleInfoTableBroker;
};

class TSampleEditorColumn;

// The editable sample-editor grid: its columns follow the sample property types shown in the table (their
// "ShowInTable" and "TableOrder"), with a read-only "Filter combination" column at position 1 when a sample has a
// row per channel; read-only cells, and a colour dialog for the sample colour cells of the selected rows.
class TSampleEditorTableBroker : public TAnlsSampleInfoTableBroker {
    TN_CLASS(TSampleEditorTableBroker, TAnlsSampleInfoTableBroker)
public:
    explicit TSampleEditorTableBroker(Rtl::TComponent* owner = nullptr) : TAnlsSampleInfoTableBroker(owner) {}
    ~TSampleEditorTableBroker() override;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    std::uint32_t ReadOnlyColor = 0xFFE0E0E0;
    bool IsReadOnlyCell(int row, int column);
    void SetTreeList(UiKit::TTreeList* treeList) override;
    // The column of a property: "tlc" and the caption without blanks.
    static std::string ColumnNameOf(const std::string& caption);
    // The column component made for that grid column name, or null.
    TSampleEditorColumn* ColumnComponent(const std::string& name);
    bool ChannelNamesIncluded();
    bool updateSamplePropertyTypes(BaseModel::IPropertyTypeList* types, const std::string& propertyName,
                                   BaseStore::TModificationType type);
    bool updateSamplePropertyType(BaseModel::ISamplePropertyType* type, const std::string& propertyName);
    // Runs the click of the grid: the colour dialog on a colour cell.
    void doClick(UiKit::TTreeList* sender);
    // The colour of the dialog before it runs, and the dialog's answer (for tests: the shown hook).
    std::function<void(ViewKit::TZTColorDialog* dialog)> OnColorDialog;
    int ColorDialogCount() const { return FColorDialogs; }
    // One header row, or two when a visible column's caption is as wide as the column less 6 pixels.
    int checkHeaderRowCount();
    int HeaderRowCount() const { return FHeaderRows; }

protected:
    void DoRebuildColumnMap() override;
    void DisplayTable() override;
    void HandleSourceChanges(ViewKit::TQblObjectSource* sender, int kind, int row, int column,
                             const Rtl::Variant& data) override;
    void doHandleEditing(UiKit::TTreeList* sender, int row, int column, bool& allow) override;
    void doCustomDrawCell(int row, int column, UiKit::TCellStyle& style) override;
    bool doCustomPaintCell(QPainter* painter, const UiKit::TRect& rect, int row, int column,
                           const UiKit::TCellStyle& style) override;
    void SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index, bool value) override;
    void ObjectSourceChanged() override;
    void ObjectSourceChanging() override;

private:
    void handlePropertyTypeEvent(BaseModel::ISamplePropertyType* type, const std::string& propertyName,
                                 BaseStore::TModificationType modification);
    void handlePropertyTypesEvent(BaseModel::IPropertyTypeList* types, const std::string& propertyName,
                                  BaseStore::TModificationType modification);
    bool createColumnIfNeeded(const std::string& caption, BaseModel::ISamplePropertyType* type);
    void updateChannelNameColumn();
    // When the grid holds the source's columns in another order, moves them into the source's order inside one
    // update bracket and answers true; false when the columns themselves differ (a rebuild is due).
    bool moveColumnsToSourceOrder();
    // Band 0 holds read-only columns, band 1 the others when the grid has more than one band; a band is shown
    // exactly when it holds a column.
    void placeColumnsInBands();
    TAnlsInfoObjectSource* InfoSource();
    bool FReadOnly = false;
    bool FRebuilding = false, FUpdatingTypes = false, FDisplaying = false, FInEditing = false;
    std::vector<std::pair<std::string, TSampleEditorColumn*>> FColumns;
    int FColorDialogs = 0;
    int FHeaderRows = 1;
};

class TColumnHighlightTableBroker : public TDxSampleAwareTblBroker {
    TN_CLASS(TColumnHighlightTableBroker, TDxSampleAwareTblBroker)
public:
    using TDxSampleAwareTblBroker::TDxSampleAwareTblBroker;
    int HighlightColumn = -1;
    std::uint32_t HighlightColor = 0xFFFFFF00;
    std::uint32_t HighlightFontColor = 0xFF000000;

protected:
    void doCustomDrawCell(int row, int column, UiKit::TCellStyle& style) override;
};

} // namespace BaseViews
