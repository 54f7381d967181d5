#pragma once
// The base of the cycling calculators of the quantification analyses and what they hand back: the per-sample
// cycling record, its list output and the stored results of a calculation. The base gathers the fluorescence of
// its channel and the cycle numbers of every sample into two [sample][cycle] matrices before the concrete
// calculation runs; the cycles are shifted so that the first acquisition of the first sample is cycle 1. The
// record, output and results classes are the schema's "CyclingData", "CyclingOutput" and "CyclingResults" while
// the package is loaded.

#include "analysis/quantification/quant/intBaseQuantCalculators.h"
#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/impCalculator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QuantModel {

class TCyclingData : public BaseModel::TBaseOutputData, public virtual ICyclingData {
    TN_CLASS(TCyclingData, BaseModel::TBaseOutputData, ICyclingData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    TCyclingData() = default;
    TCyclingData(AnalysisModel::TPCRDetectorCall call, double cp, AnalysisModel::TCpState cpState, bool cpUncertain,
                 std::int32_t position, bool hasData, const std::string& error)
        : TBaseOutputData(position, hasData, error), FCall(call), FCp(cp), FCpState(cpState),
          FCpUncertain(cpUncertain) {}
    std::string GetError() override { return TBaseOutputData::GetError(); }
    bool GetHasData() override { return TBaseOutputData::GetHasData(); }
    std::int32_t GetPosition() override { return TBaseOutputData::GetPosition(); }
    AnalysisModel::TPCRDetectorCall GetCall() override { return FCall; }
    double GetCp() override { return FCp; }
    AnalysisModel::TCpState GetCpState() override { return FCpState; }
    bool GetCpUncertain() override { return FCpUncertain; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    AnalysisModel::TPCRDetectorCall FCall = AnalysisModel::pdcNegative;
    double FCp = 0;
    AnalysisModel::TCpState FCpState = AnalysisModel::cpsNone;
    bool FCpUncertain = false;
};

// The writing side of a cycling output.
struct ICyclingOutputImpl : Rtl::IInterface {
    TN_INTERFACE(ICyclingOutputImpl, "{1051EF48-A283-4ED5-8E31-89939D847176}");
    virtual void AddData(AnalysisModel::TPCRDetectorCall call, double cp, AnalysisModel::TCpState cpState,
                         bool cpUncertain, std::int32_t position, bool hasData, const std::string& error) = 0;
};

class TCyclingOutput : public BaseModel::TListOutput, public ICyclingOutputImpl, public ICyclingOutput {
    TN_CLASS(TCyclingOutput, BaseModel::TListOutput, ICyclingOutputImpl, ICyclingOutput)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    void AddData(AnalysisModel::TPCRDetectorCall call, double cp, AnalysisModel::TCpState cpState, bool cpUncertain,
                 std::int32_t position, bool hasData, const std::string& error) override;
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    Rtl::Intf<ICyclingData> GetData(std::int32_t index) override;
};

// One element per result position in each array.
struct ICyclingResults : Rtl::IInterface {
    TN_INTERFACE(ICyclingResults, "{90401E8D-91AF-46BC-B980-78E42A83B10F}");
    virtual AnalysisModel::TPCRCallArray GetCalls() = 0;
    virtual std::vector<double> GetCps() = 0;
    virtual AnalysisModel::TCpStateArray GetCpState() = 0;
    virtual std::vector<bool> GetCpUncertain() = 0;
    virtual void SetCalls(const AnalysisModel::TPCRCallArray& value) = 0;
    virtual void SetCps(const std::vector<double>& value) = 0;
    virtual void SetCpState(const AnalysisModel::TCpStateArray& value) = 0;
    virtual void SetCpUncertain(const std::vector<bool>& value) = 0;
};

class TCyclingResults : public BaseModel::TSampleResults, public ICyclingResults {
    TN_CLASS(TCyclingResults, BaseModel::TSampleResults, ICyclingResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    AnalysisModel::TPCRCallArray GetCalls() override { return FCalls; }
    std::vector<double> GetCps() override { return FCps; }
    AnalysisModel::TCpStateArray GetCpState() override { return FCpState; }
    std::vector<bool> GetCpUncertain() override { return FCpUncertain; }
    void SetCalls(const AnalysisModel::TPCRCallArray& value) override { FCalls = value; }
    void SetCps(const std::vector<double>& value) override { FCps = value; }
    void SetCpState(const AnalysisModel::TCpStateArray& value) override { FCpState = value; }
    void SetCpUncertain(const std::vector<bool>& value) override { FCpUncertain = value; }

    std::uint16_t GetClassVersion() override { return 2; }
    // A stream older than version 2 cannot be read: an assertion fails. A stored uncertain index outside the
    // Cps is a range error.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    AnalysisModel::TPCRCallArray FCalls;
    std::vector<double> FCps;
    AnalysisModel::TCpStateArray FCpState;
    std::vector<bool> FCpUncertain;
};

class TBaseCyclingCalculator : public BaseModel::TChannelCalculator {
    TN_CLASS(TBaseCyclingCalculator, BaseModel::TChannelCalculator)
public:
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssCache; }
    // [sample][cycle], rebuilt by every calculation; empty before the first.
    const BaseRuntime::TtcFloatMatrix& Cycles() const { return FCycles; }
    const BaseRuntime::TtcFloatMatrix& Fluors() const { return FFluors; }

protected:
    // The input must be a channel input (1122 naming "IChannelCalcInput"). A sample with more acquisitions
    // than the first is a range error.
    void BeforeCalculate(BaseModel::ICalcInput* input) override;

    BaseRuntime::TtcFloatMatrix FCycles;
    BaseRuntime::TtcFloatMatrix FFluors;
};

} // namespace QuantModel
