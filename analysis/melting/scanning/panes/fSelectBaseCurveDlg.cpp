/*
 * Runs a modal dialog in which focusing a sample row makes that sample the base curve of the
 * scanning analysis, with the difference chart redrawn each time. Execute drives it: Setup points
 * the caller's designer at the dialog's own sample source and opens a base-curve update on the
 * analysis, then row changes write the basis position straight into that analysis. The dialog's
 * result decides whether the update is ended or cancelled. Restore then gives the designer its
 * earlier sample list back, before the dialog is destroyed.
 */
#include "analysis/melting/scanning/panes/fSelectBaseCurveDlg.h"

#include "analysis/melting/melt/panes/fZDMeltAnalysisPane.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/samples/uEMTableBroker.h"

namespace ScanPanes {

using Rtl::Intf;

TSelectBaseCurveDlg::TSelectBaseCurveDlg(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) {
    SetCaption(SelectBaseCurveCaption);
    SetBounds(0, 0, 760, 460);
    SampleTreeList = Rtl::New<UiKit::TTreeList>(this);
    SampleTreeList->SetName("SampleTreeList");
    SampleTreeList->SetParent(this);
    SampleTreeList->SetAlign(UiKit::alLeft);
    SampleTreeList->SetWidth(240);
    SampleTreeList->Bands = {"Samples"};
    // The names are keys: Setup's broker columns refer to these same strings, so a rename has to
    // be made in both places.
    for (const auto& [name, caption, width] : {std::tuple{"tlcColor", "Color", 40}, std::tuple{"tlcPos", "Pos", 40},
                                               std::tuple{"tlcSampleName", "Name", 140}}) {
        UiKit::TTreeListColumn column;
        column.Name = name;
        column.Caption = caption;
        column.Width = width;
        column.ReadOnly = true;
        SampleTreeList->AddColumn(column);
    }
    auto* chart = Rtl::New<MeltPanes::TMeltPaneChart>(this);
    chart->SetName("chtDifference");
    chart->SetParent(this);
    chart->SetAlign(UiKit::alClient);
    chart->Legend.Visible = false;
    chart->BottomAxis().Title.Text = "Temperature";
    chart->LeftAxis().Title.Text = "Fluorescence Difference";
    chtDifference = chart;
    SampleObjectSource = Rtl::New<BaseViews::TEMListObjectSource>(this);
    SampleObjectSource->SetName("SampleObjectSource");
    SelectionList = Rtl::New<BaseViews::TSelectionList>(this);
    SelectionList->SetName("SelectionList");
}

// Borrows the designer and must be paired with Restore. The order matters: the source gets its
// class and list first, because its row count then sizes the selection.
void TSelectBaseCurveDlg::Setup(ScanModel::IScanningAnalysis* analysis, BaseViews::TSampleObjListAwareDesigner* designer,
                                BaseViews::IAppProperty* appProperty) {
    FAnalysis = Intf<ScanModel::IScanningAnalysis>(analysis);
    FDesigner = designer;
    SampleObjectSource->SetMetaClassName(analysis->GetSampleClass());
    SampleObjectSource->SetActive(true);
    SampleObjectSource->SetEMList(Rtl::Supports<BaseStore::IEMList>(analysis->GetSampleList()).get());
    SelectionList->UpdateDimensions(SampleObjectSource->GetRowCount(), 1);
    // Chart link and table broker share this one selection list, which starts with every row
    // selected.
    for (std::int32_t i = 0; i < SelectionList->GetXItemCount(); ++i) SelectionList->SetXItemSelected(i, true);
    BaseViews::TDesignerLink* link = chtDifference->DesignerLinks().Add();
    link->SetDesigner(designer);
    link->SetSelections(SelectionList);
    chtDifference->SetActiveDesigner(designer);
    // Has to be read before the next line replaces the designer's list, or Restore would have
    // nothing to return to.
    FPreviousList = dynamic_cast<BaseViews::TEMListObjectSource*>(designer->GetSampleObjectList());
    designer->SetSampleObjectList(SampleObjectSource);
    analysis->BeginBaseCurveUpdate();
    if (appProperty) chtDifference->SetAppProperty(appProperty);
    SampleTblBroker = Rtl::New<BaseViews::TDxSampleAwareTblBroker>(this);
    SampleTblBroker->SetName("SampleTblBroker");
    // The order differs from the tree's, where tlcPos comes second, but tlcColor is first in both,
    // so colour column 0 means the same column either way.
    SampleTblBroker->Columns = {"tlcColor", "tlcSampleName=Name", "tlcPos=PosAsStr"};
    SampleTblBroker->ColorColumns = {0};
    SampleTblBroker->RebuildColumnMap();
    SampleTblBroker->SetObjectSource(SampleObjectSource);
    SampleTblBroker->SetSelection(SelectionList);
    SampleTblBroker->SetTreeList(SampleTreeList);
    if (auto colors = Rtl::Supports<BaseModel::ISampleColorAware>(designer->GetSampleDecorators()))
        SampleTblBroker->SetSampleColors(colors.get());
    SampleTblBroker->Refresh();
    // The broker follows the focused row too: the dialog's step comes after the broker's.
    std::function<void(UiKit::TTreeList*, int)> brokers = SampleTreeList->OnFocusedRowChanged;
    // The earlier handler is captured by value because the assignment replaces it and the local
    // copy ends with Setup.
    SampleTreeList->OnFocusedRowChanged = [this, brokers](UiKit::TTreeList* sender, int row) {
        if (brokers) brokers(sender, row);
        SampleTreeListSelectionChange(row);
    };
    // The row of the current base curve.
    const std::int32_t position = analysis->GetBasisPosition();
    Intf<AnalysisModel::IAnalysisSampleList> samples = analysis->GetSampleList();
    // The analysis stores the base curve as a position, so it is translated to a row here; a
    // negative row leaves the focus alone.
    const std::int32_t row = samples ? samples->IndexOfPosition(position) : -1;
    if (row >= 0) SampleTreeList->SetFocusedRow(row);
}

void TSelectBaseCurveDlg::SampleTreeListSelectionChange(int row) {
    if (!FAnalysis || row < 0) return;
    Intf<AnalysisModel::IAnalysisSampleList> samples = FAnalysis->GetSampleList();
    Intf<AnalysisModel::IAnalysisSample> sample = samples ? samples->GetSample(row) : nullptr;
    if (!sample) return;
    // Stores the sample's position, not its row: focusing row 3 with a sample at position 17 sets
    // 17.
    FAnalysis->SetBasisPosition(sample->GetPosition());
    if (Intf<BaseViews::IChartDesigner> active = chtDifference->GetActiveDesigner()) active->DisplayAllDesigns();
}

// Clearing FDesigner makes a second call do nothing.
void TSelectBaseCurveDlg::Restore() {
    if (FDesigner) FDesigner->SetSampleObjectList(FPreviousList);
    FDesigner = nullptr;
}

bool TSelectBaseCurveDlg::Execute(ScanModel::IScanningAnalysis* analysis, BaseViews::TSampleObjListAwareDesigner* designer,
                                  BaseViews::IAppProperty* appProperty) {
    Rtl::TOwned<TSelectBaseCurveDlg> dialog(Rtl::New<TSelectBaseCurveDlg>());
    bool confirmed = false;
    try {
        dialog->Setup(analysis, designer, appProperty);
        // When OnShown is set it replaces ShowModal, and the callback must leave 1 as the modal
        // result to confirm.
        if (OnShown) {
            OnShown(dialog.get());
            confirmed = dialog->ModalResult() == 1;
        } else {
            confirmed = dialog->ShowModal() == 1;
        }
        if (confirmed) analysis->EndBaseCurveUpdate();
        else analysis->CancelBaseCurveUpdate();
    } catch (...) {
        // The designer outlives this dialog, so it must let go of the dialog-owned source before
        // unwinding destroys it.
        dialog->Restore();
        throw;
    }
    dialog->Restore();
    return confirmed;
}

namespace {
const Rtl::TClassRegistrar RegisterSelectBaseCurveDlg(TSelectBaseCurveDlg::StaticClass());
} // namespace

} // namespace ScanPanes
