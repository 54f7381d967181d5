/*
 * Drives the language manager from component properties: a source folder starts it and fetches the
 * language list, a language name loads that language, and a title selects a module in it. The
 * order matters, because a language is accepted only from the list and a module only from a loaded
 * language. The current language and module are borrowed pointers, renewed on each load. Trace
 * folder and buffer size are passed on to one error tracer shared by the whole process.
 */
#include "service/framework/localisation/Dictionaries.h"

#include "foundation/base/strings/FileSupport.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"

#include <filesystem>

namespace LanguageKit {

namespace {

// The error code overload makes a folder that cannot be examined count as missing instead of
// raising.
bool FolderExists(const std::string& folder) {
    std::error_code ignored;
    return !folder.empty() && std::filesystem::is_directory(BaseRuntime::detail::NormalisePath(folder), ignored);
}

} // namespace

std::string ErrorLogPath(const std::string& folder) {
    return BaseRuntime::detail::NormalisePath(BaseRuntime::detail::WithTrailingDelimiter(folder)) + "Error.txt";
}

// Until a trace folder is set, the log goes to the program's folder.
TErrTracer::TErrTracer() : FFilePath(ErrorLogPath(BaseRuntime::detail::ProgramFolder())) {}

void TErrTracer::TraceError(const std::string& where, const std::string& message) {
    FLastLine = "Error occured on: " + Rtl::FormatDateTime("ddddd tt", Rtl::Now()) + "Error in " + where + ": " +
                message;
    // Tested before adding, so a size of 1000 lets the list reach 1001 lines; the next error
    // empties it and starts again with one line. As the whole list is saved each time, the older
    // lines leave the file too.
    if (FLines.Count() > FBufferSize) FLines.Clear();
    FLines.Add(FLastLine);
    FLines.SaveToFile(FFilePath);
}

TErrTracer* GetGlobalErrorTracer() {
    // Created on the first call and kept until the program ends; callers must not delete it.
    static TErrTracer tracer;
    return &tracer;
}

TDictionaries::TDictionaries(Rtl::TComponent* owner)
    : Rtl::TComponent(owner), FManager(std::make_unique<TMLFLanguageManager>()) {}

TDictionaries::~TDictionaries() = default;

const Rtl::TPropertyTable& TDictionaries::PublishedProperties() {
    // Writes go through the setters and their folder checks. Version accepts a written value and
    // drops it, since it is a constant.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TDictionaries>()
            .Property("TraceFileLocation", [](TDictionaries& d) { return d.FTraceFileLocation; },
                      [](TDictionaries& d, const std::string& v) { d.SetTraceFileLocaction(v); })
            .Property("SourceLocation", [](TDictionaries& d) { return d.FSourceLocation; },
                      [](TDictionaries& d, const std::string& v) { d.SetSourceLocation(v); })
            .Property("Version", [](TDictionaries& d) { return d.GetVersion(); },
                      [](TDictionaries&, const std::string&) {})
            .Property("BufferSize", [](TDictionaries& d) { return d.FBufferSize; },
                      [](TDictionaries& d, int v) { d.SetBufferSize(v); })
            .Build();
    return table;
}

void TDictionaries::SetSourceLocation(const std::string& folder) {
    if (!FolderExists(folder)) throw EXMLFileLocationNotFound("Could not Find XML Source Files: " + folder);
    FSourceLocation = folder;
    SetStart(false);
    // In the designer the folder is only stored, and no language files are read.
    if (!(ComponentState() & csDesigning)) SetStart(true);
}

void TDictionaries::SetStart(bool start) {
    FStart = start;
    if (!start) return;
    try {
        try {
            FManager->SetXMLLocation(FSourceLocation);
            // A folder without XML files is no failure here: the list becomes null, and
            // SetLanguages then accepts no name.
            FLanguageList = FManager->GetAvailableLanguages();
        } catch (const std::exception&) {
            throw EStartUpFailed("Language Service Startup Failed");
        }
    } catch (const EStartUpFailed&) {
        throw ENoLanguageLoaded("Could not Language Ressource Files:");
    }
}

void TDictionaries::SetLanguages(const std::string& name) {
    FLanguageName.clear();
    if (!FLanguageList || !FLanguageList->Find(name)) return;
    FLanguageName = name;
    // The previous language and its modules go with the load.
    FCurrentLanguage = nullptr;
    // The load frees the old language and can still raise afterwards, so both pointers must be
    // null before the call.
    FCurrentModule = nullptr;
    try {
        FManager->SetLanguage(name);
    } catch (const std::exception&) {
        throw ENoLanguageLoaded("Could not Load Language: " + name);
    }
    FCurrentLanguage = FManager->GetCurrentLanguage();
    // The module title outlives a change of language, so the same module is selected again. If the
    // new language lacks it, the title stays and the current module remains null.
    if (!Rtl::Trim(FModuleName).empty()) SetModules(FModuleName);
}

void TDictionaries::SetModules(const std::string& title) {
    if (!FCurrentLanguage || !FCurrentLanguage->SetMLFModule(title)) return;
    FCurrentModule = FCurrentLanguage->CurrentModule;
    FModuleName = title;
}

void TDictionaries::SetTraceFileLocaction(const std::string& folder) {
    if (!FolderExists(folder)) return;
    FTraceFileLocation = folder;
    GetGlobalErrorTracer()->SetFilePath(ErrorLogPath(folder));
}

void TDictionaries::SetBufferSize(int size) {
    FBufferSize = size;
    TErrTracer* tracer = GetGlobalErrorTracer();
    tracer->SetBufferSize(size);
    // The trace folder is empty until one is set; the tracer then keeps the path it has.
    if (FolderExists(FTraceFileLocation)) tracer->SetFilePath(ErrorLogPath(FTraceFileLocation));
}

void TDictionaries::InitializeLanguage(Rtl::TStrings* list) {
    try {
        if (!list) throw EInitFailed("no list");
        if (!FLanguageList) return;
        for (int i = 0; i < FLanguageList->GetCount(); ++i) list->Add(FLanguageList->Summary(i)->LanguageEn);
    } catch (const std::exception&) {
        throw EInitFailed("Initialize Language Failed");
    }
}

void TDictionaries::InitializeModules(Rtl::TStrings* list) {
    try {
        if (!list) throw EInitFailed("no list");
        if (!FCurrentLanguage) return;
        // The walk uses the language's own cursor, so it has to be rewound first, and
        // CurrentModule is set again from the cursor afterwards.
        FCurrentLanguage->Reset();
        while (FCurrentLanguage->Next()) list->Add(FCurrentLanguage->GetMLFModule()->Name);
        if (FCurrentLanguage->GetCount() > 0) FCurrentLanguage->CurrentModule = FCurrentLanguage->GetMLFModule();
    } catch (const std::exception&) {
        throw EInitFailed("Initialize Module Failed");
    }
}

} // namespace LanguageKit
