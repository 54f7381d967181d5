/*
 * Finds stored genotype standards whose wavelengths and CC flag match given channels.
 * GetDescriptors ties query names to paths inside a "GenoStd" object, GenoStdQuery builds
 * conditions from those names, and ExecuteGenoStdQuery runs them and filters the hits. The names
 * are plain strings in both places, so they must be changed together.
 */
#include "analysis/melting/meltgeno/impMeltGenoQuery.h"

#include "model/uModelClassIds.h"
#include "persistence/intQuery.h"
#include "platform/rtl/Exceptions.h"

#include <climits>

using namespace BaseModel;
using namespace BaseStore;
using Rtl::Intf;

namespace MeltGenoModel {

namespace {
using P = TDescriptorPath;
// Short forms for one path step each; the paths below start with a class step and end with a
// property step.
P Cls(const std::string& v) { return {P::Class, v}; }
P Nm(const std::string& v) { return {P::Name, v}; }
P Prp(const std::string& v) { return {P::Prop, v}; }

// The query compares signed values. 520 passes unchanged, but 3000000000 would turn into
// -1294967296 with a bare cast, so anything above 2147483647 throws.
std::int32_t WaveLength(std::uint32_t value) {
    if (value > static_cast<std::uint32_t>(INT32_MAX))
        throw Rtl::ERangeError("Range check error: wave length " + std::to_string(value));
    return static_cast<std::int32_t>(value);
}
} // namespace

void TGenotypeStdQueryTool::GetDescriptors(std::int32_t v, TInterfaceDynArray& list, std::vector<std::string>& names) {
    TNameOwnerQueryTool::GetDescriptors(v, list, names);
    // Rows ending in "B" repeat the same properties one level deeper, under ExtData.
    const P standard = Cls("GenoStd"), ext = Nm("ExtData");
    const std::vector<std::pair<const char*, std::vector<P>>> rows{
        {"GenoName", {standard, Prp("name")}},
        {"GenoOwner", {standard, Prp("OwnerUID")}},
        {"GenoStdNumEmission", {standard, Nm("Numerator"), Prp("EmissionWL")}},
        {"GenoStdDenEmission", {standard, Nm("Denominator"), Prp("EmissionWL")}},
        {"GenoStdNumExcitation", {standard, Nm("Numerator"), Prp("ExcitationWL")}},
        {"GenoStdDenExcitation", {standard, Nm("Denominator"), Prp("ExcitationWL")}},
        {"GenoStdUseCC", {standard, Prp("CCUsed")}},
        {"GenoStdNumEmissionB", {standard, ext, Nm("Numerator"), Prp("EmissionWL")}},
        {"GenoStdDenEmissionB", {standard, ext, Nm("Denominator"), Prp("EmissionWL")}},
        {"GenoStdNumExcitationB", {standard, ext, Nm("Numerator"), Prp("ExcitationWL")}},
        {"GenoStdDenExcitationB", {standard, ext, Nm("Denominator"), Prp("ExcitationWL")}},
        {"GenoStdUseCCB", {standard, ext, Prp("CCUsed")}},
    };
    // The base class's entries are already in place here. With v = 3 all twelve rows follow; with
    // v = 4 none do.
    if (v >= 4) return;
    for (const auto& row : rows) names.push_back(row.first);
    for (const auto& row : rows) AddDescriptor(v, 4, list, row.first, qtString, row.second);
}

// Accepts a standard if its own settings or those under ExtData match completely; a mix of the two
// does not count. For a numerator of 470/510 without denominator, each branch has three
// conditions: emission, excitation and CC flag. A denominator makes it five.
Intf<IBaseQuery> TGenotypeStdQueryTool::GenoStdQuery(bool useCC, IChannel* numerator, IChannel* denominator) {
    if (!numerator) throw Rtl::EAssertionFailed("ExecuteGenoStdQuery needs a numerator channel");
    auto branch = [&](const std::string& suffix) {
        TQueryList list;
        AddQueryToList(CreateSimpleQuery("GenoStdNumEmission" + suffix, WaveLength(numerator->GetEmissionWL()), "eq").get(), list);
        AddQueryToList(CreateSimpleQuery("GenoStdNumExcitation" + suffix, WaveLength(numerator->GetExcitationWL()), "eq").get(), list);
        // Without a denominator nothing is asked about it, so standards match whatever denominator
        // they have.
        if (denominator) {
            AddQueryToList(CreateSimpleQuery("GenoStdDenEmission" + suffix, WaveLength(denominator->GetEmissionWL()), "eq").get(), list);
            AddQueryToList(CreateSimpleQuery("GenoStdDenExcitation" + suffix, WaveLength(denominator->GetExcitationWL()), "eq").get(), list);
        }
        AddQueryToList(CreateSimpleQuery("GenoStdUseCC" + suffix, std::int32_t(useCC ? 1 : 0), "eq").get(), list);
        return CombineQueries(list, "and");
    };
    Intf<IBaseQuery> own = branch(""), external = branch("B");
    return CreateQueryNode(own.get(), external.get(), "or");
}

Intf<IQueryResults> TGenotypeStdQueryTool::ExecuteGenoStdQuery(bool useCC, IChannel* numerator, IChannel* denominator) {
    AssertPersistenceMgr();
    Intf<IBaseQuery> query = GenoStdQuery(useCC, numerator, denominator);
    Intf<IQueryResults> results = GetPersistenceMgr()->Query(query->GetQueryString(), true);
    // Runs backwards because Delete moves later items down: removing item 2 of 5 shifts only items
    // already checked. Null or empty results start at -1 and skip the loop.
    for (std::int32_t i = results ? results->GetCount() - 1 : -1; i >= 0; --i)
        if (results->GetItems(i)->GetObjClass() != "GenoStd") results->Delete(i);
    return results;
}

namespace {
// Both constants register the tool while the program starts, before any call into this code.
const Rtl::TClassRegistrar RegisterQueryTool(TGenotypeStdQueryTool::StaticClass());
const TModelClassIdsRegistrar QueryToolClassIds({
    {"GenoQueryTool", "MeltGeno Standard Query", intQuery::QueryToolCategory, &TGenotypeStdQueryTool::StaticClass()},
});
} // namespace

} // namespace MeltGenoModel
