/*
 * Ties a connection's transaction to a C++ scope: the constructor starts one unless one is already
 * running, and Commit, Rollback or the destructor ends it through the scope that owns it.
 */
#include "objectserver/store/tcDatabaseExtra.h"

namespace Vantor4 {

TtcTransaction::TtcTransaction(ItcDatabase* database) {
    Rtl::Intf<ItcDatabaseTransaction> tx = Rtl::Supports<ItcDatabaseTransaction>(database);
    if (!tx || !database->GetConnected() || tx->InTransaction()) return;
    tx->StartTransaction();
    FTransaction = tx;
}

TtcTransaction::~TtcTransaction() {
    try {
        Rollback();
    } catch (...) {
        // The engine undoes an unfinished transaction anyway when the connection ends.
    }
}

void TtcTransaction::Commit() {
    if (!FTransaction) return;
    Rtl::Intf<ItcDatabaseTransaction> tx = std::move(FTransaction);
    tx->CommitTransaction();
}

void TtcTransaction::Rollback() {
    if (!FTransaction) return;
    // Moving the owner out first leaves the destructor nothing to roll back again.
    Rtl::Intf<ItcDatabaseTransaction> tx = std::move(FTransaction);
    tx->Rollback();
}

} // namespace Vantor4
