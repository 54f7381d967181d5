/*
 * Carries the per-series rules of a carousel instrument: how its series is recognized over the
 * port, which defaults it starts with and which helper objects it gets. IdentifySeries tries the
 * byte sequences on an open port and returns a sub-class name; the sub-class objects compare their
 * own name to choose a PIC processor. Run threads come from a shared factory pointer that must be
 * set before the first run. Smaller helpers turn communication bytes into text and back, and the
 * registrations at the end make the classes known by name.
 */
#include "instrument/carousel/impTNSubClasses.h"
#include "instrument/carousel/impTNInstrError.h"
#include "instrument/carousel/impTNProcessors.h"
#include "model/intDUDuvModelSvc.h"

#include "instrument/carousel/TNClock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace TNModel {

using DeviceModel::intZDInstrument::EInstrument;
using DeviceModel::intZDInstrument::IEMInstrument;
using DeviceModel::intZDInstrument::IEMInstrumentSubClass;
using Rtl::Intf;

std::atomic<bool> DebugAssumeCurrentSubClassIsCorrect{false};
std::atomic<bool> DebugUseQuickConnect{false};
// Null until a factory is stored here; CreateRunThread throws as long as it is.
std::atomic<TTNRunThreadFactory> TNRunThreadClass{nullptr};

// ---- Sub-classes

void TTNInstrumentSubClass::Constructed() {
    // The inherited setup runs first so that the values below stay in force. Derived classes
    // follow the same order: they call this and then change single defaults.
    TEMInstrumentSubClass::Constructed();
    FDefLEDMeasure = 0;
    FDefLEDWarmup = 1;
    FDefMoveCarousel = true;
    FHasLidLock = true;
    FMoveCarouselIsReadOnly = true;
    FUseLEDWarmup = false;
    FErrorHandler = CreateErrorHandler();
}

BaseRuntime::TQblThread* TTNInstrumentSubClass::CreateRunThread(Rtl::IInterface* runAccess) {
    // Loaded once, so the pointer that is checked is also the one that is called.
    const TTNRunThreadFactory factory = TNRunThreadClass.load();
    if (!factory) throw Rtl::EAssertionFailed("TNRunThreadClass has not been assigned!");
    return factory(true, runAccess);
}

Intf<ITNErrorHandler> TTNInstrumentSubClass::CreateErrorHandler() {
    return Intf<ITNErrorHandler>(static_cast<ITNErrorHandler*>(Rtl::New<TTNErrorHandler>()));
}

namespace {
// Returns the exception instead of throwing it, so the throw stands at the caller; the number
// tells which class rejected the name.
EInstrument UnhandledSubClass(const std::string& name, std::int32_t number) {
    return EInstrument(BaseRuntime::NelkoFmt, "Unhandled instrument subclass identified: \"%s\"!", {name}, number, BaseRuntime::NelkoES_Warning);
}
} // namespace

Intf<ITNPicProcessor> TTNInstrumentSubClass::CreatePicProcessor(ITNInstrument* aInstrument) {
    const std::string name = GetName();
    // The namespace must be spelled out, since the plain name would find this method instead of
    // the free function. Names are compared exactly, including case.
    if (name == "TN 1.1") return TNModel::CreatePicProcessor(aInstrument, ser11);
    if (name == "TN 1.2") return TNModel::CreatePicProcessor(aInstrument, ser12);
    throw UnhandledSubClass(name, 9206);
}

std::int32_t TTNInstrumentSubClass::GetDetectionWaveLengths(std::int32_t) { return GetChannels(); }

void TTN11InstrumentSubClass::Constructed() {
    TTNInstrumentSubClass::Constructed();
    FMoveCarouselIsReadOnly = false;
}

void TTN13InstrumentSubClass::Constructed() {
    TTNInstrumentSubClass::Constructed();
    FDefLEDMeasure = 1;
    FUseLEDWarmup = true;
}

Intf<ITNErrorHandler> TTN13InstrumentSubClass::CreateErrorHandler() {
    return Intf<ITNErrorHandler>(static_cast<ITNErrorHandler*>(Rtl::New<TTN13ErrorHandler>()));
}

Intf<ITNPicProcessor> TTN13InstrumentSubClass::CreatePicProcessor(ITNInstrument* aInstrument) {
    const std::string name = GetName();
    if (name == "TN 1.3") return TNModel::CreatePicProcessor(aInstrument, ser13);
    if (name == "TN PT2") return TNModel::CreatePicProcessor(aInstrument, serPT2);
    throw UnhandledSubClass(name, 9207);
}

// Depends on the LED measure setting, unlike the base version, which ignores it: 3 gives 12
// wavelengths, 0, 1, 2 and 4 give 6. Any other value gives 0, not an error.
std::int32_t TTN13InstrumentSubClass::GetDetectionWaveLengths(std::int32_t aLEDMeasure) {
    switch (aLEDMeasure) {
    case 0: case 1: case 2: case 4: return 6;
    case 3: return 12;
    default: return 0;
    }
}

void TTN130SeriesInstrSubClass::Constructed() {
    TTN13InstrumentSubClass::Constructed();
    FDefLEDMeasure = 1;
    // Has to follow the inherited call, which switches the warm-up on.
    FUseLEDWarmup = false;
}

Intf<ITNPicProcessor> TTN130SeriesInstrSubClass::CreatePicProcessor(ITNInstrument* aInstrument) {
    // One processor kind serves the whole series, so the name is not checked here.
    return TNModel::CreatePicProcessor(aInstrument, ser130S);
}

// ---- Detector and carousel

Intf<IEMInstrument> TTNInstrumentDetector::CreateInstrumentObject() {
    Intf<BaseModel::IEMRoot> object = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, std::string());
    return Rtl::Supports<IEMInstrument>(object);
}

bool TTNInstrumentDetector::SupportsSubClass(IEMInstrumentSubClass* aSubClass) {
    return aSubClass && Rtl::Supports<ITNInstrumentSubClass>(aSubClass);
}

void TTNCarousel::Constructed() {
    TEMSampleContainer::Constructed();
    SetSamplePositionCount(32);
}

// ---- Rules of the connection

const char* const TNLoaderBanner = "\r\nDS5000 LOADER VERSION 2.3  COPYRIGHT (C) 1988,1990 DALLAS SEMICONDUCTOR\r\n> ";

// The order counts, because IdentifySeries stops at the first sequence that is answered. The
// pauses are nominal milliseconds: "TN 1.1" waits three times 300, 900 in total, before its
// carriage return.
const std::vector<TTNIdentSequence>& TNIdentSequences() {
    static const std::vector<TTNIdentSequence> sequences = {
        {"TN 1.1", {{{0x12, 0x12, 0x12, 0x12}, 300}, {{0x17, 0x17, 0x17, 0x17}, 300}, {{0x14, 0x14, 0x14, 0x14}, 300},
                    {{'\r'}, 0}}},
        {"TN 1.2", {{{0xD8}, 0}, {{0x14}, 0}, {{'\r'}, 0}}},
        {"TN 1.3", {{{0xDB}, 0}, {{0x14}, 0}, {{'\r'}, 0}}},
        {"TN 1.3 0S", {{{0xDC}, 0}, {{0x14}, 0}, {{'\r'}, 0}}},
    };
    return sequences;
}

bool IsLoaderAnswer(const std::string& aText) {
    const auto first = aText.find("\r\n");
    if (first == std::string::npos) return false;
    return aText.find("\r\n", first + 2) != std::string::npos;
}

std::string IdentifySeries(ITNCommandEnvironment* aEnv) {
    // A missing environment is treated like a missing port and ends in the assertion below.
    Intf<DeviceModel::IIOPort> port = aEnv ? aEnv->GetIOPort() : nullptr;
    if (!port || !port->GetIsOpen())
        throw Rtl::EAssertionFailed("The IOPort must be assigned and open before calling IdentifyInstrumentSubClass!");
    auto strategy = Rtl::As<DeviceModel::IExpectedReturnStrategy>(port->CreateWriteStrategy("ExpectReturn", 500));
    strategy->SetExpected(TNLoaderBanner);
    strategy->SetIgnoreTimeOuts(true);
    for (const TTNIdentSequence& sequence : TNIdentSequences()) {
        for (const TTNIdentStep& step : sequence.Steps) {
            aEnv->Write(TByteList(step.Bytes.begin(), step.Bytes.end()));
            if (step.PauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(TNClock::Ms(step.PauseMs)));
        }
        // Only this closing write carries the strategy, so the series is judged by what it
        // returns, not by replies to the steps before. Without a loader answer the next series is
        // tried.
        aEnv->Write(std::uint8_t(0x03), strategy.get());
        if (IsLoaderAnswer(strategy->GetReturnedValue())) return sequence.SubClassName;
    }
    throw DeviceModel::intZDInstrument::EUnableToIdentifySubclass(
        BaseRuntime::NelkoFmt, "Unable to identify the Thermion instrument's subclass!", {}, 9205,
        BaseRuntime::NelkoES_Warning);
}

// A read-only setting overrides the stored value with the sub-class default. Without a sub-class
// the stored value stands.
bool EffectiveMoveCarousel(ITNInstrumentSubClass* aSubClass, bool aStored) {
    if (aSubClass && aSubClass->GetMoveCarouselIsReadOnly()) return aSubClass->GetDefMoveCarousel();
    return aStored;
}

std::string GarbageText(double aTime, std::uint8_t aByte) {
    // The fraction of the time is the time of day: 0.5 becomes 43200000 ms and prints as
    // 12:00:00.000.
    const double day = aTime - std::floor(aTime);
    long long ms = std::llround(day * 86400000.0);
    // Rounding just before midnight can reach a full day, which would print as 24:00:00.000; it is
    // held at 23:59:59.999.
    if (ms >= 86400000LL) ms = 86399999LL;
    char clock[40];
    std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    std::string shown;
    // Control bytes and 0x7F are left out as characters and appear only as numbers: 0x41 ends in
    // "A" 65 $41, 0x0D just in 13 $d.
    if (aByte >= 0x20 && aByte != 0x7F) shown = std::string("\"") + static_cast<char>(aByte) + "\"";
    char tail[32];
    std::snprintf(tail, sizeof tail, " %d $%x", aByte, aByte);
    return std::string(clock) + ">Garbage: " + shown + tail;
}

// Two upper-case digits per byte, high half first and without separators, so 0x0A becomes 0A.
// CommDataFromHex reads this form back.
std::string CommDataToHex(const std::vector<std::uint8_t>& aData) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(aData.size() * 2);
    for (std::uint8_t b : aData) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

namespace {
// Accepts both cases; -1 marks a character that is no hexadecimal digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
} // namespace

std::vector<std::uint8_t> CommDataFromHex(const std::string& aText) {
    std::vector<std::uint8_t> data(aText.size() / 2);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const int hi = HexDigit(aText[2 * i]);
        const int lo = HexDigit(aText[2 * i + 1]);
        // One bad digit rejects the whole text with the offending pair in the message, so no
        // partial data is returned. For a good pair such as 1F the result is 1 * 16 + 15 = 31.
        if (hi < 0 || lo < 0)
            throw Rtl::EConvertError("'" + aText.substr(2 * i, 2) + "' is not a valid hexadecimal byte");
        data[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return data;
}

TProcType ProcTypeOfName(const std::string& aName) {
    if (aName == "Step") return ptSTEP;
    if (aName == "Temp") return ptTEMP;
    if (aName == "Photo") return ptPHOTOMETER;
    // Every other name, the empty one included, counts as PIC.
    return ptPIC;
}

} // namespace TNModel

namespace {
// Stored instruments and the instrument manager's list name these classes.
const Rtl::TClassRegistrar RegisterSubClass(TNModel::TTNInstrumentSubClass::StaticClass());
// Each class needs a registrar of its own; they run during static initialization, without a call
// from elsewhere.
const Rtl::TClassRegistrar RegisterSubClass11(TNModel::TTN11InstrumentSubClass::StaticClass());
const Rtl::TClassRegistrar RegisterSubClass13(TNModel::TTN13InstrumentSubClass::StaticClass());
const Rtl::TClassRegistrar RegisterSubClass130S(TNModel::TTN130SeriesInstrSubClass::StaticClass());
const Rtl::TClassRegistrar RegisterDetector(TNModel::TTNInstrumentDetector::StaticClass());
const Rtl::TClassRegistrar RegisterCarousel(TNModel::TTNCarousel::StaticClass());
} // namespace
