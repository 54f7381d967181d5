#include "analysis/quantification/quant/panes/fZDCyclingAnalysisPane.h"

#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/shell/samples/uEMTableBroker.h"

namespace QuantPanes {

TEMCyclingPane::TEMCyclingPane(Rtl::TComponent* owner) : AnalysisPanes::TChannelAnalysisPane(owner) {
    lblTitle->SetCaption("Base Cycling Analysis Pane");
}

void TEMCyclingPane::AfterConstruction() {
    AnalysisPanes::TChannelAnalysisPane::AfterConstruction();
    AddSampleColumn(tlcCrossingPoint, "Cp", 60, "CPdisplay");
}

void TEMCyclingPane::Initialize() {
    AnalysisPanes::TChannelAnalysisPane::Initialize();
    // The sample list and the charts read the analysis's samples: they must exist before the first display. A
    // list that exists already is kept: made anew, its samples would lose the results of a calculated analysis.
    if (Rtl::Intf<AnalysisModel::ISampleAnalysis> analysis = GetAnalysis())
        if (Rtl::Intf<QuantModel::IBaseQuantAnalysis> quant = Rtl::Supports<QuantModel::IBaseQuantAnalysis>(analysis)) {
            Rtl::Intf<BaseStore::IEMList> samples = Rtl::Supports<BaseStore::IEMList>(quant->GetSampleList());
            if (!samples || samples->GetCount() == 0) quant->UpdateSampleList(false);
        }
}

void TEMCyclingPane::AddSampleColumn(const std::string& name, const std::string& caption, int width,
                                     const std::string& property) {
    UiKit::TTreeListColumn column;
    column.Name = name;
    column.Caption = caption;
    column.Width = width;
    column.Centered = true;
    column.ReadOnly = true;
    SampleTreeList->AddColumn(column);
    if (!SampleTblBroker()) return;
    SampleTblBroker()->Columns.push_back(name + "=" + property);
    SampleTblBroker()->RebuildColumnMap();
}

namespace {
const Rtl::TClassRegistrar RegisterCyclingPane(TEMCyclingPane::StaticClass());
}

} // namespace QuantPanes
