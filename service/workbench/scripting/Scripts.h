#pragma once
// Unit Scripts: the scripts of one folder on disk (name + ".pas" for the code, name + ".pas"'s sibling ".dfm" for
// a script's window): listing, loading, saving only what changed, deleting, and making a new script from a
// template. The two templates lie in the configuration folder and are never listed.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TypInfo.h"
#include "service/workbench/commands/Composite.h"
#include "service/workbench/scripting/Script.h"

#include <memory>
#include <string>
#include <vector>

namespace CommandWorkbench {

inline constexpr const char* kTemplateWithoutUI = "_defaultWithoutUI";
inline constexpr const char* kTemplateWithUI = "_defaultWithUI";
// Where new scripts find their templates, beside the program's folder.
inline constexpr const char* kTemplateFolder = "..\\Configuration\\";

// A script name that would reach outside the scripts' folder (a folder separator, "..", empty) or that is not an
// identifier where one is needed.
TN_DECLARE_EXCEPTION(EScriptName, Rtl::Exception);

// The text as a full folder path ending in "/"; "\" and "/" both separate folders, a relative text is taken
// from the current folder.
std::string ExpandScriptFolder(const std::string& text);

class TScripts : public Rtl::TComponent, public ICompositeMethods {
    TN_CLASS(TScripts, Rtl::TComponent, ICompositeMethods)
    TN_FORWARD_IINTERFACE(Rtl::TComponent)
public:
    explicit TScripts(Rtl::TComponent* owner = nullptr) : Rtl::TComponent(owner) {}
    // "RootDirectory", "BaseDirectory", "BaseDirectoryExists" (read-only).
    static const Rtl::TPropertyTable& PublishedProperties();

    const std::string& RootDirectory() const { return FRootDirectory; }
    void SetRootDirectory(const std::string& value) { FRootDirectory = ExpandScriptFolder(value); }
    const std::string& BaseDirectory() const { return FBaseDirectory; }
    void SetBaseDirectory(const std::string& value) { FBaseDirectory = ExpandScriptFolder(value); }
    bool BaseDirectoryExists() const;

    // The sub-folders of the base folder, sorted; empty when the base folder does not exist.
    std::vector<std::string> GetDirectories() const;
    // The scripts of the base folder (the ".pas" files without the templates), sorted; the caller frees the list.
    Rtl::TStringList* GetNames() override;
    Rtl::TObject* GetInstanceForName(const std::string&) override { return nullptr; }

    // The script from the base folder (its form file too where there is one); raises when the code file cannot
    // be read, and for a name that is not a plain file name.
    std::unique_ptr<TScript> LoadScript(const std::string& name) const;
    // Writes the code file when nothing is stored or the code differs, the form file when the form is not
    // empty and nothing is stored or it differs; the script then belongs to the base folder.
    void SaveScript(TScript& script) const;
    void DeleteScript(const std::string& name) const;

private:
    std::string FRootDirectory, FBaseDirectory;
};

// A new script named name from a template: one of the two default templates from the configuration folder
// (kTemplateFolder beside programFolder), or a script of the base folder; saved into the base folder. A script
// with a window needs an identifier for a name: otherwise the alarm "'<name>' is not a valid script name!" is
// raised and null answered.
std::unique_ptr<TScript> CreateScript(const TScripts& scripts, const std::string& name, const std::string& templateName,
                                      bool isDefaultTemplate, const std::string& programFolder);

// An alarm of the scripts' user interface (number 0, only the additional text shown) through the framework's
// facade; traced when no framework is loaded.
void RaiseScriptsUIAlarm(const std::string& text);

} // namespace CommandWorkbench
