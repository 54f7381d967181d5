#pragma once
// Form and string preferences: a preference holding a list of strings, the per-user container of the windows'
// form properties, and the form property of one window (bounds, window state, split panels).

#include "app/impZDUserProperty.h"
#include "model/intAppPropertyContracts.h"

namespace BaseAppViews {

// The user's container of form properties: its children are the form properties.
class TZDFormsProperty : public BaseModel::TAppProperty, public BaseModel::IZDFormsProperty {
    TN_CLASS(TZDFormsProperty, BaseModel::TAppProperty, BaseModel::IZDFormsProperty)
    TN_FORWARD_IAPPPROPERTY(BaseModel::TAppProperty)
};

} // namespace BaseAppViews
