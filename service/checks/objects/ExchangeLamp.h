#pragma once
// Unit ExchangeLamp: the exchange of the excitation lamp. The form shows the lamp's operation time and its
// original and current intensity from the instrument's counters before Start; Start switches the lamp on and asks
// whether the lamp was exchanged; a confirmed exchange is told to the instrument, which starts the counters of the
// new lamp, and the new values are shown. The verdict is the technician's answer; the intensities are only shown,
// in the warning scheme where they look wrong.

#include "service/checks/objects/CheckTimer.h"

#include "service/framework/definitions/InstrumentCountersBO.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace CheckObjects {

class TExchangeLamp : public TObjectCheck {
    TN_CLASS(TExchangeLamp, TObjectCheck)
public:
    // The least current intensity an instrument of the older generation accepts.
    static constexpr int kDefaultMinLampIntensity = 4500;
    // A current intensity this far above the original one means the original one is no longer right.
    static constexpr int kIntensityRise = 500;
    // The counters of the resource channel.
    static constexpr std::uint32_t kCountersMessage = 51;

    explicit TExchangeLamp(int checkNumber);
    ~TExchangeLamp() override;

    void InitCheck() override;
    void ExecuteCheck() override;

    // The lamp's state from the resource server.
    std::uint8_t GetState();
    static std::string GetStateAsString(int state);
    // The counter text of the resource channel into the check's counters.
    void GetLampCounters();
    // The lamp's operation time in whole hours.
    int GetOperationTime();
    // The original and the current intensity published, each judged.
    void UpdateAndCheckLampIntensity();

    int MinLampIntensity() const { return FMinLampIntensity.load(); }
    const ServiceDefinitions::TCounters* Counters() const { return FCounters.get(); }

private:
    struct TLampCounters {
        int OperationTime = 0, Original = 0, Current = 0;
    };
    // From the resource server's GetCounters on the newer generation, else from the counter text.
    TLampCounters LampCounters();

    std::atomic<int> FMinLampIntensity{0};
    std::unique_ptr<ServiceDefinitions::TCounters> FCounters;
};

} // namespace CheckObjects
