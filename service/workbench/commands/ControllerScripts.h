#pragma once
// The script classes of the controllers: TCtrlCommon with the generic and the common controller commands, and one
// class per controller that adds its own (the tree gives them the ids 1 to 4). GetNames lists the generic, the
// common and the own names, sorted; GetInstanceForName asks the controller's creator, which falls back to the
// common and the generic commands. Their methods are those of the tables (see GenericCmdScript).

#include "service/workbench/commands/GenericCmdScript.h"

namespace CommandWorkbench {

class TCtrlCommon : public TGenericCmd {
    TN_CLASS(TCtrlCommon, TGenericCmd)
public:
    explicit TCtrlCommon(std::int32_t componentId = 0) : TGenericCmd(componentId) {}
    const TScriptUnit& Unit() const override;
};

class TCtrlBlockThermoCycler : public TCtrlCommon {
    TN_CLASS(TCtrlBlockThermoCycler, TCtrlCommon)
public:
    explicit TCtrlBlockThermoCycler(std::int32_t componentId = 1) : TCtrlCommon(componentId) {}
    const TScriptUnit& Unit() const override;
};

class TCtrlDcMotors : public TCtrlCommon {
    TN_CLASS(TCtrlDcMotors, TCtrlCommon)
public:
    explicit TCtrlDcMotors(std::int32_t componentId = 2) : TCtrlCommon(componentId) {}
    const TScriptUnit& Unit() const override;
};

class TCtrlDetectionControl : public TCtrlCommon {
    TN_CLASS(TCtrlDetectionControl, TCtrlCommon)
public:
    explicit TCtrlDetectionControl(std::int32_t componentId = 3) : TCtrlCommon(componentId) {}
    const TScriptUnit& Unit() const override;
};

class TCtrlRawdataReduction : public TCtrlCommon {
    TN_CLASS(TCtrlRawdataReduction, TCtrlCommon)
public:
    explicit TCtrlRawdataReduction(std::int32_t componentId = 4) : TCtrlCommon(componentId) {}
    const TScriptUnit& Unit() const override;
};

} // namespace CommandWorkbench
