/*
 * Declares an analysis, its sample type and two helpers that present its results. The analysis
 * creates the filter controller and the socket list on demand and keeps both; the controller looks
 * back at the analysis to find samples and the peak maximum. Samples hold the peak data and decide
 * on reading what is shown, using a flag that the analysis passes down whenever its filter method
 * is set. The stream methods take the stored version, and the analysis's older layouts are
 * converted while loading.
 */
#pragma once
// The "Tm Calling" analysis ("Tm Peak Analysis"): the melt analysis base with the peak areas, heights and widths
// of every sample, the manual Tm edit through the manual Tm calculator, display settings and the shoulder filter,
// a filter controller by peak count and per-sample socket information.

#include "analysis/framework/impZDAnalysis.h"
#include "analysis/melting/melt/impZDMeltAnalysis.h"
#include "analysis/melting/tmcall/intZDMeltPeakAnalysis.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace TmCallModel {

class TMeltPeakInfoList;

// Coordinates the settings, the manual edit and the samples. Sample data is changed under the data
// guard during edits and recalculation, while the method settings are atomic and can be read
// without it.
class TEMMeltPeakAnalysis : public MeltModel::TEMBaseMeltAnalysis,
                            public virtual IEMMeltPeakAnalysis,
                            public AnalysisModel::IAnalysisFilterControllerSource,
                            public IPolicyValidation {
    TN_CLASS(TEMMeltPeakAnalysis, MeltModel::TEMBaseMeltAnalysis, IEMMeltPeakAnalysis,
             AnalysisModel::IAnalysisFilterControllerSource, IPolicyValidation)
public:
    // The socket information list answers for the analysis as its own interface.
    ::Rtl::HRESULT QueryInterface(const ::Rtl::TGUID& iid, void** obj) override;
    // Several interface bases declare reference counting, so both methods are routed to the one
    // counter in the melt base; all interfaces then share a single lifetime.
    std::int32_t _AddRef() override { return TEMBaseMeltAnalysis::_AddRef(); }
    std::int32_t _Release() override { return TEMBaseMeltAnalysis::_Release(); }

    ~TEMMeltPeakAnalysis() override;
    void Constructed() override;
    // The newest layout that LoadFromStream knows: its last version test is for streams below 8. A
    // change to the stored fields needs a higher number and a matching branch there.
    std::uint16_t GetClassVersion() override { return 8; }

    // IEMMeltPeakAnalysis
    std::int32_t GetAreaFilter() override { return FAreaFilter; }
    TMeltAnalysisMethod GetAnalysisMethod() override { return FAnalysisMethod; }
    double GetCalculatedFilter() override { return FCalculatedFilter; }
    bool GetDisplayPeakArea() override { return FDisplayPeakArea; }
    bool GetDisplayPeakHeight() override { return FDisplayPeakHeight; }
    bool GetDisplayPeakTemp() override { return FDisplayPeakTemp; }
    bool GetDisplayPeakWidth() override { return FDisplayPeakWidth; }
    TEMMeltFilterMethod GetFilterMethod() override { return FFilterMethod; }
    double GetMaxAmountSum() override { return FMaxAmountSum; }
    double GetMaxHeight() override { return FMaxHeight; }
    Rtl::Intf<IMeltPeakAnalysisSample> GetReportTMSample(std::int32_t index) override;
    // Derived from the filter method and not stored, so the two cannot disagree: mfNoShoulders
    // hides shoulders and each other method shows them.
    bool GetShowShoulders() override { return FFilterMethod != mfNoShoulders; }
    Rtl::Intf<IMeltPeakAnalysisSample> GetTMSample(std::int32_t index) override;
    void SetAnalysisMethod(TMeltAnalysisMethod value) override;
    void SetAreaFilter(std::int32_t value) override;
    void SetDisplayPeakArea(bool value) override;
    void SetDisplayPeakHeight(bool value) override;
    void SetDisplayPeakTemp(bool value) override;
    void SetDisplayPeakWidth(bool value) override;
    void SetFilterMethod(TEMMeltFilterMethod value) override;
    // Both arrays are handed to the manual Tm calculator, and the edited peaks come back into the
    // samples at the given positions.
    void TmsChanged(const std::vector<std::int32_t>& positions, const std::vector<double>& tms) override;

    // IAnalysisFilterControllerSource: one controller, whatever the index.
    std::int32_t GetCount() override { return 1; }
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> GetItems(std::int32_t index) override;
    // IPolicyValidation
    bool IsValidPolicy(Rtl::IInterface* policy) override;
    Rtl::Intf<AnalysisModel::IAnlsSocketInfoList> GetSocketInfoList();

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void AfterApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    void GetMacroReportCompatibility(bool& compatible, std::string& message) override;
    // Must equal the id under which the implementation registers TMeltPeakAnalysisSample.
    std::string GetSampleClass() override { return "MeltPeakSample"; }
    bool IncludeInvalidatesCalc() override { return false; }

protected:
    void DoClear(bool notify, bool deep) override;
    void DoCalculate() override;
    void DoCCChanged() override;
    void DoDenominatorChanged() override;
    void DoNumeratorChanged() override;
    // True for stored versions up to 5, false from 6 on.
    bool ConvertRatios(std::uint16_t version) override { return version < 6; }
    // Stores the method and updates the samples but announces nothing; SetFilterMethod compares
    // before and announces after it, so an override need not do either.
    virtual void DoSetFilterMethod(TEMMeltFilterMethod value);

private:
    void Announce(const std::string& name);
    // Null until GetItems is first called; the destructor detaches it if it exists.
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> FFilterController;
    // Atomic, as is the filter method, so that a read from another thread sees a whole value; it
    // does not order access to the other fields.
    std::atomic<TMeltAnalysisMethod> FAnalysisMethod{mamAutomatic};
    bool FDisplayPeakArea = false;
    bool FDisplayPeakHeight = false;
    bool FDisplayPeakTemp = true;
    bool FDisplayPeakWidth = false;
    std::atomic<TEMMeltFilterMethod> FFilterMethod{mfNoShoulders};
    std::int32_t FAreaFilter = 0;
    double FCalculatedFilter = 0;
    double FMaxAmountSum = 0;
    double FMaxHeight = 0;
    // Null until first requested, either directly or through QueryInterface.
    Rtl::Intf<AnalysisModel::IAnlsSocketInfoList> FSocketInfoList;
};

// Holds one sample's peak values as computed, shoulders included. The public getters pass them
// through ReadyArrayForOutput, so what callers see depends on the shoulder flag, while streams and
// summaries get the stored arrays.
class TMeltPeakAnalysisSample : public MeltModel::TMeltAnalysisSample, public virtual IMeltPeakAnalysisSample {
    TN_CLASS(TMeltPeakAnalysisSample, MeltModel::TMeltAnalysisSample, IMeltPeakAnalysisSample)
    TN_FORWARD_IINTERFACE(MeltModel::TMeltAnalysisSample)
public:
    std::vector<double> GetAmounts() override { return ReadyArrayForOutput(FAmounts); }
    std::vector<double> GetHeights() override { return ReadyArrayForOutput(FHeights); }
    bool GetManualTms() override { return FManualTms; }
    std::vector<double> GetWidths() override { return ReadyArrayForOutput(FWidths); }
    void ClearManualTms() override;
    // The user's Tms while the sample is manually edited, else the automatic ones; ready for display.
    std::vector<double> GetTms() override;
    void ClearCalculations() override;

    // The stored user values without any shoulder filtering, unlike GetTms.
    const std::vector<double>& TmsUser() const { return FTmsUser; }
    // A per-peak array for display: with shoulders shown its first GetPeakCount values; otherwise the values of
    // the peaks that are no shoulders in their order, then zeros, max(length, GetPeakCount) in all.
    std::vector<double> ReadyArrayForOutput(const std::vector<double>& values);
    // Adds the status "*" "Manually edited".
    void SetManualEditStatus();

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

protected:
    // Both arguments are ignored: clearing a sample means dropping its calculated values, in the
    // base as well as here.
    void DoClear(bool notify, bool deep) override { ClearCalculations(); }

private:
    // Filled from the source's areas in Assign. This array, FHeights and FWidths are replaced
    // together there, so that one index means the same peak in each.
    std::vector<double> FAmounts;
    std::vector<double> FHeights;
    std::vector<double> FWidths;
    // Decides which Tms GetTms returns and whether "TmsUser" is in the stream.
    bool FManualTms = false;
    std::vector<double> FTmsUser;
};

// Offers one filter item per possible peak count, from none up to the analysis's maximum, and can
// colour samples by that same count.
class TMeltPeakFilterController : public AnalysisModel::TBaseFilterController {
    TN_CLASS(TMeltPeakFilterController, AnalysisModel::TBaseFilterController)
public:
    std::string GetDescription() override { return "Tm results"; }
    std::int32_t GetSampleColor(std::int32_t index) override;
    // Adds "MaxPeaks" to the changes that call for a refresh, since that setting alters the set of
    // items.
    bool RefreshWhenModified(Rtl::TObject* sender, BaseModel::IEMRoot* item, const std::string& propertyName,
                             BaseModel::TModificationType type) override;

protected:
    void AnalysisChanged() override;
    bool FilterIncludesSamplePrim(std::int32_t index, std::int32_t position) override;
    void HandleAnalysisModifications(Rtl::TObject* sender, BaseModel::IEMRoot* item, const std::string& propertyName,
                                     BaseModel::TModificationType type) override;

private:
    void RebuildItems();
    // Gives null when no analysis is attached, when the index is out of range or when the sample
    // is of another kind.
    Rtl::Intf<IMeltPeakAnalysisSample> SampleAt(std::int32_t index);
};

class TMeltPeakInfo : public AnalysisModel::TAnalysisInfo {
    TN_CLASS(TMeltPeakInfo, AnalysisModel::TAnalysisInfo)
public:
    TMeltPeakInfo(AnalysisModel::IAnalysisSample* sample, AnalysisModel::IAnalysisFilterController* controller);
    // A sample that is no peak sample leaves FSample null, and the object then reports no items.
    std::int32_t GetCount() override { return FSample ? 2 : 0; }
    // 0: "Sample name"; 1: "Tms" (the shown Tms joined by ", ", or "None"); another index is a range error.
    Rtl::Intf<BaseModel::ISocketInfoItem> GetSocketItems(std::int32_t index) override;

private:
    // A counted reference, so the sample stays alive as long as this object does.
    Rtl::Intf<IMeltPeakAnalysisSample> FSample;
};

class TMeltPeakInfoList : public AnalysisModel::TAnalysisInfoList {
    TN_CLASS(TMeltPeakInfoList, AnalysisModel::TAnalysisInfoList)
public:
    using TAnalysisInfoList::TAnalysisInfoList;

protected:
    // Makes the inherited list create TMeltPeakInfo objects for its entries; without this override
    // the peak texts would not appear.
    AnalysisModel::TAnalysisInfoClass GetAnalysisInfoClass() override {
        return &AnalysisModel::TAnalysisInfo::Create<TMeltPeakInfo>;
    }
};

} // namespace TmCallModel
