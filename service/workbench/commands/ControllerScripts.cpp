#include "service/workbench/commands/ControllerScripts.h"

#include "service/workbench/commands/CtrlCommonCmd.h"
#include "service/workbench/commands/CtrlBlockThermoCyclerCmd.h"
#include "service/workbench/commands/CtrlDcMotorsCmd.h"
#include "service/workbench/commands/CtrlDetectionControlCmd.h"
#include "service/workbench/commands/CtrlRawdataReductionCmd.h"

namespace CommandWorkbench {

const TScriptUnit& TCtrlCommon::Unit() const {
    static const TScriptUnit unit{{CtrlCommonCmd::Commands}, true, CtrlCommonCmd::CreateCtrlCommonCmd};
    return unit;
}

const TScriptUnit& TCtrlBlockThermoCycler::Unit() const {
    static const TScriptUnit unit{{CtrlBlockThermoCyclerCmd::Commands, CtrlCommonCmd::Commands}, true, CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerCmd};
    return unit;
}

const TScriptUnit& TCtrlDcMotors::Unit() const {
    static const TScriptUnit unit{{CtrlDcMotorsCmd::Commands, CtrlCommonCmd::Commands}, true, CtrlDcMotorsCmd::CreateCtrlDcMotorsCmd};
    return unit;
}

const TScriptUnit& TCtrlDetectionControl::Unit() const {
    static const TScriptUnit unit{{CtrlDetectionControlCmd::Commands, CtrlCommonCmd::Commands}, true, CtrlDetectionControlCmd::CreateCtrlDetectionControlCmd};
    return unit;
}

const TScriptUnit& TCtrlRawdataReduction::Unit() const {
    static const TScriptUnit unit{{CtrlRawdataReductionCmd::Commands, CtrlCommonCmd::Commands}, true, CtrlRawdataReductionCmd::CreateCtrlRawdataReductionCmd};
    return unit;
}

} // namespace CommandWorkbench
