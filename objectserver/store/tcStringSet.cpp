#include "objectserver/store/tcStringSet.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/store/tcDatabase.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <iterator>

namespace Vantor4 {

using Rtl::Intf;

namespace {

const std::vector<std::string>& Elements(ItcStringSet* set) {
    static const std::vector<std::string> none;
    if (!set) return none;
    Intf<IssetXray> xray = Rtl::Supports<IssetXray>(set);
    return xray ? xray->Xray()->Strings() : none;
}

Intf<ItcStringSet> FromSorted(std::vector<std::string> strings) {
    TtcStringSet* set = Rtl::New<TtcStringSet>();
    Intf<ItcStringSet> result(static_cast<ItcStringSet*>(set));
    set->AssignSorted(std::move(strings));
    return result;
}

} // namespace

void TtcStringSet::Normalize() {
    std::sort(FStrings.begin(), FStrings.end());
    FStrings.erase(std::unique(FStrings.begin(), FStrings.end()), FStrings.end());
}

std::string TtcStringSet::AsXML() {
    if (FStrings.empty()) return BaseRuntime::tcXML::EmptyTag("set");
    std::string xml = "<set><element>";
    for (std::size_t i = 0; i < FStrings.size(); ++i) {
        if (i) xml += "</element><element>";
        xml += BaseRuntime::tcUtil::StrToXML(FStrings[i], true, false);
    }
    return xml + "</element></set>";
}

void TtcStringSet::Assign(const std::vector<std::string>& strings) {
    FStrings = strings;
    Normalize();
}

void TtcStringSet::AssignFromQuery(ItcQuery* query, std::int32_t fieldIndex, bool trim) {
    std::vector<std::string> strings;
    if (query) {
        for (query->First(); !query->GetEof(); query->Next()) {
            std::string value = query->GetFields()->Fields(fieldIndex)->AsString();
            strings.push_back(trim ? Rtl::Trim(value) : value);
        }
    }
    FStrings = std::move(strings);
    Normalize();
}

Intf<ItcStringSet> CotcStringSet::CreateInstance() { return FromSorted({}); }

Intf<ItcStringSet> CotcStringSet::Difference(ItcStringSet* a, ItcStringSet* b) {
    const auto& x = Elements(a);
    const auto& y = Elements(b);
    std::vector<std::string> result;
    std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(result));
    return FromSorted(std::move(result));
}

Intf<ItcStringSet> CotcStringSet::Intersection(ItcStringSet* a, ItcStringSet* b) {
    const auto& x = Elements(a);
    const auto& y = Elements(b);
    std::vector<std::string> result;
    std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(result));
    return FromSorted(std::move(result));
}

Intf<ItcStringSet> CotcStringSet::Union(ItcStringSet* a, ItcStringSet* b) {
    const auto& x = Elements(a);
    const auto& y = Elements(b);
    std::vector<std::string> result;
    std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(result));
    return FromSorted(std::move(result));
}

} // namespace Vantor4
