#pragma once
// The dictionaries component: owns the language manager, knows the languages folder, the available languages,
// the chosen language and module, and turns every loading failure into one of its exception classes. The error
// log of the package is configured through it.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"
#include "service/framework/localisation/LanguageManager.h"

#include <memory>
#include <string>

namespace LanguageKit {

TN_DECLARE_EXCEPTION(ENoLanguageLoaded, Rtl::Exception);
TN_DECLARE_EXCEPTION(ENoModuleFound, Rtl::Exception);
TN_DECLARE_EXCEPTION(EStartUpFailed, Rtl::Exception);
TN_DECLARE_EXCEPTION(EXMLFileLocationNotFound, Rtl::Exception);
TN_DECLARE_EXCEPTION(EInitFailed, Rtl::Exception);

inline constexpr const char* cLanguageKitVersion = "1.7";

class TDictionaries : public Rtl::TComponent {
    TN_CLASS(TDictionaries, Rtl::TComponent)
public:
    explicit TDictionaries(Rtl::TComponent* owner = nullptr);
    ~TDictionaries() override;
    static const Rtl::TPropertyTable& PublishedProperties();

    // Raises EXMLFileLocationNotFound for a folder that does not exist; otherwise stores it and starts.
    void SetSourceLocation(const std::string& folder);
    void SetStart(bool start);
    // Chooses the language when the list offers it (case-insensitive); keeps the module title.
    void SetLanguages(const std::string& name);
    void SetModules(const std::string& title);
    // Taken only when the folder exists; the error log then writes "Error.txt" there.
    void SetTraceFileLocaction(const std::string& folder);
    void SetBufferSize(int size);
    void InitializeLanguage(Rtl::TStrings* list);
    void InitializeModules(Rtl::TStrings* list);
    std::string GetVersion() const { return cLanguageKitVersion; }

    const std::string& SourceLocation() const { return FSourceLocation; }
    const std::string& TraceFileLocation() const { return FTraceFileLocation; }
    int BufferSize() const { return FBufferSize; }
    bool Start() const { return FStart; }
    const std::string& LanguageName() const { return FLanguageName; }
    const std::string& ModuleName() const { return FModuleName; }
    TMLFLanguageSummaries* LanguageList() const { return FLanguageList.get(); }
    TMLFLanguage* CurrentLanguage() const { return FCurrentLanguage; }
    TMLFModule* CurrentModule() const { return FCurrentModule; }

private:
    std::unique_ptr<TMLFLanguageManager> FManager;
    std::unique_ptr<TMLFLanguageSummaries> FLanguageList;
    TMLFLanguage* FCurrentLanguage = nullptr;
    TMLFModule* FCurrentModule = nullptr;
    std::string FLanguageName;
    bool FStart = false;
    std::string FModuleName;
    std::string FSourceLocation;
    std::string FTraceFileLocation;
    int FBufferSize = 1000;
};

// The package's error log: one line per error, the whole list saved to the file after each.
class TErrTracer {
public:
    TErrTracer();
    void SetBufferSize(int size) { FBufferSize = size; }
    int BufferSize() const { return FBufferSize; }
    void SetFilePath(std::string path) { FFilePath = std::move(path); }
    const std::string& FilePath() const { return FFilePath; }
    int LineCount() const { return FLines.Count(); }
    const std::string& LastLine() const { return FLastLine; }
    void TraceError(const std::string& where, const std::string& message);

private:
    int FBufferSize = 1000;
    std::string FFilePath;
    Rtl::TStringList FLines;
    std::string FLastLine;
};

// The file of the error log inside a trace folder.
std::string ErrorLogPath(const std::string& folder);
TErrTracer* GetGlobalErrorTracer();

} // namespace LanguageKit
