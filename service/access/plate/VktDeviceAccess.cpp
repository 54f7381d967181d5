/*
 * Passes raw channel messages straight to the connection handler of the basic access, and turns
 * that access's trace and error callbacks into calls on the application framework. The constructor
 * installs both callbacks, so reports flow from the basic access through the two DoOn methods to
 * the framework. The framework service is looked up afresh for each report, and a report that
 * finds none is dropped.
 */
#include "service/access/plate/VktDeviceAccess.h"

#include "service/framework/definitions/QSLGlobalDefinitions.h"

namespace VktDeviceAccess {

using ServiceDefinitions::TApplicationFrameworkServiceInterface;

TVktDeviceAccess::TVktDeviceAccess(Rtl::IInterface* controller) : TBasicIA(controller) {
    // Both callbacks capture a bare this, so no copy of them may be called once this object has
    // gone.
    OnAddTraceEntry = [this](Rtl::TDateTime timeStamp, const std::string& text, const std::string& id,
                             std::int32_t level) { DoOnAddTraceEntry(timeStamp, text, id, level); };
    OnErrorMessage = [this](void* sender, int id, const std::string& msg, const std::string& debug) {
        DoOnErrorMessage(sender, id, msg, debug);
    };
}

bool TVktDeviceAccess::GetOwnInterface(const Rtl::TGUID& iid, void** obj) {
    // The cast matters because obj is untyped: with several bases, the IVktDeviceAccess part can
    // lie at another address than this.
    if (iid == IVktDeviceAccess::IID) {
        *obj = static_cast<IVktDeviceAccess*>(this);
        return true;
    }
    return TBasicIA::GetOwnInterface(iid, obj);
}

void TVktDeviceAccess::TransmitControlMessage(std::uint32_t msgNr, const std::string& text, std::string& reply,
                                              std::int32_t timeout) {
    Handler().TransmitControlMessage(msgNr, text, reply, timeout);
}

void TVktDeviceAccess::SendControlMessage(std::uint32_t msgNr, const std::string& text) {
    Handler().SendControlMessage(msgNr, text);
}

void TVktDeviceAccess::TransmitDataMessage(std::uint32_t msgNr, const std::string& text, std::string& reply,
                                           std::int32_t timeout) {
    Handler().TransmitDataMessage(msgNr, text, reply, timeout);
}

void TVktDeviceAccess::TransmitResourceMessage(std::uint32_t msgNr, const std::string& text, std::string& reply,
                                               std::int32_t timeout) {
    Handler().TransmitResourceMessage(msgNr, text, reply, timeout);
}

void TVktDeviceAccess::TransmitExeRunMessage(std::uint32_t msgNr, const std::string& text, std::string& reply,
                                             std::int32_t timeout) {
    Handler().TransmitExeRunMessage(msgNr, text, reply, timeout);
}

void TVktDeviceAccess::DoOnAddTraceEntry(Rtl::TDateTime timeStamp, const std::string& traceText,
                                         const std::string& traceId, std::int32_t traceLevel) {
    if (TApplicationFrameworkServiceInterface* service = TApplicationFrameworkServiceInterface::GetInstance())
        service->AddInstrumentTraceEntry(timeStamp, traceText, traceId, traceLevel);
}

void TVktDeviceAccess::DoOnErrorMessage(void* sender, std::int32_t errorId, const std::string& errorMsg,
                                        const std::string& debugText) {
    TApplicationFrameworkServiceInterface* service = TApplicationFrameworkServiceInterface::GetInstance();
    if (!service) return;
    // An empty message gives an empty mark here, not an exception, and so counts as unmarked. The
    // substr(1) below runs only when a mark was found, so there is at least one character to
    // strip.
    const std::string mark = errorMsg.substr(0, 1);
    const bool marked = mark == "1" || mark == "2";
    // The mark is cut off, while an unmarked message stays whole after two spaces: 8 with
    // "1Drawer" and "D" gives "8 Drawer D", 14 with "3 other" and no debug text gives "14  3 other
    // " with its trailing space.
    const std::string text =
        std::to_string(errorId) + (marked ? " " + errorMsg.substr(1) : "  " + errorMsg) + " " + debugText;
    ServiceDefinitions::TAlarmAction actions;
    actions.Include(ServiceDefinitions::actShowAdditionalText);
    // Only "2" raises an alarm; "1" and unmarked messages both become errors. The parameter list
    // stays empty because the text is already complete.
    if (mark == "2") service->RaiseAlarm(errorId, actions, SenderClassName(sender), {}, text);
    else service->RaiseError(errorId, actions, SenderClassName(sender), {}, text);
}

} // namespace VktDeviceAccess
