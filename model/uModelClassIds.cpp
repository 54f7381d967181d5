/*
 * Enters tables of class ids and aliases in the schema registry while their registrar objects
 * live. A registrar adds its rows when constructed and withdraws the class ids when destroyed. In
 * between it stands in a shared list, which EnsureModelClassIds walks to put back entries the
 * registry lacks.
 */
#include "model/uModelClassIds.h"

#include "foundation/framework/system/intSchema.h"

#include <algorithm>

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseModel {

namespace {
std::vector<const TModelClassIdsRegistrar*>& Units() {
    // Created on first use, so the list exists for whichever registrar is constructed first.
    static std::vector<const TModelClassIdsRegistrar*> units;
    return units;
}
void Register(ISchemaRegistry* registry, const TModelClassIdRow& row) {
    registry->RegisterObjectClass(row.ClassId, row.Description, row.Class, row.Category, false, "");
}
} // namespace

TModelClassIdsRegistrar::TModelClassIdsRegistrar(std::vector<TModelClassIdRow> rows,
                                                 std::vector<TModelClassIdAlias> aliases)
    : FRows(std::move(rows)), FAliases(std::move(aliases)) {
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    for (const TModelClassIdRow& row : FRows) Register(registry.get(), row);
    for (const TModelClassIdAlias& alias : FAliases) registry->RegisterObjectClassAlias(alias.Alias, alias.ClassId);
    // Listed last: if a registration throws, no pointer to the unfinished object stays behind.
    Units().push_back(this);
}

TModelClassIdsRegistrar::~TModelClassIdsRegistrar() {
    auto& units = Units();
    // Done outside the try block, so the list drops this object even when the registry is gone.
    units.erase(std::remove(units.begin(), units.end(), this), units.end());
    try {
        Intf<ISchemaRegistry> registry = SchemaRegistry();
        for (auto it = FRows.rbegin(); it != FRows.rend(); ++it) registry->UnregisterObjectClass(it->ClassId);
    } catch (...) {
        // The registry may already be gone at the end of the process.
    }
}

void uModelClassIds::EnsureModelClassIds() {
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    // Without this interface nothing can be looked up, and every row and alias is registered
    // again.
    Intf<ISchemaRegistryImpl> impl = Rtl::Supports<ISchemaRegistryImpl>(registry);
    for (const TModelClassIdsRegistrar* unit : Units()) {
        for (const TModelClassIdRow& row : unit->Rows())
            if (!impl || !impl->GetClassList()->FindObjectClass(row.ClassId)) Register(registry.get(), row);
        for (const TModelClassIdAlias& alias : unit->Aliases())
            if (!impl || impl->GetAliasList()->IndexOfName(alias.Alias) < 0)
                registry->RegisterObjectClassAlias(alias.Alias, alias.ClassId);
    }
}

} // namespace BaseModel
