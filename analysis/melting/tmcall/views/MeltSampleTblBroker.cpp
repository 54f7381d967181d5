/*
 * Keeps the sample list's peak columns in step with the Tm-calling analysis. SetAnalysis stores a
 * new analysis before it calls Refresh, so the display that follows reads the new one.
 * DisplayTable sets the band and its columns first and then hands over to the inherited display.
 */
#include "analysis/melting/tmcall/views/MeltSampleTblBroker.h"

#include "platform/ui/uikit/TreeList.h"

namespace TmCallViews {

void TDxMeltSampleTblBroker::SetAnalysis(TmCallModel::IEMMeltPeakAnalysis* analysis) {
    if (analysis == FAnalysis.get()) return;
    FAnalysis = Rtl::Intf<TmCallModel::IEMMeltPeakAnalysis>(analysis);
    Refresh();
}

void TDxMeltSampleTblBroker::DisplayTable() {
    UiKit::TTreeList* list = TreeList();
    if (FAnalysis && list) {
        const std::int32_t peaks = FAnalysis->GetCalcPeakCount();
        list->SetBandVisible(PeakBand, peaks > 0);
        const bool kinds[] = {FAnalysis->GetDisplayPeakTemp(), FAnalysis->GetDisplayPeakArea(),
                              FAnalysis->GetDisplayPeakWidth(), FAnalysis->GetDisplayPeakHeight()};
        // The last column, the band's status column, keeps its state.
        int inBand = 0;
        for (int i = 0; i + 1 < list->ColumnCount(); ++i) {
            const UiKit::TTreeListColumn& column = list->Column(i);
            if (column.Band != PeakBand) continue;
            const int peak = column.Tag - PeakColumnTagBase;
            // The kind comes from the position in the band, hidden columns counted too, so the
            // columns must run Tm, area, width, height for each peak. Tag 12 less 10 is peak 2.
            const bool shown = peak != 0 && peak <= peaks && kinds[inBand % 4];
            list->SetColumnVisible(i, shown);
            ++inBand;
        }
    }
    BaseViews::TColumnHighlightTableBroker::DisplayTable();
}

namespace {
const Rtl::TClassRegistrar RegisterMeltBroker(TDxMeltSampleTblBroker::StaticClass());
} // namespace

} // namespace TmCallViews
