// The daemon the server program drives: the only place that names it.
#include "objectserver/program/fMain.h"
#include "objectserver/server/haldDaemon.h"

namespace Vantor4 {

Rtl::Intf<ItcHalvernDaemon> NewHalvernDaemon() { return CoHalvernDaemon::CreateInstance(); }

} // namespace Vantor4
