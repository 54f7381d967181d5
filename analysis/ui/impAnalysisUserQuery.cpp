// The analysis query tool and its registration.

#include "analysis/ui/impAnalysisUserQuery.h"

#include "analysis/framework/impAnalysisQuery.h"
#include "foundation/framework/system/intSchema.h"
#include "model/uModelClassIds.h"


namespace AnalysisViews {

using Rtl::Intf;

// The store's own query tool, looked up by name through the persistence manager, builds the query,
// and its result is passed on unchanged. AssertPersistenceMgr comes first because the next
// statement uses the manager without a check.
Intf<BaseStore::IBaseQuery> TAnalysisUserQueryTool::GetAnalysisTypeQuery(const std::string& analysisTypeName) {
    AssertPersistenceMgr();
    Intf<AnalysisModel::IAnalysisQueryTool> tool =
        Rtl::As<AnalysisModel::IAnalysisQueryTool>(GetPersistenceMgr()->GetQueryTool("AnalysisQueryTool"));
    return tool->GetAnalysisTypeQuery(analysisTypeName);
}

namespace {
// Asks the registry's current class list each time instead of keeping a flag, so the answer stays
// right after the registry is filled anew. False when the registry does not support the
// implementation interface.
bool HeldByRegistry() {
    Intf<BaseRuntime::ISchemaRegistryImpl> impl = Rtl::Supports<BaseRuntime::ISchemaRegistryImpl>(BaseRuntime::SchemaRegistry());
    return impl && impl->GetClassList()->FindObjectClass(AnlsUserQueryToolName);
}
} // namespace

void RegisterQueryTool() {
    if (HeldByRegistry()) return;
    // The name, description, category and class are repeated in AnalysisUserQueryToolClassId
    // below, so change both together.
    BaseRuntime::SchemaRegistry()->RegisterObjectClass(AnlsUserQueryToolName, "Analysis User Query Tool",
                                                       &TAnalysisUserQueryTool::StaticClass(),
                                                       BaseViews::uUserQueryTools::UserQueryToolCategory, false, "");
}

void UnregisterQueryTool() {
    // The check makes a second call, or one without a registration, do nothing.
    if (HeldByRegistry()) BaseRuntime::SchemaRegistry()->UnregisterObjectClass(AnlsUserQueryToolName);
}

bool QueryToolRegistered() { return HeldByRegistry(); }

namespace {
const Rtl::TClassRegistrar RegisterAnalysisUserQueryToolClass(TAnalysisUserQueryTool::StaticClass());
// Registered while the package is loaded, and again whenever the schema registry is filled anew.
const BaseModel::TModelClassIdsRegistrar AnalysisUserQueryToolClassId({
    {AnlsUserQueryToolName, "Analysis User Query Tool", BaseViews::uUserQueryTools::UserQueryToolCategory,
     &TAnalysisUserQueryTool::StaticClass()},
});
} // namespace

} // namespace AnalysisViews
