/*
 * Converts by copying first and correcting afterwards: the whole source experiment is assigned to
 * a new object of the target class, and the later steps change only that copy. ConvertExperiment
 * sets the order and calls the virtual hooks, which a derived service overrides. The fixes to
 * programs and detection format reach the program list through one shared lookup that gives null
 * when a link is absent. The two model extensions are kept in fields between conversions.
 */
#include "instrument/carousel/impTNConversion.h"

#include "instrument/carousel/impTNExpModel.h"
#include "instrument/impZDRun.h"
#include "instrument/intATInstrument.h"
#include "instrument/intZDInstrument.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/intChannel.h"
#include "model/intRun.h"

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::Intf;
using DeviceModel::intZDInstrument::IEMRunProgramList;

namespace TNModel {

namespace {

// Walks from the experiment over its data source, run and protocol to the program list. Each
// missing link turns the rest into null, so callers need to test only the result.
Intf<IEMRunProgramList> ProgramsOf(IEMExperiment* experiment) {
    Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(Intf<IEMExperiment>(experiment));
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    return programs ? Rtl::Supports<DeviceModel::intZDInstrument::IEMRunProgramList>(programs) : nullptr;
}

// The noreturn mark lets the hooks below that promise a value end in this call without a return
// statement.
[[noreturn]] void Abstract() { throw EAbstractError("Abstract Error"); }

} // namespace

std::string TTNConversionService::GetTargetClassName() { Abstract(); }
std::string TTNConversionService::GetTargetSWVersion() { Abstract(); }
Intf<BaseStore::IExpModelExtension> TTNConversionService::GetTargetModelExtension() { Abstract(); }
void TTNConversionService::PrepareTarget(IEMExperiment*) { Abstract(); }

// An extension is looked up only while its field is null, so later conversions reuse it. A family
// lookup that finds nothing raises no error and is tried again on the next call.
void TTNConversionService::NeedServices() {
    if (!FTargetModelExtension) FTargetModelExtension = GetTargetModelExtension();
    if (!FFamilyModelExtension && NelkoInstalled())
        if (Intf<IServiceManager> manager = Nelko()->GetServiceManager())
            if (Intf<IService> service = manager->GetService(ITNExpModelExtension::IID))
                FFamilyModelExtension = Rtl::Supports<ITNExpModelExtension>(service);
}

void TTNConversionService::FixupDetectionFormat(IEMExperiment* experiment) {
    Intf<IEMRunProgramList> programs = ProgramsOf(experiment);
    Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    if (!format) return;
    format->SetName("ATF Format");
    // The list knows its default by name, so this has to follow the renaming above.
    if (Intf<IDetectionFormatList> formats = programs->GetDetectionFormats()) formats->SetDefaultFormatName(format->GetName());
}

void impTNConversion::FixAnalysisModes(IEMExperiment* experiment) {
    Intf<IEMRunProgramList> programs = ProgramsOf(experiment);
    for (std::int32_t p = 0; programs && p < programs->GetCount(); ++p) {
        Intf<IEMRunProgram> program = programs->GetPrograms(p);
        // The mode is tested once per program, before its segments are walked. Setting it in the
        // inner loop therefore does not keep a later segment from replacing it.
        if (!program || program->GetAnalysisMode() != "None") continue;
        Intf<IEMList> segments = program->GetSegments() ? Rtl::Supports<IEMList>(program->GetSegments()) : nullptr;
        for (std::int32_t s = 0; segments && s < segments->GetCount(); ++s) {
            Intf<DeviceModel::intATInstrument::IATRunSegment> segment = Rtl::Supports<DeviceModel::intATInstrument::IATRunSegment>(segments->GetItems(s));
            if (!segment) continue;
            // Segments with acquisition modes 0, 1, 2 give "Quantification" first and end with
            // "Melting Curves"; with modes 0 and 0 the program stays at "None".
            if (segment->GetAcquisitionMode() == 1)
                program->SetAnalysisMode("Quantification");
            else if (segment->GetAcquisitionMode() == 2)
                program->SetAnalysisMode("Melting Curves");
        }
    }
}

Intf<IEMExperiment> TTNConversionService::ConvertExperiment(ITNExperiment* source) {
    NeedServices();
    Intf<IEMExperiment> target = Rtl::As<IEMExperiment>(Schema()->CreateObject(GetTargetClassName(), nullptr, ""));
    Intf<IEMExperiment> old = Rtl::As<IEMExperiment>(Intf<ITNExperiment>(source));
    // This must precede all the settings below, since they adjust what the copy brought along.
    Rtl::As<IIntfPersistent>(target)->AssignIntf(Rtl::As<IIntfPersistent>(old).get());

    Intf<IEMPersistent> targetPersistent = Rtl::As<IEMPersistent>(target);
    // A target version "2.0" and a source version "1.5" give "2.0 (Converted from 1.5)".
    targetPersistent->SetSWVersion(GetTargetSWVersion() + " (Converted from " +
                                   Rtl::As<IEMPersistent>(old)->GetSWVersion() + ")");
    PrepareTarget(target.get());

    Intf<IBaseRun> targetRun = Rtl::As<IExperimentDataSource>(target)->GetRun();
    Intf<IBaseRun> sourceRun = Rtl::As<IExperimentDataSource>(old)->GetRun();
    auto* run = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(Rtl::As<IEMRoot>(targetRun)->GetObject());
    auto* oldRun = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(Rtl::As<IEMRoot>(sourceRun)->GetObject());
    // If either run is not a TEMRun, the acquisition store is left as it is and the conversion
    // goes on.
    if (run && oldRun) {
        run->AssignAcquisitionStore(oldRun->GetAcquisitionStore().get());
        if (Intf<IEMRoot> store = run->GetAcquisitionStore() ? Rtl::Supports<IEMRoot>(run->GetAcquisitionStore()) : nullptr)
            store->ClearModified();
    }

    // Deleting from the end keeps the indices still to be visited valid: three analyses go as 2,
    // 1, 0.
    if (Intf<IEMList> analyses = Rtl::Supports<IEMList>(target->GetAnalyses()))
        for (std::int32_t i = analyses->GetCount() - 1; i >= 0; --i) analyses->Delete(i, true);
    if (Intf<IAcquisitionProvider> provider = Rtl::Supports<IAcquisitionProvider>(targetRun)) provider->SetCC(nullptr);
    if (Intf<IEMList> compensations = Rtl::As<IExperimentDataSource>(target)->GetColorCompensations())
        compensations->Clear(false, true);

    impTNConversion::FixAnalysisModes(target.get());
    FixupDetectionFormat(target.get());

    // The older sample editor is taken from the source's protocol, where
    // TTNRunProtocol::LoadFromStream puts it.
    Intf<IEMRoot> protocol = sourceRun && sourceRun->GetProtocol() ? Rtl::Supports<IEMRoot>(sourceRun->GetProtocol()) : nullptr;
    if (auto* tn = protocol ? dynamic_cast<TTNRunProtocol*>(protocol->GetObject()) : nullptr) {
        Intf<IQblInterfaceList> services;
        if (NelkoInstalled())
            if (Intf<IServiceManager> manager = Nelko()->GetServiceManager())
                services = manager->GetServicesList(ISampleEditorConversionSvc::IID);
        Intf<ISampleEditor> samples = tn->GetSamples();
        // Each service in the list that supports the conversion interface gets the same samples,
        // in list order. Without services or samples the target is returned without this step.
        for (std::int32_t i = 0; services && samples && i < services->GetCount(); ++i)
            if (Intf<ISampleEditorConversionSvc> c = Rtl::Supports<ISampleEditorConversionSvc>(services->GetInterfaces(i)))
                c->ConvertFromSamples(target->GetAnalysisAndSampleInfo().get(), samples.get());
    }
    return target;
}

} // namespace TNModel
