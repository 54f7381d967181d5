#include "service/workbench/scripting/Scripts.h"

#include "platform/core/DebugOutput.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace CommandWorkbench {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCodeExt = ".pas";
constexpr const char* kFormExt = ".dfm";

// A script's name becomes part of a path: it must stay a file of the scripts' folder.
void CheckPlainName(const std::string& name) {
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw EScriptName("'" + name + "' is not a valid script name!");
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void SortNames(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return Rtl::CompareText(a, b) < 0; });
}

} // namespace

std::string ExpandScriptFolder(const std::string& text) {
    std::string s = text;
    std::replace(s.begin(), s.end(), '\\', '/');
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(s), ec);
    if (ec) p = fs::path(s);
    std::string out = p.lexically_normal().string();
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

const Rtl::TPropertyTable& TScripts::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TScripts>()
            .Property(
                "RootDirectory", [](TScripts& s) { return s.RootDirectory(); },
                [](TScripts& s, const std::string& v) { s.SetRootDirectory(v); })
            .Property(
                "BaseDirectory", [](TScripts& s) { return s.BaseDirectory(); },
                [](TScripts& s, const std::string& v) { s.SetBaseDirectory(v); })
            .ReadOnly("BaseDirectoryExists", [](TScripts& s) { return s.BaseDirectoryExists(); })
            .Build();
    return table;
}

bool TScripts::BaseDirectoryExists() const {
    std::error_code ec;
    return !FBaseDirectory.empty() && fs::is_directory(FBaseDirectory, ec);
}

std::vector<std::string> TScripts::GetDirectories() const {
    std::vector<std::string> names;
    if (!BaseDirectoryExists()) return names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(FBaseDirectory, ec))
        if (entry.is_directory(ec)) names.push_back(entry.path().filename().string());
    SortNames(names);
    return names;
}

Rtl::TStringList* TScripts::GetNames() {
    std::vector<std::string> names;
    if (BaseDirectoryExists()) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(FBaseDirectory, ec)) {
            const fs::path& p = entry.path();
            if (!entry.is_regular_file(ec) || p.extension() != kCodeExt) continue;
            const std::string stem = p.stem().string();
            if (Rtl::SameText(stem, kTemplateWithoutUI) || Rtl::SameText(stem, kTemplateWithUI)) continue;
            names.push_back(stem);
        }
        SortNames(names);
    }
    auto* list = Rtl::New<Rtl::TStringList>();
    for (const auto& n : names) list->Add(n);
    return list;
}

std::unique_ptr<TScript> TScripts::LoadScript(const std::string& name) const {
    CheckPlainName(name);
    auto script = std::make_unique<TScript>();
    script->Name = name;
    script->Folder = FBaseDirectory;
    script->Code().LoadFromFile(FBaseDirectory + name + kCodeExt);
    const std::string form = FBaseDirectory + name + kFormExt;
    if (IsFile(form)) script->Form().LoadFromFile(form);
    return script;
}

void TScripts::SaveScript(TScript& script) const {
    CheckPlainName(script.Name);
    std::unique_ptr<TScript> stored;
    try {
        stored = LoadScript(script.Name);
    } catch (const std::exception&) {
        // Nothing readable is stored: everything is written.
    }
    if (!stored || !stored->Code().Equals(&script.Code())) script.Code().SaveToFile(FBaseDirectory + script.Name + kCodeExt);
    if ((!stored || !stored->Form().Equals(&script.Form())) && script.Form().Count() > 0)
        script.Form().SaveToFile(FBaseDirectory + script.Name + kFormExt);
    script.Folder = FBaseDirectory;
}

void TScripts::DeleteScript(const std::string& name) const {
    CheckPlainName(name);
    std::error_code ec;
    fs::remove(FBaseDirectory + name + kCodeExt, ec);
    fs::remove(FBaseDirectory + name + kFormExt, ec);
}

std::unique_ptr<TScript> CreateScript(const TScripts& scripts, const std::string& name, const std::string& templateName,
                                      bool isDefaultTemplate, const std::string& programFolder) {
    if (isDefaultTemplate && templateName == kTemplateWithUI && !Rtl::IsValidIdent(name)) {
        RaiseScriptsUIAlarm("'" + name + "' is not a valid script name!");
        return nullptr;
    }
    CheckPlainName(name);
    std::unique_ptr<TScript> script;
    if (isDefaultTemplate) {
        TScripts templates;
        templates.SetBaseDirectory(programFolder + "/" + kTemplateFolder);
        script = templates.LoadScript(templateName);
    } else {
        script = scripts.LoadScript(templateName);
    }
    script->Name = name;
    scripts.SaveScript(*script);
    return script;
}

void RaiseScriptsUIAlarm(const std::string& text) {
    using namespace ServiceDefinitions;
    if (auto* framework = TApplicationFrameworkServiceInterface::GetInstance())
        framework->RaiseAlarm(0, TAlarmAction{actShowAdditionalText}, "DiagnosticRndScriptsUI", {}, text);
    else
        Core::OutputDebugString("DiagnosticRndScriptsUI: " + text);
}

} // namespace CommandWorkbench
