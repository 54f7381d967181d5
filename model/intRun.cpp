#include "model/intRun.h"

#include "platform/rtl/SysUtils.h"

using Rtl::Intf;

namespace BaseModel {

std::int32_t TEMContainer::CalcPosFromStr(const std::string& text) {
    std::int32_t value = 0;
    if (!Rtl::TryStrToInt(Rtl::Trim(text), value)) return -1;
    return value - 1;
}

bool TEMContainer::ValidPosFromStr(const std::string& text, std::string& message) {
    std::int32_t value = 0;
    if (Rtl::TryStrToInt(Rtl::Trim(text), value) && value >= 1) {
        message.clear();
        return true;
    }
    message = "'" + text + "' is not a valid position.";
    return false;
}

namespace {
Intf<IBaseRunProgramList> ProgramsOf(IExperimentDataSource* data) {
    if (!data) return nullptr;
    Intf<IBaseRun> run = data->GetRun();
    if (!run) return nullptr;
    Intf<IBaseRunProtocol> protocol = run->GetProtocol();
    return protocol ? protocol->GetPrograms() : nullptr;
}
} // namespace

Intf<IEMContainer> intRun::ContainerOf(IExperimentDataSource* data) {
    Intf<IBaseRunProgramList> programs = ProgramsOf(data);
    return programs ? programs->GetContainer() : nullptr;
}

Intf<IDetectionFormat> intRun::DetectionFormatOf(IExperimentDataSource* data) {
    Intf<IBaseRunProgramList> programs = ProgramsOf(data);
    return programs ? programs->GetDetectionFormat() : nullptr;
}

} // namespace BaseModel
