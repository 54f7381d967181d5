// The stored standard curve's pane.

#include "analysis/quantification/quant/panes/fStdCurvePaneNew.h"

#include "analysis/framework/impStandard.h"
#include "analysis/quantification/quant/views/impQuantCharts.h"
#include "analysis/quantification/quant/views/uStdCurveComps.h"
#include "foundation/base/strings/QblStrings.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/chartkit/Chart.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/shell/uPaneFactory.h"

namespace QuantPanes {

using namespace BaseViews;
using Rtl::Intf;

namespace {
// The name given here is the key by which the broker's bindings in BuildForm find the column:
// "tlcStandardCp" there must match the "tlcStandardCp" added to the tree, or the Cp values have no
// designed column to go to.
UiKit::TTreeListColumn Column(const char* name, const char* caption, int width) {
    UiKit::TTreeListColumn c;
    c.Name = name;
    c.Caption = caption;
    c.Width = width;
    c.ReadOnly = true;
    return c;
}
} // namespace

TStdCurvePane::TStdCurvePane(Rtl::TComponent* owner) : TExpModelPane(owner) { BuildForm(); }

// Makes the caption label at the left and an empty value label beside it, and returns the value
// label for DoTransferFromObject to fill. The caption ends at 8 + 160 = 168, 8 pixels before the
// value at 176. pnlQuantInfo must exist before the first call, as both labels are put on it.
UiKit::TLabel* TStdCurvePane::AddRow(const std::string& caption, int top) {
    auto* label = Rtl::New<UiKit::TLabel>(this);
    label->SetParent(pnlQuantInfo);
    label->SetBounds(8, top, 160, 16);
    label->SetCaption(caption);
    Captions.push_back(label);
    auto* value = Rtl::New<UiKit::TLabel>(this);
    value->SetParent(pnlQuantInfo);
    value->SetBounds(176, top, 320, 16);
    return value;
}

// Runs once, from the constructor. QuantDesigner is not made here but in AfterConstruction, so the
// chart has no designer until DoTransferFromObject links the two.
void TStdCurvePane::BuildForm() {
    SetWidth(760);
    SetHeight(560);
    pnlQuantInfo = Rtl::New<UiKit::TPanel>(this);
    pnlQuantInfo->SetName("pnlQuantInfo");
    pnlQuantInfo->SetParent(pnlBody);
    pnlQuantInfo->SetAlign(UiKit::alTop);
    pnlQuantInfo->SetHeight(176);
    // The rows stand 20 pixels apart, from 8 to 148. The last one ends at 148 + 16 = 164, inside
    // the panel's height of 176; a further row needs a higher panel.
    lblQuantExpName = AddRow("From Experiment", 8);
    lblQuantChannel = AddRow("Channel", 28);
    lblQuantCCName = AddRow("Color Compensation Name", 48);
    // This row is built by hand because AddRow would give it a label as its value. Its caption is
    // still pushed here, between its neighbours, to keep Captions in the order of the rows.
    Captions.push_back(Rtl::New<UiKit::TLabel>(this));
    Captions.back()->SetParent(pnlQuantInfo);
    Captions.back()->SetBounds(8, 68, 160, 16);
    Captions.back()->SetCaption("Using Color Compensation");
    cbUsingCC = Rtl::New<UiKit::TCheckBox>(this);
    cbUsingCC->SetName("cbUsingCC");
    cbUsingCC->SetParent(pnlQuantInfo);
    cbUsingCC->SetBounds(176, 68, 20, 16);
    // The box shows the record's stored flag; disabled, it cannot be changed by the user.
    cbUsingCC->SetEnabled(false);
    lblQuantCreatedBy = AddRow("Created by", 88);
    lblQuantCreatedOn = AddRow("Created on", 108);
    lblTargetName = AddRow("Target Name", 128);
    lblAnalysisType = AddRow("Source", 148);
    lblQuantExpName->SetName("lblQuantExpName");
    lblQuantChannel->SetName("lblQuantChannel");
    lblQuantCCName->SetName("lblQuantCCName");
    lblQuantCreatedBy->SetName("lblQuantCreatedBy");
    lblQuantCreatedOn->SetName("lblQuantCreatedOn");
    lblTargetName->SetName("lblTargetName");
    lblAnalysisType->SetName("lblAnalysisType");

    QuantTreeList = Rtl::New<UiKit::TTreeList>(this);
    QuantTreeList->SetName("QuantTreeList");
    QuantTreeList->SetParent(pnlBody);
    QuantTreeList->SetAlign(UiKit::alLeft);
    QuantTreeList->SetWidth(284);
    QuantTreeList->AddColumn(Column("tlcStandardPosition", "Pos", 44));
    QuantTreeList->AddColumn(Column("tlcStandardName", "Name", 110));
    QuantTreeList->AddColumn(Column("tlcStandardCp", "Cp", 56));
    QuantTreeList->AddColumn(Column("tlcStandardStandard", "Standard", 70));
    auto* right = Rtl::New<UiKit::TPanel>(this);
    right->SetName("pnlChart");
    right->SetParent(pnlBody);
    right->SetAlign(UiKit::alClient);
    memoStats = Rtl::New<BasePanes::TCUIMemo>(this);
    memoStats->SetName("memoStats");
    memoStats->SetParent(right);
    memoStats->SetAlign(UiKit::alBottom);
    memoStats->SetHeight(96);
    memoStats->SetReadOnly(true);
    // These captions stand until a curve's ShowStats output replaces the whole text.
    memoStats->SetText("RMS:\r\nEfficiency:");
    StandardChart = Rtl::New<TStdCurvePaneChart>(this);
    StandardChart->SetName("StandardChart");
    StandardChart->SetParent(right);
    StandardChart->SetAlign(UiKit::alClient);
    StandardChart->Legend.Visible = false;
    StandardChart->BottomAxis().Title.Text = "Log Concentration";
    StandardChart->LeftAxis().Title.Text = "Crossing Point";

    // One selection list serves the table, through the broker, and the chart, through the designer
    // link, so both work on the same selected standards.
    QuantSelectionList = Rtl::New<TSelectionList>(this);
    QuantSelectionList->SetName("QuantSelectionList");
    QuantObjectSource = Rtl::New<QuantViews::TQuantStdCurveObjectSource>(this);
    QuantObjectSource->SetName("QuantObjectSource");
    QuantObjectSource->SetActive(true);
    QuantTableBroker = Rtl::New<TDxSelectionAwareTblBroker>(this);
    QuantTableBroker->SetName("QuantTableBroker");
    QuantTableBroker->RowUpdateOnValueChange = true;
    QuantTableBroker->SetObjectSource(QuantObjectSource);
    QuantTableBroker->SetSelection(QuantSelectionList);
    // Column name on the left, property of the standard on the right:
    // "tlcStandardStandard=Concentration" shows the concentration in the "Standard" column.
    QuantTableBroker->Columns = {"tlcStandardPosition=Position", "tlcStandardName=Name", "tlcStandardCp=CrossingPoint",
                                 "tlcStandardStandard=Concentration"};
    // Columns is a plain field, so the map has to be rebuilt after the assignment. The tree is
    // attached last, when its columns and their bindings are both complete.
    QuantTableBroker->RebuildColumnMap();
    QuantTableBroker->SetTreeList(QuantTreeList);
}

void TStdCurvePane::AfterConstruction() {
    TExpModelPane::AfterConstruction();
    QuantDesigner = Rtl::New<QuantViews::TQuantStdCurveDesigner>(this);
    QuantDesigner->SetName("QuantDesigner");
    // The local reference ends with this method; FSampleColors is what the pane holds the colours
    // by afterwards.
    Intf<TDefaultColorsSampleColor> colors(Rtl::New<TDefaultColorsSampleColor>());
    FSampleColors = Rtl::Supports<BaseModel::ISampleColorAware>(colors);
}

// Takes the pane apart from the users to the used: the broker lets go of the tree and the chart
// loses its links before the designer is deleted, and the base class comes last.
void TStdCurvePane::BeforeDestruction() {
    FCurve = nullptr;
    if (QuantTableBroker) QuantTableBroker->SetTreeList(nullptr);
    // The links hold QuantDesigner and a callback into this pane, so they must be gone before
    // either is. Deleting index 0 until the count is 0 also works for an empty list.
    if (StandardChart)
        while (StandardChart->DesignerLinks().Count() > 0) StandardChart->DesignerLinks().Delete(0);
    delete QuantDesigner;
    // A null designer makes DoTransferFromObject return early instead of using the deleted object.
    QuantDesigner = nullptr;
    TExpModelPane::BeforeDestruction();
}

// Two calls give two different paths; a caller that needs the same path twice has to keep the
// first result.
std::string TStdCurvePane::MakeAppPropertyPath() {
    return "/System/ActiveUser/" + BaseRuntime::QblStrings::CreateGUIDStr();
}

// Changes the value in place. With standards at positions 2, 5 and 9, index 1 becomes 5, while -1
// and 3 stay as they are. A missing sample or no curve leaves the value alone too.
void TStdCurvePane::ConvertIdxToPos(Rtl::TObject*, std::int32_t& value) {
    if (!FCurve || value < 0 || value >= FCurve->GetSampleCount()) return;
    if (Intf<QuantModel::IStdCurveSample> sample = FCurve->GetStdCurveSample(value)) value = sample->GetPosition();
}

void TStdCurvePane::DoTransferFromObject() {
    TExpModelPane::DoTransferFromObject();
    Intf<BaseStore::IEMRoot> object = GetEMRoot();
    // An object that is not a standard curve gives null here, just as a missing object does.
    FCurve = object ? Rtl::Supports<QuantModel::IStdCurve>(object) : nullptr;
    if (!FCurve || !QuantDesigner) return;
    // The origin and the authorship below are separate interfaces of the curve; one it does not
    // support leaves its labels untouched.
    if (Intf<AnalysisModel::IExternalStandard> record = Rtl::Supports<AnalysisModel::IExternalStandard>(FCurve)) {
        lblQuantExpName->SetCaption(record->GetSourceExpName());
        Intf<BaseModel::IChannel> numerator = record->GetNumerator();
        Intf<BaseModel::IChannel> denominator = record->GetDenominator();
        // A numerator "A" with a denominator "B" reads "A\B", and "A" alone without a denominator.
        // A missing numerator counts as empty text, giving "\B".
        std::string channel = numerator ? numerator->GetDescription() : std::string();
        if (denominator) channel += "\\" + denominator->GetDescription();
        lblQuantChannel->SetCaption(channel);
        cbUsingCC->SetChecked(record->GetCCUsed());
        lblQuantCCName->SetCaption(record->GetCCName());
    }
    if (Intf<BaseStore::IEMPersistent> persistent = Rtl::Supports<BaseStore::IEMPersistent>(FCurve)) {
        // The stored name of the author; their identifier when no name was kept.
        const std::string name = persistent->GetCreatedByName();
        lblQuantCreatedBy->SetCaption(name.empty() ? persistent->GetCreatedBy() : name);
        lblQuantCreatedOn->SetCaption(intZDCoreUI::DateToEMstr(persistent->GetCreated()));
    }
    lblTargetName->SetCaption(FCurve->GetTargetName());
    lblAnalysisType->SetCaption(FCurve->GetSourceType());

    QuantObjectSource->SetStdCurve(FCurve.get());
    QuantDesigner->SetCurve(FCurve.get());
    // The designer takes its decorations from the same FSampleColors that the broker gets below,
    // so a standard has one source for its colour on the chart and in the table.
    QuantDesigner->SetSampleDecorators(Rtl::Supports<BaseModel::ISampleDecorationAware>(FSampleColors).get());
    TDesignerLinkList& links = StandardChart->DesignerLinks();
    // The method may run again for another curve. The first link is then reused, so repeated
    // transfers still leave one link instead of adding a second drawing of the curve.
    TDesignerLink* link = links.Count() > 0 ? links.Items(0) : links.Add();
    link->SetSelections(QuantSelectionList);
    link->SetDesigner(QuantDesigner);
    link->SetOnConvertIdxToPos([this](Rtl::TObject* sender, std::int32_t& value) { ConvertIdxToPos(sender, value); });
    StandardChart->SetActiveDesigner(QuantDesigner);
    QuantDesigner->SetActive(true);
    QuantTableBroker->SetSampleColors(FSampleColors.get());
    // The selection must be sized before it is filled: a curve of five standards gives 5 by 1.
    // SelectAll then starts with the standards selected, which also discards the user's earlier
    // choice on a repeated transfer.
    QuantSelectionList->UpdateDimensions(FCurve->GetSampleCount(), 1);
    QuantSelectionList->SelectAll(sdX);
    Rtl::TOwned<Rtl::TStringList> lines(Rtl::New<Rtl::TStringList>());
    FCurve->ShowStats(lines.get());
    memoStats->SetText(lines->Text());
    // Drawing comes last, once the curve, colours, link and selection that it depends on are set.
    QuantDesigner->DisplayAllDesigns();
}

namespace {
const Rtl::TClassRegistrar RegisterStdCurvePane(TStdCurvePane::StaticClass());
// Runs at program start. RegisterUnits in impQuantPanes.cpp registers the same class with the same
// key and caption, so a change to either has to be made in both places.
const TPaneClassRegistrar StdCurvePaneKey(UiKit::ComponentClass<TStdCurvePane>(), "StdCurve", "Standard Curve");
} // namespace

} // namespace QuantPanes
