#pragma once
// The family's instrument query tool: stored carousel instruments found by name or id (a run finds the stored
// instrument of the id it detected on the port through it).

#include "instrument/impInstrumentQuery.h"

#include <string>

namespace TNModel {

class TTNInstrumentQueryTool : public DeviceModel::impInstrumentQuery::TExpModelInstrumentQueryTool {
    TN_CLASS(TTNInstrumentQueryTool, DeviceModel::impInstrumentQuery::TExpModelInstrumentQueryTool)
public:
    std::string GetObjectClassName() override { return "TNInstrument"; }
};

} // namespace TNModel
