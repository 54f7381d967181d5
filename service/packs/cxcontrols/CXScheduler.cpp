/*
 * Works out the next daily or weekly moment of a schedule and runs a task's events when that
 * moment has come. An entry turns the current time into its next moment, the definition keeps the
 * earliest of its entries' moments in NextExecution, and a task's Check compares that with the
 * clock, runs the events, plans again and saves. Planning and checking both read the time through
 * CXScheduler::Now, so a clock set by SetClock steers them alike. A negative moment means that
 * nothing is planned.
 */
#include "service/packs/cxcontrols/CXScheduler.h"

#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"

#include <cmath>
#include <mutex>

namespace CXControls {

namespace CXScheduler {
namespace {
std::mutex gClockLock;
TClock& Clock() {
    static TClock clock;
    return clock;
}
} // namespace

TClock SetClock(TClock clock) {
    std::lock_guard lock(gClockLock);
    return std::exchange(Clock(), std::move(clock));
}

Rtl::TDateTime Now() {
    TClock clock;
    {
        // The clock is copied under the lock and called after the lock is released, so a clock
        // that is slow, or that itself calls SetClock, does not hold up others or block on this
        // lock.
        std::lock_guard lock(gClockLock);
        clock = Clock();
    }
    return clock ? clock() : Rtl::Now();
}
} // namespace CXScheduler

namespace {

// Milliseconds of the day, so that a time equal to the entry's counts as equal whatever the rounding.
long long DayMs(Rtl::TDateTime t) { return std::llround((t - std::floor(t)) * static_cast<double>(Rtl::MSecsPerDay)); }

int DayOfWeek(Rtl::TDateTime t) {
    // Day 0 gives (-1 % 7 + 7) % 7 + 1 = 7, Saturday, and day 1 gives 1, Sunday. The added 7 keeps
    // the remainder from going negative for days before 1, and the result matches the ordinals
    // dtSun to dtSat.
    const auto days = static_cast<long long>(std::floor(t));
    return static_cast<int>(((days - 1) % 7 + 7) % 7) + 1; // 1899-12-30 was a Saturday (7)
}

const char* const kDayNames[] = {"Daily",     "Sundays", "Mondays",  "Tuesdays", "Wednesdays",
                                 "Thursdays", "Fridays", "Saturdays", "Not Defined"};

} // namespace

// ---- Entries

void TScheduleEntry::SetNextExecution() { NextExecution = GetNextDateTime(CXScheduler::Now()); }

// The time of day to the millisecond, so that a time taken from a date-time equals the same time given alone.
void TWeekScheduleEntry::SetTime(Rtl::TDateTime value) {
    FTime = static_cast<double>(DayMs(value)) / static_cast<double>(Rtl::MSecsPerDay);
}

std::string TWeekScheduleEntry::DayAsString() const { return kDayNames[FDay]; }

std::string TWeekScheduleEntry::TimeAsString() const { return Rtl::FormatDateTime("tt", FTime); }

std::string TWeekScheduleEntry::AsString() const { return DayAsString() + " " + TimeAsString(); }

Rtl::TDateTime TWeekScheduleEntry::GetNextDateTime(Rtl::TDateTime aDate) const {
    if (FDay == dtNotDef) return -1.0;
    const Rtl::TDateTime date = std::floor(aDate);
    // Strictly before: at exactly the entry's time the day's moment counts as past, so planning
    // right after a punctual run does not return the same moment again.
    const bool before = DayMs(aDate) < DayMs(FTime);
    if (FDay == dtDayly) return before ? date + FTime : date + 1 + FTime;
    const int w = DayOfWeek(aDate);
    const int d = static_cast<int>(FDay);
    if (w < d) return date + (d - w) + FTime;
    if (w == d) return before ? date + FTime : date + FTime + 7;
    // The weekday has already passed this week, so the entry falls in the next one: on a Friday
    // (6) a Monday entry (2) gives 7 - 4 = 3 days ahead.
    return date + (7 - (w - d)) + FTime;
}

// ---- Definition

void TCXSchedulerDefinition::AddScheduleEntry(TWeekScheduleEntry* entry) {
    Rtl::Assert(entry != nullptr, "No schedule entry", "CXScheduler");
    FEntries.emplace_back(entry);
    SetNextExecution();
}

void TCXSchedulerDefinition::DeleteScheduleEntry(int index) {
    if (index < 0 || index >= GetScheduleEntryCount())
        throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    FEntries.erase(FEntries.begin() + index);
    SetNextExecution();
}

void TCXSchedulerDefinition::ClearScheduleEntries() { FEntries.clear(); }

TWeekScheduleEntry* TCXSchedulerDefinition::GetItem(int index) const {
    if (index < 0 || index >= GetScheduleEntryCount())
        throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    return FEntries[static_cast<std::size_t>(index)].get();
}

Rtl::TDateTime TCXSchedulerDefinition::GetNextExecution() {
    Rtl::TDateTime best = -1.0;
    for (const auto& e : FEntries) {
        // Each entry is planned anew against the clock here, so the entries' own NextExecution
        // fields change as well.
        e->SetNextExecution();
        // An entry that plans nothing takes no part; else the task would be overdue at every check.
        if (e->NextExecution < 0) continue;
        if (best < 0 || e->NextExecution < best) best = e->NextExecution;
    }
    return best;
}

Rtl::TDateTime TCXSchedulerDefinition::SetNextExecution() {
    NextExecution = GetNextExecution();
    return NextExecution;
}

std::string TCXSchedulerDefinition::GetNextExecutionString() const {
    if (NextExecution < 0) return "No Schedule Entry found";
    return Rtl::FormatDateTime("ddddd tt", NextExecution);
}

bool TCXSchedulerDefinition::Load() {
    if (!OnLoad) return false;
    OnLoad(this);
    return true;
}

bool TCXSchedulerDefinition::Save() {
    if (!OnSave) return false;
    OnSave(this);
    return true;
}

// ---- Task

TCXSchedulerTask::TCXSchedulerTask(std::string name) : FTaskName(std::move(name)) {
    OnExecute = TExecuteEvent::Bind<&TCXSchedulerTask::DoExecute>(this);
    OnDelayed = TDelayEvent::Bind<&TCXSchedulerTask::DoDelayed>(this);
}

void TCXSchedulerTask::SetSettings(TCXSchedulerDefinition* definition) {
    FSettings = definition;
    if (definition) definition->OnSave = TSaveEvent::Bind<&TCXSchedulerTask::DoSaveSettings>(this);
}

void TCXSchedulerTask::DoExecute(Rtl::TObject*) { throw EAbstractError("Abstract Error"); }
void TCXSchedulerTask::DoDelayed(Rtl::TObject*, bool&) { throw EAbstractError("Abstract Error"); }
void TCXSchedulerTask::DoSaveSettings(Rtl::TObject*) { throw EAbstractError("Abstract Error"); }

void TCXSchedulerTask::Run() {
    if (OnBeforeExecute) OnBeforeExecute(this);
    try {
        if (OnExecute) OnExecute(this);
    } catch (...) {
        if (OnAfterExecute) OnAfterExecute(this);
        throw;
    }
    if (OnAfterExecute) OnAfterExecute(this);
}

void TCXSchedulerTask::Check() {
    bool execute = true;
    const Rtl::TDateTime now = CXScheduler::Now();
    if (!FSettings || FSettings->GetScheduleEntryCount() == 0) return;
    if (FSettings->NextExecution < 0) {
        FSettings->SetNextExecution();
        FSettings->Save();
    }
    if (FSettings->NextExecution < 0) return; // nothing planned
    if (FSettings->NextExecution > now) return;
    // A moment planned for 08:00:00 and checked at 08:00:04 runs at once. At 08:00:06 OnDelayed is
    // asked and may clear execute, which starts as true, so an unassigned OnDelayed lets the run
    // go ahead.
    if (FSettings->NextExecution + FSettings->LateTolerance >= now) {
        Run();
    } else {
        if (OnDelayed) OnDelayed(this, execute);
        if (execute && OnExecute) Run();
    }
    // Plans from a fresh reading of the clock, so moments that passed during a long run are
    // skipped. An exception from the run does not reach this line, and NextExecution then keeps
    // the moment it had.
    FSettings->SetNextExecution();
    FSettings->Save();
}

// ---- Task list

void TCXSchedulerTaskList::Add(TCXSchedulerTask* task) {
    Rtl::Assert(task != nullptr, "No scheduler task", "CXScheduler");
    FTasks.emplace_back(task, [](TCXSchedulerTask* t) { t->Free(); });
}

TCXSchedulerTask* TCXSchedulerTaskList::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    return FTasks[static_cast<std::size_t>(index)].get();
}

} // namespace CXControls
