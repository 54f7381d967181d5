#pragma once
// Run error information of the carousel family: declared interfaces that no part of the system implements yet,
// and the routine that would turn a run's errors into a text.

#include "model/intRun.h"
#include "foundation/base/objects/QblDataList.h"

#include <string>

namespace TNModel {

struct ITempErrorInfo : Rtl::IInterface {
    TN_INTERFACE(ITempErrorInfo, "{6A1C0E52-7B43-4D18-9F0A-2E5B8C7D1F01}");
};
struct IMissingAcqInfo : Rtl::IInterface {
    TN_INTERFACE(IMissingAcqInfo, "{6A1C0E52-7B43-4D18-9F0A-2E5B8C7D1F02}");
};
struct ISampleErrorInfo : Rtl::IInterface {
    TN_INTERFACE(ISampleErrorInfo, "{6A1C0E52-7B43-4D18-9F0A-2E5B8C7D1F03}");
};

namespace impTNRunErrors {
// Sets text to the empty text; neither the run nor the list is read.
void ParseRunErrors(BaseModel::IBaseRun* run, BaseRuntime::IQblInterfaceList* errors, std::string& text);
} // namespace impTNRunErrors

} // namespace TNModel
