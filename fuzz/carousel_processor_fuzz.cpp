// The carousel processors' reply decoding and the firmware checks on arbitrary bytes. The first byte picks:
//   0-4  the rest is what the line brings (read whole by the carousel line's frame reader); every frame it makes
//        goes through every decoder of the step and the temperature processor of the series the byte names
//        (1.1, 1.2, 1.3, PT2, 130S): measurements, calibration, search results, segments, lid, overheat,
//        measurement parameters, serial numbers;
//   5    an Intel HEX image for a processor's ROM loader: checked, and when sound turned into memory and summed;
//   6    a stored firmware component (its length and image), read and written back the same;
//   7    the line's number coding and the processor clock's reply on the raw bytes.

#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNFirmware.h"
#include "instrument/carousel/impTNInstrError.h"
#include "instrument/carousel/impTNProcessors.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace TNModel;
using Rtl::Intf;

namespace {

// The first input byte picks a path for the rest. On the processor paths ReadFrames cuts the bytes
// into frames, this handler collects them, and DecodeAll gives each one to a step and a
// temperature processor. The remaining paths exercise a firmware image, a stored component or the
// number coding directly. A Rtl::Exception counts as a refusal where it is caught, while a broken
// promise, such as a round trip that changes its value, aborts.
struct TCollector : Rtl::TInterfacedObject, IProtocolHandler {
    TN_CLASS(TCollector, Rtl::TInterfacedObject, IProtocolHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Dispatch(ITNReturnProtocol* aProtocol, bool& aHandled, bool&) override {
        // Frames past the 64th are dropped but still marked handled, which bounds the decoding
        // work one input can cause.
        if (Frames.size() < 64) Frames.emplace_back(aProtocol);
        aHandled = true;
    }
    std::vector<Intf<ITNReturnProtocol>> Frames;
};

// All bytes are queued up front, so nothing arrives later to complete a frame the input leaves
// unfinished.
std::vector<Intf<ITNReturnProtocol>> ReadFrames(const std::uint8_t* data, std::size_t size) {
    static const Intf<ITNErrorHandler> errors(static_cast<ITNErrorHandler*>(Rtl::New<TTN13ErrorHandler>()));
    auto reader = Rtl::As<ITNProtocolMsgHandler>(DeviceModel::IOPortFactory->CreateMessageHandler(MH_TN_PROTOCOL));
    reader->SetErrorHandler(errors.get());
    auto* collector = Rtl::New<TCollector>();
    Intf<IProtocolHandler> handler(static_cast<IProtocolHandler*>(collector));
    reader->AddProtocolHandler(handler.get());
    std::vector<std::uint8_t> queue(data, data + size);
    // True while the reader is inside a frame, so that CanHandleData is asked only where a frame
    // could start and never about bytes in the middle of one.
    bool current = false;
    while (!queue.empty()) {
        if (!current) {
            if (!reader->CanHandleData(queue.data(), int(queue.size()))) {
                // Dropping a single byte, not the whole queue, still finds a frame that starts at
                // the next byte.
                queue.erase(queue.begin());
                continue;
            }
            current = true;
        }
        bool done = false, rollback = false;
        int used = 0;
        reader->ProcessData(queue.data(), int(queue.size()), done, used, rollback);
        // Checked before the erase, which would be undefined with a count outside the queue.
        if (used < 0 || std::size_t(used) > queue.size()) std::abort();
        queue.erase(queue.begin(), queue.begin() + used);
        if (done) current = false;
        else if (used == 0) break;
    }
    return std::move(collector->Frames);
}

// Each frame goes to every decoder below whatever command it answers, so decoders also meet
// replies that were never meant for them.
template <class Step, class Temp>
void DecodeAll(const std::vector<Intf<ITNReturnProtocol>>& frames) {
    Intf<ITNStepProcessor> step(static_cast<ITNStepProcessor*>(Rtl::New<Step>(nullptr, nullptr)));
    Intf<ITNTempProcessor> temp(static_cast<ITNTempProcessor*>(Rtl::New<Temp>(nullptr, nullptr)));
    const TTNGainArray standard(3, 100), calibrated(3, 120);
    // Wrapping the calls one by one keeps a refusal in one decoder from skipping those after it.
    auto guarded = [](auto&& call) {
        try {
            call();
        } catch (const Rtl::Exception&) {
            // Replies of the wrong length or with digits out of range refuse.
        }
    };
    for (const auto& f : frames) {
        ITNReturnProtocol* p = f.get();
        // The results start fresh for each frame but are shared by its decoders, so a later call
        // may be handed values an earlier one left.
        std::int32_t a = 0, b = 0, c = 0;
        double t = 0, o = 0, g = 0, d = 0;
        bool flag = false;
        std::uint32_t first = 0, second = 0;
        std::vector<double> fluors, gains;
        std::vector<bool> found;
        TTNGainArray gainsA, gainsB;
        guarded([&] { step->DecodeSampleMeasurement(p, a, t, b, fluors, gains, standard, calibrated); });
        guarded([&] { step->DecodeCalibrationReading(p, t, a, fluors); });
        guarded([&] { step->DecodeCalibrationValues(p, gainsA, gainsB); });
        guarded([&] { step->DecodeTemperatureProtocol(p, a, t); });
        guarded([&] { step->DecodeSampleSearchResult(p, a, flag); });
        guarded([&] { step->DecodeAllWaveLengthSearchResult(p, a, found); });
        guarded([&] { step->DecodeNextSegmentProtocol(p, a, b); });
        guarded([&] { step->DecodeOverheatPacket(p, flag); });
        guarded([&] { step->DecodeSerialNumberProtocol(p, first, second); });
        guarded([&] { temp->DecodeMeasurementParams(p, o, g, d); });
        guarded([&] { temp->DecodeTempMeasurement(p); });
        guarded([&] { temp->DecodeLidLockPacket(p, flag); });
        guarded([&] { temp->DecodeLidStatusPacket(p, flag); });
        (void)c;
    }
    step->Finalize();
    temp->Finalize();
}

// The two limits are tried independently: an image refused for 0x5FFF is still checked against
// 0x7FFF.
void Image(const std::vector<std::uint8_t>& bytes) {
    for (std::uint32_t last : {0x5FFFu, 0x7FFFu}) {
        try {
            CheckFirmwareImage(bytes, last, "fuzz.hex");
        } catch (const Rtl::Exception&) {
            continue;
        }
        // This stands outside the try because an image that passed the check must also convert; an
        // exception here ends the run.
        const std::vector<std::uint8_t> memory = FirmwareMemory(bytes, last);
        // The limit is the last address, not the size: 0x5FFF must give 0x6000 bytes.
        if (memory.size() != last + 1) std::abort();
        ChecksumText(LoaderChecksum(memory.data(), memory.size()));
    }
}

void Stored(const std::uint8_t* data, std::size_t size) {
    Rtl::TMemoryStream in;
    in.WriteBuffer(data, std::int64_t(size));
    in.SetPosition(0);
    TTNFirmware firmware;
    try {
        firmware.ReadData(&in);
    } catch (const Rtl::Exception&) {
        return; // a length beyond the stream
    }
    Rtl::TMemoryStream out;
    firmware.WriteData(&out);
    out.SetPosition(0);
    TTNFirmware again;
    // Not guarded, unlike the first read: whatever WriteData produced has to be readable.
    again.ReadData(&out);
    // Compares the two loaded images rather than the raw input, so input bytes the first read did
    // not take have no effect.
    if (again.StoredImage() != firmware.StoredImage()) std::abort();
}

void Numbers(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    // Steps through whole triples: 7 bytes give i = 0 and 3, and the last byte is left out.
    // Writing the test as i + 2 < size avoids the wrap that size - 2 would have on very short
    // input.
    for (std::size_t i = 0; i + 2 < size; i += 3) {
        try {
            const std::int32_t v = DecodeBase210(data[i], data[i + 1]);
            std::uint8_t hi = 0, lo = 0;
            EncodeBase210(v, hi, lo);
            // Only the value has to survive; hi and lo are not compared with the input bytes.
            if (DecodeBase210(hi, lo) != v) std::abort();
        } catch (const Rtl::Exception&) {
        }
        try {
            DecodeBase210L(data[i], data[i + 1], data[i + 2]);
        } catch (const Rtl::Exception&) {
        }
    }
    // The guard keeps the unsigned size - 4 from wrapping; 6 bytes pass 2.
    if (size >= 4) BytesToCardinal(bytes, std::int32_t(size - 4));
    try {
        ProcessorDataToDateTime(bytes);
    } catch (const Rtl::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The selector byte must exist before it is read. With a size of 1, n is 0 and the chosen path
    // runs on empty input.
    if (size == 0) return 0;
    const std::uint8_t* rest = data + 1;
    const std::size_t n = size - 1;
    // The remainder maps every byte value to a case, for example 13 to 5, the firmware image.
    switch (data[0] % 8) {
    case 0: DecodeAll<TTN11StepProcessor, TTN11TempProcessor>(ReadFrames(rest, n)); break;
    case 1: DecodeAll<TTN12StepProcessor, TTN12TempProcessor>(ReadFrames(rest, n)); break;
    case 2: DecodeAll<TTN13StepProcessor, TTN13TempProcessor>(ReadFrames(rest, n)); break;
    case 3: DecodeAll<TTNPT2StepProcessor, TTNPT2TempProcessor>(ReadFrames(rest, n)); break;
    case 4: DecodeAll<TTN130SStepProcessor, TTN130STempProcessor>(ReadFrames(rest, n)); break;
    case 5: Image(std::vector<std::uint8_t>(rest, rest + n)); break;
    case 6: Stored(rest, n); break;
    case 7: Numbers(rest, n); break;
    }
    return 0;
}
