#pragma once
// The base of the instrument families' query tools: stored instrument objects found by name or id through the
// persistence manager. The family names the class its instruments are stored under; the tags are that name
// followed by "Name" and "Id". A name or id reaches the store only as the value of the query, never as its text.

#include "model/intExpModelQuery.h"
#include "persistence/impQuery.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DeviceModel::impInstrumentQuery {

class TExpModelInstrumentQueryTool : public BaseStore::TQueryTool, public BaseModel::IExpModelInstrumentQueryTool {
    TN_CLASS(TExpModelInstrumentQueryTool, BaseStore::TQueryTool, BaseModel::IExpModelInstrumentQueryTool)
    TN_FORWARD_IINTERFACE(BaseStore::TQueryTool)
public:
    // Below version 1 also the name and id descriptors.
    void GetDescriptors(std::int32_t aVersion, BaseStore::TInterfaceDynArray& aList,
                        std::vector<std::string>& aNames) override;
    // Nil for "Any" or an empty name; a name holding "*" is a pattern. Only objects the user may read.
    Rtl::Intf<BaseStore::IQueryResults> ExecuteInstrumentNameQuery(const std::string& name) override;
    Rtl::Intf<BaseStore::IQueryResults> ExecuteInstrumentIDQuery(const std::string& id) override;

    std::string GetNameTag() { return GetObjectClassName() + "Name"; }
    std::string GetIDTag() { return GetObjectClassName() + "Id"; }
    // The class under which the family's instruments are stored.
    virtual std::string GetObjectClassName() = 0;

private:
    Rtl::Intf<BaseStore::IQueryResults> Execute(const std::string& tag, const std::string& value);
};

} // namespace DeviceModel::impInstrumentQuery
