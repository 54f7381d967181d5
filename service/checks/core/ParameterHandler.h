#pragma once
// Unit ParameterHandler: the values, limits and units of a check's test parameters, read once from
// checkData/DiagnosticChecksParameter.xml in the check files' folder (CheckFiles.h): per check an element whose
// "id" is the check number, holding groups of settings ("name", "value", "lowerLimit", "upperLimit", "unit").
// Values are converted to the parameter's type by the platform's variant rules, numbers with "." whatever the
// locale.

#include "service/checks/core/CheckFiles.h"

#include "platform/rtl/Classes.h"

namespace CheckCore {

class TParameter;

// Reported through the framework service's RaiseError when a setting's value is refused.
inline constexpr int IntegerSettingError = 640000009;
inline constexpr int TextSettingError = 640000010;
inline constexpr int FloatSettingError = 640000011;

class TParameterHandler : public Rtl::TComponent {
    TN_CLASS(TParameterHandler, Rtl::TComponent)
public:
    // Loads the file when it exists and finds the check's element. A file that exists but is not well-formed
    // raises Rtl::Exception "Unable to load xml parameter file DiagnosticChecksParameter.xml!"; an "id" that is
    // not a number raises the platform's conversion error.
    TParameterHandler(Rtl::TComponent* owner, int checkNumber);
    // The document (owned by the handler), or null when the file does not exist.
    _xmlDoc* LoadXmlFile();
    // Applies the first setting of each group that names the parameter and takes its value; the file's limits
    // and unit replace the parameter's only after its value was accepted. A refused value raises error
    // 640000009 to 640000011 and the group's next setting of that name is tried. True when a setting was
    // applied; False without a file or an element of the check.
    bool LoadParameter(TParameter*& parameter);

private:
    _xmlNode* FXmlNodeCheck = nullptr;
    TXmlDocument FXmlDoc;
};

} // namespace CheckCore
