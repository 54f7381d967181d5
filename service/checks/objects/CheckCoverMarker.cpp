#include "service/checks/objects/CheckCoverMarker.h"

#include "service/checks/objects/CameraImageChecks.h"

#include "service/workbench/commands/CmdFactory.h"
#include "service/workbench/commands/CommandTable.h"

#include <string>

namespace CheckObjects {

using namespace CheckCore;

namespace {

std::string MarkerText(int x, int y) { return std::to_string(x) + " / " + std::to_string(y); }
} // namespace

bool TCheckCoverMarkerParameters::ReadFromDB() {
    X1min = 130, X1max = 180, Y1min = 920, Y1max = 1020;
    X2min = 1150, X2max = 1250, Y2min = 20, Y2max = 120;
    Loaded = true;
    return true;
}

TCheckCoverMarker::TCheckCoverMarker(int checkNumber)
    : TObjectCheck(checkNumber), FResults(std::make_unique<TCheckCoverMarkerResults>()),
      FParameters(std::make_unique<TCheckCoverMarkerParameters>()) {
    FParameters->ReadFromDB();
}

TCheckCoverMarker::~TCheckCoverMarker() { EndWorker(); }

void TCheckCoverMarker::Await(int seqId, int timeoutSeconds) {
    CheckPoint();
    CommandWorkbench::WaitForResponse(FCmdResponse, seqId, CommandTimeout(timeoutSeconds));
}

void TCheckCoverMarker::GetReferencePointCoordinates(int& x1, int& y1, int& x2, int& y2) {
    auto& detection = *Ctrl().CtrlDetectionControl();
    auto& camera = *Ctrl().CtrlRawdataReduction();
    auto& loading = *Module().Loading();
    int ex = 2, em = 1;
    if (HasVKTIISoftwareVersion()) {
        const CommandWorkbench::TTableResp& filter = Command(detection, "GetMarkerDetectionFilter", {});
        ex = filter.Value("EXFilterID");
        em = filter.Value("EMFilterID");
    }
    Command(detection, "MoveEXEMToPosition", {ex, em});
    Command(camera, "SetProjectPhase", {kProjectPhaseSerie});
    Command(camera, "SetWellRadius", {kWellRadius});
    Command(camera, "SetMWPType", {kMwpType384});
    if (GetLoadingState() != LOClosedNoMWPState) Command(loading, "Load", {});
    CheckPoint();
    const std::int32_t press = loading.CallAsync("Press", {});
    Command(camera, "SetExposureTime", {kExposureTime});
    Await(press, TimeoutForCmds);
    CheckPoint();
    Await(camera.CallAsync("SearchCoverMarker", {}), TimeoutForCmds);
    if (const auto* markers = dynamic_cast<const CommandWorkbench::TTableResp*>(FCmdResponse)) {
        x1 = markers->Value("Marker0_X");
        y1 = markers->Value("Marker0_Y");
        x2 = markers->Value("Marker1_X");
        y2 = markers->Value("Marker1_Y");
    }
    AddTraceEntry(EC_INFORMATION, "Coordinates of Cover Marker:\r\n X1=" + std::to_string(x1) + "\r\n" +
                                      " Y1=" + std::to_string(y1) + "\r\n" + " X2=" + std::to_string(x2) + "\r\n" +
                                      " Y2=" + std::to_string(y2));
    CheckPoint();
    Await(loading.CallAsync("Release", {}), TimeoutForCmds);
}

bool TCheckCoverMarker::AreCoordinatesInRange() {
    const TCheckCoverMarkerResults& r = *FResults;
    const TCheckCoverMarkerParameters& p = *FParameters;
    const bool first = p.X1min <= r.X1 && r.X1 <= p.X1max && p.Y1min <= r.Y1 && r.Y1 <= p.Y1max;
    if (!first) {
        AddTraceEntry(EC_ERROR, "The first cover marker is not in range.\r\nX=" + std::to_string(r.X1) +
                                    ", range from: " + std::to_string(p.X1min) + " to " + std::to_string(p.X1max) +
                                    "." + "\r\n" + "Y=" + std::to_string(r.Y1) + ", range from: " +
                                    std::to_string(p.Y1min) + " bis " + std::to_string(p.Y1max) + ".");
        Notify(FailedValueName(1), Rtl::Variant(MarkerText(r.X1, r.Y1)));
    } else {
        Notify(OutputValueName(1), Rtl::Variant(MarkerText(r.X1, r.Y1)));
    }
    const bool second = p.X2min <= r.X2 && r.X2 <= p.X2max && p.Y2min <= r.Y2 && r.Y2 <= p.Y2max;
    if (!second) {
        AddTraceEntry(EC_ERROR, "The seconde cover marker is not in range.\r\nX=" + std::to_string(r.X2) +
                                    ", range from: " + std::to_string(p.X2min) + " to " + std::to_string(p.X2max) +
                                    "." + "\r\n" + "Y=" + std::to_string(r.Y2) + ", range from: " +
                                    std::to_string(p.Y2min) + " to " + std::to_string(p.Y2max) + ".");
        Notify(FailedValueName(2), Rtl::Variant(MarkerText(r.X2, r.Y2)));
    } else {
        Notify(OutputValueName(2), Rtl::Variant(MarkerText(r.X2, r.Y2)));
    }
    return first && second;
}

void TCheckCoverMarker::ExecuteCheck() {
    inherited::ExecuteCheck();
    InitModules(true, true, true, true, true, true);
    if (GetLoadingState() != LOClosedNoMWPState) {
        CheckDone(false);
        AddTraceEntry(EC_ERROR, kPlateLoadedTrace);
        NotifyUser(kRemovePlateText);
        return;
    }
    NotifyId(1, false);
    if (!HasVKTIISoftwareVersion()) {
        // No search without the newer instrument software; the technician ends the check with Cancel.
        NotifyUser(kNewerSoftwareRequired);
        return;
    }
    TCheckCoverMarkerResults& r = *FResults;
    GetReferencePointCoordinates(r.X1, r.Y1, r.X2, r.Y2);
    r.CoordinatesInRange = AreCoordinatesInRange();
    if (!r.CoordinatesInRange) {
        AddTraceEntry(EC_ERROR, kAborted);
        CheckDone(false);
    } else {
        CheckDone(true);
    }
}

void TCheckCoverMarker::ResetCheck() {
    inherited::ResetCheck();
    Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kZMotor});
}

} // namespace CheckObjects
