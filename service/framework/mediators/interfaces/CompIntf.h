#pragma once
// The abstract mediator component of the mediator packages: two operations that descendants would give meaning
// to. Nothing in the system derives from it or calls it; it is kept so that packages built against it load.

#include "platform/rtl/Classes.h"

namespace MediatorInterfaces {

class TMediatorIntf : public Rtl::TComponent {
    TN_CLASS(TMediatorIntf, Rtl::TComponent)
public:
    explicit TMediatorIntf(Rtl::TComponent* owner = nullptr);
    ~TMediatorIntf() override;
    virtual void Update() = 0;
    virtual void Notify() = 0;
};

} // namespace MediatorInterfaces
