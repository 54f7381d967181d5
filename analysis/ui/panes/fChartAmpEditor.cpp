/*
 * Sets up the axis fields of the amplification chart's editor and registers the editor under the
 * chart's name. A static object does the registering at load and takes it back at unload.
 */
#include "analysis/ui/panes/fChartAmpEditor.h"

#include "model/uZDutils.h"
#include "ui/charts/intZDChart.h"
#include "ui/shell/ZDdxFloatEdit.h"

namespace AnalysisPanes {

TChartAmpEditor::TChartAmpEditor(Rtl::TComponent* owner) : BasePanes::TZDBaseChartEditor(owner) {
    SetCaption("ChartAmpEditor");
    // Either axis pane and each of its edits may be missing, so every pointer is tested before the
    // height is set.
    for (BasePanes::TZDAxisScalePane* pane : {casX, casY})
        if (pane)
            for (BaseViews::TZDFloatEdit* edit : {pane->editMin, pane->editMax, pane->editInc})
                if (edit) edit->SetHeight(21);
}

void TChartAmpEditor::AfterConstruction() {
    BasePanes::TZDBaseChartEditor::AfterConstruction();
    // The amplification axis shows amounts: its lower and upper bounds are concentrations.
    if (casY) {
        // Minimum and maximum alone are switched to the concentration format; the increment keeps
        // the format it has.
        if (casY->editMin) casY->editMin->SetFloatFormat(BaseModel::zdfConcentration);
        if (casY->editMax) casY->editMax->SetFloatFormat(BaseModel::zdfConcentration);
    }
}

namespace {
const Rtl::TClassRegistrar RegisterEditorClass(TChartAmpEditor::StaticClass());
// Registered once per loading of the package, removed when it unloads.
struct TChartAmpEditorRegistrar {
    TChartAmpEditorRegistrar() {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TChartAmpEditor>());
        BaseViews::ChartRegistry()->RegisterChartEditor(TChartAmpEditor::ChartName, &TChartAmpEditor::StaticClass());
    }
    // Undoes the constructor in reverse order, so the chart registry lets go of the editor before
    // its component class disappears.
    ~TChartAmpEditorRegistrar() {
        BaseViews::ChartRegistry()->UnregisterChartEditor(TChartAmpEditor::ChartName);
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TChartAmpEditor>());
    }
};
const TChartAmpEditorRegistrar EditorRegistrar;
} // namespace

} // namespace AnalysisPanes
