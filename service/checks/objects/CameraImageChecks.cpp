#include "service/checks/objects/CameraImageChecks.h"

#include "service/checks/core/ParameterHandler.h"
#include "service/workbench/commands/CommandTable.h"

#include <cmath>
#include <vector>

namespace CheckObjects {

using namespace CheckCore;

namespace {
constexpr std::int32_t kAxisZ = 1; // MAZMotor
constexpr int kDarkPosition = 0;   // excitation and emission position of the dark filter
} // namespace

// ---- the hot-pixel limit

THotPixelTTParameters::THotPixelTTParameters(int checkNumber)
    : TTestParameters(nullptr), FParameterHandler(new TParameterHandler(nullptr, checkNumber)),
      FMaxNumberOfHotPixels(TParameter::CreateParameter("MaxNumberOfHotPixels", 0, kDefaultMaxHotPixels, "")) {
    Add(FMaxNumberOfHotPixels);
}

THotPixelTTParameters::~THotPixelTTParameters() {
    FMaxNumberOfHotPixels->Free();
    FParameterHandler->Free();
}

bool THotPixelTTParameters::ReadFromXml() { return FParameterHandler->LoadParameter(FMaxNumberOfHotPixels); }

// ---- hot pixels

TCheckHotPixels::TCheckHotPixels(int checkNumber)
    : TObjectCheck(checkNumber), FParameters(Rtl::New<THotPixelTTParameters>(checkNumber)) {
    FParameters->ReadFromXml();
}

TCheckHotPixels::~TCheckHotPixels() { EndWorker(); }

int TCheckHotPixels::GetNoOfHotPixels() {
    if (GetLoadingState() != LOClosedNoMWPState) Command(Module().Loading(), "Load", {});
    if (!CheckResponse(*Command(Module().Loading(), "Press", {}).CommonResp(), "Loading.Press")) return -1;
    auto& camera = *Ctrl().CtrlRawdataReduction();
    Command(camera, "SetProjectPhase", {kProjectPhaseSerie});
    Command(camera, "SetWellRadius", {kWellRadius});
    Command(camera, "SetExposureTime", {kExposureTime});
    const CommandWorkbench::TTableResp& search = Command(camera, "SearchHotPixels", {});
    const int count = search.Value("NofHotPix");
    const int flags = search.Value("Flags");
    AddTraceEntry(EC_INFORMATION, "Number of Hot Pixels=" + std::to_string(count));
    int result = count;
    if (flags != 0) {
        AddTraceEntry(EC_ERROR, kSearchFailed);
        result = -1;
    }
    Command(Module().Loading(), "Release", {});
    return result;
}

void TCheckHotPixels::ExecuteCheck() {
    inherited::ExecuteCheck();
    InitModules(true, true, false, true, true, true);
    if (GetLoadingState() != LOClosedNoMWPState) {
        CheckDone(false);
        AddTraceEntry(EC_ERROR, kPlateLoadedTrace);
        NotifyUser(kRemovePlateText);
        return;
    }
    NotifyId(1, false);
    Command(Ctrl().CtrlDetectionControl(), "MoveEXEMToPosition", {kDarkPosition, kDarkPosition});
    NotifyId(2, false);
    FNoOfHotPixels = GetNoOfHotPixels();
    const int limit = FParameters->MaxNumberOfHotPixels().MaxValue();
    if (FNoOfHotPixels >= 0 && FNoOfHotPixels <= limit) {
        Notify(OutputValueName(1), Rtl::Variant(FNoOfHotPixels));
        CheckDone(true);
        return;
    }
    AddTraceEntry(EC_ERROR, "The number of hot pixels is not in range.\r\nValue:" + std::to_string(FNoOfHotPixels) +
                                "\r\nRange:" + std::to_string(limit) + ".");
    Notify(FailedValueName(1), Rtl::Variant(FNoOfHotPixels));
    CheckDone(false);
}

void TCheckHotPixels::ResetCheck() {
    inherited::ResetCheck();
    Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kAxisZ});
}

// ---- bias value

TReadBiasValue::TReadBiasValue(int checkNumber) : TObjectCheck(checkNumber) {}

TReadBiasValue::~TReadBiasValue() { EndWorker(); }

int TReadBiasValue::GetBiasValue() {
    auto& camera = *Ctrl().CtrlRawdataReduction();
    // The replies are only tested for a halted instrument, which the tests trace; the bias is judged anyway.
    CheckResponse(*Command(camera, "SetExposureTime", {kExposureTime}).CommonResp(), "SetExposureTime");
    const CommandWorkbench::TTableResp& dark = Command(camera, "MeasureDarkValues", {}, kMeasureTimeout);
    CheckResponse(*dark.CommonResp(), "MeasureDarkValues");
    const int bias = dark.Value("BiasVal");
    AddTraceEntry(EC_INFORMATION, "Bias-Value=" + std::to_string(bias));
    return bias;
}

void TReadBiasValue::ExecuteCheck() {
    inherited::ExecuteCheck();
    InitModules(true, true, false, true, true, true);
    NotifyId(1, false);
    Command(Ctrl().CtrlDetectionControl(), "MoveEXEMToPosition", {kDarkPosition, kDarkPosition});
    NotifyId(2, false);
    const int bias = GetBiasValue();
    const bool passed = bias >= kMinBias && bias <= kMaxBias;
    Notify(passed ? OutputValueName(1) : FailedValueName(1), Rtl::Variant(bias));
    CheckDone(passed);
}

// ---- readout noise

TMeasureNoise::TMeasureNoise(int checkNumber) : TObjectCheck(checkNumber), FFormat(TLampStabilityFormat::Current()) {}

TMeasureNoise::~TMeasureNoise() { EndWorker(); }

int TMeasureNoise::WellsOf(int blockType) {
    switch (blockType) {
    case BT384TC4:
    case BT384TC5:
    case BT384S: return kMaxWells;
    case BT96TC5:
    case BT96S: return kBlockWells;
    default: return 0;
    }
}

void TMeasureNoise::InitCheck() {
    inherited::InitCheck();
    PauseStatusMapper();
    FNumberOfWells = WellsOf(TVktCommon::GetBlockType(Module()));
}

void TMeasureNoise::ExecuteCheck() {
    inherited::ExecuteCheck();
    // A check ended early (cancelled, the instrument gone) must not leave the status view paused.
    try {
        InitModules(true, true, false, true, true, true);
        CheckDone(CheckReadoutNoise());
    } catch (...) {
        ResumeStatusMapper();
        throw;
    }
    ResumeStatusMapper();
}

double TMeasureNoise::CalcStDev(const double* values, int first, int count) {
    if (count <= 1) return 0;
    double s = 0, q = 0;
    for (int i = first - 1; i <= first + count - 2; ++i) {
        s += values[i];
        q += values[i] * values[i];
    }
    // Divided rather than multiplied by the reciprocals, so that a deviation of whole numbers comes out exact.
    const double var = (q - s * s / count) / (count - 1);
    return var < 0 ? 0 : std::sqrt(var);
}

void TMeasureNoise::GetPicture(TPicture& data) {
    auto& camera = *Ctrl().CtrlRawdataReduction();
    Command(camera, "TriggerImage", {});
    const int blocks = WellsOf(TVktCommon::GetBlockType(Module())) / kBlockWells;
    if (blocks == 0) {
        AddTraceEntry(EC_ERROR, kBlockTypeUndefined);
        return;
    }
    int previous = 0;
    for (int b = 0; b < blocks; ++b) {
        const CommandWorkbench::TTableResp& block = Command(camera, "GetResult", {});
        const int image = block.Value("ImageId");
        if (b > 0 && image != previous)
            AddTraceEntry(EC_ERROR, "Failure reading the image (ImageID is not constant)." + std::to_string(image) + " " +
                                        std::to_string(previous));
        previous = image;
        for (int w = 1; w <= kBlockWells; ++w)
            data[std::size_t(b * kBlockWells + w - 1)] = block.Value("Well" + std::to_string(w));
    }
}

bool TMeasureNoise::CheckReadoutNoise() {
    bool passed = true;
    std::vector<TPicture> pictures(kImages + 1, TPicture{}); // images 1 to 25
    std::array<double, 2 * kImages> values{};
    Command(Ctrl().CtrlDetectionControl(), "MoveEXEMToPosition", {kDarkPosition, kDarkPosition});
    Command(Ctrl().CtrlRawdataReduction(), "SetExposureTime", {1});
    NotifyId(1, false);
    Notify(NOTIFY_ENABLE_PROGRESS, Rtl::Variant(true));
    for (int k = 1; k <= kImages; ++k) {
        Notify(NOTIFY_PROGRESS_STEP, Rtl::Variant(k * 100 / kImages));
        GetPicture(pictures[std::size_t(k)]);
    }
    Notify(NOTIFY_ENABLE_PROGRESS, Rtl::Variant(false));
    NotifyId(2, false);
    Notify(NOTIFY_ENABLE_PROGRESS, Rtl::Variant(true));
    double sum = 0; // of the deviations so far
    for (int w = 1; w <= FNumberOfWells; ++w) {
        Notify(NOTIFY_PROGRESS_STEP, Rtl::Variant(w * 100 / FNumberOfWells));
        for (int k = 1; k <= kImages; ++k) values[std::size_t(k - 1)] = pictures[std::size_t(k)][std::size_t(w - 1)];
        const double deviation = CalcStDev(values.data(), 1, kImages);
        sum += deviation;
        if (deviation > kMaxStdDev) {
            const std::string average = FFormat.Fixed2(sum / w, true);
            AddTraceEntry(EC_INFORMATION, "Failed Value Sample Index: " + std::to_string(w) +
                                              "CurStdDev: " + FFormat.Fixed2(deviation, true) + "AvgStdDev: " + average);
            Notify(OutputValueName(1), Rtl::Variant(w));
            Notify(FailedValueName(2), Rtl::Variant(deviation));
            Notify(OutputValueName(3), Rtl::Variant(average));
            return false;
        }
    }
    // Without wells (an undefined block type) there is no average to judge: the check fails.
    if (FNumberOfWells == 0) {
        AddTraceEntry(EC_ERROR, kBlockTypeUndefined);
        passed = false;
    }
    const std::string average = passed ? FFormat.Fixed2(sum / FNumberOfWells, true) : std::string(kNoAverage);
    if (passed) AddTraceEntry(EC_INFORMATION, "AvgStdDev: " + average);
    Notify(NOTIFY_ENABLE_PROGRESS, Rtl::Variant(false));
    Notify(OutputValueName(1), Rtl::Variant(std::string()));
    Notify(OutputValueName(2), Rtl::Variant(std::string()));
    Notify(OutputValueName(3), Rtl::Variant(average));
    return passed;
}

} // namespace CheckObjects
