// The family's experiment report and its registration.

#include "ui/instrument/plate/VKTReport.h"

#include "instrument/plate/intVKTExpModel.h"
#include "model/uModelClassIds.h"

namespace VKTPanes {

using Rtl::Intf;

// The base must add its names first: "PlateID" then follows them and takes the position that
// PlateIDFieldIndex (16) expects. Any name pushed before it would separate the field's name from
// its value.
void TVKTExperimentObjectSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    AnalysisViews::TExperimentObjectSource::DoGetAdditionalProperties(names);
    names.push_back("PlateID");
}

// Follows the experiment to its data source, run, protocol and program list. If any of these is
// missing, or the programs are not of the family's type, the request falls through to the base
// with the index unchanged.
Rtl::Variant TVKTExperimentObjectSource::GetExpPropertyValue(BaseModel::IEMExperiment* experiment, int index) {
    if (index == PlateIDFieldIndex && experiment) {
        Intf<BaseModel::IExperimentDataSource> data =
            Rtl::Supports<BaseModel::IExperimentDataSource>(Intf<BaseModel::IEMExperiment>(experiment));
        Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
        Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
        Intf<VKTModel::intVKTExpModel::IVKTRunProgramList> programs =
            protocol ? Rtl::Supports<VKTModel::intVKTExpModel::IVKTRunProgramList>(protocol->GetPrograms()) : nullptr;
        if (programs) return Rtl::Variant(programs->GetPlateID());
    }
    return AnalysisViews::TExperimentObjectSource::GetExpPropertyValue(experiment, index);
}

// Supplies the source that knows the plate ID, which is how the added field reaches the run data
// of the report.
ViewKit::TQblObjectSource* TVKTExpReportIntf::CreateRunObjectSource(const std::string& ownerName) {
    return Rtl::New<TVKTExperimentObjectSource>(ControlOwner(), ownerName);
}

// The key "VKTExperiment" ties these registrations together; it must equal what
// TVKTReport::GetObjectClassConstant returns and what UnregisterVKTReports passes.
void RegisterVKTReports(BaseViews::IEMReportService* service) {
    if (!service) return;
    service->RegisterObjectIntf("VKTExperiment", &TVKTExpReportIntf::StaticClass());
    AnalysisViews::RegisterExperimentReports(service, "VKTExperiment", "Experiment");
    // The run data of the family's experiments print the plate ID too.
    service->RegisterSubSection("VKTExperiment", "Experiment", "Run", VKTRunTemplate, true);
    service->RegisterReportClass("VKTExperiment", "VKTReport");
    service->RegisterClassFields("EMSample", {"SampleID"});
    service->RegisterClassFields("Run", {"PlateID"});
}

void UnregisterVKTReports(BaseViews::IEMReportService* service) {
    if (!service) return;
    service->UnregisterObjectIntf("VKTExperiment");
    service->UnregisterSection("VKTExperiment");
    service->UnregisterReportClass("VKTExperiment");
}

namespace {
const Rtl::TClassRegistrar RegisterReportIntf(TVKTExpReportIntf::StaticClass());
const Rtl::TClassRegistrar RegisterReportClass(TVKTReport::StaticClass());
// The first string is the same class name that RegisterVKTReports gives to RegisterReportClass, so
// the two must change together.
const BaseModel::TModelClassIdsRegistrar VKTReportClassIds({
    {"VKTReport", "VKT Report", "Report", &TVKTReport::StaticClass()},
});
} // namespace

} // namespace VKTPanes
