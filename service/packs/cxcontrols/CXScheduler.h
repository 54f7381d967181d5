#pragma once
// Unit CXScheduler: when a task is due. A task refers to a definition, which owns daily or weekly entries (a day
// and a time of day); Check, called by whoever owns the task, runs the task's events once the earliest planned
// moment has come (at most five seconds late; later runs ask OnDelayed first) and plans the next one. The unit
// has no timer of its own. An entry without a day (dtNotDef) plans nothing.

#include "platform/rtl/Method.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/RtlTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CXControls {

TN_DECLARE_EXCEPTION(EAbstractError, Rtl::Exception);

// The ordinals 1 to 7 are the days of the week from Sunday.
enum TDayType { dtDayly, dtSun, dtMon, dtTue, dtWed, dtThu, dtFri, dtSat, dtNotDef };

using TExecuteEvent = Rtl::TMethod<void(Rtl::TObject* sender)>;
using TDelayEvent = Rtl::TMethod<void(Rtl::TObject* sender, bool& execute)>;
using TSaveEvent = Rtl::TMethod<void(Rtl::TObject* sender)>;
using TLoadEvent = Rtl::TMethod<void(Rtl::TObject* sender)>;

namespace CXScheduler {
// The current local date and time the scheduler plans against (Rtl::Now unless set); returns the previous one.
using TClock = std::function<Rtl::TDateTime()>;
TClock SetClock(TClock clock);
Rtl::TDateTime Now();
} // namespace CXScheduler

class TScheduleEntry : public Rtl::TObject {
    TN_CLASS(TScheduleEntry, Rtl::TObject)
public:
    TScheduleEntry() = default;
    virtual std::string AsString() const = 0;
    // The first planned moment after aDate (-1 for none).
    virtual Rtl::TDateTime GetNextDateTime(Rtl::TDateTime aDate) const = 0;
    // NextExecution := GetNextDateTime(now).
    void SetNextExecution();
    Rtl::TDateTime NextExecution = -1.0;
};

class TWeekScheduleEntry : public TScheduleEntry {
    TN_CLASS(TWeekScheduleEntry, TScheduleEntry)
public:
    TWeekScheduleEntry() = default;
    TDayType Day() const { return FDay; }
    void SetDay(TDayType value) { FDay = value; }
    Rtl::TDateTime Time() const { return FTime; }
    // Keeps the time of day only.
    void SetTime(Rtl::TDateTime value);
    std::string DayAsString() const;
    std::string TimeAsString() const;
    std::string AsString() const override;
    Rtl::TDateTime GetNextDateTime(Rtl::TDateTime aDate) const override;

private:
    TDayType FDay = dtNotDef;
    Rtl::TDateTime FTime = -1.0;
};

class TCXSchedulerDefinition : public Rtl::TObject {
    TN_CLASS(TCXSchedulerDefinition, Rtl::TObject)
public:
    // Takes the entry (an absent one fails an assertion), then plans.
    void AddScheduleEntry(TWeekScheduleEntry* entry);
    void DeleteScheduleEntry(int index);
    // Leaves NextExecution as it was.
    void ClearScheduleEntries();
    TWeekScheduleEntry* GetItem(int index) const;
    int GetScheduleEntryCount() const { return static_cast<int>(FEntries.size()); }
    // The earliest planned moment of the entries planned against now; -1 when none plans anything.
    Rtl::TDateTime GetNextExecution();
    Rtl::TDateTime SetNextExecution();
    std::string GetNextExecutionString() const;
    // Call OnLoad / OnSave; false when it is not assigned.
    bool Load();
    bool Save();

    TLoadEvent OnLoad;
    TSaveEvent OnSave;
    Rtl::TDateTime NextExecution = -1.0;
    const Rtl::TDateTime LateTolerance = 5.0 / 86400.0;

private:
    std::vector<std::unique_ptr<TWeekScheduleEntry>> FEntries;
};

class TCXSchedulerTask : public Rtl::TObject {
    TN_CLASS(TCXSchedulerTask, Rtl::TObject)
public:
    // Points OnExecute and OnDelayed at DoExecute and DoDelayed.
    explicit TCXSchedulerTask(std::string name);
    const std::string& TaskName() const { return FTaskName; }
    TCXSchedulerDefinition* Settings() const { return FSettings; }
    // Not owned; its OnSave is pointed at DoSaveSettings.
    void SetSettings(TCXSchedulerDefinition* definition);
    void Check();

    TExecuteEvent OnBeforeExecute;
    TExecuteEvent OnExecute;
    TExecuteEvent OnAfterExecute;
    TDelayEvent OnDelayed;

protected:
    // A descendant overrides them; these raise EAbstractError.
    virtual void DoExecute(Rtl::TObject* sender);
    virtual void DoDelayed(Rtl::TObject* sender, bool& execute);
    virtual void DoSaveSettings(Rtl::TObject* sender);

private:
    void Run();
    std::string FTaskName;
    TCXSchedulerDefinition* FSettings = nullptr;
};

class TCXSchedulerTaskList {
public:
    // Takes the task (an absent one fails an assertion).
    void Add(TCXSchedulerTask* task);
    void Clear() { FTasks.clear(); }
    int GetCount() const { return static_cast<int>(FTasks.size()); }
    TCXSchedulerTask* GetItem(int index) const;

private:
    std::vector<std::unique_ptr<TCXSchedulerTask, void (*)(TCXSchedulerTask*)>> FTasks;
};

} // namespace CXControls
