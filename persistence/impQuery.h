#pragma once
// The query terms, trees, descriptors and the base of the model's query tools.

#include "persistence/intQuery.h"

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseStore {

using TQueryList = std::vector<Rtl::Intf<IBaseQuery>>;

// The building operations of a query tool, open to tests.
struct IQueryToolTestAccess : Rtl::IInterface {
    TN_INTERFACE(IQueryToolTestAccess, "{641B2071-6CB0-4157-8278-ACD0E03042DB}");
    virtual void AddQueryToList(IBaseQuery* query, TQueryList& list) = 0;
    virtual Rtl::Intf<IBaseQuery> CombineQueries(const TQueryList& list, const std::string& op) = 0;
    virtual Rtl::Intf<IBaseQuery> CreateDateQuery(const std::string& name, double value, const std::string& op) = 0;
    virtual Rtl::Intf<IQueryObjectDescriptor> CreateDescriptor(const std::string& name, TQueryValueType valueType,
                                                               const std::string& valueAttributeName) = 0;
    virtual Rtl::Intf<IBaseQuery> CreateNumericQuery(const std::string& name, double value, const std::string& op) = 0;
    virtual Rtl::Intf<IBaseQuery> CreateQueryNode(IBaseQuery* left, IBaseQuery* right, const std::string& op) = 0;
    virtual Rtl::Intf<IBaseQuery> CreateSimpleQuery(const std::string& name, bool value, const std::string& op) = 0;
    virtual Rtl::Intf<IBaseQuery> CreateSimpleQuery(const std::string& name, std::int32_t value,
                                                    const std::string& op) = 0;
    virtual Rtl::Intf<IBaseQuery> CreateSimpleQuery(const std::string& name, const std::string& value,
                                                    bool wildcard) = 0;
    virtual Rtl::Intf<IBaseQuery> CreateSimpleQuery(const std::string& name, const std::string& value,
                                                    const std::string& op) = 0;
    // A literal would otherwise take the Boolean forms (a pointer converts to bool before it becomes a string).
    Rtl::Intf<IBaseQuery> CreateSimpleQuery(const std::string& name, const char* value, const char* op) {
        return CreateSimpleQuery(name, std::string(value), std::string(op));
    }
    Rtl::Intf<IBaseQuery> CreateSimpleQuery(const std::string& name, const std::string& value, const char* op) {
        return CreateSimpleQuery(name, value, std::string(op));
    }
    Rtl::Intf<IBaseQuery> CreateSimpleQuery(const std::string& name, const char* value, const std::string& op) {
        return CreateSimpleQuery(name, std::string(value), op);
    }
    Rtl::Intf<IBaseQuery> CreateSimpleQuery(const std::string& name, const char* value, bool wildcard) {
        return CreateSimpleQuery(name, std::string(value), wildcard);
    }
};

class TBaseQuery : public Rtl::TInterfacedObject, public IBaseQuery {
    TN_CLASS(TBaseQuery, Rtl::TInterfacedObject, IBaseQuery)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string GetQueryString() override = 0;
};

// <Operator><tag>DescriptorName</tag><value>Value</value></Operator>
class TSimpleQuery : public TBaseQuery, public ISimpleQuery {
    TN_CLASS(TSimpleQuery, TBaseQuery, ISimpleQuery)
    TN_FORWARD_IINTERFACE(TBaseQuery)
public:
    std::string GetQueryString() override;
    std::string GetDescriptorName() override { return FDescriptorName; }
    std::string GetOperator() override { return FOperator; }
    std::string GetValue() override { return FValue; }
    void SetDescriptorName(const std::string& value) override { FDescriptorName = value; }
    void SetOperator(const std::string& value) override { FOperator = value; }
    void SetValue(const std::string& value) override { FValue = value; }

private:
    std::string FDescriptorName;
    std::string FValue;
    std::string FOperator;
};

// <Operator>left right</Operator>, or the one side present alone.
class TQueryNode : public TBaseQuery, public IQueryNode {
    TN_CLASS(TQueryNode, TBaseQuery, IQueryNode)
    TN_FORWARD_IINTERFACE(TBaseQuery)
public:
    std::string GetQueryString() override;
    Rtl::Intf<IBaseQuery> GetLeft() override { return FLeft; }
    std::string GetOperator() override { return FOperator; }
    Rtl::Intf<IBaseQuery> GetRight() override { return FRight; }
    void SetLeft(IBaseQuery* value) override { FLeft = value; }
    void SetOperator(const std::string& value) override { FOperator = value; }
    void SetRight(IBaseQuery* value) override { FRight = value; }

private:
    Rtl::Intf<IBaseQuery> FLeft;
    Rtl::Intf<IBaseQuery> FRight;
    std::string FOperator;
};

class TQueryDescriptorItem : public Rtl::TInterfacedObject, public IQueryDescriptorItem {
    TN_CLASS(TQueryDescriptorItem, Rtl::TInterfacedObject, IQueryDescriptorItem)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TQueryDescriptorItem() = default;
    TQueryDescriptorItem(const std::string& attribute, const std::string& tag, const std::string& value)
        : FAttribute(attribute), FTag(tag), FValue(value) {}
    std::string GetAttribute() override { return FAttribute; }
    std::string GetTag() override { return FTag; }
    std::string GetValue() override { return FValue; }

private:
    std::string FAttribute;
    std::string FTag;
    std::string FValue;
};

class TQueryObjectDescriptor : public Rtl::TInterfacedObject, public IQueryObjectDescriptor {
    TN_CLASS(TQueryObjectDescriptor, Rtl::TInterfacedObject, IQueryObjectDescriptor)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetItemCount() override { return static_cast<std::int32_t>(FItems.size()); }
    // EListError "List index out of bounds (<index>)" outside the steps.
    Rtl::Intf<IQueryDescriptorItem> GetItems(std::int32_t index) override;
    std::string GetName() override { return FName; }
    bool GetRootDescriptor() override { return FRootDescriptor; }
    std::string GetValueAttributeName() override { return FValueAttributeName; }
    TQueryValueType GetValueType() override { return FValueType; }
    void SetName(const std::string& value) override { FName = value; }
    void SetRootDescriptor(bool value) override { FRootDescriptor = value; }
    void SetValueAttributeName(const std::string& value) override { FValueAttributeName = value; }
    void SetValueType(TQueryValueType value) override { FValueType = value; }
    void AddList(const std::string& name) override;
    void AddListItem(bool named) override;
    void AddObject(const std::string& value, TObjectItemType itemType) override;
    void AddProperty(const std::string& name) override;
    void AddTag(const std::string& attribute, const std::string& tag, const std::string& value) override;

private:
    std::string FName;
    std::vector<Rtl::Intf<IQueryDescriptorItem>> FItems;
    std::string FValueAttributeName;
    TQueryValueType FValueType = qtString;
    bool FRootDescriptor = false;
};

// The base of the model's query tools: version 1 and no descriptors; derived tools override both.
class TQueryTool : public Rtl::TInterfacedObject, public IQueryToolTestAccess, public IQueryTool {
    TN_CLASS(TQueryTool, Rtl::TInterfacedObject, IQueryToolTestAccess, IQueryTool)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The tool's class name.
    std::string GetName() override;
    std::int32_t GetVersion() override;
    void GetDescriptors(std::int32_t aIndex, TInterfaceDynArray& aList, std::vector<std::string>& aNames) override;
    void Initialize(IPersistenceMgr* mgr) override { FPersistenceMgr = mgr; }
    Rtl::Intf<IPersistenceMgr> GetPersistenceMgr() const { return FPersistenceMgr; }
    // EPersistenceMgr 1811 without a manager.
    void AssertPersistenceMgr();

    using IQueryToolTestAccess::CreateSimpleQuery;
    // Nil for an empty value.
    Rtl::Intf<IBaseQuery> CreateSimpleQuery(const std::string& name, const std::string& value,
                                            const std::string& op) override;
    // Nil for an empty value and for "Any"; "like" for a wildcard value holding "*", else "eq".
    Rtl::Intf<IBaseQuery> CreateSimpleQuery(const std::string& name, const std::string& value,
                                            bool wildcard) override;
    Rtl::Intf<IBaseQuery> CreateSimpleQuery(const std::string& name, std::int32_t value,
                                            const std::string& op) override;
    Rtl::Intf<IBaseQuery> CreateSimpleQuery(const std::string& name, bool value, const std::string& op) override;
    Rtl::Intf<IBaseQuery> CreateNumericQuery(const std::string& name, double value, const std::string& op) override;
    // Nil for a date of zero or less; the day as "yyyy-mm-dd" otherwise.
    Rtl::Intf<IBaseQuery> CreateDateQuery(const std::string& name, double value, const std::string& op) override;
    Rtl::Intf<IBaseQuery> CreateQueryNode(IBaseQuery* left, IBaseQuery* right, const std::string& op) override;
    // Pairs neighbours level by level until one query is left; nil for an empty list.
    Rtl::Intf<IBaseQuery> CombineQueries(const TQueryList& list, const std::string& op) override;
    void AddQueryToList(IBaseQuery* query, TQueryList& list) override;
    Rtl::Intf<IQueryObjectDescriptor> CreateDescriptor(const std::string& name, TQueryValueType valueType,
                                                       const std::string& valueAttributeName) override;
    // Marks the descriptor as starting at the stored object stream's root element.
    void MakeDescriptorRoot(IQueryObjectDescriptor* descriptor);

private:
    Rtl::Intf<IPersistenceMgr> FPersistenceMgr;
};

} // namespace BaseStore
