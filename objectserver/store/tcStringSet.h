#pragma once
// A sorted set of texts: the identifier sets that metadata queries produce and combine. The texts are kept in
// byte order (case-sensitive) without duplicates, so that intersection and difference walk both sets once.

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantor4 {

struct ItcQuery;

struct ItcStringSet : Rtl::IInterface {
    TN_INTERFACE(ItcStringSet, "{6C2D1F0B-94E1-4C57-8A0B-3E2F7A9D5B11}");
    virtual std::vector<std::string> GetStrings() = 0;
    // "<set><element>a</element>...</set>"; an empty set is "<set/>".
    virtual std::string AsXML() = 0;
    virtual bool IsEmpty() = 0;
    virtual std::int32_t GetCount() = 0;
    virtual void Assign(const std::vector<std::string>& strings) = 0;
    // The field of every row of the query (blanks removed when trim is set).
    virtual void AssignFromQuery(ItcQuery* query, std::int32_t fieldIndex, bool trim) = 0;
};

class TtcStringSet;

// The object behind a set, for the set operations.
struct IssetXray : Rtl::IInterface {
    TN_INTERFACE(IssetXray, "{0D8B7E55-2C41-4F0A-9E63-5B7A1C2D4E90}");
    virtual TtcStringSet* Xray() = 0;
};

class TtcStringSet : public Rtl::TInterfacedObject, public IssetXray, public ItcStringSet {
    TN_CLASS(TtcStringSet, Rtl::TInterfacedObject, IssetXray, ItcStringSet)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcStringSet() = default;
    TtcStringSet* Xray() override { return this; }
    std::vector<std::string> GetStrings() override { return FStrings; }
    std::string AsXML() override;
    bool IsEmpty() override { return FStrings.empty(); }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FStrings.size()); }
    void Assign(const std::vector<std::string>& strings) override;
    void AssignFromQuery(ItcQuery* query, std::int32_t fieldIndex, bool trim) override;

    const std::vector<std::string>& Strings() const { return FStrings; }
    // Takes a list that is already sorted and free of duplicates.
    void AssignSorted(std::vector<std::string> strings) { FStrings = std::move(strings); }

private:
    void Normalize();
    std::vector<std::string> FStrings;
};

struct CotcStringSet {
    static Rtl::Intf<ItcStringSet> CreateInstance();
    // The elements of a that are not in b; a's elements when b is missing or empty; empty when a is.
    static Rtl::Intf<ItcStringSet> Difference(ItcStringSet* a, ItcStringSet* b);
    // The elements in both; empty when either is missing or empty.
    static Rtl::Intf<ItcStringSet> Intersection(ItcStringSet* a, ItcStringSet* b);
    // All elements of both.
    static Rtl::Intf<ItcStringSet> Union(ItcStringSet* a, ItcStringSet* b);
};

} // namespace Vantor4
