#include "service/framework/settings/CorvexBaseConfiguration.h"

#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variant.h"
#include "platform/settings/SettingsStore.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsStore {

namespace {
constexpr const char* ExchangeFileName = "ExportedSettings.DEF";
constexpr const char* GeneralSection = "General File Information";

[[noreturn]] void AssertionFailure(const std::string& message) { throw Rtl::EAssertionFailed(message); }

bool IsZipName(const std::string& fileName) {
    return Rtl::UpperCase(std::filesystem::path(fileName).extension().string()) == ".ZIP";
}

// A folder of the user's own under the temporary folder, removed with what it holds when the scope ends.
class TPrivateTempFolder {
public:
    TPrivateTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "settings-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw Rtl::EFCreateError("No private temporary folder could be made.");
        FPath = pattern;
    }
    ~TPrivateTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TPrivateTempFolder(const TPrivateTempFolder&) = delete;
    TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;
    std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

std::string ZipErrorText(zip_error_t* error) { return zip_error_strerror(error); }

struct TZipCloser {
    zip_t* Archive = nullptr;
    ~TZipCloser() {
        if (Archive) zip_discard(Archive);
    }
};
} // namespace

// ---- Date-time texts

std::string DateTimeToStrFix(Rtl::TDateTime value) { return Rtl::FormatDateTime("dd.mm.yyyy hh:nn:ss", value); }

Rtl::TDateTime StrToDateTimeFix(const std::string& text) {
    auto part = [&](std::size_t from, std::size_t count) {
        if (text.size() < from + count) throw Rtl::EConvertError("'" + text + "' is not a valid date and time");
        return Rtl::StrToInt(text.substr(from, count));
    };
    const int day = part(0, 2), month = part(3, 2), year = part(6, 4);
    const int hour = part(11, 2), minute = part(14, 2), second = part(17, 2);
    return Rtl::EncodeDate(year, month, day) + Rtl::EncodeTime(hour, minute, second, 0);
}

// ---- Storage base

TCXCustomIniFile::TCXCustomIniFile(std::string fileName, std::string section, TBaseConfiguration* configuration,
                                   TConfigurationRelation relation, std::string relationName)
    : FFileName(std::move(fileName)), FSection(std::move(section)), FConfiguration(configuration),
      FRelation(relation), FRelationName(std::move(relationName)) {
    OnChangedEvent = TOnChangedEvent::Bind<&TCXCustomIniFile::OnChange>(this);
}

void TCXCustomIniFile::OnChange(const std::string& event) {
    if (FConfiguration && FConfiguration->GetOnChangedEvent()) FConfiguration->GetOnChangedEvent()(event);
}

void TCXCustomIniFile::OpenINIForRead() {
    FAccessMode = atRead;
    FRecorded.Clear();
}

void TCXCustomIniFile::OpenINIForWrite() { FAccessMode = atWrite; }

void TCXCustomIniFile::CloseINI() { FAccessMode = atNotDef; }

void TCXCustomIniFile::RecordRead(const std::string& name, const std::string& value) {
    const std::string shown = value.empty() ? std::string(EmptyStringMarker) : value;
    const int index = FRecorded.IndexOfName(name);
    if (index < 0)
        FRecorded.Add(name + "=" + shown);
    else
        FRecorded.SetStrings(index, name + "=" + shown);
}

std::string TCXCustomIniFile::Unmarked(const std::string& value) { return value == EmptyStringMarker ? "" : value; }

std::string TCXCustomIniFile::ReadString(const std::string& name, const std::string& defaultValue) {
    RecordRead(name, defaultValue);
    return defaultValue;
}

std::int32_t TCXCustomIniFile::ReadInteger(const std::string& name, std::int32_t defaultValue) {
    RecordRead(name, std::to_string(defaultValue));
    return defaultValue;
}

bool TCXCustomIniFile::ReadBoolean(const std::string& name, bool defaultValue) {
    return ReadInteger(name, defaultValue ? 1 : 0) > 0;
}

void TCXCustomIniFile::WriteBoolean(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

Rtl::TDateTime TCXCustomIniFile::ReadDateTime(const std::string& name, Rtl::TDateTime defaultValue) {
    const std::string text = ReadString(name, DateTimeToStrFix(defaultValue));
    try {
        return StrToDateTimeFix(text);
    } catch (const Rtl::Exception&) {
        return defaultValue;
    }
}

void TCXCustomIniFile::WriteDateTime(const std::string& name, Rtl::TDateTime value) {
    WriteString(name, DateTimeToStrFix(value));
}

void TCXCustomIniFile::GetText(Rtl::TStrings* list) { list->SetText(FRecorded.Text()); }

// ---- Settings base

TBaseConfiguration::TBaseConfiguration(std::string relationName) : FCreateRelationName(std::move(relationName)) {}

TBaseConfiguration::~TBaseConfiguration() {
    if (FOnChangedEvent) UnRegisterEvent();
}

const Rtl::TPropertyTable& TBaseConfiguration::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TBaseConfiguration>()
            .Property("Version", &TBaseConfiguration::GetVersion, &TBaseConfiguration::SetVersion)
            .Declared("OnChangedEvent", Rtl::NamedTypeInfo(Rtl::tkMethod, "TOnChangedEvent"))
            .Declared("OnRegisterEvent", Rtl::NamedTypeInfo(Rtl::tkMethod, "TOnEventRegister"))
            .Declared("OnUnRegisterEvent", Rtl::NamedTypeInfo(Rtl::tkMethod, "TOnEventRegister"))
            .Build();
    return table;
}

void TBaseConfiguration::AfterConstruction() {
    // The binding needs the object's own class, which a base constructor does not see yet.
    TClassEntry* entry = FIniFileClassList().FindClassName(std::string(ClassName()));
    if (!entry) AssertionFailure(std::string(ClassName()));
    FEntry = entry;
    if (entry->StorageClass) {
        FStorage.reset(entry->StorageClass->Create(entry->FileName, entry->Section, this, entry->Relation,
                                                   FCreateRelationName));
        OnRegisterEvent = TOnEventRegister::Bind<&TCXCustomIniFile::OnRegisterEvent>(FStorage.get());
        OnUnRegisterEvent = TOnEventRegister::Bind<&TCXCustomIniFile::OnUnRegisterEvent>(FStorage.get());
        entry->Notifier.EventName = FStorage->EventName();
    }
    Load();
}

void TBaseConfiguration::RegisterINIFileClass(const Rtl::TClassInfo& cls, const std::string& fileName,
                                              const std::string& section, TCXCustomIniFileClass storage,
                                              TConfigurationRelation relation) {
    const std::string name(cls.ClassName());
    if (!FIniFileClassList().FindClassName(name))
        FIniFileClassList().Add(&cls, name, fileName, section, storage, relation);
}

void TBaseConfiguration::UnRegisterINIFileClass(const Rtl::TClassInfo& cls) { FIniFileClassList().Remove(&cls); }

void TBaseConfiguration::LoadFromINI() { FVersion = FStorage->ReadInteger("_Version", -1); }

void TBaseConfiguration::SaveToINI() { FStorage->WriteInteger("_Version", FVersion); }

void TBaseConfiguration::Load() {
    if (!FStorage) AssertionFailure(std::string(ClassName()));
    FStorage->OpenINIForRead();
    try {
        LoadFromINI();
    } catch (...) {
        FStorage->CloseINI();
        throw;
    }
    FStorage->CloseINI();
}

void TBaseConfiguration::Save() {
    if (!FStorage) AssertionFailure("Assertion failure");
    FStorage->OpenINIForWrite();
    try {
        SaveToINI();
    } catch (...) {
        FStorage->CloseINI();
        throw;
    }
    FStorage->CloseINI();
}

void TBaseConfiguration::GetText(Rtl::TStrings* list) {
    Load();
    FStorage->GetText(list);
}

void TBaseConfiguration::SetText(Rtl::TStrings* list, bool force) {
    if (!FStorage) AssertionFailure("Assertion failure");
    FStorage->SetText(list, force);
}

void TBaseConfiguration::SaveToFile(const std::string& fileName) {
    TSettingsIniFile file(fileName);
    Rtl::TStringList lines;
    GetText(&lines);
    const std::string& section = FStorage->Section();
    file.WriteString(section, "IniType", std::to_string(FStorage->GetIniType()));
    file.WriteString(section, "IniFileName", FStorage->FileName());
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string value = lines.ValueFromIndex(i);
        file.WriteString(section, lines.Names(i), value == EmptyStringMarker ? "" : value);
    }
}

void TBaseConfiguration::LoadFromFile(const std::string& fileName, bool force) {
    TSettingsIniFile file(fileName);
    Rtl::TStringList lines;
    file.ReadSectionValues(FStorage->Section(), &lines);
    SetText(&lines, force);
}

std::string TBaseConfiguration::GetRelationName() const {
    if (!FStorage) AssertionFailure("Assertion failure");
    return FStorage->RelationName();
}

void TBaseConfiguration::SetRelationName(const std::string& value) {
    if (!FStorage) AssertionFailure("Assertion failure");
    FStorage->SetRelationName(value);
}

void TBaseConfiguration::SetOnChangedEvent(const TOnChangedEvent& value) {
    if (FOnChangedEvent) UnRegisterEvent();
    FOnChangedEvent = value;
    if (FOnChangedEvent) RegisterEvent();
}

void TBaseConfiguration::RegisterEvent() {
    TClassEntry* entry = FEntry;
    if (!entry || !entry->StorageClass) return;
    TEventReceiverList& receivers = entry->Notifier.Receivers;
    if (receivers.IndexOf(this) >= 0) return;
    if (receivers.Count() == 0 && OnRegisterEvent)
        OnRegisterEvent(entry->Notifier.EventName, TOnChangedEvent::Bind<&TEventNotifier::OnDBEvent>(&entry->Notifier));
    receivers.Add(this);
}

void TBaseConfiguration::UnRegisterEvent() {
    TClassEntry* entry = FEntry;
    if (!entry) return;
    TEventReceiverList& receivers = entry->Notifier.Receivers;
    if (receivers.IndexOf(this) < 0) return;
    receivers.Remove(this);
    if (receivers.Count() == 0 && OnUnRegisterEvent)
        OnUnRegisterEvent(entry->Notifier.EventName,
                          TOnChangedEvent::Bind<&TEventNotifier::OnDBEvent>(&entry->Notifier));
}

// ---- Change notification

void TEventReceiverList::Remove(TBaseConfiguration* item) {
    const int index = IndexOf(item);
    if (index >= 0) FItems.erase(FItems.begin() + index);
}

int TEventReceiverList::IndexOf(const TBaseConfiguration* item) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == item) return static_cast<int>(i);
    return -1;
}

TBaseConfiguration* TEventReceiverList::Get(int index) const {
    if (index < 0 || index >= Count()) AssertionFailure("Assertion failure");
    return FItems[static_cast<std::size_t>(index)];
}

void TEventNotifier::OnDBEvent(const std::string& event) {
    if (event == EventName) NotifySubscribers();
}

void TEventNotifier::NotifySubscribers() {
    for (int i = 0; i < Receivers.Count(); ++i) {
        const TOnChangedEvent handler = Receivers.Get(i)->GetOnChangedEvent();
        if (handler) handler(EventName);
    }
}

// ---- Class registry

TIniFileClassList& FIniFileClassList() {
    static TIniFileClassList list;
    return list;
}

void TIniFileClassList::Add(const Rtl::TClassInfo* cls, const std::string& className, const std::string& fileName,
                            const std::string& section, TCXCustomIniFileClass storage,
                            TConfigurationRelation relation) {
    auto entry = std::make_unique<TClassEntry>();
    entry->SettingsClass = cls;
    entry->ClassName = className;
    entry->FileName = fileName;
    entry->Section = section;
    entry->StorageClass = storage;
    entry->Relation = relation;
    FEntries.push_back(std::move(entry));
}

TClassEntry* TIniFileClassList::FindClassName(const std::string& name) const {
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
        if ((*it)->ClassName == name) return it->get();
    return nullptr;
}

void TIniFileClassList::Remove(const Rtl::TClassInfo* cls) {
    std::erase_if(FEntries, [&](const std::unique_ptr<TClassEntry>& e) { return e->SettingsClass == cls; });
}

void TIniFileClassList::WriteToFile(const std::string& fileName, Rtl::TStrings* exclusions) {
    for (int i = 0; i < Count(); ++i) {
        TClassEntry* entry = Items(i);
        std::unique_ptr<Rtl::TObject> instance(entry->SettingsClass->Create());
        auto* configuration = static_cast<TBaseConfiguration*>(instance.get());
        bool excluded = false;
        if (exclusions)
            for (int j = 0; j < exclusions->Count() && !excluded; ++j) excluded = exclusions->Strings(j) == entry->ClassName;
        if (!excluded) configuration->SaveToFile(fileName);
        if (OnProgress) OnProgress(entry->ClassName, i, Count() - 1);
    }
}

void TIniFileClassList::ReadFromFile(const std::string& fileName) {
    for (int i = 0; i < Count(); ++i) {
        TClassEntry* entry = Items(i);
        std::unique_ptr<Rtl::TObject> instance(entry->SettingsClass->Create());
        static_cast<TBaseConfiguration*>(instance.get())->LoadFromFile(fileName, true);
        if (OnProgress) OnProgress(entry->ClassName, i, Count() - 1);
    }
}

void TIniFileClassList::ExportSettings(const std::string& fileName, Rtl::TStrings* exclusions) {
    if (!IsZipName(fileName)) {
        WriteToFile(fileName, exclusions);
        return;
    }
    // The exchange file lies in a folder of this user's alone, gone on every path.
    TPrivateTempFolder folder;
    const std::string exchange = folder.File(ExchangeFileName);
    WriteToFile(exchange, exclusions);
    Zip(exchange, fileName);
}

void TIniFileClassList::ImportSettings(const std::string& fileName) {
    if (!IsZipName(fileName)) {
        ReadFromFile(fileName);
        return;
    }
    TPrivateTempFolder folder;
    const std::string exchange = folder.File(ExchangeFileName);
    Unzip(fileName, exchange);
    ReadFromFile(exchange);
}

void TIniFileClassList::Zip(const std::string& sourceFile, const std::string& archiveFile) {
    int code = 0;
    TZipCloser archive{zip_open(archiveFile.c_str(), ZIP_CREATE, &code)};
    if (!archive.Archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        throw Rtl::EFCreateError("The archive \"" + archiveFile + "\" could not be opened: " + text);
    }
    auto fail = [&](const std::string& what) {
        throw Rtl::EFCreateError("The archive \"" + archiveFile + "\" could not be " + what + ": " +
                                 ZipErrorText(zip_get_error(archive.Archive)));
    };
    if (std::filesystem::exists(sourceFile)) {
        const std::string entryName = std::filesystem::path(sourceFile).filename().string();
        zip_source_t* source = zip_source_file(archive.Archive, sourceFile.c_str(), 0, -1);
        if (!source) fail("written");
        const zip_int64_t index = zip_file_add(archive.Archive, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail("written");
        }
        const std::string password = ArchivePassword();
        if (zip_file_set_encryption(archive.Archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, password.c_str()) != 0)
            fail("encrypted");
    }
    if (zip_close(archive.Archive) != 0) fail("written");
    archive.Archive = nullptr;
}

void TIniFileClassList::Unzip(const std::string& archiveFile, const std::string& targetFile) {
    int code = 0;
    TZipCloser archive{zip_open(archiveFile.c_str(), ZIP_RDONLY, &code)};
    if (!archive.Archive) throw Rtl::Exception(archiveFile + " is not a valid settings file.");
    const std::string entryName = std::filesystem::path(targetFile).filename().string();
    const zip_int64_t index = zip_name_locate(archive.Archive, entryName.c_str(), ZIP_FL_NOCASE | ZIP_FL_NODIR);
    if (index < 0) throw Rtl::Exception(archiveFile + " is not a valid settings file.");
    const std::string password = ArchivePassword();
    zip_file_t* entry = zip_fopen_index_encrypted(archive.Archive, static_cast<zip_uint64_t>(index), 0, password.c_str());
    if (!entry)
        throw Rtl::Exception("The archive \"" + archiveFile + "\" could not be read: " +
                             ZipErrorText(zip_get_error(archive.Archive)));
    std::string data;
    char buffer[8192];
    zip_int64_t n = 0;
    while ((n = zip_fread(entry, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<std::size_t>(n));
    const bool failed = n < 0;
    const std::string text = failed ? ZipErrorText(zip_file_get_error(entry)) : std::string();
    zip_fclose(entry);
    // A traditional archive of another password opens and only fails its check at the end of the entry.
    if (failed) throw Rtl::Exception("The archive \"" + archiveFile + "\" could not be read: " + text);
    std::ofstream out(targetFile, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) throw Rtl::EFCreateError("Cannot create file \"" + targetFile + "\".");
}

// ---- Exchange file

TSettingsIniFile::TSettingsIniFile(const std::string& fileName) : TIniFile(fileName) {
    if (std::filesystem::exists(fileName)) {
        if (!CheckValid()) throw Rtl::Exception("Not a valid settings file.");
    } else {
        WriteFileHeader();
    }
}

bool TSettingsIniFile::CheckValid() const { return !ReadString(GeneralSection, "Version", "").empty(); }

void TSettingsIniFile::WriteFileHeader() { WriteString(GeneralSection, "Version", "1"); }

std::string ArchivePassword() {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    if (store.OpenKeyReadOnly("\\Software\\Veltra Diagnostics\\SettingsStore") && store.ValueExists("ArchivePassword")) {
        const std::string value = store.ReadString("ArchivePassword");
        if (!value.empty()) return value;
    }
    return DefaultArchivePassword;
}

} // namespace SettingsStore
