#pragma once
// The import/export registry service, the base classes of exporters and importers, and the base of services that
// register formats with the registry.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/framework/services/uServiceForward.h"

#include <cstdint>
#include <string>

namespace Rtl {
class TStringList;
}

namespace BaseRuntime {

class TQblIntfStringlist;

// An exporter's base: the file type; the three operations must be overridden (Rtl::EAssertionFailed).
class TBaseObjectExporter : public TIntfPersistent, public IObjectExporter {
    TN_CLASS(TBaseObjectExporter, TIntfPersistent, IObjectExporter)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    TBaseObjectExporter() = default;
    virtual void Execute(const std::string& fileName, Rtl::IInterface* object) override;
    std::string GetFiletype() override { return FFiletype; }
    void SetFiletype(const std::string& value) override { FFiletype = value; }
    virtual bool SupportsObject(Rtl::IInterface* object) override;
    virtual bool SupportsObject(Rtl::TClass objectClass) override;

private:
    std::string FFiletype;
};

// An importer's base: KeepUID (false); Execute must be overridden, ExecuteMulti gives a list of Execute's one
// object.
class TBaseObjectImporter : public TIntfPersistent, public IObjectImporter {
    TN_CLASS(TBaseObjectImporter, TIntfPersistent, IObjectImporter)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    TBaseObjectImporter() = default;
    virtual Rtl::Intf<Rtl::IInterface> Execute(const std::string& fileName) override;
    virtual Rtl::Intf<IQblInterfaceList> ExecuteMulti(const std::string& fileName) override;
    bool GetKeepUID() override { return FKeepUID; }
    void SetKeepUID(bool value) override { FKeepUID = value; }

private:
    bool FKeepUID = false;
};

class TImpExpRegistry : public TService, public IImpExpRegistry {
    TN_CLASS(TImpExpRegistry, TService, IImpExpRegistry)
    TN_FORWARD_ISERVICE(TService)
public:
    TImpExpRegistry() = default;
    ~TImpExpRegistry() override;
    // Version data and the four lists.
    void AfterConstruction() override;

    Rtl::Intf<IObjectImporter> CreateImporter(const std::string& fileName) override;
    Rtl::Intf<IObjectImporter> CreateImporterByName(const std::string& importerName) override;
    std::string ExportFile(const std::string& fileName, Rtl::IInterface* object,
                           const std::string& exporterName) override;
    std::string GetDefaultExporter() override { return FDefaultExporter; }
    std::string GetDefaultImporter() override { return FDefaultImporter; }
    std::int32_t GetExporterCount() override;
    void GetFileExporters(Rtl::IInterface* object, Rtl::TStrings* list, std::int32_t& defaultIndex) override;
    void GetFileExporters(Rtl::TClass objectClass, Rtl::TStrings* list, std::int32_t& defaultIndex) override;
    void GetFileImporters(Rtl::TStrings* list, std::int32_t& defaultIndex) override;
    std::int32_t GetImporterCount() override;
    std::int32_t GetMigratorCount() override;
    Rtl::Intf<IObjectMigrator> GetMigrators(std::int32_t index) override;
    Rtl::Intf<Rtl::IInterface> ImportFile(const std::string& fileName, bool keepUID) override;
    Rtl::Intf<IQblInterfaceList> ImportFileMulti(const std::string& fileName) override;
    Rtl::Intf<IObjectMigrator> MigratorByName(const std::string& name) override;
    std::string ObjectNameToFileName(const std::string& name) override;
    void RegisterFileExporter(const std::string& name, const std::string& className, const std::string& fileExtension,
                              bool isDefault) override;
    void RegisterFileImporter(const std::string& name, const std::string& className,
                              const TFileExtensions& fileExtensions, bool isDefault) override;
    void RegisterObjectMigrator(IObjectMigrator* migrator) override;
    void SetDefaultExporter(const std::string& name) override { FDefaultExporter = name; }
    void SetDefaultImporter(const std::string& name) override { FDefaultImporter = name; }
    void UnregisterFileExporter(const std::string& name) override;
    void UnregisterFileImporter(const std::string& name) override;
    void UnregisterObjectMigrator(IObjectMigrator* migrator) override;

    // A fresh exporter of the registered name, with the extension registered for it (1238, 1239, 1240).
    Rtl::Intf<IObjectExporter> CreateExporter(const std::string& name, std::string& fileExtension);

    // For inspection: exporter name=class name|extension, importer name=class name, extension=importer name.
    const Rtl::TStringList* Exporters() const { return FExporters; }
    const Rtl::TStringList* Importers() const { return FImporters; }
    const Rtl::TStringList* Extensions() const { return FExtensions; }

private:
    void ListExporters(Rtl::IInterface* object, Rtl::TClass objectClass, Rtl::TStrings* list,
                       std::int32_t& defaultIndex);

    Rtl::TStringList* FExporters = nullptr;
    Rtl::TStringList* FImporters = nullptr;
    Rtl::TStringList* FExtensions = nullptr;
    TQblIntfStringlist* FMigrators = nullptr;
    std::string FDefaultExporter;
    std::string FDefaultImporter;
};

// A service that registers formats: it finds the registry when it is loaded and lets it go when it shuts down.
class TImpExpAwareService : public TService, public IImpExpAwareService {
    TN_CLASS(TImpExpAwareService, TService, IImpExpAwareService)
    TN_FORWARD_ISERVICE(TService)
public:
    TImpExpAwareService() = default;
    Rtl::Intf<IImpExpRegistry> GetRegistry() override { return FRegistry; }

protected:
    void DoLoaded() override;
    void DoShutdown() override;

private:
    Rtl::Intf<IImpExpRegistry> FRegistry;
};

} // namespace BaseRuntime
