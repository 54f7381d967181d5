#pragma once
// The plate road: the operation software's main job done without a person, through the services a person uses.
// A macro makes a new plate experiment; the road sets up its plate (96 wells, one channel, an amplification and a
// melt program, standards, unknowns and negative controls), files it, and a second macro runs it on the active
// plate instrument, adds an absolute quantification and a Tm calling and saves it. The road answers the
// application's requests to the experiment's window (start the run, make an analysis) as that window would,
// since no window is open; then the results table goes out through the results exporter as text and the
// experiment report through the report export as PDF.
//
// The service "KORAL_PlateRoad" takes the road when the program is started with the parameter "road" (the folder
// the files go to) and, with it, "instrument" (the plate instrument's address): without a display in the main
// window's unattended session, with one once the person has logged in in the main window, where the experiment
// is then opened.

#include "app/application/impZDApplication.h"
#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"

#include <memory>
#include <string>
#include <vector>

namespace PlateRoad {

// The plate the road sets up: wells 1-15 five ten-fold standards of 10^6 .. 10^2 copies (three wells each),
// wells 16-24 unknowns (three each), wells 25-27 negative controls; the other wells are left empty.
constexpr int StandardWells = 15, UnknownWells = 9, NegativeWells = 3, PlateWells = 96;
constexpr int AmplificationCycles = 40;
// The subset of the wells the road sets up: its analyses and its report take these samples alone, so that the
// empty wells fill no table and no export.
constexpr const char* SetUpSubset = "Plate road samples";
// The folder of the roads' experiments in the user's home folder, each experiment in a folder of its own.
constexpr const char* RoadsFolder = "Plate road";
constexpr double MeltFrom = 65.0, MeltTo = 95.0, MeltAcqPerDegree = 5.0;
// log10 of the copies of a standard well (from 1).
double StandardLogCopies(int well);

struct TRoadOptions {
    std::string OutputFolder;      // where the results table and the report go (made when missing)
    std::string InstrumentAddress; // the plate instrument's address
    std::string Name;              // the experiment's name; empty: "Plate road" and the time
};

struct TWellResult {
    int Well = 0;           // from 1
    std::string Name;
    std::string Type;       // "Standard", "Unknown", "Negative"
    double LogCopies = 0;   // given (standards) or calculated (unknowns); 0 when none
    double Cp = 0;          // 0: no crossing point
    std::vector<double> Tms;
};

struct TRoadResult {
    std::string Experiment;   // its name
    std::string FolderPath;   // the database folder it is filed in
    std::string Instrument;   // the instrument's serial number
    std::vector<TWellResult> Wells;
    bool CurveValid = false;
    // Of Cp over log10(copies) and the factor per cycle: the analysis's valid standard curve's, else fitted by
    // the road to the standards' crossing points (10^(-1/slope)).
    double Slope = 0;
    double Efficiency = 0;
    std::vector<std::string> Files;
    std::vector<std::string> Problems; // an analysis that did not calculate, with its first error
    Rtl::Intf<BaseStore::IEMRoot> Object; // the experiment
};

// The road on the logged-in application; raises with the step that failed.
TRoadResult RunRoad(BaseAppViews::TEMApplication* app, const TRoadOptions& options);
// The summary a person reads.
std::string Summary(const TRoadResult& result);

class TPlateRoadService : public BaseRuntime::TService {
    TN_CLASS(TPlateRoadService, BaseRuntime::TService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    TPlateRoadService() = default;
    void AfterConstruction() override;
    const TRoadResult& LastResult() const { return FLast; }

protected:
    void DoAllServicesLoaded() override;
    void DoUnloading() override;

private:
    void TakeRoad(BaseAppViews::TEMApplication* app);
    void HandleLogin(BaseRuntime::IPubArticle* article);
    TRoadOptions FOptions;
    TRoadResult FLast;
    bool FInstalled = false, FSubscribed = false, FTaken = false;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

} // namespace PlateRoad
