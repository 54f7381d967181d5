/*
 * Describes to the query system how to index analyses stored inside experiments, and builds
 * queries on those descriptors. GetDescriptors supplies the searchable names, among them
 * "AnalysisType", which GetAnalysisTypeQuery then compares against.
 * ExecuteExpNameAnalysisTypeQuery joins that type query with a name query from the experiment
 * query tool and runs both through the persistence manager.
 */
#include "analysis/framework/impAnalysisQuery.h"

#include "foundation/framework/system/intSchema.h"
#include "model/intExpModelQuery.h"
#include "model/uModelClassIds.h"
#include "persistence/intQuery.h"
#include "platform/rtl/Lists.h"

using namespace BaseStore;
using namespace BaseRuntime;
using Rtl::Intf;

namespace AnalysisModel {

void TAnalysisQueryTool::GetDescriptors(std::int32_t fromVersion, TInterfaceDynArray& list,
                                        std::vector<std::string>& namesToDrop) {
    TQueryTool::GetDescriptors(fromVersion, list, namesToDrop);
    // Builds the path AnalysisList, emlist, item, property, so each descriptor reaches a property
    // of the analyses in the list.
    auto itemDescriptor = [&](const char* name, TQueryValueType type, const char* property) {
        Intf<IQueryObjectDescriptor> d = CreateDescriptor(name, type, "");
        d->AddObject("AnalysisList", otClass);
        d->AddList("emlist");
        d->AddObject("item", otName);
        d->AddProperty(property);
        list.push_back(Intf<Rtl::IInterface>(d));
    };
    // Upgrades are cumulative: from version 0 all five descriptors are added, from 1 or 2 only
    // "AnalysisType", from 3 none. A new descriptor needs its own version step and a higher
    // GetVersion().
    if (fromVersion < 1) {
        itemDescriptor("AnalysisCreated", qtDateTime, "Created");
        itemDescriptor("AnalysisLastModified", qtDateTime, "LastModified");
        itemDescriptor("AnalysisOwner", qtString, "OwnerUID");
        itemDescriptor("AnalysisName1", qtString, "name");
    }
    if (fromVersion < 3) {
        // The old descriptor of this name is listed for dropping because the one added below takes
        // its place.
        namesToDrop.push_back("AnalysisType");
        Intf<IQueryObjectDescriptor> d = CreateDescriptor("AnalysisType", qtString, "");
        d->AddObject("AnalysisList", otClass);
        d->AddList("emlist");
        // The value comes from the "class" attribute instead of a property, so it is a class name
        // as stored.
        d->SetValueAttributeName("class");
        d->AddListItem(true);
        list.push_back(Intf<Rtl::IInterface>(d));
    }
}

Intf<IBaseQuery> TAnalysisQueryTool::GetAnalysisTypeQuery(const std::string& analysisTypeName) {
    TQueryList queries;
    Intf<ISchemaRegistryImpl> registry = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry());
    // Entries read alias=class name. With "TOld=TNew", asking for TNew also matches analyses
    // stored as TOld. Without a registry or list, just the name itself is queried.
    if (Rtl::TStringList* aliases = registry ? registry->GetAliasList() : nullptr)
        for (int i = 0; i < aliases->Count(); ++i)
            if (aliases->ValueFromIndex(i) == analysisTypeName)
                AddQueryToList(CreateSimpleQuery("AnalysisType", aliases->Names(i), "eq").get(), queries);
    AddQueryToList(CreateSimpleQuery("AnalysisType", analysisTypeName, "eq").get(), queries);
    return CombineQueries(queries, "or");
}

Intf<IQueryResults> TAnalysisQueryTool::ExecuteExpNameAnalysisTypeQuery(const std::string& experimentName,
                                                                        const std::string& analysisTypeName) {
    AssertPersistenceMgr();
    Intf<IPersistenceMgr> mgr = GetPersistenceMgr();
    Intf<BaseModel::IExperimentQueryTool> experiments =
        Rtl::As<BaseModel::IExperimentQueryTool>(mgr->GetQueryTool("ExperimentQueryTool"));
    Intf<IBaseQuery> name = experiments->GetNameQuery(experimentName);
    Intf<IBaseQuery> type = GetAnalysisTypeQuery(analysisTypeName);
    // Both conditions must hold for the same experiment; the caller still has to tell apart
    // experiments sharing the name.
    Intf<IBaseQuery> node = CreateQueryNode(name.get(), type.get(), "and");
    return mgr->Query(node ? node->GetQueryString() : std::string(), true);
}

namespace {
const Rtl::TClassRegistrar RegisterAnalysisQueryTool(TAnalysisQueryTool::StaticClass());
// The tool is found by this id, which DoIncludeObject in the exporter passes to GetQueryTool, so
// the two strings must agree.
const BaseModel::TModelClassIdsRegistrar AnalysisQueryClassIds({
    {"AnalysisQueryTool", "Analysis Query Tool", intQuery::QueryToolCategory, &TAnalysisQueryTool::StaticClass()},
});
} // namespace

} // namespace AnalysisModel
