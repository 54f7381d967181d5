#pragma once
// A list of typed settings read from and written to a text file of one setting a line; asking for a setting the
// list lacks registers it with the caller's default. TCUISingleTonSettings is the process's shared instance
// through which the styled controls read "CUIScheme.ini".

#include "service/packs/cuicontrols/CUISettingsMisc.h"

#include "platform/rtl/Classes.h"

#include <functional>
#include <map>
#include <memory>

namespace CUIControls {

using TSettingErrorEvent = std::function<void(Rtl::TObject* sender, const std::string& errorMsg, int id)>;

class TTntCUISettings : public Rtl::TComponent {
    TN_CLASS(TTntCUISettings, Rtl::TComponent)
public:
    explicit TTntCUISettings(Rtl::TComponent* owner = nullptr);
    ~TTntCUISettings() override;
    static const Rtl::TPropertyTable& PublishedProperties();

    bool AutoSave() const { return FAutoSave; }
    void SetAutoSave(bool value) { FAutoSave = value; }
    int Count() const { return FList ? static_cast<int>(FList->size()) : 0; }
    const std::string& FileName() const { return FFileName; }
    // A path gives the directory and the file name.
    void SetFileName(const std::string& value);
    const std::string& Directory() const { return FDirectory; }
    bool Opened() const { return FOpened; }
    bool Modified() const { return FModified; }
    TSettingErrorEvent OnError;

    std::string GetStringValue(const std::string& name, int id, const std::string& def, const std::string& descr,
                               int flags);
    std::string GetFileValue(const std::string& name, int id, const std::string& def, const std::string& descr,
                             int flags);
    std::string GetPathValue(const std::string& name, int id, const std::string& def, const std::string& descr,
                             int flags);
    int GetIntegerValue(const std::string& name, int id, int def, const std::string& descr, int flags);
    double GetFloatValue(const std::string& name, int id, double def, const std::string& descr, int flags);
    bool GetBoolValue(const std::string& name, int id, bool def, const std::string& descr, int flags);
    TColor GetColorValue(const std::string& name, int id, TColor def, const std::string& descr, int flags);
    // The index of the value among the comma-separated items; a default index outside a non-empty item list
    // raises Rtl::EStringListError.
    int GetEnumValue(const std::string& name, int id, const std::string& items, int def, const std::string& descr,
                     int flags);
    char GetCharValue(const std::string& name, int id, char def, const std::string& descr, int flags);

    // Short forms without description: they never register a missing setting.
    std::string StringValue(const std::string& name, int id) { return GetStringValue(name, id, "", "", 0); }
    std::string FileValue(const std::string& name, int id) { return GetFileValue(name, id, "", "", 0); }
    std::string PathValue(const std::string& name, int id) { return GetPathValue(name, id, "", "", 0); }
    int IntegerValue(const std::string& name, int id) { return GetIntegerValue(name, id, 0, "", 0); }
    double FloatValue(const std::string& name, int id) { return GetFloatValue(name, id, 0, "", 0); }
    bool BoolValue(const std::string& name, int id) { return GetBoolValue(name, id, false, "", 0); }
    TColor ColorValue(const std::string& name, int id) { return GetColorValue(name, id, UiKit::clBlack, "", 0); }
    int EnumValue(const std::string& name, int id) { return GetEnumValue(name, id, "", 1, "", 0); }
    char CharValue(const std::string& name, int id) { return GetCharValue(name, id, '?', "", 0); }

    bool SetString(const std::string& name, int id, const std::string& value);
    bool SetFile(const std::string& name, int id, const std::string& value);
    bool SetPath(const std::string& name, int id, const std::string& value);
    bool SetInteger(const std::string& name, int id, int value);
    bool SetFloat(const std::string& name, int id, double value);
    bool SetColor(const std::string& name, int id, TColor value);
    bool SetBoolean(const std::string& name, int id, bool value);
    // The value text becomes the stored setting's item of that index; an index outside its items sets nothing.
    bool SetEnum(const std::string& name, int id, int index);

    bool GetSetting(TSettingData& rec);
    bool SetSetting(const TSettingData& rec);
    int FindSetting(const std::string& name) const;
    bool SettingExists(const std::string& name) const { return FindSetting(name) != -1; }
    int GroupCount(const std::string& group) const;
    bool GroupExists(const std::string& group) const { return GroupCount(group) > 0; }
    std::string FindIntegerValue(const std::string& group, int value) const;
    std::string FindStringValue(const std::string& group, const std::string& value) const;
    // The held setting of that key, or null.
    const TSettingData* Setting(int id) const;

    bool Open();
    bool Refresh() { return Open(); }
    bool LoadConfig();
    bool SaveConfig();
    void Close();
    void VerifyFilePath();
    void Initialize();
    void CleanUp();
    void DoError(const std::string& message, int number);
    static std::string GetControlVersion();

private:
    using TList = std::map<std::string, std::unique_ptr<TSettingData>>;
    TSettingData* Find(const TSettingData& rec) const;
    std::string Path() const { return FDirectory + FFileName; }
    std::unique_ptr<TList> FList;
    std::string FFileName;
    std::string FDirectory;
    bool FOpened = false;
    bool FModified = false;
    bool FAutoSave = false;
};

// The process's one settings object, counted by reference.
class TCUISingleTonSettings : public TTntCUISettings {
    TN_CLASS(TCUISingleTonSettings, TTntCUISettings)
public:
    // The shared instance (made the first time); each call counts a reference and sets AutoSave back to False.
    static TCUISingleTonSettings* Create();
    // Drops a reference; the last one closes the settings (saving first with AutoSave) and frees them.
    void Release();
    static int RefCount();

private:
    TCUISingleTonSettings() = default;
    template <class T, class... A>
    friend T* Rtl::New(A&&... args);
};

// Font styles as bits 0 to 3 (bold, italic, underline, strike-out).
int FontStylesToInteger(UiKit::TFontStyles styles);
UiKit::TFontStyles IntegerToFontStyles(int value);

} // namespace CUIControls
