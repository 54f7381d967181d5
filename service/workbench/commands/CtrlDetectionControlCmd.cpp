#include "service/workbench/commands/CtrlDetectionControlCmd.h"

#include "service/workbench/commands/CtrlCommonCmd.h"

namespace CommandWorkbench::CtrlDetectionControlCmd {

namespace {

std::vector<TCmdDef> Rows() {
    constexpr std::int32_t kFlat = 2147483647; // the flat-field values stop one above the smallest 32-bit value
    const std::vector<std::string> flatNames = std::vector<std::string>{"FieldFlatten1"} + Numbered("Flatfield", 2, 6);
    auto filterParams = [&](const char* type) {
        return std::vector<TArgDef>{Int("FilterID", 0, 5, 0), Int("WaveLenght", 0, 1000, 0), Int("BandWith", 0, 254, 0),
                                    Int(type, 0, 254, 0), AnyInt("Date")} +
               IntArgs(flatNames, -kFlat, kFlat, -kFlat);
    };
    auto filterValues = [&](const char* type) {
        return Vals(std::vector<std::string>{"WaveLenght", "BandWith", type, "Date"} + flatNames);
    };
    const TArgDef filterId = Int("FilterID", 0, 5, 0), exFilterId = Int("EXFilterID", 0, 5, 0);
    const std::vector<std::string> factors = Numbered("Factor", 0, 5);
    return {
        {1257, "InitFilter", {}, {}},
        {1258, "MoveEXEMToPosition", {Int("EXFilterPos", 0, 5, 0), Int("EMFilterPos", 0, 5, 0)}, {}},
        {1273, "InitFilterService", {}, {}},
        {1274, "MoveEXService", {Int("EXFilterPos", 0, 5, 0)}, {}},
        {1275, "MoveEMService", {Int("EMFilterPos", 0, 5, 0)}, {}},
        {1497, "GetLB", {}, Vals({"LB_EX", "LB_EM"})},
        {1499, "SwitchLB", {Int("LB_EX", 0, 1, 0), Int("LB_EM", 0, 1, 0)}, {}},
        {1513, "SetLamp", {Int("Mask", 0, 3, 0), BoolArg("OnOff")}, Vals({"Ignitions", "LifeFlag"})},
        {1640, "GetLampStatus", {}, {Val("Flags")}},
        {1769, "SetIntTime", {Int("IntTime", 1, 6000, 1)}, {}},
        {1770, "GetRefChannelValueWithCamTrigger", {}, {Val("ADCRefCh")}},
        {1771, "GetRefChannelValue", {}, {Val("ADCRefCh")}},
        {1787, "GetEXFilterParameter", {filterId}, filterValues("ExType")},
        {1788, "GetEMFilterParameter", {filterId}, filterValues("EmType")},
        {1789, "SetEXFilterParameter", filterParams("ExType"), {}},
        {1790, "SetEMFilterParameter", filterParams("EmType"), {}},
        {1800, "GetMarkerDetectionFilter", {}, Vals({"EXFilterID", "EMFilterID"})},
        {1801, "GetLampIntFilter", {}, Vals({"EXFilterID", "Intensity"})},
        {1802, "GetRefChnFactor", {}, Vals(factors)},
        {1808, "SetMarkerDetectionFilter", {exFilterId, Int("EMFilterID", 0, 5, 0)}, {}},
        {1809, "SetLampIntFilter", {exFilterId, Int("Intensity", 0, 65535, 0)}, {}},
        {1810, "SetRefChnFactor", IntArgs(factors, 0, 255, 0), {}},
        {1816, "GetEEPROMStructureType", {}, {Val("StructureID")}},
        {1817, "SetEEPROMStructureType", {Int("StructureID", 0, 1, 0)}, {}},
        {1803, "GetFluorScalingFactor", {}, {Val("ScalingFactor")}},
        {1811, "SetFluorScalingFactor", {AnyInt("ScalingFactor")}, {}},
    };
}
} // namespace

const TComponentCommands& Commands() {
    static const TComponentCommands table("TCtrlDetectionControlBaseCmd", {}, Rows(), CtrlCommonCmd::CreateCtrlCommonCmd, CtrlCommonCmd::CreateCtrlCommonRespCmd);
    return table;
}

const std::vector<std::string>& CtrlDetectionControlCmdNames() { return Commands().CmdNames(); }

TCommand* CreateCtrlDetectionControlCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    return Commands().CreateCmd(owner, componentId, name);
}

Rtl::TPersistent* CreateCtrlDetectionControlRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    return Commands().CreateResp(rec, data);
}

} // namespace CommandWorkbench::CtrlDetectionControlCmd
