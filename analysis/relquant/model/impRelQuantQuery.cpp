/*
 * Describes, for the query system, where a stored analysis keeps its external standard curve, and
 * registers the tool's class and class id during static initialisation.
 */
#include "analysis/relquant/model/impRelQuantQuery.h"

#include "model/uModelClassIds.h"
#include "persistence/intQuery.h"

using namespace BaseStore;
using Rtl::Intf;

namespace RelQuantModel {

void TRelQuantQueryTool::GetDescriptors(std::int32_t version, TInterfaceDynArray& list, std::vector<std::string>&) {
    // This limit equals what GetVersion returns, so raising the version there alone would leave
    // the new version without a descriptor.
    if (version > 2) return;
    // The stored form of a single-colour analysis: its groups, their group data, the standard and its curve.
    Intf<IQueryObjectDescriptor> d = CreateDescriptor(ExtStdCurveDescriptor, qtString, "");
    // The order of the Add calls follows the nesting of the stored form; emlist and item recur for
    // each list passed on the way.
    d->AddObject("AnalysisList", otClass);
    d->AddList("emlist");
    d->AddObject("item", otName);
    d->AddObject("RQGroups", otName);
    d->AddList("emlist");
    d->AddObject("item", otName);
    d->AddObject("TRQScGroupData", otClass);
    d->AddObject("RQGroupDataStandard", otName);
    d->AddObject("RQStandardStdCurve", otName);
    d->AddProperty("name");
    list.push_back(Intf<Rtl::IInterface>(d));
}

namespace {
const Rtl::TClassRegistrar RegisterRelQuantQuery(TRelQuantQueryTool::StaticClass());
const BaseModel::TModelClassIdsRegistrar RelQuantQueryClassIds(
    {{"RQQueryTool", "RelQuantQueryTool", intQuery::QueryToolCategory, &TRelQuantQueryTool::StaticClass()}});
} // namespace

} // namespace RelQuantModel
