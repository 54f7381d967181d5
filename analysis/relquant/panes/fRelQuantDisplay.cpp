/*
 * Builds a modal dialog for the display settings of a relative quantification analysis and carries
 * them both ways. Execute creates the dialog, has LoadFrom copy the analysis' settings into the
 * controls, and shows it; DoApplyChanges writes the controls back to the analysis that LoadFrom
 * stored. The helper functions build the controls in code at fixed positions, and TRadioGroup
 * treats a row of radio buttons as one index. Those indexes are cast straight to and from enum
 * values, so the order of the radio items is part of the contract.
 */
#include "analysis/relquant/panes/fRelQuantDisplay.h"

#include "ui/viewkit/CUIControls.h"
#include "app/basepanes/bpControls.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"

namespace RelQuantPanes {

using namespace RelQuantModel;

namespace {

// The owner controls lifetime and the parent decides where the box appears; top and height are in
// the parent's coordinates.
UiKit::TGroupBox* NewBox(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* caption,
                         int top, int height) {
    auto* box = Rtl::New<UiKit::TGroupBox>(owner);
    box->SetName(name);
    box->SetParent(parent);
    box->SetBounds(8, top, 330, height);
    box->SetCaption(caption);
    return box;
}

UiKit::TCheckBox* NewCheck(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* caption,
                           int top) {
    auto* check = Rtl::New<UiKit::TCheckBox>(owner);
    check->SetName(name);
    check->SetParent(parent);
    check->SetBounds(10, top, 300, 18);
    check->SetCaption(caption);
    return check;
}

// Reads exactly the first two entries, so lines must hold at least two; further ones would not be
// shown.
void NewNote(Rtl::TComponent* owner, UiKit::TWinControl* parent, const std::vector<std::string>& lines, int top) {
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetParent(parent);
    label->SetBounds(28, top, 290, 30);
    label->SetCaption(lines[0] + "\n" + lines[1]);
}

TRadioGroup NewRadioGroup(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* caption,
                          int top, std::initializer_list<const char*> items) {
    TRadioGroup group;
    // Allows 24 for caption and margins plus 20 per item. Two items give 64, with buttons at 18
    // and 38, the second ending at 56.
    group.Box = NewBox(owner, parent, name, caption, top, 24 + 20 * static_cast<int>(items.size()));
    int y = 18;
    for (const char* item : items) {
        auto* button = Rtl::New<BasePanes::TRadioButton>(owner);
        button->SetParent(group.Box);
        button->SetBounds(10, y, 300, 18);
        button->SetCaption(item);
        group.Items.push_back(button);
        y += 20;
    }
    return group;
}

} // namespace

// Gives the position of the first checked button, or -1 when none is checked; DoApplyChanges
// relies on the -1.
int TRadioGroup::ItemIndex() const {
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i]->Checked()) return static_cast<int>(i);
    return -1;
}

// Sets every button, not just the chosen one, so an index outside the list, such as -1, leaves the
// whole group unchecked.
void TRadioGroup::SetItemIndex(int index) {
    for (std::size_t i = 0; i < Items.size(); ++i) Items[i]->SetChecked(static_cast<int>(i) == index);
}

// An index out of range gives an empty string.
std::string TRadioGroup::ItemCaption(int index) const {
    return index >= 0 && index < static_cast<int>(Items.size()) ? Items[static_cast<std::size_t>(index)]->Caption() : std::string();
}

TRelQuantDisplay::TRelQuantDisplay(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) {
    SetName("RelQuantDisplay");
    SetCaption(Title);
    SetBounds(0, 0, 350, 520);
    // The note texts are filled in before the NewNote calls below read them.
    ManualPairingNote = {"If checked, the Manual Pair Editing Tab is ", "visible."};
    NormRatioNote = {"If checked, the ratio shows in the result table ", "and the bar chart."};
    MedianCpNote = {"Checked values are displayed as columns in ", "the result table."};
    // Each box is created before the controls that use it as parent. The tops are hand-computed:
    // this box ends at 78 and the next starts at 82, so a taller box means moving all those below
    // it.
    gbManualPairing = NewBox(this, this, "gbManualPairing", "Manual Pair Editing", 8, 70);
    cbManualPairing = NewCheck(this, gbManualPairing, "cbManualPairing", "Enable Manual Pair Editing", 18);
    NewNote(this, gbManualPairing, ManualPairingNote, 36);
    gbRatios = NewBox(this, this, "gbRatios", "Ratios", 82, 110);
    cbConcRatio = NewCheck(this, gbRatios, "cbConcRatio", "Display Target/Reference Ratio", 18);
    cbNormRatio = NewCheck(this, gbRatios, "cbNormRatio", "Display Normalized Ratio", 38);
    NewNote(this, gbRatios, NormRatioNote, 56);
    cbRatioSTD = NewCheck(this, gbRatios, "cbRatioSTD", "Show Ratio Errors", 86);
    gbResultTable = NewBox(this, this, "gbResultTable", "Result Table", 196, 90);
    cbMedianCp = NewCheck(this, gbResultTable, "cbMedianCp", "Display Median/Mean Cp", 18);
    NewNote(this, gbResultTable, MedianCpNote, 36);
    cbCpMedianSTD = NewCheck(this, gbResultTable, "cbCpMedianSTD", "Display Cp Error", 66);
    // The item order must match the numeric values of TQuantStatMethod, and in the next group
    // those of TRQResultChartType, because positions are cast to these types.
    rgStatMode = NewRadioGroup(this, this, "rgStatMode", "Median/Mean Setting", 290,
                               {"Use Mean Cp for Calculations", "Use Median Cp for Calculation"});
    rgBarChart = NewRadioGroup(this, this, "rgBarChart", "Logarithmic/Linear Bar Chart", 360, {"Linear", "Logarithmic"});
}

// With a null analysis the controls keep their state, and DoApplyChanges later writes nothing.
void TRelQuantDisplay::LoadFrom(IRelQuantAnalysis* analysis) {
    FAnalysis = analysis;
    if (!analysis) return;
    const TRQDisplayOptionsSet options = analysis->GetDisplayOptions();
    cbManualPairing->SetChecked(analysis->GetManualPairing());
    cbConcRatio->SetChecked(options.Contains(doConcRatio));
    cbNormRatio->SetChecked(options.Contains(doNormRatio));
    cbRatioSTD->SetChecked(options.Contains(doRatioSTD));
    cbMedianCp->SetChecked(options.Contains(doMedianCP));
    cbCpMedianSTD->SetChecked(options.Contains(doMedianCpSTD));
    rgStatMode.SetItemIndex(static_cast<int>(analysis->GetStatMethod()));
    rgBarChart.SetItemIndex(static_cast<int>(analysis->GetResultChartType()));
}

bool TRelQuantDisplay::DoApplyChanges() {
    const bool result = BasePanes::TBaseModalDlg::DoApplyChanges();
    if (!FAnalysis) return result;
    FAnalysis->SetManualPairing(cbManualPairing->Checked());
    // Starts from the analysis' current set and changes just the five options that have a check
    // box, so any other option in the set survives.
    TRQDisplayOptionsSet options = FAnalysis->GetDisplayOptions();
    for (auto [option, box] : {std::pair{doConcRatio, cbConcRatio}, std::pair{doNormRatio, cbNormRatio},
                               std::pair{doRatioSTD, cbRatioSTD}, std::pair{doMedianCP, cbMedianCp},
                               std::pair{doMedianCpSTD, cbCpMedianSTD}}) {
        if (box->Checked()) options.Include(option);
        else options.Exclude(option);
    }
    FAnalysis->SetDisplayOptions(options);
    // Without a selection the index is -1, which must not be cast to the enum; the analysis then
    // keeps its present value.
    if (rgStatMode.ItemIndex() >= 0) FAnalysis->SetStatMethod(static_cast<QuantModel::TQuantStatMethod>(rgStatMode.ItemIndex()));
    if (rgBarChart.ItemIndex() >= 0) FAnalysis->SetResultChartType(static_cast<TRQResultChartType>(rgBarChart.ItemIndex()));
    return result;
}

// LoadFrom has to run before ShowModal so the user sees the current settings. The result is true
// for mrOk and false for every other way of closing.
bool TRelQuantDisplay::Execute(IRelQuantAnalysis* analysis) {
    Rtl::TOwned<TRelQuantDisplay> dialog(Rtl::New<TRelQuantDisplay>());
    dialog->LoadFrom(analysis);
    return dialog->ShowModal() == BasePanes::mrOk;
}

namespace {
// Registers the dialog class during static initialisation.
const Rtl::TClassRegistrar RegisterDisplay(TRelQuantDisplay::StaticClass());
}

} // namespace RelQuantPanes
