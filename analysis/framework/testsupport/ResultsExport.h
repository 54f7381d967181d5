#pragma once
// Test aid: one analysis type's text export of the filed experiments in "Data/Work" through the results exporter,
// read back as rows of tab-separated cells.

#include "analysis/framework/impAnalysisBatchExporter.h"
#include "model/intBatchExporter.h"
#include "model/intDUDuvModelSvc.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace AnalysisKit {

struct TResultsExport {
    bool Ready = false;
    std::string Reason;                // why the exporter was not ready
    BaseModel::TExportState State = BaseModel::esNotStarted;
    std::int32_t FilesExported = 0;
    std::string Steps;                 // the exporter's steps, a line each
    std::string Text;                  // the file as written
    std::vector<std::vector<std::string>> Rows; // its lines (CR LF ends taken off), split at tabs
};

inline std::vector<std::vector<std::string>> TabbedRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        cells.push_back(line.substr(start));
        rows.push_back(cells);
    }
    return rows;
}

// The store is a model test store harness (Framework, SettleQueries); the file goes to fileName.
template <class TStore>
TResultsExport ExportResults(TStore& store, const std::string& analysisType, const std::string& fileName) {
    TResultsExport r;
    Rtl::Intf<BaseModel::IBatchExporter> exporter =
        Rtl::Supports<BaseModel::IBatchExporter>(store.Framework.Manager->GetServiceByName("ResultsExporter"));
    Rtl::Intf<AnalysisModel::IAnalysisBatchExporter> results =
        Rtl::Supports<AnalysisModel::IAnalysisBatchExporter>(exporter);
    if (!exporter || !results) {
        r.Reason = "no results exporter";
        return r;
    }
    results->SetFileName(fileName);
    results->SetAnalysisType(
        BaseModel::intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(analysisType).get());
    exporter->GetSourceFolders() = {"Data/Work"};
    r.Ready = exporter->ReadyToExport(r.Reason);
    if (!r.Ready) return r;
    store.SettleQueries();
    exporter->Execute();
    r.State = exporter->GetExportState();
    r.FilesExported = exporter->GetFilesExported();
    for (const std::string& step : exporter->GetSteps()) r.Steps += step + "\n";
    std::ifstream in(fileName, std::ios::binary);
    r.Text.assign(std::istreambuf_iterator<char>(in), {});
    r.Rows = TabbedRows(r.Text);
    return r;
}

} // namespace AnalysisKit
