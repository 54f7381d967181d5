/*
 * Passes the class names of the date field and the table to the caller's callback for one palette
 * page.
 */
#include "service/packs/cxfields/CXExtOrpheusReg.h"

#include "service/packs/cxfields/CXOvcPictureFields.h"
#include "service/packs/cxfields/CXOvcTable.h"

namespace CXFields {

void Register(const TRegisterComponents& registerComponents) {
    registerComponents(PalettePage, {TCXDateEdit::StaticClass().Name, TCXOvcTable::StaticClass().Name});
}

} // namespace CXFields
