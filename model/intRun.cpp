#include "model/intRun.h"
#include "model/impTemperatureLog.h"

#include "platform/rtl/SysUtils.h"

using Rtl::Intf;

namespace BaseModel {

namespace {
[[noreturn]] void RunNotOffered(const char* operation) {
    throw EEMException(BaseRuntime::NelkoFmt, "%s is not offered by this object.", {std::string(operation)}, 1049,
                       BaseRuntime::NelkoES_Warning);
}
} // namespace

void IBaseRun::SetExperiment(Rtl::IInterface*) { RunNotOffered("IBaseRun.SetExperiment"); }
TEMRunState IBaseRun::GetState() { RunNotOffered("IBaseRun.GetState"); }
Intf<IEMTemperatureLog> IBaseRun::GetTemperatureLog() { RunNotOffered("IBaseRun.GetTemperatureLog"); }
void IBaseRun::LookupColorCompObj() { RunNotOffered("IBaseRun.LookupColorCompObj"); }
void IBaseRun::SetInstrumentID(const std::string&) { RunNotOffered("IBaseRun.SetInstrumentID"); }
void IBaseRun::SetInstrumentVersion(const std::string&) { RunNotOffered("IBaseRun.SetInstrumentVersion"); }
void IBaseRun::SetInstrumentCalibrationDate(double) { RunNotOffered("IBaseRun.SetInstrumentCalibrationDate"); }
void IBaseRun::InitializeNew(Rtl::IInterface*) { RunNotOffered("IBaseRun.InitializeNew"); }
void IBaseRun::Execute(const std::string&, const std::string&, const std::string&, Rtl::TClass) {
    RunNotOffered("IBaseRun.Execute");
}
double IBaseRun::GetEndTime() { RunNotOffered("IBaseRun.GetEndTime"); }
double IBaseRun::GetInstrumentCalibrationDate() { RunNotOffered("IBaseRun.GetInstrumentCalibrationDate"); }
std::string IBaseRun::GetInstrumentId() { RunNotOffered("IBaseRun.GetInstrumentId"); }
std::int32_t IBaseRun::GetCompletedProgramNo() { RunNotOffered("IBaseRun.GetCompletedProgramNo"); }
Intf<IColorCompensation> IBaseRun::GetColorCompObj() { RunNotOffered("IBaseRun.GetColorCompObj"); }
Intf<IEMRunProgram> IBaseRunProgramList::GetPrograms(std::int32_t) { RunNotOffered("IBaseRunProgramList.GetPrograms"); }
std::int32_t IBaseRunProgramList::GetMaxPossibleSamples() { RunNotOffered("IBaseRunProgramList.GetMaxPossibleSamples"); }
std::string IBaseRun::GetInstrumentVersion() { RunNotOffered("IBaseRun.GetInstrumentVersion"); }
std::string IBaseRun::GetTechnician() { RunNotOffered("IBaseRun.GetTechnician"); }
std::string IBaseRun::GetUserColorCompID() { RunNotOffered("IBaseRun.GetUserColorCompID"); }
Intf<Rtl::IInterface> IBaseRun::CreateInstrumentReport() { RunNotOffered("IBaseRun.CreateInstrumentReport"); }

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
    // Positions below 1 are refused as well: they name no place of the container.
    message = "Could not convert \"" + text + "\" to an integer.";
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
