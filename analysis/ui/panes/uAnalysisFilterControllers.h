#pragma once
// The filter controllers that the analysis panes add to every analysis: the sample-preferences controller
// (colours and line styles from each sample's own properties) and the replicate controller (one value per
// distinct "Replicate of" text), over a base that follows the experiment's sample information; and the ordered
// list of controllers a selector filter offers.

#include "analysis/framework/impZDAnalysis.h"
#include "analysis/framework/intZDAnalysis.h"
#include "model/intPropertyTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AnalysisPanes {

struct IAnalysisFilterControllerList : AnalysisModel::IAnalysisFilterControllerSource {
    TN_INTERFACE(IAnalysisFilterControllerList, "{0E6B2C91-3A57-4D8F-9C14-6F2B8A7D3E05}");
    // An empty entry is allowed (the analysis's own results of an older kind).
    virtual void Add(AnalysisModel::IAnalysisFilterController* controller) = 0;
    virtual void Clear() = 0;
    // The first controller whose description is exactly the text; empty when none.
    virtual Rtl::Intf<AnalysisModel::IAnalysisFilterController> FindByDescription(const std::string& description) = 0;
};

class TAnalysisFilterControllerList : public Rtl::TInterfacedObject, public IAnalysisFilterControllerList {
    TN_CLASS(TAnalysisFilterControllerList, Rtl::TInterfacedObject, AnalysisModel::IAnalysisFilterControllerSource,
             IAnalysisFilterControllerList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> GetItems(std::int32_t index) override;
    void Add(AnalysisModel::IAnalysisFilterController* controller) override { FItems.emplace_back(controller); }
    void Clear() override { FItems.clear(); }
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> FindByDescription(const std::string& description) override;

private:
    std::vector<Rtl::Intf<AnalysisModel::IAnalysisFilterController>> FItems;
};

// Follows the sample information of the analysis's experiment data.
class TAnlsSampleInfoFilterController : public AnalysisModel::TBaseFilterController {
    TN_CLASS(TAnlsSampleInfoFilterController, AnalysisModel::TBaseFilterController)
public:
    ~TAnlsSampleInfoFilterController() override;
    Rtl::Intf<BaseModel::IAnlsAndSampleInfo> GetAnlsSampleInfo() const { return FSampleInfo; }

protected:
    void AnalysisChanging() override;
    void AnalysisChanged() override;
    virtual void SampleInfoModified(BaseModel::IEMRoot* root, const std::string& propertyName,
                                    BaseModel::TModificationType type) {}
    void SetAnlsSampleInfo(BaseModel::IAnlsAndSampleInfo* info);
    // The sample information at a position of the experiment; empty outside its samples.
    Rtl::Intf<BaseModel::ISampleInfo> SampleInfoAtPosition(std::int32_t position);

private:
    void HandleSampleInfoModified(Rtl::TObject* sender, BaseModel::IEMRoot* root, const std::string& propertyName,
                                  BaseModel::TModificationType type);
    BaseModel::TModificationEvent SampleInfoHandler();
    Rtl::Intf<BaseModel::IAnlsAndSampleInfo> FSampleInfo;
};

// Sample colours from a colour-aware sample property that the descendant names.
class TColorAwarePropertyFilterController : public TAnlsSampleInfoFilterController {
    TN_CLASS(TColorAwarePropertyFilterController, TAnlsSampleInfoFilterController)
public:
    std::int32_t GetSampleColor(std::int32_t index) override;
    virtual std::string GetColorAwareProperty();

protected:
    void AnalysisChanged() override;
    // The own property of the sample information of the analysis sample at the index; empty when none.
    Rtl::Intf<BaseModel::IProperty> OwnProperty(std::int32_t index, const std::string& typeName);

private:
    Rtl::Intf<AnalysisModel::ISampleAnalysis> SampleAnalysis();
    Rtl::Intf<AnalysisModel::ISampleAnalysis> FSampleAnalysis;
    bool FSampleAnalysisKnown = false;
};

class TSamplePrefFilterController : public TColorAwarePropertyFilterController {
    TN_CLASS(TSamplePrefFilterController, TColorAwarePropertyFilterController)
public:
    std::string GetColorAwareProperty() override { return "Color"; }
    std::string GetDescription() override { return "Sample preferences' settings"; }
    std::int32_t GetLineStyle(std::int32_t index) override;
    std::int32_t GetLineWidth(std::int32_t index) override;
    std::int32_t GetPointStyle(std::int32_t index) override;
};

class TReplicateFilterController : public TAnlsSampleInfoFilterController {
    TN_CLASS(TReplicateFilterController, TAnlsSampleInfoFilterController)
public:
    static constexpr const char* ValueNotSet = "(value not set)";
    std::string GetDescription() override { return "Replicate of"; }
    Rtl::TStrings* GetCaptions() override;
    // The number of values, with the captions rebuilt first when they are stale.
    std::int32_t GetCount() override;
    std::int32_t GetSampleColor(std::int32_t index) override;
    bool IsSampleSelected(BaseModel::IEMSample* sample) override;
    // The replicate text of a position; false when the position has no replicate property.
    bool ReplicateText(std::int32_t position, std::string& text);
    bool CaptionsStale() const { return FCaptionsStale; }

protected:
    void AnalysisChanged() override;
    void SampleInfoModified(BaseModel::IEMRoot* root, const std::string& propertyName,
                            BaseModel::TModificationType type) override;
    bool FilterIncludesSamplePrim(std::int32_t index, std::int32_t position) override;

private:
    void RebuildCaptions();
    std::int32_t CaptionIndexOfPosition(std::int32_t position);
    bool FCaptionsStale = false;
    bool FRebuilding = false;
};

} // namespace AnalysisPanes
