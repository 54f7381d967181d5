#pragma once
// The global accessors of the experiment-model service and of the model schema.

#include "foundation/framework/services/intService.h"
#include "model/intPropertyTypes.h"
#include "model/intZDMacro.h"
#include "persistence/uZDSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Rtl {
class TStrings;
}

namespace BaseModel {

using BaseStore::IEMRoot;

using BaseStore::IExpModelExtension;


// The calculation state of an analysis (one byte).
enum TEMCalculationState : std::uint8_t { csNotCalculated, csCalculating, csAborted, csError, csCalculated };

struct IExperimentDataSource;
struct ICoreAnalysisList;

// An analysis as the experiment sees it; every analysis class implements it (its name, object class, template
// and consistency operations are those of IEMRoot and IEMNamedObject of the same object). The operations'
// defaults raise EEMException 1049 "... is not offered by this object".
struct ICoreAnalysis : Rtl::IInterface {
    TN_INTERFACE(ICoreAnalysis, "{97472B39-2F43-4C22-8840-7B8199C693B7}");
    virtual bool GetIgnoreTemplateCC();
    virtual void SetIgnoreTemplateCC(bool value);
    virtual void AbortCalculation(bool wait);
    virtual void Calculate(bool wait);
    virtual void DisableCalculation();
    virtual void EnableCalculation();
    virtual bool GetAutoCalc();
    virtual bool GetCalculated();
    virtual bool GetCalculating();
    virtual std::string GetDisplayName();
    // One line per error of the last preparation or calculation; owned by the analysis.
    virtual Rtl::TStrings* GetErrorList();
    virtual void GetMacroReportCompatibility(bool& compatible, std::string& message);
    virtual std::string GetNotes();
    virtual bool GetPrepared();
    virtual std::string GetShortName();
    // The setup (an ICoreAnlsSetupInfo) the analysis starts from.
    virtual void Initialize(Rtl::IInterface* setupInfo);
    virtual void SetAutoCalc(bool value);
    virtual void SetNotes(const std::string& value);
    virtual void SetShortName(const std::string& value);
};

struct IAnalysisType;
// The setup an analysis is initialised with. Operations other than Initialize(experiment, type) default to
// EEMException 1049 "... is not offered by this object".
struct ICoreAnlsSetupInfo : Rtl::IInterface {
    TN_INTERFACE(ICoreAnlsSetupInfo, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4ED6}");
    virtual std::string GetAnalysisName();
    virtual bool GetAutoCreate();
    virtual Rtl::Intf<IExperimentDataSource> GetExpData();
    virtual bool GetWhenUsed();
    virtual void SetAnalysisName(const std::string& value);
    virtual void Initialize(IExperimentDataSource* data, IAnalysisType* analysisType, ICoreAnalysisList* analyses);
    virtual void Initialize(Rtl::IInterface* experiment, IAnalysisType* analysisType) = 0;
    virtual bool IsValid();
    // Reasons joined by CR LF; empty when valid.
    virtual bool IsValid(std::string& reasons);
};

struct IAnalysisTypeList;

// One runnable kind of analysis: which analysis class runs on which experiment class, with which setup classes.
struct IAnalysisType : IEMRoot {
    TN_INTERFACE(IAnalysisType, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E18}");
    virtual Rtl::Intf<BaseRuntime::IObjectClass> GetAnalysisClass() = 0;
    virtual std::string GetDescription() = 0;
    virtual Rtl::Intf<BaseRuntime::IObjectClass> GetExperimentClass() = 0;
    // The first setup class; nil when there is none.
    virtual Rtl::Intf<BaseRuntime::IObjectClass> GetSetupInfoClass() = 0;
    virtual Rtl::Intf<BaseRuntime::IObjectClassList> GetSetupInfoClasses() = 0;
    virtual void SetAnalysisClass(BaseRuntime::IObjectClass* value) = 0;
    virtual void SetDescription(const std::string& value) = 0;
    virtual void SetExperimentClass(BaseRuntime::IObjectClass* value) = 0;
};

struct IEMLoginContext;

// Analysis types sorted by description (without regard to case), duplicates accepted.
struct IAnalysisTypeList : Rtl::IInterface {
    TN_INTERFACE(IAnalysisTypeList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E19}");
    virtual Rtl::Intf<IAnalysisType> FindAnalysisType(const std::string& name) = 0;
    // First index whose analysis class name equals the name without regard to case; -1 when none.
    virtual std::int32_t IndexOfName(const std::string& name) = 0;
    virtual Rtl::Intf<IAnalysisType> GetItemsImpl(std::int32_t index) = 0;
    // The types offered for creation: one per setup class of a type with several.
    virtual Rtl::Intf<IAnalysisTypeList> GetCreateList(Rtl::IInterface* loginContext) = 0;
};

struct IEMAnalysisGroup : Rtl::IInterface {
    TN_INTERFACE(IEMAnalysisGroup, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E1A}");
    virtual Rtl::Intf<IAnalysisTypeList> GetAnalysisTypes() = 0;
    virtual std::string GetName() = 0;
};

// Analysis groups by name, in the order they were added.
struct IEMAnalysisGroupList : Rtl::IInterface {
    TN_INTERFACE(IEMAnalysisGroupList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E1B}");
    virtual std::int32_t AddGroup(const std::string& name) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IEMAnalysisGroup> GetGroups(std::int32_t index) = 0;
    // -1 when none (names without regard to case).
    virtual std::int32_t IndexOfGroup(const std::string& name) = 0;
};

// Property types keyed by analysis class name and property name, counted, with aliases per analysis class.
struct IAnlsPropertyTypeList : Rtl::IInterface {
    TN_INTERFACE(IAnlsPropertyTypeList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E1C}");
    virtual void Add(const std::string& analysisClassName, const std::string& propertyName,
                     Rtl::IInterface* propertyType) = 0;
    virtual void AddAlias(const std::string& analysisClassName, const std::string& alias,
                          const std::string& value) = 0;
    // All analysis classes for an empty name (kept until the next change).
    virtual Rtl::Intf<IPropertyTypeList> CreatePropertyTypeList(const std::string& analysisClassName) = 0;
    virtual void Remove(const std::string& analysisClassName, const std::string& propertyName) = 0;
};

// The model schema: analysis types and groups, property types of analyses, samples and sample channels, their
// aliases and the acquisition classes known by class name.
struct IEMSchema : Rtl::IInterface {
    TN_INTERFACE(IEMSchema, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E11}");
    virtual Rtl::Intf<IAnalysisTypeList> CreateAnalysisTypeList(Rtl::TClass experimentClass) = 0;
    virtual Rtl::Intf<ISamplePropertyType> CreatePropertyType(const std::string& propertyClass,
                                                              const std::string& typeClassId) = 0;
    virtual Rtl::TClass FindAcquisitionClass(const std::string& name) = 0;
    virtual Rtl::Intf<IEMAnalysisGroupList> GetAnalysisGroups() = 0;
    virtual Rtl::Intf<IPropertyTypeList> GetAnalysisProperties() = 0;
    virtual Rtl::Intf<IAnalysisTypeList> GetAnalysisTypes() = 0;
    virtual Rtl::Intf<IPropertyTypeList> GetSampleChannelProperties() = 0;
    virtual Rtl::Intf<IPropertyTypeList> GetSampleProperties() = 0;
    virtual void RegisterAcquisitionType(Rtl::TClass cls) = 0;
    virtual std::int32_t RegisterAnalysisType(BaseRuntime::IObjectClass* analysisClass, const std::string& groupName,
                                              const std::string& experimentClassName,
                                              const std::vector<std::string>& setupClassNames) = 0;
    virtual void RegisterAnalysisProperty(const std::string& analysisClassName, const std::string& propertyName,
                                          IPropertyType* type) = 0;
    virtual void RegisterAnalysisPropertyAlias(const std::string& analysisClassName, const std::string& alias,
                                               const std::string& value) = 0;
    virtual void RegisterSampleProperty(const std::string& analysisClassName, const std::string& propertyName,
                                        ISamplePropertyType* type) = 0;
    virtual void RegisterSamplePropertyAlias(const std::string& analysisClassName, const std::string& alias,
                                             const std::string& value) = 0;
    virtual void RegisterSampleChannelProperty(const std::string& analysisClassName, const std::string& propertyName,
                                               ISamplePropertyType* type) = 0;
    virtual void RegisterSampleChannelPropertyAlias(const std::string& analysisClassName, const std::string& alias,
                                                    const std::string& value) = 0;
    virtual void UnregisterAnalysisProperty(const std::string& analysisClassName, const std::string& propertyName) = 0;
    virtual void UnregisterSampleProperty(const std::string& analysisClassName, const std::string& propertyName) = 0;
    virtual void UnregisterSampleChannelProperty(const std::string& analysisClassName,
                                                 const std::string& propertyName) = 0;
    virtual void UnregisterAnalysisType(const std::string& analysisClassName, const std::string& groupName) = 0;
};

// The experiment-model service (alias "KORAL_Experiment_Model"): every model object is created through it.
struct IEMExpModelService : BaseRuntime::IService {
    TN_INTERFACE(IEMExpModelService, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E12}");
    virtual Rtl::Intf<IEMRoot> CreateObject(const std::string& className, IEMRoot* owner,
                                            const std::string& name) = 0;
    virtual Rtl::Intf<IEMRoot> CreateObject(BaseRuntime::IObjectClass* objectClass, IEMRoot* owner,
                                            const std::string& name) = 0;
    virtual Rtl::Intf<IEMRoot> CreateObject(Rtl::TClass cls, IEMRoot* owner, const std::string& name) = 0;
    virtual Rtl::Intf<IExpModelExtension> FindExtension(BaseRuntime::IObjectClass* objectClass) = 0;
    virtual std::string GetDefaultAnalysisType() = 0;
    virtual std::string GetDefaultExperimentClassName() = 0;
    virtual Rtl::Intf<IEMMacroEngine> GetMacroEngine() = 0;
    virtual Rtl::Intf<IEMSchema> GetModelSchema() = 0;
};

namespace intDUDuvModelSvc {

// The model service; nil until it has started. The service sets and clears it (tests install their own).
Rtl::Intf<IEMExpModelService>& ExpModelImplementor();
bool ExpModelIsLoaded();
// EEMException 1017 before the service has started.
Rtl::Intf<IEMExpModelService> ExpModel();
// Made on first use from the class registered as "TEMSchema" (1019 when none, 1018 without IEMSchema).
Rtl::Intf<IEMSchema> ExpModelSchema();
// Forgets both (the end of the unit; tests).
void ClearModelGlobals();

} // namespace intDUDuvModelSvc
} // namespace BaseModel
