#pragma once
// The endpoint genotyping service ("KORAL_EndptGenoService"): once all services are loaded it makes the analysis
// known to the experiment model (its type, its two sample properties and its analysis property), registers the
// sample-editor columns of those properties, the class of the external-experiment property and the two style
// sheets of the results export; when it unloads it takes them back.

#include "analysis/framework/impBaseAnalysisService.h"
#include "analysis/framework/impGrouping.h"
#include "foundation/framework/services/uServiceForward.h"
#include "model/samples/impSampleEditorImpExp.h"

#include <string>
#include <vector>

namespace EndpointGenoModel {

class TEndptGenoSampleTypeExporter : public AnalysisModel::TGroupingSESampleTypeExporter {
    TN_CLASS(TEndptGenoSampleTypeExporter, AnalysisModel::TGroupingSESampleTypeExporter)
public:
    std::string GetPropertyName() override { return "EndPt Sample Type"; }
};

class TEndptGenoGenotypeExporter : public AnalysisModel::TGroupingSEGenotypeExporter {
    TN_CLASS(TEndptGenoGenotypeExporter, AnalysisModel::TGroupingSEGenotypeExporter)
public:
    std::string GetPropertyName() override { return "EndPt Genotype"; }
};

class TEndPtGenoSampleTypeImporter : public BaseModel::TEnumPropertyImporter, public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TEndPtGenoSampleTypeImporter, BaseModel::TEnumPropertyImporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TEnumPropertyImporter)
public:
    std::string GetColumnName() override { return "Sample Type:" + FColumnPrefix; }
    std::string GetPropertyName() override { return "EndPt Sample Type"; }
    Rtl::PTypeInfo GetEnumTypeInfo() override { return Rtl::TypeInfo<AnalysisModel::TGroupingSampleType>(); }
    std::string GetColumnPrefix() override { return FColumnPrefix; }
    void SetColumnPrefix(const std::string& value) override { FColumnPrefix = value; }

private:
    std::string FColumnPrefix;
};

class TEndPtGenoGenotypeImporter : public BaseModel::TSamplePropertyImporter, public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TEndPtGenoGenotypeImporter, BaseModel::TSamplePropertyImporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TSamplePropertyImporter)
public:
    std::string GetColumnName() override { return "Genotype:" + FColumnPrefix; }
    std::string GetPropertyName() override { return "EndPt Genotype"; }
    // Any text is a genotype.
    BaseModel::TColumnImportScore DataValidityScore(const BaseModel::TColumnTexts&) override { return BaseModel::cisGood; }
    // A replicate imported with the genotype it already has is no conflict.
    bool ShowReplicateError(const std::string& value, BaseModel::IProperty* property) override;
    std::string GetColumnPrefix() override { return FColumnPrefix; }
    void SetColumnPrefix(const std::string& value) override { FColumnPrefix = value; }

private:
    std::string FColumnPrefix;
};

class TEndptGenoService : public AnalysisModel::TBaseAnalysisService {
    TN_CLASS(TEndptGenoService, AnalysisModel::TBaseAnalysisService)
public:
    static constexpr const char* AnalysisName = "EndPtGenotyping";
    static constexpr const char* AnalysisGroup = "Quantification Analysis";
    void AfterConstruction() override;
    // The analyses the package offers.
    std::vector<std::string> GetAnalysisNames();
    // The two style sheets of the results export.
    static const std::string& HeaderStyleSheet();
    static const std::string& RowStyleSheet();

protected:
    void RegisterAnalysis() override;
    void RegisterAnalysisProperties() override;
    void UnregisterAnalysis() override;
    void UnregisterAnalysisProperties() override;
};

} // namespace EndpointGenoModel
