/*
 * Binds each module's script class to its command unit. A script object asks Unit() for two
 * things: the tables whose rows become its methods, and the creator that turns a command name into
 * a command object. The table and the creator of one unit must come from the same namespace, or a
 * listed name would get no object or another module's.
 */
#include "service/workbench/commands/ModuleScripts.h"

#include "service/workbench/commands/ModuleRunSequencerCmd.h"
#include "service/workbench/commands/ModuleBlockThermoCyclerCmd.h"
#include "service/workbench/commands/ModuleLampCmd.h"
#include "service/workbench/commands/ModuleLoadingCmd.h"
#include "service/workbench/commands/ModuleDetectionCmd.h"
#include "service/workbench/commands/ModuleScannerCmd.h"
#include "service/workbench/commands/ModuleDataServerCmd.h"
#include "service/workbench/commands/ModuleResourceServerCmd.h"

namespace CommandWorkbench {

const TScriptUnit& TModuleRunSequencer::Unit() const {
    // Commands is passed without being called: the unit keeps the function, and the table is
    // fetched when a user of the unit calls it. The static local makes one unit serve every object
    // of the class.
    static const TScriptUnit unit{{ModuleRunSequencerCmd::Commands}, false, ModuleRunSequencerCmd::CreateModuleRunSequencerCmd};
    return unit;
}

const TScriptUnit& TModuleBlockThermoCycler::Unit() const {
    static const TScriptUnit unit{{ModuleBlockThermoCyclerCmd::Commands}, false, ModuleBlockThermoCyclerCmd::CreateModuleBlockThermoCyclerCmd};
    return unit;
}

const TScriptUnit& TModuleLamp::Unit() const {
    static const TScriptUnit unit{{ModuleLampCmd::Commands}, false, ModuleLampCmd::CreateModuleLampCmd};
    return unit;
}

const TScriptUnit& TModuleLoading::Unit() const {
    static const TScriptUnit unit{{ModuleLoadingCmd::Commands}, false, ModuleLoadingCmd::CreateModuleLoadingCmd};
    return unit;
}

const TScriptUnit& TModuleDetection::Unit() const {
    static const TScriptUnit unit{{ModuleDetectionCmd::Commands}, false, ModuleDetectionCmd::CreateModuleDetectionCmd};
    return unit;
}

const TScriptUnit& TModuleScanner::Unit() const {
    static const TScriptUnit unit{{ModuleScannerCmd::Commands}, false, ModuleScannerCmd::CreateModuleScannerCmd};
    return unit;
}

const TScriptUnit& TModuleDataServer::Unit() const {
    static const TScriptUnit unit{{ModuleDataServerCmd::Commands}, false, ModuleDataServerCmd::CreateModuleDataServerCmd};
    return unit;
}

const TScriptUnit& TModuleResourceServer::Unit() const {
    static const TScriptUnit unit{{ModuleResourceServerCmd::Commands}, false, ModuleResourceServerCmd::CreateModuleResourceServerCmd};
    return unit;
}

} // namespace CommandWorkbench
