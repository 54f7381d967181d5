#pragma once
// A quantification analysis sample: the results the cycling and standard-curve calculators deliver for one sample
// (call, crossing point, its state and uncertainty, calculated concentration and its state) and the sample's
// quantification settings; the grouped call of a set of replicate calls.

#include "analysis/framework/intCycling.h"
#include "analysis/framework/intZDAnalysis.h"
#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/quantification/quant/intStdCurve.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>

namespace QuantModel {

enum TGroupedSampleCall : std::uint8_t { gcNegative, gcUncertain, gcPositive, gcInvalid, gcNone };
using TPCRCallSet = Rtl::TSet<AnalysisModel::TPCRDetectorCall>;

// pdcNegative with a positive or uncertain call is gcInvalid, alone gcNegative; else pdcUncertain gives
// gcUncertain; anything else (also the empty set) gcPositive.
TGroupedSampleCall GroupedCallFromCallSet(TPCRCallSet calls);

struct IQuantAnalysisSample : virtual AnalysisModel::IChannelAnalysisSample {
    TN_INTERFACE(IQuantAnalysisSample, "{91058EC5-4D38-40A0-B2B7-39A3E16A2CC0}");
    virtual double GetCalculatedConcentration() = 0;
    // The concentration state is uncertain or the call is.
    virtual bool GetCalculatedConcUncertain() = 0;
    virtual AnalysisModel::TPCRDetectorCall GetCall() = 0;
    // The standard's concentration: 0 unless the sample is a standard with a concentration property.
    virtual double GetConcentration() = 0;
    virtual TConcentrationState GetConcentrationState() = 0;
    virtual double GetCp() = 0;
    virtual AnalysisModel::TCpState GetCpState() = 0;
    virtual bool GetCpUncertain() = 0;
    virtual bool GetIsStandard() = 0;
    // A standard, included, with a concentration and a Cp above 0 and a positive or uncertain call.
    virtual bool GetIsValidStandard() = 0;
    virtual std::int32_t GetReplicateOf() = 0;
    virtual TQuantSampleType GetSampleType() = 0;
    virtual std::string GetTargetName() = 0;
    // Whether the sample agrees with the included state of the same sample of another analysis.
    virtual bool IsValidPolicy(bool included) = 0;
};

struct IQuantAnalysisSampleConvert : Rtl::IInterface {
    TN_INTERFACE(IQuantAnalysisSampleConvert, "{FE3BFAAA-C49B-4D6D-ADBA-02733CFE3220}");
    virtual void SetCall(AnalysisModel::TPCRDetectorCall value) = 0;
    virtual void SetCp(double value) = 0;
    virtual void SetCpState(AnalysisModel::TCpState value) = 0;
};

} // namespace QuantModel
