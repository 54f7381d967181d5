/*
 * Ties the lifetime of the memory monitor window to a service. Start-up creates the window,
 * connects it to the monitor found by its interface and shows it; once the services are loaded,
 * the login and logout articles are subscribed to. Their handlers wrap the window in a form
 * adapter and pass it to the form-property manager. Shut-down undoes this in reverse, with
 * FPublisher and FWindow set to null as they are given up.
 */
#include "addons/memorywatch/impMemMonitorGUIservice.h"

#include "addons/memorywatch/fMemoryMonitor.h"
#include "addons/memorywatch/intMemMonitor.h"

#include "app/ZDFormAdapters.h"
#include "foundation/framework/security/intQAAS.h"
#include "model/impAppProperty.h"

#include <utility>

namespace MemoryWatch {

using namespace BaseRuntime;
using Rtl::Intf;

namespace {
const Rtl::TClassAliasRegistrar RegisterGUIService(TMemoryMonitorGUIService::StaticClass(),
                                                   "ApplicationMemoryMonitorGUI");
} // namespace

// Covers a start-up that raised after the window was made; after a normal shut-down FWindow is
// null and nothing happens.
TMemoryMonitorGUIService::~TMemoryMonitorGUIService() { FreeWindow(); }

Intf<IMemoryMonitor> TMemoryMonitorGUIService::GetMemoryMonitor() {
    return Rtl::Supports<IMemoryMonitor>(Nelko()->GetServiceManager()->FindService(IMemoryMonitor::IID));
}

void TMemoryMonitorGUIService::DoStartup() {
    TService::DoStartup();
    // Made before the monitor is looked up: if that raises, Show is not reached and the destructor
    // frees the hidden window.
    FWindow = Rtl::New<TfrmMemoryMonitor>(nullptr);
    Intf<IMemoryMonitor> monitor = GetMemoryMonitor();
    FWindow->SetMemoryMonitor(monitor.get());
    FWindow->Show();
}

void TMemoryMonitorGUIService::DoAllServicesLoaded() {
    TService::DoAllServicesLoaded();
    Intf<IPublisher> publisher = GetPublisher();
    // Without a publisher the window still works, but its placement is neither restored nor
    // stored.
    if (!publisher) return;
    // Kept so that DoShutdown unsubscribes from the publisher that was subscribed to.
    FPublisher = publisher;
    publisher->Subscribe(QAASAuthor, ART_QAAS_AFTER_LOGIN,
                         TArticleHandler::Bind<&TMemoryMonitorGUIService::HandleAfterLoginArticles>(this));
    publisher->Subscribe(QAASAuthor, ART_QAAS_BEFORE_LOGOUT,
                         TArticleHandler::Bind<&TMemoryMonitorGUIService::HandleBeforeLogoutArticles>(this));
}

void TMemoryMonitorGUIService::HandleAfterLoginArticles(IPubArticle*) {
    if (!FWindow) return;
    // The adapter lives on the stack for the length of this call; it does not replace FWindow as
    // the holder of the window.
    BaseAppViews::TUiKitForm form(FWindow);
    BaseModel::intFormProperties::FormPropertyMgr()->RestoreForm(&form);
}

void TMemoryMonitorGUIService::HandleBeforeLogoutArticles(IPubArticle*) {
    if (!FWindow) return;
    BaseAppViews::TUiKitForm form(FWindow);
    BaseModel::intFormProperties::FormPropertyMgr()->SaveForm(&form);
}

void TMemoryMonitorGUIService::DoShutdown() {
    TService::DoShutdown();
    // The publisher must not call a service that has gone.
    if (Intf<IPublisher> publisher = std::exchange(FPublisher, nullptr)) {
        // Binds the same method and object as the subscription did, so that the two handlers
        // match.
        publisher->Unsubscribe(QAASAuthor, ART_QAAS_AFTER_LOGIN,
                               TArticleHandler::Bind<&TMemoryMonitorGUIService::HandleAfterLoginArticles>(this));
        publisher->Unsubscribe(QAASAuthor, ART_QAAS_BEFORE_LOGOUT,
                               TArticleHandler::Bind<&TMemoryMonitorGUIService::HandleBeforeLogoutArticles>(this));
    }
    // Comes after the unsubscribing, so no article arrives while the window is being freed.
    FreeWindow();
}

void TMemoryMonitorGUIService::FreeWindow() {
    // Freed at once rather than after the pending window messages: the package may be unloaded right after its
    // shut-down, and nothing of the window may run then. Freeing detaches it from the monitor.
    if (TfrmMemoryMonitor* window = std::exchange(FWindow, nullptr)) window->Free();
}

} // namespace MemoryWatch
