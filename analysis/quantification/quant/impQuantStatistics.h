#pragma once
// The quantification statistics ("QuantStat") and their list ("QuantStatList"): the list groups the included
// samples by base position (groups of one dropped); a statistic averages the Cps and concentrations of its
// samples with a positive or uncertain call.

#include "analysis/framework/impAnlsStat.h"
#include "analysis/quantification/quant/intQuantStatistics.h"

#include <vector>

namespace QuantModel {

class TQuantStatList : public AnalysisModel::TAnlsStatList, public IQuantStatList {
    TN_CLASS(TQuantStatList, AnalysisModel::TAnlsStatList, IQuantStatList)
    TN_FORWARD_IINTERFACE(AnalysisModel::TAnlsStatList)
public:
    TQuantStatMethod GetStatMethod() override { return FStatMethod; }
    void SetStatMethod(TQuantStatMethod value) override;
    std::int32_t Add(BaseModel::IEMRoot* item, bool notify = true) override;

protected:
    std::string GetStatClassName() override { return "QuantStat"; }

private:
    TQuantStatMethod FStatMethod = qsMean;
};

class TQuantStatistic : public AnalysisModel::TAnlsStatistic, public IQuantStatistic {
    TN_CLASS(TQuantStatistic, AnalysisModel::TAnlsStatistic, IQuantStatistic)
    TN_FORWARD_IINTERFACE(AnalysisModel::TAnlsStatistic)
public:
    // BasePosition, ConcDeviation, ConcAverage, CPAverage, CPDeviation, SampleIDs, SampleCount (read only).
    static const Rtl::TPropertyTable& PublishedProperties();
    BaseRuntime::Extended GetConcAverage() override { return FConcAverage; }
    BaseRuntime::Extended GetConcDeviation() override { return FConcDeviation; }
    BaseRuntime::Extended GetCPAverage() override { return FCPAverage; }
    BaseRuntime::Extended GetCPDeviation() override { return FCPDeviation; }
    void SetStatMethod(TQuantStatMethod value) override;
    TQuantStatMethod GetStatMethod() const { return FStatMethod; }
    // The mean (or median) and the sample standard deviation of a series; none gives 0 and 0, one value a
    // deviation of 0.
    static void SeriesFigures(const std::vector<double>& values, TQuantStatMethod method,
                              BaseRuntime::Extended& average, BaseRuntime::Extended& deviation);

    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    std::uint16_t GetClassVersion() override { return 2; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;
    void DoCalculate() override;
    void DoClearCalculations() override;

private:
    BaseRuntime::Extended FConcAverage = 0;
    BaseRuntime::Extended FConcDeviation = 0;
    BaseRuntime::Extended FCPAverage = 0;
    BaseRuntime::Extended FCPDeviation = 0;
    TQuantStatMethod FStatMethod = qsMean;
};

} // namespace QuantModel
