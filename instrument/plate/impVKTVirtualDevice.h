#pragma once
// The plate family's simulated device over the instrument model's virtual device, with two settings of its own.

#include "instrument/anyport/impVirtualDevice.h"

namespace VKTModel::impVKTVirtualDevice {

struct IVKTVDcontroller : Rtl::IInterface {
    TN_INTERFACE(IVKTVDcontroller, "{5B0E7C1E-6F0A-4C77-9E1B-2A8C6D3F4E51}");
    virtual std::int32_t GetSpeed() = 0;
    virtual std::int32_t GetAirTemperature() = 0;
    virtual void SetAirTemperature(std::int32_t value) = 0;
    virtual void SetSpeed(std::int32_t value) = 0;
};

// The simulated-device operations of the base, under the family's name.
struct IVKTVirtualDevice : virtual DeviceModel::intVirtualDevice::IVirtualDevice {
    TN_INTERFACE(IVKTVirtualDevice, "{9D4C2A7B-31E8-4F6D-8B5A-0C1E2F3A4B6C}");
};

class TVKTVirtualDevice : public DeviceModel::impVirtualDevice::TVirtualDevice,
                          public IVKTVDcontroller,
                          public virtual IVKTVirtualDevice {
    TN_CLASS(TVKTVirtualDevice, DeviceModel::impVirtualDevice::TVirtualDevice, IVKTVDcontroller, IVKTVirtualDevice)
    TN_FORWARD_IINTERFACE(DeviceModel::impVirtualDevice::TVirtualDevice)
public:
    explicit TVKTVirtualDevice(const std::string& aName) : DeviceModel::impVirtualDevice::TVirtualDevice(aName) {}
    std::int32_t GetSpeed() override { return FSpeed.load(); }
    std::int32_t GetAirTemperature() override { return FAirTemperature.load(); }
    void SetAirTemperature(std::int32_t value) override { FAirTemperature.store(value); }
    void SetSpeed(std::int32_t value) override { FSpeed.store(value); }

private:
    std::atomic<std::int32_t> FSpeed{0};
    std::atomic<std::int32_t> FAirTemperature{0};
};

// The packet language of the simulated plate device: it takes no bytes (the queue stays as it is).
class TVKTPacketLanguage : public DeviceModel::intVirtualDevice::TDeviceLanguage {
    TN_CLASS(TVKTPacketLanguage, DeviceModel::intVirtualDevice::TDeviceLanguage)
public:
    TVKTPacketLanguage() = default;
    void ProcessInQueue(DeviceModel::intVirtualDevice::IVirtualDevice*, BaseRuntime::TByteQueue*) override {}
};

} // namespace VKTModel::impVKTVirtualDevice
