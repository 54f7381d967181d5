/*
 * Plays an instrument in memory: text orders build an experiment, a run thread works through it
 * and fills a numbered packet buffer, and messages on the data channel read and delete those
 * packets. Handlers are called on a second thread in posting order, so an order or the run does
 * not wait for one to return. FLock covers the experiment, buffer and recorded orders; FEventLock
 * covers the event queue. An experiment needs Activate, then 301 to size the program list, 303,
 * 305 and 306 to fill it, and 201 to start. A lost connection pauses the run at its next segment.
 */
#include "instrument/plate/VktSimInstrument.h"

#include "platform/rtl/DateTimeFormat.h"

#include <charconv>
#include <chrono>
#include <sstream>

namespace VKTModel::VktSimInstrument {

namespace {
// Gives one number per line after the skipped ones. A line that does not start with a number, or
// holds one too large for 32 bits, counts as 0, so later fields keep their positions: "7", "",
// "x", "12" give 7, 0, 0, 12.
std::vector<std::int32_t> Numbers(const std::string& aText, std::size_t aSkipLines = 0) {
    std::vector<std::int32_t> numbers;
    std::istringstream in(aText);
    std::string line;
    std::size_t index = 0;
    while (std::getline(in, line)) {
        if (index++ < aSkipLines) continue;
        std::int32_t n = 0;
        std::from_chars(line.data(), line.data() + line.size(), n);
        numbers.push_back(n);
    }
    return numbers;
}
// A missing field reads as 0. Orders 303, 305 and 306 subtract 1 from the program number, so a
// missing one becomes a huge index and fails their range check.
std::int32_t NumberAt(const std::vector<std::int32_t>& v, std::size_t i) { return i < v.size() ? v[i] : 0; }
} // namespace

// Both wheels get six filters at positions 1 to 6, with wave lengths 450 to 650 for excitation and
// 500 to 700 for emission in steps of 40.
TVktSimInstrument::TVktSimInstrument(const TSettings& aSettings) : FSettings(aSettings) {
    for (std::int32_t i = 0; i < CounterCount; ++i) FCounters[static_cast<std::size_t>(i)] = CounterValue(i);
    for (std::int32_t i = 0; i < 6; ++i) {
        TVktFilter ex;
        ex.Position = i + 1;
        ex.WaveLength = 450 + 40 * i;
        // A gentle fall-off towards the plate's edges, different for every filter.
        ex.FlatField = {-2000000 * (i + 1), 500000, -1500000, 1000000 * (i + 1), 800000, 100000000};
        FExcitation.push_back(ex);
        TVktFilter em;
        em.Position = i + 1;
        em.WaveLength = 500 + 40 * i;
        em.FlatField = {-1000000, 300000 * (i + 1), -2500000, 700000, 400000 * (i + 1), 100000000 + 500000 * i};
        FEmission.push_back(em);
    }
    FEventThread = std::thread([this] { EventLoop(); });
}

// The run thread is ended first because it still posts events. Only then is the event thread told
// to stop, and it delivers what is queued before it returns.
TVktSimInstrument::~TVktSimInstrument() {
    {
        std::lock_guard lock(FLock);
        FAbort = true;
    }
    FConnection.store(icsOnline); // a paused run ends
    FChanged.notify_all();
    if (FRunThread.joinable()) FRunThread.join();
    {
        std::lock_guard lock(FEventLock);
        FStop = true;
    }
    FEventReady.notify_all();
    FEventThread.join();
}

// Takes FEventLock alone, so it may be called with FLock held, as ExeRun does for the drawer
// orders. Keep that order: nothing here takes FLock while holding FEventLock.
void TVktSimInstrument::Post(std::function<void()> aEvent) {
    {
        std::lock_guard lock(FEventLock);
        FEvents.push_back(std::move(aEvent));
    }
    FEventReady.notify_all();
}

void TVktSimInstrument::EventLoop() {
    for (;;) {
        std::function<void()> event;
        {
            std::unique_lock lock(FEventLock);
            FEventReady.wait(lock, [this] { return FStop || !FEvents.empty(); });
            // A stop takes effect only on an empty queue, so events already posted are still
            // handed out.
            if (FStop && FEvents.empty()) return;
            event = std::move(FEvents.front());
            FEvents.pop_front();
            // Set under the same lock as the removal; otherwise Quiesce could find the queue empty
            // while this event has yet to run.
            FDelivering = true;
        }
        try {
            // Runs without FEventLock, so a handler may send orders that post further events.
            event();
        } catch (...) {
            // A handler's failure stays with the receiver; the instrument goes on.
        }
        {
            std::lock_guard lock(FEventLock);
            FDelivering = false;
        }
        FEventReady.notify_all();
    }
}

// Waits until the queue is empty and the last handler has returned. Never call it from a handler:
// that delivery itself keeps the condition false. A run in progress can post more, so wait for its
// end first.
void TVktSimInstrument::Quiesce() {
    std::unique_lock lock(FEventLock);
    FEventReady.wait(lock, [this] { return FEvents.empty() && !FDelivering; });
}

// The handler is looked up at delivery, so one hooked after this call can still receive the event.
// Events() returns a copy, which lets the handler run without the link's lock.
void TVktSimInstrument::SendSystemEvent(std::int32_t aEventNr, const std::string& aParams) {
    Post([this, aEventNr, aParams] {
        if (auto handler = Events().OnSystemEvent) handler(aEventNr, aParams);
    });
}

// The time is taken at delivery, so events queued ahead make it later than the call. The module id
// is fixed at 7.
void TVktSimInstrument::SendInstrumentError(TIaMessageOrigin aOrigin, TIaMCMsgType aType, std::int32_t aId,
                                            const std::string& aText, const std::string& aDebug) {
    Post([=, this] {
        if (auto handler = Events().OnErrorMessage) handler(aOrigin, Rtl::Now(), aType, aId, aText, aDebug, 7);
    });
}

// The address is ignored. A run paused by a lost connection goes on, and the online event is
// posted even if the link was already active.
void TVktSimInstrument::Activate(const std::string&) {
    FActive.store(true);
    FConnection.store(icsOnline);
    FChanged.notify_all();
    Post([this] {
        if (auto handler = Events().OnOnlineStatusChange) handler(icsOnline);
    });
}

// A repeated call changes nothing and posts no event. A run is not aborted by this; it pauses
// before its next segment until the connection is online again.
void TVktSimInstrument::Deactivate() {
    if (!FActive.exchange(false)) return;
    FConnection.store(icsOffLine);
    Post([this] {
        if (auto handler = Events().OnOnlineStatusChange) handler(icsOffLine);
    });
}

// FActive stays set; the connection state alone makes TransmitMessage answer "-" until the link is
// online again.
void TVktSimInstrument::DropConnection() {
    FConnection.store(icsConnecting);
    Post([this] {
        if (auto handler = Events().OnOnlineStatusChange) handler(icsConnecting);
    });
}

void TVktSimInstrument::Reconnect() {
    FConnection.store(icsOnline);
    FChanged.notify_all();
    Post([this] {
        if (auto handler = Events().OnOnlineStatusChange) handler(icsOnline);
    });
}

std::vector<TVktSimInstrument::TOrder> TVktSimInstrument::Orders() {
    std::lock_guard lock(FLock);
    return FOrders;
}

void TVktSimInstrument::ClearOrders() {
    std::lock_guard lock(FLock);
    FOrders.clear();
}

// Calls add up: after two calls for 201, the next two 201 orders answer "-" and the third is
// carried out.
void TVktSimInstrument::RefuseOrder(std::int32_t aMsgId) {
    std::lock_guard lock(FLock);
    ++FRefusals[aMsgId];
}

// Counts packets, not acquisitions: one acquisition split over three packets adds 3.
std::int32_t TVktSimInstrument::AcquisitionsAvailable() {
    std::lock_guard lock(FLock);
    return static_cast<std::int32_t>(FBuffer.size());
}

// Offline, the three outputs are left as they were. With an empty buffer aFirst is the number the
// next stored packet will get, so the caller can still tell where reading continues.
bool TVktSimInstrument::ReadAcquisitionPacketsAvailable(std::int32_t& aCount, std::int32_t& aFirst,
                                                        std::int32_t& aValues) {
    if (FConnection.load() != icsOnline) return false;
    std::lock_guard lock(FLock);
    aCount = static_cast<std::int32_t>(FBuffer.size());
    aFirst = FBuffer.empty() ? FNextPacket : FBuffer.begin()->first;
    aValues = FSettings.Rows * FSettings.Cols;
    return true;
}

// Depends on its arguments alone, so a receiver's values can be checked by calculation. Well 2,
// excitation 1, emission 1, acquisition 5 gives 1000 + 26 + 211 + 37 + 1.25 = 1275.25. Wells count
// from 1, and the acquisition part repeats after 64.
float TVktSimInstrument::RawValue(std::int32_t aWell, std::int32_t aExcitation, std::int32_t aEmission,
                                  std::int32_t aAcq) {
    return static_cast<float>(1000 + 13 * aWell + 211 * aExcitation + 37 * aEmission) + 0.25f * static_cast<float>(aAcq % 64);
}

// Writes the shortest text that reads back as the same float, with a point whatever the locale;
// 1275.25 becomes "1275.25".
std::string TVktSimInstrument::ValueText(float aValue) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, aValue);
    return std::string(buffer, end);
}

// Channels other than 3 and 5 are answered "-". ExeRun takes FLock itself and is therefore called
// before the lock is taken here.
std::string TVktSimInstrument::TransmitMessage(std::int32_t aChannelId, std::int32_t aMsgId, const std::string& aParams,
                                               std::int32_t) {
    if (!FActive.load() || FConnection.load() != icsOnline) return "-";
    if (aChannelId == chExeRun) return ExeRun(aMsgId, aParams);
    if (aChannelId != chData) return "-";
    std::lock_guard lock(FLock);
    std::int32_t packet = 0;
    std::from_chars(aParams.data(), aParams.data() + aParams.size(), packet);
    if (aMsgId == 1101) {
        // Each pending short reply fails one read but leaves the packet in the buffer, so a later
        // read can still get it.
        if (FShortReplies.load() > 0) {
            FShortReplies.fetch_sub(1);
            return "-";
        }
        const auto it = FBuffer.find(packet);
        if (it == FBuffer.end()) return "-";
        // Keeps the highest packet number delivered so far; reading an older packet again does not
        // lower it. Run waits for this number before it drops the connection.
        if (packet > FLastRequested.load()) FLastRequested.store(packet);
        FChanged.notify_all();
        return it->second;
    }
    if (aMsgId == 1102) {
        // A packet the buffer does not hold is ignored.
        if (FBuffer.erase(packet)) FDeletes.fetch_add(1);
        // The answer is the same whether or not the packet was held; only a real removal is
        // counted in FDeletes.
        return "0";
    }
    return "-";
}

// An order is recorded before refusals are looked up, so Orders() lists refused ones too. Ids
// without a case change nothing and answer "0".
std::string TVktSimInstrument::ExeRun(std::int32_t aMsgId, const std::string& aParams) {
    std::unique_lock lock(FLock);
    FOrders.push_back({chExeRun, aMsgId, aParams});
    if (auto it = FRefusals.find(aMsgId); it != FRefusals.end() && it->second > 0) {
        --it->second;
        return "-";
    }
    switch (aMsgId) {
    // The first line is the experiment id and the third number after it the program count: "X", 1,
    // 2, 3 makes three empty programs. A missing or negative count makes none. Earlier programs
    // and added cycles are discarded.
    case 301: {
        FExperimentId = aParams.substr(0, aParams.find('\n'));
        const auto n = Numbers(aParams, 1);
        FPrograms.assign(static_cast<std::size_t>(std::max(NumberAt(n, 2), 0)), TProgram{});
        FAddedCycles.clear();
        break;
    }
    case 303: {
        const auto n = Numbers(aParams);
        const std::size_t p = static_cast<std::size_t>(NumberAt(n, 0) - 1);
        if (p < FPrograms.size()) FPrograms[p].Cycles = NumberAt(n, 1);
        break;
    }
    case 305: {
        const auto n = Numbers(aParams);
        const std::size_t p = static_cast<std::size_t>(NumberAt(n, 0) - 1);
        // Positions on the wheels count from 1; the acquisition reports list positions from 0.
        if (p < FPrograms.size()) FPrograms[p].Channels.push_back({NumberAt(n, 5) - 1, NumberAt(n, 6) - 1});
        break;
    }
    // Segments are appended in order of arrival, which is the order Run carries them out.
    case 306: {
        const auto n = Numbers(aParams);
        const std::size_t p = static_cast<std::size_t>(NumberAt(n, 0) - 1);
        if (p < FPrograms.size()) FPrograms[p].Segments.push_back({NumberAt(n, 2), NumberAt(n, 9)});
        break;
    }
    case 201:
        // A start during a run is refused. Otherwise both flags are cleared, so an abort left from
        // the last run does not end the new one at once.
        if (FRunning.load()) return "-";
        FAbort = FEndProgram = false;
        FRunning.store(true);
        FStatus.store(hgsRun);
        lock.unlock();
        // A finished run's thread remains joinable, and assigning a new thread over it would
        // terminate the process.
        if (FRunThread.joinable()) FRunThread.join();
        FRunThread = std::thread([this] { Run(); });
        return "0";
    // This and 203 only set flags. Run tests the abort before each segment and the program end
    // before each cycle, so the segment in hand is completed.
    case 202: FAbort = true; break;
    case 203: FEndProgram = true; break;
    // Kept apart from the program's own cycles because Run works on a copy of the programs but
    // reads these sums before each cycle. Two orders adding 5 to a program of 40 cycles make 50.
    case 204: {
        const auto n = Numbers(aParams);
        FAddedCycles[NumberAt(n, 0) - 1] += NumberAt(n, 1);
        break;
    }
    case 401:
    case 402: {
        const std::int32_t closed = aMsgId == 401 ? 1 : 0;
        const std::int32_t delay = FSettings.DrawerMs;
        // The order is answered at once; the delay passes on the event thread and holds up later
        // events too. The new state is stored before the handlers are called, so they can read it.
        // With a negative delay the drawer never moves and no event comes.
        if (delay >= 0)
            Post([this, closed, delay] {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                FLoadingClosed.store(closed);
                if (auto handler = Events().OnLoadingStateChange) handler();
                if (auto handler = Events().OnSystemEvent) handler(301, std::to_string(closed));
            });
        break;
    }
    default: break;
    }
    return "0";
}

// An abort also ends the wait, so a paused run can finish without a connection.
void TVktSimInstrument::WaitWhileDisconnected() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FConnection.load() == icsOnline || FAbort; });
}

// Returns at once when no run is going. The run's last event is posted before this wait ends, so a
// following Quiesce covers it.
void TVktSimInstrument::WaitForRunEnd() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return !FRunning.load(); });
}

// Splits one acquisition into packets of thirteen header lines, the last two being the first
// value's offset and the count, followed by the values. With 96 values at 40 per packet, starting
// at packet 10, packets 10, 11 and 12 hold 40, 40 and 16 values. One lock over the loop keeps the
// numbers consecutive. A packet size below 1 counts as 1, or the loop would not advance.
void TVktSimInstrument::Store(std::int32_t aProgram, std::int32_t aCycle, std::int32_t aSegment,
                              const TChannel& aChannel, std::int32_t aTemperature, std::int32_t aAcq,
                              std::int32_t& aFirst, std::int32_t& aLast) {
    const std::int32_t values = FSettings.Rows * FSettings.Cols;
    const std::int32_t per = std::max(FSettings.ValuesPerPacket, 1);
    std::lock_guard lock(FLock);
    aFirst = FNextPacket;
    for (std::int32_t first = 0; first < values; first += per) {
        const std::int32_t count = std::min(per, values - first);
        std::string reply = "1\n" + std::to_string(aChannel.Excitation) + "\n" + std::to_string(aChannel.Emission) +
                            "\n" + FExperimentId + "\n" + std::to_string(aProgram) + "\n" + std::to_string(aCycle) +
                            "\n" + std::to_string(aSegment) + "\n" + std::to_string(aAcq * 1000) + "\n" +
                            std::to_string(aTemperature) + "\n" + std::to_string(20000 + 1500 * aChannel.Excitation) +
                            "\n" + std::to_string(5000 + 10 * aChannel.Excitation) + "\n" + std::to_string(first) +
                            "\n" + std::to_string(count) + "\n";
        for (std::int32_t i = 0; i < count; ++i)
            reply += ValueText(RawValue(first + i + 1, aChannel.Excitation, aChannel.Emission, aAcq)) + "\n";
        FBuffer[FNextPacket++] = std::move(reply);
    }
    aLast = FNextPacket - 1;
}

// Stores the text unchanged under the next packet number and returns that number.
std::int32_t TVktSimInstrument::StoreReply(const std::string& aReply) {
    std::lock_guard lock(FLock);
    FBuffer[FNextPacket] = aReply;
    return FNextPacket++;
}

// Adds an acquisition without a run, and without the event 201 that Acquire sends. The result is
// its last packet's number.
std::int32_t TVktSimInstrument::StoreAcquisition(std::int32_t aExcitation, std::int32_t aEmission) {
    std::int32_t first = 0, last = 0;
    const std::int32_t acq = FAcqCount.fetch_add(1);
    Store(1, acq + 1, 1, {aExcitation, aEmission}, 6000, acq, first, last);
    return last;
}

// The packets are stored before event 201 is posted, so a handler can read them right away. The
// event carries the value count, the acquisition number from 0, and the first and last packet.
void TVktSimInstrument::Acquire(std::int32_t aProgram, std::int32_t aCycle, std::int32_t aSegment,
                                const TChannel& aChannel, std::int32_t aTemperature) {
    const std::int32_t values = FSettings.Rows * FSettings.Cols;
    const std::int32_t acq = FAcqCount.load();
    std::int32_t firstPacket = 0, lastPacket = 0;
    Store(aProgram, aCycle, aSegment, aChannel, aTemperature, acq, firstPacket, lastPacket);
    FAcqCount.store(acq + 1);
    SendSystemEvent(201, std::to_string(values) + " " + std::to_string(acq) + " " + std::to_string(firstPacket) + " " +
                             std::to_string(lastPacket));
    // FDropAfter counts acquisitions from 1: a value of 3 matches acquisition number 2. Its last
    // packet is noted here, and Run acts on it before a later segment.
    if (FDropAfter.load() == acq + 1) FDropPending.store(lastPacket);
}

// Sends 104 at the start, 202 and 103 around each segment with 201 for its acquisitions, 102 after
// each program and 101 at the end.
void TVktSimInstrument::Run() {
    SendSystemEvent(104, "");
    bool aborted = false;
    std::vector<TProgram> programs;
    {
        // Working on a copy lets the run read its programs without the lock; later changes to
        // FPrograms reach the next run only.
        std::lock_guard lock(FLock);
        programs = FPrograms;
    }
    for (std::size_t p = 0; p < programs.size() && !aborted; ++p) {
        const TProgram& program = programs[p];
        std::int32_t cycle = 1;
        std::int32_t lastSegment = 0;
        for (;; ++cycle) {
            std::int32_t cycles = 0;
            bool endProgram = false;
            {
                std::lock_guard lock(FLock);
                cycles = program.Cycles + FAddedCycles[static_cast<std::int32_t>(p)];
                // Taking the flag resets it, so one order ends one program and the next program
                // runs normally.
                endProgram = std::exchange(FEndProgram, false);
            }
            if (cycle > cycles || endProgram) break;
            for (std::size_t s = 0; s < program.Segments.size(); ++s) {
                // -1 means that no drop is due; 0 can be a packet number.
                if (const std::int32_t pending = FDropPending.exchange(-1); pending >= 0) {
                    // The connection drops once the acquisition before it has been read.
                    std::unique_lock lock(FLock);
                    // The wait is limited to five seconds, so the run goes on even if the packet
                    // is never read.
                    FChanged.wait_for(lock, std::chrono::seconds(5), [&] { return FLastRequested.load() >= pending; });
                    lock.unlock();
                    DropConnection();
                }
                WaitWhileDisconnected();
                {
                    std::lock_guard lock(FLock);
                    aborted = FAbort;
                }
                if (aborted) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(FSettings.StepMs));
                const TSegment& segment = program.Segments[s];
                SendSystemEvent(202, "1 " + std::to_string(cycle) + " " + std::to_string(segment.Target));
                // Each acquisition is repeated for every channel: mode 2 with three channels gives
                // six. Modes other than 1 and 2 measure nothing.
                const int acquisitions = segment.AcqMode == 1 ? 1 : segment.AcqMode == 2 ? 2 : 0;
                for (int a = 0; a < acquisitions; ++a)
                    for (const auto& channel : program.Channels)
                        Acquire(static_cast<std::int32_t>(p + 1), cycle, static_cast<std::int32_t>(s + 1), channel,
                                segment.Target);
                lastSegment = static_cast<std::int32_t>(s + 1);
                SendSystemEvent(103, std::to_string(p + 1) + " " + std::to_string(cycle) + " " + std::to_string(s + 1));
            }
            if (aborted) break;
        }
        // The loop leaves with cycle one past the last completed one, hence the subtraction. Ended
        // before cycle 5, a program reports 4. An aborted program sends no 102.
        if (!aborted)
            SendSystemEvent(102, std::to_string(p + 1) + " " + std::to_string(cycle - 1) + " " +
                                     std::to_string(lastSegment));
    }
    SendSystemEvent(101, aborted ? "1" : "0");
    {
        // Changed under the lock so that WaitForRunEnd cannot test the flag and then miss the
        // notification.
        std::lock_guard lock(FLock);
        FStatus.store(hgsStandby);
        FRunning.store(false);
    }
    FChanged.notify_all();
}

// ---- operations handed on by the device

bool TVktSimInstrument::AppInit() {
    if (!FActive.load() || FConnection.load() != icsOnline) return false;
    FStatus.store(hgsStandby);
    std::lock_guard lock(FLock);
    FSettingOrders.push_back("APPINIT");
    return true;
}

// The state is tested before anything changes, so a refused exchange leaves the counters and the
// recorded settings as they were.
void TVktSimInstrument::LampExchange() {
    if (FStatus.load() != hgsStandby)
        throw Rtl::Exception("The Instrument is not in the standby state. (no MWP should be loaded)");
    std::lock_guard lock(FLock);
    // A new lamp: its hours (counter 2, minutes) and switchings (counter 18) start again.
    FCounters[2] = 0;
    FCounters[18] = 0;
    FSettingOrders.push_back("LAMP");
}

// Nothing is fetched: success only marks the counters as read, and GetCounter works without it.
bool TVktSimInstrument::ReadCounters() {
    if (FCountersUnreadable.load() || !FActive.load()) return false;
    std::lock_guard lock(FLock);
    FCountersRead = true;
    return true;
}

// An index outside the counters, negative ones included, raises std::out_of_range.
std::int32_t TVktSimInstrument::GetCounter(std::int32_t aIndex) {
    std::lock_guard lock(FLock);
    return FCounters.at(static_cast<std::size_t>(aIndex));
}

void TVktSimInstrument::GetLampCounters(std::int32_t& aHours, std::int32_t& aCount) {
    std::int32_t h2 = 0, c2 = 0;
    GetLampCounters(aHours, aCount, h2, c2);
}

// ReadCounters takes and releases FLock itself, so the lock here must come after it. Hours are
// rounded down: 119 minutes give 1.
void TVktSimInstrument::GetLampCounters(std::int32_t& aHours, std::int32_t& aCount, std::int32_t& aHours2,
                                        std::int32_t& aCount2) {
    if (!ReadCounters()) {
        aHours = aCount = aHours2 = aCount2 = 0;
        return;
    }
    std::lock_guard lock(FLock);
    aHours = FCounters[2] / 60;
    aCount = FCounters[18];
    aHours2 = FCounters[24] / 60;
    aCount2 = FCounters[19];
}

// Without a connection both strings keep what the caller put in them. The result is returned
// directly and no barcode event is posted.
void TVktSimInstrument::ReadBarcode(std::string& aId, std::string& aValue) {
    if (!FActive.load() || FConnection.load() != icsOnline) return;
    aId = "BC-" + FSettings.SerialNumber;
    aValue = "PLATE-0042";
}

// The unknown type is ignored: the current type stays and no setting is recorded.
void TVktSimInstrument::SetPlateType(TVktPlateType aType) {
    if (aType == hptUnknown) return;
    FPlateType.store(aType);
    std::lock_guard lock(FLock);
    FSettingOrders.push_back("PLATE " + std::to_string(static_cast<int>(aType)));
}

void TVktSimInstrument::SetMWPDetection(bool aOn) {
    FMWPDetection.store(aOn);
    std::lock_guard lock(FLock);
    FSettingOrders.push_back(std::string("MWP ") + (aOn ? "1" : "0"));
}

std::vector<std::string> TVktSimInstrument::SettingOrders() {
    std::lock_guard lock(FLock);
    return FSettingOrders;
}

// Texts are filled in even while inactive, so StatesOk must be checked before they are used. A
// loading state other than 1 reads "Opened".
TVktModuleStates TVktSimInstrument::ReadAllStates() {
    TVktModuleStates s;
    const bool closed = FLoadingClosed.load() == 1;
    s.Loading = closed ? "Loaded" : "Opened";
    s.ThermalBlock = FRunning.load() ? "Segment Execute" : "Idle";
    s.Scanner = "Ready";
    s.Lamp = "On";
    s.Detector = "Idle";
    s.Instrument = GeneralStatusText(FStatus.load());
    s.StatesOk = FActive.load();
    return s;
}

TIaCHSWVersionCheck TVktSimInstrument::GetVersionCheck() {
    std::lock_guard lock(FLock);
    return FVersionCheck;
}

void TVktSimInstrument::SetVersionCheck(TIaCHSWVersionCheck aMode) {
    std::lock_guard lock(FLock);
    FVersionCheck = aMode;
}

std::string TVktSimInstrument::GetRequiredVersion() {
    std::lock_guard lock(FLock);
    return FRequiredVersion;
}

void TVktSimInstrument::SetRequiredVersion(const std::string& aVersion) {
    std::lock_guard lock(FLock);
    FRequiredVersion = aVersion;
}

std::string TVktSimInstrument::GetProgrammingDatFile() {
    std::lock_guard lock(FLock);
    return FProgrammingDatFile;
}

void TVktSimInstrument::SetProgrammingDatFile(const std::string& aFile) {
    std::lock_guard lock(FLock);
    FProgrammingDatFile = aFile;
}

// The text is copied into the queued event, so the caller's string need not outlive the call. As
// with SendSysTrace, the time is that of delivery.
void TVktSimInstrument::SendTrace(TIaMessageOrigin aOrigin, const std::string& aText) {
    Post([=, this] {
        if (auto handler = Events().OnTraceMessage) handler(aOrigin, Rtl::Now(), aText);
    });
}

void TVktSimInstrument::SendSysTrace(std::int32_t aTraceId, const std::string& aText) {
    Post([=, this] {
        if (auto handler = Events().OnSysTrace) handler(Rtl::Now(), aTraceId, aText);
    });
}

} // namespace VKTModel::VktSimInstrument
