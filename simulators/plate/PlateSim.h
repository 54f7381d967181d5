#pragma once
// What the units of the plate simulator share: its switches, the journal, the application's message channel
// (system events), and the entry points of each exchange the application plays beside the board. The main unit
// (PlateInstrumentSim.cpp) holds the board, the boot system, the control channel and the application's channels
// and hands the orders of an exchange to its unit: the plate run (PlateRun.cpp), the R&D commands
// (RndExchange.cpp) with the components behind them (Components.cpp, and component units of their own registered
// as Model::TUnit). A new exchange gets a unit of its own and declares its entry points here.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace PlateSim {

using Bytes = std::vector<std::uint8_t>;

struct Options {
    bool Cpu51 = false;
    std::string Udp;
    bool Pty = false;
    bool PtySupport = false;
    std::string Journal;
    int Drop = 0;
    bool Erased = false;
    bool SerialStuck = false;
    bool Attention = false;
    int Empty = 0;
    int SlaveProtocol = 0;
    int MaxBaud = 115200;
    bool Overclaim = false;
    bool Control = false;
    int ControlPort = 0;
    bool BootOnly = false;
    int CtrlFormat = 3;
    int CtrlStatus = 0;
    std::string CtrlArticle = "ART-1";
    bool CtrlSticky = false;
    bool AttachError = false;
    bool AccessError = false;
    std::string AppVersion = "1.0.0.0001";
    // The instrument's serial number in its states (resource 48).
    std::string Serial = "SN-100";
    // The bar code data 1151 answers as read from the plate.
    std::string Barcode = "VALUE-42";
    // Idle, the instrument reports that it is prepared to run (else standby).
    bool PrepareRun = false;
    // An emission filter place without a filter (wavelength 0) after the emission filter.
    bool EmptyFilter = false;
    // Counters that start at a value of their own (index, value).
    std::vector<std::pair<int, int>> Counters;
    bool NoDownloadFlag = false;
    int IpPositions = 10;
    // The application's channels (message, exe-run, data, resource) and its answers.
    bool Channels = false;
    int AppId = 8;
    std::string AppFits = "1";
    std::string Mac;
    bool AbortFirstCheck = false;
    std::string Spool;
    std::map<int, int> ReplyCode;
    std::map<int, std::string> Reply;
    // Exe-run replies of a type held back this many milliseconds (--exerun-delay TYPE=MS).
    std::map<int, int> ExeRunDelay;
    // The plate run (--run): programs loaded by 301-306 run one segment step every StepMs.
    bool Run = false;
    int StepMs = 5;
    // The block type code the instrument's states report (3: 96 wells of the five-channel cycler, 2: 384 wells).
    int BlockType = 3;
    int Wells = 96;
    int ValuesPerPacket = 96;
    int DrawerMs = 5;
    bool RunOffline = false;
    // --curves: the wells read a quantification plate (see CurvePlate in PlateRun.cpp) instead of the counting
    // values.
    bool Curves = false;
    int PauseAfter = 0; // the run holds by itself after this many acquisitions (0: never)
    std::string Buffered;      // an earlier run's experiment id whose acquisitions wait in the buffer
    bool HeldRun = false;      // that run still goes on (run state) until it is aborted
    bool AbortIgnored = false; // an abort leaves the held run going
    // The R&D commands reach the instrument's components (--components, Components.cpp).
    bool Components = false;
    // The instrument is system halted (its general state 2).
    bool Halted = false;
};
extern Options gOpt;

// One line in the journal (--journal), which tests read.
void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A system event (number, parameter text) to every message channel; kept until one is connected.
void SendEvent(int nr, const std::string& params);
bool MessageChannelOpen();
// The application's general state (event 11) as a mode command or the end of a held run leaves it.
void SendStateMessage(int state);

// The life counters (resource 51) and the filters (resource 70) of the instrument.
extern int gCounters[25];
std::string Filters();

// ---- the plate run (PlateRun.cpp)

extern bool gRunActive;
// A run goes on: the one the orders started, or the earlier run of --buffered that --held-run keeps going.
bool Running();
// What an earlier run (--buffered) left in the buffer, and whether it still goes on (--held-run).
void StartEarlierRun();
extern bool gRunPaused; // spool PAUSE / RESUME, or --pause-after
// An exe-run order of the run; its reply code (0 done).
int RunOrder(std::uint32_t type, const std::string& text);
// A data-channel request of the run's buffer; false when it is not one.
bool RunData(std::uint32_t type, const std::string& body, std::string& reply);
// The instrument's states (resource 48) as the run leaves them.
std::string RunStates();
// Six filters on each wheel with their flat-field parameters (resource 70 of the run).
std::string RunFilters();
// Timed work of the run and the drawer; the milliseconds until the next (-1: none).
int RunTimers();

// ---- the R&D commands (RndExchange.cpp)
// The R&D command exchange of the simulated application (exe-run message 1000). An order's text is the
// component id, the command number and the argument lines; the reply is the result code, the order's sequence
// id, the component id, the command number and the value lines. What a component's command answers is set per
// component and command (--rnd, or "RND ..." in the spool): result code, value lines, a delay, or silence. A
// command nothing was set for answers "done" without values.
namespace Rnd {

// "COMP CMD RESULT DELAY [VALUES]": DELAY in milliseconds, -1 for never answered; VALUES are the value lines
// as written ("\n" between them, a final line feed added when missing). False (and why) for a malformed one.
bool SetAnswer(const std::string& spec, std::string& error);

struct TReply {
    std::string Body;
    int DelayMs = 0;
    bool Silent = false;
};

// The reply to the text of an exe-run 1000 order that came with the sequence id seq; false when the text is no
// R&D command (its first two lines are not numbers), which the caller answers as any other order.
bool Answer(const std::string& seq, const std::string& text, TReply& reply);

} // namespace Rnd

// ---- the instrument's components behind the R&D commands (Components.cpp)
namespace Model {

// "KEY=VALUE" (--component, or "COMPONENT ..." in the spool): a state, flag, variable, filter or text of the
// components; false (and why) for an unknown key or a value that is no number.
bool Set(const std::string& setting, std::string& error);
// The result code and value lines (each ending in a line feed) of an R&D command of a component, and how long the
// reply waits (milliseconds); false when the components have no such command.
bool Answer(int comp, int cmd, const std::vector<std::string>& args, int& result, std::string& values, int& delayMs);
// The instrument's states (resource 48) as the components hold them.
std::string States();

// A unit of components of its own file (axes, camera, temperatures, ...): the commands it answers, the settings it
// takes and its timed work. The units are asked before the components of Components.cpp, so a unit may take over
// a command of theirs; every command answered is journalled once as "CMD COMP NR ARGS...".
struct TUnit {
    // As Answer: false when the unit has no such command.
    bool (*Answer)(int comp, int cmd, const std::vector<std::string>& args, int& result, std::string& values,
                   int& delayMs) = nullptr;
    // A setting KEY=VALUE (value as given): NotMine for a key of another unit; Refused with error for a bad value.
    enum class TSet { NotMine, Taken, Refused };
    TSet (*Set)(const std::string& key, const std::string& value, std::string& error) = nullptr;
    // Its keys for the refusal of an unknown one, e.g. "z-barrier, x-barrier".
    const char* Keys = "";
    // Timed work (events of a ramp, a move ending, ...): the milliseconds until the next, -1 for none.
    int (*Timers)() = nullptr;
};
// A unit registers itself from its file: `const Model::TUnitRegistration reg{{...}};` at namespace scope.
struct TUnitRegistration {
    explicit TUnitRegistration(const TUnit& unit);
};
// The timed work of every unit: the milliseconds until the next, -1 for none.
int Timers();
// A module state the components share, by its --component key ("instrument", "loading", "lamp", "scanner",
// "block", "detection", "sequencer", "block-type", "cover-type", "door", "button", "power5v", "power24v.N", ...):
// units read and move them; nullptr for an unknown key.
int* State(const std::string& key);
// What units share for their answers: a whole decimal number, the i-th argument as a number (0 when missing or
// no number), a value line.
bool Number(const std::string& s, int& v);
int Arg(const std::vector<std::string>& args, std::size_t i);
std::string Line(int v);
// The wavelength of a filter the detection controller describes (position 0 to 5; Components.cpp).
int FilterWaveLength(bool excitation, int position);
// How long the filter wheels take to turn from one pair of positions to another, in milliseconds
// (FilterWheels.cpp).
int FilterMoveMs(int fromEx, int fromEm, int toEx, int toEm);
// What well (from 1 of wells) of the plate run's run number run (from 1) reads on a flat-field test plate
// (FlatField.cpp); false when no such plate is set.
bool FlatFieldValue(int well, int wells, int run, float& value);

} // namespace Model

} // namespace PlateSim
