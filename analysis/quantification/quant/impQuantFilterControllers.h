#pragma once
// The filter controllers of a quantification analysis: the result filter ("Positive", "Negative", "Standard", and
// with controls the controls caption and "Negative Control") and the sample-type filter (one filter per
// quantification sample type, the filter index being the type).

#include "analysis/framework/impZDAnalysis.h"
#include "analysis/quantification/quant/intQuantAnalysisSample.h"

#include <string>
#include <vector>

namespace QuantModel {

struct IQuantFilterController : Rtl::IInterface {
    TN_INTERFACE(IQuantFilterController, "{CEC1B5E8-5FD3-4C42-83E3-962B50A2CBD6}");
    virtual void DisableControls() = 0;
    virtual void EnableControls(const std::string& caption) = 0;
    virtual std::string GetControlsCaption() = 0;
    virtual bool GetShowControls() = 0;
};

class TBaseQuantFilterController : public AnalysisModel::TBaseFilterController {
    TN_CLASS(TBaseQuantFilterController, AnalysisModel::TBaseFilterController)
public:
    // The analysis sample at an index of the analysis's sample list; nil outside it or without a list.
    Rtl::Intf<IQuantAnalysisSample> QuantSample(std::int32_t index);
    // The analysis sample at a sample position; nil when there is none.
    Rtl::Intf<IQuantAnalysisSample> QuantSampleAtPosition(std::int32_t position);
};

class TQuantFilterController : public TBaseQuantFilterController, public IQuantFilterController {
    TN_CLASS(TQuantFilterController, TBaseQuantFilterController, IQuantFilterController)
    TN_FORWARD_IINTERFACE(TBaseQuantFilterController)
public:
    TQuantFilterController() { updateFilters(); }
    void DisableControls() override;
    void EnableControls(const std::string& caption) override;
    std::string GetControlsCaption() override { return FControlsCaption; }
    bool GetShowControls() override { return FShowControls; }

    std::vector<std::int32_t> GetColors() override { return FColors; }
    std::string GetDescription() override { return "Abs Quant results"; }
    std::int32_t GetSampleColor(std::int32_t index) override;
    bool IsSampleSelected(BaseModel::IEMSample* sample) override;
    // Adds a filter; answers its index.
    std::int32_t AddFilter(const std::string& caption, std::int32_t color);

protected:
    void AnalysisChanged() override;
    bool FilterIncludesSamplePrim(std::int32_t index, std::int32_t position) override;
    virtual void CreateNonStandardFilters();
    virtual bool DoFilterIncludesSample(std::int32_t index, IQuantAnalysisSample* sample);
    virtual std::int32_t NonStandardFilterCount() { return 2; }
    // Unknowns (and controls without filters of their own) by call: uncertain and not calculated in none.
    virtual bool ShowUnknown(std::int32_t index, AnalysisModel::TPCRDetectorCall call);
    void updateFilters();

    std::int32_t FPositiveIndex = -1;
    std::int32_t FNegativeIndex = -1;
    std::int32_t FStandardIndex = -1;
    std::int32_t FControlIndex = -1;
    std::int32_t FNegativeControlIndex = -1;

private:
    // A colour or checked value by a checked index.
    template <class V>
    static auto At(const V& values, std::int32_t index) {
        if (index < 0 || static_cast<std::size_t>(index) >= values.size())
            throw Rtl::ERangeError("Range check error: filter " + std::to_string(index));
        return values[static_cast<std::size_t>(index)];
    }

    std::vector<std::int32_t> FColors;
    bool FShowControls = false;
    std::string FControlsCaption;
};

class TQuantSampleTypeFilterController : public TBaseQuantFilterController {
    TN_CLASS(TQuantSampleTypeFilterController, TBaseQuantFilterController)
public:
    TQuantSampleTypeFilterController() { updateFilters(); }
    std::string GetDescription() override { return "Sample types"; }
    // Whether the sample at the position is of the filter's type, calculated or not.
    bool FilterIncludesSample(std::int32_t index, std::int32_t position) override;
    std::int32_t GetSampleColor(std::int32_t index) override;
    bool IsSampleSelected(BaseModel::IEMSample* sample) override;

protected:
    void AnalysisChanged() override;
    void updateFilters();
};

// The colour of not calculated samples of the result filter.
inline constexpr std::int32_t clNotCalculatedQuant = 0xA4A0A0;

} // namespace QuantModel
