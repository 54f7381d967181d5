// The history operations beyond AddRevision, and the template operations beyond ApplyTo: only the model's own
// classes answer them.

#include "persistence/intZDDatabase.h"

using namespace BaseRuntime;

namespace BaseStore {

namespace {
// Because it is marked as never returning, the functions below that have a result type need no
// return statement. The operation text replaces %s, so GetNotes yields "IEMTemplate.GetNotes is
// not offered by this object."
[[noreturn]] void NotOffered(const char* operation) {
    throw EPersistenceMgr(NelkoFmt, "%s is not offered by this object.", {std::string(operation)}, 1800,
                          NelkoES_Warning);
}
} // namespace

// These bodies run for a class that does not override the operation, so such a class can still be
// created and fails only when the call is made. The operation texts are written by hand and must
// be changed along with a method's name.
Rtl::Intf<IEMRoot> IHistoricalInfo::GetObjects(std::int32_t) { NotOffered("IHistoricalInfo.GetObjects"); }
Rtl::Intf<IPersistenceCapable> IHistoricalInfo::GetParent() { NotOffered("IHistoricalInfo.GetParent"); }
bool IHistoricalInfo::GetRevisionsComplete() { NotOffered("IHistoricalInfo.GetRevisionsComplete"); }
Rtl::Intf<IRevisionList> IHistoricalInfo::GetRevisions() { NotOffered("IHistoricalInfo.GetRevisions"); }
// Setters raise as well, so a caller never takes a discarded value for a stored one.
void IHistoricalInfo::SetParent(IPersistenceCapable*) { NotOffered("IHistoricalInfo.SetParent"); }
void IHistoricalInfo::SetRevisionsComplete(bool) { NotOffered("IHistoricalInfo.SetRevisionsComplete"); }
std::string IHistoricalInfo::GetHistoryName() { NotOffered("IHistoricalInfo.GetHistoryName"); }

// The template operations follow the same pattern; their parameters stay unnamed because the call
// fails whatever is passed.
void IEMTemplate::ExtractFrom(IEMRoot*, const std::string&) { NotOffered("IEMTemplate.ExtractFrom"); }
std::string IEMTemplate::GetAsXML() { NotOffered("IEMTemplate.GetAsXML"); }
std::string IEMTemplate::GetNotes() { NotOffered("IEMTemplate.GetNotes"); }
std::string IEMTemplate::GetOriginalSource() { NotOffered("IEMTemplate.GetOriginalSource"); }
Rtl::Intf<IEMRoot> IEMTemplate::GetTplObject() { NotOffered("IEMTemplate.GetTplObject"); }
void IEMTemplate::SetNotes(const std::string&) { NotOffered("IEMTemplate.SetNotes"); }
void IEMTemplate::SetOriginalSource(const std::string&) { NotOffered("IEMTemplate.SetOriginalSource"); }

} // namespace BaseStore
