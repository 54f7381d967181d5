/*
 * Makes stored standard curves searchable and finds those that fit given channels, color
 * compensation, method, and concentration range or target name. The curve tool publishes named
 * descriptors, each a path from a stored class to a value, in one set for StandardCurveDataObject
 * and one for StdCurve. StdCurveQuery refers to these descriptors by plain strings, so a name
 * changed in GetDescriptors has to change there too. Both public search forms go through Execute,
 * which runs the query and drops results of other classes. A second, smaller tool adds one
 * descriptor for analysis lists.
 */
#include "analysis/quantification/quant/impStdCurveQuery.h"

#include "model/uModelClassIds.h"
#include "persistence/intQuery.h"

using namespace BaseModel;
using namespace BaseStore;
using Rtl::Intf;

namespace QuantModel {

namespace {
using P = TDescriptorPath;
// Each helper makes one step of a descriptor path. {nw, ext, Prp("CCUsed")} reads: in an object of
// class StdCurve, go to the object named ExtData and take its property CCUsed.
P Cls(const std::string& v) { return {P::Class, v}; }
P Nm(const std::string& v) { return {P::Name, v}; }
P Lst(const std::string& v) { return {P::List, v}; }
P Prp(const std::string& v) { return {P::Prop, v}; }
} // namespace

void TStdCurveQueryTool::GetDescriptors(std::int32_t v, TInterfaceDynArray& list, std::vector<std::string>& names) {
    // The inherited descriptors go in first. The add helper hands v on together with the tool's
    // version 16, while the one descriptor built by hand below tests v < 16 itself.
    TNameOwnerQueryTool::GetDescriptors(v, list, names);
    const P nw = Cls("StdCurve"), old = Cls("StandardCurveDataObject"), ext = Nm("ExtData"), held = Nm("StdCurve");
    auto add = [&](const char* name, TQueryValueType type, const std::vector<P>& path) {
        AddDescriptor(v, 16, list, name, type, path);
    };
    add("Std. CurveName", qtString, {old, Prp("name")});
    add("Std. CurveOwner", qtString, {old, Prp("OwnerUID")});
    add("Std. CurveCreated", qtDateTime, {old, Prp("Created")});
    add("Std. CurveLastModified", qtDateTime, {old, Prp("LastModified")});
    add("StdCurveNewName", qtString, {nw, Prp("name")});
    add("StdCurveNewOwner", qtString, {nw, Prp("OwnerUID")});
    add("StdCurveNewCreated", qtDateTime, {nw, Prp("Created")});
    add("StdCurveNewLastModified", qtDateTime, {nw, Prp("LastModified")});
    // In the older generation the channels belong to the curve held inside the data object, which
    // TZDStdCurveDataObj::SaveToStream writes under the name StdCurve; hence the extra step in
    // these paths.
    add("StdCurveNumeratorEmission", qtNumber, {old, held, Nm("Numerator"), Prp("EmissionWL")});
    add("StdCurveNumeratorExcitation", qtNumber, {old, held, Nm("Numerator"), Prp("ExcitationWL")});
    add("StdCurveDenominatorEmission", qtNumber, {old, held, Nm("Denominator"), Prp("EmissionWL")});
    add("StdCurveDenominatorExcitation", qtNumber, {old, held, Nm("Denominator"), Prp("ExcitationWL")});
    // The older curves' concentrations are the plain items of a list.
    if (v < 16) {
        // This path ends in list items instead of a property, so it is assembled step by step. The
        // list is the plain text copy that TEMBaseQuantStdCurve::SaveToStream writes beside the
        // compressed values.
        Intf<IQueryObjectDescriptor> d = CreateDescriptor("StdCurveConcentration", qtNumber, "");
        d->AddObject("StandardCurveDataObject", otClass);
        d->AddObject("StdCurve", otName);
        d->AddList("UncompressedConcentrations");
        d->AddListItem(false);
        list.emplace_back(d.get());
    }
    add("Std. CurveInstrumentId", qtString, {old, Prp("InstrumentID")});
    add("StdCurveUsedColorComp", qtString, {old, held, Prp("UsedColorComp")});
    add("StdCurveMethod", qtString, {old, held, Prp("Method")});
    // In the newer generation the instrument, the channels and the color compensation flag sit one
    // level down in ExtData, while name, method and target name sit on the curve itself.
    add("StdCurveNewInstrumentId", qtString, {nw, ext, Prp("InstrumentID")});
    add("StdCurveNewNumeratorEmission", qtNumber, {nw, ext, Nm("Numerator"), Prp("EmissionWL")});
    add("StdCurveNewNumeratorExcitation", qtNumber, {nw, ext, Nm("Numerator"), Prp("ExcitationWL")});
    add("StdCurveNewDenominatorEmission", qtNumber, {nw, ext, Nm("Denominator"), Prp("EmissionWL")});
    add("StdCurveNewDenominatorExcitation", qtNumber, {nw, ext, Nm("Denominator"), Prp("ExcitationWL")});
    add("StdCurveNewMethod", qtString, {nw, Prp("Method")});
    add("StdCurveNewUsedCC", qtString, {nw, ext, Prp("CCUsed")});
    add("StdCurveNewConcentration", qtNumber,
        {nw, Nm("Standard Samples"), Lst("emlist"), Cls("StdCrvSam"), Prp("Concentration")});
    add("StdCurveNewTargetName", qtString, {nw, Prp("TargetName")});
}

// Both generations are listed, so that a search by name can cover older and newer curves alike.
// The strings must match names added in GetDescriptors.
void TStdCurveQueryTool::GetNameDescriptors(std::vector<std::string>& list) {
    TNameOwnerQueryTool::GetNameDescriptors(list);
    list.push_back("Std. CurveName");
    list.push_back("StdCurveNewName");
}

void TStdCurveQueryTool::GetOwnerDescriptors(std::vector<std::string>& list) {
    TNameOwnerQueryTool::GetOwnerDescriptors(list);
    list.push_back("Std. CurveOwner");
    list.push_back("StdCurveNewOwner");
}

// Builds one branch for each generation and joins them with "or". A null channel means that its
// wavelengths are not tested, not that the curve must lack the channel. With a numerator only and
// limits 10 and 1000, the shared part of a branch has five conditions: color compensation, two
// wavelengths and two limits.
Intf<IBaseQuery> TStdCurveQueryTool::StdCurveQuery(bool usedCC, IChannel* numerator, IChannel* denominator,
                                                  bool linearOnly, double minConc, double maxConc,
                                                  const std::string& targetName) {
    // The conditions of one generation's descriptors (prefix "StdCurve" or "StdCurveNew").
    auto conditions = [&](const std::string& prefix, const std::string& usedCCName, const std::string& concName) {
        TQueryList list;
        AddQueryToList(CreateSimpleQuery(usedCCName, usedCC, "eq").get(), list);
        auto wavelengths = [&](const std::string& role, IChannel* channel) {
            // The cast drops any fraction, so a wavelength of 465.9 would be searched as 465.
            AddQueryToList(CreateSimpleQuery(prefix + role + "Emission", static_cast<std::int32_t>(channel->GetEmissionWL()), "eq").get(), list);
            AddQueryToList(CreateSimpleQuery(prefix + role + "Excitation", static_cast<std::int32_t>(channel->GetExcitationWL()), "eq").get(), list);
        };
        if (numerator) wavelengths("Numerator", numerator);
        if (denominator) wavelengths("Denominator", denominator);
        // The search by target name passes 0 and 0, whose sum fails this test, so no limits are
        // set. Limits of 10 and 1000 sum to 1010 and add both conditions, each including its
        // bound.
        if (minConc + maxConc >= 1) {
            AddQueryToList(CreateNumericQuery(concName, minConc, "ge").get(), list);
            AddQueryToList(CreateNumericQuery(concName, maxConc, "le").get(), list);
        }
        return list;
    };
    Intf<IBaseQuery> oldBranch;
    // The older descriptors offer no target name, so older curves cannot be matched against one
    // and are left out as soon as a name is given.
    if (targetName.empty()) {
        Intf<IBaseQuery> all =
            CombineQueries(conditions("StdCurve", "StdCurveUsedColorComp", "StdCurveConcentration"), "and");
        Intf<IBaseQuery> linear = CreateSimpleQuery("StdCurveMethod", "Linear", "eq");
        // "and" keeps the linear curves, "diff" takes them out of the whole set, so an older curve
        // with any other method name counts as non-linear. The newer branch compares with an exact
        // name in both cases.
        oldBranch = CreateQueryNode(all.get(), linear.get(), linearOnly ? "and" : "diff");
    }
    TQueryList newList = conditions("StdCurveNew", "StdCurveNewUsedCC", "StdCurveNewConcentration");
    AddQueryToList(CreateSimpleQuery("StdCurveNewMethod", linearOnly ? "Linear" : "NonLinear", "eq").get(), newList);
    // Added even when targetName is empty; the newer branch then asks for curves whose own target
    // name is empty.
    AddQueryToList(CreateSimpleQuery("StdCurveNewTargetName", targetName, "eq").get(), newList);
    Intf<IBaseQuery> newBranch = CombineQueries(newList, "and");
    return oldBranch ? CreateQueryNode(oldBranch.get(), newBranch.get(), "or") : newBranch;
}

Intf<IQueryResults> TStdCurveQueryTool::Execute(bool usedCC, IChannel* numerator, IChannel* denominator,
                                                bool linearOnly, double minConc, double maxConc,
                                                const std::string& targetName, bool checkAccess) {
    AssertPersistenceMgr();
    Intf<IBaseQuery> query = StdCurveQuery(usedCC, numerator, denominator, linearOnly, minConc, maxConc, targetName);
    Intf<IQueryResults> results = GetPersistenceMgr()->Query(query->GetQueryString(), checkAccess);
    // Runs from the end, so that a deletion does not shift entries still to be checked. A null
    // result starts at -1, skips the loop and is returned as null.
    for (std::int32_t i = results ? results->GetCount() - 1 : -1; i >= 0; --i) {
        const std::string cls = results->GetItems(i)->GetObjClass();
        if (cls != "StandardCurveDataObject" && cls != "StdCurve") results->Delete(i);
    }
    return results;
}

Intf<IQueryResults> TStdCurveQueryTool::ExecuteStdCurveQuery(bool usedCC, IChannel* numerator, IChannel* denominator,
                                                             bool linearOnly, double minConc, double maxConc,
                                                             bool checkAccess) {
    return Execute(usedCC, numerator, denominator, linearOnly, minConc, maxConc, std::string(), checkAccess);
}

Intf<IQueryResults> TStdCurveQueryTool::ExecuteStdCurveQuery(bool usedCC, IChannel* numerator, IChannel* denominator,
                                                             bool linearOnly, const std::string& targetName,
                                                             bool checkAccess) {
    return Execute(usedCC, numerator, denominator, linearOnly, 0, 0, targetName, checkAccess);
}

void TQuantQueryTool::GetDescriptors(std::int32_t fromVersion, TInterfaceDynArray& list,
                                     std::vector<std::string>& names) {
    TQueryTool::GetDescriptors(fromVersion, list, names);
    // The single descriptor below is offered only to a caller starting from version 0; from any
    // later version just the inherited ones are added.
    if (fromVersion > 0) return;
    // The path leads from an AnalysisList through the items of emlist to the object StdCurve in an
    // item, and ends at that curve's name.
    Intf<IQueryObjectDescriptor> d = CreateDescriptor("AbsQuantExtStdCurve", qtString, "");
    d->AddObject("AnalysisList", otClass);
    d->AddList("emlist");
    d->AddObject("item", otName);
    d->AddObject("StdCurve", otName);
    d->AddProperty("name");
    list.push_back(Intf<Rtl::IInterface>(d));
}

namespace {
const Rtl::TClassRegistrar RegisterStdCurveQuery(TStdCurveQueryTool::StaticClass());
const Rtl::TClassRegistrar RegisterQuantQuery(TQuantQueryTool::StaticClass());
const TModelClassIdsRegistrar QueryToolClassIds({
    {"StdCurveQuery", "Standard Curve Query", intQuery::QueryToolCategory, &TStdCurveQueryTool::StaticClass()},
    {"QuantQueryTool", "Quant Query Tool", intQuery::QueryToolCategory, &TQuantQueryTool::StaticClass()},
});
} // namespace

} // namespace QuantModel
