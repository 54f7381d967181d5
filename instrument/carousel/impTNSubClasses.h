#pragma once
// The carousel family's series: one persistent sub-class object per hardware series decides which PIC and
// processor models, which error table and which defaults an instrument of that series uses. Also the family's
// detector, the carousel (the instrument's sample container) and the small rules of the instrument's connection
// that need no line: the loader-banner test of identification, the move-carousel rule and the text of a byte
// nobody took.

#include "instrument/carousel/intTNExpModel.h"
#include "instrument/impZDInstrumentEntity.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace TNModel {

// Connection switches for service work: take the stored sub-class without identifying the hardware, and start
// the processors without the firmware check. Read by the connecting thread, set from anywhere.
extern std::atomic<bool> DebugAssumeCurrentSubClassIsCorrect;
extern std::atomic<bool> DebugUseQuickConnect;

// Makes the run thread of a run on a carousel instrument (from the run's access to its instrument); assigned
// once the run model is loaded.
using TTNRunThreadFactory = BaseRuntime::TQblThread* (*)(bool aCreateSuspended, Rtl::IInterface* aRunAccess);
extern std::atomic<TTNRunThreadFactory> TNRunThreadClass;

class TTNInstrumentSubClass : public DeviceModel::impZDInstrument::TEMInstrumentSubClass, public ITNInstrumentSubClass {
    TN_CLASS(TTNInstrumentSubClass, DeviceModel::impZDInstrument::TEMInstrumentSubClass, ITNInstrumentSubClass)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMInstrumentSubClass)
public:
    void Constructed() override;
    // An internal error until the run thread is assigned.
    BaseRuntime::TQblThread* CreateRunThread(Rtl::IInterface* runAccess) override;
    // EInstrument 9206 for a name other than "TN 1.1" and "TN 1.2" (exact).
    Rtl::Intf<ITNPicProcessor> CreatePicProcessor(ITNInstrument* aInstrument) override;
    virtual Rtl::Intf<ITNErrorHandler> CreateErrorHandler();
    std::int32_t GetDetectionWaveLengths(std::int32_t aLEDMeasure) override;

    std::int32_t GetChannels() override { return TEMInstrumentSubClass::GetChannels(); }
    bool GetDefMoveCarousel() override { return FDefMoveCarousel; }
    std::int32_t GetDefLEDWarmup() override { return FDefLEDWarmup; }
    std::int32_t GetDefLEDMeasure() override { return FDefLEDMeasure; }
    Rtl::Intf<ITNErrorHandler> GetErrorHandler() override { return FErrorHandler; }
    bool GetUseLEDWarmup() override { return FUseLEDWarmup; }
    bool GetHasLidLock() override { return FHasLidLock; }
    bool GetMoveCarouselIsReadOnly() override { return FMoveCarouselIsReadOnly; }
    void SetHasLidLock(bool value) override { FHasLidLock = value; }

protected:
    std::int32_t FDefLEDMeasure = 0;
    std::int32_t FDefLEDWarmup = 1;
    bool FDefMoveCarousel = true;
    Rtl::Intf<ITNErrorHandler> FErrorHandler;
    bool FHasLidLock = true;
    bool FMoveCarouselIsReadOnly = true;
    bool FUseLEDWarmup = false;
};

// The first series: the user may change the move-carousel setting.
class TTN11InstrumentSubClass : public TTNInstrumentSubClass {
    TN_CLASS(TTN11InstrumentSubClass, TTNInstrumentSubClass)
public:
    void Constructed() override;
};

// The third series and PT2: blue and yellow LEDs, the LED warmed up.
class TTN13InstrumentSubClass : public TTNInstrumentSubClass {
    TN_CLASS(TTN13InstrumentSubClass, TTNInstrumentSubClass)
public:
    void Constructed() override;
    Rtl::Intf<ITNErrorHandler> CreateErrorHandler() override;
    // EInstrument 9207 for a name other than "TN 1.3" and "TN PT2" (exact).
    Rtl::Intf<ITNPicProcessor> CreatePicProcessor(ITNInstrument* aInstrument) override;
    // 6 for the settings 0, 1, 2 and 4, 12 for 3, 0 otherwise.
    std::int32_t GetDetectionWaveLengths(std::int32_t aLEDMeasure) override;
};

// The third series' 0-series: six channels whatever the setting, no LED warm-up.
class TTN130SeriesInstrSubClass : public TTN13InstrumentSubClass {
    TN_CLASS(TTN130SeriesInstrSubClass, TTN13InstrumentSubClass)
public:
    void Constructed() override;
    Rtl::Intf<ITNPicProcessor> CreatePicProcessor(ITNInstrument* aInstrument) override;
    std::int32_t GetDetectionWaveLengths(std::int32_t) override { return 6; }
};

// Finds carousel instruments on ports: a probe instrument object of the schema class "TNInstrument".
class TTNInstrumentDetector : public DeviceModel::impZDInstrument::TEMInstrumentDetector, public ITNInstrumentDetector {
    TN_CLASS(TTNInstrumentDetector, DeviceModel::impZDInstrument::TEMInstrumentDetector, ITNInstrumentDetector)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMInstrumentDetector)
public:
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrument> CreateInstrumentObject() override;
    bool SupportsSubClass(DeviceModel::intZDInstrument::IEMInstrumentSubClass* aSubClass) override;
};

// The instrument's sample container: 32 positions and the capillary size of the loaded carousel.
class TTNCarousel : public DeviceModel::impZDInstrument::TEMSampleContainer, public ITNCarousel {
    TN_CLASS(TTNCarousel, DeviceModel::impZDInstrument::TEMSampleContainer, ITNCarousel)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMSampleContainer)
public:
    void Constructed() override;
    TTNCapillarySize GetCapillarySize() override { return FCapillarySize; }
    void SetCapillarySize(TTNCapillarySize value) override { FCapillarySize = value; }
    std::int32_t GetPositionCount() override { return GetSamplePositionCount(); }

private:
    std::atomic<TTNCapillarySize> FCapillarySize{cs20};
};

// ---- Rules of the connection

// The sign-on banner of a processor's ROM loader that identification waits for.
extern const char* const TNLoaderBanner;

// One series' identification: the bytes written before the break (0x03) that should bring the loader banner,
// each group followed by its pause, and the sub-class name the banner selects.
struct TTNIdentStep {
    std::vector<std::uint8_t> Bytes;
    std::int32_t PauseMs = 0;
};
struct TTNIdentSequence {
    std::string SubClassName;
    std::vector<TTNIdentStep> Steps;
};
// In the order they are tried: "TN 1.1", "TN 1.2", "TN 1.3", "TN 1.3 0S".
const std::vector<TTNIdentSequence>& TNIdentSequences();

// True when the text holds a loader answer: another line end after the first.
bool IsLoaderAnswer(const std::string& aText);

// Tries the series' sequences in order on the environment's open port and returns the name of the first whose
// break brings a loader answer (each break waits up to 500 ms, time-outs do not raise; the pauses run on the
// family clock). EUnableToIdentifySubclass 9205 when none does; an internal error without an open port.
std::string IdentifySeries(ITNCommandEnvironment* aEnv);

// The move-carousel setting an instrument of the sub-class has: the series' default where the user may not
// change it, else the stored value.
bool EffectiveMoveCarousel(ITNInstrumentSubClass* aSubClass, bool aStored);

// The debug text of a byte no handler took at the time (a date-time): "hh:nn:ss.zzz>Garbage: "c" 65 $41", the
// character part empty for control bytes.
std::string GarbageText(double aTime, std::uint8_t aByte);

// The stored forms of a communication item: "Data" as two upper-case hexadecimal digits per byte; read back in
// pairs, an odd last character ignored (a pair that is not hexadecimal raises Rtl::EConvertError).
std::string CommDataToHex(const std::vector<std::uint8_t>& aData);
std::vector<std::uint8_t> CommDataFromHex(const std::string& aText);
// "Pic", "Step", "Temp", "Photo" exactly; anything else is the PIC.
TProcType ProcTypeOfName(const std::string& aName);

} // namespace TNModel
