/*
 * Registers the query tool's class for streaming by name and lists it under its model class id in
 * the query tool category, during static initialisation.
 */
#include "instrument/carousel/impTNInstrumentQuery.h"

#include "model/uModelClassIds.h"
#include "persistence/intQuery.h"
#include "platform/rtl/Classes.h"

namespace TNModel {

namespace {
const Rtl::TClassRegistrar RegisterInstrumentQuery(TTNInstrumentQueryTool::StaticClass());
const BaseModel::TModelClassIdsRegistrar QueryClassIds({
    {"TN_Instrument_Query", "TN_Instrument_Query", BaseStore::intQuery::QueryToolCategory,
     &TTNInstrumentQueryTool::StaticClass()},
});
} // namespace

} // namespace TNModel
