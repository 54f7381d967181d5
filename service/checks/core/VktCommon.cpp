#include "service/checks/core/VktCommon.h"

#include "platform/rtl/Owned.h"
#include "service/workbench/commands/CommandTable.h"
#include "service/workbench/commands/ModuleScripts.h"

namespace CheckCore {

namespace {
// One value of a GetAllInstrumentStates response read into a holder of its own.
int AllStatesValue(CommandWorkbench::TModule& module, const char* name) {
    Rtl::TPersistent* holder = nullptr; // stays empty when the command fails
    module.ResourceServer()->Call("GetAllInstrumentStates", {}, holder, 30);
    const Rtl::TOwned<Rtl::TPersistent> response(holder);
    const auto* states = dynamic_cast<const CommandWorkbench::TTableResp*>(response.get());
    if (!states) throw Rtl::Exception("GetAllInstrumentStates gave no states");
    return states->Value(name);
}
} // namespace

TEBlockType TVktCommon::GetBlockType(CommandWorkbench::TModule& module) {
    return static_cast<TEBlockType>(AllStatesValue(module, "BlockType"));
}

TECoverType TVktCommon::GetCoverType(CommandWorkbench::TModule& module) {
    return static_cast<TECoverType>(AllStatesValue(module, "CoverType"));
}

int TVktCommon::GetNumberOfAcq(TEBlockType blockType) {
    switch (blockType) {
    case BT384TC4:
    case BT384TC5:
    case BT384S: return 384;
    case BT96TC5:
    case BT96S: return 96;
    default: return 0;
    }
}

} // namespace CheckCore
