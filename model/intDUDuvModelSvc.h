#pragma once
// The global accessors of the experiment-model service and of the model schema.

#include "persistence/uZDSystem.h"

namespace BaseRuntime {
struct IVodConfigFolder;
}

namespace BaseModel {

using BaseStore::IEMRoot;

using BaseStore::IExpModelExtension;

// The model schema; its operations come with the schema's own unit.
struct IEMSchema : Rtl::IInterface {
    TN_INTERFACE(IEMSchema, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E11}");
};

struct IEMExpModelService : Rtl::IInterface {
    TN_INTERFACE(IEMExpModelService, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E12}");
    virtual Rtl::Intf<IEMRoot> CreateObject(const std::string& className, IEMRoot* owner,
                                            const std::string& name) = 0;
    virtual Rtl::Intf<IEMRoot> CreateObject(BaseRuntime::IObjectClass* objectClass, IEMRoot* owner,
                                            const std::string& name) = 0;
    virtual Rtl::Intf<IEMRoot> CreateObject(Rtl::TClass cls, IEMRoot* owner, const std::string& name) = 0;
    virtual Rtl::Intf<IExpModelExtension> FindExtension(BaseRuntime::IObjectClass* objectClass) = 0;
    virtual Rtl::Intf<IEMSchema> GetModelSchema() = 0;
    virtual Rtl::Intf<BaseRuntime::IVodConfigFolder> GetConfiguration() = 0;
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
