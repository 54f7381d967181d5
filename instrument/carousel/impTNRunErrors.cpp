/*
 * Empties the caller's text, so whatever it held before is lost.
 */
#include "instrument/carousel/impTNRunErrors.h"

namespace TNModel::impTNRunErrors {

void ParseRunErrors(BaseModel::IBaseRun*, BaseRuntime::IQblInterfaceList*, std::string& text) { text.clear(); }

} // namespace TNModel::impTNRunErrors
