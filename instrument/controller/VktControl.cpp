/*
 * Drives the instrument by numbered messages on channels and keeps the last answers as state.
 * Commands and reads pass through TransmitMessage, which strips the response codes and hands back
 * the payload, or "-" after reporting a failure. Readers parse the payload line by line and store
 * it under FDataLock, which is not held while a message is on its way. Events from the instrument
 * update the same state and then call the On... callbacks. Other threads take copies through
 * Snapshot and the wheel getters. Coming online triggers the first full read, unless the
 * instrument is halted.
 */
#include "instrument/controller/VktControl.h"

#include "instrument/controller/IaStrings.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"

#include <atomic>
#include <climits>

namespace VKTModel {

namespace {

// Shared by all analyzers in the process, so that ActivateConnection can refuse a second
// activation while one is in force.
std::atomic<int> gActivated{0};

// Lines split at LF, a CR before it dropped; a last line without LF counts.
std::vector<std::string> LfLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // Text ending in LF adds no empty line at the end, while an empty line in the middle is kept:
    // "a\r\n\nb\n" gives "a", "" and "b". Empty text gives no lines at all.
    while (from < text.size()) {
        std::size_t at = text.find('\n', from);
        std::string line = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return out;
}

// The line or an EConvertError naming the missing line.
const std::string& At(const std::vector<std::string>& lines, std::size_t i) {
    if (i >= lines.size()) throw Rtl::EConvertError("Line " + std::to_string(i + 1) + " is missing");
    return lines[i];
}

// Spaces around the number are tolerated. Parsers call this inside a try block, so that a short or
// malformed reply ends in OnError instead of leaving the reader.
int Number(const std::vector<std::string>& lines, std::size_t i) { return Rtl::StrToInt(Rtl::Trim(At(lines, i))); }

// Cuts the text up to the first LF; without LF the whole text is the line and nothing remains.
std::string CutLine(std::string& text) {
    const std::size_t at = text.find('\n');
    std::string line = at == std::string::npos ? text : text.substr(0, at);
    // The line is copied before the text is overwritten. With "0\r\n7\n" the call returns "0" and
    // leaves "7\n", so repeated calls walk through a reply.
    text = at == std::string::npos ? std::string() : text.substr(at + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string FirstWord(const std::string& text) {
    const std::string t = Rtl::Trim(text);
    // When no separator is found, substr gets npos and returns the whole word; "3 1" gives "3" and
    // blank text gives an empty string.
    return t.substr(0, t.find_first_of(" \r\n\t"));
}

} // namespace

// ---- status

void TVktInstrumentStatus::SetVktGeneralStatus(TVktGeneralStatus value) {
    FVktGeneralStatus = value;
    using G = TVktGeneralStatus;
    using A = TAnalyzerGeneralStatus;
    // Values without a case of their own end as agsNotDef in the coarse status, while the exact
    // value stays readable in FVktGeneralStatus. HandleSystemOnline relies on the hgsHalted
    // mapping to decide whether it may read from the instrument.
    A a = A::agsNotDef;
    switch (value) {
    case G::hgsDiagnostic: a = A::agsDiagnostic; break;
    case G::hgsHalted: a = A::agsHalted; break;
    case G::hgsInit: a = A::agsInitialization; break;
    case G::hgsStandby: a = A::agsStandby; break;
    case G::hgsRun: a = A::agsInProcess; break;
    case G::hgsStop: a = A::agsStopping; break;
    case G::hgsService: a = A::agsMaintenance; break;
    default: break;
    }
    SetGeneralStatus(a);
}

void TVktInstrumentStatus::SetLoadingState(int code) {
    // A code outside 0 to 7 is ignored and the previous state stays. The IntToVkt... conversions
    // differ: they turn an unknown code into an undefined state.
    if (code >= 0 && code <= 7) FLoadingState = static_cast<TLoadingState>(code);
}

// Three-way answer: 1 closed, 0 open, -1 not known. A loaded, pressed or released plate implies a
// closed loader, so those states count as closed too.
int TVktInstrumentStatus::GetLoadingIsClosed() const {
    switch (FLoadingState) {
    case TLoadingState::lsClosed: case TLoadingState::lsLoaded: case TLoadingState::lsPressed:
    case TLoadingState::lsReleased: return 1;
    case TLoadingState::lsOpened: return 0;
    default: return -1;
    }
}

// Uses the same three-way answer, but lsClosed gives 0 here: the loader is closed without a plate
// in it.
int TVktInstrumentStatus::GetMicroPlateIsLoaded() const {
    switch (FLoadingState) {
    case TLoadingState::lsLoaded: case TLoadingState::lsPressed: case TLoadingState::lsReleased: return 1;
    case TLoadingState::lsClosed: case TLoadingState::lsOpened: return 0;
    default: return -1;
    }
}

// One undefined or failed part is enough for false. Before the first successful state read the
// result therefore depends on the initial values of these fields. ScannerState is not part of the
// test.
bool TVktInstrumentStatus::StatesOk() const {
    return BlockState != TVktBlockState::hbsUndefined && BlockState != TVktBlockState::hbsFailure &&
           DetectionState != TVktDetectionState::hdsUndefined && DetectionState != TVktDetectionState::hdsFailure &&
           LampState != TVktLampState::hlsUndefined && LampState != TVktLampState::hlsFailure &&
           FLoadingState != TLoadingState::lsPositionUndefined && FLoadingState != TLoadingState::lsFailure;
}

void TVktFilterWheel::Insert(int position, int waveLength, const std::array<int, 6>& params) {
    TVktFilter f;
    f.Position = position;
    f.WaveLength = waveLength;
    f.FlatField = params;
    // Filters are kept in the order they arrive, so the index used by Items is not the wheel
    // position; that is stored in the filter itself.
    FItems.push_back(f);
}

// The lamp getters read these copies, not Items, so this has to run after each ReadFromString or
// they would return the values of an earlier read.
void TVktCounters::TakeCopies() {
    Counter2 = Items(2);
    Counter17 = Items(17);
    Counter18 = Items(18);
    Counter19 = Items(19);
    Counter24 = Items(24);
}

// ---- analyzer

TVktAnalyzer::TVktAnalyzer() {
    // Called from this constructor's body, where virtual calls already reach the overrides of
    // TVktAnalyzer, such as CreateStatus and CreateCounters. From a base constructor they would
    // not.
    Initialize();
    TIaConnectionHandler& h = ConnectionHandler();
    h.InstrRQCPUType = TIaRQCPUType::ictCPU38;
    h.InstrSWExpectedID = 8;
    h.InstrMacAddress.clear();
    h.InstrMacAddressCheck = false;
    h.ExeRunChannelWithSequenceID = true;
    // The four callbacks capture the bare this pointer, which is why the destructor has to stop
    // the handler and then clear them.
    h.OnBeforeProgramming = [this](void*, TIaCHThread*, TIaCHProgramWhat w, std::string& f, bool& d) {
        OnProgrammingBegin(w, f, d);
    };
    h.OnProgrammingProgress = [this](void*, TIaCHThread*, int p) { OnProgrammingProgress(p); };
    h.OnProgrammingMessage = [this](void*, TIaCHThread*, const std::string& m) { OnProgrammingMessage(m); };
    h.OnAfterProgramming = [this](void*, TIaCHThread*, TIaCHProgramWhat w) { OnProgrammingEnd(w); };
}

TVktAnalyzer::~TVktAnalyzer() {
    TIaConnectionHandler& h = ConnectionHandler();
    // The handler ends first, so that no thread calls into this object while it goes.
    h.SetActive(false);
    h.OnBeforeProgramming = nullptr;
    h.OnProgrammingProgress = nullptr;
    h.OnProgrammingMessage = nullptr;
    h.OnAfterProgramming = nullptr;
}

int TVktAnalyzer::ActivatedCount() { return gActivated.load(); }

// GetStatus and Snapshot depend on the status object being a TVktInstrumentStatus; Snapshot casts
// to it without a check, so another type must not be created here.
std::unique_ptr<TAnalyzerStatus> TVktAnalyzer::CreateStatus() { return std::make_unique<TVktInstrumentStatus>(this); }
std::unique_ptr<TIacCounters> TVktAnalyzer::CreateCounters() { return std::make_unique<TVktCounters>(); }

void TVktAnalyzer::SetVktGeneralStatus(TVktGeneralStatus status) {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    GetStatus().SetVktGeneralStatus(status);
}

// Sends body as message t on channel c and returns what is left of the reply once the response
// lines are cut off. Each failure is reported through one of the OnError... methods and returned
// as "-", so callers test for that string and need no handler for transport errors.
std::string TVktAnalyzer::TransmitMessage(int c, int t, const std::string& body, int timeout) {
    std::string reply;
    TIaConnectionHandler& h = ConnectionHandler();
    try {
        switch (c) {
        case 1: h.TransmitControlMessage(std::uint32_t(t), body, reply, timeout); break;
        case 3: h.TransmitExeRunMessage(std::uint32_t(t), body, reply, timeout); break;
        case 4: h.TransmitResourceMessage(std::uint32_t(t), body, reply, timeout); break;
        case 5: h.TransmitDataMessage(std::uint32_t(t), body, reply, timeout); break;
        default:
            try {
                // Thrown and caught on the spot, so that a wrong channel is reported as kind 2;
                // the outer catch would report it as kind 1, a failed transmission.
                throw Rtl::Exception(VktControlIds::ChannelId2String(std::uint16_t(c)));
            } catch (const Rtl::Exception& e) {
                OnError(2, c, t, e.Message());
                return "-";
            }
        }
    } catch (const Rtl::Exception& e) {
        OnError(1, c, t, e.Message());
        return "-";
    }
    // The trace gets the reply as received, before any response line is cut off, so rejected
    // commands show up in it as well.
    if (OnTraceRtMessage) OnTraceRtMessage(c, t, body + ":" + reply);
    std::string rest = reply;
    try {
        if (c == 3) {
            const int value = Rtl::StrToInt(Rtl::Trim(CutLine(rest)));
            // Only the low byte decides. A first line of 258 (0x102) gives 2, "Hardware failure",
            // while 256 passes because its low byte is 0. The full value is handed on beside the
            // masked one.
            if ((value & 0xFF) != 0) {
                OnErrorExeRunResp(static_cast<TIaExeRunResp>(value & 0xFF), value, t, body);
                return "-";
            }
            // The second line of a channel 3 reply is dropped unread. It has to go, or the command
            // code below would be parsed from the wrong line.
            CutLine(rest);
        }
        // Channel 4 and the listed message numbers carry no command code, so their payload starts
        // right here. For others the next line must be 0. Example: message 150 on channel 3
        // answered "0\nx\n5\n" passes the first check, drops "x" and fails with code 5, "MWP not
        // loaded". A new message without a code line must be added to this list, or its first data
        // line would be taken for an error code.
        if (c != 4 && t != 1000 && t != 111 && t != 112 && t != 113 && t != 114 && t != 1200 && t != 1201) {
            const int code = Rtl::StrToInt(Rtl::Trim(CutLine(rest)));
            if (code != 0) {
                OnErrorCmdResp(code, c, t, body);
                return "-";
            }
        }
    } catch (const Rtl::Exception& e) {
        OnError(3, c, t, reply + ": " + e.Message());
        return "-";
    }
    return rest;
}

// Messages 111 to 114 are exempt from the command code check, so for these four methods only the
// channel 3 response in the first line decides.
bool TVktAnalyzer::EnterDiagnostic() { return Ok(TransmitMessage(3, 111, " ", 20)); }
bool TVktAnalyzer::ExitDiagnostic() { return Ok(TransmitMessage(3, 112, " ", 20)); }
bool TVktAnalyzer::EnterService() { return Ok(TransmitMessage(3, 113, " ", 20)); }
bool TVktAnalyzer::ExitService() { return Ok(TransmitMessage(3, 114, " ", 20)); }

bool TVktAnalyzer::AppInit() {
    SetVktGeneralStatus(TVktGeneralStatus::hgsInit);
    const bool ok = Ok(TransmitMessage(3, 150, " ", 20));
    // Sent only after the init command was accepted. Its own outcome does not change the result; a
    // failure shows up only as a reported error.
    if (ok) TransmitMessage(5, 1102, std::to_string(INT_MAX) + "\n", 20);
    return ok;
}

bool TVktAnalyzer::WarmUp() {
    SetVktGeneralStatus(TVktGeneralStatus::hgsInit);
    return Ok(TransmitMessage(3, 151, " ", 20));
}

void TVktAnalyzer::CleanUp() { TransmitMessage(3, 200, " ", 20); }

bool TVktAnalyzer::LoadingCtrl(bool close) { return Ok(TransmitMessage(3, close ? 401 : 402, "", 20)); }

bool TVktAnalyzer::SendRndCommand(int first, int second, const std::string& params, int timeout) {
    // params is appended without a separator, so a caller that passes any must begin it with one.
    // LampExchange passes none and sends "202 71".
    return Ok(TransmitMessage(3, 1000, std::to_string(first) + " " + std::to_string(second) + params, timeout));
}

void TVktAnalyzer::GetAllInstrumentStates() {
    const std::string reply = TransmitMessage(4, 48, " ", 20);
    // After a failed read the old states stay as they are, but the acquisition count is still
    // refreshed and OnStatusChange still fires.
    if (reply != "-") {
        const std::vector<std::string> lines = LfLines(reply);
        std::lock_guard<std::recursive_mutex> guard(FDataLock);
        TVktInstrumentStatus& s = GetStatus();
        try {
            s.SetVktGeneralStatus(IntToVktGeneralStatus(Number(lines, 0)));
            s.Value2 = Number(lines, 1);
            s.Value3 = Number(lines, 2);
            s.Value4 = Number(lines, 3);
            s.BlockState = IntToVktBlockState(Number(lines, 4));
            s.DetectionState = IntToVktDetectionState(Number(lines, 5));
            s.Value7 = Number(lines, 6);
            s.SetLoadingState(Number(lines, 7));
            s.LampState = IntToVktLampState(Number(lines, 8));
            s.ScannerState = IntToVktScannerState(Number(lines, 9));
            SerialNumber = At(lines, 10);
            BlockSerialNumber = At(lines, 11);
            // Unlike the numbers above, an unreadable block type does not end the parsing: it
            // becomes 0 and so hbtUnknown. Only a missing line throws.
            const int bt = Rtl::StrToIntDef(Rtl::Trim(At(lines, 12)), 0);
            BlockType = bt >= 1 && bt <= 5 ? static_cast<TVktBlockType>(bt) : TVktBlockType::hbtUnknown;
            // A reply with just 13 lines is accepted too, and the number is then 0.
            OptionalNumber = lines.size() >= 14 ? Number(lines, 13) : 0;
        } catch (const Rtl::Exception& e) {
            OnError(3, 4, 48, reply + ": " + e.Message());
        }
    }
    int a = 0, b = 0, c = 0;
    // Done before the lock is taken, because it sends a message and waits for the reply. If that
    // fails, a is 0 and the old count is replaced by 0.
    ReadAcquisitionPacketsAvaliable(a, b, c);
    {
        std::lock_guard<std::recursive_mutex> guard(FDataLock);
        AcquisitionsAvailable = a;
    }
    if (OnStatusChange) OnStatusChange();
}

// Returns null when offline or when the read fails. Otherwise the pointer leads to the analyzer's
// own counters and the lock is already released, so the lamp getters lock again before they read
// the values.
TVktCounters* TVktAnalyzer::ReadCounters() {
    if (!GetOnline()) return nullptr;
    const std::string reply = TransmitMessage(4, 51, " ", 20);
    if (reply == "-") return nullptr;
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    VktCounters().ReadFromString(reply + "0", "\n");
    VktCounters().TakeCopies();
    return &VktCounters();
}

void TVktAnalyzer::WriteCounters() {
    std::string body;
    {
        std::lock_guard<std::recursive_mutex> guard(FDataLock);
        // The text is built under the lock and sent after it is released, so a slow instrument
        // does not block other threads that need the data.
        body = VktCounters().WriteToString("\n");
    }
    TransmitMessage(4, 52, body, 20);
}

bool TVktAnalyzer::IsMWPDetectionEnabled() {
    const std::string reply = TransmitMessage(4, 60, "13", 20);
    try {
        std::int32_t v = 0;
        std::string rest = reply;
        // Detection counts as enabled unless the instrument clearly answers 0. The "-" of a failed
        // transmission is not a number and so gives true without a second error report; a number
        // other than 0 or 1 is reported and gives true.
        if (!Rtl::TryStrToInt(Rtl::Trim(CutLine(rest)), v)) return true;
        if (v == 0) return false;
        if (v == 1) return true;
        OnError(3, 4, 60, "MWPDetection DevelopmentFlag = " + reply);
        return true;
    } catch (const Rtl::Exception& e) {
        OnError(3, 4, 60, reply + ": " + e.Message());
        return true;
    }
}

void TVktAnalyzer::SetMWPDetection(bool on) { TransmitMessage(4, 61, std::string("13\n") + (on ? "1" : "0"), 20); }

void TVktAnalyzer::ReadFilters() {
    const std::string reply = TransmitMessage(4, 70, "", 90);
    if (reply == "-") return;
    const std::vector<std::string> lines = LfLines(reply);
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    try {
        std::size_t k = 0;
        // Both wheels stand one after the other in the reply: a count, then 8 lines for each
        // filter (position, wavelength, six values). With 2 excitation filters the first block
        // takes 1 + 2 * 8 = 17 lines, so the emission count is at index 17. k runs on through both
        // blocks and must grow once for each line read.
        for (TVktFilterWheel* wheel : {&FExitation, &FEmission}) {
            const int n = Number(lines, k++);
            // Cleared only after the count was read, so a reply without a count leaves the wheel
            // as it was.
            wheel->Clear();
            for (int i = 0; i < n; ++i) {
                const int position = Number(lines, k++);
                const int wave = Number(lines, k++);
                std::array<int, 6> p{};
                for (int& v : p) v = Number(lines, k++);
                wheel->Insert(position, wave, p);
            }
        }
        // The reference factors are optional. If the wheels end at k = 26, the six factors come
        // from indexes 26 to 31 and FRefFactor7 from index 35; the lines between are not read.
        if (k < lines.size()) {
            for (std::size_t i = 0; i < 6; ++i) FRefFactors[i] = Number(lines, k + i);
            FRefFactor7 = Number(lines, k + 9);
        } else {
            // 255 stands for no factor given: GetRefChannelFactor turns values above 254 into 1.
            FRefFactors.fill(255);
            FRefFactor7 = 10000;
        }
    } catch (const Rtl::Exception& e) {
        OnError(3, 4, 70, reply + ": " + e.Message());
    }
}

void TVktAnalyzer::ReadAcquisitionPacketsAvaliable(int& a, int& b, int& c) {
    // Set to zero first, so that a caller gets zeros when offline or after a failed transmission.
    // If a later line is bad, the values already parsed remain.
    a = b = c = 0;
    if (!GetOnline()) return;
    const std::string reply = TransmitMessage(5, 1103, " ", 20);
    if (reply == "-") return;
    try {
        const std::vector<std::string> lines = LfLines(reply);
        a = Number(lines, 0);
        b = Number(lines, 1);
        c = Number(lines, 2);
    } catch (const Rtl::Exception& e) {
        OnError(3, 5, 1103, reply + ": " + e.Message());
    }
}

void TVktAnalyzer::ReadBarcode(std::string& first, std::string& second) {
    const std::string reply = TransmitMessage(5, 1151, " ", 20);
    // On failure both strings keep what the caller put in, so they should be emptied beforehand if
    // old text would mislead.
    if (reply == "-") return;
    try {
        const std::vector<std::string> lines = LfLines(reply);
        first = At(lines, 0);
        second = At(lines, 1);
    } catch (const Rtl::Exception& e) {
        OnError(3, 5, 1151, reply + ": " + e.Message());
    }
}

TVktPlateType TVktAnalyzer::GetPlateType() {
    if (!GetOnline()) return TVktPlateType::hptUnknown;
    const std::string reply = TransmitMessage(5, 1200, "15", 20);
    if (reply == "-") return TVktPlateType::hptUnknown;
    try {
        std::string rest = reply;
        std::int32_t v = 0;
        // Message 1200 has no command code line, so the first line is already the value. 0 means
        // white and 1 clear, the same coding SetPlateType sends under number 15.
        if (!Rtl::TryStrToInt(Rtl::Trim(CutLine(rest)), v)) return TVktPlateType::hptUnknown;
        if (v == 0) return TVktPlateType::hptWhite;
        if (v == 1) return TVktPlateType::hptClear;
        OnError(3, 5, 1200, "PlateType InstrumentSystemData = " + reply);
    } catch (const Rtl::Exception& e) {
        OnError(3, 5, 1200, reply + ": " + e.Message());
    }
    return TVktPlateType::hptUnknown;
}

void TVktAnalyzer::SetPlateType(TVktPlateType type) {
    // An unknown type has no code to send, so the setting in the instrument is left alone.
    if (type == TVktPlateType::hptUnknown) return;
    TransmitMessage(5, 1201, std::string("15\n") + (type == TVktPlateType::hptWhite ? "0" : "1"), 20);
}

bool TVktAnalyzer::ActivateConnection(bool active) {
    if (active) {
        int expected = 0;
        // The exchange succeeds for only one caller, the one that turns 0 into 1. A second call,
        // from this or another analyzer, gets false and leaves its handler untouched.
        if (!gActivated.compare_exchange_strong(expected, 1)) return false;
        ConnectionHandler().SetActive(true);
        return true;
    }
    --gActivated;
    ConnectionHandler().SetActive(false);
    return true;
}

void TVktAnalyzer::GetLampCounters(int& hours, int& count) {
    if (!ReadCounters()) {
        hours = count = 0;
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    // Whole-number division drops the rest: 150 gives 2 hours. A failed counter read is passed on
    // as zeros, which a caller cannot tell from a new lamp.
    hours = VktCounters().Counter2 / 60;
    count = VktCounters().Counter18;
}

void TVktAnalyzer::GetLampCounters(int& hours, int& count, int& hours2, int& count2) {
    if (!ReadCounters()) {
        hours = count = hours2 = count2 = 0;
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    hours = VktCounters().Counter2 / 60;
    count = VktCounters().Counter18;
    hours2 = VktCounters().Counter24 / 60;
    count2 = VktCounters().Counter19;
}

void TVktAnalyzer::LampExchange() {
    TVktGeneralStatus status;
    {
        std::lock_guard<std::recursive_mutex> guard(FDataLock);
        status = GetStatus().GetVktGeneralStatus();
    }
    if (status != TVktGeneralStatus::hgsStandby)
        throw Rtl::Exception("The Instrument is not in the standby state. (no MWP should be loaded)");
    if (!EnterService()) throw Rtl::Exception("Could not enter service state");
    // The command runs only inside the service state, so both paths leave that state again before
    // reporting. If leaving fails as well, that exception replaces the one about the lamp command.
    if (!SendRndCommand(202, 71, "", 360)) {
        if (!ExitService()) throw Rtl::Exception("Could not exit from service state");
        throw Rtl::Exception("Could not send lamp exchange command");
    }
    if (!ExitService()) throw Rtl::Exception("Could not exit from service state");
}

int TVktAnalyzer::GetNofExitationFilters() const {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    return FExitation.Count();
}

int TVktAnalyzer::GetNofEmissionFilters() const {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    return FEmission.Count();
}

void TVktAnalyzer::GetExitationFilter(int index, int& position, int& waveLength) const {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    position = FExitation.Items(index).Position;
    waveLength = FExitation.Items(index).WaveLength;
}

void TVktAnalyzer::GetEmissionFilter(int index, int& position, int& waveLength) const {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    position = FEmission.Items(index).Position;
    waveLength = FEmission.Items(index).WaveLength;
}

int TVktAnalyzer::GetRefChannelFactor(int index) const {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    // at() throws std::out_of_range for a bad index. A negative one becomes a huge std::size_t and
    // is caught the same way.
    const int v = FRefFactors.at(std::size_t(index));
    return v > 254 ? 1 : v;
}

int TVktAnalyzer::GetRefChannelFactor7() const {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    return FRefFactor7;
}

bool TVktAnalyzer::HandleInstrumentStateEvent(int eventNr, const std::string& params) {
    if (eventNr != 301) return false;
    {
        // The lock ends before the callbacks below run, so a listener may wait for another thread
        // that needs the data. An unreadable state counts as code 0.
        std::lock_guard<std::recursive_mutex> guard(FDataLock);
        GetStatus().SetLoadingState(Rtl::StrToIntDef(FirstWord(params), 0));
    }
    if (OnLoadingStateChange) OnLoadingStateChange();
    if (OnStatusChange) OnStatusChange();
    return true;
}

// ---- copies for other threads

TVktAnalyzer::TSnapshot TVktAnalyzer::Snapshot() const {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    // The cast only gets past a non-const accessor; nothing is changed through it. All fields are
    // copied under one lock, so they belong together and the copy can be used without locking.
    auto& status = static_cast<const TVktInstrumentStatus&>(const_cast<TVktAnalyzer*>(this)->Status());
    TSnapshot s;
    s.GeneralStatus = status.GetVktGeneralStatus();
    s.LoadingClosed = status.GetLoadingIsClosed();
    s.PlateLoaded = status.GetMicroPlateIsLoaded();
    s.LoadingState = status.GetLoadingState();
    s.BlockState = status.BlockState;
    s.ScannerState = status.ScannerState;
    s.LampState = status.LampState;
    s.DetectionState = status.DetectionState;
    s.StatesOk = status.StatesOk();
    s.BlockType = BlockType;
    s.SerialNumber = SerialNumber;
    s.BlockSerialNumber = BlockSerialNumber;
    s.AcquisitionsAvailable = AcquisitionsAvailable;
    return s;
}

TVktFilterWheel TVktAnalyzer::ExitationWheel() const {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    // The returned copy is made before the guard is released, so the caller's wheel is not
    // affected by a later ReadFilters.
    return FExitation;
}

TVktFilterWheel TVktAnalyzer::EmissionWheel() const {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    return FEmission;
}

int TVktAnalyzer::GetCounter(int index) {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    return VktCounters().Items(index);
}

// ---- errors

void TVktAnalyzer::OnError(int kind, int c, int t, const std::string& text) {
    // Without a listener no text is built. Error numbers are 10100 plus the kind, so a bad
    // parameter (kind 3) is reported as 10103.
    if (!OnErrorMessage) return;
    std::string d;
    switch (kind) {
    case 1: d = "Message transmission to instrument failed"; break;
    case 2: d = "Unexpected transmission on channel"; break;
    case 3: d = "Invalid parameter received"; break;
    default: d = "Unknown VktAnalyzer error " + std::to_string(kind); break;
    }
    if (!text.empty()) d += ": " + text;
    ErrorMessage(TIaMessageOrigin::amoAnalyzer, Rtl::Now(), TIaMCMsgType::mcmSWError, 10100 + kind,
                 VktControlIds::MsgId2String(std::uint16_t(c), std::uint16_t(t)), d, 0);
}

// Reports a command the instrument received but refused. The number is 11000 plus the code: code 5
// gives 11005, "MWP not loaded".
void TVktAnalyzer::OnErrorCmdResp(int code, int c, int t, const std::string& body) {
    if (!OnErrorMessage) return;
    std::string d;
    switch (code) {
    case 1: d = "Command not allowed"; break;
    case 2: d = "Missing parameter"; break;
    case 3: d = "Parameter out of range"; break;
    case 4: d = "No valid experiment loaded"; break;
    case 5: d = "MWP not loaded"; break;
    case 6: d = "Acquisition buffer not empty"; break;
    case 99: d = "Command not done"; break;
    default: d = "Unknown command response " + std::to_string(code); break;
    }
    std::string b = body;
    // Line breaks in the sent body become blanks to keep the message on one line: "13\n1" is shown
    // as "13 1".
    for (char& ch : b)
        if (ch == '\n') ch = ' ';
    if (!b.empty()) d += ": " + b;
    ErrorMessage(TIaMessageOrigin::amoAnalyzer, Rtl::Now(), TIaMCMsgType::mcmSWError, 11000 + code,
                 VktControlIds::MsgId2String(std::uint16_t(c), std::uint16_t(t)), d, 0);
}

void TVktAnalyzer::OnErrorExeRunResp(TIaExeRunResp resp, int, int t, const std::string& body) {
    if (!OnErrorMessage) return;
    static const char* const texts[] = {"",
                                        "Command does not exist",
                                        "Hardware failure",
                                        "Parameter out of range",
                                        "Not in diagnostic mode",
                                        "Function test stopped",
                                        "Instrument is busy",
                                        "Message too long",
                                        "Parameter list too long"};
    const int n = static_cast<int>(resp);
    // TransmitMessage passes the masked low byte, so n is at most 255, and the range check keeps
    // the index inside the table. Entry 0 only fills the place of success. Response 6 gives
    // "Instrument is busy" with number 11106.
    std::string d = n >= 1 && n <= 8 ? texts[n] : "Unknown TCP response " + std::to_string(n);
    if (!body.empty()) d += ": " + body;
    ErrorMessage(TIaMessageOrigin::amoAnalyzer, Rtl::Now(), TIaMCMsgType::mcmSWError, 11100 + n,
                 VktControlIds::MsgId2String(3, std::uint16_t(t)), d, 0);
}

// ---- programming

void TVktAnalyzer::OnProgrammingBegin(TIaCHProgramWhat what, std::string& fileName, bool& doProgram) {
    doProgram = true;
    fileName = ProgrammingDatFile;
    FProgramming = what;
    // Until this is set, FProgramming says nothing yet, and OnProgrammingProgress reports id 0
    // instead of 1 for prwRTApp or 2 for anything else.
    FProgrammingKnown = true;
    FLastProgress = 0;
}

void TVktAnalyzer::OnProgrammingProgress(int pos) {
    if (!OnProgress) return;
    FLastProgress = pos;
    const int id = !FProgrammingKnown ? 0 : FProgramming == TIaCHProgramWhat::prwRTApp ? 1 : 2;
    OnProgress(id, pos, 0, FLastProgrammingMessage);
}

void TVktAnalyzer::OnProgrammingMessage(const std::string& text) {
    // Kept because progress steps arrive without text; the next OnProgress call carries this
    // message along.
    FLastProgrammingMessage = text;
    TraceMessage(TIaMessageOrigin::amoConnectionHandler, Rtl::Now(), text);
}

void TVktAnalyzer::OnProgrammingEnd(TIaCHProgramWhat what) {
    // Always ends at 100, whatever the last step was, so a progress display is completed. The id
    // comes from the argument, not from FProgramming.
    if (OnProgress) OnProgress(what == TIaCHProgramWhat::prwRTApp ? 1 : 2, 100, 0, "");
}

// ---- conversions

TVktGeneralStatus TVktAnalyzer::IntToVktGeneralStatus(int code) {
    // The general codes match the enum values directly, whereas the lamp, block, scanner and
    // detection codes below lie one above theirs. The range check must come before the cast, or an
    // unknown code would become a value without a name.
    return code >= 1 && code <= 10 ? static_cast<TVktGeneralStatus>(code) : TVktGeneralStatus::hgsNotDef;
}

TVktLampState TVktAnalyzer::IntToVktLampState(int code) {
    // Codes 2 to 5 become enum values 1 to 4; code 1 and anything outside the range give
    // hlsUndefined.
    return code >= 2 && code <= 5 ? static_cast<TVktLampState>(code - 1) : TVktLampState::hlsUndefined;
}

TVktBlockState TVktAnalyzer::IntToVktBlockState(int code) {
    return code >= 2 && code <= 6 ? static_cast<TVktBlockState>(code - 1) : TVktBlockState::hbsUndefined;
}

TVktScannerState TVktAnalyzer::IntToVktScannerState(int code) {
    // 99 lies outside the regular run of codes and has to be tested first, or the range check
    // would turn it into hssUndefined.
    if (code == 99) return TVktScannerState::hssContinuous;
    return code >= 2 && code <= 4 ? static_cast<TVktScannerState>(code - 1) : TVktScannerState::hssUndefined;
}

TVktDetectionState TVktAnalyzer::IntToVktDetectionState(int code) {
    return code >= 2 && code <= 8 ? static_cast<TVktDetectionState>(code - 1) : TVktDetectionState::hdsUndefined;
}

// ---- overrides

void TVktAnalyzer::CHConnectionStatusChanged(void* sender, TIaCHThread* thread, TIaCHConnectionStatus previous,
                                             TIaCHConnectionStatus status) {
    TIacAnalyzer::CHConnectionStatusChanged(sender, thread, previous, status);
    // Going online changes nothing here; the real status then comes from the instrument through
    // GetAllInstrumentStates or a status message.
    if (status == TIaCHConnectionStatus::icsInActive || status == TIaCHConnectionStatus::icsOffLine)
        SetVktGeneralStatus(TVktGeneralStatus::hgsNotDef);
    else if (status == TIaCHConnectionStatus::icsConnecting)
        SetVktGeneralStatus(TVktGeneralStatus::hgsInit);
}

void TVktAnalyzer::HandleInstrumentStatus(const std::string& text) {
    // Only the first word counts. Text without a number gives 0, which lies outside 1 to 10 and so
    // becomes hgsNotDef.
    SetVktGeneralStatus(IntToVktGeneralStatus(Rtl::StrToIntDef(FirstWord(text), 0)));
    if (OnStatusChange) OnStatusChange();
}

void TVktAnalyzer::HandlePowerUpDone(bool) { GetInstrumentState(); }
void TVktAnalyzer::HandlePowerUpFail(int) { GetInstrumentState(); }

void TVktAnalyzer::HandlePowerUpStarted(bool masterInit) {
    TIacAnalyzer::HandlePowerUpStarted(masterInit);
    if (OnStatusChange) OnStatusChange();
}

bool TVktAnalyzer::HandleSystemEvent(int id, Rtl::TDateTime when, const std::string& params) {
    if (OnTraceRtMessage) OnTraceRtMessage(2, id, params);
    // Handled before the split, since this event needs only the first word of its parameters.
    if (id == 301) return HandleInstrumentStateEvent(id, Rtl::Trim(params));
    std::vector<std::string> lines;
    {
        std::size_t from = 0;
        // The test includes the end position, so empty parameters give one empty line, and text
        // ending in CR LF gives an empty last line. LfLines does neither.
        while (from <= params.size()) {
            const std::size_t at = params.find("\r\n", from);
            lines.push_back(params.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos) break;
            from = at + 2;
        }
    }
    // Missing lines read as empty text, so the events below can take fewer parameters than
    // expected without an index check.
    auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    auto firstNumber = [](const std::string& t) {
        try {
            return IaStrings::StrToIntSave(t);
        } catch (const Rtl::Exception&) {
            return 0;
        }
    };
    if (id == 90) {
        // The lines are the id, two numbers and a text. A number that cannot be read becomes 0, so
        // a damaged progress event is still passed on. The event counts as handled even without a
        // listener.
        if (OnProgress)
            OnProgress(Rtl::StrToIntDef(Rtl::Trim(line(0)), 0), firstNumber(line(1)), firstNumber(line(2)), line(3));
        return true;
    }
    if (id == 303) {
        if (OnBarcodeRead) {
            const std::string first = line(0);
            const std::size_t blank = first.find(' ');
            // Everything up to the first blank is cut off: "1 ABC" gives "ABC", and a line without
            // a blank is passed on whole.
            OnBarcodeRead(blank == std::string::npos ? first : first.substr(blank + 1), line(1));
        }
        return true;
    }
    const bool handled = TIacAnalyzer::HandleSystemEvent(id, when, params);
    // Listeners get only the events the base class has declined, and the result stays false for
    // them even when one is attached.
    if (!handled && OnSystemEvent) OnSystemEvent(id, params);
    return handled;
}

void TVktAnalyzer::HandleSystemOffline() {
    TIacAnalyzer::HandleSystemOffline();
    // Set before the callbacks, so that listeners asking for the status already see it as
    // undefined.
    SetVktGeneralStatus(TVktGeneralStatus::hgsNotDef);
    if (OnOnlineStatusChange) OnOnlineStatusChange(TIaCHConnectionStatus::icsOffLine);
    if (OnStatusChange) OnStatusChange();
}

void TVktAnalyzer::HandleSystemOnline() {
    TIacAnalyzer::HandleSystemOnline();
    bool halted;
    {
        std::lock_guard<std::recursive_mutex> guard(FDataLock);
        halted = Status().GetGeneralStatus() == TAnalyzerGeneralStatus::agsHalted;
    }
    // A halted instrument is not queried, but listeners still learn that it is online. Otherwise
    // the reads come first, so they find new states, filters and counters when
    // OnOnlineStatusChange arrives.
    if (!halted) {
        GetAllInstrumentStates();
        ReadFilters();
        ReadCounters();
    }
    if (OnOnlineStatusChange) OnOnlineStatusChange(TIaCHConnectionStatus::icsOnline);
}

TAnalyzerGeneralStatus TVktAnalyzer::IntToGeneralStatus(int) {
    // Throws for any code, because a direct conversion would bypass FVktGeneralStatus; the coarse
    // status is derived in SetVktGeneralStatus instead.
    throw Rtl::Exception("Not implemented, use IntToVktGeneralStatus instead");
}

} // namespace VKTModel
