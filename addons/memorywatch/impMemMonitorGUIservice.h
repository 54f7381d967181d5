#pragma once
// The memory monitor window's service ("ApplicationMemoryMonitorGUI"): the window opens at start-up, listens to
// the memory monitor service (which must be loaded before it) and goes at shut-down; its placement is restored
// after a login and stored before a logout through the form-property manager.

#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/services/uService.h"

namespace MemoryWatch {

struct IMemoryMonitor;
class TfrmMemoryMonitor;

class TMemoryMonitorGUIService : public BaseRuntime::TService {
    TN_CLASS(TMemoryMonitorGUIService, BaseRuntime::TService)
public:
    TMemoryMonitorGUIService() = default;
    ~TMemoryMonitorGUIService() override;

    // The loaded service that offers IMemoryMonitor; the service manager's "not found" error without one.
    Rtl::Intf<IMemoryMonitor> GetMemoryMonitor();
    TfrmMemoryMonitor* Window() const { return FWindow; }

    void HandleAfterLoginArticles(BaseRuntime::IPubArticle* article);
    void HandleBeforeLogoutArticles(BaseRuntime::IPubArticle* article);

protected:
    void DoStartup() override;
    void DoAllServicesLoaded() override;
    void DoShutdown() override;

private:
    void FreeWindow();
    TfrmMemoryMonitor* FWindow = nullptr;
    Rtl::Intf<BaseRuntime::IPublisher> FPublisher;
};

} // namespace MemoryWatch
