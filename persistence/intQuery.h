#pragma once
// Query texts for the object server's metadata cache: terms comparing an indexed value, trees joining terms,
// and the descriptors through which a query tool names the values of stored object data to index.

#include "persistence/intZDPersistence.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseStore {

enum TQueryValueType : std::uint8_t { qtString, qtNumber, qtDateTime };
TN_ENUM_TYPEINFO(TQueryValueType, "TQueryValueType", {"qtString", "qtNumber", "qtDateTime"});
enum TObjectItemType : std::uint8_t { otClass, otName };
TN_ENUM_TYPEINFO(TObjectItemType, "TObjectItemType", {"otClass", "otName"});

struct IBaseQuery : Rtl::IInterface {
    TN_INTERFACE(IBaseQuery, "{B446DC59-3972-45DA-A609-E09C53299CF6}");
    virtual std::string GetQueryString() = 0;
};

struct ISimpleQuery : IBaseQuery {
    TN_INTERFACE(ISimpleQuery, "{7BA6ACC0-97F8-471E-87A9-9CE3E56A4F51}");
    virtual std::string GetDescriptorName() = 0;
    virtual std::string GetOperator() = 0;
    virtual std::string GetValue() = 0;
    virtual void SetDescriptorName(const std::string& value) = 0;
    virtual void SetOperator(const std::string& value) = 0;
    virtual void SetValue(const std::string& value) = 0;
};

struct IQueryNode : IBaseQuery {
    TN_INTERFACE(IQueryNode, "{61F5E8FD-7679-453A-BB62-9A9CEDC8A885}");
    virtual Rtl::Intf<IBaseQuery> GetLeft() = 0;
    virtual std::string GetOperator() = 0;
    virtual Rtl::Intf<IBaseQuery> GetRight() = 0;
    virtual void SetLeft(IBaseQuery* value) = 0;
    virtual void SetOperator(const std::string& value) = 0;
    virtual void SetRight(IBaseQuery* value) = 0;
};

// One step of a descriptor: the element (Tag), identified by an attribute's value when Attribute is set.
struct IQueryDescriptorItem : Rtl::IInterface {
    TN_INTERFACE(IQueryDescriptorItem, "{FA2CAC95-CE74-4B87-935F-9A5092BB48B5}");
    virtual std::string GetAttribute() = 0;
    virtual std::string GetTag() = 0;
    virtual std::string GetValue() = 0;
};

// A path of steps through stored object data to one value: an element's text, or its attribute
// ValueAttributeName when that is set.
struct IQueryObjectDescriptor : Rtl::IInterface {
    TN_INTERFACE(IQueryObjectDescriptor, "{9C4B99E4-B463-466A-817E-2181BECCF382}");
    virtual std::int32_t GetItemCount() = 0;
    virtual Rtl::Intf<IQueryDescriptorItem> GetItems(std::int32_t index) = 0;
    virtual std::string GetName() = 0;
    virtual bool GetRootDescriptor() = 0;
    virtual std::string GetValueAttributeName() = 0;
    virtual TQueryValueType GetValueType() = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetRootDescriptor(bool value) = 0;
    virtual void SetValueAttributeName(const std::string& value) = 0;
    virtual void SetValueType(TQueryValueType value) = 0;
    virtual void AddList(const std::string& name) = 0;
    virtual void AddListItem(bool named) = 0;
    virtual void AddObject(const std::string& value, TObjectItemType itemType) = 0;
    virtual void AddProperty(const std::string& name) = 0;
    virtual void AddTag(const std::string& attribute, const std::string& tag, const std::string& value) = 0;
};

// The queries of the model's security query tool (users by login name, name, access, account identifier).
struct ISecurityQueryTool : Rtl::IInterface {
    TN_INTERFACE(ISecurityQueryTool, "{962E8162-9940-4BAD-93C6-DF2F00C934BA}");
    virtual Rtl::Intf<IBaseQuery> GetUserLoginQuery(const std::string& loginName) = 0;
    virtual Rtl::Intf<IBaseQuery> GetUserNameQuery(const std::string& name) = 0;
    virtual Rtl::Intf<IBaseQuery> GetUserAccessQuery() = 0;
    virtual Rtl::Intf<IBaseQuery> GetUserSIDQuery(const std::string& sid) = 0;
    virtual bool LoginNameUsed(const std::string& loginName) = 0;
    virtual std::int32_t UserObjectCount(const std::string& text) = 0;
};

namespace intQuery {
// The object category under which query tools are registered with the schema.
inline constexpr const char* QueryToolCategory = "QueryTool";
} // namespace intQuery

} // namespace BaseStore
