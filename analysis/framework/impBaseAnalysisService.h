#pragma once
// The base of every analysis package's service: once all services are loaded it registers the package's analysis
// type (and the properties of its samples); at unloading it takes them back. The class-level operations file the
// package's sample-editor columns and the style sheets of its results export.

#include "foundation/framework/services/uService.h"

#include <string>

namespace AnalysisModel {

// A sample-editor column that puts its analysis type's prefix in front of its title.
struct IColumnPrefixAware : Rtl::IInterface {
    TN_INTERFACE(IColumnPrefixAware, "{D52A7E18-3C96-4B0F-A4E1-87F2C9B06D35}");
    virtual std::string GetColumnPrefix() = 0;
    virtual void SetColumnPrefix(const std::string& value) = 0;
};

class TBaseAnalysisService : public BaseRuntime::TService {
    TN_CLASS(TBaseAnalysisService, BaseRuntime::TService)
public:
    // The key under which every analysis column exporter is filed.
    static constexpr const char* SampleEditorExporterType = "{83AD422C-EB9E-4591-A07F-8E4DA28B59B7}";
    // The key under which every analysis column importer is filed.
    static constexpr const char* SampleEditorImporterType = "{B708BAA5-AA24-4030-8099-CF0EFF77383F}";

    // One new instance of the column class, with the prefix, appended to the registry's list under the key.
    // The analysis name takes no part. A class that is no column of that kind raises; nothing is filed then.
    static void RegisterColumnExporter(Rtl::TClass exporterClass, const std::string& analysisName,
                                       const std::string& columnPrefix);
    static void RegisterColumnImporter(Rtl::TClass importerClass, const std::string& analysisName,
                                       const std::string& columnPrefix);
    // The header style sheet under the class name followed by "Header", the row style sheet under the class name;
    // nothing without a summary generator service.
    static void RegisterExportXSL(const std::string& analysisClassName, const std::string& headerXSL,
                                  const std::string& rowXSL);

protected:
    void DoAllServicesLoaded() override;
    void DoUnloading() override;
    // A package registers its classes, type, columns and style sheets here and calls the inherited operation.
    virtual void RegisterAnalysis() { RegisterAnalysisProperties(); }
    virtual void RegisterAnalysisProperties() {}
    virtual void UnregisterAnalysis() { UnregisterAnalysisProperties(); }
    virtual void UnregisterAnalysisProperties() {}
};

} // namespace AnalysisModel
