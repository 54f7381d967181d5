#pragma once
// The experiment kit's contracts: a kit made from a model experiment makes new experiments of its class with its
// templates and, afterwards, their analyses; a sealed kit gives its experiments the templated-experiment policy.

#include "foundation/base/objects/QblDataList.h"
#include "persistence/intZDPersistence.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <functional>
#include <string>

namespace BaseModel {
struct IEMExperiment;
struct IColorCompensation;
struct IExternalCC;
struct IEMTemplateList;
} // namespace BaseModel

namespace BaseModelSupport {

enum TCCTemplateType : std::uint8_t { cctSmart, cctFixed, cctNone };
TN_ENUM_TYPEINFO(TCCTemplateType, "TCCTemplateType", {"cctSmart", "cctFixed", "cctNone"});

using TNewExperimentEvent = std::function<void(BaseModel::IEMExperiment* experiment)>;
using TKitProgressEvent = std::function<void(std::int32_t current, std::int32_t total)>;

// The kit (the object answers IEMPersistent and IHistoricalInfo as well).
struct IEMExperimentKit : Rtl::IInterface {
    TN_INTERFACE(IEMExperimentKit, "{4E0B7A31-6C25-4D8E-9F13-2A7C5B9E1D01}");
    virtual void ApplyTemplateTo(BaseStore::IEMPersistent* target, BaseStore::IEMTemplate* aTemplate) = 0;
    // Each analysis that fails is removed and listed in errors as "name: message".
    virtual void CreateAnalyses(BaseModel::IEMExperiment* experiment, bool useGivenCC,
                                BaseModel::IColorCompensation* colorComp, bool waitForAnalyses, Rtl::TStrings* errors,
                                const TKitProgressEvent& onProgress) = 0;
    // Nil when the experiment class is not registered or makes no experiment.
    virtual Rtl::Intf<BaseModel::IEMExperiment> CreateExperiment() = 0;
    // The stored colour compensation of the instrument (its identifier) with the latest run date, or nil.
    virtual Rtl::Intf<BaseModel::IExternalCC> FindColorCompensation(BaseModel::IEMExperiment* experiment,
                                                                    const std::string& instrumentId,
                                                                    BaseStore::IPersistenceMgr* persistenceMgr,
                                                                    std::string& message) = 0;
    virtual std::string GetBeforeReportToDo() = 0;
    virtual TCCTemplateType GetColorCompType() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetExpAppProperty() = 0;
    virtual std::string GetExperimentObjClass() = 0;
    virtual std::string GetNotes() = 0;
    virtual TNewExperimentEvent GetOnNewExperiment() = 0;
    virtual bool GetPauseAfterAnalysis() = 0;
    virtual Rtl::Intf<BaseModel::IEMTemplateList> GetTemplates() = 0;
    virtual bool GetSealedKit() = 0;
    virtual std::string GetExperimentName() = 0;
    virtual void SetBeforeReportToDo(const std::string& value) = 0;
    virtual void SetColorCompType(TCCTemplateType value) = 0;
    virtual void SetExperimentObjClass(const std::string& value) = 0;
    virtual void SetNotes(const std::string& value) = 0;
    virtual void SetOnNewExperiment(const TNewExperimentEvent& value) = 0;
    virtual void SetPauseAfterAnalysis(bool value) = 0;
    virtual void UpdateMacroOwner(BaseModel::IEMExperiment* experiment) = 0;
};

struct IEMExperimentKitEx : IEMExperimentKit {
    TN_INTERFACE(IEMExperimentKitEx, "{4E0B7A31-6C25-4D8E-9F13-2A7C5B9E1D02}");
    // Stored without a change report.
    virtual void SetSealedKit(bool value) = 0;
};

} // namespace BaseModelSupport
