#pragma once
// TVktDeviceAccess: the access object the service software creates. The basic access plus the routing of its
// traces into the framework's instrument trace and of its error reports into the framework's alarms and
// errors, and the raw transmissions of IVktDeviceAccess.

#include "service/access/basic/BasicIA.h"
#include "service/access/plate/VktDeviceAccessIntf.h"

namespace VktDeviceAccess {

namespace Detail {
// Destroyed after the whole access object (it is its first base), so the callback comes after the connection
// handler and the subject are gone.
struct TDestroyNotice {
    ~TDestroyNotice() {
        if (OnDestroyed) OnDestroyed();
    }
    TOnDestroyed OnDestroyed;
};
} // namespace Detail

class TVktDeviceAccess : private Detail::TDestroyNotice, public BasicDeviceAccess::TBasicIA, public IVktDeviceAccess {
public:
    explicit TVktDeviceAccess(Rtl::IInterface* controller);
    TN_AGGOBJ_IINTERFACE

    void SetOnDestroyed(TOnDestroyed callback) { OnDestroyed = std::move(callback); }

    // ---- IVktDeviceAccess (SendExeRunMessage is the basic access's, for both interfaces)
    void TransmitControlMessage(std::uint32_t msgNr, const std::string& text, std::string& reply,
                                std::int32_t timeout) override;
    void SendControlMessage(std::uint32_t msgNr, const std::string& text) override;
    void TransmitDataMessage(std::uint32_t msgNr, const std::string& text, std::string& reply,
                             std::int32_t timeout) override;
    void TransmitResourceMessage(std::uint32_t msgNr, const std::string& text, std::string& reply,
                                 std::int32_t timeout) override;
    void TransmitExeRunMessage(std::uint32_t msgNr, const std::string& text, std::string& reply,
                               std::int32_t timeout) override;
    std::int32_t SendExeRunMessage(std::uint32_t msgNr, const std::string& text) override {
        return TBasicIA::SendExeRunMessage(msgNr, text);
    }

protected:
    bool GetOwnInterface(const Rtl::TGUID& iid, void** obj) override;
    const char* AccessClassName() const override { return "TVktDeviceAccess"; }
    void DoOnAddTraceEntry(Rtl::TDateTime timeStamp, const std::string& traceText, const std::string& traceId,
                           std::int32_t traceLevel);
    void DoOnErrorMessage(void* sender, std::int32_t errorId, const std::string& errorMsg,
                          const std::string& debugText);
};

} // namespace VktDeviceAccess
