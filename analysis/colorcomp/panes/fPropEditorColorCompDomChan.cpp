/*
 * Offers the dominant channel choices in a property drop-down, taking them from the detection
 * format behind the first edited property and handing them out through GetItems.
 */
#include "analysis/colorcomp/panes/fPropEditorColorCompDomChan.h"

#include "analysis/colorcomp/panes/impColorCompCUI.h"
#include "model/samples/impZDSampleProperty.h"

namespace ColorCompPanes {

using Rtl::Intf;

namespace {
const Rtl::TClassRegistrar RegisterEditor(TPropEditorColorCompDomChan::StaticClass());
}

TPropEditorColorCompDomChan::TPropEditorColorCompDomChan(Rtl::TComponent* owner)
    : BasePanes::TPropEditorDropDown(owner) {
    SetName("PropEditorColorCompDomChan");
}

void TPropEditorColorCompDomChan::refreshControl() {
    if (!Properties().empty())
        if (Intf<BaseModel::ISampleProperty> sample = Rtl::Supports<BaseModel::ISampleProperty>(Properties().front())) {
            BaseModel::IExperimentDataSource* data = sample->GetExpData();
            Intf<BaseModel::IAnlsAndSampleInfo> info = data ? data->GetAnlsAndSampleInfo() : nullptr;
            Intf<BaseModel::IDetectionFormat> format = info ? info->GetDetectionFormat() : nullptr;
            // The choices are replaced before the inherited refresh, so that it finds the new list
            // in GetItems. Without a format the helper receives null.
            FChoices = DominantChannelChoices(format.get());
        }
    BasePanes::TPropEditorDropDown::refreshControl();
}

} // namespace ColorCompPanes
