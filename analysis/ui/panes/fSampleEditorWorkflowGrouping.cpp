/*
 * Lets the user give the selected samples a sample type through three radio buttons and a genotype
 * name through an edit. A refresh runs from samples to controls: it asks for the selection's
 * single value by property name and shows it. An edit runs the other way: SetSampleType and
 * DoGenotypeChanged visit the selected samples and write to the properties that support the
 * matching interface. FRefreshing blocks writes while code sets the radios, and FGenotypeChanged
 * lets the text be written only after typing. Descendants must supply the two property names on
 * which these lookups and writes rest.
 */
#include "analysis/ui/panes/fSampleEditorWorkflowGrouping.h"

#include "app/basepanes/bpControls.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"

#include <QFont>
#include <QLineEdit>

namespace AnalysisPanes {

using BaseModel::IPropertyType;
using BaseModel::IPropertyTypeList;
using Rtl::Intf;

namespace {
const Rtl::TClassRegistrar RegisterWorkflow(TSampleEditorWorkflowGrouping::StaticClass());

// The owner and the parent are separate: the pane owns the button, the group box shows it. Left 8
// plus width 136 ends at 144, clear of the genotype panel that starts at 150. With a height of 18,
// the tops 20, 40 and 60 leave a gap of 2 between the buttons.
BasePanes::TRadioButton* NewRadio(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                                  const char* caption, int top) {
    auto* radio = Rtl::New<BasePanes::TRadioButton>(owner);
    radio->SetName(name);
    radio->SetParent(parent);
    radio->SetBounds(8, top, 136, 18);
    radio->SetCaption(caption);
    radio->SetChecked(false);
    return radio;
}
} // namespace

TSampleEditorWorkflowGrouping::TSampleEditorWorkflowGrouping(Rtl::TComponent* owner)
    : BasePanes::TSampleEditorWorkflowCommon(owner) {
    SetBounds(0, 0, 420, 156);
    gbSampleType = Rtl::New<UiKit::TGroupBox>(this);
    gbSampleType->SetName("gbSampleType");
    gbSampleType->SetParent(this);
    gbSampleType->SetBounds(4, 33, 412, 86);
    gbSampleType->SetCaption("Sample type");
    rbSTunknown = NewRadio(this, gbSampleType, "rbSTunknown", "Unknown", 20);
    rbSTunknown->OnClick = [this](Rtl::TObject* s) { rbSTunknownClick(s); };
    rbSTnegative = NewRadio(this, gbSampleType, "rbSTnegative", "Negative control", 40);
    rbSTnegative->OnClick = [this](Rtl::TObject* s) { rbSTnegativeClick(s); };
    rbSTstandard = NewRadio(this, gbSampleType, "rbSTstandard", "Melting standard", 60);
    rbSTstandard->OnClick = [this](Rtl::TObject* s) { rbSTstandardClick(s); };
    pnlGenotypeHost = Rtl::New<UiKit::TPanel>(this);
    pnlGenotypeHost->SetName("pnlGenotypeHost");
    pnlGenotypeHost->SetParent(gbSampleType);
    // Places the genotype fields beside the "Melting standard" radio, the type they belong to: the
    // label's top is 54 + 6 = 60 within the group box, the same as that radio's.
    pnlGenotypeHost->SetBounds(150, 54, 259, 28);
    lblGenotype = Rtl::New<UiKit::TLabel>(this);
    lblGenotype->SetName("lblGenotype");
    lblGenotype->SetParent(pnlGenotypeHost);
    lblGenotype->SetBounds(2, 6, 100, 16);
    lblGenotype->SetCaption("Genotype name");
    editGenotype = Rtl::New<UiKit::TEdit>(this);
    editGenotype->SetName("editGenotype");
    editGenotype->SetParent(pnlGenotypeHost);
    editGenotype->SetBounds(112, 2, 144, 24);
    QFont fixed = editGenotype->Widget()->font();
    // Qt uses the style hint when it finds no font of the requested family, so the edit still
    // tends towards a fixed-pitch font.
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFamily("Monospace");
    editGenotype->Widget()->setFont(fixed);
    // Typing marks the text; leaving the edit or Enter writes it.
    QObject::connect(static_cast<QLineEdit*>(editGenotype->Widget()), &QLineEdit::textEdited, editGenotype->Widget(),
                     [this](const QString&) { editGenotypeChange(editGenotype); });
    editGenotype->OnEditingDone = [this](Rtl::TObject* s) { editGenotypeExit(s); };
    editGenotype->OnKeyUp = [this](Rtl::TObject* s, std::uint16_t& key) { editGenotypeKeyUp(s, key); };
}

// Stands in for an abstract method: the base versions of the two name getters report the class and
// the operation silently and return an empty name instead of raising. Without an installed runtime
// or an error handler nothing is reported, but the caller still gets the empty name.
std::string TSampleEditorWorkflowGrouping::MissingOverride(const char* operation) {
    const std::string message = "Class" + std::string(ClassName()) + " must override " + operation;
    if (BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::IErrorHandler> errors = BaseRuntime::Nelko()->GetErrorHandler())
            errors->SilentError(0, BaseRuntime::NelkoES_Error, message, 0);
    return {};
}

std::string TSampleEditorWorkflowGrouping::GetSampleTypeConstant() { return MissingOverride("GetSampleTypeConstant"); }

std::string TSampleEditorWorkflowGrouping::GetGenotypeConstant() { return MissingOverride("GetGenotypeConstant"); }

// Each step may come back empty (no info, no type list, no such name), and the result is then
// null. Callers therefore test the type before they add it to a list.
Intf<IPropertyType> TSampleEditorWorkflowGrouping::TypeNamed(const std::string& name) {
    Intf<BaseModel::IAnlsAndSampleInfo> info = AnalysisAndSampleInfo();
    Intf<IPropertyTypeList> types = info ? info->GetAvailableSamplePropertyTypes() : nullptr;
    return types ? types->FindByName(name) : nullptr;
}

// The inherited names stay in front; the sample type and then the genotype follow them. The
// getters are virtual, so the names come from the actual family class.
void TSampleEditorWorkflowGrouping::InitWorkflowPropertyTypes(std::vector<std::string>& names) {
    BasePanes::TSampleEditorWorkflowCommon::InitWorkflowPropertyTypes(names);
    names.push_back(GetSampleTypeConstant());
    names.push_back(GetGenotypeConstant());
}

Intf<IPropertyTypeList> TSampleEditorWorkflowGrouping::GetDesiredFilterPropertyTypes() {
    Intf<IPropertyTypeList> list = BasePanes::TSampleEditorWorkflowCommon::GetDesiredFilterPropertyTypes();
    // Position 0 puts the sample type ahead of the inherited filter types. A null list from the
    // base is passed on as null, and an unknown type leaves the list as it was.
    if (list)
        if (Intf<IPropertyType> type = TypeNamed(GetSampleTypeConstant())) list->InsertProperty(type.get(), 0);
    return list;
}

Intf<IPropertyTypeList> TSampleEditorWorkflowGrouping::GetDesiredSelectorPropertyTypes() {
    Intf<IPropertyTypeList> list = BasePanes::TSampleEditorWorkflowCommon::GetDesiredSelectorPropertyTypes();
    // The braced list holds both names for the whole loop, so the reference stays valid. A name
    // that finds no type is skipped without stopping the other.
    if (list)
        for (const std::string& name : {GetSampleTypeConstant(), GetGenotypeConstant()})
            if (Intf<IPropertyType> type = TypeNamed(name)) list->AddPropertyType(type.get());
    return list;
}

Intf<IPropertyTypeList> TSampleEditorWorkflowGrouping::GetDesiredTablePropertyTypes() {
    Intf<IPropertyTypeList> list = BasePanes::TSampleEditorWorkflowCommon::GetDesiredTablePropertyTypes();
    if (list)
        for (const std::string& name : {GetSampleTypeConstant(), GetGenotypeConstant()})
            if (Intf<IPropertyType> type = TypeNamed(name)) list->AddPropertyType(type.get());
    return list;
}

Intf<IPropertyType> TSampleEditorWorkflowGrouping::GetFilterPropertyType() { return TypeNamed(GetSampleTypeConstant()); }

// Rights are applied to the group box and to its input controls one by one; the genotype edit also
// becomes read-only when the user may not edit.
void TSampleEditorWorkflowGrouping::RightsChanged() {
    BasePanes::TSampleEditorWorkflowCommon::RightsChanged();
    gbSampleType->SetEnabled(EditAll());
    for (BasePanes::TRadioButton* radio : {rbSTunknown, rbSTnegative, rbSTstandard}) radio->SetEnabled(EditAll());
    editGenotype->SetEnabled(EditAll());
    editGenotype->SetReadOnly(!EditAll());
}

void TSampleEditorWorkflowGrouping::refreshDataValues() {
    BasePanes::TSampleEditorWorkflowCommon::refreshDataValues();
    RefreshSampleTypes();
    RefreshGenotype();
}

// Clears all three radios first, so a selection whose value matches no caption ends with none
// checked rather than with the previous choice. The flag is up during this because a click event
// raised by SetChecked would otherwise write to the samples.
void TSampleEditorWorkflowGrouping::RefreshSampleTypes() {
    FRefreshing = true;
    for (BasePanes::TRadioButton* radio : {rbSTunknown, rbSTnegative, rbSTstandard}) radio->SetChecked(false);
    FRefreshing = false;
    DoRefreshSampleType(FindSingleUniqueSelectedValue(GetSampleTypeConstant()));
}

// Finds the radio by comparing the value with the captions, so a caption is also a key: changing
// "Negative control" on the button alone would stop samples with that value from being shown. The
// method raises FRefreshing itself, as its caller has already lowered it.
void TSampleEditorWorkflowGrouping::DoRefreshSampleType(const std::string& sampleType) {
    for (BasePanes::TRadioButton* radio : {rbSTunknown, rbSTnegative, rbSTstandard})
        if (Rtl::SameText(sampleType, radio->Caption())) {
            FRefreshing = true;
            radio->SetChecked(true);
            FRefreshing = false;
            return;
        }
}

// Only the melting standard carries a genotype name here; "Unknown", "Negative control" or an
// empty value gives false. Descendants can widen the rule by overriding this.
bool TSampleEditorWorkflowGrouping::IsGenotypeEnabled(const std::string& sampleType) {
    return Rtl::SameText(sampleType, rbSTstandard->Caption());
}

void TSampleEditorWorkflowGrouping::checkGenotypeEnabled() {
    const bool enabled = IsGenotypeEnabled(FindSingleUniqueSelectedValue(GetSampleTypeConstant()));
    lblGenotype->SetEnabled(enabled);
    editGenotype->SetEnabled(enabled);
}

void TSampleEditorWorkflowGrouping::RefreshGenotype() {
    editGenotype->SetText(FindSingleUniqueSelectedValue(GetGenotypeConstant()));
    // The text now comes from the samples, not from the user, so there is nothing to write back.
    // Clearing the flag after SetText holds even if setting the text had marked it as changed.
    FGenotypeChanged = false;
    checkGenotypeEnabled();
}

void TSampleEditorWorkflowGrouping::SetSampleType(AnalysisModel::TGroupingSampleType value) {
    // A radio set by a refresh may arrive here through its click handler; it must not turn the
    // displayed value into an edit of the samples.
    if (FRefreshing) return;
    // Remembers the last type set through this method; a refresh of the radios does not touch it.
    FSampleType = value;
    VisitSelectedSamples(GetSampleTypeConstant(), [value](BaseModel::IProperty* property) {
        // Properties without the sample type interface are passed over, so only those that support
        // it are written.
        if (Intf<AnalysisModel::IGroupingSampleTypeProperty> type =
                Rtl::Supports<AnalysisModel::IGroupingSampleTypeProperty>(property))
            type->SetSampleType(value);
    });
    // Reads the type back from the selection instead of using the value just passed, so the
    // genotype fields follow what the samples now hold. After a click on "Melting standard" that
    // took effect they are enabled, after "Unknown" disabled.
    checkGenotypeEnabled();
}

// Enter and the end of editing both lead here. Whichever comes first writes the text and lowers
// the flag, so the second returns at once and the samples are not written twice.
void TSampleEditorWorkflowGrouping::DoGenotypeChanged() {
    if (!FGenotypeChanged) return;
    // The copy is taken before the visit, so every visited sample gets the same text even if a
    // change notification refreshes the edit meanwhile.
    const std::string text = editGenotype->Text();
    try {
        VisitSelectedSamples(GetGenotypeConstant(), [&text](BaseModel::IProperty* property) {
            if (Intf<AnalysisModel::IGenotypeSampleProperty> genotype =
                    Rtl::Supports<AnalysisModel::IGenotypeSampleProperty>(property))
                genotype->SetText(text);
        });
    } catch (...) {
        // A failed write also lowers the flag; otherwise leaving the edit after the error would
        // repeat the same write. The exception still reaches the caller, and new typing raises the
        // flag again.
        FGenotypeChanged = false;
        throw;
    }
    FGenotypeChanged = false;
}

void TSampleEditorWorkflowGrouping::editGenotypeKeyUp(Rtl::TObject*, std::uint16_t& key) {
    if (key == 13) DoGenotypeChanged();
}

} // namespace AnalysisPanes
