#pragma once
// The interfaces of the endpoint genotyping analysis: the analysis and its samples, its setup, the external
// baseline experiment it keeps, the article by which it asks for one, and its replicate statistics.

#include "analysis/endpointgeno/intEndptGeno.h"
#include "analysis/framework/impAnlsStat.h"
#include "analysis/framework/intZDAnalysis.h"
#include "foundation/framework/services/intQblPublisher.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {
struct IEMExperiment;
}
namespace BaseStore {
struct IQueryResults;
}

namespace EndpointGenoModel {

struct IEndptGenoAnalysisSample;
struct IEndptGenoExtExperiment;
struct IEndptGenoStatistics;

// One row of the analysis's acquisition cube: [acquisition][channel].
using TAcquisitionRows = BaseStore::TFloatCube::value_type;
// The external experiment's first readings: one row per sample of the analysis's subset, one value per
// wavelength description.
using TDoubleDynMatrix = std::vector<std::vector<double>>;

struct IEndptGenoAnalysis : virtual AnalysisModel::ISampleProgramAnalysis {
    TN_INTERFACE(IEndptGenoAnalysis, "{E61A3B27-94C0-4D5E-8B71-2F6C0D9A4E11}");
    // A quantification program with more than 10 acquisitions, or an external experiment.
    virtual bool BaselineAvailable() = 0;
    // One value per active channel of the run's detection format.
    virtual BaseStore::TFloatArray GetBaselineCorrectionArray(std::int32_t position, const TAcquisitionRows& acquisitions) = 0;
    virtual Rtl::Intf<IEndptGenoAnalysisSample> GetEndptGenoSample(std::int32_t index) = 0;
    virtual Rtl::Intf<IEndptGenoAnalysisSample> GetEndptGenoSampleByPosition(std::int32_t position) = 0;
    virtual Rtl::Intf<IEndptGenoExtExperiment> GetEPGenoExtExp() = 0;
    virtual std::string GetCallNames(TEndptGenoCall call) = 0;
    virtual bool GetHasExtExp() = 0;
    virtual TReagent GetReagent() = 0;
    virtual TEndptGenoStandardMode GetStandardMode() = 0;
    virtual Rtl::Intf<IEndptGenoStatistics> GetStatistics() = 0;
    virtual TEndptGenoStatMethod GetStatMethod() = 0;
    virtual Rtl::Intf<BaseModel::IChannelRatio> GetMutChannelRatio() = 0;
    virtual std::string GetMutChanneLRatioDesc() = 0;
    virtual double GetMutMaxFluor() = 0;
    virtual double GetMutMinFluor() = 0;
    virtual Rtl::Intf<BaseModel::IChannelRatio> GetWtChannelRatio() = 0;
    virtual std::string GetWtChanneLRatioDesc() = 0;
    virtual double GetWtMaxFluor() = 0;
    virtual double GetWtMinFluor() = 0;
    // The peak values and their range computed again.
    virtual void ChannelRatioChanged() = 0;
    virtual void SetCallNames(TEndptGenoCall call, const std::string& name) = 0;
    virtual void SetEPGenoExtExp(IEndptGenoExtExperiment* value) = 0;
    // A changed value invalidates the calculation and is announced ("Reagent", "StandardMode").
    virtual void SetReagent(TReagent value) = 0;
    virtual void SetStandardMode(TEndptGenoStandardMode value) = 0;
    virtual void SetStatMethod(TEndptGenoStatMethod value) = 0;
    virtual void SetMutChannelRatio(BaseModel::IChannelRatio* value) = 0;
    virtual void SetWtChannelRatio(BaseModel::IChannelRatio* value) = 0;
    // The per-position information of the plate views, made on the first request and kept.
    virtual Rtl::Intf<AnalysisModel::IAnlsSocketInfoList> GetSocketInfoList() = 0;
};

struct IEndptGenoAnalysisSample : virtual AnalysisModel::IAnalysisSample {
    TN_INTERFACE(IEndptGenoAnalysisSample, "{E61A3B27-94C0-4D5E-8B71-2F6C0D9A4E12}");
    virtual TEndptGenoCall GetAlgoCall() = 0;
    // The manual call when one is set, else the algorithm's.
    virtual TEndptGenoCall GetCall() = 0;
    virtual std::string GetGenotype() = 0;
    virtual bool GetIsControl() = 0;
    virtual bool GetIsManualGroup() = 0;
    virtual bool GetIsNegControl() = 0;
    virtual bool GetIsStdControl() = 0;
    virtual TEndptGenoCall GetManualCall() = 0;
    virtual double GetPeakMutFluor() = 0;
    virtual double GetPeakWtFluor() = 0;
    // The "EndPt Sample Type" of the sample: 0 unknown, 1 positive control, 2 negative control, 3 standard.
    virtual std::int32_t GetSampleType() = 0;
    virtual double GetScore() = 0;
    virtual void ClearManualGroup() = 0;
    virtual void SetCallName(const std::string& value) = 0;
    virtual void SetManualCallName(const std::string& value) = 0;
    virtual void SetManualCall(TEndptGenoCall value) = 0;
    virtual void SetPeakMutFluor(double value) = 0;
    virtual void SetPeakWtFluor(double value) = 0;
    virtual void SetScore(double value) = 0;
};

struct IEndptGenoSetup : virtual AnalysisModel::IProgramSetupInfo {
    TN_INTERFACE(IEndptGenoSetup, "{E61A3B27-94C0-4D5E-8B71-2F6C0D9A4E13}");
    virtual Rtl::Intf<BaseModel::IEMExperiment> GetExtExperiment() = 0;
    virtual bool GetUseExtExperiment() = 0;
    virtual Rtl::Intf<BaseModel::IChannelRatio> GetMutChannelRatio() = 0;
    virtual Rtl::Intf<BaseModel::IChannelRatio> GetWtChannelRatio() = 0;
    virtual void SetExtExperiment(BaseModel::IEMExperiment* value) = 0;
    virtual void SetUseExtExperiment(bool value) = 0;
};

struct IEndptGenoExtExperiment : Rtl::IInterface {
    TN_INTERFACE(IEndptGenoExtExperiment, "{E61A3B27-94C0-4D5E-8B71-2F6C0D9A4E14}");
    virtual std::string GetExpName() = 0;
    virtual TDoubleDynMatrix GetExpAcqs() = 0;
    // The owned list: the wavelength description of each active channel, in channel order.
    virtual Rtl::TStrings* GetWLDescs() = 0;
    virtual void SetExpName(const std::string& value) = 0;
    virtual void SetExpAcqs(const TDoubleDynMatrix& value) = 0;
    // Copies the list's content.
    virtual void SetWLDescs(Rtl::TStrings* value) = 0;
};

// An article of its own (IPubArticle is answered beside it).
struct IEndptGenoExtExpArticle : Rtl::IInterface {
    TN_INTERFACE(IEndptGenoExtExpArticle, "{E61A3B27-94C0-4D5E-8B71-2F6C0D9A4E15}");
    virtual Rtl::Intf<BaseModel::IChannelList> GetDetectionFormat() = 0;
    virtual bool GetHandled() = 0;
    virtual Rtl::Intf<BaseStore::IQueryResults> GetQueryResults() = 0;
    virtual Rtl::Intf<BaseModel::IEMExperiment> GetSelected() = 0;
    virtual void SetDetectionFormat(BaseModel::IChannelList* value) = 0;
    virtual void SetHandled(bool value) = 0;
    virtual void SetQueryResults(BaseStore::IQueryResults* value) = 0;
    virtual void SetSelected(BaseModel::IEMExperiment* value) = 0;
};

// Beside the statistics list's own interface (IAnlsStatList).
struct IEndptGenoStatistics : Rtl::IInterface {
    TN_INTERFACE(IEndptGenoStatistics, "{E61A3B27-94C0-4D5E-8B71-2F6C0D9A4E16}");
    virtual TEndptGenoStatMethod GetStatMethod() = 0;
    // A changed method is passed to every statistic of the list.
    virtual void SetStatMethod(TEndptGenoStatMethod value) = 0;
};

// Beside the statistic's own interface (IAnlsStatistic).
struct IEndptGenoStatistic : Rtl::IInterface {
    TN_INTERFACE(IEndptGenoStatistic, "{E61A3B27-94C0-4D5E-8B71-2F6C0D9A4E17}");
    virtual BaseRuntime::Extended GetWTMean() = 0;
    virtual BaseRuntime::Extended GetWTDeviation() = 0;
    virtual BaseRuntime::Extended GetVarMean() = 0;
    virtual BaseRuntime::Extended GetVarDeviation() = 0;
    virtual void SetStatMethod(TEndptGenoStatMethod value) = 0;
};

} // namespace EndpointGenoModel
