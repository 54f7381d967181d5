#include "analysis/relquant/views/impRelQuantUserQuery.h"

#include "model/uModelClassIds.h"

namespace RelQuantViews {

namespace {
const Rtl::TClassRegistrar RegisterStdNameQuery(TRQStdNameQuery::StaticClass());
// Registered while the package is loaded, and again whenever the schema registry is filled anew.
const BaseModel::TModelClassIdsRegistrar StdQueryClassId({
    {RQStdQueryToolName, "RelQuant StdQueryTool", BaseStore::intQuery::QueryToolCategory, &TRQStdNameQuery::StaticClass()},
});
} // namespace

} // namespace RelQuantViews
