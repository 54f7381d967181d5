// Stand-ins for the command families that are built on other branches, so that this branch links. The entity
// and link, archive, and cookie, tag and query commands replace this file.
#include "objectserver/server/haldCPI.h"

namespace Vantor4 {

void RegisterEntityCommands(TcpiCommandTable&, ItcGLOS*) {}
void RegisterArchiveCommands(TcpiCommandTable&, ItcGLOS*) {}
void RegisterCookieTagQueryCommands(TcpiCommandTable&, ItcGLOS*) {}

} // namespace Vantor4
