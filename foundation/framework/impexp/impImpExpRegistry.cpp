#include "foundation/framework/impexp/impImpExpRegistry.h"

#include "foundation/base/strings/zvFileUtil.h"
#include "foundation/framework/system/QblIntfStringlist.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

namespace BaseRuntime {

using namespace Rtl;

namespace {

const TClassAliasRegistrar RegisterImpExpRegistry(TImpExpRegistry::StaticClass(), "ImpExpRegistry");

[[noreturn]] void RegistryError(std::int32_t errorNo, const std::string& format, const std::string& argument) {
    throw EImpExpRegistry(NelkoFmt, format, {argument}, errorNo, NelkoES_Warning);
}

[[noreturn]] void MustOverride(const TObject* self, const char* operation) {
    throw EAssertionFailed(std::string(self->ClassName()) + " must override " + operation);
}

// The part of a path after its last folder delimiter (either kind).
std::string NamePart(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// An instance of a registered class as the interface; none (and the object freed) when it lacks it.
template <class I>
Intf<I> CreateAs(const std::string& className) {
    TObject* object = FindClass(className)->Create();
    Intf<I> result = object->GetInterface<I>();
    if (!result) {
        if (!object->GetInterface<IInterface>()) object->Free(); // nothing else could ever free it
    }
    return result;
}

} // namespace

// ---- TBaseObjectExporter, TBaseObjectImporter

void TBaseObjectExporter::Execute(const std::string&, IInterface*) {
    MustOverride(this, "TBaseObjectExporter.Execute");
}
bool TBaseObjectExporter::SupportsObject(IInterface*) { MustOverride(this, "TBaseObjectExporter.SupportsObject"); }
bool TBaseObjectExporter::SupportsObject(TClass) { MustOverride(this, "TBaseObjectExporter.SupportsObject"); }

Intf<IInterface> TBaseObjectImporter::Execute(const std::string&) { MustOverride(this, "TBaseObjectImporter.Execute"); }

Intf<IQblInterfaceList> TBaseObjectImporter::ExecuteMulti(const std::string& fileName) {
    Intf<IQblInterfaceList> result(New<TQblInterfaceList>());
    result->SetDuplicates(dupAccept);
    result->AddInterface(Execute(fileName).get());
    return result;
}

// ---- TImpExpRegistry

void TImpExpRegistry::AfterConstruction() {
    FVersionDescription = "Nelko Import/Export Registry";
    FExporters = New<TStringList>();
    FImporters = New<TStringList>();
    FExtensions = New<TStringList>();
    FMigrators = New<TQblIntfStringlist>();
    TService::AfterConstruction();
}

TImpExpRegistry::~TImpExpRegistry() {
    FreeAndNil(FMigrators);
    FreeAndNil(FExtensions);
    FreeAndNil(FImporters);
    FreeAndNil(FExporters);
}

std::int32_t TImpExpRegistry::GetExporterCount() { return FExporters->Count(); }
std::int32_t TImpExpRegistry::GetImporterCount() { return FImporters->Count(); }
std::int32_t TImpExpRegistry::GetMigratorCount() { return FMigrators->Count(); }

Intf<IObjectMigrator> TImpExpRegistry::GetMigrators(std::int32_t index) {
    return Supports<IObjectMigrator>(FMigrators->GetInterfaces(index));
}

Intf<IObjectMigrator> TImpExpRegistry::MigratorByName(const std::string& name) {
    return Supports<IObjectMigrator>(FMigrators->InterfaceByString(name));
}

void TImpExpRegistry::RegisterFileExporter(const std::string& name, const std::string& className,
                                           const std::string& fileExtension, bool isDefault) {
    FExporters->SetValues(name, className + "|" + fileExtension);
    if (isDefault) FDefaultExporter = name;
}

void TImpExpRegistry::RegisterFileImporter(const std::string& name, const std::string& className,
                                           const TFileExtensions& fileExtensions, bool isDefault) {
    FImporters->SetValues(name, className);
    for (const std::string& extension : fileExtensions) FExtensions->SetValues(extension, name);
    if (isDefault) FDefaultImporter = name;
}

void TImpExpRegistry::UnregisterFileExporter(const std::string& name) {
    FExporters->SetValues(name, "");
    if (FDefaultExporter == name) FDefaultExporter.clear();
}

void TImpExpRegistry::UnregisterFileImporter(const std::string& name) {
    FImporters->SetValues(name, "");
    for (int i = FExtensions->Count() - 1; i >= 0; --i)
        if (SameText(FExtensions->ValueFromIndex(i), name)) FExtensions->Delete(i);
    if (FDefaultImporter == name) FDefaultImporter.clear();
}

void TImpExpRegistry::RegisterObjectMigrator(IObjectMigrator* migrator) {
    if (!migrator) return;
    const std::string name = migrator->GetName();
    if (FMigrators->IndexOf(name) >= 0) throw EStringListError(Messages::DuplicateString);
    FMigrators->AddInterface(name, migrator);
}

void TImpExpRegistry::UnregisterObjectMigrator(IObjectMigrator* migrator) {
    if (migrator) FMigrators->Remove(migrator->GetName());
}

Intf<IObjectExporter> TImpExpRegistry::CreateExporter(const std::string& name, std::string& fileExtension) {
    const int index = FExporters->IndexOfName(name);
    if (index < 0)
        RegistryError(1240, "Couldn't find a file exporter that knows how to handle files of type \"%s\"!", name);
    const std::string entry = FExporters->ValueFromIndex(index);
    const std::size_t bar = entry.find('|');
    const std::string className = Trim(entry.substr(0, bar));
    fileExtension = bar == std::string::npos ? std::string() : Trim(entry.substr(bar + 1));
    if (className.empty()) RegistryError(1238, "Invalid exporter type (\"%s\"), no classname associated!", name);
    Intf<IObjectExporter> exporter = CreateAs<IObjectExporter>(className);
    if (!exporter)
        RegistryError(1239,
                      "The class specified by exporter type \"%s\" does not implement the required IObjectExporter "
                      "interface!",
                      name);
    return exporter;
}

std::string TImpExpRegistry::ExportFile(const std::string& fileName, IInterface* object,
                                        const std::string& exporterName) {
    std::string extension;
    Intf<IObjectExporter> exporter = CreateExporter(exporterName, extension);
    exporter->SetFiletype(exporterName);
    std::string target = fileName;
    // A name without extension gets the exporter's (nothing when it has none: no name ends in a bare dot).
    if (NamePart(fileName).find('.') == std::string::npos && !extension.empty()) target += "." + extension;
    exporter->Execute(target, object);
    return target;
}

Intf<IObjectImporter> TImpExpRegistry::CreateImporterByName(const std::string& importerName) {
    if (importerName.empty())
        throw EImpExpRegistry("Attempt to create object importer without specifying an importer name!", 1237,
                              NelkoES_Warning);
    const std::string className = Trim(FImporters->Values(importerName));
    if (className.empty()) RegistryError(1242, "Invalid importer type: \"%s\"!", importerName);
    Intf<IObjectImporter> importer = CreateAs<IObjectImporter>(className);
    if (!importer)
        RegistryError(1243,
                      "The class specified by importer type \"%s\" does not implement the required IObjectImporter "
                      "interface!",
                      importerName);
    return importer;
}

Intf<IObjectImporter> TImpExpRegistry::CreateImporter(const std::string& fileName) {
    const std::string name = NamePart(fileName);
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    const int index = extension.empty() ? -1 : FExtensions->IndexOfName(extension);
    if (index < 0)
        RegistryError(1241, "Couldn't find a file importer that knows how to handle files with the \"%s\" extension!",
                      extension);
    return CreateImporterByName(FExtensions->ValueFromIndex(index));
}

Intf<IInterface> TImpExpRegistry::ImportFile(const std::string& fileName, bool keepUID) {
    Intf<IObjectImporter> importer = CreateImporter(fileName);
    importer->SetKeepUID(keepUID);
    return importer->Execute(fileName);
}

Intf<IQblInterfaceList> TImpExpRegistry::ImportFileMulti(const std::string& fileName) {
    return CreateImporter(fileName)->ExecuteMulti(fileName);
}

void TImpExpRegistry::ListExporters(IInterface* object, TClass objectClass, TStrings* list,
                                    std::int32_t& defaultIndex) {
    Rtl::Assert(object || objectClass, "Neither an object nor an object class was passed to GetFileExporters",
                "impImpExpRegistry");
    list->Clear();
    list->BeginUpdate();
    try {
        for (int i = 0; i < FExporters->Count(); ++i) {
            const std::string name = FExporters->Names(i);
            std::string extension;
            Intf<IObjectExporter> exporter = CreateExporter(name, extension);
            const bool supported = object ? exporter->SupportsObject(object) : exporter->SupportsObject(objectClass);
            if (supported && !extension.empty()) list->Add(name + "=" + extension);
        }
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
    defaultIndex = -1;
    for (int i = 0; i < list->Count(); ++i)
        if (list->Names(i) == FDefaultExporter) {
            defaultIndex = i;
            break;
        }
}

void TImpExpRegistry::GetFileExporters(IInterface* object, TStrings* list, std::int32_t& defaultIndex) {
    ListExporters(object, nullptr, list, defaultIndex);
}

void TImpExpRegistry::GetFileExporters(TClass objectClass, TStrings* list, std::int32_t& defaultIndex) {
    ListExporters(nullptr, objectClass, list, defaultIndex);
}

void TImpExpRegistry::GetFileImporters(TStrings* list, std::int32_t& defaultIndex) {
    list->Clear();
    list->BeginUpdate();
    for (int i = 0; i < FImporters->Count(); ++i) {
        const std::string name = FImporters->Names(i);
        std::string extensions;
        for (int k = 0; k < FExtensions->Count(); ++k) {
            if (!SameText(FExtensions->ValueFromIndex(k), name)) continue;
            if (!extensions.empty()) extensions += ",";
            extensions += FExtensions->Names(k);
        }
        if (!extensions.empty()) list->Add(name + "=" + extensions);
    }
    list->EndUpdate();
    defaultIndex = -1;
    for (int i = 0; i < FImporters->Count(); ++i)
        if (FImporters->Names(i) == FDefaultImporter) {
            defaultIndex = i;
            break;
        }
}

std::string TImpExpRegistry::ObjectNameToFileName(const std::string& name) {
    if (zvFileUtil::ValidFilename(name)) return name;
    std::string result = name;
    for (char& c : result)
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    if (zvFileUtil::ValidFilename(result)) return result;
    for (char& c : result)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
    if (zvFileUtil::ValidFilename(result)) return result;
    throw Exception("Could not make \"" + name + "\" a valid filename.");
}

// ---- TImpExpAwareService

void TImpExpAwareService::DoLoaded() {
    TService::DoLoaded();
    Intf<IServiceManager> manager = Nelko()->GetServiceManager();
    FRegistry = manager ? Supports<IImpExpRegistry>(manager->GetService(IImpExpRegistry::IID)) : nullptr;
}

void TImpExpAwareService::DoShutdown() {
    TService::DoShutdown();
    // The registry may go before this service: it is not kept beyond the service's life.
    FRegistry = nullptr;
}

} // namespace BaseRuntime
