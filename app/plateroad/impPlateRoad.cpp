/*
 * Runs a complete plate experiment without a person: it connects an instrument, makes and files an
 * experiment, runs it, analyses it, and writes two result tables and a PDF report. RunRoad holds
 * that sequence and the order matters, because the exports search what the macro's save has stored
 * and the results can be read only after the run and both analyses. Run and analysis requests made
 * by the macro come back as published articles, which TRoadWindow answers in place of an
 * experiment window. The wells' layout (standards, then unknowns, then negatives) and the subset
 * named SetUpSubset are shared by set-up, analyses, result reading and report. TPlateRoadService
 * starts the road, either as unattended work or after a login when a QApplication exists, and
 * keeps the last result until it is released.
 */
#include "app/plateroad/impPlateRoad.h"

#include "analysis/framework/impAnalysisBatchExporter.h"
#include "analysis/framework/impZDAnalysis.h"
#include "analysis/framework/intZDAnalysis.h"
#include "analysis/melting/tmcall/impZDMeltPeakAnalysis.h"
#include "analysis/melting/tmcall/impZDMeltPeakService.h"
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/quantification/absquant/intZDQuantAnalysis.h"
#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/quantification/quant/intQuantAnalysisSample.h"
#include "analysis/quantification/quant/impStdCurve.h"
#include "analysis/quantification/quant/intStdCurve.h"
#include "analysis/ui/ExperimentReport.h"
#include "app/mainwindow/impZDGUIService.h"
#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "instrument/intZDInstrument.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/impVKTPort.h"
#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/xrl/intXRL.h"
#include "model/intBatchExporter.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intPropertyTypes.h"
#include "model/intRun.h"
#include "model/intZDMacro.h"
#include "model/samples/impEMExperiment.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDPersistence.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/intZDReport.h"

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>

namespace PlateRoad {

using BaseStore::IEMRoot;
using Rtl::Intf;
namespace Instr = DeviceModel::intZDInstrument;
namespace Run = VKTModel::impVKTRun;

namespace {
// The registrar is a namespace-scope object, so the alias is entered during static initialisation
// and the service class can then be found by this name.
const Rtl::TClassAliasRegistrar RegisterRoadService(TPlateRoadService::StaticClass(), "KORAL_PlateRoad");

// Throws with warning severity and never returns, so callers use it as a one-line guard and may
// rely on the tested value afterwards.
[[noreturn]] void Fail(const std::string& step) {
    throw BaseViews::EEMApplication("The plate road stopped: " + step, 0, BaseRuntime::NelkoES_Warning);
}

// Gives null while the Nelko runtime is not installed; callers test the manager before asking it
// for a service.
Intf<BaseRuntime::IServiceManager> Services() {
    return BaseRuntime::NelkoInstalled() ? BaseRuntime::Nelko()->GetServiceManager() : nullptr;
}

// The result is a borrowed pointer: the references taken here end with the call, so it is good
// only while the experiment keeps its run. It is null for an experiment without a data source and
// for a run of another class.
Run::TVKTRun* RunOf(IEMRoot* experiment) {
    Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(Intf<IEMRoot>(experiment));
    return data ? dynamic_cast<Run::TVKTRun*>(data->GetRun().get()) : nullptr;
}

// The time is written with dots, as in 14.03.22, because the stamp becomes part of the
// experiment's name and so of folder and file names, where a colon is not allowed on every
// platform. The 19 characters and the terminator fit the buffer.
std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", std::localtime(&now));
    return text;
}

// A macro of the experiment model made from its body; variable "e" holds experiment when it is given.
Intf<BaseModel::IEMMacro> Macro(const std::string& body, IEMRoot* experiment = nullptr) {
    Intf<BaseModel::IEMMacro> macro = Rtl::Supports<BaseModel::IEMMacro>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("Macro", nullptr, "Plate road"));
    if (!macro) Fail("the experiment model makes no macros.");
    // Callers pass bare statements separated by line breaks; the header and the Begin and End
    // lines are added here. The source is set and parsed before the variable is looked up, so a
    // body given an experiment has to use "e".
    macro->SetSource("Macro 'Plate road'\nBegin\n" + body + "\nEnd");
    macro->Parse();
    if (experiment) macro->GetVariable("e")->GetValue()->SetAsObject(experiment);
    return macro;
}
// Running needs the implementation interface, which the macro's public interface does not offer
// here; exceptions from the macro pass through to the caller.
void RunMacro(const Intf<BaseModel::IEMMacro>& macro) { Rtl::As<BaseModel::IEMMacroImpl>(macro)->Run(false); }

// The plate instrument of the address, filed in the instruments folder (once) and connected as the active one.
Intf<Instr::IEMInstrument> ConnectInstrument(BaseAppViews::TEMApplication* app, const std::string& address) {
    Intf<Instr::IInstrumentManager> manager = Instr::InstrumentManager();
    if (!manager) Fail("no instrument manager is loaded.");
    Intf<BaseStore::IFolder> instruments = app->GetFolderSystem()->GetInstrumentsFolder();
    // The address is part of the name, so looking up the entry by name finds the instrument filed
    // by an earlier road to the same address, and two addresses get two entries.
    const std::string name = "Plate road instrument " + address;
    // The active instrument when it is this one (the manager connects it again after a login), else the stored one
    // of the address, else a new one.
    Intf<Instr::IEMInstrument> entity = manager->GetActiveInstrument();
    // An active instrument of another kind, or one with another address, is dropped here and the
    // search goes on in the folder.
    auto plate = Rtl::Supports<VKTModel::intVKTExpModel::IVKTInstrument>(entity);
    if (!plate || plate->GetIPAddress() != address) entity = nullptr;
    if (!entity)
        if (auto entry = Rtl::Supports<BaseStore::IObjectEntry>(instruments->GetEntryByName(name)))
            entity = Rtl::Supports<Instr::IEMInstrument>(entry->GetTargetObject());
    if (!entity) {
        // The address is set before the instrument is filed and connected, since the connection
        // needs it and a later road compares it.
        Intf<IEMRoot> made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("VKTInstrument", nullptr, name);
        Rtl::As<VKTModel::intVKTExpModel::IVKTInstrument>(made)->SetIPAddress(address);
        entity = Rtl::As<Instr::IEMInstrument>(made);
        entity->GetOperationLog()->Append(false);
        if (!instruments->AddEntry(made.get(), "")) Fail("the instrument could not be filed.");
    }
    // An instrument that is already connected, or still on its way there, is not connected a
    // second time; the wait below covers both.
    if (entity->GetState() == Instr::isDisconnected)
        entity->Connect(manager->GetComputer().get(), app->GetDispatcher().get(), true, false, false);
    Instr::IEMInstrument* e = entity.get();
    // The state alone is not enough: the id must be there too, because RunRoad reports it and
    // StartRun hands it to Execute. The wait pumps the main loop, so events keep being handled
    // meanwhile.
    if (!Core::pumpUntil([e] { return e->GetState() == Instr::isConnected && !e->GetId().empty(); }, 30000))
        Fail("the plate instrument at " + address + " did not connect.");
    // Made active only once connected, so a failed connection leaves the manager's active
    // instrument as it was.
    manager->SetActiveInstrument(e);
    return entity;
}

// The plate: 96 wells of the five-channel cycler, the format "Plate road" with the channel "Green" (450/500 nm),
// an amplification of AmplificationCycles cycles and a melt from MeltFrom to MeltTo; the wells' samples.
void SetUpPlate(IEMRoot* root) {
    Run::TVKTRun* run = RunOf(root);
    // This cast decides whether the experiment is usable: a missing run and a program list of
    // another class both end as null and stop the road.
    Run::TVKTRunProgramList* programs =
        run ? dynamic_cast<Run::TVKTRunProgramList*>(run->GetProtocol()->GetPrograms().get()) : nullptr;
    if (!programs) Fail("the new experiment is no plate experiment.");
    Intf<VKTModel::intVKTExpModel::IVKTBlockType> block = programs->GetBlockType();
    block->SetRowCount(8);
    block->SetColCount(12);
    block->SetId("bt96TC5");
    Intf<BaseModel::IDetectionFormat> format = programs->GetDetectionFormats()->AddNewFormat("Plate road");
    // The format is made the default before the channel is added to it; the new channel must also
    // be set active explicitly.
    programs->GetDetectionFormats()->SetDefaultFormat(format.get());
    Intf<BaseModel::IChannel> channel = Rtl::As<BaseModel::IChannelList>(format)->AddNewChannel("Green");
    channel->SetActive(true);
    channel->SetExcitationWL(450);
    channel->SetEmissionWL(500);
    Rtl::As<VKTModel::intVKTExpModel::IVKTChannel>(channel)->SetIntegrationTime(200);
    Rtl::As<VKTModel::intVKTExpModel::IVKTChannel>(channel)->SetMaxIntegrationTime(800);
    while (programs->GetCount() > 0) programs->Delete(0);
    // Creates a program, clears it, names it and appends it to the list, then returns it so that
    // its segments can be edited in place. The list was emptied just before, so the order of the
    // calls fixes the program numbers: amplification is 0 and melting is 1, the numbers
    // MakeAnalysis uses.
    auto addProgram = [&](const std::string& name, const std::string& mode, int cycles) {
        Intf<BaseModel::IEMRunProgram> p = programs->CreateProgram();
        Rtl::As<IEMRoot>(p)->Clear(false, true);
        Rtl::As<BaseStore::IEMNamedObject>(p)->SetName(name);
        p->SetAnalysisMode(mode);
        p->SetCycles(cycles);
        programs->Add(Rtl::As<IEMRoot>(p).get(), false);
        return p;
    };
    Intf<BaseModel::IEMRunProgram> quant = addProgram("Amplification", "Quantification", AmplificationCycles);
    // The code relies on a new program having a first segment already. Amplification changes just
    // that one, with a single acquisition at its target.
    Intf<Run::IVKTRunSegment> anneal = Rtl::As<Run::IVKTRunSegment>(quant->GetSegments()->GetSegments(0));
    anneal->SetTarget(60);
    anneal->SetHold(1);
    anneal->SetAcquisitionMode(DeviceModel::intXRL::amSingle);
    Intf<BaseModel::IEMRunProgram> melt = addProgram("Melting", "Melting Curves", 1);
    // The first melt segment brings the plate to the start temperature and acquires nothing, so
    // the melting curve holds readings from the ramp alone.
    Intf<Run::IVKTRunSegment> start = Rtl::As<Run::IVKTRunSegment>(melt->GetSegments()->GetSegments(0));
    start->SetTarget(MeltFrom);
    start->SetHold(10);
    start->SetAcquisitionMode(DeviceModel::intXRL::amNone);
    // The melt needs a second segment, which the program creates and the list then takes in;
    // before this line index 1 does not exist.
    Rtl::As<BaseStore::IEMList>(melt->GetSegments())->Add(Rtl::As<IEMRoot>(melt->CreateSegment()).get());
    Intf<Run::IVKTRunSegment> ramp = Rtl::As<Run::IVKTRunSegment>(melt->GetSegments()->GetSegments(1));
    ramp->SetTarget(MeltTo);
    // There is no hold at the end: the readings are taken continuously on the way from MeltFrom to
    // MeltTo, at a density given per degree.
    ramp->SetHold(0);
    ramp->SetAcquisitionMode(DeviceModel::intXRL::amContinuous);
    ramp->SetAcqPerDegree(MeltAcqPerDegree);

    Intf<BaseModel::IEMExperiment> e = Rtl::As<BaseModel::IEMExperiment>(Intf<IEMRoot>(root));
    Intf<BaseModel::IAnlsAndSampleInfo> info = e->GetAnalysisAndSampleInfo();
    // The count is set for the whole plate first, so that the sample infos fetched by index below
    // exist. Wells after the last negative control keep their defaults.
    info->SetSampleInfoCount(PlateWells);
    // Wells count from 1 and sample infos from 0, hence the "well - 1" in each access. ReadResults
    // walks the same ranges in the same order, so a change to the layout has to be made in both.
    for (int well = 1; well <= StandardWells + UnknownWells + NegativeWells; ++well) {
        Intf<BaseModel::ISampleInfo> sample = info->GetSampleInfo(well - 1);
        QuantModel::TQuantSampleType type = QuantModel::qsUnknown;
        std::string name;
        if (well <= StandardWells) {
            type = QuantModel::qsStandard;
            // The exponent is a whole number, so the cast loses nothing: well 4 has the log 5, is
            // named "Standard 1e5" and gets the concentration 100000.
            name = "Standard 1e" + std::to_string(int(StandardLogCopies(well)));
            Rtl::As<QuantModel::IBaseQuantConcProperty>(sample->PropertyByType("Concentration", 0))
                ->SetConcentration(std::pow(10.0, StandardLogCopies(well)));
        } else if (well <= StandardWells + UnknownWells) {
            // Three neighbouring wells share a name as replicates. The first three unknowns give
            // (0, 1, 2) / 3 + 1 = 1, and the fourth gives 3 / 3 + 1 = 2, "Unknown 2".
            name = "Unknown " + std::to_string((well - StandardWells - 1) / 3 + 1);
        } else {
            type = QuantModel::qsNegative;
            name = "Negative control";
        }
        // Set for every well in the loop, with unknown as the starting value of type, so only the
        // other two branches have to change it.
        Rtl::As<QuantModel::IQuantSampleTypeProperty>(sample->PropertyByType("Quantification Sample Type", 0))
            ->SetSampleType(type);
        // The name is treated as optional: a sample without this property is left unnamed, while
        // the sample type above is required.
        if (Intf<BaseModel::IProperty> p = sample->PropertyByType("Sample Name", -1)) p->SetAsString(name);
    }
    auto* experiment = dynamic_cast<BaseModel::TEMExperiment*>(root->GetObject());
    // The subset limits the analyses and the report to the wells set up here, so the plate's empty
    // wells stay out of them. It is stored with the experiment under a fixed name, by which
    // SetUpSamples finds it again.
    Intf<BaseModel::ISampleSubset> subset =
        experiment ? experiment->SampleSubsets()->AddNewItem(SetUpSubset, true, true, false) : nullptr;
    if (!subset) Fail("the subset of the set-up wells could not be made.");
    for (int well = 1; well <= StandardWells + UnknownWells + NegativeWells; ++well)
        if (!subset->AddSample(well - 1, false)) Fail("well " + std::to_string(well) + " has no sample.");
}

// Stops the road instead of returning null, so MakeAnalysis and ExportReport can use the subset
// without a test.
Intf<BaseModel::ISampleSubset> SetUpSamples(IEMRoot* root) {
    auto* experiment = dynamic_cast<BaseModel::TEMExperiment*>(root->GetObject());
    Intf<BaseStore::IEMList> subsets =
        experiment ? Rtl::Supports<BaseStore::IEMList>(experiment->SampleSubsets()) : nullptr;
    Intf<BaseModel::ISampleSubset> subset =
        subsets ? Rtl::Supports<BaseModel::ISampleSubset>(subsets->ByObjectName(SetUpSubset)) : nullptr;
    if (!subset) Fail("the experiment has no subset \"" + std::string(SetUpSubset) + "\".");
    return subset;
}

// What the experiment's window does for the application's requests while the road runs: it starts the run on
// the active instrument and makes the analyses with their default setups, calculated.
class TRoadWindow {
public:
    // The subscription lasts exactly as long as the object. The three pointers are borrowed, so
    // application, experiment and instrument must outlive it; RunRoad holds references to the
    // latter two around it.
    TRoadWindow(BaseAppViews::TEMApplication* app, IEMRoot* experiment, Instr::IEMInstrument* instrument)
        : FApp(app), FExperiment(experiment), FInstrument(instrument) {
        FApp->GetViPublisher()->Subscribe("AUT_ZDAPPLICATION", "*", Handler());
    }
    // Without this the publisher would keep calling a handler bound to a destroyed object. Handler
    // binds the same method and object as in the constructor, and the publisher may already be
    // gone.
    ~TRoadWindow() {
        if (Intf<BaseRuntime::IPublisher> publisher = FApp->GetViPublisher())
            publisher->Unsubscribe("AUT_ZDAPPLICATION", "*", Handler());
    }
    // Articles that are not about an object, or are about another experiment, are left untouched
    // for other subscribers. For the rest, the found-window flag tells the requester that its
    // request was taken up, and a new analysis goes back inside the article itself.
    void Handle(BaseRuntime::IPubArticle* article) {
        auto* object = dynamic_cast<BaseModel::TEMObjectArticle*>(article);
        if (!object || object->GetEMRoot().get() != FExperiment) return;
        if (auto* start = dynamic_cast<BaseAppViews::TEMStartRunArticle*>(article)) {
            start->SetFoundWindow(true);
            StartRun();
        } else if (auto* add = dynamic_cast<BaseAppViews::TEMAddAnalysisArticle*>(article)) {
            add->SetFoundWindow(true);
            // Null goes back when the setup failed; Error then holds the reason.
            add->SetAnalysis(MakeAnalysis(add->GetAnalysisType()).get());
        }
    }
    // The reason of the latest failed step, empty while none has failed. Errors are kept here
    // rather than thrown through the publisher, and RunRoad turns them into a stop.
    std::string Error;

private:
    BaseRuntime::TArticleHandler Handler() { return BaseRuntime::TArticleHandler::Bind<&TRoadWindow::Handle>(this); }
    void StartRun() {
        Run::TVKTRun* run = RunOf(FExperiment);
        // Returns without a reason in Error; RunRoad notices the missing run when it checks the
        // run's state after the macro.
        if (!run) return;
        Intf<BaseStore::IPersistenceMgr> mgr = FApp->GetPersistenceMgr();
        // The write lock is taken before the run gets the persistence manager. It outlives this
        // object: RunRoad releases it after the run has been found completed.
        mgr->LockObject(Rtl::As<BaseStore::IBasePersistenceCapable>(Intf<IEMRoot>(FExperiment)).get(), BaseStore::lmWrite);
        // Persistence manager, backup handler, dispatcher and event handler are all in place
        // before Execute, since the run may need them from its first event on.
        run->SetRunPersistenceMgr(mgr.get());
        run->SetAutoBackupHandler(static_cast<BaseModel::IAutoBackupHandler*>(FApp));
        run->SetRunDispatcher(FApp->GetDispatcher().get());
        // Each of the three ways a run can end leads to Finish, so an aborted or failed run is
        // closed too. The handler captures nothing and works on the run it is passed, so it does
        // not depend on this object's lifetime.
        run->SetOnRunEvent([](Instr::IEMRun* self, Instr::TEMRunEventType kind, Instr::TEMRunEventData&) {
            if (kind == Instr::retAbort || kind == Instr::retComplete || kind == Instr::retError) self->Finish();
        });
        try {
            run->Execute(FInstrument->GetId(), "", FInstrument->GetIOPortName(), FInstrument->GetSubClass().get());
        } catch (const std::exception& e) {
            // Keeps the instrument's own reason, which the macro's failure would not show.
            Error = e.what();
        }
    }
    // Builds a setup, checks it, and adds and calculates the analysis. Any type other than the
    // absolute quantification is treated as the melting analysis, with the plain program setup and
    // program 1.
    Intf<BaseModel::ICoreAnalysis> MakeAnalysis(const std::string& typeName) {
        Intf<BaseModel::IEMExperiment> e = Rtl::As<BaseModel::IEMExperiment>(Intf<IEMRoot>(FExperiment));
        const bool quant = typeName == AbsQuantModel::TTN3AbsQuantService::AnalysisName;
        Intf<AnalysisModel::IProgramSetupInfo> setup = Rtl::Supports<AnalysisModel::IProgramSetupInfo>(
            BaseRuntime::Schema()->CreateObject(quant ? "2ndDerivSetup" : "ProgramSetup", nullptr, ""));
        Intf<BaseRuntime::IObjectClass> cls = BaseRuntime::Schema()->FindObjectClass(typeName);
        if (!setup || !cls) {
            Error = "the analysis \"" + typeName + "\" is not known.";
            return nullptr;
        }
        // The setup is tied to the experiment and the analysis type first; the subset and program
        // number are then set on the initialised setup.
        setup->Initialize(static_cast<Rtl::IInterface*>(e.get()), e->GetAnalysisTypes()->FindAnalysisType(typeName).get());
        setup->SetSubset(SetUpSamples(FExperiment).get());
        // The numbers follow the order in which SetUpPlate added the programs: 0 is the
        // amplification, 1 the melt.
        setup->SetProgramNo(quant ? 0 : 1);
        std::string reasons;
        // Checked before AddAnalysis, so an invalid setup leaves no analysis behind in the
        // experiment.
        if (!setup->IsValid(reasons)) {
            Error = "the setup of \"" + typeName + "\" is not valid: " + reasons;
            return nullptr;
        }
        Intf<BaseModel::ICoreAnalysis> analysis = e->AddAnalysis(cls.get(), setup.get());
        if (auto* a = dynamic_cast<AnalysisModel::TBaseAnalysis*>(Rtl::As<IEMRoot>(analysis)->GetObject())) {
            a->SetName(quant ? "Abs Quant" : "Tm Calling");
            // The outcome is not tested here; ReadResults asks each analysis whether it was
            // calculated and lists it as a problem if not.
            a->Calculate(false);
        }
        return analysis;
    }
    BaseAppViews::TEMApplication* FApp;
    IEMRoot* FExperiment;
    Instr::IEMInstrument* FInstrument;
};

// Compares the name of the object's class, not the display name such as "Abs Quant". The first
// match wins; the pointer is borrowed from the experiment, and null means there is none.
AnalysisModel::TBaseAnalysis* AnalysisNamed(IEMRoot* root, const std::string& className) {
    Intf<BaseModel::IEMExperiment> e = Rtl::As<BaseModel::IEMExperiment>(Intf<IEMRoot>(root));
    Intf<BaseStore::IEMList> list = Rtl::As<BaseStore::IEMList>(e->GetAnalyses());
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
        Intf<IEMRoot> a = Rtl::As<IEMRoot>(e->GetAnalyses()->GetAnalyses(i));
        if (a->GetObjectClass() && a->GetObjectClass()->GetName() == className)
            return dynamic_cast<AnalysisModel::TBaseAnalysis*>(a->GetObject());
    }
    return nullptr;
}

// The results of both analyses, well by well, and the standard curve's figures.
void ReadResults(IEMRoot* root, TRoadResult& result) {
    auto* quant = dynamic_cast<QuantModel::IBaseQuantAnalysis*>(
        AnalysisNamed(root, AbsQuantModel::TTN3AbsQuantService::AnalysisName));
    auto* melt = dynamic_cast<TmCallModel::TEMMeltPeakAnalysis*>(AnalysisNamed(root, TmCallModel::TEMMeltPeakService::AnalysisName));
    if (!quant) Fail("the absolute quantification was not made.");
    if (!melt) Fail("the Tm calling was not made.");
    // A missing analysis stops the road, but one that was not calculated does not: it is noted
    // with its first error message, and the files are still written.
    for (AnalysisModel::TBaseAnalysis* a : {dynamic_cast<AnalysisModel::TBaseAnalysis*>(quant),
                                            static_cast<AnalysisModel::TBaseAnalysis*>(melt)}) {
        if (!a || a->GetCalculated()) continue;
        Rtl::TStrings* errors = a->GetErrorList();
        result.Problems.push_back("\"" + a->GetName() + "\" was not calculated" +
                                  (errors && errors->Count() ? ": " + errors->Get(0) : std::string(".")));
    }
    // Running sums for a least-squares line of crossing point against log10 copies, over the
    // standards that have a crossing point.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (int well = 1; well <= StandardWells + UnknownWells + NegativeWells; ++well) {
        TWellResult w;
        w.Well = well;
        w.Type = well <= StandardWells ? "Standard" : well <= StandardWells + UnknownWells ? "Unknown" : "Negative";
        Intf<QuantModel::IQuantAnalysisSample> s = quant->GetQuantSample(well - 1);
        if (s) {
            // Zero stands for "no crossing point" from here on, whatever non-positive value the
            // analysis gave; the fit and the summary both test for it.
            w.Cp = s->GetCp() > 0 ? s->GetCp() : 0;
            // Standards carry their nominal value, not the calculated one, as they are the known x
            // values of the fit. Other wells need a positive concentration, because the logarithm
            // exists for nothing else.
            if (well <= StandardWells)
                w.LogCopies = StandardLogCopies(well);
            else if (w.Cp > 0 && s->GetCalculatedConcentration() > 0)
                w.LogCopies = std::log10(s->GetCalculatedConcentration());
        }
        if (auto* peak = dynamic_cast<TmCallModel::TMeltPeakAnalysisSample*>(
                Rtl::As<IEMRoot>(melt->GetSampleList()->GetSample(well - 1))->GetObject()))
            for (double tm : peak->GetTms())
                if (tm > 0) w.Tms.push_back(tm);
        if (well <= StandardWells && w.Cp > 0) {
            sx += w.LogCopies;
            sy += w.Cp;
            sxx += w.LogCopies * w.LogCopies;
            sxy += w.LogCopies * w.Cp;
            ++n;
        }
        result.Wells.push_back(w);
    }
    // Two points at different levels are the least a line needs; with one level only the
    // denominator is zero and the slope keeps its initial value. Example: log 6 at Cp 15 and log 5
    // at Cp 18.32 give (2 * 181.6 - 11 * 33.32) / (2 * 61 - 121) = -3.32.
    if (n >= 2 && n * sxx - sx * sx != 0) result.Slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    // A usable curve falls, as more copies cross earlier. The efficiency is the factor per cycle:
    // a slope of -3.32 gives 10^(1/3.32), about 2.00, a doubling.
    if (result.Slope < 0) result.Efficiency = std::pow(10.0, -1.0 / result.Slope);
    // The analysis's own curve where it has one: the summary then gives the figures the report prints.
    if (Intf<QuantModel::IStdCurve> curve = quant->GetStandardCurve()) {
        result.CurveValid = curve->GetIsValid();
        auto* fitted = dynamic_cast<QuantModel::TStdCurve*>(Rtl::As<IEMRoot>(curve)->GetObject());
        // The road's own fit stays in place when the analysis has no curve, an invalid one, or one
        // that does not fall.
        if (result.CurveValid && fitted && fitted->GetSlope() < 0) {
            result.Slope = fitted->GetSlope();
            result.Efficiency = fitted->GetFittedEfficiency();
        }
    }
}

// The results table of both analyses of the folder through the results exporter, one file per analysis type.
std::string ExportResults(const std::string& folderPath, const std::string& analysisType, const std::string& file) {
    Intf<BaseRuntime::IServiceManager> manager = Services();
    Intf<BaseModel::IBatchExporter> exporter =
        manager ? Rtl::Supports<BaseModel::IBatchExporter>(manager->GetServiceByName("ResultsExporter")) : nullptr;
    // The service must offer two interfaces: the general exporter for folders and execution, and
    // this one for the file name and analysis type. Testing this one covers a missing manager and
    // a missing service too.
    Intf<AnalysisModel::IAnalysisBatchExporter> results = Rtl::Supports<AnalysisModel::IAnalysisBatchExporter>(exporter);
    if (!results) Fail("no results exporter is loaded.");
    results->SetFileName(file);
    results->SetAnalysisType(
        BaseModel::intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(analysisType).get());
    // Replaces whatever source folders an earlier export left. The experiment has a folder to
    // itself, so the table holds no other experiment's results.
    exporter->GetSourceFolders() = {folderPath};
    std::string reason;
    if (!exporter->ReadyToExport(reason)) Fail("the results export is not ready: " + reason);
    // The export searches the stored summaries, which the server files behind the save.
    for (int round = 0; round < 50; ++round) {
        // Up to 50 short waits, ended as soon as an object is found. The condition of the wait is
        // never true, so it always lasts its full time while the main loop goes on. If nothing
        // turns up, the export still runs and the check after it reports the failure.
        if (exporter->CountObjects() > 0) break;
        Core::pumpUntil([] { return false; }, 100);
    }
    exporter->Execute();
    // Both tests are needed: the file alone could be left from an earlier export to the same path.
    if (exporter->GetFilesExported() < 1 || !std::filesystem::exists(file)) Fail("the results export wrote no file.");
    return file;
}

// Reports draw with Qt (their charts are widgets): a program without a display gets the offscreen platform for
// them, once the unattended session has begun.
void EnsureDrawing() {
    // An existing application object is used as it is. Otherwise the platform is set before the
    // QApplication is constructed, because Qt chooses its platform plugin at that moment.
    if (QCoreApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QApplication keeps referring to argc and argv for its whole life, so locals
    // on the stack would dangle after the return.
    static int argc = 1;
    static char name[] = "VKT1";
    static char* argv[] = {name, nullptr};
    // Built on the first call and kept until the program ends; later reports find it through the
    // test at the top.
    static std::unique_ptr<QApplication> drawing = std::make_unique<QApplication>(argc, argv);
}

std::string ExportReport(IEMRoot* root, const std::string& file) {
    Intf<BaseRuntime::IServiceManager> manager = Services();
    Intf<BaseViews::IEMReportService> reports =
        manager ? Rtl::Supports<BaseViews::IEMReportService>(manager->GetServiceByName("KORAL_Report_Service")) : nullptr;
    Intf<BaseViews::IReportExportSvc> exporter =
        manager ? Rtl::Supports<BaseViews::IReportExportSvc>(manager->GetServiceByName("KORAL_RptExport")) : nullptr;
    if (!reports || !exporter) Fail("no report service or report export is loaded.");
    EnsureDrawing();
    Intf<BaseViews::IEMReport> report;
    // The report comes back through the second argument and stays attached to the experiment,
    // which is why Release has to part them.
    reports->GetReport(root, report);
    if (!report) Fail("the experiment has no report.");
    if (auto experimentReport = Rtl::Supports<AnalysisViews::IEMExperimentReport>(report))
        experimentReport->SetSelectedSubset(SetUpSamples(root).get());
    // Subset and sections are chosen before GenerateReport, which builds the content that the PDF
    // export then writes.
    for (const auto& section : report->GetSections())
        for (const auto& sub : section->GetSubSections()) sub->SetSelected(true);
    Rtl::As<BaseViews::IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
    exporter->ExportReport(report.get(), file, "PDF");
    if (!std::filesystem::exists(file)) Fail("the report was not written.");
    return file;
}

// The experiment keeps the report made for it and the report keeps its experiment, the report service and the
// report tool: the pair would outlive the session (and hold the services past their unloading) unless the road
// parts them when it is done with them.
void Release(TRoadResult& result) {
    // The report is detached while Object still gives access to the experiment; dropping Object
    // first would leave no way to reach it. DoUnloading may come here after the unattended work
    // already has, with Object null by then.
    if (Intf<BaseModel::IReportAware> aware = Rtl::Supports<BaseModel::IReportAware>(result.Object))
        aware->SetReport(nullptr);
    result.Object = nullptr;
}

// A fitted figure as the analysis shows it (four significant figures).
std::string Figures(double value) { return Rtl::Trim(BaseRuntime::tcUtil::PrettySigFigs(value, 0, 4)); }

// Fixed decimals whatever the size of the value, so 18.324 with two decimals reads "18.32".
std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}
} // namespace

// Integer division groups the standards in threes, one decade apart: wells 1 to 3 give 6, wells 4
// to 6 give 5. Outside the standards the result is 0, which is also the log of one copy, so
// callers check the range themselves.
double StandardLogCopies(int well) { return well >= 1 && well <= StandardWells ? 6.0 - double((well - 1) / 3) : 0.0; }

// Carries out the whole road and returns its result, or throws through Fail at the first step that
// cannot go on. The caller becomes the owner of the experiment through Object and must let go of
// it, with Release where no window shows the report.
TRoadResult RunRoad(BaseAppViews::TEMApplication* app, const TRoadOptions& options) {
    if (!app || !app->GetPersistenceMgr()) Fail("no application is logged in.");
    TRoadResult result;
    // The plate family reaches its instruments through the controller access and opens their ports through its
    // port service.
    VKTModel::impVKTDevice::UseControllerAccess();
    VKTModel::impVKTPort::RegisterPortService();
    Intf<Instr::IEMInstrument> instrument = ConnectInstrument(app, options.InstrumentAddress);
    result.Instrument = instrument->GetId();

    // A new experiment from a macro.
    result.Experiment = options.Name.empty() ? "Plate road " + TimeStamp() : options.Name;
    Intf<BaseModel::IEMMacro> made = Macro("e = New('VKTExperiment', '" + result.Experiment + "')");
    RunMacro(made);
    // The macro assigned its new experiment to "e", so the variable is read after the run; root
    // then holds the experiment independently of the macro.
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(made->GetVariable("e")->GetValue()->GetAsObject());
    if (!root) Fail("the macro made no experiment.");
    SetUpPlate(root.get());
    // Marked initialised only after the plate is fully set up.
    Rtl::As<BaseModel::IEMExperiment>(root)->SetisInitialized(true);

    // Filed in a folder of its own in the folder "Plate road" of the user's home folder (made by the first road),
    // so that the exports take this experiment alone.
    Intf<BaseViews::IEMTreeNode> home = app->GetUserHome();
    Intf<BaseStore::ISubFolderEntry> homeEntry =
        home ? Rtl::Supports<BaseStore::ISubFolderEntry>(home->GetFolderEntry()) : nullptr;
    if (!homeEntry) Fail("the user has no home folder.");
    Intf<BaseStore::IFolder> top = homeEntry->GetFolder();
    Intf<BaseStore::IFolder> roads;
    // Looked up before it is created, so later roads share the one parent folder; the experiment's
    // own folder below it is made new.
    if (auto entry = Rtl::Supports<BaseStore::ISubFolderEntry>(top->FindEntryByPath(RoadsFolder, "/")))
        roads = entry->GetFolder();
    if (!roads) roads = top->AddSubFolder(RoadsFolder, false, "");
    Intf<BaseStore::IFolder> folder = roads ? roads->AddSubFolder(result.Experiment, false, "") : nullptr;
    // Filed before the run, so the experiment already has its place in the database when the macro
    // saves it.
    if (!folder || !folder->AddEntry(root.get(), "")) Fail("the experiment could not be filed.");
    result.FolderPath = home->GetPath() + "/" + RoadsFolder + "/" + result.Experiment;

    // The run, the analyses and the save from a macro; the road plays the experiment's window.
    {
        // The window exists just for this block: it must be subscribed before the macro publishes
        // its requests, and it is gone before the results are read.
        TRoadWindow window(app, root.get(), instrument.get());
        try {
            // The order of the statements counts: the analyses need the run's data, and the save
            // comes last so that it stores the analyses for the exporter.
            RunMacro(Macro("Run(e)\nq = AddAnalysis(e, '" + std::string(AbsQuantModel::TTN3AbsQuantService::AnalysisName) +
                               "')\nt = AddAnalysis(e, '" + TmCallModel::TEMMeltPeakService::AnalysisName +
                               "')\nSave(e, '')",
                           root.get()));
        } catch (...) {
            // A run that did not start stops the macro; the window's reason says why.
            if (!window.Error.empty()) Fail(window.Error);
            throw;
        }
        // The macro can also end normally although a step failed, as with an analysis setup that
        // was not valid, so the reason is checked again here.
        if (!window.Error.empty()) Fail(window.Error);
    }
    Run::TVKTRun* run = RunOf(root.get());
    // A macro that ended without an error does not prove a finished run; an aborted one is caught
    // here.
    if (!run || run->GetState() != BaseModel::rsCompleted) Fail("the run did not complete.");
    // The counterpart of the write lock taken in StartRun.
    app->GetPersistenceMgr()->UnlockObject(Rtl::As<BaseStore::IBasePersistenceCapable>(root).get());
    ReadResults(root.get(), result);

    std::filesystem::create_directories(options.OutputFolder);
    // The files share this stem, for example "out/Plate road X", to which " - report.pdf" and the
    // two table names are added.
    const std::string base = (std::filesystem::path(options.OutputFolder) / result.Experiment).string();
    result.Files.push_back(ExportResults(result.FolderPath, AbsQuantModel::TTN3AbsQuantService::AnalysisName,
                                         base + " - quantification.txt"));
    result.Files.push_back(ExportResults(result.FolderPath, TmCallModel::TEMMeltPeakService::AnalysisName,
                                         base + " - Tm calling.txt"));
    result.Files.push_back(ExportReport(root.get(), base + " - report.pdf"));
    // Set last, so an earlier failure hands out no experiment.
    result.Object = root;
    return result;
}

std::string Summary(const TRoadResult& r) {
    std::ostringstream out;
    out << "Experiment \"" << r.Experiment << "\" (database folder " << r.FolderPath << "), run on the plate instrument "
        << r.Instrument << "\n";
    int standards = 0, unknowns = 0, negatives = 0;
    // The conditional picks the counter itself, which is then incremented; a type that is neither
    // "Standard" nor "Unknown" counts as a negative control.
    for (const TWellResult& w : r.Wells)
        (w.Type == "Standard" ? standards : w.Type == "Unknown" ? unknowns : negatives)++;
    out << "Wells: " << r.Wells.size() << " set up of " << PlateWells << " (" << standards << " standards, " << unknowns
        << " unknowns, " << negatives << " negative controls)\n";
    out << "Crossing points of the standards:\n";
    for (const TWellResult& w : r.Wells)
        if (w.Type == "Standard")
            out << "  well " << w.Well << "  1e" << int(w.LogCopies) << " copies  Cp " << (w.Cp > 0 ? Fixed(w.Cp, 2) : "none")
                << "\n";
    // The percentage is the gain per cycle: an efficiency of 2 is a doubling and prints as 100.0
    // %, 1.95 prints as 95.0 %.
    out << "Standard curve: slope " << Figures(r.Slope) << " cycles per decade of copies, efficiency "
        << Figures(r.Efficiency) << " per cycle (" << Fixed((r.Efficiency - 1) * 100, 1) << " %); the analysis's curve is "
        << (r.CurveValid ? "valid" : "not valid") << "\n";
    out << "Unknowns:\n";
    for (const TWellResult& w : r.Wells)
        if (w.Type == "Unknown")
            out << "  well " << w.Well << "  Cp " << (w.Cp > 0 ? Fixed(w.Cp, 2) : "none") << "  log10 copies "
                << (w.LogCopies > 0 ? Fixed(w.LogCopies, 2) : "none") << "\n";
    out << "Tms:\n";
    // Covers the negative controls too, where a melting peak would be worth seeing.
    for (const TWellResult& w : r.Wells) {
        out << "  well " << w.Well << " (" << w.Type << ")";
        if (w.Tms.empty()) out << "  none";
        for (double tm : w.Tms) out << "  " << Fixed(tm, 2);
        out << "\n";
    }
    for (const std::string& p : r.Problems) out << "Problem: " << p << "\n";
    out << "Files written:\n";
    for (const std::string& f : r.Files) out << "  " << f << "\n";
    return out.str();
}

// ---- the service

void TPlateRoadService::AfterConstruction() {
    BaseRuntime::TService::AfterConstruction();
    FVersionDescription = "Plate road: the main job without a person";
}

// The result is stored before it is printed, since the callers go on with FLast. If RunRoad
// throws, FLast keeps its former value and nothing is printed.
void TPlateRoadService::TakeRoad(BaseAppViews::TEMApplication* app) {
    FLast = RunRoad(app, FOptions);
    std::printf("== The plate road\n%s", Summary(FLast).c_str());
    std::printf("== In the window (scripts/run --gui): log in as \"admin\"; the road's experiment opens there. Its "
                "folder in the navigator: %s\n",
                FLast.FolderPath.c_str());
    // Pushes the text out at once even when the output goes to a pipe or a file, where it would
    // otherwise wait in the buffer.
    std::fflush(stdout);
}

void TPlateRoadService::HandleLogin(BaseRuntime::IPubArticle* article) {
    if (FTaken || article->GetName() != "ART_QAAS_AFTER_LOGIN") return;
    // Set before the work is posted, so a second login neither queues another road nor repeats one
    // that failed.
    FTaken = true;
    // Once the login is through (the instrument manager has connected the active instrument at it); the window
    // shows the experiment when the road is done.
    Core::post([this, alive = std::weak_ptr<int>(FAlive)] {
        // DoUnloading replaces FAlive, which makes this weak pointer expire; work still queued
        // then returns before it touches the service.
        if (!alive.lock()) return;
        Intf<BaseRuntime::IService> service = Services() ? Services()->GetService(BaseViews::IEMApplication::IID) : nullptr;
        auto* app = dynamic_cast<BaseAppViews::TEMApplication*>(Rtl::Supports<BaseViews::IEMApplication>(service).get());
        if (!app) return;
        try {
            TakeRoad(app);
            // The experiment's window, and its report in front of it.
            app->OpenObject(FLast.Object.get());
            // Opened after the experiment's window so that it ends up in front.
            app->OpenReport(FLast.Object.get());
            // Gives up the road's own reference and, unlike Release, leaves the report attached,
            // because its window has just been opened.
            FLast.Object = nullptr;
        } catch (...) {
            // The exception ends here and is shown to the user instead of travelling into the main
            // loop that called the posted work.
            if (Rtl::Application()) Rtl::Application()->ShowException(std::current_exception());
        }
    });
}

// The parameter "road" names the output folder and is also the switch: without it the service
// stays idle. With it, exactly one of two ways is chosen, the login subscription or the unattended
// work, and a flag records which one must be undone.
void TPlateRoadService::DoAllServicesLoaded() {
    const std::string folder = BaseRuntime::FindParameterString("road", "");
    if (folder.empty()) return;
    FOptions.OutputFolder = folder;
    // Without the parameter the instrument is looked for on this computer.
    FOptions.InstrumentAddress = BaseRuntime::FindParameterString("instrument", "127.0.0.1");
    // The main window is there when the program has the toolkit's application: the road follows the login.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        BaseRuntime::Nelko()->GetPublisher()->Subscribe("QAAS", "ART_QAAS_AFTER_LOGIN",
                                                        BaseRuntime::TArticleHandler::Bind<&TPlateRoadService::HandleLogin>(this));
        FSubscribed = true;
        return;
    }
    FInstalled = true;
    // The work captures this service, so it must be taken back before the service goes;
    // DoUnloading does that when FInstalled is set.
    BasePanes::TZDGUIService::SetUnattendedWork([this](BaseAppViews::TEMApplication* app) {
        TakeRoad(app);
        Release(FLast); // the session logs out next
    });
}

void TPlateRoadService::DoUnloading() {
    if (FInstalled) BasePanes::TZDGUIService::SetUnattendedWork(nullptr);
    // The runtime or its publisher may already be gone at unloading, in which case there is
    // nothing left to unsubscribe from.
    if (FSubscribed && BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::Nelko()->GetPublisher())
            publisher->Unsubscribe("QAAS", "ART_QAAS_AFTER_LOGIN",
                                   BaseRuntime::TArticleHandler::Bind<&TPlateRoadService::HandleLogin>(this));
    FInstalled = FSubscribed = false;
    // A new token drops the old one, so login work that is still queued finds its weak pointer
    // expired.
    FAlive = std::make_shared<int>(0);
    Release(FLast);
}

} // namespace PlateRoad
