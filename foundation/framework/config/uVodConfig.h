#pragma once
// The configuration tree: named folders, each holding an ordered list of named text values with comments and
// ordered subfolders, under a configuration object that carries the path delimiter and reports changes. The
// tree is read from and written to the configuration file (".sxc"), imported from INI files and from the
// settings store, and streamed as an object.
//
// References: a folder holds its subfolders and its value list; its parent and its owner (the configuration) are
// held without a count and read as none once they are gone, so the tree has no reference cycles and goes away
// with its last outside reference even when nobody finalizes it. Finalize still breaks every link as before.

#include "foundation/base/objects/VodRoot30.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/system/QblIntfStringlist.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

namespace BaseRuntime {

class TVodConfiguration;
class TVodConfigFolder;

namespace detail {
// Reaches an object without keeping it alive: the object clears the cell when it goes.
template <class T>
struct TWeakCell {
    explicit TWeakCell(T* target) : Target(target) {}
    T* Target;
};
template <class T>
using TWeakRef = std::shared_ptr<TWeakCell<T>>;
} // namespace detail

// The values of one folder as lines name=value, with a comment per line kept in step with the lines. Names
// compare without regard to case; every by-name access takes the first line of that name.
class TVodValuelist : public TQblStreamableStringlist {
    TN_CLASS(TVodValuelist, TQblStreamableStringlist)
public:
    TVodValuelist() = default;

    // The comment of the first line with that name; empty when there is none.
    std::string GetCommentByName(std::string_view name) const;
    // Rtl::EStringListError "Can't add a comment to a value name that doesn't exist!" when there is no such line.
    void SetCommentByName(std::string_view name, const std::string& comment);
    std::string GetComments(int index) const;
    void SetComments(int index, const std::string& comment);

    int IndexOfName(std::string_view name) const override;
    int AddObject(const std::string& s, Rtl::TObject* object) override;
    void InsertObject(int index, const std::string& s, Rtl::TObject* object) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    void Move(int curIndex, int newIndex) override;
    void SetCapacity(int newCapacity) override;

private:
    std::vector<std::string> FComments;
};

class TVodConfigFolder : public TVodRoot, public IVodConfigFolder {
    TN_CLASS(TVodConfigFolder, TVodRoot, IVodConfigFolder)
    TN_FORWARD_IINTERFACE(TVodRoot)
public:
    TVodConfigFolder();
    ~TVodConfigFolder() override;
    void BeforeDestruction() override;

    // Not in the interface: forwarded to the owner.
    void BeginUpdate();
    void EndUpdate();
    // Reports this folder to the owner's Changed.
    void Changed();

    // IVodConfigFolder
    Rtl::Intf<IVodConfigFolder> AddFolder(IVodConfigFolder* folder) override;
    int AddValue(const std::string& name, const std::string& value) override;
    using TVodRoot::Assign;
    void Assign(IVodConfigFolder* source) override;
    void Clear() override;
    Rtl::Intf<IVodConfigFolder> CreateFolder(const std::string& name) override;
    std::string DefaultValueByName(const std::string& name, const std::string& defaultValue) override;
    void DeleteFolder(IVodConfigFolder* folder) override;
    void DeleteValue(int index) override;
    void Finalize() override;
    bool FolderPathExists(const std::string& path) override;
    Rtl::Intf<IVodConfigFolder> ForceFolderPath(const std::string& path) override;
    int IndexOfFolder(IVodConfigFolder* folder) override;
    int IndexOfFolderName(const std::string& name) override;
    int IndexOfValueName(const std::string& name) override;
    Rtl::Intf<IVodConfigFolder> InsertFolder(IVodConfigFolder* folder, int index) override;
    int InsertValue(const std::string& name, const std::string& value, int index) override;
    void LoadFromStrings(Rtl::TStrings* strings) override;
    void RemoveFolder(IVodConfigFolder* folder) override;
    void RemoveFolderAt(int index) override;
    void Save() override;
    void SaveToStrings(Rtl::TStrings* strings) override;
    Rtl::Intf<IVodConfigFolder> GetActiveSubFolder() override;
    void SetActiveSubFolder(IVodConfigFolder* folder) override;
    std::string GetComment() override { return FComment; }
    void SetComment(const std::string& value) override;
    std::string GetCommentByName(const std::string& name) override;
    void SetCommentByName(const std::string& name, const std::string& comment) override;
    std::string GetComments(int index) override;
    Rtl::TDuplicates GetDuplicates() override { return FDuplicates; }
    void SetComments(int index, const std::string& comment) override;
    Rtl::Intf<IVodConfigFolder> GetFolderByName(const std::string& name) override;
    int GetFolderCount() override { return static_cast<int>(FFolders.size()); }
    std::string GetFolderPath() override;
    void SetFolderPath(const std::string& path) override;
    Rtl::Intf<IVodConfigFolder> GetFolders(int index) override;
    std::string GetName() override { return FName; }
    std::string GetOrphanComment() override { return FOrphanComment; }
    void SetName(const std::string& value) override;
    Rtl::Intf<IVodConfiguration> GetOwner() override;
    void SetOwner(IVodConfiguration* value) override;
    Rtl::Intf<IVodConfigFolder> GetParent() override;
    void SetParent(IVodConfigFolder* value) override;
    std::string GetValueByName(const std::string& name) override;
    std::string GetValueByPath(const std::string& path) override;
    void SetValueByName(const std::string& name, const std::string& value) override;
    int GetValueCount() override { return FValues->Count(); }
    std::string GetValueNames(int index) override;
    std::string GetValueItems(int index) override;
    void SetValueNames(int index, const std::string& name) override;
    std::string GetValues(int index) override;
    void SetDuplicates(Rtl::TDuplicates value) override { FDuplicates = value; }
    void SetOrphanComment(const std::string& value) override { FOrphanComment = value; }
    void SetValueByPath(const std::string& path, const std::string& value) override;
    void SetValueItems(int index, const std::string& line) override;
    void SetValues(int index, const std::string& value) override;

    // The object stream form: "Name", "Comment", the object "Folders" and the object "Values".
    void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // The value list itself (for the file reader and writer).
    TVodValuelist* Values() const { return FValues.get(); }
    // The reference that reaches this folder without keeping it alive.
    const detail::TWeakRef<IVodConfigFolder>& WeakSelf() const { return FSelf; }

private:
    IVodConfigFolder* Self() { return this; }
    IVodConfigFolder* ParentFolder() const;
    IVodConfiguration* OwnerConfiguration() const;
    std::string Delimiter() const;
    // The folder a path names from this folder (rules of FolderPathExists); null when none.
    IVodConfigFolder* ResolvePath(const std::string& path);
    // Adds f at the end or at an index (-1) after the duplicates check of AddFolder or InsertFolder.
    void CheckNewName(const std::string& name) const;
    [[noreturn]] static void RaiseDuplicate(const std::string& name);
    void RemoveEntry(int index);

    std::vector<Rtl::Intf<IVodConfigFolder>> FFolders;
    Rtl::Intf<TVodValuelist> FValues;
    Rtl::Intf<IVodConfigFolder> FActiveSubFolder; // a folder other than this one
    bool FActiveIsSelf = true;
    std::string FComment;
    Rtl::TDuplicates FDuplicates = Rtl::dupAccept;
    std::string FName;
    std::string FOrphanComment;
    detail::TWeakRef<IVodConfiguration> FOwner;
    detail::TWeakRef<IVodConfigFolder> FParent;
    // Held with a count only when owner or parent are not of these classes (their own weak reference is not
    // available then).
    Rtl::Intf<IVodConfiguration> FForeignOwner;
    Rtl::Intf<IVodConfigFolder> FForeignParent;
    detail::TWeakRef<IVodConfigFolder> FSelf;

    friend class TVodConfiguration;
};

class TVodConfiguration : public TVodRoot, public IVodConfiguration {
    TN_CLASS(TVodConfiguration, TVodRoot, IVodConfiguration)
    TN_FORWARD_IINTERFACE(TVodRoot)
public:
    // The root folder is of the folder class (a TVodConfigFolder descendant); none means TVodConfigFolder.
    explicit TVodConfiguration(Rtl::TClass folderClass = nullptr);
    ~TVodConfiguration() override;
    void BeforeDestruction() override;
    static const Rtl::TPropertyTable& PublishedProperties();

    // IVodConfiguration
    using TVodRoot::Assign;
    void Assign(IVodConfiguration* source) override;
    void BeginUpdate() override { ++FUpdateCount; }
    void Changed(IVodConfigFolder* folder) override;
    void Clear() override;
    void EndUpdate() override;
    void Finalize() override;
    void ImportIniFile(const std::string& fileName) override;
    void ImportRegistry(std::uint32_t rootKey, const std::string& keyPath) override;
    void LoadFromFile(const std::string& fileName) override;
    void LoadFromStream(Rtl::TStream* stream) override;
    void LoadFromStrings(Rtl::TStrings* strings) override;
    void MoveFolder(IVodConfigFolder* folder, IVodConfigFolder* target, int index) override;
    void MoveValue(IVodConfigFolder* source, IVodConfigFolder* target, int sourceIndex, int targetIndex) override;
    void SaveFolder(IVodConfigFolder* folder) override;
    void SaveToFile(const std::string& fileName) override;
    void SaveToStream(Rtl::TStream* stream) override;
    void SaveToStrings(Rtl::TStrings* strings) override;
    bool GetChangeNotificationDisabled() override { return FChangeNotificationDisabled; }
    void SetChangeNotificationDisabled(bool value) override { FChangeNotificationDisabled = value; }
    TIntfNotifyEvent GetOnChanged() override { return FOnChanged; }
    // Stores the handler, then reports a change with no sender at once.
    void SetOnChanged(TIntfNotifyEvent value) override;
    std::string GetPathDelimiter() override { return FPathDelimiter; }
    void SetPathDelimiter(const std::string& value) override { FPathDelimiter = value; }
    Rtl::Intf<IVodConfigFolder> GetRoot() override { return FRoot; }
    bool GetSaveReadOnlyFiles() override { return FSaveReadOnlyFiles; }
    void SetSaveReadOnlyFiles(bool value) override { FSaveReadOnlyFiles = value; }

    // Called by SaveFolder.
    TIntfNotifyEvent GetOnSaveFolder() const { return FOnSaveFolder; }
    void SetOnSaveFolder(TIntfNotifyEvent value) { FOnSaveFolder = value; }
    Rtl::TClass FolderClass() const { return FFolderClass; }

    // The object stream form: the string "PathDelimiter" and the object "Root".
    void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override;

    const detail::TWeakRef<IVodConfiguration>& WeakSelf() const { return FSelf; }

    // The most folder levels a file may nest; deeper files are refused with EQblConfiguration.
    static constexpr int MaxFolderDepth = 256;

private:
    Rtl::Intf<TVodConfigFolder> NewFolder() const;
    void LoadFromText(std::string text, const std::string& systemId);

    Rtl::TClass FFolderClass;
    int FChangeCount = 0;
    int FUpdateCount = 0;
    bool FChangeNotificationDisabled = false;
    TIntfNotifyEvent FOnChanged;
    TIntfNotifyEvent FOnSaveFolder;
    std::string FPathDelimiter = "\\";
    Rtl::Intf<IVodConfigFolder> FRoot;
    bool FSaveReadOnlyFiles = false;
    detail::TWeakRef<IVodConfiguration> FSelf;
};

// Runs f inside one update of the configuration (none: just runs it). The update is closed in every case; closing
// may report the change, and a report handler that raises is heard unless f itself failed. No reference is taken:
// an object whose count is 0 must not be freed by a bracket around its own operation.
template <class F>
auto InConfigUpdate(IVodConfiguration* configuration, F&& f) -> decltype(f()) {
    if (!configuration) return f();
    configuration->BeginUpdate();
    if constexpr (std::is_void_v<decltype(f())>) {
        try {
            f();
        } catch (...) {
            try {
                configuration->EndUpdate();
            } catch (...) {
            }
            throw;
        }
        configuration->EndUpdate();
    } else {
        try {
            auto result = f();
            configuration->EndUpdate();
            return result;
        } catch (...) {
            // Reached also when EndUpdate raised: the update is closed by then (EndUpdate lowers the count
            // before it reports), and a second EndUpdate below 0 does nothing.
            try {
                configuration->EndUpdate();
            } catch (...) {
            }
            throw;
        }
    }
}

namespace uVodConfig {
// The duplicates mode's name: "dupIgnore", "dupAccept", "dupError".
std::string DuplicatesName(Rtl::TDuplicates mode);
// The mode of a name (without regard to case); false when it names none.
bool DuplicatesFromName(std::string_view name, Rtl::TDuplicates& mode);
// Escapes value text and attribute values of the configuration file (see the file writer).
std::string EscapeConfigText(std::string_view text);
} // namespace uVodConfig

} // namespace BaseRuntime
