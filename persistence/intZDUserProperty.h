#pragma once
// The user's preferences as the user object, the navigator and the tools read them: where the user's objects live
// in the folder system, which preference objects hold the chart and form preferences, and the import and export
// directories. The application services implement it.

#include "persistence/intAppProperties.h"

#include <string>

namespace BaseStore {

struct IZDUserProperty : IAppProperty {
    TN_INTERFACE(IZDUserProperty, "{9C2E4B71-5A0D-4E6F-8B13-6D7E0F1A2B31}");
    virtual std::string GetDirectoryExport() = 0;
    virtual std::string GetDirectoryImport() = 0;
    virtual std::string GetFolderAnalysisTemplates() = 0;
    virtual std::string GetFolderColorComp() = 0;
    virtual std::string GetFolderExperiment() = 0;
    virtual std::string GetFolderExperimentMacros() = 0;
    virtual std::string GetFolderMeltStd() = 0;
    virtual std::string GetFolderQuery() = 0;
    virtual std::string GetFolderReportTemplates() = 0;
    virtual std::string GetFolderRunTemplates() = 0;
    virtual std::string GetFolderSampleListTemplates() = 0;
    virtual std::string GetFolderSpecialData() = 0;
    virtual std::string GetFolderStdCurve() = 0;
    virtual std::string GetFolderTemplates() = 0;
    virtual std::string GetPreferencesChart() = 0;
    // The identifier of the chart preferences' interface, by which they are found among the user's properties.
    virtual Rtl::TGUID GetPreferencesChartGUI() = 0;
    virtual std::string GetPreferencesForms() = 0;
    virtual void SetDirectoryExport(const std::string& value) = 0;
    virtual void SetDirectoryImport(const std::string& value) = 0;
    virtual void SetFolderAnalysisTemplates(const std::string& value) = 0;
    virtual void SetFolderColorComp(const std::string& value) = 0;
    virtual void SetFolderExperiment(const std::string& value) = 0;
    virtual void SetFolderExperimentMacros(const std::string& value) = 0;
    virtual void SetFolderMeltStd(const std::string& value) = 0;
    virtual void SetFolderQuery(const std::string& value) = 0;
    virtual void SetFolderReportTemplates(const std::string& value) = 0;
    virtual void SetFolderRunTemplates(const std::string& value) = 0;
    virtual void SetFolderSampleListTemplates(const std::string& value) = 0;
    virtual void SetFolderSpecialData(const std::string& value) = 0;
    virtual void SetFolderStdCurve(const std::string& value) = 0;
    virtual void SetFolderTemplates(const std::string& value) = 0;
    virtual void SetPreferencesChart(const std::string& value) = 0;
    virtual void SetPreferencesForms(const std::string& value) = 0;
    // Registers the object as an observer of its persistence manager (and unregisters it).
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
};

} // namespace BaseStore
