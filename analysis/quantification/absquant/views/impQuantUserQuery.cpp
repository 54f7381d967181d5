#include "analysis/quantification/absquant/views/impQuantUserQuery.h"

#include "model/uModelClassIds.h"

namespace AbsQuantViews {

namespace {
const Rtl::TClassRegistrar RegisterQuantStdNameQuery(TQuantStdNameQuery::StaticClass());
// Registered while the package is loaded, and again whenever the schema registry is filled anew.
const BaseModel::TModelClassIdsRegistrar QuantStdQueryClassId({
    {QuantStdQueryToolName, "Quant Standard Query Tool", BaseStore::intQuery::QueryToolCategory,
     &TQuantStdNameQuery::StaticClass()},
});
} // namespace

} // namespace AbsQuantViews
