// Test package: a service that listens to the announcements and publishes an article of its own, one whose start
// fails, and one whose shut-down fails.

#include "foundation/framework/services/tests/packages/TestJournal.h"
#include "foundation/framework/services/uService.h"

using namespace BaseRuntime;
using TestPackages::Journal;

namespace {

// Subscribes while starting and unsubscribes while shutting down, so it hears announcements only
// between these two steps.
class TBetaService : public TService {
    TN_CLASS(TBetaService, TService)
public:
    ~TBetaService() override { Journal(GetServiceName() + ".Destroy"); }

protected:
    void DoStartup() override {
        Journal(GetServiceName() + ".DoStartup");
        // The publisher may be absent; the service then starts without a subscription.
        if (Rtl::Intf<IPublisher> publisher = GetPublisher())
            publisher->Subscribe("ServiceManager", "ART_SVC_ANNOUNCEMENT",
                                 TArticleHandler::Bind<&TBetaService::HandleAnnouncement>(this));
    }
    // Runs before TService marks the service as loaded, so subscribers to this article still find
    // it in the started state.
    void DoLoaded() override {
        Journal(GetServiceName() + ".DoLoaded");
        if (Rtl::Intf<IPublisher> publisher = GetPublisher()) publisher->PublishSimple("Beta", "BetaLoaded");
    }
    void DoAllServicesLoaded() override { Journal(GetServiceName() + ".DoAllServicesLoaded"); }
    void DoUnloading() override { Journal(GetServiceName() + ".DoUnloading"); }
    // The handler is bound to this object, so the subscription has to end before the object goes.
    // Publisher, article name and handler match those given in DoStartup.
    void DoShutdown() override {
        Journal(GetServiceName() + ".DoShutdown");
        if (Rtl::Intf<IPublisher> publisher = GetPublisher())
            publisher->Unsubscribe("ServiceManager", "ART_SVC_ANNOUNCEMENT",
                                   TArticleHandler::Bind<&TBetaService::HandleAnnouncement>(this));
    }

private:
    void HandleAnnouncement(IPubArticle* article) {
        Rtl::Intf<IServiceLoadedArticle> a = Rtl::Supports<IServiceLoadedArticle>(article);
        // Articles that do not carry a service are ignored.
        if (!a) return;
        // For example "Beta saw Alpha loaded".
        Journal(GetServiceName() + " saw " + a->GetService()->GetServiceName() +
                (a->GetLoaded() ? " loaded" : " unloaded"));
    }
};

class TBetaFailingService : public TService {
    TN_CLASS(TBetaFailingService, TService)
protected:
    // The exception leaves StartUp before the state is set, so the service stays stopped. Number
    // and severity are given explicitly, so a test can recognise them in a report.
    void DoStartup() override { throw ENelkoException("Beta cannot start", 4711, NelkoES_Error); }
};

class TBetaBadShutdownService : public TService {
    TN_CLASS(TBetaBadShutdownService, TService)
protected:
    // Shutdown adds the service's name and class to this text and still marks the service as
    // stopped.
    void DoShutdown() override { throw Rtl::Exception("shutdown failed"); }
};

Rtl::TClassAliasRegistrar regBeta(TBetaService::StaticClass(), "Beta");
Rtl::TClassAliasRegistrar regBetaFailing(TBetaFailingService::StaticClass(), "BetaFailing");
Rtl::TClassAliasRegistrar regBetaBadShutdown(TBetaBadShutdownService::StaticClass(), "BetaBadShutdown");

} // namespace
