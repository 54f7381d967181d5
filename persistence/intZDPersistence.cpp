#include "persistence/intZDPersistence.h"

using namespace BaseRuntime;

namespace BaseStore::intZDPersistence {

Rtl::Intf<IBasePersistenceCapable> AsBasePersistenceCapable(Rtl::IInterface* obj) {
    if (!obj)
        throw EpmUnassigned("Attempted to pass unassigned object to the AsPersistenceCapable method!", 1802,
                            NelkoES_Warning);
    Rtl::Intf<IBasePersistenceCapable> result = Rtl::Supports<IBasePersistenceCapable>(obj);
    if (!result)
        throw EpmNotPersistenceCapable("Object does not implement the IPersistenceCapable interface!", 1801,
                                       NelkoES_Warning);
    return result;
}

Rtl::Intf<IPersistenceCapable> AsPersistenceCapable(Rtl::IInterface* obj) {
    if (!obj)
        throw EpmUnassigned("Attempted to pass unassigned object to the AsPersistenceCapable method!", 1804,
                            NelkoES_Warning);
    Rtl::Intf<IPersistenceCapable> result = Rtl::Supports<IPersistenceCapable>(obj);
    if (!result)
        throw EpmNotPersistenceCapable("Object does not implement the IPersistenceCapable interface!", 1803,
                                       NelkoES_Warning);
    return result;
}

Rtl::Intf<IFSCapable> AsFSCapable(Rtl::IInterface* obj) {
    if (!obj)
        throw EpmUnassigned("Attempted to pass unassigned object to the AsFSCapable method!", 1807, NelkoES_Warning);
    Rtl::Intf<IFSCapable> result = Rtl::Supports<IFSCapable>(obj);
    if (!result)
        throw EpmNotFSCapable("Object does not implement the IFSCapable interface!", 1806, NelkoES_Warning);
    return result;
}

bool HasActiveLock(TLockStateSet set) {
    return set.Contains(lsActiveRead) || set.Contains(lsActiveWrite) || set.Contains(lsActiveExclusive);
}

bool HasOtherLock(TLockStateSet set) {
    return set.Contains(lsOtherRead) || set.Contains(lsOtherWrite) || set.Contains(lsOtherExclusive);
}

TLockStateSet LockInfoToLockStateSet(ILockInfo* info) {
    TLockStateSet result;
    if (!info) return result;
    TLockModeSet all = info->GetAllLocks();
    if (info->GetLockCount() > 0) {
        switch (info->GetLockMode()) {
        case lmRead:
            result.Include(lsActiveRead);
            if (all.Contains(lmWrite)) result.Include(lsOtherWrite);
            break;
        case lmWrite:
            result.Include(lsActiveWrite);
            if (all.Contains(lmRead)) result.Include(lsOtherRead);
            break;
        case lmExclusive:
            result.Include(lsActiveExclusive);
            break;
        }
        return result;
    }
    if (all.Contains(lmRead)) result.Include(lsOtherRead);
    if (all.Contains(lmWrite)) result.Include(lsOtherWrite);
    if (all.Contains(lmExclusive)) result.Include(lsOtherExclusive);
    return result;
}

std::string LMNames(TLockMode mode) { return Rtl::GetEnumName(Rtl::TypeInfo<TLockMode>(), mode); }
std::string LSNames(TLockState state) { return Rtl::GetEnumName(Rtl::TypeInfo<TLockState>(), state); }

} // namespace BaseStore::intZDPersistence
