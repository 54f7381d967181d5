/*
 * Implements the alarm exception and the lookups that reach services through the class registry by
 * name, so callers need no link to the package that implements them. The factory throws for a
 * class it cannot find, whereas the two GetInstance functions return null.
 */
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include "platform/rtl/SysUtils.h"

#include <memory>

namespace ServiceDefinitions {

namespace {
// A null sender gives an empty text, and only components add their name, as in "TPump (Pump1)".
std::string SenderText(const Rtl::TObject* sender) {
    if (!sender) return {};
    std::string text(sender->ClassName());
    if (const auto* component = dynamic_cast<const Rtl::TComponent*>(sender)) text += " (" + component->Name() + ")";
    return text;
}

const Rtl::TClassRegistrar FactoryClass(TFactory::StaticClass());
} // namespace

BaseException::BaseException(const Rtl::TObject* sender, std::uint32_t errorNo, const std::vector<std::string>& params,
                             std::string additionalText)
    : BaseException(SenderText(sender), errorNo, params, std::move(additionalText)) {}

BaseException::BaseException(std::string senderName, std::uint32_t errorNo, const std::vector<std::string>& params,
                             std::string additionalText)
    : Rtl::Exception(std::to_string(errorNo)), ErrorNo(errorNo), AdditionalText(std::move(additionalText)),
      Sender(std::move(senderName)) {
    SetParams(params);
}

void BaseException::SetParams(const std::vector<std::string>& params) {
    Params.resize(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) Params[i] = params[i];
}

Rtl::TObject* TFactory::CreateInstance(const std::string& className) {
    // Trimming serves only the test for a blank name; the lookup uses the name exactly as given.
    if (Rtl::Trim(className).empty()) throw ENoInstanceFound("No Instance Name defined");
    const Rtl::TClass cls = Rtl::GetClass(className);
    if (!cls) throw ENoInstanceFound("Instance with Class Name: " + className + "not Found");
    return cls->Create();
}

TApplicationFrameworkServiceInterface* TApplicationFrameworkServiceInterface::GetInstance() {
    // The facade is kept while its class is registered; a class gone with its package takes the facade along
    // before its code goes (the package's unit end runs while the code is still there).
    static std::unique_ptr<Rtl::TObject> shared;
    const Rtl::TClass cls = Rtl::GetClass("TApplicationFrameworkService");
    // The ancestry check is what makes the static_cast below valid.
    if (!cls || !cls->InheritsFrom(StaticClass())) {
        shared.reset();
        return nullptr;
    }
    // A class registered anew after a reload is a different class object, so the facade is rebuilt
    // from it; otherwise the existing one is reused.
    if (!shared || &shared->ClassType() != cls) shared.reset(cls->Create());
    return static_cast<TApplicationFrameworkServiceInterface*>(shared.get());
}

TLocalizationServiceIF* TLocalizationServiceIF::GetInstance() {
    const Rtl::TClass cls = Rtl::GetClass("TLocalizationService");
    if (!cls || !cls->InheritsFrom(StaticClass())) return nullptr;
    // The probe exists only to be asked for the process-wide service and is destroyed on return,
    // so each call creates a fresh one.
    std::unique_ptr<Rtl::TObject> probe(cls->Create());
    return static_cast<TLocalizationServiceIF*>(probe.get())->GetServiceInstance();
}

} // namespace ServiceDefinitions
