#pragma once
// The results export (service alias "ResultsExporter"): the results of one analysis type over the stored
// experiments of the chosen folders, one tab-separated Latin-1 text file made by the summary generator with the
// header and row style sheets the analysis package registered.

#include "model/impBatchExporter.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/intSummaries.h"

#include <fstream>
#include <string>
#include <vector>

namespace AnalysisModel {

struct IAnalysisBatchExporter : Rtl::IInterface {
    TN_INTERFACE(IAnalysisBatchExporter, "{4C8E1A52-B7D3-4F96-8E20-5A91C3F7D064}");
    virtual Rtl::Intf<BaseModel::IAnalysisType> GetAnalysisType() = 0;
    virtual std::string GetFileName() = 0;
    virtual void SetAnalysisType(BaseModel::IAnalysisType* value) = 0;
    virtual void SetFileName(const std::string& value) = 0;
};

class TAnalysisBatchExporter : public BaseModel::TBatchExporter, public IAnalysisBatchExporter {
    TN_CLASS(TAnalysisBatchExporter, BaseModel::TBatchExporter, IAnalysisBatchExporter)
    TN_FORWARD_ISERVICE(BaseModel::TBatchExporter)
    TN_FORWARD_IBATCHPROCESSOR(BaseModel::TBatchExporter)
public:
    ~TAnalysisBatchExporter() override;
    std::string GetDisplayName() override { return "Results Batch Export"; }
    std::string GetName() override { return "BatchAnalysisExport"; }
    bool GetMultipleOutputFiles() override { return false; }
    bool ReadyToExport() override { return TBatchExporter::ReadyToExport(); }
    bool ReadyToExport(std::string& reason) override;

    Rtl::Intf<BaseModel::IAnalysisType> GetAnalysisType() override { return FAnalysisType; }
    std::string GetFileName() override { return FFileName; }
    void SetAnalysisType(BaseModel::IAnalysisType* value) override { FAnalysisType = value; }
    void SetFileName(const std::string& value) override { FFileName = value; }
    // The type name of the chosen type's analysis class; empty without a type.
    std::string GetAnalysisClassName();

protected:
    void DoLoaded() override;
    void AfterExport(BaseModel::TExporterFolderVisitor* aVisitor, bool aSucceeded) override;
    void BeforeExport(BaseModel::TExporterFolderVisitor* aVisitor) override;
    bool DoIncludeObject(BaseStore::IObjectEntry* aEntry) override;
    void DoReset() override;
    void DoGetExportDescription(std::vector<std::string>& lines) override;
    void DoProcessObject(BaseStore::IObjectEntry* aEntry) override;

private:
    void WriteLine(const std::string& utf8);
    void CloseFile();
    Rtl::Intf<BaseModel::IAnalysisType> FAnalysisType;
    Rtl::Intf<BaseStore::ISummaryGenerator> FSummaryGenerator;
    std::ofstream FFile;
    std::string FFileName;
    bool FFileOpen = false;
};

} // namespace AnalysisModel
