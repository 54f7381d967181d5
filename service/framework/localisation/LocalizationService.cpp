/*
 * Ties the dictionaries, which load the language, to the translator, which applies one module of
 * it to windows and looks up texts. Initialize passes the settings to the dictionaries and then
 * points the translator at the module they ended up with. Without a module, translating changes
 * nothing and lookups give empty texts. Errors of a translation run are logged here, while a
 * language that is not found is reported to the caller.
 */
#include "service/framework/localisation/LocalizationService.h"

#include "platform/rtl/Forms.h"
#include "platform/rtl/SysUtils.h"

#include <memory>

namespace LanguageKit {

namespace {
const Rtl::TClassRegistrar ServiceClass(TLocalizationService::StaticClass());
} // namespace

TLocalizationService::TLocalizationService()
    : FTranslator(Rtl::New<TTranslator>(nullptr)), FDictionaries(Rtl::New<TDictionaries>(nullptr)) {}

TLocalizationService::~TLocalizationService() {
    FTranslator->Free();
    FDictionaries->Free();
}

TLocalizationService* TLocalizationService::Instance() {
    static TLocalizationService* instance = Rtl::New<TLocalizationService>();
    return instance;
}

// Each error is thrown anew from its text alone: the two language errors keep their type, and
// anything else derived from std::exception reaches the caller as Rtl::Exception.
void TLocalizationService::StartUp(Rtl::TStrings* settings) {
    try {
        Instance()->Initialize(settings);
    } catch (const EXMLFileLocationNotFound& e) {
        throw EXMLFileLocationNotFound(e.what());
    } catch (const ENoLanguageLoaded& e) {
        throw ENoLanguageLoaded(e.what());
    } catch (const std::exception& e) {
        throw Rtl::Exception(e.what());
    }
}

void TLocalizationService::Initialize(Rtl::TStrings* settings) {
    if (!FTranslator || !FDictionaries || !settings) return;
    try {
        const std::string location = settings->Values("RessourceLocation");
        const std::string trace = settings->Values("TraceFileLocation");
        const std::string language = settings->Values("Language");
        const std::string module = settings->Values("ModuleName");
        // All three must be non-blank or nothing is loaded; the module name is not checked.
        // Without a load the translator still takes whatever module the dictionaries hold, and
        // having none raises ENoLanguageLoaded.
        if (!Rtl::Trim(language).empty() && !Rtl::Trim(trace).empty() && !Rtl::Trim(location).empty()) {
            // The error log goes to the trace folder the settings name (when it exists).
            FDictionaries->SetTraceFileLocaction(trace);
            FDictionaries->SetSourceLocation(location);
            FDictionaries->SetLanguages(language);
            FDictionaries->SetModules(module);
        }
        FTranslator->CurrentModule = FDictionaries->CurrentModule();
        if (!FTranslator->CurrentModule) throw ENoLanguageLoaded("Language: " + language + " not found");
    } catch (const EXMLFileLocationNotFound&) {
        FollowDictionaries();
        throw;
    } catch (const ENoLanguageLoaded&) {
        FollowDictionaries();
        throw;
    } catch (const std::exception&) {
        // Other errors stop here, so the caller sees a normal return and the translator may be
        // left without a module.
        FollowDictionaries();
    }
}

void TLocalizationService::FollowDictionaries() {
    // A language that failed to load takes the previous language, and the module the translator had, with it.
    FTranslator->CurrentModule = FDictionaries->CurrentModule();
}

void TLocalizationService::TranslateApplication(Rtl::TComponent* component) {
    if (!dynamic_cast<Rtl::TApplication*>(component)) return;
    for (int i = 0; i < component->ComponentCount(); ++i)
        if (auto* window = dynamic_cast<UiKit::TWinControl*>(component->Components(i)))
            FTranslator->BuildTranslationList(window);
    // Runs once after the loop, over the translator's whole list, so windows registered by earlier
    // calls are translated again too.
    Translate("TranslateApplication");
}

void TLocalizationService::TranslateWindow(Rtl::TComponent* component) {
    auto* window = dynamic_cast<UiKit::TWinControl*>(component);
    if (!window) throw Rtl::EInvalidCast("Invalid class typecast");
    FTranslator->BuildTranslationList(window);
    Translate("TranslateWindow");
}

void TLocalizationService::Translate(const std::string& where) {
    // A bad index in a language file ends the run; the entries before it stay applied and the window opens.
    try {
        FTranslator->DoTranslate();
    } catch (const std::exception& e) {
        // A failure to write the log is dropped as well, so it cannot keep the window from
        // opening.
        try {
            GetGlobalErrorTracer()->TraceError(where + " (" + FTranslator->FailedEntry() + ")", e.what());
        } catch (const std::exception&) {
        }
    }
}

// The number's decimal text is the entry ID: 1024 looks for "1024". No match, or no module, gives
// an empty string.
std::string TLocalizationService::TranslateMessage(std::uint32_t messageNo) {
    std::string result;
    FTranslator->GetMLFString(std::to_string(messageNo), result);
    return result;
}

std::string TLocalizationService::TranslateString(const std::string& text) {
    std::string result;
    FTranslator->GetMLFString(text, result);
    return result;
}

} // namespace LanguageKit
