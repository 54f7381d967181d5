#pragma once
// The experiment's calculator manager: one shared calculator per registration name, streamed with the
// experiment (only calculators that store their results), merged after loading; and the pre-calculation,
// which runs the calculations the registered requestors ask for as background jobs, one at a time, and saves
// the experiment when they are done.

#include "foundation/framework/jobs/impJobScheduler.h"
#include "model/intRun.h"
#include "model/samples/impCalculator.h"
#include "persistence/intZDPersistence.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace BaseModel {

class TCalculatorMgr : public TEMRoot, public ICalculatorMgr, public ICalculatorMgrTestAccess {
    TN_CLASS(TCalculatorMgr, TEMRoot, ICalculatorMgr, ICalculatorMgrTestAccess)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    ~TCalculatorMgr() override;

    Rtl::Intf<ICalculator> GetCalculator(const std::string& name) override;
    void PreCalculate(IExperimentDataSource* source) override;
    void LoadCompleted() override;
    bool PreCalculateJobsFinished() override;
    std::int32_t GetCalculatorCount() override { return static_cast<std::int32_t>(FCalculators.size()); }
    bool HaveCalculator(const std::string& name) override;

    void HandleBeforeCalculate(ICalculator* calculator, ICalcInput* input);
    void HandleExpDataStateChange(IEMPersistent* sender, TPersistentState* oldState);
    void HandleJobEvent(BaseRuntime::IJob* job, bool finished);

    void Assign(Rtl::TPersistent* source) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // Saves an experiment whose pre-calculations are complete: through its persistence manager with the
    // change note "Pre-calculations complete." (nothing without a manager), or through the procedure set here,
    // which replaces that save (tests without a store).
    using TSaveProc = std::function<void(IEMPersistent* experiment, const std::string& changeNote)>;
    static void SetSaveProc(TSaveProc proc);
    static void SavePreCalculated(IEMPersistent* experiment);

    // Adds the source's stored results that the target accepts to the target's store.
    static void CombineData(ICalculator* target, ICalculator* source);

private:
    void SchedulePreCalcJobs();
    void DropDataSource();
    void AdoptCalculator(const Rtl::Intf<ICalculator>& calculator);

    std::vector<Rtl::Intf<ICalculator>> FCalculators;
    std::recursive_mutex FPendingLock;
    std::vector<Rtl::Intf<BaseRuntime::IJob>> FPendingJobs;
    Rtl::Intf<IExperimentDataSource> FDataSource;
    bool FDeferred = false;
};

class TRequestedCalculations : public Rtl::TInterfacedObject, public IRequestedCalculations {
    TN_CLASS(TRequestedCalculations, Rtl::TInterfacedObject, IRequestedCalculations)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    struct TRequest {
        Rtl::Intf<ICalculator> Calculator;
        Rtl::Intf<ICalcInput> Input;
    };
    void RequestCalculation(ICalculator* calculator, ICalcInput* input) override;
    const std::vector<TRequest>& GetRequests() const { return FRequests; }

private:
    std::vector<TRequest> FRequests;
};

struct ICalculatorTask : BaseRuntime::ITask {
    TN_INTERFACE(ICalculatorTask, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F50}");
    virtual Rtl::Intf<ICalculator> GetCalculator() = 0;
    virtual Rtl::Intf<ICalcInput> GetInput() = 0;
};

class TCalculatorTask : public BaseRuntime::TTask, public ICalculatorTask {
    TN_CLASS(TCalculatorTask, BaseRuntime::TTask, ICalculatorTask)
    TN_FORWARD_IINTERFACE(BaseRuntime::TTask)
public:
    TCalculatorTask() = default;
    TCalculatorTask(ICalculator* calculator, ICalcInput* input) : FCalculator(calculator), FInput(input) {}
    Rtl::Intf<BaseRuntime::IJob> GetJob() override { return TTask::GetJob(); }
    std::string GetName() override { return TTask::GetName(); }
    Rtl::Intf<BaseRuntime::ITask> GetNextTask() override { return TTask::GetNextTask(); }
    void SetJob(BaseRuntime::IJob* job) override { TTask::SetJob(job); }
    void SetNextTask(BaseRuntime::ITask* task) override { TTask::SetNextTask(task); }
    Rtl::Intf<ICalculator> GetCalculator() override { return FCalculator; }
    Rtl::Intf<ICalcInput> GetInput() override { return FInput; }

private:
    Rtl::Intf<ICalculator> FCalculator;
    Rtl::Intf<ICalcInput> FInput;
};

class TCalculatorThread : public BaseRuntime::TSchedulerThread {
    TN_CLASS(TCalculatorThread, BaseRuntime::TSchedulerThread)
protected:
    void Run(BaseRuntime::ITask* task) override;
};

} // namespace BaseModel
