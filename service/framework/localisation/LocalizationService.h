#pragma once
// The localisation service of the service software, registered as "TLocalizationService": loads the language and
// module its settings name and translates windows, texts and message numbers with them.

#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/localisation/Dictionaries.h"
#include "service/framework/localisation/Translator.h"

namespace LanguageKit {

class TLocalizationService : public ServiceDefinitions::TLocalizationServiceIF {
    TN_CLASS(TLocalizationService, ServiceDefinitions::TLocalizationServiceIF)
public:
    TLocalizationService();
    ~TLocalizationService() override;

    void StartUp() override {}
    // Starts the process-wide service with the settings (name=value lines).
    void StartUp(Rtl::TStrings* settings) override;
    void ShutDown() override {}
    void Initialize(Rtl::TStrings* settings) override;
    TLocalizationServiceIF* GetServiceInstance() override { return Instance(); }
    void TranslateApplication(Rtl::TComponent* component) override;
    void TranslateWindow(Rtl::TComponent* component) override;
    std::string TranslateMessage(std::uint32_t messageNo) override;
    std::string TranslateString(const std::string& text) override;

    static TLocalizationService* Instance();
    TTranslator* Translator() const { return FTranslator; }
    TDictionaries* Dictionaries() const { return FDictionaries; }

private:
    // Runs the translator; an error that ends the run goes to the error log.
    void Translate(const std::string& where);
    // The translator takes the dictionaries' module (none after a failed load).
    void FollowDictionaries();
    TTranslator* FTranslator;
    TDictionaries* FDictionaries;
};

} // namespace LanguageKit
