#include "instrument/carousel/impTNQueryTools.h"

#include "model/uModelClassIds.h"
#include "persistence/intQuery.h"

namespace TNModel {

namespace {
const Rtl::TClassRegistrar RegisterExperimentQuery(TTNExperimentQuery::StaticClass());
const BaseModel::TModelClassIdsRegistrar ExperimentQueryClassIds({
    {"TNExpQueryTool", "TN Experiment Query Tool", BaseStore::intQuery::QueryToolCategory,
     &TTNExperimentQuery::StaticClass()},
});
} // namespace

} // namespace TNModel
