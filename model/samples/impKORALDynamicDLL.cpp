/*
 * Both failure hooks of the run-time library loader throw EMatLabExpModel with the message
 * unchanged.
 */
#include "model/samples/impKORALDynamicDLL.h"

namespace BaseModel {

void TKoralDynamicDLL::RaiseLoadError(const std::string& message) { throw EMatLabExpModel(message); }
void TKoralDynamicDLL::RaiseProcError(const std::string& message) { throw EMatLabExpModel(message); }

} // namespace BaseModel
