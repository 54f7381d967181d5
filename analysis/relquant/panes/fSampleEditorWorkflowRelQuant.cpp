/*
 * Extends the quantification workflow of the sample editor with a gene target box for the selected
 * samples: target name, efficiency and the kind of target. The refresh methods load the
 * selection's value into the controls, and the entry handlers and SetTargetType write back through
 * VisitSelectedSamples. A changed flag for each text field keeps refreshes and mere focus changes
 * from writing. The property lists of the base workflow are reshaped as well: the quant sample
 * type drops out, and the combined column and target name come in.
 */
#include "analysis/relquant/panes/fSampleEditorWorkflowRelQuant.h"

#include "analysis/relquant/model/impRelQuantProperties.h"
#include "app/basepanes/bpControls.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/Controls.h"

#include <QLineEdit>

namespace RelQuantPanes {

using BaseModel::IProperty;
using BaseModel::IPropertyType;
using BaseModel::IPropertyTypeList;
using RelQuantModel::TRelQuantDataType;
using Rtl::Intf;

namespace {
const Rtl::TClassRegistrar RegisterWorkflow(TSampleEditorWorkflowRelQuant::StaticClass());

// One efficiency transfer at a time over all workflows: writing the property refreshes the sample editor, which
// can end the edit of another workflow showing the same samples.
bool EfficiencyTransferRunning = false;

template <class T>
T* NewControl(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, int left, int top, int width,
              int height) {
    auto* control = Rtl::New<T>(owner);
    control->SetName(name);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

// Typing marks the edit; Enter on key release or leaving it applies the text.
void WireEdit(UiKit::TEdit* edit, bool& typed, std::function<void()> apply) {
    // Qt emits textEdited for user input but not for setText, so filling the field from a refresh
    // does not mark it. The flag is captured by reference and must live as long as the edit's
    // widget.
    QObject::connect(static_cast<QLineEdit*>(edit->Widget()), &QLineEdit::textEdited, edit->Widget(),
                     [&typed](const QString&) { typed = true; });
    // One entry can trigger both handlers, Enter first and then leaving the field. The second call
    // does nothing, because the refresh after the first has cleared the flag.
    edit->OnEditingDone = [apply](Rtl::TObject*) { apply(); };
    edit->OnKeyUp = [apply](Rtl::TObject*, std::uint16_t& key) {
        if (key == 13) apply();
    };
}
} // namespace

TSampleEditorWorkflowRelQuant::TSampleEditorWorkflowRelQuant(Rtl::TComponent* owner)
    : QuantPanes::TSampleEditorWorkflowQuant(owner) {
    SetBounds(0, 0, 420, 280);
    pnlRelQuantHost = NewControl<UiKit::TPanel>(this, this, "pnlRelQuantHost", 0, 140, 420, 100);
    gbGeneTarget = NewControl<UiKit::TGroupBox>(this, pnlRelQuantHost, "gbGeneTarget", 4, 0, 412, 96);
    gbGeneTarget->SetCaption("Gene target");
    lblTargetName = NewControl<UiKit::TLabel>(this, gbGeneTarget, "lblTargetName", 8, 20, 80, 16);
    lblTargetName->SetCaption("Target name");
    editTargetName = NewControl<UiKit::TEdit>(this, gbGeneTarget, "editTargetName", 92, 18, 180, 24);
    lblEfficiency = NewControl<UiKit::TLabel>(this, gbGeneTarget, "lblEfficiency", 8, 52, 80, 16);
    lblEfficiency->SetCaption("Eff");
    editEfficiency = NewControl<UiKit::TEdit>(this, gbGeneTarget, "editEfficiency", 92, 50, 80, 24);
    tbTarget = NewControl<BasePanes::TRadioButton>(this, gbGeneTarget, "tbTarget", 284, 18, 120, 18);
    tbTarget->SetCaption("Target");
    rbReference = NewControl<BasePanes::TRadioButton>(this, gbGeneTarget, "rbReference", 284, 42, 120, 18);
    rbReference->SetCaption("Reference");
    rbUnassigned = NewControl<BasePanes::TRadioButton>(this, gbGeneTarget, "rbUnassigned", 284, 66, 120, 18);
    rbUnassigned->SetCaption("Unassigned");
    // Paired by index with TypeButtons(), so both must keep the order target, reference,
    // unassigned. Each handler captures its type by value since this array ends with the
    // constructor.
    const TRelQuantDataType types[] = {RelQuantModel::dtTarget, RelQuantModel::dtReference, RelQuantModel::dtNone};
    const std::vector<BasePanes::TRadioButton*> buttons = TypeButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->SetChecked(false);
        buttons[i]->OnClick = [this, type = types[i]](Rtl::TObject*) { SetTargetType(type); };
    }
    WireEdit(editTargetName, FTargetNameChanged, [this] { DoTargetNameEntered(); });
    WireEdit(editEfficiency, FEfficiencyChanged, [this] { DoEfficiencyEntered(); });
}

// Looks among the sample properties first and then the sample channel properties, so a name found
// in both resolves to the former. Null means no schema or no such name.
Intf<IPropertyType> SchemaSampleType(const std::string& name) {
    Intf<BaseModel::IEMSchema> schema = BaseModel::intDUDuvModelSvc::ExpModelSchema();
    if (!schema) return nullptr;
    for (Intf<IPropertyTypeList> types : {schema->GetSampleProperties(), schema->GetSampleChannelProperties()})
        if (Intf<IPropertyType> type = types ? types->FindByName(name) : nullptr) return type;
    return nullptr;
}

// Places a directly ahead of b by number and makes sure the list holds both. The numbers are set
// on the types found in the schema, not just for this list, and repeating the call gives the same
// result because b keeps its own. If either type is missing or is not a sample property type,
// nothing changes, the list included.
void TSampleEditorWorkflowRelQuant::OrderBefore(IPropertyTypeList* list, const std::string& a, const std::string& b) {
    Intf<IPropertyType> first = SchemaSampleType(a), second = SchemaSampleType(b);
    Intf<BaseModel::ISamplePropertyType> before = first ? Rtl::Supports<BaseModel::ISamplePropertyType>(first) : nullptr;
    Intf<BaseModel::ISamplePropertyType> after = second ? Rtl::Supports<BaseModel::ISamplePropertyType>(second) : nullptr;
    if (!before || !after) return;
    // If b has order 5, a gets 4. An order of 0 is left out because 0 - 1 would wrap to 255 in the
    // 8-bit value and send a to the far end.
    if (after->GetTableOrder() != 0) before->SetTableOrder(static_cast<std::uint8_t>(after->GetTableOrder() - 1));
    if (after->GetSelectorOrder() != 0)
        before->SetSelectorOrder(static_cast<std::uint8_t>(after->GetSelectorOrder() - 1));
    // The check by name keeps a type the base workflow already supplied from being added twice.
    for (IPropertyType* type : {first.get(), second.get()})
        if (!list->FindByName(type->GetName())) list->AddPropertyType(type);
}

// The step shared by the selector and table lists; the list must not be null, which both callers
// check beforehand.
void TSampleEditorWorkflowRelQuant::Adjust(IPropertyTypeList* list) {
    list->DeleteProperty(QuantPanes::QuantSampleTypePropertyType);
    OrderBefore(list, RelQuantModel::CombinedColumnName, QuantPanes::ConcentrationPropertyType);
}

// The base class has to fill the names first, since the erase removes an entry that may come from
// there.
void TSampleEditorWorkflowRelQuant::InitWorkflowPropertyTypes(std::vector<std::string>& names) {
    QuantPanes::TSampleEditorWorkflowQuant::InitWorkflowPropertyTypes(names);
    std::erase(names, std::string(QuantPanes::QuantSampleTypePropertyType));
    names.insert(names.end(), {RelQuantModel::CombinedColumnName, TargetNamePropertyName, EfficiencyPropertyName});
}

Intf<IPropertyType> TSampleEditorWorkflowRelQuant::GetFilterPropertyType() {
    return SchemaSampleType(RelQuantModel::CombinedColumnName);
}

// Reworks the base class list, or hands back null if there is none.
Intf<IPropertyTypeList> TSampleEditorWorkflowRelQuant::GetDesiredFilterPropertyTypes() {
    Intf<IPropertyTypeList> list = QuantPanes::TSampleEditorWorkflowQuant::GetDesiredFilterPropertyTypes();
    if (!list) return list;
    list->DeleteProperty(QuantPanes::QuantSampleTypePropertyType);
    if (Intf<IPropertyType> combined = SchemaSampleType(RelQuantModel::CombinedColumnName)) list->InsertProperty(combined.get(), 0);
    // The name goes in ahead of the last entry. With two base entries and the combined column in
    // front the count is 3, so it is inserted at index 2. An empty list uses 0 instead of -1.
    if (Intf<IPropertyType> name = SchemaSampleType(TargetNamePropertyName))
        list->InsertProperty(name.get(), list->GetCount() > 0 ? list->GetCount() - 1 : 0);
    return list;
}

Intf<IPropertyTypeList> TSampleEditorWorkflowRelQuant::GetDesiredSelectorPropertyTypes() {
    Intf<IPropertyTypeList> list = QuantPanes::TSampleEditorWorkflowQuant::GetDesiredSelectorPropertyTypes();
    if (!list) return list;
    Adjust(list.get());
    if (Intf<IPropertyType> name = SchemaSampleType(TargetNamePropertyName)) list->AddPropertyType(name.get());
    return list;
}

Intf<IPropertyTypeList> TSampleEditorWorkflowRelQuant::GetDesiredTablePropertyTypes() {
    Intf<IPropertyTypeList> list = QuantPanes::TSampleEditorWorkflowQuant::GetDesiredTablePropertyTypes();
    if (!list) return list;
    Adjust(list.get());
    // Adds whichever of the two columns is missing and numbers the target name one below the
    // efficiency.
    OrderBefore(list.get(), TargetNamePropertyName, EfficiencyPropertyName);
    return list;
}

// The radio buttons get no call of their own; only the group box around them is switched, while
// the edits are also made read-only.
void TSampleEditorWorkflowRelQuant::RightsChanged() {
    QuantPanes::TSampleEditorWorkflowQuant::RightsChanged();
    const bool may = MayEdit();
    gbGeneTarget->SetEnabled(may);
    for (UiKit::TEdit* edit : {editTargetName, editEfficiency}) {
        edit->SetEnabled(may);
        edit->SetReadOnly(!may);
    }
}

// Each refresh overwrites text that was typed but not yet applied and clears its changed flag.
void TSampleEditorWorkflowRelQuant::refreshDataValues() {
    QuantPanes::TSampleEditorWorkflowQuant::refreshDataValues();
    RefreshTargetName();
    RefreshTargetType();
    RefreshEfficiency();
}

void TSampleEditorWorkflowRelQuant::RefreshTargetName() {
    editTargetName->SetText(FindSingleUniqueSelectedValue(TargetNamePropertyName));
    FTargetNameChanged = false;
}

void TSampleEditorWorkflowRelQuant::RefreshEfficiency() {
    editEfficiency->SetText(FindSingleUniqueSelectedValue(EfficiencyPropertyName));
    FEfficiencyChanged = false;
}

// The stored type is matched to a button by its caption, ignoring case, so the captions must stay
// equal to the texts the property yields. An empty value leaves all three unchecked.
void TSampleEditorWorkflowRelQuant::RefreshTargetType() {
    const std::string common = FindSingleUniqueSelectedValue(TargetTypePropertyName);
    for (BasePanes::TRadioButton* button : TypeButtons())
        button->SetChecked(!common.empty() && Rtl::SameText(common, button->Caption()));
}

// Writes the name to the selected samples, an empty one included, then reads it back, which also
// clears the flag.
void TSampleEditorWorkflowRelQuant::DoTargetNameEntered() {
    if (!FTargetNameChanged) return;
    const std::string name = editTargetName->Text();
    VisitSelectedSamples(TargetNamePropertyName, [&name](IProperty* property) { property->SetAsString(name); });
    RefreshTargetName();
}

// Returns at once while another transfer is running, since the refresh set off by a write can end
// an edit and call this again.
void TSampleEditorWorkflowRelQuant::DoEfficiencyEntered() {
    if (EfficiencyTransferRunning || !FEfficiencyChanged) return;
    EfficiencyTransferRunning = true;
    try {
        double value = 0;
        // Text that is not a number writes nothing, and the refresh below puts the stored value
        // back into the field.
        if (Rtl::TryStrToFloat(editEfficiency->Text(), value)) {
            FEfficiency = value;
            VisitSelectedSamples(EfficiencyPropertyName, [value](IProperty* property) {
                // Properties without the efficiency interface are passed over.
                if (Intf<RelQuantModel::IRelQuantEfficiencyProperty> efficiency =
                        Rtl::Supports<RelQuantModel::IRelQuantEfficiencyProperty>(property))
                    efficiency->SetEfficiency(value);
            });
        }
        RefreshEfficiency();
    } catch (...) {
        // The flag is shared by all workflows, so leaving it set after an exception would block
        // every later efficiency entry.
        EfficiencyTransferRunning = false;
        throw;
    }
    EfficiencyTransferRunning = false;
}

// Applies on the click itself, with no changed flag, and passes over properties that do not
// support the target type interface.
void TSampleEditorWorkflowRelQuant::SetTargetType(TRelQuantDataType value) {
    FTargetType = value;
    VisitSelectedSamples(TargetTypePropertyName, [value](IProperty* property) {
        if (Intf<RelQuantModel::IRelQuantTargetTypeProperty> type =
                Rtl::Supports<RelQuantModel::IRelQuantTargetTypeProperty>(property))
            type->SetTargetType(value);
    });
}

} // namespace RelQuantPanes
