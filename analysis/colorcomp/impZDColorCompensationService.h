#pragma once
// The colour compensation package's service: it makes the analysis known as a model class and an analysis type,
// with its sample property "Dominant Channel", the sample-editor column of that property and the style sheets of
// the analysis's text export.

#include "analysis/colorcomp/intColorCompAnalysis.h"
#include "analysis/framework/impBaseAnalysisService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "model/samples/impSampleEditorImpExp.h"

#include <string>
#include <vector>

namespace ColorCompModel {

inline constexpr const char* DominantChannelColumn = "Color Comp:Dominant Channel";

class TColorCompSEDominantChannelExporter : public BaseModel::TPropertyBaseExporter {
    TN_CLASS(TColorCompSEDominantChannelExporter, BaseModel::TPropertyBaseExporter)
public:
    std::string GetColumnName() override { return DominantChannelColumn; }
    std::string GetPropertyName() override { return "Dominant Channel"; }
};

class TColorCompSEDominantChannelImporter : public BaseModel::TSamplePropertyImporter {
    TN_CLASS(TColorCompSEDominantChannelImporter, BaseModel::TSamplePropertyImporter)
public:
    std::string GetColumnName() override { return DominantChannelColumn; }
    std::string GetPropertyName() override { return "Dominant Channel"; }
    BaseModel::TColumnImportScore DataValidityScore(const BaseModel::TColumnTexts& column) override;
    bool ShowReplicateError(const std::string& value, BaseModel::IProperty* property) override;
    // "Water", then the wavelengths description of every channel of the format, in channel order (made once).
    const std::vector<std::string>& ValidTexts();

private:
    std::vector<std::string> FValidTexts;
    bool FValidTextsMade = false;
};

class TColorCompAnalysisService : public AnalysisModel::TBaseAnalysisService, public IColorCompAnalysisService {
    TN_CLASS(TColorCompAnalysisService, AnalysisModel::TBaseAnalysisService, IColorCompAnalysisService)
    TN_FORWARD_ISERVICE(AnalysisModel::TBaseAnalysisService)
public:
    void AfterConstruction() override;
    std::vector<std::string> GetAnalysisNames();
    // The two style sheets of the text export.
    static std::string HeaderXSL();
    static std::string RowXSL();

protected:
    void RegisterAnalysis() override;
    void RegisterAnalysisProperties() override;
    void UnregisterAnalysis() override;
    void UnregisterAnalysisProperties() override;
};

} // namespace ColorCompModel
