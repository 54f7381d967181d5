/*
 * Each of the three dialog routines casts the application to the type that carries the hooks and
 * tests just the one hook it needs, so a partly filled set falls back call by call. FormatText
 * stands apart and touches no dialog.
 */
#include "ui/instrument/views/uDeviceViewsMessages.h"

#include "app/application/impZDApplication.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/base/objects/QblForms.h"

namespace DeviceViews {

namespace QF = BaseRuntime::QblForms;

namespace {
// The result is null both for a null application and for one of another type, so callers test it
// before reading a hook.
BaseAppViews::TEMApplication* Hooks(BaseViews::IEMApplication* app) {
    return dynamic_cast<BaseAppViews::TEMApplication*>(app);
}
} // namespace

// Only "%s" is a placeholder; any other "%" is copied. Missing arguments leave nothing behind and
// surplus ones are ignored: "Delete %s from %s?" with the single argument "A" gives "Delete A from
// ?". Inserted text is not scanned again.
std::string FormatText(const std::string& pattern, const std::vector<std::string>& args) {
    std::string result;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            if (next < args.size()) result += args[next];
            ++next;
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

void AppShowMessage(BaseViews::IEMApplication* app, const std::string& text) {
    if (auto* hooks = Hooks(app); hooks && hooks->ShowMessage) {
        hooks->ShowMessage(text, true);
        return;
    }
    QF::FormHost().MessageDialog(text, QF::TMsgDlgType::Information, QF::mbOK, -1, -1, nullptr);
}

bool AppYesNo(BaseViews::IEMApplication* app, const std::string& question) {
    if (auto* hooks = Hooks(app); hooks && hooks->YesNo) return hooks->YesNo(question, true);
    return QF::YesNo(question);
}

std::int32_t AppMessageDlg(BaseViews::IEMApplication* app, const std::string& text, std::int32_t dlgType,
                           std::int32_t buttons) {
    if (auto* hooks = Hooks(app); hooks && hooks->MessageDlg) return hooks->MessageDlg(text, dlgType, buttons, true);
    return QF::FormHost().MessageDialog(text, static_cast<QF::TMsgDlgType>(dlgType),
                                        static_cast<QF::TMsgDlgButtons>(buttons), -1, -1, nullptr);
}

} // namespace DeviceViews
