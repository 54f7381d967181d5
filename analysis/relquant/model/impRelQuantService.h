#pragma once
// The relative quantification model service ("KORAL_RelQuantService"): once all services are loaded it registers
// the analysis type "Rel. Quant. Analysis" (also reached as "EasyRelQuant") under "Quantification Analysis", the
// sample properties of relative quantification with their sample-editor columns, the external-reference analysis
// property and the two style sheets of the text export; at unloading it takes them back.

#include "analysis/framework/impBaseAnalysisService.h"
#include "analysis/quantification/quant/impBaseQuantProperties.h"
#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "foundation/framework/services/uServiceForward.h"
#include "model/samples/impSampleEditorImpExp.h"

#include <string>
#include <vector>

namespace RelQuantModel {

class TRelQuantTargetTypeImporter : public BaseModel::TChannelEnumPropertyImporter,
                                    public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TRelQuantTargetTypeImporter, BaseModel::TChannelEnumPropertyImporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TChannelEnumPropertyImporter)
    TN_QUANT_COLUMN("Target Type", "Target Type")
public:
    Rtl::PTypeInfo GetEnumTypeInfo() override { return Rtl::TypeInfo<TRelQuantDataType>(); }
    // The words a file holds ("Target", "Reference", "Unassigned"), not the names of the code.
    void FillEnumStrings(std::vector<std::string>& strings) override;
};

class TRelQuantTargetTypeExporter : public BaseModel::TPropertyBaseExporter, public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TRelQuantTargetTypeExporter, BaseModel::TPropertyBaseExporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TPropertyBaseExporter)
    TN_QUANT_COLUMN("Target Type", "Target Type")
};

class TRelQuantEfficiencyImporter : public BaseModel::TChannelDoublePropertyImporter,
                                    public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TRelQuantEfficiencyImporter, BaseModel::TChannelDoublePropertyImporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TChannelDoublePropertyImporter)
    TN_QUANT_COLUMN("Efficiency", "Efficiency")
};

class TRelQuantEfficiencyExporter : public BaseModel::TPropertyBaseExporter, public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TRelQuantEfficiencyExporter, BaseModel::TPropertyBaseExporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TPropertyBaseExporter)
    TN_QUANT_COLUMN("Efficiency", "Efficiency")
};

class TRelQuantCombinedTypeImporter : public BaseModel::TChannelPropertyImporter,
                                      public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TRelQuantCombinedTypeImporter, BaseModel::TChannelPropertyImporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TChannelPropertyImporter)
    TN_QUANT_COLUMN("Combined Sample/Target type", "Combined Sample and Target Type")
public:
    // Before the other columns, so that the separate type columns of the same file have the last word.
    std::int32_t GetImportOrder() override { return 10; }
};

class TRelQuantCombinedTypeExporter : public BaseModel::TPropertyBaseExporter, public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TRelQuantCombinedTypeExporter, BaseModel::TPropertyBaseExporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TPropertyBaseExporter)
    TN_QUANT_COLUMN("Combined Sample/Target type", "Combined Sample and Target Type")
};

class TRelQuantService : public AnalysisModel::TBaseAnalysisService, public IRelQuantService {
    TN_CLASS(TRelQuantService, AnalysisModel::TBaseAnalysisService, IRelQuantService)
    TN_FORWARD_ISERVICE(AnalysisModel::TBaseAnalysisService)
public:
    static constexpr const char* AnalysisName = "Rel. Quant. Analysis";
    static constexpr const char* EasyAnalysisName = "EasyRelQuant";
    static constexpr const char* Category = "Quantification Analysis";
    static constexpr const char* PropertyGroup = "Relative Quantification";
    static constexpr const char* ColumnPrefix = "Rel Quant";
    // The captions after the prefix and colon: "Target Type", "Efficiency", "Combined Sample/Target type".
    static const char* const ColumnCaptions[3];
    void AfterConstruction() override;
    static void GetAnalysisNames(std::vector<std::string>& names);
    // The text export's header line (fifteen titles) and its rows (one line per ratio result).
    static const std::string& HeaderSheet();
    static const std::string& RowSheet();

protected:
    void RegisterAnalysis() override;
    void RegisterAnalysisProperties() override;
    void UnregisterAnalysis() override;
    void UnregisterAnalysisProperties() override;
};

} // namespace RelQuantModel
