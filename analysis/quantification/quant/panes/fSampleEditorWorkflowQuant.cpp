/*
 * Writes quantification values to the samples selected in the sample editor and shows what they
 * have in common. The radio buttons, the concentration edit and the automatic series write through
 * VisitSelectedSamples, which hands over the selected samples' properties of one named type, and
 * then refresh the controls. FSampleType links the parts: it holds the type last written or read,
 * and decides whether a concentration can be entered. The automatic series needs a fixed order:
 * collect positions, ask for the parameters, make the series, then write type, replicates and
 * concentrations.
 */
#include "analysis/quantification/quant/panes/fSampleEditorWorkflowQuant.h"

#include "analysis/quantification/quant/panes/fAutoStdDlg.h"
#include "app/basepanes/bpControls.h"
#include "model/samples/impZDSampleInfo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>

namespace QuantPanes {

using BaseModel::IProperty;
using BaseModel::IPropertyType;
using BaseModel::IPropertyTypeList;
using QuantModel::TQuantSampleType;
using Rtl::Intf;

namespace {
// Static initialisation registers the workflow class; the constant is not used by name.
const Rtl::TClassRegistrar RegisterWorkflow(TSampleEditorWorkflowQuant::StaticClass());

// Works for a property of whatever type, as long as it supports ISampleProperty. That lets the
// visitor find the same well from a position, a replicate or a concentration property. Null or an
// unsupported property gives -1.
std::int32_t PositionOf(IProperty* property) {
    Intf<BaseModel::ISampleProperty> sample = property ? Rtl::Supports<BaseModel::ISampleProperty>(property) : nullptr;
    return sample ? sample->GetPosition() : -1;
}

BasePanes::TRadioButton* NewRadio(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                                  const char* caption, int top) {
    auto* radio = Rtl::New<BasePanes::TRadioButton>(owner);
    radio->SetName(name);
    radio->SetParent(parent);
    radio->SetBounds(8, top, 184, 18);
    radio->SetCaption(caption);
    radio->SetChecked(false);
    return radio;
}
} // namespace

// ---- TAutoStdVisitor

void TAutoStdVisitor::VisitPosition(IProperty* property) {
    if (!property) return;
    const std::int32_t position = PositionOf(property);
    Positions.emplace_back(property->GetAsString(), position);
    // Until MakeSeries runs, ReplicateOf holds the visited wells' own positions, which are the
    // input for the series. Afterwards it holds the results.
    ReplicateOf.push_back(position);
}

std::vector<std::string> TAutoStdVisitor::WellTexts() const {
    std::vector<std::string> texts;
    for (const auto& p : Positions) texts.push_back(p.first);
    return texts;
}

void TAutoStdVisitor::MakeSeries(std::int32_t replicates, double initial, double dilution) {
    // Wells and their entries are put in plate order together.
    const std::vector<TAutoStdEntry> series = AutoStdSeries(ReplicateOf, replicates, initial, dilution);
    // The texts must move together with their numbers, and entry i of the series belongs to well i
    // only after this sort. Wells visited as 5, 1, 3 become 1, 3, 5, so the first entry goes to
    // position 1.
    std::stable_sort(Positions.begin(), Positions.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    // The series has been computed from ReplicateOf by now. Clearing it any earlier would leave
    // AutoStdSeries without wells.
    ReplicateOf.clear();
    Concentrations.clear();
    for (const TAutoStdEntry& e : series) {
        ReplicateOf.push_back(e.ReplicateOf);
        Concentrations.push_back(e.Concentration);
    }
}

// The binary search relies on the order made by MakeSeries, so it must not be used before that.
// With positions 1, 3, 5, a sample at 3 gives index 1; for one at 4 the search stops at 5, which
// differs, and the result is -1.
int TAutoStdVisitor::IndexOf(IProperty* property) const {
    const std::int32_t position = PositionOf(property);
    const auto at = std::lower_bound(Positions.begin(), Positions.end(), position,
                                     [](const auto& p, std::int32_t value) { return p.second < value; });
    if (at == Positions.end() || at->second != position) return -1;
    const auto index = static_cast<std::size_t>(at - Positions.begin());
    // Guards the two result lists, which are filled together and so have equal length, in case the
    // series has fewer entries than there are wells.
    return index < ReplicateOf.size() ? static_cast<int>(index) : -1;
}

void TAutoStdVisitor::VisitReplicateOf(IProperty* property) {
    const int i = IndexOf(property);
    // A sample without an entry in the series keeps the value it has.
    if (i < 0) return;
    if (Intf<BaseModel::IGeneralReplicateProperty> p = Rtl::Supports<BaseModel::IGeneralReplicateProperty>(property))
        p->SetReplOf(ReplicateOf[static_cast<std::size_t>(i)]);
}

void TAutoStdVisitor::VisitConcentration(IProperty* property) {
    const int i = IndexOf(property);
    if (i < 0) return;
    if (Intf<QuantModel::IBaseQuantConcProperty> p = Rtl::Supports<QuantModel::IBaseQuantConcProperty>(property))
        p->SetConcentration(Concentrations[static_cast<std::size_t>(i)]);
}

// ---- TSampleEditorWorkflowQuant

TSampleEditorWorkflowQuant::TSampleEditorWorkflowQuant(Rtl::TComponent* owner)
    : BasePanes::TSampleEditorWorkflowCommon(owner) {
    SetBounds(0, 0, 420, 176);
    gbSampleType = Rtl::New<UiKit::TGroupBox>(this);
    gbSampleType->SetName("gbSampleType");
    gbSampleType->SetParent(this);
    gbSampleType->SetBounds(4, 33, 200, 104);
    gbSampleType->SetCaption("Sample Type");
    // The captions also serve as data: RefreshSampleType compares them with the text of the sample
    // type property, so rewording one breaks the match. Buttons() lists the four in this order,
    // and the index in that list is cast to TQuantSampleType, so that order must follow the
    // enumeration's values.
    rbSTunknown = NewRadio(this, gbSampleType, "rbSTunknown", "Unknown", 20);
    rbSTcalibrator = NewRadio(this, gbSampleType, "rbSTcalibrator", "Positive Control/Calibrator", 40);
    rbSTnegative = NewRadio(this, gbSampleType, "rbSTnegative", "Negative Control", 60);
    rbSTstandard = NewRadio(this, gbSampleType, "rbSTstandard", "Standard", 80);
    const std::vector<BasePanes::TRadioButton*> buttons = Buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->OnClick = [this, i](Rtl::TObject*) { SetSampleType(static_cast<TQuantSampleType>(i)); };

    pnlConcHost = Rtl::New<UiKit::TPanel>(this);
    pnlConcHost->SetName("pnlConcHost");
    pnlConcHost->SetParent(this);
    pnlConcHost->SetBounds(210, 40, 206, 56);
    lblConcentration = Rtl::New<UiKit::TLabel>(this);
    lblConcentration->SetName("lblConcentration");
    lblConcentration->SetParent(pnlConcHost);
    lblConcentration->SetBounds(4, 4, 120, 16);
    lblConcentration->SetCaption("Concentration");
    editConcentration = Rtl::New<UiKit::TEdit>(this);
    editConcentration->SetName("editConcentration");
    editConcentration->SetParent(pnlConcHost);
    editConcentration->SetBounds(4, 24, 120, 24);
    // Typing marks the text; leaving the edit or Enter writes it.
    QObject::connect(static_cast<QLineEdit*>(editConcentration->Widget()), &QLineEdit::textEdited,
                     editConcentration->Widget(), [this](const QString&) { FConcTyped = true; });
    editConcentration->OnEditingDone = [this](Rtl::TObject*) { DoConcentrationEntered(); };
    editConcentration->OnKeyUp = [this](Rtl::TObject*, std::uint16_t& key) {
        // Enter can arrive here and as the end of editing too. After a successful write the
        // refresh clears FConcTyped, so a second call returns at once.
        if (key == 13) DoConcentrationEntered();
    };
    // Entry stays closed until a refresh finds that the type is standard and the user may edit.
    lblConcentration->SetEnabled(false);
    editConcentration->SetEnabled(false);

    btnAutoStd = Rtl::New<UiKit::TButton>(this);
    btnAutoStd->SetName("btnAutoStd");
    btnAutoStd->SetParent(pnlButtons);
    btnAutoStd->SetBounds(88, 4, 160, 28);
    btnAutoStd->SetCaption("Auto Std Curve");
    btnAutoStd->OnClick = [this](Rtl::TObject* sender) { btnAutoStdClick(sender); };
    btnAutoStd->SetEnabled(false);
}

// Looks the type up afresh on each call instead of keeping it. The result is null when there is no
// analysis information, no type list or no such name, and the callers that add types to a list
// then leave that type out.
Intf<IPropertyType> TSampleEditorWorkflowQuant::TypeNamed(const std::string& name) {
    Intf<BaseModel::IAnlsAndSampleInfo> info = AnalysisAndSampleInfo();
    Intf<IPropertyTypeList> types = info ? info->GetAvailableSamplePropertyTypes() : nullptr;
    return types ? types->FindByName(name) : nullptr;
}

void TSampleEditorWorkflowQuant::InitWorkflowPropertyTypes(std::vector<std::string>& names) {
    BasePanes::TSampleEditorWorkflowCommon::InitWorkflowPropertyTypes(names);
    names.push_back(QuantSampleTypePropertyType);
    names.push_back(ConcentrationPropertyType);
}

// Filtering offers the sample type only, whereas the selector and the table below add the
// concentration too. A null inherited list is passed on as null.
Intf<IPropertyTypeList> TSampleEditorWorkflowQuant::GetDesiredFilterPropertyTypes() {
    Intf<IPropertyTypeList> list = BasePanes::TSampleEditorWorkflowCommon::GetDesiredFilterPropertyTypes();
    if (list)
        if (Intf<IPropertyType> type = TypeNamed(QuantSampleTypePropertyType)) list->AddPropertyType(type.get());
    return list;
}

Intf<IPropertyTypeList> TSampleEditorWorkflowQuant::GetDesiredSelectorPropertyTypes() {
    Intf<IPropertyTypeList> list = BasePanes::TSampleEditorWorkflowCommon::GetDesiredSelectorPropertyTypes();
    if (list)
        for (const char* name : {QuantSampleTypePropertyType, ConcentrationPropertyType})
            if (Intf<IPropertyType> type = TypeNamed(name)) list->AddPropertyType(type.get());
    return list;
}

Intf<IPropertyTypeList> TSampleEditorWorkflowQuant::GetDesiredTablePropertyTypes() {
    Intf<IPropertyTypeList> list = BasePanes::TSampleEditorWorkflowCommon::GetDesiredTablePropertyTypes();
    if (list)
        for (const char* name : {QuantSampleTypePropertyType, ConcentrationPropertyType})
            if (Intf<IPropertyType> type = TypeNamed(name)) list->AddPropertyType(type.get());
    return list;
}

Intf<IPropertyType> TSampleEditorWorkflowQuant::GetFilterPropertyType() {
    return TypeNamed(QuantSampleTypePropertyType);
}

void TSampleEditorWorkflowQuant::RightsChanged() {
    BasePanes::TSampleEditorWorkflowCommon::RightsChanged();
    const bool may = MayEdit();
    gbSampleType->SetEnabled(may);
    for (BasePanes::TRadioButton* radio : Buttons()) radio->SetEnabled(may);
    editConcentration->SetReadOnly(!may);
    // Whether the concentration is open depends on the sample type as well as on the rights, so
    // that decision is left to RefreshConcentration.
    RefreshConcentration();
}

void TSampleEditorWorkflowQuant::refreshDataValues() {
    BasePanes::TSampleEditorWorkflowCommon::refreshDataValues();
    // The sample type goes first, because RefreshConcentration reads the FSampleType it sets.
    RefreshSampleType();
    RefreshConcentration();
}

void TSampleEditorWorkflowQuant::RefreshSampleType() {
    const std::string common = FindSingleUniqueSelectedValue(QuantSampleTypePropertyType);
    const std::vector<BasePanes::TRadioButton*> buttons = Buttons();
    int match = -1;
    for (std::size_t i = 0; i < buttons.size() && match < 0; ++i)
        if (!common.empty() && Rtl::SameText(common, buttons[i]->Caption())) match = static_cast<int>(i);
    // An empty common text or one that equals no caption leaves match at -1, and this loop then
    // unchecks all four buttons.
    for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->SetChecked(static_cast<int>(i) == match);
    // With no match the type to write stays the one chosen last.
    if (match >= 0) FSampleType = static_cast<TQuantSampleType>(match);
}

void TSampleEditorWorkflowQuant::RefreshConcentration() {
    // This follows FSampleType and not the buttons. When a selection of standards is followed by
    // one without a matching type, no button is checked but the type is still standard, so the
    // field stays open.
    const bool standard = FSampleType == QuantModel::qsStandard;
    editConcentration->SetText(standard ? FindSingleUniqueSelectedValue(ConcentrationPropertyType) : std::string());
    const bool open = standard && MayEdit();
    lblConcentration->SetEnabled(open);
    editConcentration->SetEnabled(open);
    Intf<BaseModel::IAnlsAndSampleInfo> info = AnalysisAndSampleInfo();
    Intf<BaseModel::IEMIntegerSet> channels = info ? info->GetSelectedChannels() : nullptr;
    // The series is made per channel: with several channels each well would be visited once per channel.
    btnAutoStd->SetEnabled(open && channels && channels->GetCount() == 1);
    // The edit now shows the samples' own value. Setting the text above did not raise the flag,
    // since QLineEdit emits textEdited only for changes made by the user.
    FConcTyped = false;
}

// Only writes and does not refresh, so that callers can combine it with further writes and refresh
// once at the end. Properties that do not support the sample type interface are passed over.
void TSampleEditorWorkflowQuant::WriteSampleType(TQuantSampleType value) {
    FSampleType = value;
    VisitSelectedSamples(QuantSampleTypePropertyType, [value](IProperty* property) {
        if (Intf<QuantModel::IQuantSampleTypeProperty> type = Rtl::Supports<QuantModel::IQuantSampleTypeProperty>(property))
            type->SetSampleType(value);
    });
}

void TSampleEditorWorkflowQuant::SetSampleType(TQuantSampleType value) {
    WriteSampleType(value);
    // The concentration has to be refreshed because its field opens or closes with the type:
    // choosing "Standard" shows the common concentration, while another choice empties and
    // disables the edit.
    RefreshConcentration();
}

void TSampleEditorWorkflowQuant::DoConcentrationEntered() {
    // Leaving the edit without typing must not write, or merely passing through the field would
    // set the shown value on the selection again.
    if (!FConcTyped) return;
    const std::string text = editConcentration->Text();
    double value = 0;
    // A text that is no number leaves the flag set, so the entry stays in the edit and is tried
    // again the next time editing ends.
    if (!Rtl::TryStrToFloat(text, value)) return;
    // Refused before anything changes: the selection must not become standards without their concentration.
    if (value < 0) {
        // Cleared before the message opens, because the message can take the focus from the edit
        // and so end the editing again, which would call this method a second time. Zero is
        // accepted; only values below it come here.
        FConcTyped = false;
        ShowMessage("\"" + text + "\" is not a valid " + ConcentrationPropertyType + ".");
        return;
    }
    // The type and the concentration are both written before the refresh, so the controls are read
    // back from samples that already have both values.
    WriteSampleType(QuantModel::qsStandard);
    VisitSelectedSamples(ConcentrationPropertyType, [value](IProperty* property) {
        if (Intf<QuantModel::IBaseQuantConcProperty> conc = Rtl::Supports<QuantModel::IBaseQuantConcProperty>(property))
            conc->SetConcentration(value);
    });
    refreshDataValues();
}

void TSampleEditorWorkflowQuant::btnAutoStdClick(Rtl::TObject*) {
    TAutoStdVisitor visitor;
    VisitSelectedSamples("Position", [&visitor](IProperty* property) { visitor.VisitPosition(property); });
    // With nothing visited there are no wells to offer, so the parameters are not asked for.
    if (visitor.Positions.empty()) return;
    std::int32_t replicates = 0;
    double initial = 0, dilution = 0;
    // A false result ends the command before any sample has been changed.
    if (!GetAutoStd(visitor.WellTexts(), replicates, initial, dilution)) return;
    // The whole series is computed before the first write. If MakeSeries fails, as it does for
    // replicates of 0 or less, the samples are still as they were.
    visitor.MakeSeries(replicates, initial, dilution);
    WriteSampleType(QuantModel::qsStandard);
    // Each visit finds its entry by the sample's position, so the samples may come in a different
    // order here than when the positions were collected.
    VisitSelectedSamples(BasePanes::ReplicateOfPropertyType,
                         [&visitor](IProperty* property) { visitor.VisitReplicateOf(property); });
    VisitSelectedSamples(ConcentrationPropertyType,
                         [&visitor](IProperty* property) { visitor.VisitConcentration(property); });
    refreshDataValues();
}

void TSampleEditorWorkflowQuant::ShowMessage(const std::string& text) { ViewKit::CUIShowMessage(text, true); }

int TSampleEditorWorkflowQuant::GetDesiredWidth() {
    // Five digits in the edit's own font add a margin that grows with the font. With the widths
    // set in the constructor the remaining terms are 206 + 120 + 160 + 16 = 502, so a text width
    // of 35 gives 537.
    const int text = QFontMetrics(editConcentration->Widget()->font()).horizontalAdvance("00000");
    return text + pnlConcHost->Width() + editConcentration->Width() + btnAutoStd->Width() + 16;
}

} // namespace QuantPanes
