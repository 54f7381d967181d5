#include "model/intRun.h"
#include "model/impTemperatureLog.h"

#include "platform/rtl/SysUtils.h"

using Rtl::Intf;

namespace BaseModel {

namespace {
[[noreturn]] void NotOffered(const char* operation) {
    throw EEMException(BaseRuntime::NelkoFmt, "%s is not offered by this object.", {std::string(operation)}, 1049,
                       BaseRuntime::NelkoES_Warning);
}
} // namespace

void IBaseRun::SetExperiment(Rtl::IInterface*) { NotOffered("IBaseRun.SetExperiment"); }
TEMRunState IBaseRun::GetState() { NotOffered("IBaseRun.GetState"); }
Intf<IEMTemperatureLog> IBaseRun::GetTemperatureLog() { NotOffered("IBaseRun.GetTemperatureLog"); }
void IBaseRun::LookupColorCompObj() { NotOffered("IBaseRun.LookupColorCompObj"); }
void IBaseRun::SetInstrumentID(const std::string&) { NotOffered("IBaseRun.SetInstrumentID"); }
void IBaseRun::SetInstrumentVersion(const std::string&) { NotOffered("IBaseRun.SetInstrumentVersion"); }
void IBaseRun::SetInstrumentCalibrationDate(double) { NotOffered("IBaseRun.SetInstrumentCalibrationDate"); }
void IBaseRun::InitializeNew(Rtl::IInterface*) { NotOffered("IBaseRun.InitializeNew"); }
void IBaseRun::Execute(const std::string&, const std::string&, const std::string&, Rtl::TClass) {
    NotOffered("IBaseRun.Execute");
}
double IBaseRun::GetEndTime() { NotOffered("IBaseRun.GetEndTime"); }
double IBaseRun::GetInstrumentCalibrationDate() { NotOffered("IBaseRun.GetInstrumentCalibrationDate"); }
std::string IBaseRun::GetInstrumentId() { NotOffered("IBaseRun.GetInstrumentId"); }
std::int32_t IBaseRun::GetCompletedProgramNo() { NotOffered("IBaseRun.GetCompletedProgramNo"); }
Intf<IColorCompensation> IBaseRun::GetColorCompObj() { NotOffered("IBaseRun.GetColorCompObj"); }
Intf<IEMRunProgram> IBaseRunProgramList::GetPrograms(std::int32_t) { NotOffered("IBaseRunProgramList.GetPrograms"); }
std::int32_t IBaseRunProgramList::GetMaxPossibleSamples() { NotOffered("IBaseRunProgramList.GetMaxPossibleSamples"); }
std::string IBaseRun::GetInstrumentVersion() { NotOffered("IBaseRun.GetInstrumentVersion"); }
std::string IBaseRun::GetTechnician() { NotOffered("IBaseRun.GetTechnician"); }
std::string IBaseRun::GetUserColorCompID() { NotOffered("IBaseRun.GetUserColorCompID"); }
Intf<Rtl::IInterface> IBaseRun::CreateInstrumentReport() { NotOffered("IBaseRun.CreateInstrumentReport"); }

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
