#include "persistence/impQuery.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/util/time/tcTime.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

using namespace BaseRuntime;

namespace BaseStore {

namespace {

const Rtl::TClassRegistrar Registrars[] = {
    Rtl::TClassRegistrar(TSimpleQuery::StaticClass()),  Rtl::TClassRegistrar(TQueryNode::StaticClass()),
    Rtl::TClassRegistrar(TQueryTool::StaticClass()),    Rtl::TClassRegistrar(TQueryObjectDescriptor::StaticClass()),
    Rtl::TClassRegistrar(TQueryDescriptorItem::StaticClass()),
};

// Query tools of the model are registered in their own category and found through it.
struct TQueryUnitStart {
    TQueryUnitStart() {
        try {
            SchemaRegistry()->RegisterObjectCategory(intQuery::QueryToolCategory, "Query Tools");
        } catch (const Rtl::Exception&) {
            // No schema registry in this process (tests of the persistence layer alone).
        }
    }
};
const TQueryUnitStart QueryUnitStart;

} // namespace

std::string TSimpleQuery::GetQueryString() {
    return tcXML::BuildXMLNode(FOperator,
                               tcXML::BuildXMLStr("tag", FDescriptorName) + tcXML::BuildXMLStr("value", FValue));
}

std::string TQueryNode::GetQueryString() {
    const std::string left = FLeft ? FLeft->GetQueryString() : std::string();
    const std::string right = FRight ? FRight->GetQueryString() : std::string();
    if (!left.empty() && !right.empty()) return tcXML::BuildXMLNode(FOperator, left + right);
    return !left.empty() ? left : right;
}

// ---- Descriptors

Rtl::Intf<IQueryDescriptorItem> TQueryObjectDescriptor::GetItems(std::int32_t index) {
    if (index < 0 || index >= GetItemCount())
        throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<std::size_t>(index)];
}

void TQueryObjectDescriptor::AddTag(const std::string& attribute, const std::string& tag, const std::string& value) {
    FItems.push_back(Rtl::Intf<IQueryDescriptorItem>(Rtl::New<TQueryDescriptorItem>(attribute, tag, value)));
}

void TQueryObjectDescriptor::AddList(const std::string& name) { AddTag("name", "list", name); }

void TQueryObjectDescriptor::AddListItem(bool named) {
    if (named)
        AddTag("name", "obj", "item");
    else
        AddTag("", "item", "");
}

void TQueryObjectDescriptor::AddObject(const std::string& value, TObjectItemType itemType) {
    AddTag(itemType == otClass ? "class" : "name", "obj", value);
}

void TQueryObjectDescriptor::AddProperty(const std::string& name) { AddTag("name", "prop", name); }

// ---- Query tool

std::string TQueryTool::GetName() { return std::string(ClassName()); }

std::int32_t TQueryTool::GetVersion() { return 1; }

void TQueryTool::GetDescriptors(std::int32_t, TInterfaceDynArray&, std::vector<std::string>&) {}

void TQueryTool::AssertPersistenceMgr() {
    if (!FPersistenceMgr)
        throw EPersistenceMgr(NelkoFmt, "%s does not have a persistence manager.", {std::string(ClassName())}, 1811,
                              NelkoES_Warning);
}

Rtl::Intf<IBaseQuery> TQueryTool::CreateSimpleQuery(const std::string& name, const std::string& value,
                                                    const std::string& op) {
    if (value.empty()) return {};
    Rtl::Intf<ISimpleQuery> query(Rtl::New<TSimpleQuery>());
    query->SetDescriptorName(name);
    query->SetValue(value);
    query->SetOperator(op);
    return Rtl::Intf<IBaseQuery>(query.get());
}

Rtl::Intf<IBaseQuery> TQueryTool::CreateSimpleQuery(const std::string& name, const std::string& value,
                                                    bool wildcard) {
    if (value.empty() || value == "Any") return {};
    const bool like = wildcard && value.find('*') != std::string::npos;
    return CreateSimpleQuery(name, value, std::string(like ? "like" : "eq"));
}

Rtl::Intf<IBaseQuery> TQueryTool::CreateSimpleQuery(const std::string& name, std::int32_t value,
                                                    const std::string& op) {
    return CreateSimpleQuery(name, std::to_string(value), op);
}

Rtl::Intf<IBaseQuery> TQueryTool::CreateSimpleQuery(const std::string& name, bool value, const std::string& op) {
    return CreateSimpleQuery(name, std::string(value ? "1" : "0"), op);
}

Rtl::Intf<IBaseQuery> TQueryTool::CreateNumericQuery(const std::string& name, double value, const std::string& op) {
    return CreateSimpleQuery(name, Rtl::FloatToStr(value, 15), op);
}

Rtl::Intf<IBaseQuery> TQueryTool::CreateDateQuery(const std::string& name, double value, const std::string& op) {
    if (value <= 0) return {};
    Rtl::Intf<ItcDateTime> date = CotcDateTime::CreateInstance();
    date->SetAsDateTime(tpDay, value);
    return CreateSimpleQuery(name, date->AsISO8601(true), op);
}

Rtl::Intf<IBaseQuery> TQueryTool::CreateQueryNode(IBaseQuery* left, IBaseQuery* right, const std::string& op) {
    Rtl::Intf<IQueryNode> node(Rtl::New<TQueryNode>());
    node->SetLeft(left);
    node->SetRight(right);
    node->SetOperator(op);
    return Rtl::Intf<IBaseQuery>(node.get());
}

Rtl::Intf<IBaseQuery> TQueryTool::CombineQueries(const TQueryList& list, const std::string& op) {
    if (list.empty()) return {};
    if (list.size() == 1) return list.front();
    TQueryList level = list;
    while (level.size() > 1) {
        TQueryList next;
        for (std::size_t i = 1; i < level.size(); i += 2)
            next.push_back(CreateQueryNode(level[i - 1].get(), level[i].get(), op));
        if (level.size() % 2 == 1) next.push_back(level.back());
        level = std::move(next);
    }
    return level.front();
}

void TQueryTool::AddQueryToList(IBaseQuery* query, TQueryList& list) {
    if (query) list.emplace_back(query);
}

Rtl::Intf<IQueryObjectDescriptor> TQueryTool::CreateDescriptor(const std::string& name, TQueryValueType valueType,
                                                               const std::string& valueAttributeName) {
    Rtl::Intf<IQueryObjectDescriptor> descriptor(Rtl::New<TQueryObjectDescriptor>());
    descriptor->SetName(name);
    descriptor->SetValueType(valueType);
    descriptor->SetValueAttributeName(valueAttributeName);
    return descriptor;
}

void TQueryTool::MakeDescriptorRoot(IQueryObjectDescriptor* descriptor) {
    descriptor->SetRootDescriptor(true);
    descriptor->AddTag("signature", "objectstream", "KXOS");
}

} // namespace BaseStore
