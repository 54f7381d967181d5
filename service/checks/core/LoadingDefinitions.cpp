/*
 * Fills an object with fixed positions, tolerances and quality limits, which callers read through
 * getters, published read-only properties or a one-line text. All numbers are 0 until Init has
 * run, so Init comes before the first use. It reads no file and asks no device.
 */
#include "service/checks/core/LoadingDefinitions.h"

namespace CheckCore {

const Rtl::TPropertyTable& TLoadingTTParameters::PublishedProperties() {
    using T = TLoadingTTParameters;
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<T>()
                                                 .ReadOnly("AreParametersLoaded", &T::AreParametersLoaded)
                                                 .ReadOnly("LBPositionZ", &T::LBPositionZ)
                                                 .ReadOnly("IdlePositionZ", &T::IdlePositionZ)
                                                 .ReadOnly("MeasuringPositionZ", &T::MeasuringPositionZ)
                                                 .ReadOnly("UnloadedPositionX", &T::UnloadedPositionX)
                                                 .ReadOnly("LoadedPositionX", &T::LoadedPositionX)
                                                 .ReadOnly("SensorPosition1X", &T::SensorPosition1X)
                                                 .ReadOnly("SensorPosition2X", &T::SensorPosition2X)
                                                 .ReadOnly("ScannerPositionX", &T::ScannerPositionX)
                                                 .ReadOnly("MaxAbweichungLBZ", &T::MaxAbweichungLBZ)
                                                 .ReadOnly("MaxAbweichungLBX", &T::MaxAbweichungLBX)
                                                 .ReadOnly("MinQualityBackground", &T::MinQualityBackground)
                                                 .ReadOnly("MinQualityMWP", &T::MinQualityMWP)
                                                 .Build();
    return table;
}

// Assigns constants only, so a repeated call ends in the same state.
bool TLoadingTTParameters::Init() {
    FLBPositionZ = -25400;
    // Same height as the LB position; from here to the measuring position it is 465100 steps
    // further in the negative direction.
    FIdlePositionZ = -25400;
    FMeasuringPositionZ = -490500;
    // On X the sensors and the scanner lie between unloaded and loaded: 167000, 127000, 97700,
    // 65335, 0.
    FUnloadedPositionX = 167000;
    FLoadedPositionX = 0;
    FSensorPosition1X = 127000;
    FSensorPosition2X = 97700;
    FScannerPositionX = 65335;
    FMaxAbweichungLBZ = 3500;
    FMaxAbweichungLBX = 1;
    FMinQualityBackground = 80;
    FMinQualityMWP = 90;
    // Set after the values are in place. Dump and AreParametersLoaded go by this flag and not by
    // the numbers, as 0 is also a real position (FLoadedPositionX).
    FLoaded = true;
    return true;
}

std::string TLoadingTTParameters::Dump() const {
    if (!FLoaded) return "Parameters not loaded";
    auto s = [](int v) { return std::to_string(v); };
    // After Init the text begins "LBPosZ=-25400,IdleZ=-25400,MeasZ=-490500".
    return "LBPosZ=" + s(FLBPositionZ) + ",IdleZ=" + s(FIdlePositionZ) + ",MeasZ=" + s(FMeasuringPositionZ) +
           ",UnloadX=" + s(FUnloadedPositionX) + ",Sens1X=" + s(FSensorPosition1X) + ",Sens2X=" +
           s(FSensorPosition2X) + ",ScanX=" + s(FScannerPositionX) + ",ToleranceZ=" + s(FMaxAbweichungLBZ) +
           ",ToleranceX=" + s(FMaxAbweichungLBX);
}

} // namespace CheckCore
