/*
 * Keeps typed settings in a list under their IDs and moves them to and from a text file, one
 * setting per line. A program reads a value by passing its default and description; an unknown
 * setting is thereby registered, a known one overrides the default. Writing changes known settings
 * only and marks the list as modified, which decides whether an existing file is rewritten.
 * Closing saves first if auto-save is on, then empties the list. A reference-counted instance can
 * be shared by several users.
 */
#include "service/packs/cuicontrols/CUISettings.h"

#include "foundation/base/objects/QblForms.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Packages.h"
#include "platform/rtl/SysUtils.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace CUIControls {

namespace {

// The pattern must contain %s, or replace throws std::out_of_range. Just the first one is filled,
// and a %s inside the value stays as it is.
std::string Fill(const char* pattern, const std::string& value) {
    std::string s = pattern;
    s.replace(s.find("%s"), 2, value);
    return s;
}

// The common start of a record. The setters pass an empty description and no flags, since
// SetSetting copies neither to the held setting.
TSettingData Prepared(const std::string& name, int id, TSettingType type, const std::string& descr, int flags) {
    TSettingData rec;
    rec.Name = name;
    rec.ID = id;
    rec.SettingType = type;
    rec.Descr = descr;
    rec.Flags = flags;
    return rec;
}

TCUISingleTonSettings* SharedInstance = nullptr;
// Successful Create calls less the releases that counted; the instance goes when this reaches 0.
int SharedReferences = 0;

} // namespace

TTntCUISettings::TTntCUISettings(Rtl::TComponent* owner) : Rtl::TComponent(owner) { Initialize(); }

TTntCUISettings::~TTntCUISettings() { CleanUp(); }

const Rtl::TPropertyTable& TTntCUISettings::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TTntCUISettings>()
            .Property("AutoSave", &TTntCUISettings::AutoSave, &TTntCUISettings::SetAutoSave)
            .Default(0)
            .ReadOnly("Count", &TTntCUISettings::Count)
            .Property("FileName", [](TTntCUISettings& s) { return s.FileName(); },
                      [](TTntCUISettings& s, const std::string& v) { s.SetFileName(v); })
            .Declared("OnError", Rtl::NamedTypeInfo(Rtl::tkMethod, "TSettingErrorEvent"))
            .Build();
    return table;
}

// Splits at the last slash of either kind: "conf/app.cfg" gives "conf/" and "app.cfg". A bare name
// clears the folder, so VerifyFilePath can later put the program's folder there.
void TTntCUISettings::SetFileName(const std::string& value) {
    const auto slash = value.find_last_of("/\\");
    if (slash == std::string::npos) {
        FDirectory.clear();
        FFileName = value;
    } else {
        FDirectory = value.substr(0, slash + 1);
        FFileName = value.substr(slash + 1);
    }
}

void TTntCUISettings::VerifyFilePath() {
    // A folder given with the file name wins; in the form designer none is filled in.
    if (!FDirectory.empty() || IsDesigning()) return;
    FDirectory = Rtl::ProgramFolder();
    if (!FDirectory.empty() && !IsLastChar('/', FDirectory)) FDirectory += '/';
}

void TTntCUISettings::Initialize() {
    // Safe to repeat: an existing list keeps its settings. After CleanUp a new, empty list is
    // made, so the object can be used again.
    if (FList) return;
    FList = std::make_unique<TList>();
    FDirectory.clear();
    FOpened = false;
    FModified = false;
}

void TTntCUISettings::CleanUp() {
    if (!FList) return;
    // Must come before the list goes, because auto-save writes from it.
    Close();
    FList.reset();
}

void TTntCUISettings::DoError(const std::string& message, int number) {
    // A handler replaces the message box altogether.
    if (OnError) {
        OnError(this, message, number);
        return;
    }
    namespace F = BaseRuntime::QblForms;
    F::FormHost().MessageDialog("Error: <" + message + "> on setting <" + std::to_string(number) + ">.",
                                F::TMsgDlgType::Error, F::mbOK, -1, -1, nullptr);
}

// An ID of 0 or more decides alone: if it is not held, the name is not tried. With a negative ID
// the names are searched one by one for an exact match, so this way costs more on long lists.
TSettingData* TTntCUISettings::Find(const TSettingData& rec) const {
    if (!FList) return nullptr;
    if (rec.ID >= 0) {
        auto it = FList->find(CreateIDStr(rec.ID));
        return it == FList->end() ? nullptr : it->second.get();
    }
    if (rec.Name.empty()) return nullptr;
    for (const auto& [key, held] : *FList)
        if (held->Name == rec.Name) return held.get();
    return nullptr;
}

// The pointer leads into the list, so it ends when Close empties the list or loading replaces the
// setting.
const TSettingData* TTntCUISettings::Setting(int id) const {
    TSettingData rec;
    rec.ID = id;
    return id >= 0 ? Find(rec) : nullptr;
}

// The record is both question and answer. It comes in with the default; a held setting overwrites
// the values and gives true. Otherwise the record keeps its default and the result is false, even
// when the setting was registered just now.
bool TTntCUISettings::GetSetting(TSettingData& rec) {
    Initialize();
    if (TSettingData* held = Find(rec)) {
        rec.ID = held->ID;
        rec.Value = held->Value;
        rec.IntValue = held->IntValue;
        rec.FloatValue = held->FloatValue;
        rec.BoolValue = held->BoolValue;
        rec.ColorValue = held->ColorValue;
        rec.CharValue = held->CharValue;
        rec.Descr = held->Descr;
        return true;
    }
    // Enough to register a new setting, so the next call with this ID finds it.
    if (!rec.Descr.empty() && rec.ID >= 0) {
        // The list gets a clipped copy of its own; the caller's record is not touched.
        auto copy = std::make_unique<TSettingData>(rec);
        copy->Clip();
        (*FList)[CreateIDStr(rec.ID)] = std::move(copy);
        return false;
    }
    DoError(Fill("The setting <%s> needs at least an ID and Description.", rec.Name), rec.ID);
    return false;
}

// Changes a setting that is already held and never adds one; an unknown setting gives false
// without a message. The value fields are copied together, so the caller fills both the text and
// the field of its type.
bool TTntCUISettings::SetSetting(const TSettingData& rec) {
    Initialize();
    if (rec.ID < 0 && rec.Name.empty()) {
        DoError("Error in SetSetting method: No setting name and no setting ID are available. Without at least one "
                "of this information the setting can not be found.",
                -1);
        return false;
    }
    TSettingData* held = Find(rec);
    if (!held) return false;
    // Longer text is cut without a message.
    held->Value = rec.Value.substr(0, MaxSettingValue);
    held->IntValue = rec.IntValue;
    held->FloatValue = rec.FloatValue;
    held->BoolValue = rec.BoolValue;
    held->ColorValue = rec.ColorValue;
    held->CharValue = rec.CharValue;
    FModified = true;
    return true;
}

std::string TTntCUISettings::GetStringValue(const std::string& name, int id, const std::string& def,
                                            const std::string& descr, int flags) {
    // This and the getters below work alike: the default goes into the record, GetSetting replaces
    // it if the setting is held, and whatever then stands there is returned. A failed lookup
    // therefore still yields the default.
    TSettingData rec = Prepared(name, id, st_String, descr, flags);
    rec.Value = def;
    GetSetting(rec);
    return rec.Value;
}

std::string TTntCUISettings::GetFileValue(const std::string& name, int id, const std::string& def,
                                          const std::string& descr, int flags) {
    TSettingData rec = Prepared(name, id, st_File, descr, flags);
    rec.Value = def;
    GetSetting(rec);
    return rec.Value;
}

std::string TTntCUISettings::GetPathValue(const std::string& name, int id, const std::string& def,
                                          const std::string& descr, int flags) {
    TSettingData rec = Prepared(name, id, st_Path, descr, flags);
    rec.Value = def;
    GetSetting(rec);
    return rec.Value;
}

int TTntCUISettings::GetIntegerValue(const std::string& name, int id, int def, const std::string& descr, int flags) {
    TSettingData rec = Prepared(name, id, st_Integer, descr, flags);
    // The value is kept twice, as text and as a number; both must say the same.
    rec.Value = std::to_string(def);
    rec.IntValue = def;
    GetSetting(rec);
    return rec.IntValue;
}

double TTntCUISettings::GetFloatValue(const std::string& name, int id, double def, const std::string& descr,
                                      int flags) {
    TSettingData rec = Prepared(name, id, st_Float, descr, flags);
    rec.Value = Rtl::FloatToStr(def);
    rec.FloatValue = def;
    GetSetting(rec);
    return rec.FloatValue;
}

bool TTntCUISettings::GetBoolValue(const std::string& name, int id, bool def, const std::string& descr, int flags) {
    TSettingData rec = Prepared(name, id, st_Bool, descr, flags);
    rec.Value = BooleanToStr(def);
    rec.BoolValue = def;
    GetSetting(rec);
    return rec.BoolValue;
}

TColor TTntCUISettings::GetColorValue(const std::string& name, int id, TColor def, const std::string& descr,
                                      int flags) {
    TSettingData rec = Prepared(name, id, st_Color, descr, flags);
    rec.Value = UiKit::ColorToString(def);
    rec.ColorValue = def;
    GetSetting(rec);
    return rec.ColorValue;
}

int TTntCUISettings::GetEnumValue(const std::string& name, int id, const std::string& items, int def,
                                  const std::string& descr, int flags) {
    TSettingData rec = Prepared(name, id, st_Enum, descr, flags);
    rec.EnumList = CreateEnumList("(" + items + ")");
    if (!rec.EnumList.empty()) {
        // The default is an index into the list: with three items, 2 is the last and 3 throws
        // before anything is registered. An empty list skips the check and keeps the bare index
        // without a text.
        if (def < 0 || def >= static_cast<int>(rec.EnumList.size()))
            throw Rtl::EStringListError("List index out of bounds (" + std::to_string(def) + ")");
        rec.Value = rec.EnumList[static_cast<std::size_t>(def)];
    }
    rec.IntValue = def;
    GetSetting(rec);
    return rec.IntValue;
}

char TTntCUISettings::GetCharValue(const std::string& name, int id, char def, const std::string& descr, int flags) {
    TSettingData rec = Prepared(name, id, st_Char, descr, flags);
    rec.Value = std::string(1, def);
    rec.CharValue = def;
    GetSetting(rec);
    return rec.CharValue;
}

bool TTntCUISettings::SetString(const std::string& name, int id, const std::string& value) {
    TSettingData rec = Prepared(name, id, st_String, "", 0);
    rec.Value = value;
    return SetSetting(rec);
}

bool TTntCUISettings::SetFile(const std::string& name, int id, const std::string& value) {
    TSettingData rec = Prepared(name, id, st_File, "", 0);
    rec.Value = value;
    return SetSetting(rec);
}

bool TTntCUISettings::SetPath(const std::string& name, int id, const std::string& value) {
    TSettingData rec = Prepared(name, id, st_Path, "", 0);
    rec.Value = value;
    return SetSetting(rec);
}

bool TTntCUISettings::SetInteger(const std::string& name, int id, int value) {
    TSettingData rec = Prepared(name, id, st_Integer, "", 0);
    rec.Value = std::to_string(value);
    rec.IntValue = value;
    return SetSetting(rec);
}

bool TTntCUISettings::SetFloat(const std::string& name, int id, double value) {
    TSettingData rec = Prepared(name, id, st_Float, "", 0);
    rec.Value = Rtl::FloatToStr(value);
    rec.FloatValue = value;
    return SetSetting(rec);
}

bool TTntCUISettings::SetColor(const std::string& name, int id, TColor value) {
    TSettingData rec = Prepared(name, id, st_Color, "", 0);
    rec.Value = UiKit::ColorToString(value);
    rec.ColorValue = value;
    return SetSetting(rec);
}

bool TTntCUISettings::SetBoolean(const std::string& name, int id, bool value) {
    TSettingData rec = Prepared(name, id, st_Bool, "", 0);
    rec.Value = BooleanToStr(value);
    rec.BoolValue = value;
    return SetSetting(rec);
}

bool TTntCUISettings::SetEnum(const std::string& name, int id, int index) {
    TSettingData rec = Prepared(name, id, st_Enum, "", 0);
    // The names of the values are known to the held setting alone, so it is looked up first to
    // turn the index into text.
    const TSettingData* held = Find(rec);
    // With no ID and no name this still goes to SetSetting for its error message; otherwise it
    // just gives false.
    if (!held) return SetSetting(rec);
    // An index outside the held names changes nothing.
    if (index < 0 || index >= static_cast<int>(held->EnumList.size())) return false;
    rec.Value = held->EnumList[static_cast<std::size_t>(index)];
    rec.IntValue = index;
    return SetSetting(rec);
}

int TTntCUISettings::FindSetting(const std::string& name) const {
    TSettingData rec;
    // A negative ID makes Find go by name.
    rec.ID = -1;
    rec.Name = name;
    const TSettingData* held = Find(rec);
    return held ? held->ID : -1;
}

// Counts names that contain the group's text at any place, in exact case.
int TTntCUISettings::GroupCount(const std::string& group) const {
    int n = 0;
    if (FList)
        for (const auto& [key, held] : *FList)
            if (held->Name.find(group) != std::string::npos) ++n;
    return n;
}

// Returns the rest of the first matching name. The group is taken to stand in front with one
// separator after it: group "Port" and name "Port.Main" give "Main", from position 5. A name no
// longer than the group gives an empty string, as does no match.
std::string TTntCUISettings::FindIntegerValue(const std::string& group, int value) const {
    if (FList)
        for (const auto& [key, held] : *FList)
            if (held->SettingType == st_Integer && held->IntValue == value &&
                held->Name.find(group) != std::string::npos)
                return held->Name.size() > group.size() ? held->Name.substr(group.size() + 1) : std::string();
    return {};
}

std::string TTntCUISettings::FindStringValue(const std::string& group, const std::string& value) const {
    if (FList)
        for (const auto& [key, held] : *FList)
            if (held->SettingType == st_String && held->Value == value && held->Name.find(group) != std::string::npos)
                return held->Name.size() > group.size() ? held->Name.substr(group.size() + 1) : std::string();
    return {};
}

// An opened configuration is not read again; LoadConfig does that.
bool TTntCUISettings::Open() { return FOpened || LoadConfig(); }

bool TTntCUISettings::LoadConfig() {
    // Saves the old settings if auto-save is on, and empties the list before the file is read
    // anew.
    if (FOpened) Close();
    Initialize();
    VerifyFilePath();
    const std::string path = Path();
    std::error_code ec;
    // With the error code given, a path that cannot be examined counts as missing and does not
    // throw.
    if (!std::filesystem::is_regular_file(path, ec)) {
        DoError(Fill("TTntCUISettings.LoadConfig: Did not find file <%s>. Start application with default values.",
                     path),
                0);
        return false;
    }
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw Rtl::EInOutError("cannot open");
        std::string line;
        int taken = 0;
        while (std::getline(in, line)) {
            // The file is read in binary, so the carriage return that SaveConfig writes before the
            // line feed is removed here.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Empty lines and lines starting with an asterisk hold no setting and are not counted.
            if (line.empty() || line[0] == '*') continue;
            auto rec = std::make_unique<TSettingData>();
            // A later line with the same ID replaces the earlier one in the list.
            ParseTokens(*rec, line);
            (*FList)[CreateIDStr(rec->ID)] = std::move(rec);
            ++taken;
        }
        // The loop ends in the same way at the end of the file and on a read error; this tells
        // them apart.
        if (in.bad()) throw Rtl::EInOutError("read error");
        FOpened = true;
        // A difference means the list no longer mirrors the file. Ten lines of which two share an
        // ID leave nine settings, and settings registered before loading can leave more than ten.
        // Marking the list lets the next save write it out.
        if (static_cast<int>(FList->size()) != taken) FModified = true;
        return true;
    } catch (const std::exception&) {
        DoError(Fill("Error in TTntCUISettings.LoadConfig: Could not load file <%s>.", path), 0);
        FOpened = false;
        return false;
    }
}

// False does not always mean a failure: it also comes back, without a message, in the form
// designer and when an existing file needs no change.
bool TTntCUISettings::SaveConfig() {
    if (IsDesigning()) return false;
    if (FFileName.empty()) {
        DoError("Please specify a filename. The current filename is empty.", 0);
        return false;
    }
    VerifyFilePath();
    const std::string path = Path();
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        if (IsFileReadOnly(path)) {
            DoError(Fill("Can not save the settings to file <%s> because it is read-only.", path), 0);
            return false;
        }
        if (IsFileInUse(path)) {
            DoError(Fill("Can not save the settings to file <%s> because the file is in use by another application.",
                         path),
                    0);
            return false;
        }
        // Checked only for an existing file, so a missing one is written even from an unmodified
        // list.
        if (!FModified) return false;
    }
    std::string text;
    if (FList)
        for (const auto& [key, held] : *FList) text += SettingToLine(*held) + "\r\n";
    // The new text goes to a file of its own first, so that a failed write keeps the old settings.
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Closed before the test, so that a failure in writing out the last buffered text shows in
        // the stream's state.
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            DoError(Fill("Could not write the settings to the file <%s>. Check if you have rights to write to this "
                         "drive.",
                         path),
                    0);
            return false;
        }
    }
    // The temporary file lies in the same folder, so this is a plain rename. On POSIX systems it
    // replaces the old file in one step, without a moment in which there is none.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        DoError(Fill("Could not delete the file <%s>. Check if you have rights to write to this drive.", path), 0);
        return false;
    }
    return true;
}

void TTntCUISettings::Close() {
    // Saving comes first, since it reads both the list and the modified mark cleared below.
    if (FAutoSave) SaveConfig();
    if (FList) FList->clear();
    FOpened = false;
    FModified = false;
}

std::string TTntCUISettings::GetControlVersion() { return VersionText("CUISettings", "1.5", "Oct 17 2003 10:59:20"); }

// Hands out the one shared instance, made on the first call. Each call needs a matching Release,
// and each switches auto-save off again, for earlier users too.
TCUISingleTonSettings* TCUISingleTonSettings::Create() {
    if (!SharedInstance) SharedInstance = Rtl::New<TCUISingleTonSettings>();
    ++SharedReferences;
    SharedInstance->SetAutoSave(false);
    return SharedInstance;
}

void TCUISingleTonSettings::Release() {
    // Ignores an object that is not the shared instance and a release beyond the last.
    if (this != SharedInstance || SharedReferences <= 0) return;
    // After two Create calls the first release leaves 1 and keeps the instance; the second reaches
    // 0 and goes on to free it.
    if (--SharedReferences > 0) return;
    // Forgotten before it is taken apart, so a Create from here on makes a new instance. After
    // Free the object must not be touched.
    SharedInstance = nullptr;
    CleanUp();
    Free();
}

int TCUISingleTonSettings::RefCount() { return SharedReferences; }

// Keeps the low four bits, and IntegerToFontStyles does the same on the way back, so a stored 0x13
// comes back as 3.
int FontStylesToInteger(UiKit::TFontStyles styles) { return static_cast<int>(styles.Bits() & 0xF); }

UiKit::TFontStyles IntegerToFontStyles(int value) {
    return UiKit::TFontStyles::FromBits(static_cast<std::uint32_t>(value) & 0xF);
}

} // namespace CUIControls
