/*
 * Hands out narrow views of one parameters object and keeps a data store present. Each view is the
 * same TxdpOP cast to another interface, so a value set through the business rules view shows at
 * once in the others.
 */
#include "objectserver/store/xdpOP.h"

#include "objectserver/store/xdmDatabaseStore.h"

namespace Vantor4 {

using Rtl::Intf;

Intf<IxdpEntityOperationalParameters> TxdpOP::EntityParameters() {
    return Intf<IxdpEntityOperationalParameters>(static_cast<IxdpEntityOperationalParameters*>(this));
}

Intf<IxdpLinkOperationalParameters> TxdpOP::LinkParameters() {
    return Intf<IxdpLinkOperationalParameters>(static_cast<IxdpLinkOperationalParameters*>(this));
}

Intf<IxdpXMCOperationalParameters> TxdpOP::XMCParameters() {
    return Intf<IxdpXMCOperationalParameters>(static_cast<IxdpXMCOperationalParameters*>(this));
}

Intf<IxdpDataOperationalParameters> TxdpOP::DataParameters() {
    return Intf<IxdpDataOperationalParameters>(static_cast<IxdpDataOperationalParameters*>(this));
}

void TxdpOP::SetDatabase(ItcDatabase* database) {
    FDatabase = database;
    // Only a missing store is created, so one given earlier through SetDataStore stays in place,
    // and one given later replaces the store made here.
    if (!FDataStore) FDataStore = CoxdmDatabase::CreateInstance(FDatabase.get());
}

void TxdpOP::SetDataStore(IxdmDataStore* dataStore) {
    FDataStore = dataStore;
    if (!FDataStore) FDataStore = CoxdmDatabase::CreateInstance(FDatabase.get());
}

Intf<IxdpBusinessRulesOperationalParameters> CoxdpOP::CreateInstance() {
    return Intf<IxdpBusinessRulesOperationalParameters>(Rtl::New<TxdpOP>());
}

} // namespace Vantor4
