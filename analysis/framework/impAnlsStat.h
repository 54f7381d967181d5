#pragma once
// Replicate statistics: the samples of an analysis that share a base position form one group; a statistic
// collects a group's samples, names its master sample and leaves the figures to a derived class. The list
// builds the groups from an analysis's sample list and calculates or clears them together.

#include "analysis/framework/impZDAnalysis.h"

#include <cstdint>
#include <string>

namespace AnalysisModel {

struct IAnlsStatistic : Rtl::IInterface {
    TN_INTERFACE(IAnlsStatistic, "{0D6A2B71-58E4-4C2F-9B43-7E1F5A86C3D2}");
    virtual std::int32_t GetBasePosition() = 0;
    virtual std::string GetMasterSample() = 0;
    virtual std::int32_t GetSampleCount() = 0;
    virtual std::string GetSampleIDs() = 0;
    virtual void AddSample(IAnalysisSample* sample) = 0;
    virtual void Calculate() = 0;
    virtual void ClearCalculations() = 0;
    virtual void SetMasterSample(const std::string& value) = 0;
};

struct IAnlsStatList : Rtl::IInterface {
    TN_INTERFACE(IAnlsStatList, "{6B8E1F3C-2A47-4D95-8C0E-93B4D17A25F6}");
    virtual Rtl::Intf<IAnlsStatistic> GetStat(std::int32_t index) = 0;
    virtual void SetStat(std::int32_t index, IAnlsStatistic* stat) = 0;
    virtual void Calculate() = 0;
    virtual void ClearCalculations() = 0;
    virtual std::int32_t IndexOfBasePosition(std::int32_t position) = 0;
};

class TAnlsStatistic : public BaseModel::TEMRoot, public IAnlsStatistic {
    TN_CLASS(TAnlsStatistic, BaseModel::TEMRoot, IAnlsStatistic)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    std::int32_t GetBasePosition() override { return FBasePosition; }
    std::string GetMasterSample() override { return FMasterSample; }
    // The samples added since the last calculation (not the stored count).
    std::int32_t GetSampleCount() override;
    std::string GetSampleIDs() override { return FSampleIDs; }
    void AddSample(IAnalysisSample* sample) override;
    void Calculate() override;
    void ClearCalculations() override { DoClearCalculations(); }
    void SetMasterSample(const std::string& value) override { FMasterSample = value; }

    // The number of samples of the last calculation, or as loaded.
    std::int32_t GetStoredSampleCount() const { return FSampleCount; }
    Rtl::Intf<IAnalysisSampleList> GetSamples() { return FSamples; }

protected:
    void DoClear(bool notify, bool deep) override;
    // The figures of a derived statistic, computed from the samples in the list.
    virtual void DoCalculate() {}
    virtual void DoClearCalculations() {}

private:
    std::string FSampleIDs;
    std::int32_t FBasePosition = 0;
    std::string FMasterSample;
    Rtl::Intf<IAnalysisSampleList> FSamples;
    std::int32_t FSampleCount = 0;
};

class TAnlsStatList : public BaseModel::TEMList, public IAnlsStatList {
    TN_CLASS(TAnlsStatList, BaseModel::TEMList, IAnlsStatList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    Rtl::Intf<IAnlsStatistic> GetStat(std::int32_t index) override;
    void SetStat(std::int32_t index, IAnlsStatistic* stat) override;
    void Calculate() override;
    void ClearCalculations() override;
    std::int32_t IndexOfBasePosition(std::int32_t position) override;
    // From an analysis with a sample list or from a sample list: one statistic per base position of the
    // included samples, groups of a single sample dropped.
    void Assign(Rtl::TPersistent* source) override;

protected:
    // The registered class name of the statistics the list creates; every derived list names its own.
    virtual std::string GetStatClassName();
};

} // namespace AnalysisModel
