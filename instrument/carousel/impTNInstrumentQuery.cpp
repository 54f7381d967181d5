#include "instrument/carousel/impTNQueryTools.h"

#include "model/uModelClassIds.h"
#include "persistence/intQuery.h"

namespace TNModel {

namespace {
const Rtl::TClassRegistrar RegisterInstrumentQuery(TTNInstrumentQueryTool::StaticClass());
const BaseModel::TModelClassIdsRegistrar InstrumentQueryClassIds({
    {"TN_Instrument_Query", "TN_Instrument_Query", BaseStore::intQuery::QueryToolCategory,
     &TTNInstrumentQueryTool::StaticClass()},
});
} // namespace

} // namespace TNModel
