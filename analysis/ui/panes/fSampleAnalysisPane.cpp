/*
 * Shows the samples of an analysis in a table next to a sample selector with an optional filter,
 * and keeps table, selector, charts and line colours in step with the analysis. AfterConstruction
 * joins an object source to a table broker; EMRootChanged feeds them a new analysis and
 * EMRootChanging takes the old one away. GetSelector makes the selector and its filter on first
 * need, once an analysis with experiment data is there. Filter events post messages, and
 * HandleMessage does the layout later. Three kinds of number are in use: table rows, indexes of
 * the analysis' sample list, and sample positions.
 */
#include "analysis/ui/panes/fSampleAnalysisPane.h"

#include "analysis/ui/panes/AnalysisControls.h"
#include "analysis/ui/panes/fAnalysisSelectorFilter.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/rtl/Lists.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/charts/uZDChartDesigners.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/shell/samples/uShellMessages.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <QWidget>

#include <algorithm>

namespace AnalysisPanes {

using AnalysisModel::IAnalysisSample;
using AnalysisModel::ISampleAnalysis;
using BaseStore::IEMList;
using BaseStore::IEMRoot;
using BaseStore::TModificationType;
using Rtl::Intf;

namespace {

const Rtl::TClassRegistrar RegisterPane(TSampleAnalysisPane::StaticClass());

// The look of the sample table: Courier New 13 px cells, Arial bold 13 px headers (fontconfig gives their
// substitutes where they are not installed), a light grey background and blue-grey headers.
constexpr std::uint32_t TableBackground = 0xFFF7F7F7;
constexpr std::uint32_t TableHeaderColor = 0xFFC1D4E6;

// The tag has a meaning later on: EMRootChanged hides the columns tagged TargetColumnTag when an
// experiment shows no target information, so a column that must stay visible needs another tag.
UiKit::TTreeListColumn DesignedColumn(const char* name, const char* caption, int width, bool centred, int tag = 0) {
    UiKit::TTreeListColumn c;
    c.Name = name;
    c.Caption = caption;
    c.Width = width;
    c.Centered = centred;
    c.Tag = tag;
    return c;
}

// Creates a component of the class with the owner; null when the class cannot be made or is not a T.
template <class T>
T* CreateOwned(Rtl::TClass cls, Rtl::TComponent* owner) {
    // Null is an accepted result: AfterConstruction carries on without a source or a broker, which
    // is why later code tests both pointers before use.
    if (!cls || !cls->CanCreate()) return nullptr;
    Rtl::TObject* object = cls->Create();
    T* component = dynamic_cast<T*>(object);
    // Nothing owns the object yet, so one of the wrong type has to be freed here or it would leak.
    if (!component) {
        if (object) object->Free();
        return nullptr;
    }
    // From here on the owner is responsible for the component. Callers keep plain pointers to it
    // and do not free it themselves.
    owner->InsertComponent(component);
    return component;
}

// The sample colours of a filter frame without a controller of its own: the frame's colour of each position.
class TFilterSampleColors : public Rtl::TInterfacedObject,
                            public BaseModel::ISampleDecorationAware,
                            public BaseModel::ISampleColorAware {
    TN_CLASS(TFilterSampleColors, Rtl::TInterfacedObject, BaseModel::ISampleDecorationAware, BaseModel::ISampleColorAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The frame is borrowed, not owned. It has to be set and alive whenever a colour is asked for;
    // HandleSelectedFilterChanged tests the frame before it makes this object.
    explicit TFilterSampleColors(BaseViews::TfrmSampleSelectorFilter* filter = nullptr) : FFilter(filter) {}
    std::int32_t GetCount() override { return 0; }
    std::int32_t GetSampleColor(std::int32_t position) override {
        return static_cast<std::int32_t>(FFilter->GetSampleColor(position));
    }
    std::int32_t GetSampleColorByPosition(std::int32_t position) override { return GetSampleColor(position); }
    std::int32_t GetLineStyle(std::int32_t) override { return 0; }
    std::int32_t GetLineWidth(std::int32_t) override { return 1; }
    std::int32_t GetPointStyle(std::int32_t) override { return 9; }

private:
    BaseViews::TfrmSampleSelectorFilter* FFilter;
};

// The decorations of the pane's sample lines: each line in its sample's colour, line style, width and point style
// (the sample information's display preferences), unless the active filter colours the sample (a colour of its own:
// not "no colour"). The designer links of the pane hand in indexes of the analysis' sample list.
class TSampleLineDecorations : public Rtl::TInterfacedObject,
                               public BaseModel::ISampleDecorationAware,
                               public BaseModel::ISampleColorAware {
    TN_CLASS(TSampleLineDecorations, Rtl::TInterfacedObject, BaseModel::ISampleDecorationAware,
             BaseModel::ISampleColorAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TSampleLineDecorations() = default;
    // Each argument may be null. Without an analysis no index leads to a position, without sample
    // information the styles fall back to fixed defaults, and without a filter the samples' own
    // colours are used.
    TSampleLineDecorations(ISampleAnalysis* analysis, BaseModel::IAnlsAndSampleInfo* info,
                           BaseModel::ISampleDecorationAware* filter)
        : FAnalysis(analysis), FInfo(info), FFilter(filter) {}
    // Counts the analysis' sample list, not the table's rows, because PositionOf uses the result
    // as the upper bound for an index. Without an analysis it is 0, so every index is rejected.
    std::int32_t GetCount() override {
        Intf<AnalysisModel::IAnalysisSampleList> samples = FAnalysis ? FAnalysis->GetSampleList() : nullptr;
        Intf<IEMList> list = samples ? Rtl::Supports<IEMList>(samples) : nullptr;
        return list ? list->GetCount() : 0;
    }
    // Tries the filter's colour first, then the sample's "Color" property, then a default palette
    // that repeats every twelve positions. A sample at position 14 without a colour of its own
    // gets entry 14 % 12 = 2; an index that leads to no position gets black.
    std::int32_t GetSampleColor(std::int32_t index) override {
        if (FFilter) {
            const std::int32_t own = FFilter->GetSampleColor(index);
            if (own != ChartKit::clNone && own != BaseModel::clDefaultColor) return own;
        }
        if (auto p = Rtl::Supports<BaseModel::ISampleColorProperty>(Property(index, "Color"))) return p->GetColor();
        const std::int32_t position = PositionOf(index);
        return position >= 0 ? BaseModel::DefaultColors[position % 12] : ChartKit::clBlack;
    }
    // The argument is an index of the sample list here as well, in spite of the method's name.
    // Designer links convert table rows to such indexes beforehand, so both colour getters must
    // give the same answer.
    std::int32_t GetSampleColorByPosition(std::int32_t index) override { return GetSampleColor(index); }
    std::int32_t GetLineStyle(std::int32_t index) override {
        auto p = Rtl::Supports<BaseModel::ISampleLineStyleProperty>(Property(index, "Line Style"));
        return p ? p->GetStyle() : BaseModel::psSolid;
    }
    std::int32_t GetLineWidth(std::int32_t index) override {
        auto p = Rtl::Supports<BaseModel::ISampleWidthProperty>(Property(index, "Width"));
        return p ? p->GetWidth() : 1;
    }
    std::int32_t GetPointStyle(std::int32_t index) override {
        auto p = Rtl::Supports<BaseModel::ISamplePointStyleProperty>(Property(index, "Point Style"));
        return p ? p->GetStyle() : BaseModel::psNothing;
    }

private:
    // Turns an index of the sample list into the sample's position. The result is -1 without a
    // list, for an index out of range and for an empty entry; the range is tested before GetSample
    // is called.
    std::int32_t PositionOf(std::int32_t index) {
        Intf<AnalysisModel::IAnalysisSampleList> samples = FAnalysis ? FAnalysis->GetSampleList() : nullptr;
        if (!samples || index < 0 || index >= GetCount()) return -1;
        Intf<IAnalysisSample> sample = samples->GetSample(index);
        return sample ? sample->GetPosition() : -1;
    }
    // Sample information is kept by position, not by list index, so the index is translated first.
    // If the list holds the samples at positions 4 and 7, index 1 reads sample information 7. Null
    // tells the style getters to use their defaults.
    Intf<BaseModel::IProperty> Property(std::int32_t index, const std::string& typeName) {
        const std::int32_t position = PositionOf(index);
        if (!FInfo || position < 0 || position >= FInfo->GetSampleInfoCount()) return nullptr;
        Intf<BaseModel::ISampleInfo> info = FInfo->GetSampleInfo(position);
        return info ? info->PropertyByType(typeName, -1) : nullptr;
    }

    Intf<ISampleAnalysis> FAnalysis;
    Intf<BaseModel::IAnlsAndSampleInfo> FInfo;
    Intf<BaseModel::ISampleDecorationAware> FFilter;
};

} // namespace

// Makes the controls and nothing more. The object source, the broker and the links of designed
// charts wait for AfterConstruction, when the constructors of derived panes have run and their
// charts can be found.
TSampleAnalysisPane::TSampleAnalysisPane(Rtl::TComponent* owner) : TSubsetAnalysisPane(owner) { BuildForm(); }

TSampleAnalysisPane::~TSampleAnalysisPane() = default;

// The left panel stacks the selector area, a splitter and the sample list; the selector area holds
// the selector's host above the filter's host. Both hosts start empty and are filled by
// GetSelector. The sizes of the left panel, the area and the filter's host are starting values,
// replaced later by what selector and filter ask for.
void TSampleAnalysisPane::BuildForm() {
    SetWidth(622);
    SetHeight(418);
    if (StatusBar) StatusBar->SetVisible(false);
    // The handler captures the pane, so the pane owns the target and drops it together with the
    // messages still waiting.
    FTarget = std::make_unique<BaseViews::TShellMessageTarget>(
        [this](const Core::TMessage& message) { HandleMessage(message.Msg); });

    pnlSamples = Rtl::New<UiKit::TPanel>(this);
    pnlSamples->SetName("pnlSamples");
    pnlSamples->SetParent(pnlBody);
    pnlSamples->SetAlign(UiKit::alLeft);
    pnlSamples->SetWidth(297);
    pnlSampleSelectorArea = Rtl::New<UiKit::TPanel>(this);
    pnlSampleSelectorArea->SetName("pnlSampleSelectorArea");
    pnlSampleSelectorArea->SetParent(pnlSamples);
    pnlSampleSelectorArea->SetAlign(UiKit::alTop);
    pnlSampleSelectorArea->SetHeight(145);
    pnlSampleSelectorFilterHost = Rtl::New<UiKit::TPanel>(this);
    pnlSampleSelectorFilterHost->SetName("pnlSampleSelectorFilterHost");
    pnlSampleSelectorFilterHost->SetParent(pnlSampleSelectorArea);
    pnlSampleSelectorFilterHost->SetAlign(UiKit::alBottom);
    pnlSampleSelectorFilterHost->SetHeight(41);
    pnlSampleSelectorHost = Rtl::New<UiKit::TPanel>(this);
    pnlSampleSelectorHost->SetName("pnlSampleSelectorHost");
    pnlSampleSelectorHost->SetParent(pnlSampleSelectorArea);
    pnlSampleSelectorHost->SetAlign(UiKit::alClient);
    splitSamples = Rtl::New<UiKit::TSplitter>(this);
    splitSamples->SetName("splitSamples");
    splitSamples->SetParent(pnlSamples);
    splitSamples->SetAlign(UiKit::alTop);
    // Area and splitter are both aligned to the top; starting at the area's lower edge places the
    // splitter below the area and not above it.
    splitSamples->SetTop(pnlSampleSelectorArea->Height());
    splitSamples->SetHeight(10);
    pnlSampleList = Rtl::New<UiKit::TPanel>(this);
    pnlSampleList->SetName("pnlSampleList");
    pnlSampleList->SetParent(pnlSamples);
    pnlSampleList->SetAlign(UiKit::alClient);

    SampleTreeList = Rtl::New<UiKit::TTreeList>(this);
    SampleTreeList->SetName("SampleTreeList");
    SampleTreeList->SetParent(pnlSampleList);
    SampleTreeList->SetAlign(UiKit::alClient);
    SampleTreeList->Bands = {"Samples"};
    UiKit::TTreeListLook look;
    look.CellFontFamily = "Courier New";
    look.CellFontPixels = 13;
    look.HeaderFontFamily = "Arial";
    look.HeaderFontPixels = 13;
    look.HeaderBold = true;
    look.Background = TableBackground;
    look.HeaderColor = TableHeaderColor;
    SampleTreeList->SetLook(look);
    // The column names tie this table to the broker's column map in AfterConstruction, so a
    // renamed column has to be renamed there too. The colour column comes second in both places,
    // which makes it index 1 in ColorColumns.
    UiKit::TTreeListColumn include = DesignedColumn(tlcInclude, "Include", 54, true);
    include.Editor = UiKit::ekPick;
    include.PickItems = {"True", "False"};
    SampleTreeList->AddColumn(include);
    SampleTreeList->AddColumn(DesignedColumn(tlcColor, "Color", 40, true));
    SampleTreeList->AddColumn(DesignedColumn(tlcRotorPos, "Pos", 32, true));
    SampleTreeList->AddColumn(DesignedColumn(tlcSampleName, "Name", 145, false, 2));
    SampleTreeList->OnKeyDown = [this](UiKit::TTreeList* sender, int& key, unsigned shift) {
        SampleTreeListKeyDown(sender, key, shift);
    };

    // One selection is shared by the table's broker, the selector and the chart links, so a sample
    // picked in one of them can be shown as picked in the others.
    SelectionList = Rtl::New<BaseViews::TSelectionList>(this);
    SelectionList->SetName("SelectionList");
}

// The source has to be made before the broker, which is handed it. Each of them may be missing,
// and the rest of the setup then goes on without it.
void TSampleAnalysisPane::AfterConstruction() {
    TSubsetAnalysisPane::AfterConstruction();
    FUpdateCount = 0;
    FSampleObjectSource = CreateOwned<BaseViews::TEMListObjectSource>(GetSampleObjectSourceClass(), this);
    if (FSampleObjectSource) {
        FSampleObjectSource->SetName("SampleObjectSource");
        FSampleObjectSource->SetActive(true);
        // Answers the fields that start with '$', which AddOrShowTargetColumn maps for the target
        // columns. Their values come from the experiment's sample information and not from the
        // analysis sample in the row.
        FSampleObjectSource->OnCalcValue = [this](Rtl::TObject* sender, int row, const std::string& field,
                                                  Rtl::Variant& value) {
            return HandleSampleObjectSourceCalcValue(sender, row, field, value);
        };
    }
    FSampleTblBroker = CreateOwned<BaseViews::TDxSampleAwareTblBroker>(GetSampleTableBrokerClass(), this);
    if (FSampleTblBroker) {
        FSampleTblBroker->SetName("SampleTblBroker");
        FSampleTblBroker->SetObjectSource(FSampleObjectSource);
        FSampleTblBroker->AnalysisSizing = true;
        FSampleTblBroker->SetAllowColumnSorting(true);
        FSampleTblBroker->SetSelection(SelectionList);
        // The colour column is the broker's calculated colour column, between the include box and the position.
        FSampleTblBroker->Columns = {"tlcInclude=IsIncluded", "tlcColor", "tlcSampleName=Name", "tlcRotorPos=PosAsStr"};
        FSampleTblBroker->ColorColumns = {1};
        // The map is rebuilt before the tree is attached, so the broker knows the field of each
        // column when it first meets the table.
        FSampleTblBroker->RebuildColumnMap();
        FSampleTblBroker->SetTreeList(SampleTreeList);
    }
    // Charts that already carry designer links get the same row conversion that
    // AttachDesignerToChart gives to links added later. Without it their sample designers would
    // take table rows for indexes of the sample list.
    VisitDesignedCharts([this](BaseViews::TBaseDesignedChart* chart) {
        BaseViews::TDesignerLinkList& links = chart->DesignerLinks();
        for (std::int32_t i = 0; i < links.Count(); ++i) {
            BaseViews::TDesignerLink* link = links.Items(i);
            if (Intf<BaseViews::IChartDesigner> designer = link->GetDesigner(); designer && IsSampleDesigner(designer.get()))
                link->SetOnConvertIdxToPos(
                    [this](Rtl::TObject* sender, std::int32_t& index) { doDesignerLinksConvertIdxToPos(sender, index); });
        }
    });
}

void TSampleAnalysisPane::BeforeDestruction() {
    // Messages still waiting are dropped with the target; the table lets go of the source before either goes.
    if (FSampleObjectSource) FSampleObjectSource->OnCalcValue = nullptr;
    if (FSampleTblBroker) FSampleTblBroker->SetTreeList(nullptr);
    // The filter frame goes after the pane: what it tells while it lets go of its analysis reaches nobody.
    if (auto* frame = dynamic_cast<BasePanes::TCUISampleSelectorFilter*>(FSelectorFilter)) {
        frame->OnSelectedFilterChanged = nullptr;
        frame->OnLayoutChange = nullptr;
    }
    if (FSelectorFilter) {
        // GetSelectorFilter registers its change handler with the pane as the key, and the handler
        // captures the pane, so it has to go before the pane does.
        FSelectorFilter->RemoveFilterChangeHandler(this);
        FSelectorFilter->OnResize = nullptr;
    }
    TSubsetAnalysisPane::BeforeDestruction();
}

// ---- Classes

Rtl::TClass TSampleAnalysisPane::GetSampleObjectSourceClass() { return &BaseViews::TEMListObjectSource::StaticClass(); }

Rtl::TClass TSampleAnalysisPane::GetSampleTableBrokerClass() {
    return &BaseViews::TDxSampleAwareTblBroker::StaticClass();
}

// A null class is allowed and means a pane without a filter: GetSelectorFilter then makes none and
// GetSelector hides the filter's host.
Rtl::TClass TSampleAnalysisPane::GetSelectorFilterClass() { return &TAnalysisSelectorFilter::StaticClass(); }

// The result is null without a root and also for a root that is not a sample analysis, so callers
// have one test for both cases.
Intf<ISampleAnalysis> TSampleAnalysisPane::GetAnalysis() {
    Intf<IEMRoot> root = GetEMRoot();
    return root ? Rtl::Supports<ISampleAnalysis>(root) : nullptr;
}

// ---- Selector and filter

BaseViews::TfrmSampleSelector* TSampleAnalysisPane::GetSelector() {
    // The selector is made once and kept. While the analysis, its experiment data or a selector
    // class is missing, the call returns null and the next call tries again, so asking too early
    // does not rule out a later success.
    if (FSelector) return FSelector;
    Intf<ISampleAnalysis> analysis = GetAnalysis();
    if (!analysis) return nullptr;
    Intf<BaseModel::IExperimentDataSource> data = analysis->GetExpData();
    if (!data) return nullptr;
    Intf<IEMRoot> experiment = Rtl::Supports<IEMRoot>(data);
    if (!experiment || !BaseModel::intDUDuvModelSvc::ExpModel()) return nullptr;
    // The class of the experiment decides which selector fits: its model extension names the
    // selector's class, and the component registry makes it by that name. When a step fails the
    // pane does without a selector, and EMRootChanged gives the table the analysis' full sample
    // list.
    Intf<BaseStore::IExpModelExtension> extension =
        BaseModel::intDUDuvModelSvc::ExpModel()->FindExtension(experiment->GetObjectClass().get());
    if (!extension) return nullptr;
    Rtl::TClass selectorClass = extension->GetSampleSelectorClass();
    if (!selectorClass) return nullptr;
    UiKit::TComponentClass cls = UiKit::FindComponentClass(selectorClass->ClassName());
    if (!cls) return nullptr;
    UiKit::TUiComponent* component = cls->Create(this);
    FSelector = dynamic_cast<BaseViews::TfrmSampleSelector*>(component);
    if (!FSelector) {
        // The failed cast has already left FSelector null, so after the component is freed a later
        // call starts afresh.
        component->Free();
        return nullptr;
    }
    FSelector->SetParent(pnlSampleSelectorHost);
    FSelector->SetAlign(UiKit::alClient);
    // The selector starts with the experiment's own samples; EMRootChanged then replaces them with
    // the sample list of the analysis.
    FSelector->Initialize(data->GetSubsets().get(), data->GetSamples().get(), data->GetSelectorInfo().get());
    FSelector->SetAllowSubsetChanges(false);
    FSelector->SetShowReportSubsets(false);
    FSelector->OnActiveChanged = [this](Rtl::TObject* sender) { handleActiveSubsetChange(sender); };
    FSelector->SetSelectionList(SelectionList);
    FSelector->SocketCaptions = true;
    // This is the width for the selector alone; with a filter the wider of the two is taken below.
    // A selector of 280 and a filter of 310 give 310, while a filter of 200 leaves the panel at
    // 280.
    pnlSamples->SetWidth(FSelector->GetDesiredMinWidth());
    BaseViews::TfrmSampleSelectorFilter* filter = GetSelectorFilter();
    pnlSampleSelectorFilterHost->SetVisible(filter != nullptr);
    if (filter) {
        filter->SetParent(pnlSampleSelectorFilterHost);
        pnlSampleSelectorFilterHost->SetHeight(filter->GetDesiredHeight());
        filter->SetAlign(UiKit::alClient);
        FSelector->SetSelectionFilter(filter);
        pnlSamples->SetWidth(std::max(filter->GetDesiredWidth(), pnlSamples->Width()));
    }
    return FSelector;
}

BaseViews::TfrmSampleSelectorFilter* TSampleAnalysisPane::GetSelectorFilter() {
    // The flag is set before the attempt, so the filter is tried once for the life of the pane. If
    // that gives no filter, later calls return null at once, unlike GetSelector, which tries
    // again.
    if (FFilterMade) return FSelectorFilter;
    FFilterMade = true;
    Rtl::TClass cls = GetSelectorFilterClass();
    if (!cls) return nullptr;
    UiKit::TComponentClass componentClass = UiKit::FindComponentClass(cls->ClassName());
    UiKit::TUiComponent* component = componentClass ? componentClass->Create(this) : nullptr;
    FSelectorFilter = dynamic_cast<BaseViews::TfrmSampleSelectorFilter*>(component);
    if (!FSelectorFilter) {
        if (component) component->Free();
        return nullptr;
    }
    // The pane listens in one of two ways. A frame with its own events is wired here and returned,
    // and does not get the change handler that is meant for shell frames.
    if (auto* frame = dynamic_cast<BasePanes::TCUISampleSelectorFilter*>(FSelectorFilter)) {
        frame->OnSelectedFilterChanged = [this](Rtl::TObject* sender) { HandleSelectedFilterChanged(sender); };
        frame->OnLayoutChange = [this](Rtl::TObject* sender) { HandleFilterLayoutChange(sender); };
        return FSelectorFilter;
    }
    // A shell filter frame has neither event: it tells of a whole new filter with a change notice without a
    // value, and a value's notice or a resize may change its layout.
    FSelectorFilter->AddFilterChangeHandler(this, [this](BaseViews::TBaseFilterValue* value) {
        if (value)
            HandleFilterLayoutChange(FSelectorFilter);
        else
            HandleSelectedFilterChanged(FSelectorFilter);
    });
    FSelectorFilter->OnResize = [this](Rtl::TObject* sender) { HandleFilterLayoutChange(sender); };
    return FSelectorFilter;
}

// The height is set after the current event has returned, when HandleMessage asks the filter for
// its desired height. Without an analysis the request is dropped.
void TSampleAnalysisPane::delayedSelectorFilterHeightAdjustment() {
    if (GetAnalysis()) FTarget->PostSingle(WM_ADJUST_FILTER_HEIGHT);
}

// This request covers the width of the whole left panel and the height of the selector area, where
// the filter request above resizes just the filter's host.
void TSampleAnalysisPane::delayedSelectorAreaHeightAdjustment() {
    if (GetAnalysis()) FTarget->PostSingle(WM_ADJUST_SELECTOR_AREA);
}

void TSampleAnalysisPane::HandleFilterLayoutChange(Rtl::TObject*) { delayedSelectorFilterHeightAdjustment(); }

// Posts the layout requests, then finds out whose sample colours apply and passes them on: to the
// chart lines through FFilterDecorators and to the table's colour column through the broker. The
// selector is brought up to date last, when the new colours are in place.
void TSampleAnalysisPane::HandleSelectedFilterChanged(Rtl::TObject*) {
    delayedSelectorFilterHeightAdjustment();
    delayedSelectorAreaHeightAdjustment();
    if (!FSelectorFilter) return;
    // The filter's sample colours: those of its active controller, else the frame's own colour of each position.
    Intf<BaseModel::ISampleDecorationAware> decorators;
    Intf<BaseModel::ISampleColorAware> colors;
    if (auto* analysisFilter = dynamic_cast<TAnalysisSelectorFilter*>(FSelectorFilter))
        if (Intf<AnalysisModel::IAnalysisFilterController> controller = analysisFilter->GetActiveController()) {
            decorators = Rtl::Supports<BaseModel::ISampleDecorationAware>(controller);
            colors = Rtl::Supports<BaseModel::ISampleColorAware>(controller);
        }
    // A controller that offers just one of the two interfaces is treated as if it offered neither,
    // so lines and table do not take their colours from different filters.
    if (!decorators || !colors) {
        Intf<TFilterSampleColors> own(Rtl::New<TFilterSampleColors>(FSelectorFilter));
        colors = Rtl::Supports<BaseModel::ISampleColorAware>(own);
        // The frame of its own colours no sample: the lines keep their samples' colours.
        decorators = nullptr;
    }
    // The field has to be set before DecorateSampleLines runs, because the new decorations are
    // built from it.
    FFilterDecorators = decorators;
    DecorateSampleLines();
    if (FSampleTblBroker) FSampleTblBroker->SetSampleColors(colors.get());
    if (FSelector) {
        FSelector->CheckFilterSync();
        RepaintSelector();
    }
}

// Sizes are read when the message arrives, not when it was posted, so the layout fits the latest
// state of filter and selector. Either of them may be missing, and the cases test for that.
void TSampleAnalysisPane::HandleMessage(std::uint32_t msg) {
    switch (msg) {
    case WM_ADJUST_FILTER_HEIGHT:
        if (FSelectorFilter) pnlSampleSelectorFilterHost->SetHeight(FSelectorFilter->GetDesiredHeight());
        break;
    case WM_ADJUST_SELECTOR_AREA: {
        // A missing part counts as 0. A filter of 310 by 41 and a selector that needs 280 by 120
        // make the panel 310 wide and the area 120 + 41 = 161 high.
        const int filterWidth = FSelectorFilter ? FSelectorFilter->GetDesiredWidth() : 0;
        const int filterHeight = FSelectorFilter ? FSelectorFilter->GetDesiredHeight() : 0;
        const int selectorWidth = FSelector ? FSelector->GetDesiredMinWidth() : 0;
        pnlSamples->SetWidth(std::max(filterWidth, selectorWidth));
        pnlSamples->Repaint();
        if (FSelector) pnlSampleSelectorArea->SetHeight(FSelector->GetDesiredMinHeight() + filterHeight);
        break;
    }
    case WM_FIT_SELECTOR:
        if (FSelector) FSelector->SetFitToScreen(true);
        break;
    default: break;
    }
}

void TSampleAnalysisPane::RepaintSelector() {
    if (!FSelector) return;
    ++FSelectorRepaints;
    FSelector->Repaint();
}

// ---- Subsets

Intf<BaseModel::ISampleSubsetList> TSampleAnalysisPane::GetSubsets() {
    // Once a selector exists it holds the subset list, and FSubsets is neither read here nor
    // written by SetSubsets. The field serves the time before the selector is made.
    if (FSelector) {
        Intf<IEMList> list = FSelector->GetSubsets();
        return list ? Rtl::Supports<BaseModel::ISampleSubsetList>(list) : nullptr;
    }
    return FSubsets;
}

void TSampleAnalysisPane::SetSubsets(BaseModel::ISampleSubsetList* subsets) {
    if (FSelector) {
        FSelector->SetSubsets(subsets ? Rtl::Supports<IEMList>(subsets).get() : nullptr);
        return;
    }
    FSubsets = subsets;
}

// Looks for the analysis' own subset in the given list. The result is -1 without an analysis, a
// list or a subset, and callers pass that on to the selector as "no active subset".
int TSampleAnalysisPane::SubsetIndexIn(IEMList* subsets) {
    Intf<ISampleAnalysis> analysis = GetAnalysis();
    if (!analysis || !subsets) return -1;
    Intf<BaseModel::ISampleSubset> subset = analysis->GetSubset();
    return subset ? subsets->IndexOf(Rtl::Supports<IEMRoot>(subset).get()) : -1;
}

// ---- Update brackets

void TSampleAnalysisPane::BeginUpdate() {
    // Brackets may be nested, and the outermost one holds back the selector's working samples.
    // After two BeginUpdate calls the first EndUpdate only lowers the count from 2 to 1; the
    // second reaches 0 and refreshes.
    ++FUpdateCount;
    if (FUpdateCount == 1)
        if (BaseViews::TfrmSampleSelector* selector = GetSelector())
            if (IEMList* working = selector->WorkingSamples()) working->BeginUpdate();
}

void TSampleAnalysisPane::EndUpdate() {
    // An unmatched call is ignored. If the count fell to -1, the next BeginUpdate would bring it
    // to 0 and not to 1, and the working samples would not be held back.
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount == 0) RefreshAfterUpdate();
}

void TSampleAnalysisPane::RefreshAfterUpdate() {
    if (!FSelector) return;
    // Closes the bracket that BeginUpdate opened on the working samples. The repaint comes
    // afterwards, so it shows the samples as they are once all changes are in.
    if (IEMList* working = FSelector->WorkingSamples()) working->EndUpdate();
    RepaintSelector();
}

// Redraws table, selector and charts from the present state without loading the analysis again. As
// it goes through GetSelector, it also makes the selector if that has become possible.
void TSampleAnalysisPane::RefreshUI() {
    if (FSampleTblBroker) {
        ++FTableRefreshes;
        FSampleTblBroker->Refresh();
    }
    if (BaseViews::TfrmSampleSelector* selector = GetSelector()) {
        RepaintSelector();
        selector->CheckFilterSync();
    }
    VisitDesignedCharts([](BaseViews::TBaseDesignedChart* chart) { chart->Refresh(); });
}

void TSampleAnalysisPane::VisitDesignedCharts(const std::function<void(BaseViews::TBaseDesignedChart*)>& visit) {
    // Every designed chart among the pane's controls, however deeply nested.
    std::function<void(UiKit::TWinControl*)> walk = [&](UiKit::TWinControl* parent) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            UiKit::TControl* control = parent->Controls(i);
            // Finding a chart does not end the descent: a chart that is itself a container is
            // visited first and then searched for further charts.
            if (auto* chart = dynamic_cast<BaseViews::TBaseDesignedChart*>(control)) visit(chart);
            if (auto* container = dynamic_cast<UiKit::TWinControl*>(control)) walk(container);
        }
    };
    walk(this);
}

// ---- Target-information columns

void TSampleAnalysisPane::AddOrShowTargetColumn(const std::string& columnName, const std::string& caption) {
    // A column made for an earlier experiment is still in the table, only hidden. Showing it again
    // avoids a second column of the same name and a second entry in the broker's map.
    const int existing = SampleTreeList->ColumnByName(columnName);
    if (existing >= 0) {
        SampleTreeList->SetColumnVisible(existing, true);
        return;
    }
    const int nameColumn = SampleTreeList->ColumnByName(tlcSampleName);
    UiKit::TTreeListColumn column;
    column.Name = columnName;
    column.Caption = caption;
    // EMRootChanged recognises these columns by their tag when it has to hide them.
    column.Tag = TargetColumnTag;
    column.Band = nameColumn >= 0 ? SampleTreeList->Column(nameColumn).Band : 0;
    column.Centered = true;
    column.Width = 100;
    column.ReadOnly = true;
    SampleTreeList->AddColumn(column);
    if (FSampleTblBroker) {
        // For the caption "Target 1" and the column "Target1" the entry is "Target1=$Target 1".
        // The '$' leads the field to HandleSampleObjectSourceCalcValue, which takes the text after
        // it as the name of the sample property.
        FSampleTblBroker->Columns.push_back(columnName + "=$" + caption);
        FSampleTblBroker->RebuildColumnMap();
    }
}

Intf<BaseModel::IProperty> TSampleAnalysisPane::GetSampleProperty(const std::string& propertyTypeName,
                                                                   BaseModel::ISampleInfo* sampleInfo) {
    return sampleInfo ? sampleInfo->PropertyByType(propertyTypeName, -1) : nullptr;
}

bool TSampleAnalysisPane::HandleSampleObjectSourceCalcValue(Rtl::TObject*, int row, const std::string& fieldName,
                                                            Rtl::Variant& value) {
    // False means that the field is not a '$' field. From here on the answer is true even if
    // nothing is found, and the value then stays Null.
    if (fieldName.empty() || fieldName[0] != '$') return false;
    value = Rtl::Variant::Null();
    const std::string property = fieldName.substr(1);
    if (!FSampleObjectSource) return true;
    Intf<IAnalysisSample> sample = Rtl::Supports<IAnalysisSample>(FSampleObjectSource->GetWorkObject(row));
    Intf<BaseModel::IExperimentDataSource> data = ExperimentData();
    if (!sample || !data) return true;
    Intf<BaseModel::IAnlsAndSampleInfo> infos = data->GetAnlsAndSampleInfo();
    if (!infos) return true;
    // The property belongs to the experiment's sample information, which is reached through the
    // sample's position. Position and count come from different objects, so the range is tested
    // before the access.
    const std::int32_t position = sample->GetPosition();
    if (position < 0 || position >= infos->GetSampleInfoCount()) return true;
    Intf<BaseModel::ISampleInfo> info = infos->GetSampleInfo(position);
    if (Intf<BaseModel::IProperty> p = GetSampleProperty(property, info.get())) value = Rtl::Variant(p->GetAsString());
    return true;
}

// ---- Samples header

std::string TSampleAnalysisPane::SamplesHeader() { return SampleTreeList->TitleText(); }

Intf<BaseModel::IExperimentDataSource> TSampleAnalysisPane::ExperimentData() {
    // The pane's own data source has priority, and the analysis' source is asked when the pane has
    // none.
    if (Intf<BaseModel::IExperimentDataSource> data = GetExpData()) return data;
    Intf<ISampleAnalysis> analysis = GetAnalysis();
    return analysis ? analysis->GetExpData() : nullptr;
}

// The title is made of the experiment's name and the channels in use. Two channels described as A
// and B give SelectedFilterText followed by "A, B"; no channels give NoFilterText. Without
// experiment data the previous title stays.
void TSampleAnalysisPane::UpdateSamplesHeader() {
    Intf<BaseModel::IExperimentDataSource> data = ExperimentData();
    if (!data) return;
    std::vector<Intf<BaseModel::IChannel>> channels = GetChannels();
    std::string text;
    if (!channels.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < channels.size(); ++i) {
            if (i > 0) joined += ", ";
            if (channels[i]) joined += channels[i]->GetDescription();
        }
        // The limit applies to the joined channel descriptions alone; the experiment's name and
        // the text before the channels are added afterwards.
        if (joined.size() > 65535) joined.resize(65535);
        text = SelectedFilterText + joined;
    } else {
        text = NoFilterText;
    }
    // The run belongs to this experiment, which is the experiment data itself.
    Intf<BaseStore::IEMNamedObject> experiment = Rtl::Supports<BaseStore::IEMNamedObject>(data);
    SampleTreeList->SetTitleLines({"Experiment: " + (experiment ? experiment->GetName() : std::string()) + text});
}

// ---- Following samples

void TSampleAnalysisPane::DoSampleModified(const std::string&) {
    if (!FSampleTblBroker) return;
    ++FTableRefreshes;
    FSampleTblBroker->Refresh();
}

// Refreshes the table when the changed object is an analysis sample that belongs to the subset on
// display; other changes cost no refresh. Without a selector there is no subset to test against,
// and nothing happens.
void TSampleAnalysisPane::SampleModified(IEMRoot* changed, const std::string& propertyName) {
    if (!changed || !FSelector) return;
    Intf<IAnalysisSample> sample = Rtl::Supports<IAnalysisSample>(changed);
    if (!sample) return;
    BaseModel::ISampleSubset* current = FSelector->WorkingSubset();
    Intf<BaseModel::ISampleSubset> active = FSelector->GetActiveSubset();
    // The active subset decides, and the working subset takes its place when none is active.
    // Membership is then tested by the sample's position, not by comparing objects.
    BaseModel::ISampleSubset* subset = active ? active.get() : current;
    if (!subset) return;
    Intf<BaseModel::ISampleList> samples = subset->GetSampleList();
    if (samples && samples->IndexOfPosition(sample->GetPosition()) != -1) DoSampleModified(propertyName);
}

// ---- Chart links

bool TSampleAnalysisPane::IsSampleDesigner(BaseViews::IChartDesigner* designer) {
    return designer && Rtl::Supports<BaseViews::ISampleChartDesigner>(designer);
}

// Leaves the designer inactive, so it draws nothing until AttachDesignerToChart turns it on. The
// line decorations may still be null at this point; DecorateSampleLines hands them over later to
// the sample designers the pane owns.
void TSampleAnalysisPane::InitChartDesigner(BaseViews::TSampleObjListAwareDesigner* designer,
                                            const std::string& displayName, const std::string& chartBarClassName) {
    designer->SetDisplayName(displayName);
    designer->SetChartBarClass(chartBarClassName);
    designer->SetSampleObjectList(FSampleObjectSource);
    designer->SetActive(false);
    designer->SetSampleDecorators(FLineDecorations.get());
}

// Builds new decorations from the analysis, its sample information and the filter's colours, then
// gives them to the pane's sample designers. It has to run again after a change of any of the
// three; without an analysis the designers get null.
void TSampleAnalysisPane::DecorateSampleLines() {
    Intf<ISampleAnalysis> analysis = GetAnalysis();
    Intf<BaseModel::IExperimentDataSource> data = analysis ? ExperimentData() : nullptr;
    FLineDecorations = nullptr;
    if (analysis) {
        Intf<TSampleLineDecorations> made(Rtl::New<TSampleLineDecorations>(
            analysis.get(), data ? data->GetAnlsAndSampleInfo().get() : nullptr, FFilterDecorators.get()));
        FLineDecorations = Rtl::Supports<BaseModel::ISampleDecorationAware>(made);
    }
    // Designers are looked up among the components the pane owns, where CreateOwned enters them,
    // and not among its child controls. A designer with another owner would not be reached.
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* designer = dynamic_cast<BaseViews::TChartDesigner*>(Components(i));
        if (designer && IsSampleDesigner(designer)) designer->SetSampleDecorators(FLineDecorations.get());
    }
}

BaseViews::TSampleObjListAwareDesigner* TSampleAnalysisPane::InitChartDesigner(Rtl::TClass designerClass,
                                                                               const std::string& displayName,
                                                                               const std::string& chartBarClassName) {
    // The result is null when the class cannot be made into a sample designer. It has to be tested
    // before the designer is attached and activated.
    auto* designer = CreateOwned<BaseViews::TSampleObjListAwareDesigner>(designerClass, this);
    if (designer) InitChartDesigner(designer, displayName, chartBarClassName);
    return designer;
}

BaseViews::TDesignerLink* TSampleAnalysisPane::AttachDesignerToChart(BaseViews::TSampleObjListAwareDesigner* designer,
                                                                     BaseViews::TBaseDesignedChart* chart, bool activate) {
    // The link carries what chart and table have in common: the shared selection and the
    // conversion from a table row to an index of the analysis' sample list, by which the
    // decorations look up a sample.
    BaseViews::TDesignerLink* link = chart->DesignerLinks().Add();
    link->SetDesigner(designer);
    link->SetSelections(SelectionList);
    link->SetOnConvertIdxToPos(
        [this](Rtl::TObject* sender, std::int32_t& index) { doDesignerLinksConvertIdxToPos(sender, index); });
    if (activate) {
        chart->SetActiveDesigner(designer);
        // The designer was made inactive so that it drew nothing while it was being set up; linked to its chart
        // it is ready, and an inactive designer never draws: the chart would stay blank.
        designer->SetActive(true);
    }
    return link;
}

// Replaces a table row with the index of the same sample in the analysis' list, matched by
// position. If row 0 shows the sample at position 5 and that sample is third in the list, 0
// becomes 2. With no analysis or source, or a row out of range, the index stays as it is.
void TSampleAnalysisPane::doDesignerLinksConvertIdxToPos(Rtl::TObject*, std::int32_t& index) {
    Intf<ISampleAnalysis> analysis = GetAnalysis();
    if (!FSampleObjectSource || !analysis || index < 0 || index >= FSampleObjectSource->GetRowCount()) return;
    Intf<IAnalysisSample> sample = Rtl::Supports<IAnalysisSample>(FSampleObjectSource->GetWorkObject(index));
    Intf<AnalysisModel::IAnalysisSampleList> samples = analysis->GetSampleList();
    if (sample && samples) index = samples->IndexOfPosition(sample->GetPosition());
}

void TSampleAnalysisPane::SetupStatusColumn(int column) {
    // The highlight is a feature of one kind of broker; with a broker of another kind, or none,
    // the call has no effect.
    auto* broker = dynamic_cast<BaseViews::TColumnHighlightTableBroker*>(FSampleTblBroker);
    if (!broker) return;
    broker->HighlightColumn = column;
    // The colour scheme's highlight: a pale yellow cell with dark text.
    broker->HighlightColor = 0xFFFFF4C0;
    broker->HighlightFontColor = 0xFF202020;
}

void TSampleAnalysisPane::SampleTreeListKeyDown(Rtl::TObject*, int& key, unsigned shift) {
    // The modifiers have to be exactly Ctrl and Alt, so the shortcut does not fire with Shift held
    // as well. The key is cleared before the export begins, which marks it as used.
    if (key == 'S' && shift == (UiKit::skCtrl | UiKit::skAlt)) {
        key = 0;
        ExportSummary();
    }
}

// ---- Following the analysis

void TSampleAnalysisPane::EMRootChanged(IEMRoot* object) {
    // Loads the new analysis in steps that build on each other: columns, template event, selector
    // and samples, table data, then decorations and title. If the root is not a sample analysis,
    // the pane stays as emptied by EMRootChanging.
    TSubsetAnalysisPane::EMRootChanged(object);
    Intf<ISampleAnalysis> analysis = GetAnalysis();
    if (!analysis) return;
    Intf<BaseModel::IExperimentDataSource> data = analysis->GetExpData();
    Intf<IEMRoot> experiment = data ? Rtl::Supports<IEMRoot>(data) : nullptr;
    Intf<BaseStore::IExpModelExtension> extension =
        experiment && BaseModel::intDUDuvModelSvc::ExpModel()
            ? BaseModel::intDUDuvModelSvc::ExpModel()->FindExtension(experiment->GetObjectClass().get())
            : nullptr;
    const bool showNames = extension ? extension->GetShowSampleName() : true;
    // Target information can be on only when there is an extension, so the branch below uses the
    // extension without another test.
    const bool showTargets = extension ? extension->GetShowSampleTargetInfo() : false;
    if (const int name = SampleTreeList->ColumnByName(tlcSampleName); name >= 0)
        SampleTreeList->SetColumnVisible(name, showNames);
    if (showTargets) {
        // The table is taken off the broker while columns are added, so the broker does not work
        // with a half-changed set. Both the normal way out and the exception path attach it again;
        // otherwise the table would stay cut off from its data.
        if (FSampleTblBroker) FSampleTblBroker->SetTreeList(nullptr);
        try {
            Rtl::TStringList names;
            extension->GetTargetInfoProperties(&names);
            for (int i = 0; i < names.Count(); ++i) {
                // The caption keeps its spaces and the column name loses them. Names that differ
                // in nothing but spaces, such as "Gene A" and "GeneA", therefore share one column.
                std::string caption = names.Strings(i), column;
                for (char c : caption)
                    if (c != ' ') column += c;
                AddOrShowTargetColumn(column, caption);
            }
        } catch (...) {
            if (FSampleTblBroker) FSampleTblBroker->SetTreeList(SampleTreeList);
            throw;
        }
        if (FSampleTblBroker) FSampleTblBroker->SetTreeList(SampleTreeList);
    } else {
        // The columns are hidden, not removed, so their entries in the broker's map remain valid
        // and AddOrShowTargetColumn can show them again for a later experiment.
        for (int i = 0; i < SampleTreeList->ColumnCount(); ++i)
            if (SampleTreeList->Column(i).Tag == TargetColumnTag) SampleTreeList->SetColumnVisible(i, false);
    }
    // The analysis now holds a handler that captures the pane, so EMRootChanging has to take it
    // off before the analysis is exchanged.
    analysis->SetOnTemplateEvent(
        [this](Rtl::TObject* sender, AnalysisModel::TTemplateEventType type) { HandleTemplateEvent(sender, type); });
    if (FSampleObjectSource) FSampleObjectSource->SetMetaClassName(analysis->GetSampleClass());
    if (BaseViews::TfrmSampleSelector* selector = GetSelector()) {
        pnlSampleSelectorArea->SetVisible(true);
        splitSamples->SetVisible(true);
        if (auto* filter = dynamic_cast<TAnalysisSelectorFilter*>(FSelectorFilter))
            filter->SetAnalysis(Rtl::Supports<AnalysisModel::IDataAwareAnalysis>(analysis).get());
        selector->SetSampleList(Rtl::Supports<IEMList>(analysis->GetSampleList()).get());
        selector->SetActiveSubsetIndex(SubsetIndexIn(data ? data->GetSubsets().get() : nullptr));
        if (Intf<AnalysisModel::IAnlsSocketInfoList> sockets = Rtl::Supports<AnalysisModel::IAnlsSocketInfoList>(analysis))
            selector->SetSocketInfoList(sockets.get());
        // The table lists the selector's working samples, while without a selector it lists the
        // whole sample list of the analysis.
        if (FSampleObjectSource) FSampleObjectSource->SetEMList(selector->WorkingSamples());
    } else {
        pnlSampleSelectorArea->SetVisible(false);
        splitSamples->SetVisible(false);
        if (FSampleObjectSource) FSampleObjectSource->SetEMList(Rtl::Supports<IEMList>(analysis->GetSampleList()).get());
    }
    // The order is set after the new list is in place. Sorted rows need not match the order of the
    // analysis' list, which is why chart links convert their indexes.
    if (FSampleObjectSource) FSampleObjectSource->ChangeSortOrder("PosAsStr");
    DecorateSampleLines();
    UpdateSamplesHeader();
}

// Undoes the work of EMRootChanged while GetAnalysis still gives the old analysis. The callback
// goes first, then selector, filter, table and designers let go of the samples, so that none of
// them is left showing an analysis that is no longer there.
void TSampleAnalysisPane::EMRootChanging(IEMRoot* newObject) {
    TSubsetAnalysisPane::EMRootChanging(newObject);
    if (Intf<ISampleAnalysis> analysis = GetAnalysis()) analysis->SetOnTemplateEvent(nullptr);
    if (FSelector) {
        FSelector->SetSocketInfoList(nullptr);
        // The active subset is cleared before the sample list is taken away, so the selector has
        // no subset chosen when its samples go.
        FSelector->SetActiveSubsetIndex(-1);
        FSelector->SetSampleList(nullptr);
        if (auto* filter = dynamic_cast<TAnalysisSelectorFilter*>(FSelectorFilter)) filter->SetAnalysis(nullptr);
    }
    if (FSampleObjectSource) FSampleObjectSource->SetEMList(nullptr);
    // The lines' decorations read the analysis that goes.
    FFilterDecorators = nullptr;
    FLineDecorations = nullptr;
    // The designers were handed the decorations directly and do not look at the pane's field, so
    // clearing the field is not enough.
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* designer = dynamic_cast<BaseViews::TChartDesigner*>(Components(i));
        if (designer && IsSampleDesigner(designer)) designer->SetSampleDecorators(nullptr);
    }
}

// Reacts to updates alone and does no more than the property needs. A new "CalcState" repaints the
// selector if it is the analysis itself that changed, "IsIncluded" repaints it in any case, and
// "name" refreshes the table through SampleModified. The comparison is case-sensitive, so the
// spelling has to match what the sender uses.
void TSampleAnalysisPane::HandleAnalysisChanged(Rtl::TObject* sender, IEMRoot* changed, const std::string& propertyName,
                                                TModificationType kind) {
    TSubsetAnalysisPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    if (kind != BaseStore::mtUpdate) return;
    if (propertyName == "CalcState") {
        Intf<AnalysisModel::IBaseAnalysis> analysis = Analysis();
        if (analysis && changed && Rtl::Supports<IEMRoot>(analysis).get() == changed) RepaintSelector();
    } else if (propertyName == "IsIncluded") {
        RepaintSelector();
    } else if (propertyName == "name") {
        SampleModified(changed, propertyName);
    }
}

// teBefore opens an update bracket on the selector and any other event type closes it, so the two
// have to come in pairs.
void TSampleAnalysisPane::HandleTemplateEvent(Rtl::TObject*, AnalysisModel::TTemplateEventType type) {
    if (!FSelector) return;
    if (type == AnalysisModel::teBefore) {
        FSelector->BeginUpdate();
        return;
    }
    FSelector->EndUpdate(false);
    // Applying a template can give the analysis another subset, so the index is looked up again.
    // If it is unchanged, the sample list is still refreshed, as the samples may differ under the
    // same index.
    const int index = SubsetIndexIn(FSelector->GetSubsets().get());
    if (index == FSelector->ActiveSubsetIndex())
        FSelector->RefreshSampleList();
    else
        FSelector->SetActiveSubsetIndex(index);
}

// Hands a caught exception to the application's error handler so that the caller can go on.
// Without an installed system or an error handler the failure is dropped.
void TSampleAnalysisPane::ReportFailure(std::exception_ptr failure) {
    if (!BaseRuntime::NelkoInstalled()) return;
    Intf<BaseRuntime::IErrorHandler> errors = BaseRuntime::Nelko()->GetErrorHandler();
    if (!errors) return;
    BaseRuntime::TNelkoExceptionSeverity severity = BaseRuntime::NelkoES_Warning;
    std::uint32_t number = 0;
    // Throwing the exception again is how its type is found out. An ENelkoException brings its own
    // severity and number; anything else is reported as a warning with number 0, and the empty
    // catch keeps it from leaving this method.
    try {
        std::rethrow_exception(failure);
    } catch (const BaseRuntime::ENelkoException& e) {
        severity = e.Severity();
        number = static_cast<std::uint32_t>(e.ErrorNo());
    } catch (...) {
    }
    errors->ExceptionOccured(number, severity, failure, 0);
}

// If the subset or the colour compensation cannot follow the template, the failure is reported and
// not passed on. RefreshUI therefore still runs, and the pane shows what the analysis holds now.
void TSampleAnalysisPane::TemplateApplied() {
    TSubsetAnalysisPane::TemplateApplied();
    try {
        if (BaseViews::TfrmSampleSelector* selector = GetSelector())
            selector->SetActiveSubsetIndex(SubsetIndexIn(selector->GetSubsets().get()));
        DoColourCompensationChanged();
    } catch (...) {
        ReportFailure(std::current_exception());
    }
    RefreshUI();
}

void TSampleAnalysisPane::AfterCalculation() {
    TSubsetAnalysisPane::AfterCalculation();
    // The message needs a finished calculation as well as the error flag, so an analysis that has
    // not been calculated brings up no message. The refresh follows in either case.
    Intf<ISampleAnalysis> analysis = GetAnalysis();
    if (analysis && Rtl::Supports<AnalysisModel::IBaseAnalysis>(analysis)->GetCalculated() && analysis->GetHasError())
        ViewKit::CUIShowMessage(CalculationErrorMessage, true);
    RefreshUI();
}

void TSampleAnalysisPane::DoCalcInvalidated() { RefreshUI(); }

void TSampleAnalysisPane::DoColourCompensationChanged() {
    TSubsetAnalysisPane::DoColourCompensationChanged();
    RefreshUI();
}

void TSampleAnalysisPane::DoTransferFromObject() {
    TSubsetAnalysisPane::DoTransferFromObject();
    // The source reads its values again, so the table follows what the base class has just taken
    // over from the object.
    if (FSampleObjectSource) FSampleObjectSource->Refresh();
}

void TSampleAnalysisPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    TSubsetAnalysisPane::AfterInsertIntoFrame(manager);
    UpdateTitle();
    const bool allow = GetEditCharts();
    VisitDesignedCharts([allow](BaseViews::TBaseDesignedChart* chart) { chart->AllowChartPreferences = allow; });
    RefreshUI();
    // The fitting waits in the message queue until the insertion has finished, so the selector is
    // not fitted halfway through it.
    FTarget->Post(WM_FIT_SELECTOR);
}

// The flag is set in both directions, so the include column can be edited again when a later call
// finds the right granted.
void TSampleAnalysisPane::EvaluateAccessRights() {
    TSubsetAnalysisPane::EvaluateAccessRights();
    // The include column can be changed only with the right to include and exclude samples.
    if (const int include = SampleTreeList->ColumnByName(tlcInclude); include >= 0)
        SampleTreeList->Column(include).ReadOnly = !GetCanIncludeExclude();
}

} // namespace AnalysisPanes
