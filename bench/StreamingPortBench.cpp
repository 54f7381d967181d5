// A simulated device streams acquisitions (envelopes of 2,318 bytes: 96 wells x 6 channels x 4 bytes of payload
// and the 14-byte header) through a virtual device port to a transmitter that assembles the envelopes; the main
// thread takes them with WaitForPacket. Paced at 50, 200 and 1,000 envelopes per second, and as fast as the
// consumer keeps up (at most 256 envelopes in flight). Counters: envelopes per second, this process's CPU use in
// percent of one core, and CPU microseconds per envelope.

#include "instrument/anyport/impDeviceLanguages.h"
#include "instrument/anyport/impVirtualDevice.h"
#include "instrument/xrl/impPortTransmitter.h"
#include "platform/core/Kernel.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <string>

namespace {

using namespace DeviceModel;

constexpr std::int32_t PayloadSize = 96 * 6 * 4;

double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Sends the envelopes that are due at each cycle of its thread (every millisecond).
class TStreamingDevice : public impVirtualDevice::TVirtualDevice {
    TN_CLASS(TStreamingDevice, impVirtualDevice::TVirtualDevice)
public:
    TStreamingDevice(const std::string& aName, int aRate)
        : impVirtualDevice::TVirtualDevice(aName), FRate(aRate), FSender(Rtl::New<impDeviceLanguages::TGPLanguage>()),
          FPayload(PayloadSize, 0x5A) {}
    ~TStreamingDevice() override { FSender->Free(); }
    void Start() {
        FStart = std::chrono::steady_clock::now();
        FStreaming.store(true);
    }
    void Stop() { FStreaming.store(false); }
    std::atomic<std::int64_t> Sent{0};
    std::atomic<std::int64_t> Consumed{0};

protected:
    void PerformWork() override {
        if (!FStreaming.load()) return;
        std::int64_t due;
        if (FRate > 0) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
            due = static_cast<std::int64_t>(seconds * FRate) - Sent.load();
        } else {
            due = 256 - (Sent.load() - Consumed.load());
        }
        auto gateway = GetGateway();
        for (std::int64_t i = 0; i < due; ++i) {
            FSender->SendPacket(gateway.get(), 1, FPayload, 7);
            ++Sent;
        }
    }

private:
    int FRate;
    impDeviceLanguages::TGPLanguage* FSender;
    intDataPacket::TByteDynArray FPayload;
    std::chrono::steady_clock::time_point FStart;
    std::atomic<bool> FStreaming{false};
};

void StreamEnvelopes(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const std::string name = "BenchDevice" + std::to_string(rate);
    auto* device = Rtl::New<TStreamingDevice>(name, rate);
    Rtl::Intf<intVirtualDevice::IVirtualDevice> deviceRef(device);
    deviceRef->SetWorkRate(1000);
    deviceRef->SetLanguage(&impDeviceLanguages::TGPLanguage::StaticClass());
    intVirtualDevice::AddKnownVirtualDevice(name, device);
    Rtl::Intf<intAnyPort::IStreamingPort> port(Rtl::New<impVirtualDevice::TVirtualDevicePort>("BenchPort"));
    port->SetConfig("DeviceName=" + name);
    port->Open();
    Rtl::Intf<intXRL::IPacketTransmitter> transmitter(Rtl::New<impPortTransmitter::TGPPortTransmitter>());
    transmitter->SetReadTimeout(5000);
    Rtl::Supports<intAnyPort::IPortAware>(transmitter)->SetPort(port.get());

    std::int64_t bytes = 0;
    const double cpu0 = CpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    device->Start();
    for (auto _ : state) {
        auto packet = Rtl::Supports<impDeviceLanguages::IGPPacket>(transmitter->WaitForPacket());
        bytes += static_cast<std::int64_t>(packet->GetData().size()) + impDeviceLanguages::GPEnvelopeHeaderSize;
        ++device->Consumed;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = CpuSeconds() - cpu0;
    device->Stop();
    const double packets = static_cast<double>(state.iterations());
    state.counters["envelopes_per_s"] = packets / wall;
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    state.counters["cpu_us_per_envelope"] = 1e6 * cpu / packets;
    state.SetBytesProcessed(bytes);

    Rtl::Supports<intAnyPort::IPortAware>(transmitter)->SetPort(nullptr);
    port->Close();
    intVirtualDevice::RemoveKnownVirtualDevice(name);
    deviceRef->PowerOff();
}

// Each run lasts about three seconds.
BENCHMARK(StreamEnvelopes)->Arg(50)->Iterations(150)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StreamEnvelopes)->Arg(200)->Iterations(600)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StreamEnvelopes)->Arg(1000)->Iterations(3000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StreamEnvelopes)->Arg(0)->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
