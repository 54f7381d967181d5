#include "model/uModelClassIds.h"

#include "foundation/framework/system/intSchema.h"

#include <algorithm>

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseModel {

namespace {
std::vector<const std::vector<TModelClassIdRow>*>& Units() {
    static std::vector<const std::vector<TModelClassIdRow>*> units;
    return units;
}
void Register(ISchemaRegistry* registry, const TModelClassIdRow& row) {
    registry->RegisterObjectClass(row.ClassId, row.Description, row.Class, row.Category, false, "");
}
} // namespace

TModelClassIdsRegistrar::TModelClassIdsRegistrar(std::vector<TModelClassIdRow> rows) : FRows(std::move(rows)) {
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    for (const TModelClassIdRow& row : FRows) Register(registry.get(), row);
    Units().push_back(&FRows);
}

TModelClassIdsRegistrar::~TModelClassIdsRegistrar() {
    auto& units = Units();
    units.erase(std::remove(units.begin(), units.end(), &FRows), units.end());
    try {
        Intf<ISchemaRegistry> registry = SchemaRegistry();
        for (auto it = FRows.rbegin(); it != FRows.rend(); ++it) registry->UnregisterObjectClass(it->ClassId);
    } catch (...) {
        // The registry may already be gone at the end of the process.
    }
}

void uModelClassIds::EnsureModelClassIds() {
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    Intf<ISchemaRegistryImpl> impl = Rtl::Supports<ISchemaRegistryImpl>(registry);
    for (const auto* rows : Units())
        for (const TModelClassIdRow& row : *rows)
            if (!impl || !impl->GetClassList()->FindObjectClass(row.ClassId)) Register(registry.get(), row);
}

} // namespace BaseModel
