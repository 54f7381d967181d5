/*
 * Adds a dominant channel selector to the common sample editor page and writes the chosen text to
 * the selected samples. The model drives the combo box through the refresh methods, and the user
 * drives the model through cbDomChannelChange. FFilling separates the two directions: it is set
 * while code changes the combo box, so a refresh is not taken for a user's choice. The property
 * type lookup is shared by the table, selector and filter lists.
 */
#include "analysis/colorcomp/panes/fSampleEditorWorkflowColorComp.h"

#include "analysis/colorcomp/panes/impColorCompCUI.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/viewkit/CUIControls.h"

namespace ColorCompPanes {

using BaseModel::IPropertyType;
using BaseModel::IPropertyTypeList;
using Rtl::Intf;

namespace {
const Rtl::TClassRegistrar RegisterWorkflowClass(TSampleEditorWorkflowColorComp::StaticClass());
}

TSampleEditorWorkflowColorComp::TSampleEditorWorkflowColorComp(Rtl::TComponent* owner)
    : BasePanes::TSampleEditorWorkflowCommon(owner) {
    SetBounds(0, 0, 420, 96);
    lblDomChannel = Rtl::New<UiKit::TLabel>(this);
    lblDomChannel->SetName("lblDomChannel");
    lblDomChannel->SetParent(this);
    lblDomChannel->SetBounds(8, 40, 124, 18);
    lblDomChannel->SetCaption("Dominant Channel");
    cbDomChannel = Rtl::New<ViewKit::TComboBox>(this);
    cbDomChannel->SetName("cbDomChannel");
    cbDomChannel->SetParent(this);
    cbDomChannel->SetBounds(136, 36, 180, 24);
    // The test of FFilling keeps a programmatic selection from being written back to the samples.
    cbDomChannel->OnChange = [this](Rtl::TObject* sender) {
        if (!FFilling) cbDomChannelChange(sender);
    };
}

// Yields null when there is no analysis info, no type list or no such property; the callers then
// leave their lists as inherited.
Intf<IPropertyType> TSampleEditorWorkflowColorComp::DominantType() {
    Intf<BaseModel::IAnlsAndSampleInfo> info = AnalysisAndSampleInfo();
    Intf<IPropertyTypeList> types = info ? info->GetAvailableSamplePropertyTypes() : nullptr;
    return types ? types->FindByName(DominantChannelProperty) : nullptr;
}

void TSampleEditorWorkflowColorComp::InitWorkflowPropertyTypes(std::vector<std::string>& names) {
    BasePanes::TSampleEditorWorkflowCommon::InitWorkflowPropertyTypes(names);
    names.emplace_back(DominantChannelProperty);
}

Intf<IPropertyTypeList> TSampleEditorWorkflowColorComp::GetDesiredTablePropertyTypes() {
    Intf<IPropertyTypeList> list = BasePanes::TSampleEditorWorkflowCommon::GetDesiredTablePropertyTypes();
    if (list)
        if (Intf<IPropertyType> type = DominantType()) list->AddPropertyType(type.get());
    return list;
}

Intf<IPropertyTypeList> TSampleEditorWorkflowColorComp::GetDesiredSelectorPropertyTypes() {
    Intf<IPropertyTypeList> list = BasePanes::TSampleEditorWorkflowCommon::GetDesiredSelectorPropertyTypes();
    if (list)
        if (Intf<IPropertyType> type = DominantType()) list->AddPropertyType(type.get());
    return list;
}

Intf<IPropertyTypeList> TSampleEditorWorkflowColorComp::GetDesiredFilterPropertyTypes() {
    Intf<IPropertyTypeList> list = BasePanes::TSampleEditorWorkflowCommon::GetDesiredFilterPropertyTypes();
    // The dominant channel goes in at position 0, ahead of the inherited filter types, whereas the
    // table and selector lists get it through AddPropertyType.
    if (list)
        if (Intf<IPropertyType> type = DominantType()) list->InsertProperty(type.get(), 0);
    return list;
}

Intf<IPropertyType> TSampleEditorWorkflowColorComp::GetFilterPropertyType() { return DominantType(); }

void TSampleEditorWorkflowColorComp::AnalysisAndSampleInfoChanged() {
    BasePanes::TSampleEditorWorkflowCommon::AnalysisAndSampleInfoChanged();
    refreshDominantChannelSelector();
}

void TSampleEditorWorkflowColorComp::refreshDominantChannelSelector() {
    // The text is remembered rather than the index, because the same channel may stand at another
    // index once the list is rebuilt for a new format.
    const std::string previous = cbDomChannel->Text();
    Intf<BaseModel::IAnlsAndSampleInfo> info = AnalysisAndSampleInfo();
    Intf<BaseModel::IDetectionFormat> format = info ? info->GetDetectionFormat() : nullptr;
    FFilling = true;
    cbDomChannel->Clear();
    for (const std::string& item : DominantChannelChoices(format.get())) cbDomChannel->AddItem(item);
    cbDomChannel->SetItemIndex(previous.empty() ? -1 : cbDomChannel->IndexOf(previous));
    FFilling = false;
}

void TSampleEditorWorkflowColorComp::refreshDataDomChan() {
    // An empty result means there is no single value to show, so the selection is cleared instead
    // of displaying one sample's channel for all.
    const std::string common = FindSingleUniqueSelectedValue(DominantChannelProperty);
    FFilling = true;
    cbDomChannel->SetItemIndex(common.empty() ? -1 : cbDomChannel->IndexOf(common));
    FFilling = false;
}

void TSampleEditorWorkflowColorComp::refreshDataValues() {
    BasePanes::TSampleEditorWorkflowCommon::refreshDataValues();
    // The list is refilled first, since refreshDataDomChan finds the common value by its index
    // among the items; its selection then replaces the one kept from before.
    refreshDominantChannelSelector();
    refreshDataDomChan();
}

void TSampleEditorWorkflowColorComp::cbDomChannelChange(Rtl::TObject*) {
    // Without a selected item there is no text to assign, so the samples stay untouched.
    if (cbDomChannel->ItemIndex() < 0) return;
    // The text is copied before the visit, so each sample receives the same value even if setting
    // a property leads to a refresh that alters the combo box.
    FChosen = cbDomChannel->Text();
    VisitSelectedSamples(DominantChannelProperty, [this](BaseModel::IProperty* property) {
        if (property) property->SetAsString(FChosen);
    });
    // Reads the value back from the samples, so the combo box shows what they now hold.
    refreshDataDomChan();
}

void TSampleEditorWorkflowColorComp::RightsChanged() {
    BasePanes::TSampleEditorWorkflowCommon::RightsChanged();
    cbDomChannel->SetEnabled(EditAll());
}

} // namespace ColorCompPanes
