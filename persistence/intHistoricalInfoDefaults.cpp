// The history operations beyond AddRevision: only the model's revision history answers them.

#include "persistence/intZDDatabase.h"

using namespace BaseRuntime;

namespace BaseStore {

namespace {
[[noreturn]] void NotOffered(const char* operation) {
    throw EPersistenceMgr(NelkoFmt, "%s is not offered by this object.", {std::string(operation)}, 1800,
                          NelkoES_Warning);
}
} // namespace

Rtl::Intf<IEMRoot> IHistoricalInfo::GetObjects(std::int32_t) { NotOffered("IHistoricalInfo.GetObjects"); }
Rtl::Intf<IPersistenceCapable> IHistoricalInfo::GetParent() { NotOffered("IHistoricalInfo.GetParent"); }
bool IHistoricalInfo::GetRevisionsComplete() { NotOffered("IHistoricalInfo.GetRevisionsComplete"); }
Rtl::Intf<IRevisionList> IHistoricalInfo::GetRevisions() { NotOffered("IHistoricalInfo.GetRevisions"); }
void IHistoricalInfo::SetParent(IPersistenceCapable*) { NotOffered("IHistoricalInfo.SetParent"); }
void IHistoricalInfo::SetRevisionsComplete(bool) { NotOffered("IHistoricalInfo.SetRevisionsComplete"); }
std::string IHistoricalInfo::GetHistoryName() { NotOffered("IHistoricalInfo.GetHistoryName"); }

} // namespace BaseStore
