#pragma once
// The column types that come with the user-defined analysis: "String", free-form characters.

#include "analysis/userdef/impUsrDefAnalysis.h"

namespace UserDefModel {

class TUsrDefColString : public TUserDefinedColumn {
    TN_CLASS(TUsrDefColString, TUserDefinedColumn)
};

namespace impUsrDefColTypes {
void RegisterColumnTypes(IUserDefinedColumnTypes* types);
void UnregisterColumnTypes(IUserDefinedColumnTypes* types);
} // namespace impUsrDefColTypes

} // namespace UserDefModel
