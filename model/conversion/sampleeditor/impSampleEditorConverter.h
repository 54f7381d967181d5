#pragma once
// The conversion of the older sample editor into the experiment's sample properties (alias
// "SampleEditorConverter"): when an experiment of class version 4 or before is loaded, and when a carousel
// experiment becomes an experiment of another family.

#include "foundation/framework/services/uService.h"
#include "model/samples/impEMExperiment.h"

namespace SampleEditConversion {

class TSampleEditorConverter : public BaseRuntime::TService, public BaseModel::ISampleEditorConversionSvc {
    TN_CLASS(TSampleEditorConverter, BaseRuntime::TService, BaseModel::ISampleEditorConversionSvc)
    TN_FORWARD_IINTERFACE(BaseRuntime::TService)
public:
    TSampleEditorConverter();
    // Reads "Samples" and converts the editor found there; every error goes to the error handler silently and
    // the load goes on.
    void ConvertFromSream(BaseModel::IAnlsAndSampleInfo* info, BaseRuntime::IQblStreamReader* reader,
                          Rtl::TObject* owner, std::uint16_t version) override;
    // Raises what the conversion raises.
    void ConvertFromSamples(BaseModel::IAnlsAndSampleInfo* info, BaseModel::ISampleEditor* editor) override;

protected:
    void DoStartup() override;

private:
    // Each sample's properties from its targets, siblings and the editor's modules.
    static void ConvertSamples(BaseModel::IAnlsAndSampleInfo* info, BaseStore::IEMList* samples,
                               BaseStore::IEMList* modules);
};

} // namespace SampleEditConversion
