#pragma once
// Settings classes and where their values live. A settings class (a TBaseConfiguration descendant) is registered
// once with a storage kind, a file name and a section; an instance binds itself to a new storage object of that
// kind and loads at once, Save writes back. The registry also exports every registered class into one settings
// exchange file, or a password-protected ZIP archive holding it, and imports them again.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/RtlTypes.h"
#include "service/framework/settings/IniFiles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SettingsStore {

enum TIniType : std::uint8_t { itNotDef = 0, itRegistry = 1, itFile = 2, itDatabase = 3 };
enum TAccessType : std::uint8_t { atNotDef = 0, atRead = 1, atWrite = 2 };
enum TConfigurationRelation : std::uint8_t { crNotDef = 0, crHosts = 1, crInstruments = 2 };

using TOnChangedEvent = Rtl::TMethod<void(const std::string& event)>;
using TOnEventRegister = Rtl::TMethod<void(const std::string& event, const TOnChangedEvent& callback)>;
using TOnProgress = std::function<void(const std::string& name, int pos, int max)>;

// What a recorded empty string reads as; every writer turns it back into the empty string.
inline constexpr const char* EmptyStringMarker = "<Empty String, Do not edit!>";

class TBaseConfiguration;
struct TClassEntry;

// The storage object of one configuration or adapter. Every read records name=value in the recorded values.
class TCXCustomIniFile : public Rtl::TObject {
    TN_CLASS(TCXCustomIniFile, Rtl::TObject)
public:
    TCXCustomIniFile(std::string fileName, std::string section, TBaseConfiguration* configuration,
                     TConfigurationRelation relation, std::string relationName);

    virtual void OnRegisterEvent(const std::string& event, const TOnChangedEvent& callback) {}
    virtual void OnUnRegisterEvent(const std::string& event, const TOnChangedEvent& callback) {}
    virtual void OnChange(const std::string& event);
    virtual void OpenINIForRead();
    virtual void OpenINIForWrite();
    virtual void CloseINI();
    virtual std::string ReadString(const std::string& name, const std::string& defaultValue);
    virtual void WriteString(const std::string& name, const std::string& value) = 0;
    virtual std::int32_t ReadInteger(const std::string& name, std::int32_t defaultValue);
    virtual void WriteInteger(const std::string& name, std::int32_t value) = 0;
    virtual bool ReadBoolean(const std::string& name, bool defaultValue);
    virtual void WriteBoolean(const std::string& name, bool value);
    virtual Rtl::TDateTime ReadDateTime(const std::string& name, Rtl::TDateTime defaultValue);
    virtual void WriteDateTime(const std::string& name, Rtl::TDateTime value);
    // The recorded name=value lines.
    virtual void GetText(Rtl::TStrings* list);
    virtual void SetText(Rtl::TStrings* list, bool force) = 0;
    virtual TIniType GetIniType() const = 0;

    const std::string& Section() const { return FSection; }
    const std::string& FileName() const { return FFileName; }
    TAccessType AccessMode() const { return FAccessMode; }
    TBaseConfiguration* Configuration() const { return FConfiguration; }
    TConfigurationRelation Relation() const { return FRelation; }
    const std::string& RelationName() const { return FRelationName; }
    void SetRelationName(const std::string& value) { FRelationName = value; }
    const std::string& EventName() const { return FEventName; }
    Rtl::TStringList& RecordedValues() { return FRecorded; }
    TOnChangedEvent OnChangedEvent;

protected:
    // Sets the recorded value of the name to what was read (the empty string as the marker).
    void RecordRead(const std::string& name, const std::string& value);
    // The value a writer stores: the marker becomes the empty string.
    static std::string Unmarked(const std::string& value);

    std::string FFileName;
    std::string FSection;
    TAccessType FAccessMode = atNotDef;
    TBaseConfiguration* FConfiguration;
    std::string FEventName;
    TConfigurationRelation FRelation;
    std::string FRelationName;
    Rtl::TStringList FRecorded;
};

// A storage kind as a class reference: its name and its constructor.
struct TCXIniFileKind {
    const char* Name;
    TCXCustomIniFile* (*Create)(const std::string& fileName, const std::string& section,
                                TBaseConfiguration* configuration, TConfigurationRelation relation,
                                const std::string& relationName);
};
using TCXCustomIniFileClass = const TCXIniFileKind*;
template <class K>
TCXCustomIniFileClass CXIniFileClass() {
    static const TCXIniFileKind kind{K::StaticClass().Name,
                                     [](const std::string& f, const std::string& s, TBaseConfiguration* c,
                                        TConfigurationRelation r, const std::string& n) -> TCXCustomIniFile* {
                                         return new K(f, s, c, r, n);
                                     }};
    return &kind;
}

// The base of every settings class. Derived classes read and write their own keys in LoadFromINI/SaveToINI
// after the inherited ones.
class TBaseConfiguration : public Rtl::TPersistent {
    TN_CLASS(TBaseConfiguration, Rtl::TPersistent)
public:
    explicit TBaseConfiguration(std::string relationName = "");
    ~TBaseConfiguration() override;
    // Binds the object to a new storage object of its class's entry and loads it.
    void AfterConstruction() override;
    static const Rtl::TPropertyTable& PublishedProperties();

    // Adds the class unless one of its name is registered (the first registration stays).
    static void RegisterINIFileClass(const Rtl::TClassInfo& cls, const std::string& fileName, const std::string& section,
                                     TCXCustomIniFileClass storage, TConfigurationRelation relation);
    template <class C>
    static void RegisterINIFileClass(const std::string& fileName, const std::string& section,
                                     TCXCustomIniFileClass storage, TConfigurationRelation relation) {
        RegisterINIFileClass(C::StaticClass(), fileName, section, storage, relation);
    }
    // Removes the class's entries: a package that goes takes its classes out of the registry.
    static void UnRegisterINIFileClass(const Rtl::TClassInfo& cls);

    virtual void LoadFromINI();
    virtual void SaveToINI();
    void Load();
    void Save();
    // Loads, then the recorded name=value lines.
    void GetText(Rtl::TStrings* list);
    void SetText(Rtl::TStrings* list, bool force);
    // The exchange file in and out.
    void LoadFromFile(const std::string& fileName, bool force);
    void SaveToFile(const std::string& fileName);
    std::string GetRelationName() const;
    void SetRelationName(const std::string& value);
    std::int32_t GetVersion() const { return FVersion; }
    void SetVersion(std::int32_t value) { FVersion = value; }

    TCXCustomIniFile* Storage() const { return FStorage.get(); }
    TOnChangedEvent GetOnChangedEvent() const { return FOnChangedEvent; }
    // Subscribes to the change events of the class (unsubscribing from a method set before); null unsubscribes.
    void SetOnChangedEvent(const TOnChangedEvent& value);
    TOnEventRegister OnRegisterEvent;
    TOnEventRegister OnUnRegisterEvent;

protected:
    std::int32_t FVersion = 0;

private:
    void RegisterEvent();
    void UnRegisterEvent();
    std::string FCreateRelationName;
    // The class's entry, found once the object's class is known (the destructor no longer sees it).
    TClassEntry* FEntry = nullptr;
    std::unique_ptr<TCXCustomIniFile> FStorage;
    TOnChangedEvent FOnChangedEvent;
};


// The subscribers of one class's change events (not owned).
class TEventReceiverList {
public:
    void Add(TBaseConfiguration* item) { FItems.push_back(item); }
    void Remove(TBaseConfiguration* item);
    int IndexOf(const TBaseConfiguration* item) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    // EAssertionFailed outside 0..Count-1.
    TBaseConfiguration* Get(int index) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<TBaseConfiguration*> FItems;
};

class TEventNotifier {
public:
    std::string EventName;
    TEventReceiverList Receivers;
    void OnDBEvent(const std::string& event);
    void NotifySubscribers();
};

struct TClassEntry {
    const Rtl::TClassInfo* SettingsClass = nullptr;
    std::string FileName;
    std::string Section;
    std::string ClassName;
    TConfigurationRelation Relation = crNotDef;
    TCXCustomIniFileClass StorageClass = nullptr;
    TEventNotifier Notifier;
};

// The registered settings classes of the process, in registration order.
class TIniFileClassList {
public:
    void Add(const Rtl::TClassInfo* cls, const std::string& className, const std::string& fileName,
             const std::string& section, TCXCustomIniFileClass storage, TConfigurationRelation relation);
    // Exact (case-sensitive) name, searched from the last entry; null when absent.
    TClassEntry* FindClassName(const std::string& name) const;
    void Remove(const Rtl::TClassInfo* cls);
    int Count() const { return static_cast<int>(FEntries.size()); }
    TClassEntry* Items(int index) const { return FEntries.at(static_cast<std::size_t>(index)).get(); }

    // A name ending in ".ZIP" (any case) is an archive holding the exchange file "ExportedSettings.DEF".
    void ExportSettings(const std::string& fileName, Rtl::TStrings* exclusions);
    void ImportSettings(const std::string& fileName);
    void WriteToFile(const std::string& fileName, Rtl::TStrings* exclusions);
    void ReadFromFile(const std::string& fileName);
    // AES-256 with the archive password; the entry by file name only.
    void Zip(const std::string& sourceFile, const std::string& archiveFile);
    // Reads AES and traditional archives; "<archive> is not a valid settings file." without the entry.
    void Unzip(const std::string& archiveFile, const std::string& targetFile);

    TOnProgress OnProgress;

private:
    std::vector<std::unique_ptr<TClassEntry>> FEntries;
};

// The one registry of the process.
TIniFileClassList& FIniFileClassList();

// The settings exchange file: "General File Information" with "Version" = "1", then one section per class.
class TSettingsIniFile : public TIniFile {
    TN_CLASS(TSettingsIniFile, TIniFile)
public:
    // An existing file without the header raises "Not a valid settings file."; a missing one is made with it.
    explicit TSettingsIniFile(const std::string& fileName);
    bool CheckValid() const;
    void WriteFileHeader();
};

// The password of the settings archives: the machine-wide setting "ArchivePassword" of the key
// "\Software\Veltra Diagnostics\SettingsStore", else the built-in default (the same on every installation, so
// that archives move between them).
std::string ArchivePassword();
inline constexpr const char* DefaultArchivePassword = "vQ7#kt2Lm9";

// "dd.mm.yyyy hh:nn:ss"
std::string DateTimeToStrFix(Rtl::TDateTime value);
// EConvertError for another layout or values out of range.
Rtl::TDateTime StrToDateTimeFix(const std::string& text);

} // namespace SettingsStore
