#include "foundation/framework/system/intSchema.h"

namespace BaseRuntime {

using namespace Rtl;

namespace intSchema {

void SchemaError(std::int32_t errorNo, const std::string& message) {
    throw ESchema(message, errorNo, NelkoES_Warning);
}

} // namespace intSchema

namespace {
// The one registry, installed when the framework library loads; the schema service found last.
Intf<ISchemaRegistry>& RegistryVar() {
    static Intf<ISchemaRegistry> registry;
    return registry;
}
Intf<ISchema>& SchemaVar() {
    static Intf<ISchema> schema;
    return schema;
}
} // namespace

Intf<ISchemaRegistry> SchemaRegistry() {
    if (!RegistryVar())
        intSchema::SchemaError(1005, "Can't access the SchemaRegistry until the SchemaRegistryImplementor global "
                                     "variable is assigned. This should not happen!");
    return RegistryVar();
}

void SetSchemaRegistryImplementor(ISchemaRegistry* registry) {
    if (RegistryVar())
        intSchema::SchemaError(1006, "Cannot call SetSchemaRegistryImplementor more than once. "
                                     "SetSchemaRegistryImplementor called after it had already been called.");
    RegistryVar() = registry;
}

Intf<ISchema> Schema() {
    Intf<ISchema>& schema = SchemaVar();
    if (!schema) {
        Intf<IServiceManager> manager = Nelko()->GetServiceManager();
        if (manager) schema = Supports<ISchema>(manager->GetService(ISchema::IID));
        if (!schema) intSchema::SchemaError(1004, "No schema service");
    }
    return schema;
}

void ClearSchemaGlobalVar() { SchemaVar() = nullptr; }

} // namespace BaseRuntime
