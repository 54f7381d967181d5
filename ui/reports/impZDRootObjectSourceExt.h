#pragma once
// Object sources that add computed columns to the columns of a model class: the class's properties first, then
// the additional ones a descendant names; list sources sort on an additional column by its values as numbers
// when both are numbers, else as text.

#include "ui/shell/impZDGUIBroker.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseViews {

class TEMRootObjectSourceExt : public TEMRootObjectSource {
    TN_CLASS(TEMRootObjectSourceExt, TEMRootObjectSource)
public:
    using TEMRootObjectSource::TEMRootObjectSource;
    int GetBaseCount() const { return FBaseCount; }
    const std::vector<std::string>& AdditionalProperties() const { return FAdditional; }
    int IndexOfAdditional(const std::string& name) const;

protected:
    void DoMetaClassNameChange() override;
    virtual void DoGetAdditionalProperties(std::vector<std::string>& names) {}
    virtual Rtl::Variant DoGetPropertyValue(int row, int index) { return Rtl::Variant::Null(); }
    virtual void DoSetPropertyValue(int row, int index, const Rtl::Variant& value) {}
    Rtl::Variant DoGetValue(int row, const std::string& property) override;
    void DoUpdateValue(int row, const std::string& property, const Rtl::Variant& value) override;

private:
    int FBaseCount = 0;
    std::vector<std::string> FAdditional;
};

class TEMListObjectSourceExt : public TEMListObjectSource {
    TN_CLASS(TEMListObjectSourceExt, TEMListObjectSource)
public:
    using TEMListObjectSource::TEMListObjectSource;
    int GetBaseCount() const { return FBaseCount; }
    const std::vector<std::string>& AdditionalProperties() const { return FAdditional; }
    int IndexOfAdditional(const std::string& name) const;
    bool IsAdditionalProperty(const std::string& name) const { return IndexOfAdditional(name) >= 0; }
    // The value of a property of a row object: additional ones computed, the others read from the object.
    Rtl::Variant GetObjectProperty(Rtl::IInterface* object, const std::string& name);
    Rtl::Intf<BaseStore::IEMComparable> GetComparableForList(BaseStore::IEMList* list,
                                                             const std::string& property) override;

protected:
    void DoMetaClassNameChange() override;
    virtual void DoGetAdditionalProperties(std::vector<std::string>& names) {}
    virtual Rtl::Variant DoGetPropertyValue(int row, int index);
    virtual Rtl::Variant DoGetPropertyValue(BaseStore::IEMRoot* item, int index) { return Rtl::Variant::Null(); }
    virtual void DoSetPropertyValue(int row, int index, const Rtl::Variant& value) {}
    Rtl::Variant DoGetValue(int row, const std::string& property) override;
    void DoUpdateValue(int row, const std::string& property, const Rtl::Variant& value) override;

private:
    int FBaseCount = 0;
    std::vector<std::string> FAdditional;
};

// Sorts list rows on an additional column: 32-bit integers as integers, other numbers as numbers, else text.
class TExtDefaultComparable : public Rtl::TInterfacedObject, public BaseStore::IEMComparable {
    TN_CLASS(TExtDefaultComparable, Rtl::TInterfacedObject, BaseStore::IEMComparable)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TExtDefaultComparable(std::string propertyName, TEMListObjectSourceExt* source);
    ~TExtDefaultComparable() override;
    std::int16_t GetComparableCounts(const std::string& name) override { return name == FPropertyName ? 2 : 0; }
    void* GetComparisonMethod(const std::string& name, std::int16_t index) override;
    virtual int AscendingComparison(Rtl::IInterface* a, Rtl::IInterface* b);
    // The comparison of two texts as the column compares them.
    static int CompareTexts(const std::string& a, const std::string& b);

private:
    struct TMethodObject;
    std::string FPropertyName;
    TEMListObjectSourceExt* FSource; // not counted
    TMethodObject* FAscending;
    TMethodObject* FDescending;
};

} // namespace BaseViews
