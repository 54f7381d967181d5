/*
 * Turns a name or an id into a single-value query and runs it through the persistence manager;
 * both public searches meet in Execute and differ only in the tag.
 */
#include "instrument/impInstrumentQuery.h"

using Rtl::Intf;
using namespace BaseStore;

namespace DeviceModel::impInstrumentQuery {

void TExpModelInstrumentQueryTool::GetDescriptors(std::int32_t aVersion, TInterfaceDynArray& aList,
                                                  std::vector<std::string>& aNames) {
    TQueryTool::GetDescriptors(aVersion, aList, aNames);
    if (aVersion >= 1) return;
    // Each row pairs a search tag, built from the family's class name, with the stored property it
    // searches.
    const std::pair<std::string, const char*> rows[] = {{GetNameTag(), "name"}, {GetIDTag(), "InstrumentId"}};
    for (const auto& [tag, property] : rows) {
        Intf<IQueryObjectDescriptor> descriptor = CreateDescriptor(tag, qtString, std::string());
        descriptor->AddObject(GetObjectClassName(), otClass);
        descriptor->AddProperty(property);
        aList.emplace_back(descriptor.get());
    }
}

Intf<IQueryResults> TExpModelInstrumentQueryTool::Execute(const std::string& tag, const std::string& value) {
    // Comes first because the manager is dereferenced below without a test.
    AssertPersistenceMgr();
    // The value travels inside the query's value element, escaped there; it never becomes query syntax.
    Intf<IBaseQuery> query = CreateSimpleQuery(tag, value, true);
    // Without a query nothing is run and the caller gets null, not an empty result set.
    if (!query) return nullptr;
    return GetPersistenceMgr()->Query(query->GetQueryString(), true);
}

Intf<IQueryResults> TExpModelInstrumentQueryTool::ExecuteInstrumentNameQuery(const std::string& name) {
    return Execute(GetNameTag(), name);
}

Intf<IQueryResults> TExpModelInstrumentQueryTool::ExecuteInstrumentIDQuery(const std::string& id) {
    return Execute(GetIDTag(), id);
}

} // namespace DeviceModel::impInstrumentQuery
