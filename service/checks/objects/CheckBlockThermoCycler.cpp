#include "service/checks/objects/CheckBlockThermoCycler.h"

#include "service/workbench/commands/CommandTable.h"

#include <clocale>
#include <cstdlib>

namespace CheckObjects {

using namespace CheckCore;

namespace {

constexpr int kCounterCurrentBtc = 6;

std::string CyclerNumber(int v) { return std::to_string(v); }

// The six tested values in test order: the reading's field, the notification of a failure, its label.
struct TCyclerTested {
    int TCyclerCoverTTTemperatures::*Field;
    int Value;
    const char* Label;
};
constexpr TCyclerTested kCyclerTested[] = {
    {&TCyclerCoverTTTemperatures::FBlockTemp, 1, "Blocktemperatur not in range. Measured:"},
    {&TCyclerCoverTTTemperatures::FMonitorTemp1, 2, "Control temperature 1 not in range. Measured:"},
    {&TCyclerCoverTTTemperatures::FMonitorTemp2, 3, "Control temperature 2 not in range. Measured:"},
    {&TCyclerCoverTTTemperatures::FHeatsinkTemp1, 5, "Heat sink temperature 1 not in range. Measured:"},
    {&TCyclerCoverTTTemperatures::FHeatsinkTemp2, 6, "Heat sink temperature 2 not in range. Measured:"},
    {&TCyclerCoverTTTemperatures::FHeatsinkTempFet, 7, "Heat sink electronic rack temperature not in range. Measured:"},
};

} // namespace

// ---- the parameters

TCyclerCoverTTParameters::TCyclerCoverTTParameters()
    : FMinTemperatures(std::make_unique<TCyclerCoverTTTemperatures>()),
      FMaxTemperatures(std::make_unique<TCyclerCoverTTTemperatures>()) {}

bool TCyclerCoverTTParameters::Init() {
    FDeviceType = "96";
    FBlockType96 = "BT96TC5";
    FCoverType96 = "CT96";
    FBlockType384 = "BT384TC5";
    FCoverType384 = "CT384";
    *FMinTemperatures = {1000, 1000, 1000, 1000, 1000, 1000, 1000};
    *FMaxTemperatures = {10000, 10000, 10000, 11000, 10000, 10000, 10000};
    FCoverRamp = 300;
    FCoverTime = 60;
    FCoverTempDiff = 1800;
    FCoverTempTol = 200;
    FLowBlockTemp = 4200;
    FHighBlockTemp = 9500;
    FBlockRamp384 = 4800;
    FBlockRamp96 = 4400;
    FBlockCoolRamp384 = 2000;
    FBlockCoolRamp96 = 1500;
    FBlockTime = 10;
    FBlockTempDiff = 2500;
    FBlockTempTol = 300;
    FBlockVolume = 0;
    FParametersLoaded = FDeviceType == "96" || FDeviceType == "384";
    return FParametersLoaded;
}

std::string TCyclerCoverTTParameters::Dump() const {
    if (!FParametersLoaded) return "Parameters not loaded";
    const TCyclerCoverTTTemperatures &lo = *FMinTemperatures, &hi = *FMaxTemperatures;
    const std::pair<const char*, int TCyclerCoverTTTemperatures::*> limits[] = {
        {" Blocktemp:Min=", &TCyclerCoverTTTemperatures::FBlockTemp},
        {" Überwachungstemp1:Min=", &TCyclerCoverTTTemperatures::FMonitorTemp1},
        {" Überwachungstemp2:Min=", &TCyclerCoverTTTemperatures::FMonitorTemp2},
        {" Deckeltemp:Min=", &TCyclerCoverTTTemperatures::FCoverTemp},
        {" Kühlkörpertemp1:Min=", &TCyclerCoverTTTemperatures::FHeatsinkTemp1},
        {" Kühlkörpertemp2:Min=", &TCyclerCoverTTTemperatures::FHeatsinkTemp2},
        {" KühlkörpertempEloRack:Min=", &TCyclerCoverTTTemperatures::FHeatsinkTempFet}};
    std::string text;
    for (const auto& [label, field] : limits) text += "\r\n" + std::string(label) + CyclerNumber(lo.*field) + ",Max=" + CyclerNumber(hi.*field);
    const std::pair<const char*, std::string> values[] = {
        {" Gerätetyp: ", FDeviceType},           {" Blocktyp  96:  ", FBlockType96},
        {" Deckeltyp 96:  ", FCoverType96},       {" Blocktyp  384: ", FBlockType384},
        {" Deckeltyp 384: ", FCoverType384},      {" Deckel Rampe:    ", CyclerNumber(FCoverRamp)},
        {" Deckel Zeit:     ", CyclerNumber(FCoverTime)},  {" Deckel TempDiff: ", CyclerNumber(FCoverTempDiff)},
        {" Deckel TempTol.: ", CyclerNumber(FCoverTempTol)}, {" Block Rampe 384: ", CyclerNumber(FBlockRamp384)},
        {" Block Rampe 96: ", CyclerNumber(FBlockRamp96)}, {" Block Zeit:      ", CyclerNumber(FBlockTime)},
        {" Block TempDiff:  ", CyclerNumber(FBlockTempDiff)}, {" Block TempTol.:  ", CyclerNumber(FBlockTempTol)}};
    for (const auto& [label, value] : values) text += "\r\n" + std::string(label) + value;
    return text;
}

// ---- the check

TCheckBlockThermoCycler::TCheckBlockThermoCycler(int checkNumber)
    : TObjectCheck(checkNumber),
      FTemperatureTimer(std::make_unique<TCheckTimer>(kTemperatureInterval, [this] { GetBlockTemperatures(); })) {
    FCyclerParameters.Init();
}

TCheckBlockThermoCycler::~TCheckBlockThermoCycler() {
    FTemperatureTimer->SetEnabled(false);
    EndWorker();
}

std::string TCheckBlockThermoCycler::TemperatureText(int hundredths) {
    // Tenths rounded half away from zero, from the whole hundredths (no binary fraction in between).
    const long tenths = hundredths >= 0 ? (long(hundredths) + 5) / 10 : -((5 - long(hundredths)) / 10);
    const long whole = std::labs(tenths);
    const char* point = std::localeconv()->decimal_point;
    return (tenths < 0 ? "-" : "") + std::to_string(whole / 10) + (point && *point ? point : ".") +
           std::to_string(whole % 10);
}

void TCheckBlockThermoCycler::InitCheck() {
    inherited::InitCheck();
    FTemperatureTimer->SetEnabled(false);
}

TCyclerCoverTTTemperatures TCheckBlockThermoCycler::CurrentTemperatures() {
    std::lock_guard<std::mutex> g(FTemperatureLock);
    return FCurrentTemperatures;
}

void TCheckBlockThermoCycler::ReadTemperatures() {
    std::lock_guard<std::mutex> g(FTemperatureLock);
    // The timer reads through its own holder: ResetCheck on the main thread has the check's main one.
    CommandWorkbench::TTableResp& state =
        Core::isMainThread()
            ? FTimerResponse.Send(*Ctrl().CtrlBlockThermoCycler(), "GetInternalState", {}, CommandTimeout(TimeoutForCmds))
            : Command(Ctrl().CtrlBlockThermoCycler(), "GetInternalState", {});
    TCyclerCoverTTTemperatures& t = FCurrentTemperatures;
    auto store = [&](int& field, const char* name, int published) {
        field = state.Value(name);
        if (published) Notify(OutputValueName(published), Rtl::Variant(TemperatureText(field)));
    };
    store(t.FBlockTemp, "CurrentBlockTemp", 1);
    store(t.FMonitorTemp1, "MonitorTemp1", 2);
    store(t.FMonitorTemp2, "MonitorTemp2", 3);
    store(t.FCoverTemp, "CurrentCoverTemp", 0);
    store(t.FHeatsinkTemp1, "HeatsinkTemp1", 5);
    store(t.FHeatsinkTemp2, "HeatsinkTemp2", 6);
    store(t.FHeatsinkTempFet, "HeatsinkTempFet", 7);
    AddTraceEntry(INFO_TRACE_LEVEL, "Current Temperatures:\r\n BlockTemp=" + CyclerNumber(t.FBlockTemp) + "\r\n MonitorTemp1=" +
                                        CyclerNumber(t.FMonitorTemp1) + "\r\n MonitorTemp2=" + CyclerNumber(t.FMonitorTemp2) +
                                        "\r\n CoverTemp=" + CyclerNumber(t.FCoverTemp) + "\r\n HeatsinkTemp1=" +
                                        CyclerNumber(t.FHeatsinkTemp1) + "\r\n HeatsinkTemp2=" + CyclerNumber(t.FHeatsinkTemp2) +
                                        "\r\n HeatsinkPCBTemp=" + CyclerNumber(t.FHeatsinkTempFet));
}

bool TCheckBlockThermoCycler::AreTemperaturesInRange() {
    const TCyclerCoverTTTemperatures t = CurrentTemperatures();
    const TCyclerCoverTTTemperatures &lo = *FCyclerParameters.FMinTemperatures, &hi = *FCyclerParameters.FMaxTemperatures;
    bool all = true;
    for (const TCyclerTested& test : kCyclerTested) {
        const int v = t.*test.Field, min = lo.*test.Field, max = hi.*test.Field;
        if (v >= min && v <= max) {
            if (test.Value == 1) Notify(OutputValueName(1), Rtl::Variant(TemperatureText(v)));
            continue;
        }
        all = false;
        Notify(FailedValueName(test.Value), Rtl::Variant(test.Value == 1 ? TemperatureText(v) : CyclerNumber(v)));
        AddTraceEntry(EC_ERROR, test.Label + CyclerNumber(v) + ", Range from:" + CyclerNumber(min) + " to " + CyclerNumber(max) + ". (in 1/100 °C)");
    }
    return all;
}

void TCheckBlockThermoCycler::TurnBlockOn(int targetTemperature, int rampGradient) {
    AddTraceEntry(INFO_TRACE_LEVEL, "Rampe of block started.");
    try {
        Command(Ctrl().CtrlBlockThermoCycler(), "ThermoBlockOn",
                {rampGradient, targetTemperature, FCyclerParameters.FBlockTime, FBlockType.load(),
                 FCyclerParameters.FBlockVolume},
                kRampTimeout);
    } catch (const TCheckAborted&) {
        throw;
    } catch (const std::exception& e) {
        Notify(NOTIFY_SHOW_ERROR, Rtl::Variant(std::string(kRampFailed) + e.what()));
    }
    // A ramp command that raised leaves no response behind: it was not done either.
    auto* response = dynamic_cast<CommandWorkbench::TCmdResp*>(CmdResponse());
    if (!response || !response->CommonResp() ||
        response->CommonResp()->Result != CommandWorkbench::TCommonExeRunResp::cerDone)
        AddTraceEntry(EC_ERROR, "Error while performing block heating");
    AddTraceEntry(INFO_TRACE_LEVEL, "Rampe of block finished.");
}

void TCheckBlockThermoCycler::TurnBlockOff() { Command(Ctrl().CtrlBlockThermoCycler(), "ThermoBlockOff", {}); }

void TCheckBlockThermoCycler::GetBlockTemperatures() {
    try {
        ReadTemperatures();
        Notify(OutputValueName(4), Rtl::Variant(FSampleCount.load()));
        ++FSampleCount;
    } catch (const std::exception&) {
        FTemperatureTimer->SetEnabled(false);
    }
}

void TCheckBlockThermoCycler::Measure() {
    // The sampling stops with the window, also when the worker is ended inside it.
    struct TStop {
        TCheckTimer& Timer;
        ~TStop() { Timer.SetEnabled(false); }
    } stop{*FTemperatureTimer};
    FTemperatureTimer->SetEnabled(true);
    NotifyUser("Measuring...");
    Sleep(kMeasureMs);
}

void TCheckBlockThermoCycler::ExecuteCheck() {
    inherited::ExecuteCheck();
    for (int i = 0; i < 5; ++i) {
        ReadTemperatures();
        if (!AreTemperaturesInRange()) {
            AddTraceEntry(EC_ERROR, "Check aborted, not all temperatures are in range.");
            CheckDone(false);
            return;
        }
    }
    const TCyclerCoverTTParameters& p = FCyclerParameters;
    const int code = Command(Ctrl().CtrlBlockThermoCycler(), "GetCounter", {kCounterCurrentBtc}).Value("CounterValue");
    const bool is384 = code == BT384TC4 || code == BT384TC5 || code == BT384S;
    const int heating = is384 ? p.FBlockRamp384 : p.FBlockRamp96, cooling = is384 ? p.FBlockCoolRamp384 : p.FBlockCoolRamp96;
    if (code >= 1 && code <= 5) FBlockType = static_cast<std::uint8_t>(code);

    FSampleCount = 0;
    Measure();

    ReadTemperatures();
    if (p.FLowBlockTemp < CurrentTemperatures().FBlockTemp) {
        NotifyUser("Cooling down to 42°C...");
        TurnBlockOn(p.FLowBlockTemp, cooling);
    } else {
        NotifyUser("Heating up to initial " + CyclerNumber(p.FLowBlockTemp / 100) + "°C ...");
        TurnBlockOn(p.FLowBlockTemp, heating);
    }
    Measure();

    NotifyUser("Heating up to " + CyclerNumber(p.FHighBlockTemp / 100) + "°C ...");
    TurnBlockOn(p.FHighBlockTemp, heating);
    Measure();

    NotifyUser("Cooling down to " + CyclerNumber(p.FLowBlockTemp / 100) + "°C ...");
    TurnBlockOn(p.FLowBlockTemp, cooling);
    Measure();

    NotifyUser("Block switched off...");
    TurnBlockOff();
    Measure();

    CheckDone(true);
}

void TCheckBlockThermoCycler::ResetCheck() {
    inherited::ResetCheck();
    FTemperatureTimer->SetEnabled(false);
    TurnBlockOff();
}

} // namespace CheckObjects
