#pragma once
// How the package's routines talk to the user: through the application object's message hooks (the main window
// installs them), or the platform's dialogs while no window has installed them.

#include <cstdint>
#include <string>
#include <vector>

namespace BaseViews {
struct IEMApplication;
}

namespace DeviceViews {

// The pattern with each "%s" replaced by the next argument, in order.
std::string FormatText(const std::string& pattern, const std::vector<std::string>& args);

void AppShowMessage(BaseViews::IEMApplication* app, const std::string& text);
bool AppYesNo(BaseViews::IEMApplication* app, const std::string& question);
// The button pressed (the platform's modal results).
std::int32_t AppMessageDlg(BaseViews::IEMApplication* app, const std::string& text, std::int32_t dlgType,
                           std::int32_t buttons);

} // namespace DeviceViews
