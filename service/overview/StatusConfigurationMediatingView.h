#pragma once
// Unit StatusConfigurationMediatingView: keeps the configuration page's address and versions current from the
// instrument status service's notifications, which its mediator delivers on the main loop.

#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/mediators/Subject.h"

#include <memory>
#include <string>

namespace DeviceOverview {

class TFraInstrumentConfiguration;

class TStatusConfigurationMediatingView : public Rtl::TObject {
    TN_CLASS(TStatusConfigurationMediatingView, Rtl::TObject)
public:
    explicit TStatusConfigurationMediatingView(TFraInstrumentConfiguration* frame);
    ~TStatusConfigurationMediatingView() override;
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value);
    bool HasService() const { return FInstrumentStatusBOService != nullptr; }

private:
    TFraInstrumentConfiguration* FFrame;
    std::unique_ptr<MediatorKit::TModelGUIMediator> FMediator;
    MediatorKit::TObserverItem* FObserver = nullptr;
    std::unique_ptr<ServiceDefinitions::TInstrumentStatusBOServiceInterface> FInstrumentStatusBOService;
};

} // namespace DeviceOverview
