/*
 * Finds one check's element in the optional parameter file when constructed and later copies
 * matching settings from it into the parameters handed to LoadParameter. The handler owns the
 * document, and its node pointer leads into it. Whether a value is taken is decided by the
 * parameter's own SetValue, not here.
 */
#include "service/checks/core/ParameterHandler.h"

#include "service/checks/core/TestParameters.h"

#include "platform/rtl/Exceptions.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <filesystem>

namespace CheckCore {

namespace {

constexpr char kParameterFile[] = "DiagnosticChecksParameter.xml";

} // namespace

TParameterHandler::TParameterHandler(Rtl::TComponent* owner, int checkNumber) : Rtl::TComponent(owner) {
    // The first element with the number wins; later ones are not looked at.
    for (_xmlNode* check : XmlElements(XmlRoot(LoadXmlFile())))
        if (XmlAttribute(check, "id").AsInteger() == checkNumber) {
            FXmlNodeCheck = check;
            break;
        }
}

_xmlDoc* TParameterHandler::LoadXmlFile() {
    const std::string path = CheckFilePath(std::string("checkData/") + kParameterFile);
    FXmlDoc.reset();
    std::error_code ec;
    // With an error code passed in, exists does not throw; an error while looking counts as no
    // file.
    if (!std::filesystem::exists(path, ec)) return nullptr;
    FXmlDoc = LoadXmlDocument(path);
    if (!FXmlDoc) throw Rtl::Exception(std::string("Unable to load xml parameter file ") + kParameterFile + "!");
    return FXmlDoc.get();
}

bool TParameterHandler::LoadParameter(TParameter*& parameter) {
    if (!FXmlNodeCheck || !parameter) return false;
    TParameter& p = *parameter;
    bool applied = false;
    for (_xmlNode* group : XmlElements(FXmlNodeCheck)) {
        for (_xmlNode* setting : XmlElements(group)) {
            const Rtl::Variant name = XmlAttribute(setting, "name");
            // Names must match exactly, case included.
            if (name.IsNull() || name.AsString() != p.Name()) continue;
            const Rtl::Variant value = XmlAttribute(setting, "value");
            bool ok = false;
            int error = 0;
            const char* typeText = "";
            switch (p.ParameterType()) {
            case tptNumber:
                error = IntegerSettingError, typeText = "integer";
                // The value is tested against the limits the parameter has at this moment. With
                // limits 0 to 10, a setting of 5 with limits 2 to 8 is taken and the range then
                // becomes 2 to 8; a setting of 12 is refused even if its own upper limit is 20.
                ok = p.SetValue(value.AsInteger());
                if (ok) {
                    p.SetRange(XmlAttribute(setting, "lowerLimit").AsInteger(),
                               XmlAttribute(setting, "upperLimit").AsInteger());
                    p.SetParameterUnit(XmlAttribute(setting, "unit").AsString());
                }
                break;
            case tptText:
                error = TextSettingError, typeText = "string";
                ok = p.SetValue(value.AsString());
                break;
            case tptBoolean:
                p.SetValue(value.AsBoolean());
                ok = true;
                break;
            case tptFloat:
                error = FloatSettingError, typeText = "float";
                ok = p.SetValue(value.AsDouble());
                if (ok) {
                    p.SetRange(XmlAttribute(setting, "lowerLimit").AsDouble(),
                               XmlAttribute(setting, "upperLimit").AsDouble());
                    p.SetParameterUnit(XmlAttribute(setting, "unit").AsString());
                }
                break;
            default:
                // Goes on with the next setting, without an alarm.
                continue;
            }
            if (ok) {
                applied = true;
                // Leaves only this group. A later group naming the same parameter is applied on
                // top, checked against the limits just set.
                break;
            }
            // SetValue has stored the refused value already, so the parameter keeps it unless a
            // later setting replaces it. Without a framework service the refusal passes silently.
            if (auto* framework = ServiceDefinitions::TApplicationFrameworkServiceInterface::GetInstance())
                framework->RaiseError(error,
                                      ServiceDefinitions::TAlarmAction{ServiceDefinitions::actShowAdditionalText},
                                      std::string(ClassName()), {},
                                      std::to_string(error) + " The " + typeText + " parameter Name " + p.Name() +
                                          "could not be set.");
        }
    }
    return applied;
}

} // namespace CheckCore
