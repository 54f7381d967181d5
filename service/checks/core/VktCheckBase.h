#pragma once
// Unit VktCheckBase: the base of every check that talks to the instrument. It owns a controller and a module
// tree of the workbench's script objects, which the check sends its commands through (each synchronous command
// a check point of the worker), and gives the checks what many of them need: the module states, the initialisation of modules that
// are undefined or failed, the lamp switched on and waited for until it is stable, the system-halted test of a
// response, the installed filters and the name of their set, the acquisition packets of the data server, and
// the tests for the newer instrument generation.
//
// A halted instrument answers no state query (255), fails every response test (traced) and starts no module
// initialisation; InitCheck and InitModules then abort the check with a failed result.

#include "service/checks/core/DiagnosticJob.h"
#include "service/checks/core/ResponseObject.h"
#include "service/checks/core/VktAcquisition.h"
#include "service/checks/core/VktCommon.h"
#include "service/checks/core/VktFilters.h"

#include "platform/rtl/Owned.h"
#include "service/workbench/scripting/CompositeRoot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CommandWorkbench {
class TCommonResp;
class TScriptCommand;
class TTableResp;
} // namespace CommandWorkbench

namespace CheckCore {

// Timeouts of the commands, in seconds.
inline constexpr int TimeoutForCmds = 30;
inline constexpr int DetectionInitTimeout = 120;
inline constexpr int DetectionInitFilterTimeout = 90;
inline constexpr int LampStableTimeout = 130;
inline constexpr int MaxNumberOfAcquisitions = 100;
// What the internal barcode scanner reads when no plate is in front of it.
inline constexpr const char* BackgroundBarcode = "$$Z";
// What the state queries answer when they learn nothing.
inline constexpr std::uint8_t UnknownState = 255;
// The poll interval of the lamp's stability, in milliseconds on the check clock.
inline constexpr int LampStablePollMs = 500;

// The acquisition packets a check reads, by storage index 1 to MaxNumberOfAcquisitions (slot 0 unused).
using TAcquisitionArray = std::vector<Rtl::TOwned<TAcquisitionData>>;

class TVktCheckBase : public TDiagnosticJob {
    TN_CLASS(TVktCheckBase, TDiagnosticJob)
public:
    explicit TVktCheckBase(int checkNumber);
    ~TVktCheckBase() override;

    // The job's InitCheck; a halted instrument then aborts the check with a failed result.
    void InitCheck() override;
    virtual void SetResponseObject(TResponseObject* /*response*/) {}

    // One GetAllInstrumentStates each; 255 when the instrument is halted or the response test fails.
    std::uint8_t GetRunSequencerState();
    std::uint8_t GetLampState();
    std::uint8_t GetLoadingState();
    std::uint8_t GetBlockType();
    std::uint8_t GetCoverType();

    // The modules' states from one GetAllInstrumentStates, then the inits asked for, in this order: scanner,
    // loading, lamp, lamp switched on until stable, block thermo-cycler, run sequencer and detection.
    void InitModules(bool doInitScanner, bool doInitLoading, bool doInitLamp, bool doInitBlockThermoCycler,
                     bool doInitRunSequencerAndDetection, bool doInitLampTurnOnAndWaitTillStable);
    // Each initialises its module when it is undefined (or failed), showing the common instruction of the
    // state; whether it did.
    bool InitScanner(std::uint8_t scannerState);
    bool InitLoading(std::uint8_t loadingState);
    // Afterwards the lamp's state is read again into lampState.
    bool InitLamp(std::uint8_t& lampState);
    bool InitBlockThermoCycler(std::uint8_t blockThermoCyclerState);
    bool InitRunSequencer(std::uint8_t runSequencerState);
    bool InitDetection(std::uint8_t detectionState);
    // From off, warming up or on: the lamp timer cancelled, the lamp switched on or waited for until stable,
    // with the lamp-stable development flag set meanwhile (and cleared again when it was clear, also when a
    // command fails). False for any other state, with no lamp command sent.
    bool TurnOnLampAndWaitTillStable(std::uint8_t lampState);

    // False (and traced) when the instrument is halted; the response's result is not looked at.
    bool CheckResponse(const CommandWorkbench::TCommonResp& response, const std::string& commandDescription);
    void AddCheckResponseToTrace(const CommandWorkbench::TCommonResp& response, const std::string& commandDescription);

    // The installed filters as the detection controller describes them.
    TVktFilters& GetFiltersFromController();
    // The name of the filter set in VKTFilterTypes.xml that the installed filters match.
    std::string GetVKTFilterset();
    // The instrument's application version is 1.5 or later (within its major version).
    bool HasVKTIISoftwareVersion();
    // The detection controller's program 1.01.x with an EEPROM structure other than 0.
    bool HasVKTIIEEPROM();

    void DeleteAllAcquisitionPackets();
    // The oldest packet of the data server into rawData[storrageIndex] (1 to 100), then deleted on the
    // instrument. False for an index outside 1 to 100 or beyond rawData, an empty buffer, or a reply too short
    // for its header and numberOfWells values.
    bool GetAcquisition(int storrageIndex, TAcquisitionArray& rawData, int numberOfWells);

    CommandWorkbench::TController& Ctrl() { return *FCtrl; }
    CommandWorkbench::TModule& Module() { return *FModule; }
    TVktFilters& Filters() { return *FFilters; }
    // The response of the last command sent through Send (owned by the check).
    Rtl::TPersistent* CmdResponse() const { return FCmdResponse; }

protected:
    // Sends a command of a script object and waits for its response, which FCmdResponse then holds; a check
    // point of the worker first.
    CommandWorkbench::TTableResp& Send(CommandWorkbench::TScriptCommand& target, const char* command,
                                       const std::vector<std::int32_t>& args, int timeoutSeconds);

    Rtl::TPersistent* FCmdResponse = nullptr;

private:
    std::uint8_t AllStatesValue(const char* name);
    bool InitModule(bool undefined, bool failed, int undefinedInstruction, int failedInstruction,
                    CommandWorkbench::TScriptCommand& module, int timeoutSeconds);
    void WaitTillLampStable();

    Rtl::TOwned<CommandWorkbench::TController> FCtrl;
    Rtl::TOwned<CommandWorkbench::TModule> FModule;
    Rtl::TOwned<TVktFilters> FFilters;
};

} // namespace CheckCore
