// The daemon the server program drives: the only place that names it.
#include "objectserver/program/DaemonPending.h"
#include "objectserver/program/fMain.h"

namespace Vantor4 {

Rtl::Intf<ItcHalvernDaemon> NewHalvernDaemon() { return CoHalvernDaemonPending::CreateInstance(); }

} // namespace Vantor4
