/*
 * Puts two inner publishers behind one service. AfterConstruction creates both, and QueryInterface
 * passes requests for their two interfaces on to them, so a caller then holds the inner object and
 * not the service. What the newer one reports goes to the controller's error handler.
 */
#include "foundation/framework/services/sPublisher.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "platform/rtl/Variant.h"

namespace BaseRuntime {

using namespace Rtl;

namespace {
TClassAliasRegistrar regPublisherService(TPublisherService::StaticClass(), "Publisher");
} // namespace

TPublisherService::~TPublisherService() {
    // The event is bound to this object, and callers can hold the inner publisher after the
    // service is gone; a later report would then call into a destroyed object.
    if (FPublisher) FPublisher->SetOnReportedException(nullptr);
}

void TPublisherService::AfterConstruction() {
    FPublisher1 = Intf<IPublisher1>(static_cast<IPublisher1*>(New<TPublisher1>()));
    FPublisher = CreatePublisher();
    FPublisher->SetOnReportedException(
        TReportedExceptionEvent::Bind<&TPublisherService::HandleReportedException>(this));
    FVersionDate = EncodeDate(2002, 5, 28);
    FVersionDescription = "Nelko Publisher";
    FVersionNumber = "1.5.0.0";
    FPackageName = "svcPublisher15";
    TService::AfterConstruction();
}

HRESULT TPublisherService::QueryInterface(const TGUID& iid, void** obj) {
    if (iid == IPublisher::IID && FPublisher) return FPublisher->QueryInterface(iid, obj);
    if (iid == IPublisher1::IID && FPublisher1) return FPublisher1->QueryInterface(iid, obj);
    return TService::QueryInterface(iid, obj);
}

void TPublisherService::HandleReportedException(const std::exception_ptr& e) {
    // Without an error handler in the controller the report is dropped.
    if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) handler->ExceptionOccured(100, NelkoES_Unknown, e, 0);
}

} // namespace BaseRuntime
