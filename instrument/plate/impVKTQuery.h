#pragma once
// The plate family's query tools (instruments "VKT_Instrument_Query", experiments "VKTExpQueryTool") and its
// conversion service for older experiments' sample editors (alias "VKTSampleEditorConverter").

#include "foundation/framework/services/uService.h"
#include "instrument/impInstrumentQuery.h"
#include "model/impExpModelQuery.h"
#include "model/samples/impEMExperiment.h"

namespace VKTModel::impVKTQuery {

class TVKTInstrumentQueryTool : public DeviceModel::impInstrumentQuery::TExpModelInstrumentQueryTool {
    TN_CLASS(TVKTInstrumentQueryTool, DeviceModel::impInstrumentQuery::TExpModelInstrumentQueryTool)
public:
    std::string GetObjectClassName() override { return "VKTInstrument"; }
};

class TVKTExperimentQuery : public BaseModel::TExpModelExperimentQueryTool {
    TN_CLASS(TVKTExperimentQuery, BaseModel::TExpModelExperimentQueryTool)
public:
    std::string GetObjectClassName() override { return "VKTExperiment"; }
    std::string GetSampleClassName() override { return "VKTSample"; }
};

// Carries the sample IDs of a stored sample editor into the experiment's sample information.
class TVKTSampleEditorConverter : public BaseRuntime::TService, public BaseModel::ISampleEditorConversionSvc {
    TN_CLASS(TVKTSampleEditorConverter, BaseRuntime::TService, BaseModel::ISampleEditorConversionSvc)
    TN_FORWARD_IINTERFACE(BaseRuntime::TService)
public:
    TVKTSampleEditorConverter();
    // Reads "Samples"; a sample editor there is converted. No exception leaves: it goes to the error handler.
    void ConvertFromSream(BaseModel::IAnlsAndSampleInfo* info, BaseRuntime::IQblStreamReader* reader,
                          Rtl::TObject* owner, std::uint16_t version) override;
    void ConvertFromSamples(BaseModel::IAnlsAndSampleInfo* info, BaseModel::ISampleEditor* editor) override;
};

} // namespace VKTModel::impVKTQuery
