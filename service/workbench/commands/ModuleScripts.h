#pragma once
// The script classes of the eight modules (the tree gives them their module ids). A module offers only its own
// commands: GetNames lists its name table, sorted; GetInstanceForName asks the module's creator, which still gives
// the generic command for "ExecuteGenericCmd". Their methods are those of the tables (see GenericCmdScript).

#include "service/workbench/commands/GenericCmdScript.h"

namespace CommandWorkbench {

class TModuleRunSequencer : public TScriptCommand {
    TN_CLASS(TModuleRunSequencer, TScriptCommand)
public:
    explicit TModuleRunSequencer(std::int32_t componentId = 100) : TScriptCommand(componentId) {}
    const TScriptUnit& Unit() const override;
};

class TModuleBlockThermoCycler : public TScriptCommand {
    TN_CLASS(TModuleBlockThermoCycler, TScriptCommand)
public:
    explicit TModuleBlockThermoCycler(std::int32_t componentId = 101) : TScriptCommand(componentId) {}
    const TScriptUnit& Unit() const override;
};

class TModuleLamp : public TScriptCommand {
    TN_CLASS(TModuleLamp, TScriptCommand)
public:
    explicit TModuleLamp(std::int32_t componentId = 104) : TScriptCommand(componentId) {}
    const TScriptUnit& Unit() const override;
};

class TModuleLoading : public TScriptCommand {
    TN_CLASS(TModuleLoading, TScriptCommand)
public:
    explicit TModuleLoading(std::int32_t componentId = 110) : TScriptCommand(componentId) {}
    const TScriptUnit& Unit() const override;
};

class TModuleDetection : public TScriptCommand {
    TN_CLASS(TModuleDetection, TScriptCommand)
public:
    explicit TModuleDetection(std::int32_t componentId = 102) : TScriptCommand(componentId) {}
    const TScriptUnit& Unit() const override;
};

class TModuleScanner : public TScriptCommand {
    TN_CLASS(TModuleScanner, TScriptCommand)
public:
    explicit TModuleScanner(std::int32_t componentId = 120) : TScriptCommand(componentId) {}
    const TScriptUnit& Unit() const override;
};

class TModuleDataServer : public TScriptCommand {
    TN_CLASS(TModuleDataServer, TScriptCommand)
public:
    explicit TModuleDataServer(std::int32_t componentId = 201) : TScriptCommand(componentId) {}
    const TScriptUnit& Unit() const override;
};

class TModuleResourceServer : public TScriptCommand {
    TN_CLASS(TModuleResourceServer, TScriptCommand)
public:
    explicit TModuleResourceServer(std::int32_t componentId = 202) : TScriptCommand(componentId) {}
    const TScriptUnit& Unit() const override;
};

} // namespace CommandWorkbench
