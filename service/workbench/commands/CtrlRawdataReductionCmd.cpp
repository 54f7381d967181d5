#include "service/workbench/commands/CtrlRawdataReductionCmd.h"

#include "service/workbench/commands/CtrlCommonCmd.h"

namespace CommandWorkbench::CtrlRawdataReductionCmd {

namespace {
constexpr TWireEnum TEMWPType = WireEnum("TEMWPType", TEMWPTypeMembers, EMWPTypeEnumMap);
constexpr TWireEnum TEProjectPhase = WireEnum("TEProjectPhase", TEProjectPhaseMembers, EProjectPhaseEnumMap);

std::vector<TCmdDef> Rows() {
    std::vector<std::string> regions;
    for (int r = 1; r <= 8; ++r)
        for (const char* corner : {"LeftX", "TopY", "RightX", "BottomY"})
            regions.push_back("Reg" + std::to_string(r) + corner);
    std::vector<std::string> wells;
    for (int w = 1; w <= 48; ++w) {
        wells.push_back("Well" + std::to_string(w) + "X");
        // The Y of well 26 has its own name, kept as the controller's tools know it.
        wells.push_back(w == 26 ? "Well126Y" : "Well" + std::to_string(w) + "Y");
    }
    const TArgDef darkBlock = Int("BlockId", 0, 3, 0), darkTime = Int("ExpTime", 0, 6000, 0);
    return {
        {1257, "SetMWPType", {EnumArg("MWPType", TEMWPType)}, {}},
        {1258, "SetWellRadius", {Int("Radius", 1, 128, 1)}, {}},
        {1259, "SetProjectPhase", {EnumArg("ProjectPhase", TEProjectPhase)}, {}},
        {1260, "SetBiasRegions", std::vector<TArgDef>{Int("NofRegs", 0, 8, 0)} + IntArgs(regions, 0, 655535, 0), {}},
        {1387, "GetWellCoord", {Int("BlockId", 0, 7, 0)}, Vals(wells)},
        {1388, "GetBiasRegions", {}, Vals(std::vector<std::string>{"NofRegs"} + regions)},
        {1391, "GetDarkValues", {darkBlock, darkTime}, Vals(std::vector<std::string>{"CorrExpTime"} + Numbered("DarkValue", 1, 96))},
        {1392, "GetDarkValues32", {darkBlock, darkTime}, Vals(std::vector<std::string>{"CorrExpTime"} + Numbered("DarkValue", 1, 48))},
        {1529, "TriggerImage", {}, {Val("ImageId")}},
        {1530, "TriggerImageHW", {}, {Val("ImageId")}},
        {1769, "GetResult", {},
         Vals(std::vector<std::string>{"Config", "BlockId", "ImageId", "CorrExpTime", "BiasVal", "MaxPixelVal"} +
              Numbered("Well", 1, 96))},
        {1800, "MeasureDarkValues", {}, Vals({"ImageId", "CorrExpTime", "BiasVal"})},
        {1801, "SearchHotPixels", {}, Vals({"ImageId", "NofHotPix", "CorrExpTime", "Flags"})},
        {1804, "SearchCoverMarker", {}, Vals({"Marker0_X", "Marker0_Y", "Marker1_X", "Marker1_Y"})},
        {2025, "SetExposureTime", {Int("ExpTime", 1, 6000, 1)}, {}},
        {2056, "ArmCam", {}, {}},
        {2057, "StopCam", {}, {}},
        {2153, "GetExposureTime", {}, {Val("ExpTime")}},
        {2168, "GetCamSerial", {}, {Val("SerialNo")}},
        {2169, "GetCamVersion", {}, Vals({"HW_Ver", "HW_Rev", "SW_Ver", "SW_Rev"})},
        {2170, "GetCamTemp", {}, Vals({"T_CCD", "T_EI"})},
        {2171, "GetCamState", {}, Vals({"Warning", "Error", "Failure", "State"})},
    };
}
} // namespace

const TComponentCommands& Commands() {
    static const TComponentCommands table("TCtrlRawdataReductionBaseCmd", {&TEMWPType, &TEProjectPhase}, Rows(), CtrlCommonCmd::CreateCtrlCommonCmd, CtrlCommonCmd::CreateCtrlCommonRespCmd);
    return table;
}

const std::vector<std::string>& CtrlRawdataReductionCmdNames() { return Commands().CmdNames(); }

TCommand* CreateCtrlRawdataReductionCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    return Commands().CreateCmd(owner, componentId, name);
}

Rtl::TPersistent* CreateCtrlRawdataReductionRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    return Commands().CreateResp(rec, data);
}

} // namespace CommandWorkbench::CtrlRawdataReductionCmd
