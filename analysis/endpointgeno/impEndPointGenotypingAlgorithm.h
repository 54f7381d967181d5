#pragma once
// The endpoint genotyping algorithm: converts its inputs through the matrix bridge, calls the endpoint
// genotyping library under the bridge's lock (one exchange) and reads back one call and one score per sample.
// Its version is the library's file version.

#include "analysis/endpointgeno/intEndPointGenotypingAlgorithm.h"
#include "model/samples/impColorCompAlgorithms.h"

namespace EndpointGenoModel {

class TEndPointGenotypingAlgorithm : public BaseModel::TEMAlgorithm, public IEndPointGenotypingAlgorithm {
    TN_CLASS(TEndPointGenotypingAlgorithm, BaseModel::TEMAlgorithm, IEndPointGenotypingAlgorithm)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    TEndptGenoCallDynArray GetCall() override { return FCalls; }
    BaseRuntime::TtcDoubleArray GetScore() override { return FScores; }
    void SetEPFlors(const BaseRuntime::TtcFloatMatrix& value) override { FEPFlors = value; }
    void SetBaseline(const BaseRuntime::TtcFloatMatrix& value) override { FBaseline = value; }
    void SetReagent(TReagent value) override { FReagent = value; }
    void SetStdClass(BaseRuntime::IIntegerList* value) override { FStdClass = value; }
    void SetSampleNames(Rtl::TStringList* value) override { FSampleNames = value; }
    void SetMaxSamples(std::int32_t value) override { FMaxSamples = value; }

    // The call of a value the library answers: rounded to the nearest integer, a half to the even neighbour.
    static TEndptGenoCall CallOfLibraryValue(double value);

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    class TMatLabHelper;

    BaseRuntime::TtcFloatMatrix FEPFlors;
    BaseRuntime::TtcFloatMatrix FBaseline;
    TReagent FReagent = rHydrolix;
    Rtl::Intf<BaseRuntime::IIntegerList> FStdClass;
    Rtl::TStringList* FSampleNames = nullptr;
    std::int32_t FMaxSamples = 0;
    TEndptGenoCallDynArray FCalls;
    BaseRuntime::TtcDoubleArray FScores;
};

} // namespace EndpointGenoModel
