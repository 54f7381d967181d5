#pragma once
// The publisher service (class alias "Publisher"): the publisher the whole system reaches through the
// controller, and the older name-only publisher beside it. Exceptions raised by subscribers go to the error
// handler, and delivery goes on.

#include "foundation/framework/services/intPublisher.h"
#include "foundation/framework/services/uService.h"

namespace BaseRuntime {

class TPublisherService : public TService {
    TN_CLASS(TPublisherService, TService)
public:
    TPublisherService() = default;
    ~TPublisherService() override;

    void AfterConstruction() override;
    // IPublisher and IPublisher1 are those of the two inner publishers.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;

private:
    void HandleReportedException(const std::exception_ptr& e);

    Rtl::Intf<IPublisher> FPublisher;
    Rtl::Intf<IPublisher1> FPublisher1;
};

} // namespace BaseRuntime
