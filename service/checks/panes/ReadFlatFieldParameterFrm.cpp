/*
 * Lays two read-only tables, emission above excitation, where the description and instruction
 * would be. The constructor builds both through MakeTable; later BOObjectChangedHandler receives a
 * filter set from the check and rewrites both through Fill. Data flows only towards the screen,
 * and the form keeps no pointer to the set.
 */
#include "service/checks/panes/ReadFlatFieldParameterFrm.h"

#include "service/checks/objects/ReadFlatFieldParameter.h"

#include "service/packs/cuicontrols/CUIListViews.h"

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::OutputValueName;

namespace {
const TCheckFormRegistration ReadFlatFieldParameterForm("TfrmReadFlatFieldParameter", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmReadFlatFieldParameter(nullptr, number);
});

constexpr int kPrmColumnWidth = 30, kFilterColumnWidth = 100;
// 30 + 6 * 100 = 630, one narrow column for the parameter number and six for filters. MakeTable
// relies on this sum to centre the table and to line up the headings.
constexpr int kTableWidth = kPrmColumnWidth + 6 * kFilterColumnWidth;
constexpr int kBoxWidth = kDescriptionWidth, kBoxHeight = 150;
constexpr int kHeaderTop = 16, kHeaderHeight = 20;

// Rows are parameters, columns filters (first the filter at position 0).
template <class Filter>
void Fill(TTntCUIListView* list, int filterCount, const Filter& filter) {
    // Cleared first, so a repeated read replaces the rows instead of adding to them. With no
    // filters the table stays empty and filter(0) is not called.
    list->Clear();
    if (filterCount == 0) return;
    // The filter at position 0 sets the number of rows for the whole table, so the other filters
    // are expected to have as many parameters.
    for (int p = 0; p < filter(0).FlatFieldParamCount(); ++p) {
        const int row = list->AddItem(std::to_string(p));
        // The item's own text holds the parameter number, so filter 0 goes to sub-item 1 and
        // filter 5 to sub-item 6, the last column MakeTable adds.
        for (int f = 0; f < filterCount; ++f) list->SetSubItem(row, f + 1, std::to_string(filter(f).GetFlatFieldParam(p)));
    }
}
} // namespace

TfrmReadFlatFieldParameter::TfrmReadFlatFieldParameter(Rtl::TComponent* owner, int checkNumber)
    : TCheckObjectForm(owner, checkNumber) {
    SetName("frmReadFlatFieldParameter");
    SetCaption("2.2.08 Check Flat Field Parameters");
    SetCheck(std::make_unique<CheckObjects::TReadFlatFieldParameter>(checkNumber));
    btnNext->SetVisible(false);
    lblOutput1->SetCaption("Eeprom Version");
    pnlOutputValue1->SetVisible(true);
    pnlTestResult->SetVisible(true);
    lblCheckOutput->SetCaption("Check Flat Field Param");
    vwrDescription->SetVisible(false);
    pnlInstruction->SetVisible(false);
    // The tables take the place of the help page and the instruction.
    pnlInstructionBackground->SetVisible(false);

    // Shared by both MakeTable calls. The second call overwrites all seven entries, so the
    // emission panels must be copied to their members before it.
    std::array<TTntCUIPanel*, 7> headers{};
    gbxEmFlatFieldParams = Rtl::New<TTntCUIGroupBox>(this);
    gbxEmFlatFieldParams->SetName("gbxEmFlatFieldParams");
    gbxEmFlatFieldParams->SetParent(pnlBack);
    gbxEmFlatFieldParams->SetBounds(9, 4, kBoxWidth, kBoxHeight);
    gbxEmFlatFieldParams->SetCaption("Em-FlatField-Parameter");
    lstEmFilter = MakeTable(gbxEmFlatFieldParams, "lstEmFilter", "pnlEm",
                            {"Prm", " Em Pos 0", " Em Pos 1", " Em Pos 2", " Em Pos 3", " Em Pos 4", " Em Pos 5"}, headers);
    pnlEmPrm = headers[0];
    for (std::size_t i = 0; i < pnlEmPos.size(); ++i) pnlEmPos[i] = headers[i + 1];

    TntCUIGroupBox1 = Rtl::New<TTntCUIGroupBox>(this);
    TntCUIGroupBox1->SetName("TntCUIGroupBox1");
    TntCUIGroupBox1->SetParent(pnlBack);
    TntCUIGroupBox1->SetBounds(9, 4 + kBoxHeight + 4, kBoxWidth, kBoxHeight);
    TntCUIGroupBox1->SetCaption("Ex-FlatField-Parameter");
    lstExFilter = MakeTable(TntCUIGroupBox1, "lstExFilter", "pnlEx",
                            {"Prm", " Basic", " Ex Pos 1", " Ex Pos 2", " Ex Pos 3", " Ex Pos 4", " Ex Pos 5"}, headers);
    pnlExPrm = headers[0];
    pnlExBasic = headers[1];
    // Entry 0 is the parameter heading and entry 1 the " Basic" one, so pnlExPos[0] is the panel
    // captioned " Ex Pos 1".
    for (std::size_t i = 0; i < pnlExPos.size(); ++i) pnlExPos[i] = headers[i + 2];
}

// The headings are separate panels above a list whose own column headers are switched off. Panels
// and columns line up only because both use the same left edge and width constants.
TTntCUIListView* TfrmReadFlatFieldParameter::MakeTable(TTntCUIGroupBox* box, const char* name, const char* prefix,
                                                       const std::array<std::string, 7>& captions,
                                                       std::array<TTntCUIPanel*, 7>& headers) {
    const int left = (kBoxWidth - kTableWidth) / 2;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const bool prm = i == 0;
        TTntCUIPanel* panel = Rtl::New<TTntCUIPanel>(this);
        // The name comes from the caption: " Em Pos 3" gives "pnlEmPos3" and " Basic" gives
        // "pnlExBasic". The comparison includes the leading blank, and only the last character is
        // taken as the position, so captions must keep this form and a single digit.
        const std::string suffix = prm ? "Prm" : (captions[i] == " Basic" ? "Basic" : "Pos" + captions[i].substr(captions[i].size() - 1));
        panel->SetName(prefix + suffix);
        panel->SetParent(box);
        panel->SetBounds(prm ? left : left + kPrmColumnWidth + int(i - 1) * kFilterColumnWidth, kHeaderTop,
                         prm ? kPrmColumnWidth : kFilterColumnWidth, kHeaderHeight);
        panel->SetCaption(captions[i]);
        headers[i] = panel;
    }
    TTntCUIListView* list = Rtl::New<TTntCUIListView>(this);
    list->SetName(name);
    list->SetParent(box);
    // Starts right below the headings and is 150 - 16 - 20 - 2 = 112 high, which keeps it inside
    // the box.
    list->SetBounds(left, kHeaderTop + kHeaderHeight, kTableWidth + 4, kBoxHeight - kHeaderTop - kHeaderHeight - 2);
    list->SetViewStyle(UiKit::vsReport);
    list->SetGridLines(true);
    list->SetReadOnly(true);
    list->SetShowColumnHeaders(false);
    list->SetTabStop(false);
    list->AddColumn("Position", kPrmColumnWidth);
    for (int f = 0; f < 6; ++f) list->AddColumn("", kFilterColumnWidth);
    return list;
}

void TfrmReadFlatFieldParameter::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    if (name == OutputValueName(1)) pnlOutputValue1->SetCaption(value.AsString());
}

void TfrmReadFlatFieldParameter::BOObjectChangedHandler(Rtl::TObject*, Rtl::TObject* bo) {
    // The cast gives null for a null pointer or an object of another type, and the tables then
    // keep what they show.
    const auto* filters = dynamic_cast<const CheckCore::TVktFilters*>(bo);
    if (!filters) return;
    // Position 0 of the excitation filters lands under " Basic". The explicit return type makes
    // the lambda pass on a reference; a deduced one would copy a filter on every call, which means
    // for every cell.
    Fill(lstExFilter, filters->NumberOfExFilters(), [&](int f) -> const CheckCore::TVktFilter& { return filters->GetExFilter(f); });
    Fill(lstEmFilter, filters->NumberOfEmFilters(), [&](int f) -> const CheckCore::TVktFilter& { return filters->GetEmFilter(f); });
}

} // namespace CheckPanes
