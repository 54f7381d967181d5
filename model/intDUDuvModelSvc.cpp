#include "model/intDUDuvModelSvc.h"

#include "model/intDUDuvModel.h"
#include "platform/rtl/Object.h"

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseModel::intDUDuvModelSvc {

namespace {
Intf<IEMSchema>& SchemaImpl() {
    static Intf<IEMSchema> schema;
    return schema;
}
} // namespace

Intf<IEMExpModelService>& ExpModelImplementor() {
    static Intf<IEMExpModelService> implementor;
    return implementor;
}

bool ExpModelIsLoaded() { return ExpModelImplementor().get() != nullptr; }

Intf<IEMExpModelService> ExpModel() {
    if (!ExpModelImplementor())
        throw EEMException("Can't access the ExpModel until the ExpModelImplementor global variable has been "
                           "assigned. Most likely this has happened because the experiment model (service) hasn't "
                           "been loaded yet!",
                           1017, NelkoES_Warning);
    return ExpModelImplementor();
}

Intf<IEMSchema> ExpModelSchema() {
    Intf<IEMSchema>& schema = SchemaImpl();
    if (schema) return schema;
    Rtl::TClass cls = Rtl::GetClass("TEMSchema");
    if (!cls)
        throw EEMException("Internal Error: The ExpModel's schema implementation had not been registered by the time "
                           "it was requested by the application. The implementation unit should be moved to be "
                           "initialized earlier in the application startup process!",
                           1019, NelkoES_Warning);
    Rtl::TObject* instance = cls->Create();
    Intf<IEMSchema> found = instance->GetInterface<IEMSchema>();
    if (!found) {
        if (!instance->GetInterface<Rtl::IInterface>()) instance->Free();
        throw EEMException("Internal Error: The ExpModel's schema class didn't implement the IEMSchema interface!", 1018,
                           NelkoES_Warning);
    }
    schema = found;
    return schema;
}

void ClearModelGlobals() {
    SchemaImpl() = nullptr;
    ExpModelImplementor() = nullptr;
}

} // namespace BaseModel::intDUDuvModelSvc
