// Object sources with additional computed columns, and the comparer of their list rows.

#include "ui/reports/impZDRootObjectSourceExt.h"

#include "model/samples/impZDSample.h"
#include "platform/rtl/SysUtils.h"

#include <functional>

namespace BaseViews {

using Rtl::Intf;

namespace {
// Names match without regard to case, and the first of two equal names wins. The result counts
// within the given list alone, so the first additional column is 0, whatever the number of class
// properties; -1 means not found.
int IndexIn(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (Rtl::SameText(names[i], name)) return static_cast<int>(i);
    return -1;
}

// The meta class's names followed by the additional names.
template <class Source>
void Recount(Source* source, int& baseCount, std::vector<std::string>& additional,
             const std::function<void(std::vector<std::string>&)>& fill) {
    Intf<ViewKit::IQblMetaClassSource> cls = source->MetaClass();
    std::vector<std::string> names = cls ? cls->GetPropertyNames() : std::vector<std::string>();
    // Counted before the additional names are appended: with 5 class properties and 2 additional
    // ones the base count is 5, the source gets 7 names, and additional index 0 is column 5.
    // Without a meta class the base count is 0.
    baseCount = static_cast<int>(names.size());
    // The fill callback appends, so names left from the previous meta class would otherwise stay
    // in the list.
    additional.clear();
    fill(additional);
    names.insert(names.end(), additional.begin(), additional.end());
    source->SetPropertyNames(names);
}
} // namespace

// ---- TEMRootObjectSourceExt

int TEMRootObjectSourceExt::IndexOfAdditional(const std::string& name) const { return IndexIn(FAdditional, name); }

void TEMRootObjectSourceExt::DoMetaClassNameChange() {
    Recount(this, FBaseCount, FAdditional, [this](std::vector<std::string>& n) { DoGetAdditionalProperties(n); });
}

// Additional names are looked up first, so one that equals a class property hides it. The index
// handed on is the position among the additional names.
Rtl::Variant TEMRootObjectSourceExt::DoGetValue(int row, const std::string& property) {
    const int index = IndexOfAdditional(property);
    if (index < 0) return TEMRootObjectSource::DoGetValue(row, property);
    return DoGetPropertyValue(row, index);
}

void TEMRootObjectSourceExt::DoUpdateValue(int row, const std::string& property, const Rtl::Variant& value) {
    const int index = IndexOfAdditional(property);
    if (index < 0)
        TEMRootObjectSource::DoUpdateValue(row, property, value);
    else
        DoSetPropertyValue(row, index, value);
}

// ---- TEMListObjectSourceExt

int TEMListObjectSourceExt::IndexOfAdditional(const std::string& name) const { return IndexIn(FAdditional, name); }

void TEMListObjectSourceExt::DoMetaClassNameChange() {
    Recount(this, FBaseCount, FAdditional, [this](std::vector<std::string>& n) { DoGetAdditionalProperties(n); });
}

// Turns the row into its object and passes it to the overload for items. The item is null when the
// work object is no IEMRoot, so overrides of that overload must accept null. A value computed only
// in this row overload is not seen by sorting, which goes through GetObjectProperty.
Rtl::Variant TEMListObjectSourceExt::DoGetPropertyValue(int row, int index) {
    if (row < 0 || row >= GetRowCount()) return Rtl::Variant::Null();
    Intf<BaseStore::IEMRoot> item = Rtl::Supports<BaseStore::IEMRoot>(GetWorkObject(row));
    return DoGetPropertyValue(item.get(), index);
}

Rtl::Variant TEMListObjectSourceExt::DoGetValue(int row, const std::string& property) {
    const int index = IndexOfAdditional(property);
    if (index < 0) return TEMListObjectSource::DoGetValue(row, property);
    return DoGetPropertyValue(row, index);
}

void TEMListObjectSourceExt::DoUpdateValue(int row, const std::string& property, const Rtl::Variant& value) {
    const int index = IndexOfAdditional(property);
    if (index < 0)
        TEMListObjectSource::DoUpdateValue(row, property, value);
    else
        DoSetPropertyValue(row, index, value);
}

Rtl::Variant TEMListObjectSourceExt::GetObjectProperty(Rtl::IInterface* object, const std::string& name) {
    const int index = IndexOfAdditional(name);
    // The temporary interface lives until the end of the whole return expression, so the raw
    // pointer stays valid during the call.
    if (index >= 0) return DoGetPropertyValue(Rtl::Supports<BaseStore::IEMRoot>(object).get(), index);
    return ViewKit::PropertyAccessor::Read(object, name);
}

Intf<BaseStore::IEMComparable> TEMListObjectSourceExt::GetComparableForList(BaseStore::IEMList* list,
                                                                           const std::string& property) {
    if (!IsAdditionalProperty(property)) return TEMListObjectSource::GetComparableForList(list, property);
    // The comparer keeps a plain pointer to this source and calls it on each comparison, so the
    // source must outlive it.
    auto* c = Rtl::New<TExtDefaultComparable>(property, this);
    return Intf<BaseStore::IEMComparable>(static_cast<BaseStore::IEMComparable*>(c));
}

// ---- TExtDefaultComparable

struct TExtDefaultComparable::TMethodObject : BaseModel::TSampleItemComparer {
    TMethodObject(TExtDefaultComparable* owner, bool descending) : Owner(owner), Descending(descending) {}
    int Compare(Rtl::IInterface* a, Rtl::IInterface* b) override {
        // Descending order is the ascending result negated: -1 becomes 1, ties stay 0, and the
        // tie-break by the row's own comparer is reversed too.
        const int r = Owner->AscendingComparison(a, b);
        return Descending ? -r : r;
    }
    TExtDefaultComparable* Owner;
    bool Descending;
};

// Both method objects point back to this comparer, which owns them; pointers from
// GetComparisonMethod are therefore valid only as long as the comparer lives.
TExtDefaultComparable::TExtDefaultComparable(std::string propertyName, TEMListObjectSourceExt* source)
    : FPropertyName(std::move(propertyName)), FSource(source), FAscending(new TMethodObject(this, false)),
      FDescending(new TMethodObject(this, true)) {}

TExtDefaultComparable::~TExtDefaultComparable() {
    delete FAscending;
    delete FDescending;
}

void* TExtDefaultComparable::GetComparisonMethod(const std::string& name, std::int16_t index) {
    if (name != FPropertyName) return nullptr;
    // The cast to TSampleItemComparer comes before the conversion to void*, because the receiver
    // casts back to exactly that type, as AscendingComparison does. Index 0 is ascending and 1
    // descending, matching the count of 2.
    if (index == 0) return static_cast<BaseModel::TSampleItemComparer*>(FAscending);
    if (index == 1) return static_cast<BaseModel::TSampleItemComparer*>(FDescending);
    return nullptr;
}

int TExtDefaultComparable::CompareTexts(const std::string& a, const std::string& b) {
    std::int32_t ia = 0, ib = 0;
    // Both texts must parse, else the next kind is tried: "9" sorts before "10" as integers,
    // though after it as text. Comparing instead of subtracting avoids overflow.
    if (Rtl::TryStrToInt(a, ia) && Rtl::TryStrToInt(b, ib)) return ia < ib ? -1 : (ia > ib ? 1 : 0);
    double da = 0, db = 0;
    // Reached when at least one text is no 32-bit integer: "2.5" and "10" compare as 2.5 < 10 and
    // give -1.
    if (Rtl::TryStrToFloat(a, da) && Rtl::TryStrToFloat(b, db)) return da < db ? -1 : (da > db ? 1 : 0);
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int TExtDefaultComparable::AscendingComparison(Rtl::IInterface* a, Rtl::IInterface* b) {
    Intf<BaseStore::IEMRoot> ra = Rtl::Supports<BaseStore::IEMRoot>(a), rb = Rtl::Supports<BaseStore::IEMRoot>(b);
    // Rows that are no IEMRoot count as equal to any other.
    if (!ra || !rb || !FSource) return 0;
    int r = CompareTexts(Rtl::VarToStr(FSource->GetObjectProperty(a, FPropertyName)),
                         Rtl::VarToStr(FSource->GetObjectProperty(b, FPropertyName)));
    if (r != 0) return r;
    // Equal column values are settled by the default order of the first object, its unnamed
    // comparison at index 0. If it offers none, the rows stay equal.
    if (Intf<BaseStore::IEMComparable> own = Rtl::Supports<BaseStore::IEMComparable>(a))
        if (own->GetComparableCounts(std::string()) > 0)
            if (auto* method = static_cast<BaseModel::TSampleItemComparer*>(own->GetComparisonMethod(std::string(), 0)))
                return method->Compare(a, b);
    return 0;
}

} // namespace BaseViews
