#pragma once
// The interfaces of the "Tm Calling" analysis: the analysis with its display settings, shoulder filter and
// manual Tm edit, its samples with their peak areas, heights and widths, and its service.

#include "analysis/melting/melt/intZDMeltAnalysis.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TmCallModel {

enum TMeltAnalysisMethod : std::uint8_t { mamAutomatic = 0, mamManual = 1 };
TN_ENUM_TYPEINFO(TMeltAnalysisMethod, "TMeltAnalysisMethod", {"mamAutomatic", "mamManual"})

// Only mfNoShoulders and mfNone are offered to the user and survive storing.
enum TEMMeltFilterMethod : std::uint8_t {
    mfAbsoluteArea = 0,
    mfRelativeArea = 1,
    mfAbsoluteHeight = 2,
    mfRelativeHeight = 3,
    mfNoShoulders = 4,
    mfNone = 5
};
// The stored names, in ordinal order.
std::string FilterMethodName(TEMMeltFilterMethod method);

struct IMeltPeakAnalysisSample;

struct IEMMeltPeakAnalysis : virtual MeltModel::IEMBaseMeltAnalysis {
    TN_INTERFACE(IEMMeltPeakAnalysis, "{B9C0422F-1E02-4E9B-949E-BFDB6F1EC65F}");
    virtual std::int32_t GetAreaFilter() = 0;
    virtual TMeltAnalysisMethod GetAnalysisMethod() = 0;
    virtual double GetCalculatedFilter() = 0;
    virtual bool GetDisplayPeakArea() = 0;
    virtual bool GetDisplayPeakHeight() = 0;
    virtual bool GetDisplayPeakTemp() = 0;
    virtual bool GetDisplayPeakWidth() = 0;
    virtual TEMMeltFilterMethod GetFilterMethod() = 0;
    virtual double GetMaxAmountSum() = 0;
    virtual double GetMaxHeight() = 0;
    virtual Rtl::Intf<IMeltPeakAnalysisSample> GetReportTMSample(std::int32_t index) = 0;
    // True unless shoulder peaks are filtered out.
    virtual bool GetShowShoulders() = 0;
    virtual Rtl::Intf<IMeltPeakAnalysisSample> GetTMSample(std::int32_t index) = 0;
    // Each setter stores a new value and announces it; none invalidates the calculation.
    virtual void SetAnalysisMethod(TMeltAnalysisMethod value) = 0;
    virtual void SetAreaFilter(std::int32_t value) = 0;
    virtual void SetDisplayPeakArea(bool value) = 0;
    virtual void SetDisplayPeakHeight(bool value) = 0;
    virtual void SetDisplayPeakTemp(bool value) = 0;
    virtual void SetDisplayPeakWidth(bool value) = 0;
    virtual void SetFilterMethod(TEMMeltFilterMethod value) = 0;
    // The manual edit: the samples at the positions are refitted at the Tm values (one per peak, 0 for none) and
    // take the new peaks; announced as "TmsUser". Runs in the caller's thread.
    virtual void TmsChanged(const std::vector<std::int32_t>& positions, const std::vector<double>& tms) = 0;
};

struct IMeltPeakAnalysisSample : virtual MeltModel::IMeltAnalysisSample {
    TN_INTERFACE(IMeltPeakAnalysisSample, "{3C83275B-7EE6-4E4F-B42C-818F6054A9C2}");
    // Per peak, ready for display (see TMeltPeakAnalysisSample::ReadyArrayForOutput).
    virtual std::vector<double> GetAmounts() = 0;
    virtual std::vector<double> GetHeights() = 0;
    virtual bool GetManualTms() = 0;
    virtual std::vector<double> GetWidths() = 0;
    // Back to the automatic Tms: the manual flag, the user Tms and the sample's status go.
    virtual void ClearManualTms() = 0;
};

struct IEMMeltPeakService : Rtl::IInterface {
    TN_INTERFACE(IEMMeltPeakService, "{084956E6-A16C-42F0-AE6D-DA55EFE35B8A}");
};

// Whether a policy object may be applied to an object (the run's policy check; declared where it is asked).
struct IPolicyValidation : Rtl::IInterface {
    TN_INTERFACE(IPolicyValidation, "{1343841E-3820-4884-A3C0-8C81C5E931A6}");
    virtual bool IsValidPolicy(Rtl::IInterface* policy) = 0;
};

} // namespace TmCallModel
