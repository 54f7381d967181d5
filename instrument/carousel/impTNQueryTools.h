#pragma once
// The carousel family's query tools: its experiments ("TNExpQueryTool") and its instruments
// ("TN_Instrument_Query") in the object store.

#include "instrument/impInstrumentQuery.h"
#include "model/impExpModelQuery.h"

namespace TNModel {

class TTNExperimentQuery : public BaseModel::TExpModelExperimentQueryTool {
    TN_CLASS(TTNExperimentQuery, BaseModel::TExpModelExperimentQueryTool)
public:
    std::string GetObjectClassName() override { return "TNExperiment"; }
    std::string GetSampleClassName() override { return "TNSample"; }
};

class TTNInstrumentQueryTool : public DeviceModel::impInstrumentQuery::TExpModelInstrumentQueryTool {
    TN_CLASS(TTNInstrumentQueryTool, DeviceModel::impInstrumentQuery::TExpModelInstrumentQueryTool)
public:
    std::string GetObjectClassName() override { return "TNInstrument"; }
};

} // namespace TNModel
