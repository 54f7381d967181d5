/*
 * Extends the grouping workflow by a radio button for positive controls, whose caption also serves
 * as the sample-type text that is compared, without regard to case, to check the button and to
 * enable the genotype.
 */
#include "analysis/melting/meltgeno/panes/fSampleEditorWorkflowMeltGeno.h"

#include "app/basepanes/bpControls.h"
#include "platform/rtl/SysUtils.h"

namespace MeltGenoPanes {

TSampleEditorWorkflowMeltGeno::TSampleEditorWorkflowMeltGeno(Rtl::TComponent* owner)
    : AnalysisPanes::TSampleEditorWorkflowGrouping(owner) {
    // Makes room for the added button, which ends at 80 + 18 = 98.
    gbSampleType->SetHeight(106);
    rbSTpositive = Rtl::New<BasePanes::TRadioButton>(this);
    rbSTpositive->SetName("rbSTpositive");
    rbSTpositive->SetParent(gbSampleType);
    rbSTpositive->SetBounds(8, 80, 136, 18);
    rbSTpositive->SetCaption("Positive control");
    rbSTpositive->SetChecked(false);
    rbSTpositive->OnClick = [this](Rtl::TObject* s) { rbSTpositiveClick(s); };
}

void TSampleEditorWorkflowMeltGeno::RefreshSampleTypes() {
    rbSTpositive->SetChecked(false);
    AnalysisPanes::TSampleEditorWorkflowGrouping::RefreshSampleTypes();
}

void TSampleEditorWorkflowMeltGeno::DoRefreshSampleType(const std::string& sampleType) {
    // Unchecked first, so that a text naming another type does not leave the button on.
    rbSTpositive->SetChecked(false);
    AnalysisPanes::TSampleEditorWorkflowGrouping::DoRefreshSampleType(sampleType);
    if (Rtl::SameText(sampleType, rbSTpositive->Caption())) rbSTpositive->SetChecked(true);
}

bool TSampleEditorWorkflowMeltGeno::IsGenotypeEnabled(const std::string& sampleType) {
    // The inherited rule still decides for the other types; this only adds one.
    return AnalysisPanes::TSampleEditorWorkflowGrouping::IsGenotypeEnabled(sampleType) ||
           Rtl::SameText(sampleType, rbSTpositive->Caption());
}

namespace {
const Rtl::TClassRegistrar RegisterMeltGenoWorkflow(TSampleEditorWorkflowMeltGeno::StaticClass());
} // namespace

} // namespace MeltGenoPanes
