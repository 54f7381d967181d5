/*
 * Carries an instrument's self test from the first check to the closing message. The short
 * overloads only fill in flags; the work is done in the four-argument one, which checks the
 * instrument, may ask the user, runs the test and then reports. Each refusal is thrown as an
 * exception, so a later step runs only if the earlier ones went through. OnExecuteSelftest is
 * shared by all callers and, while assigned, can take over the running of the test.
 */
#include "ui/instrument/views/impAT_GUI.h"

#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/services/intService.h"
#include "platform/rtl/Forms.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/instrument/views/uDeviceViewsMessages.h"
#include "ui/shell/intZDApplication.h"

namespace DeviceViews {

using namespace DeviceModel::intZDInstrument;
using Rtl::Intf;
namespace QF = BaseRuntime::QblForms;

TExecuteSelftestMethod OnExecuteSelftest;

const char* const SelfTestWarning = "Warning: do not place carousel into instrument during Self-Test. Samples placed "
                                    "in the carousel before starting the Self-Test may be affected.";

namespace {
// Looks the application up through the service manager on each call; null when Nelko is not
// installed or the service is not found.
Intf<BaseViews::IEMApplication> Application() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    Intf<BaseRuntime::IService> service = manager ? manager->FindService(BaseViews::IEMApplication::IID) : nullptr;
    return service ? Rtl::Supports<BaseViews::IEMApplication>(service) : nullptr;
}
} // namespace

void PerformSelfTest(IEMInstrument* aInstrument, bool aShowPassed, bool aUseHandler, bool aWarn) {
    if (!aInstrument) throw EInstrument("Internal error: invalid argument, aInstrument = nil!", 9131, BaseRuntime::NelkoES_Warning);
    const TEMInstrumentState state = aInstrument->GetState();
    if (state != isConnected)
        throw EInstrument(BaseRuntime::NelkoFmt,
                          "Internal error: attempted to perform selftest on an instrument in an invalid state (%s).",
                          {std::string(InstrumentStateName(state))}, 9132, BaseRuntime::NelkoES_Warning);
    Intf<BaseViews::IEMApplication> app = Application();
    if (aWarn) {
        if (AppMessageDlg(app.get(), SelfTestWarning, static_cast<std::int32_t>(QF::TMsgDlgType::Warning),
                          static_cast<std::int32_t>(QF::mbOK | QF::mbCancel)) != QF::mrOk)
            throw ESelfTestCancelled("Self test was cancelled by user.", 9133, BaseRuntime::NelkoES_Warning);
        // The question's box is gone: the window under it is drawn again before the test holds the thread.
        if (Rtl::TApplication* program = Rtl::Application())
            if (auto* mainForm = dynamic_cast<UiKit::TControl*>(program->MainForm())) mainForm->Repaint();
    }
    // With aUseHandler false the instrument's own test runs even while a handler is assigned.
    if (aUseHandler && OnExecuteSelftest)
        OnExecuteSelftest(aInstrument, SelfTestWarning);
    else
        aInstrument->SelfTest();
    // Reached only when neither branch above threw; the handler's bool result plays no part here.
    if (aShowPassed)
        AppMessageDlg(app.get(), "Self test passed.", static_cast<std::int32_t>(QF::TMsgDlgType::Information),
                      static_cast<std::int32_t>(QF::mbOK));
}

void PerformSelfTest(IEMInstrument* aInstrument, bool aWarn) { PerformSelfTest(aInstrument, true, true, aWarn); }

// Ends up as (true, true, false): handler allowed, success shown, no question asked first.
void PerformSelfTest(IEMInstrument* aInstrument) { PerformSelfTest(aInstrument, false); }

} // namespace DeviceViews
