#pragma once
// The experiment-kit runner. A command that starts a kit calls StartExperimentKit (or makes a TEMExpKitRunner,
// sets the events it follows and calls CreateAndRunExperiment); the runner keeps itself alive until the run of the
// experiment it made has finished, then makes the colour compensation, the kit's analyses and the report template,
// publishes ("ExpKitRunner", "EKRFinished") and lets itself go.

#include "app/kitrunner/intExpKitRunner.h"
#include "instrument/intZDInstrument.h"
#include "model/support/intExperimentKit.h"

#include <memory>
#include <string>

namespace Rtl {
class TStringList;
}

namespace BaseAppViews {

class TExpKitRunnerArticle : public BaseRuntime::TPubArticle, public IExpKitRunnerArticle {
    TN_CLASS(TExpKitRunnerArticle, BaseRuntime::TPubArticle, IExpKitRunnerArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    using TPubArticle::TPubArticle;
    std::string GetAuthor() override { return TPubArticle::GetAuthor(); }
    std::string GetName() override { return TPubArticle::GetName(); }
    std::uint32_t GetArticleType() override { return TPubArticle::GetArticleType(); }
    void ChangeArticleType(std::uint32_t articleType) override { TPubArticle::ChangeArticleType(articleType); }
    Rtl::Intf<BaseModel::IEMExperiment> GetExperiment() override { return FExperiment; }
    void SetExperiment(BaseModel::IEMExperiment* value) { FExperiment = value; }

private:
    Rtl::Intf<BaseModel::IEMExperiment> FExperiment;
};

class TEMExpKitRunner : public Rtl::TInterfacedObject,
                        public IEMExperimentKitRunner,
                        public DeviceModel::intZDInstrument::IRunFinishedListener {
    TN_CLASS(TEMExpKitRunner, Rtl::TInterfacedObject, IEMExperimentKitRunner,
             DeviceModel::intZDInstrument::IRunFinishedListener)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TEMExpKitRunner();
    ~TEMExpKitRunner() override;

    // IEMExperimentKitRunner
    Rtl::TStrings* GetAnalysisErrors() override;
    Rtl::Intf<BaseModel::IEMExperiment> GetExperiment() override { return FExperiment; }
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrument> GetInstrument() override { return FInstrument; }
    Rtl::Intf<BaseModelSupport::IEMExperimentKit> GetExpKit() override { return FExpKit; }
    TExpKitRunnerEvent GetOnNewExperiment() override { return FOnNewExperiment; }
    void SetOnNewExperiment(const TExpKitRunnerEvent& value) override { FOnNewExperiment = value; }
    void CreateAndRunExperiment(BaseModelSupport::IEMExperimentKit* aExpKit,
                                DeviceModel::intZDInstrument::IEMInstrument* aInstrument) override;
    TExpKitRunnerEvent GetOnAfterCreateAnalyses() override { return FOnAfterCreateAnalyses; }
    TExpKitRunnerStatusEvent GetOnAnalysisStatus() override { return FOnAnalysisStatus; }
    TExpKitRunnerEvent GetOnBeforeCreateAnalyses() override { return FOnBeforeCreateAnalyses; }
    TExpKitRunnerBeforeRunEvent GetOnBeforeRun() override { return FOnBeforeRun; }
    TExpKitRunnerEvent GetOnKitRunnerFinished() override { return FOnKitRunnerFinished; }
    void SetOnAfterCreateAnalyses(const TExpKitRunnerEvent& value) override { FOnAfterCreateAnalyses = value; }
    void SetOnAnalysisStatus(const TExpKitRunnerStatusEvent& value) override { FOnAnalysisStatus = value; }
    void SetOnBeforeCreateAnalyses(const TExpKitRunnerEvent& value) override { FOnBeforeCreateAnalyses = value; }
    void SetOnBeforeRun(const TExpKitRunnerBeforeRunEvent& value) override { FOnBeforeRun = value; }
    void SetOnKitRunnerFinished(const TExpKitRunnerEvent& value) override { FOnKitRunnerFinished = value; }

    // IRunFinishedListener: the run has finished, whatever its state.
    void RunFinished(DeviceModel::intZDInstrument::IEMRun* aRun) override;

    // A new article of author "ExpKitRunner" with that name, carrying the runner's experiment.
    Rtl::Intf<IExpKitRunnerArticle> CreateExpKitArticle(const std::string& articleName);
    // The colour-compensation object made after the run (nil when none was made).
    Rtl::Intf<BaseModel::IColorCompensation> GetColorCompObj() { return FColorCompObj; }

protected:
    // The instrument search the run may use; none here.
    virtual Rtl::Intf<DeviceModel::intZDInstrument::IInstrumentFinder> CreateInstrumentFinder(
        BaseRuntime::IQblDispatcherThread* dispatcher);
    virtual void doAfterCreateAnalyses();
    // Prepares the experiment's run and starts it on the instrument.
    virtual void DoAfterExperimentCreated();
    virtual void doAnalysisStatus(std::int32_t aCurNo, std::int32_t aMaxNo);
    // After a completed run: colour compensation, analyses, report template; the listener goes in any case.
    virtual void DoAfterRunFinished(DeviceModel::intZDInstrument::IEMRun* aRun);
    virtual void doBeforeCreateAnalyses();

private:
    void HandleNewExperiment(BaseModel::IEMExperiment* aExperiment);
    void MakeColorCompensation(DeviceModel::intZDInstrument::IEMRun* aRun);
    void CreateAnalyses(DeviceModel::intZDInstrument::IEMRun* aRun);
    void ApplyReportTemplate();
    void LogEvent(const std::string& description);
    // The reference the runner holds on itself from the start of a kit until the end of its run (taken once).
    void HoldSelf();
    void ReleaseSelf();

    std::unique_ptr<Rtl::TStringList> FAnalysisErrors;
    bool FHoldsSelf = false;
    Rtl::Intf<BaseModel::IColorCompensation> FColorCompObj;
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrument> FInstrument;
    Rtl::Intf<BaseModel::IEMExperiment> FExperiment;
    Rtl::Intf<BaseModelSupport::IEMExperimentKit> FExpKit;
    TExpKitRunnerEvent FOnNewExperiment;
    TExpKitRunnerEvent FOnBeforeCreateAnalyses;
    TExpKitRunnerEvent FOnAfterCreateAnalyses;
    TExpKitRunnerEvent FOnKitRunnerFinished;
    TExpKitRunnerBeforeRunEvent FOnBeforeRun;
    TExpKitRunnerStatusEvent FOnAnalysisStatus;
};

// The handlers a command follows a kit run with (each may stay empty).
struct TExpKitRunnerHandlers {
    TExpKitRunnerEvent OnNewExperiment;
    TExpKitRunnerBeforeRunEvent OnBeforeRun;
    TExpKitRunnerEvent OnBeforeCreateAnalyses;
    TExpKitRunnerStatusEvent OnAnalysisStatus;
    TExpKitRunnerEvent OnAfterCreateAnalyses;
    TExpKitRunnerEvent OnKitRunnerFinished;
};

namespace impExpKitRunner {
// The entry point of a command that starts a kit: a new runner with the handlers set, which has made the
// experiment and started its run on the instrument when it returns (main thread only). The runner lives on by
// itself until the run has finished; failures before the start reach the caller.
Rtl::Intf<IEMExperimentKitRunner> StartExperimentKit(BaseModelSupport::IEMExperimentKit* kit,
                                                     DeviceModel::intZDInstrument::IEMInstrument* instrument,
                                                     const TExpKitRunnerHandlers& handlers = {});
} // namespace impExpKitRunner

} // namespace BaseAppViews
