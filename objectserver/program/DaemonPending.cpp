/*
 * Implements the daemon interface as an object that moves between three states: unconfigured,
 * configured and running. Configure parses the XML text, checks the command port, opens the store
 * and builds the session manager on top of it. Start and Stop then only switch the running flag
 * and log the change. Configure must succeed before Start has any effect, and every Configure
 * begins by dropping the previous state. Callers reach the session manager by asking the daemon
 * for the ItcGLOS interface.
 */
#include "objectserver/program/DaemonPending.h"

#include "foundation/util/system/tcSystem.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/server/glosSession.h"
#include "objectserver/shared/haldError.h"
#include "objectserver/store/tcXDM.h"
#include "platform/rtl/SysUtils.h"

namespace Vantor4 {

using BaseRuntime::ItcError;
using Rtl::Intf;

namespace {

class TtcHalvernDaemonPending : public Rtl::TInterfacedObject, public ItcHalvernDaemon {
    TN_CLASS(TtcHalvernDaemonPending, Rtl::TInterfacedObject, ItcHalvernDaemon)
public:
    TtcHalvernDaemonPending() { haldError::LogError(S_HALD_DaemonCreated); }
    ~TtcHalvernDaemonPending() override { Clear(); }

    // The session manager is handed out as the daemon's own interface.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override {
        // Without a session manager the request falls through to the base class, so ItcGLOS is
        // offered only between a successful Configure and the next Clear.
        if (iid == ItcGLOS::IID && FGlos) {
            // The caller receives its own reference, counted on the session manager and not on the
            // daemon.
            FGlos->_AddRef();
            *obj = static_cast<ItcGLOS*>(FGlos.get());
            return Rtl::S_OK;
        }
        return Rtl::TInterfacedObject::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() override { return Rtl::TInterfacedObject::_AddRef(); }
    std::int32_t _Release() override { return Rtl::TInterfacedObject::_Release(); }

    bool GetAllowNewConnections() override { return FAllow; }
    void SetAllowNewConnections(bool allow) override { FAllow = allow; }
    std::string GetConfiguration() override { return FConfiguration; }
    std::int32_t GetUserCount() override {
        // Before a successful Configure there are no sessions to count.
        if (!FGlos) return 0;
        BaseRuntime::TtcStringArray sessions, values, names;
        Intf<ItcError> status =
            FGlos->GetAdministration()->FetchCookieOfAllSessions("Connection.Binding.PeerIP", sessions, values, names);
        // A failed query is raised as an exception, so that callers cannot mistake it for zero
        // users.
        if (status && status->GetSeverity() >= BaseRuntime::esError) throw BaseRuntime::EtcError(status.get());
        return sessions.Length();
    }
    bool IsConfigured() override { return FConfigured; }
    bool IsRunning() override { return FRunning; }

    void Configure(const std::string& text, Intf<ItcError>& status) override {
        // Clearing first means that a refused text leaves the daemon unconfigured, not running on
        // the old settings.
        Clear();
        Intf<BaseRuntime::IxmlRoot> root = BaseRuntime::CoxmlRoot::CreateInstance(text, true);
        status = root->GetError();
        if (!status || status->GetSeverity() >= BaseRuntime::esWarning) {
            if (status) haldError::LogError(E_HALD_BadConfiguration, status->GetMessage());
            return;
        }
        auto ripper = root->GetRipper();
        static const std::string portPath[] = {"HalvernDaemon", "command", "tcpip", "port"};
        std::string portText;
        // A missing port reads as "-1", which is numeric and therefore fails the range check
        // below.
        ripper->RipAsString(portPath, portText, "-1");
        std::int32_t port = Rtl::StrToIntDef(portText, -2);
        // Text that is not a number gives -2 and is looked up as a TCP service name.
        if (port == -2) port = BaseRuntime::tcSystem::GetServiceByName(portText, BaseRuntime::spTCP);
        if (port < 0 || port > 65535) {
            status = haldError::LogError(E_HALD_BadConfiguration, "Invalid command port number.");
            Clear();
            return;
        }
        static const std::string initPath[] = {"HalvernDaemon", "xdmInit"};
        Intf<BaseRuntime::IxmlReader> init;
        ripper->RipNode(initPath, init);
        FStore = CotcXDM::CreateInstance(init && init->GetIsValid() ? init->GetXML() : std::string());
        Intf<ItcError> storeStatus = FStore->Status();
        // A missing status counts as failure, and so does a warning.
        if (!storeStatus || storeStatus->GetSeverity() >= BaseRuntime::esWarning) {
            status = storeStatus;
            Clear();
            return;
        }
        // The session manager works on the store, so it is created after the store has reported
        // success.
        FGlos = CotcGLOS::CreateInstance(FStore.get());
        FConfiguration = text;
        FConfigured = true;
        status = CohaldError::CreateInstance(S_HALD_DaemonConfigured);
    }

    void Start() override {
        if (FRunning) return;
        // Start has no result: the refusal is logged, and callers see it from IsRunning staying
        // false.
        if (!FConfigured) {
            haldError::LogError(E_HALD_NotConfigured, "Failed to start daemon: Command server not configured.");
            return;
        }
        FRunning = true;
        haldError::LogError(I_HALD_DaemonStarted);
    }

    void Stop() override {
        if (!FRunning) return;
        FRunning = false;
        haldError::LogError(I_HALD_DaemonStopped);
    }

private:
    void Clear() {
        FRunning = false;
        FConfigured = false;
        FConfiguration.clear();
        // The sessions end before the store closes.
        FGlos = nullptr;
        FStore = nullptr;
    }

    bool FAllow = true;
    bool FConfigured = false;
    bool FRunning = false;
    std::string FConfiguration;
    Intf<ItcXDMService> FStore;
    Intf<ItcGLOS> FGlos;
};

} // namespace

Intf<ItcHalvernDaemon> CoHalvernDaemonPending::CreateInstance() {
    return Intf<ItcHalvernDaemon>(Rtl::New<TtcHalvernDaemonPending>());
}

} // namespace Vantor4
