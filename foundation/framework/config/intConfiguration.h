#pragma once
// The contracts of the configuration: the tree of named folders with their ordered name=value lines, the tree
// itself, and the configuration service that binds the shared tree to the configuration file. Every package
// reaches the configuration through these; the service manager reads its "Services" folder through them.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

struct IVodConfiguration;

// A change report whose sender is an interface (none for a batch of changes).
using TIntfNotifyEvent = Rtl::TMethod<void(Rtl::IInterface* aSender)>;

TN_DECLARE_EXCEPTION(EQblConfiguration, Rtl::Exception);
TN_DECLARE_EXCEPTION(EReadOnlyConfig, EQblConfiguration);

struct IVodConfigFolder : Rtl::IInterface {
    TN_INTERFACE(IVodConfigFolder, "{5C7A1E20-3D4B-4F61-8A92-6E0B1C2D3F01}");
    virtual Rtl::Intf<IVodConfigFolder> AddFolder(IVodConfigFolder* folder) = 0;
    virtual int AddValue(const std::string& name, const std::string& value) = 0;
    virtual void Assign(IVodConfigFolder* source) = 0;
    virtual void Clear() = 0;
    virtual Rtl::Intf<IVodConfigFolder> CreateFolder(const std::string& name) = 0;
    virtual std::string DefaultValueByName(const std::string& name, const std::string& defaultValue) = 0;
    virtual void DeleteFolder(IVodConfigFolder* folder) = 0;
    virtual void DeleteValue(int index) = 0;
    virtual void Finalize() = 0;
    virtual bool FolderPathExists(const std::string& path) = 0;
    virtual Rtl::Intf<IVodConfigFolder> ForceFolderPath(const std::string& path) = 0;
    virtual int IndexOfFolder(IVodConfigFolder* folder) = 0;
    virtual int IndexOfFolderName(const std::string& name) = 0;
    virtual int IndexOfValueName(const std::string& name) = 0;
    virtual Rtl::Intf<IVodConfigFolder> InsertFolder(IVodConfigFolder* folder, int index) = 0;
    virtual int InsertValue(const std::string& name, const std::string& value, int index) = 0;
    virtual void LoadFromStrings(Rtl::TStrings* strings) = 0;
    virtual void RemoveFolder(IVodConfigFolder* folder) = 0;
    virtual void RemoveFolderAt(int index) = 0;
    virtual void Save() = 0;
    virtual void SaveToStrings(Rtl::TStrings* strings) = 0;
    virtual Rtl::Intf<IVodConfigFolder> GetActiveSubFolder() = 0;
    virtual void SetActiveSubFolder(IVodConfigFolder* folder) = 0;
    virtual std::string GetComment() = 0;
    virtual void SetComment(const std::string& value) = 0;
    virtual std::string GetCommentByName(const std::string& name) = 0;
    virtual void SetCommentByName(const std::string& name, const std::string& comment) = 0;
    virtual std::string GetComments(int index) = 0;
    virtual Rtl::TDuplicates GetDuplicates() = 0;
    virtual void SetComments(int index, const std::string& comment) = 0;
    virtual Rtl::Intf<IVodConfigFolder> GetFolderByName(const std::string& name) = 0;
    virtual int GetFolderCount() = 0;
    virtual std::string GetFolderPath() = 0;
    virtual void SetFolderPath(const std::string& path) = 0;
    virtual Rtl::Intf<IVodConfigFolder> GetFolders(int index) = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetOrphanComment() = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual Rtl::Intf<IVodConfiguration> GetOwner() = 0;
    virtual void SetOwner(IVodConfiguration* value) = 0;
    virtual Rtl::Intf<IVodConfigFolder> GetParent() = 0;
    virtual void SetParent(IVodConfigFolder* value) = 0;
    virtual std::string GetValueByName(const std::string& name) = 0;
    virtual std::string GetValueByPath(const std::string& path) = 0;
    virtual void SetValueByName(const std::string& name, const std::string& value) = 0;
    virtual int GetValueCount() = 0;
    virtual std::string GetValueNames(int index) = 0;
    virtual std::string GetValueItems(int index) = 0;
    virtual void SetValueNames(int index, const std::string& name) = 0;
    virtual std::string GetValues(int index) = 0;
    virtual void SetDuplicates(Rtl::TDuplicates value) = 0;
    virtual void SetOrphanComment(const std::string& value) = 0;
    virtual void SetValueByPath(const std::string& path, const std::string& value) = 0;
    virtual void SetValueItems(int index, const std::string& line) = 0;
    virtual void SetValues(int index, const std::string& value) = 0;
};

struct IVodConfiguration : Rtl::IInterface {
    TN_INTERFACE(IVodConfiguration, "{5C7A1E21-3D4B-4F61-8A92-6E0B1C2D3F01}");
    virtual void Assign(IVodConfiguration* source) = 0;
    virtual void BeginUpdate() = 0;
    virtual void Changed(IVodConfigFolder* folder) = 0;
    virtual void Clear() = 0;
    virtual void EndUpdate() = 0;
    virtual void Finalize() = 0;
    virtual void ImportIniFile(const std::string& fileName) = 0;
    virtual void ImportRegistry(std::uint32_t rootKey, const std::string& keyPath) = 0;
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual void LoadFromStream(Rtl::TStream* stream) = 0;
    virtual void LoadFromStrings(Rtl::TStrings* strings) = 0;
    virtual void MoveFolder(IVodConfigFolder* folder, IVodConfigFolder* target, int index) = 0;
    virtual void MoveValue(IVodConfigFolder* source, IVodConfigFolder* target, int sourceIndex, int targetIndex) = 0;
    virtual void SaveFolder(IVodConfigFolder* folder) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
    virtual void SaveToStream(Rtl::TStream* stream) = 0;
    virtual void SaveToStrings(Rtl::TStrings* strings) = 0;
    virtual bool GetChangeNotificationDisabled() = 0;
    virtual void SetChangeNotificationDisabled(bool value) = 0;
    virtual TIntfNotifyEvent GetOnChanged() = 0;
    virtual void SetOnChanged(TIntfNotifyEvent value) = 0;
    virtual std::string GetPathDelimiter() = 0;
    virtual void SetPathDelimiter(const std::string& value) = 0;
    virtual Rtl::Intf<IVodConfigFolder> GetRoot() = 0;
    virtual bool GetSaveReadOnlyFiles() = 0;
    virtual void SetSaveReadOnlyFiles(bool value) = 0;
};

// The configuration the whole program shares (by paths from its root), and a second tree of test settings.
struct INelkoConfiguration : Rtl::IInterface {
    TN_INTERFACE(INelkoConfiguration, "{5C7A1E22-3D4B-4F61-8A92-6E0B1C2D3F01}");
    virtual std::string GetFilename() = 0;
    virtual std::string GetPathDelimiter() = 0;
    // The folder at the path from the root, created when missing and asked to; EQblConfiguration
    // "Invalid path: <path>" when it does not exist and may not be created.
    virtual Rtl::Intf<IVodConfigFolder> FindFolder(const std::string& path, bool create) = 0;
    // The same, but none instead of the error.
    virtual Rtl::Intf<IVodConfigFolder> GetFolder(const std::string& path, bool create) = 0;
    virtual Rtl::Intf<IVodConfiguration> GetUnitTestConfig() = 0;
    virtual void Open() = 0;
    virtual void Save() = 0;
    virtual void SetFilename(const std::string& value) = 0;
    virtual void SetPathDelimiter(const std::string& value) = 0;
};

} // namespace BaseRuntime
