#pragma once
// The import/export registry's contracts: packages offer file formats through it - exporters that write an
// object to a file, importers that read objects from a file, and object migrators - and callers export an object
// under a format name, import a file by its extension or list the formats offered for an object.

#include "foundation/base/objects/QblDataList.h" // IQblInterfaceList
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Rtl {
class TStrings;
}

namespace BaseRuntime {

TN_DECLARE_EXCEPTION(EImpExpRegistry, ENelkoException);

// Writes an object to a file in one format (the file type is the exporter name it was made for).
struct IObjectExporter : Rtl::IInterface {
    TN_INTERFACE(IObjectExporter, "{2A9E6C70-5B14-4F83-9D21-8E3C0A7B6F01}");
    virtual void Execute(const std::string& fileName, Rtl::IInterface* object) = 0;
    virtual std::string GetFiletype() = 0;
    virtual void SetFiletype(const std::string& value) = 0;
    virtual bool SupportsObject(Rtl::IInterface* object) = 0;
    virtual bool SupportsObject(Rtl::TClass objectClass) = 0;
};

// Reads objects from a file in one format.
struct IObjectImporter : Rtl::IInterface {
    TN_INTERFACE(IObjectImporter, "{2A9E6C70-5B14-4F83-9D21-8E3C0A7B6F02}");
    virtual Rtl::Intf<Rtl::IInterface> Execute(const std::string& fileName) = 0;
    virtual Rtl::Intf<IQblInterfaceList> ExecuteMulti(const std::string& fileName) = 0;
    virtual bool GetKeepUID() = 0;
    virtual void SetKeepUID(bool value) = 0;
};

struct IObjectMigrator;
// Shows the migrator's dialog; returns its modal result.
using TMigratorShowModalEvent = Rtl::TMethod<std::int32_t(IObjectMigrator* aMigrator)>;

// Migrates objects of an older form; implemented by other packages. The registry uses only GetName.
struct IObjectMigrator : Rtl::IInterface {
    TN_INTERFACE(IObjectMigrator, "{2A9E6C70-5B14-4F83-9D21-8E3C0A7B6F03}");
    virtual std::string GetDisplayName() = 0;
    virtual std::string GetName() = 0;
    virtual TMigratorShowModalEvent GetOnShowModal() = 0;
    virtual void SetOnShowModal(TMigratorShowModalEvent value) = 0;
    virtual std::int32_t ShowModal() = 0;
};

using TFileExtensions = std::vector<std::string>;

// The registry service (class alias "ImpExpRegistry").
struct IImpExpRegistry : IService {
    TN_INTERFACE(IImpExpRegistry, "{2A9E6C70-5B14-4F83-9D21-8E3C0A7B6F04}");
    // The importer registered for the file's extension (1241 when none).
    virtual Rtl::Intf<IObjectImporter> CreateImporter(const std::string& fileName) = 0;
    // 1237 for no name, 1242 for a name without class, 1243 for a class that is no importer.
    virtual Rtl::Intf<IObjectImporter> CreateImporterByName(const std::string& importerName) = 0;
    // Writes the object with a fresh exporter; a file name without extension gets the exporter's. Returns the
    // file name written.
    virtual std::string ExportFile(const std::string& fileName, Rtl::IInterface* object,
                                   const std::string& exporterName) = 0;
    virtual std::string GetDefaultExporter() = 0;
    virtual std::string GetDefaultImporter() = 0;
    virtual std::int32_t GetExporterCount() = 0;
    // The list gets "exporter name=extension" for every exporter that supports the object (the class);
    // defaultIndex is the default exporter's position in it, -1 when it is not there.
    virtual void GetFileExporters(Rtl::IInterface* object, Rtl::TStrings* list, std::int32_t& defaultIndex) = 0;
    virtual void GetFileExporters(Rtl::TClass objectClass, Rtl::TStrings* list, std::int32_t& defaultIndex) = 0;
    // The list gets "importer name=ext1,ext2" for every importer with extensions; defaultIndex is the default
    // importer's position among the registered importers, -1 when none.
    virtual void GetFileImporters(Rtl::TStrings* list, std::int32_t& defaultIndex) = 0;
    virtual std::int32_t GetImporterCount() = 0;
    virtual std::int32_t GetMigratorCount() = 0;
    virtual Rtl::Intf<IObjectMigrator> GetMigrators(std::int32_t index) = 0;
    virtual Rtl::Intf<Rtl::IInterface> ImportFile(const std::string& fileName, bool keepUID) = 0;
    virtual Rtl::Intf<IQblInterfaceList> ImportFileMulti(const std::string& fileName) = 0;
    virtual Rtl::Intf<IObjectMigrator> MigratorByName(const std::string& name) = 0;
    // The name when it is a valid file name, else made one by replacing characters with "_".
    virtual std::string ObjectNameToFileName(const std::string& name) = 0;
    virtual void RegisterFileExporter(const std::string& name, const std::string& className,
                                      const std::string& fileExtension, bool isDefault) = 0;
    virtual void RegisterFileImporter(const std::string& name, const std::string& className,
                                      const TFileExtensions& fileExtensions, bool isDefault) = 0;
    virtual void RegisterObjectMigrator(IObjectMigrator* migrator) = 0;
    virtual void SetDefaultExporter(const std::string& name) = 0;
    virtual void SetDefaultImporter(const std::string& name) = 0;
    virtual void UnregisterFileExporter(const std::string& name) = 0;
    virtual void UnregisterFileImporter(const std::string& name) = 0;
    virtual void UnregisterObjectMigrator(IObjectMigrator* migrator) = 0;
};

// A service that finds the registry when it is loaded.
struct IImpExpAwareService : IService {
    TN_INTERFACE(IImpExpAwareService, "{2A9E6C70-5B14-4F83-9D21-8E3C0A7B6F05}");
    virtual Rtl::Intf<IImpExpRegistry> GetRegistry() = 0;
};

} // namespace BaseRuntime
