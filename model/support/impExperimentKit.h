/*
 * Declares a persistent, reference-counted object that holds what is needed to start an experiment
 * of a given class. Data enters through Assign, the stream reader or the setters, rests in the
 * private fields, and leaves through the getters or the calls that work on an experiment. The
 * templates, the application property and the history are counted references, so they stay alive
 * for as long as the kit refers to them.
 */
#pragma once
// The experiment kit: the class of the experiments it makes, the templates taken from a model experiment, the
// application property new experiments receive, the colour-compensation choice, the pause and to-do text before
// the report, the notes and the seal.

#include "model/impDUDuvModel.h"
#include "model/support/intExperimentKit.h"
#include "persistence/intAppProperties.h"
#include "persistence/intZDDatabase.h"

#include <string>

namespace BaseModelSupport {

class TEMExperimentKit : public BaseModel::TEMPersistent, public IEMExperimentKitEx {
    // The kit answers its base contract too: callers that only start kits ask for IEMExperimentKit.
    TN_CLASS(TEMExperimentKit, BaseModel::TEMPersistent, IEMExperimentKitEx, IEMExperimentKit)
public:
    // Both bases bring in the counting calls, so these overrides send them to the persistent base.
    // One count then governs the kit whichever interface a caller holds; a second count could free
    // it while the other was still in use.
    std::int32_t _AddRef() override { return BaseModel::TEMPersistent::_AddRef(); }
    std::int32_t _Release() override { return BaseModel::TEMPersistent::_Release(); }
    // IHistoricalInfo is answered by the history object.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    void Constructed() override;
    void BeforeDestruction() override;

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void ClearModified() override;
    std::string GetSummaryRoot() override { return "ExperimentKit"; }
    void SaveSummary(BaseStore::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

    // IEMExperimentKit
    void ApplyTemplateTo(BaseStore::IEMPersistent* target, BaseStore::IEMTemplate* aTemplate) override;
    void CreateAnalyses(BaseModel::IEMExperiment* experiment, bool useGivenCC, BaseModel::IColorCompensation* colorComp,
                        bool waitForAnalyses, Rtl::TStrings* errors, const TKitProgressEvent& onProgress) override;
    Rtl::Intf<BaseModel::IEMExperiment> CreateExperiment() override;
    Rtl::Intf<BaseModel::IExternalCC> FindColorCompensation(BaseModel::IEMExperiment* experiment,
                                                            const std::string& instrumentId,
                                                            BaseStore::IPersistenceMgr* persistenceMgr,
                                                            std::string& message) override;
    std::string GetBeforeReportToDo() override { return FBeforeReportToDo; }
    TCCTemplateType GetColorCompType() override { return FCCTemplateType; }
    // The property goes out as a plain IInterface, so a caller has to ask it for the interface it
    // needs and must expect null when none was set.
    Rtl::Intf<Rtl::IInterface> GetExpAppProperty() override { return FExpAppProperty; }
    std::string GetExperimentObjClass() override { return FExpObjClass; }
    std::string GetNotes() override { return FNotes; }
    TNewExperimentEvent GetOnNewExperiment() override { return FOnNewExperiment; }
    bool GetPauseAfterAnalysis() override { return FPauseAfterAnalysis; }
    Rtl::Intf<BaseModel::IEMTemplateList> GetTemplates() override;
    bool GetSealedKit() override { return FSealedKit; }
    // The name has no setter in this class; it can change only from within the kit.
    std::string GetExperimentName() override { return FExperimentName; }
    void SetBeforeReportToDo(const std::string& value) override;
    void SetColorCompType(TCCTemplateType value) override;
    void SetExperimentObjClass(const std::string& value) override;
    void SetNotes(const std::string& value) override;
    // There is room for one handler: setting a new one replaces the last.
    void SetOnNewExperiment(const TNewExperimentEvent& value) override { FOnNewExperiment = value; }
    void SetPauseAfterAnalysis(bool value) override;
    void UpdateMacroOwner(BaseModel::IEMExperiment* experiment) override;
    void SetSealedKit(bool value) override { FSealedKit = value; }

protected:
    void DoClear(bool notify, bool deep) override;

private:
    void MakeFromExperiment(Rtl::IInterface* experiment);
    // Gives a bare pointer, so the caller gets no reference of its own and must not keep it beyond
    // the life of FTemplates.
    BaseStore::IEMList* TemplateItems() const;
    void AddTemplate(BaseStore::IEMRoot* part, const std::string& kitName, const std::string& label);

    // Held by its root interface, whereas GetTemplates and TemplateItems answer with list
    // interfaces onto the templates.
    Rtl::Intf<BaseStore::IEMRoot> FTemplates;
    Rtl::Intf<BaseStore::IAppProperty> FExpAppProperty;
    // The object behind IHistoricalInfo, which is why QueryInterface is overridden above.
    Rtl::Intf<BaseStore::IHistoricalInfo> FHistory;
    // A kit that has been given no choice reports cctNone.
    TCCTemplateType FCCTemplateType = cctNone;
    bool FPauseAfterAnalysis = false;
    std::string FBeforeReportToDo;
    std::string FExpObjClass;
    std::string FExperimentName;
    std::string FNotes;
    bool FSealedKit = false;
    TNewExperimentEvent FOnNewExperiment;
};

} // namespace BaseModelSupport
