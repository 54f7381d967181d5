/*
 * Gives experiment tests a set of small classes that keep what is asked of them in public fields,
 * where a test can set and read it. TKitExperiment makes its run through InstantiateRunObject, and
 * the run in turn asks the model service for its format, container and log, so the service must be
 * up before an experiment makes its run. The classes are registered during static initialisation.
 * The analysis type is registered by a separate call, because that needs the running service, and
 * it has a matching call to take it back.
 */
#pragma once
// An instrument family of the tests: an experiment class whose run is a small run object of the tests (state,
// detection format, container, temperature log, instrument data), an analysis class that tells whether it
// calculates and which subset it uses, and a setup class. Shared by the experiment tests with and without a store.

#include "model/impTemperatureLog.h"
#include "model/intChannel.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/uModelClassIds.h"

#include <string>

namespace ExperimentKit {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// One object plays the run, its protocol and its program list: GetProtocol and GetPrograms both
// answer with this same instance. A test can therefore set a field here and see it through
// whichever of the interfaces the experiment uses.
class TKitRun : public TEMNamedObject,
                public IBaseRun,
                public IBaseRunProtocol,
                public IBaseRunProgramList,
                public IEMRunInternal,
                public IRunAcquisitions {
    TN_CLASS(TKitRun, TEMNamedObject, IBaseRun, IBaseRunProtocol, IBaseRunProgramList, IEMRunInternal, IRunAcquisitions)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    TEMRunState State = rsNotStarted;
    std::string InstrumentID, InstrumentVersion, Technician, UserColorCompID;
    double CalibrationDate = 0, EndTime = 0;
    // The run's readings, when a test gives it some.
    Intf<IBaseAcquisitionStore> Store;
    // Executed counts calls of Execute and Lookups counts calls of LookupColorCompObj. Neither
    // call has another effect, so a test that needs a running or finished run sets State itself.
    int Executed = 0, Lookups = 0;
    Rtl::IInterface* Experiment = nullptr; // not counted: the experiment owns its run
    bool ParentLetGo = false;              // the parent no longer hears of the run's changes
    Intf<IDetectionFormat> Format;
    Intf<IEMContainer> Container;
    Intf<IEMTemperatureLog> Log;
    // The channels of a new run's detection format ("Dye 0", "Dye 1", ...).
    inline static int Channels = 3;

    // Channels is read here, so a test that wants another number must set it before the experiment
    // makes its run; the initial 3 gives "Dye 0" to "Dye 2". The parts exist before the inherited
    // Constructed runs, and LoadFromStream later relies on them being there.
    void Constructed() override {
        Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
        Format = Rtl::As<IDetectionFormat>(model->CreateObject("DetectionFormat", AsEMRoot(), "Format"));
        for (int c = 0; c < Channels; ++c) Rtl::As<IChannelList>(Format)->AddNewChannel("Dye " + std::to_string(c));
        Container = Rtl::As<IEMContainer>(model->CreateObject("EMContainer", nullptr, ""));
        Log = Rtl::As<IEMTemperatureLog>(model->CreateObject(&TEMTemperatureLog::StaticClass(), AsEMRoot(), ""));
        TEMNamedObject::Constructed();
    }
    void FinalizeParent(Rtl::TObject* parent) override {
        ParentLetGo = true;
        TEMNamedObject::FinalizeParent(parent);
    }
    // IBaseRun
    Intf<IBaseRunProtocol> GetProtocol() override { return Intf<IBaseRunProtocol>(this); }
    void SetExperiment(IInterface* experiment) override { Experiment = experiment; }
    TEMRunState GetState() override { return State; }
    Intf<IEMTemperatureLog> GetTemperatureLog() override { return Log; }
    void LookupColorCompObj() override { ++Lookups; }
    void SetInstrumentID(const std::string& v) override { InstrumentID = v; }
    void SetInstrumentVersion(const std::string& v) override { InstrumentVersion = v; }
    void SetInstrumentCalibrationDate(double v) override { CalibrationDate = v; }
    // Leaves a recognisable ID, so a test can tell a run that was initialised as new from one that
    // was only constructed or loaded.
    void InitializeNew(IInterface*) override { InstrumentID = "new"; }
    double GetEndTime() override { return EndTime; }
    double GetInstrumentCalibrationDate() override { return CalibrationDate; }
    std::string GetInstrumentId() override { return InstrumentID; }
    std::string GetInstrumentVersion() override { return InstrumentVersion; }
    std::string GetTechnician() override { return Technician; }
    std::string GetUserColorCompID() override { return UserColorCompID; }
    // IRunAcquisitions
    Intf<IBaseAcquisitionStore> GetAcquisitionStore() override { return Store; }
    void Execute(const std::string&, const std::string&, const std::string&, Rtl::TClass) override { ++Executed; }
    // IBaseRunProtocol, IBaseRunProgramList
    Intf<IBaseRunProgramList> GetPrograms() override { return Intf<IBaseRunProgramList>(this); }
    std::int32_t GetCount() override { return 1; }
    // The generic run's answer: the capacity is the plain container's.
    std::int32_t GetMaxPossibleSamples() override { return 0; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return Format; }
    Intf<IEMContainer> GetContainer() override { return Container; }
    // IEMRunInternal
    void SetInitialRunState(TEMRunState state) override { State = state; }

    // Only the state, the instrument ID, the format and the log are written. Version, technician,
    // colour compensation ID, dates, readings and counters do not survive a save and load.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMNamedObject::SaveToStream(w, owner);
        w->WriteInteger(State, "State");
        w->WriteString(InstrumentID, "InstrumentID");
        w->WriteObject(Rtl::Supports<IQblStreamable>(Format).get(), this, "Format");
        w->WriteObject(Rtl::Supports<IQblStreamable>(Log).get(), this, "TempLog");
    }
    // Reads in the order of SaveToStream, passing the present value as the default for the two
    // plain values. The format and the log are filled in place: the objects made in Constructed
    // stay the same and only their content is read.
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMNamedObject::LoadFromStream(r, owner, version);
        State = static_cast<TEMRunState>(r->ReadInteger("State", State));
        InstrumentID = r->ReadString("InstrumentID", InstrumentID);
        r->ReadObject(Rtl::Supports<IQblStreamable>(Format).get(), this, "Format");
        r->ReadObject(Rtl::Supports<IQblStreamable>(Log).get(), this, "TempLog");
    }
};

class TKitExperiment : public TEMExperiment {
    TN_CLASS(TKitExperiment, TEMExperiment)
public:
    // Gives the concrete run behind the interface, so a test can reach its fields; null when the
    // run is of another class. The pointer is not counted and is good only as long as the
    // experiment keeps that run.
    TKitRun* Run() { return dynamic_cast<TKitRun*>(Rtl::As<IVodRoot>(GetRun())->GetObject()); }

protected:
    Intf<IBaseRun> InstantiateRunObject() override {
        return Rtl::As<IBaseRun>(intDUDuvModelSvc::ExpModel()->CreateObject(&TKitRun::StaticClass(), AsEMRoot(), "Run"));
    }
};

// Writes the layout of class version 2: the acquisition history as compressed columns "TempHist_Columns".
class TKitOldExperiment : public TKitExperiment {
    TN_CLASS(TKitOldExperiment, TKitExperiment)
public:
    // Must stay in step with SaveToStream below, which writes the layout that belongs to this
    // number.
    static std::uint16_t StaticClassVersion() { return 2; }
    std::vector<std::pair<double, double>> History; // time stamp, temperature
    // Calls the ancestor TEMPersistentProperty directly and so passes over whatever TKitExperiment
    // and TEMExperiment would write. Everything after that call is spelled out here by hand, names
    // and order included.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistentProperty::SaveToStream(w, owner);
        w->WriteObject(Rtl::Supports<IQblStreamable>(GetRun()).get(), this, "run");
        w->WriteObject(Rtl::Supports<IQblStreamable>(GetSubsets()).get(), this, "Subsets");
        w->WriteObject(Rtl::Supports<IQblStreamable>(Rtl::Supports<IEMRoot>(GetAnalyses())).get(), this, "analyses");
        w->WriteBoolean(true, "isInitialized");
        // The pairs of History first become items of the experiment's own acquisition log, because
        // the compression into columns is done by that list and not by this class.
        Intf<IEMList> log = AcquisitionLog();
        for (const auto& [stamp, temperature] : History) {
            Intf<IEMAcquisitionLogItem> item = CreateAcquisitionLogItem();
            item->SetTimeStamp(stamp);
            item->SetTemperature(temperature);
            log->Add(Rtl::As<IEMRoot>(item).get(), false);
        }
        // The two arrays run in parallel: texts[i] is the packed content of the column names[i].
        // The number of columns is written ahead of the items.
        TStringArray names, texts;
        Rtl::As<IEMCompressableList>(log)->ExtractCompressedTable(names, texts);
        w->WriteStartList(static_cast<std::int32_t>(names.size()), "TempHist_Columns");
        for (std::size_t i = 0; i < names.size(); ++i) w->WriteListItem(texts[i], names[i]);
        w->WriteEndList();
        w->WriteString("Cycler 7", "InstrumentID");
        w->WriteString("macro.kmc", "MacroName");
    }
};

// Nothing in this class ever sets Calculating to true. A test sets it to imitate a running
// calculation and then looks at Calculating and Aborted to see whether the experiment stopped it.
class TKitAnalysis : public TEMPersistent, public ICoreAnalysis, public IExpDataAware, public IUseSubset {
    TN_CLASS(TKitAnalysis, TEMPersistent, ICoreAnalysis, IExpDataAware, IUseSubset)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    std::string Note;
    std::string UsedSubset;
    bool Calculating = false;
    int Aborted = 0;
    bool IgnoreCC = false;
    Intf<IInterface> Setup;
    // A plain pointer that does not keep the data source alive; it holds whatever SetExpData
    // passed last, null included.
    IExperimentDataSource* Data = nullptr;
    void Initialize(IInterface* setup) override { Setup = setup; }
    void SetIgnoreTemplateCC(bool v) override { IgnoreCC = v; }
    bool GetCalculating() override { return Calculating; }
    // Counts every call, also one that arrives while nothing is calculating, so a test can notice
    // a needless abort.
    void AbortCalculation(bool) override {
        ++Aborted;
        Calculating = false;
    }
    void SetExpData(IExperimentDataSource* data) override { Data = data; }
    // Compares by exact name: with UsedSubset "Odd" a subset "Odd" is in use and "odd" is not. An
    // empty UsedSubset means that no subset is used, even one whose own name is empty, and a
    // subset without a name interface counts as unused.
    bool IsSubsetUsed(ISampleSubset* subset) override {
        Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(subset);
        return named && !UsedSubset.empty() && named->GetName() == UsedSubset;
    }
    // Note is the only field written, so it is the mark by which a test recognises an analysis
    // after loading; the other fields start from their defaults.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistent::SaveToStream(w, owner);
        w->WriteString(Note, "Note");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMPersistent::LoadFromStream(r, owner, version);
        Note = r->ReadString("Note", Note);
    }
};

class TKitSetup : public TEMRoot, public ICoreAnlsSetupInfo {
    TN_CLASS(TKitSetup, TEMRoot, ICoreAnlsSetupInfo)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    // Not counted, unlike Type below: the setup keeps its analysis type alive but not the
    // experiment it was initialised with.
    IInterface* Experiment = nullptr;
    Intf<IAnalysisType> Type;
    void Initialize(IInterface* experiment, IAnalysisType* type) override {
        Experiment = experiment;
        Type = type;
    }
};

// As inline variables these registrars exist once per program, however many test sources include
// the header, so each class is registered a single time.
inline const Rtl::TClassRegistrar RegisterKitRun(TKitRun::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitExperiment(TKitExperiment::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitOldExperiment(TKitOldExperiment::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitAnalysis(TKitAnalysis::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitSetup(TKitSetup::StaticClass());
// The first text of an entry is the name by which the schema finds the class; the analysis type
// registration below depends on "KitAnalysis" and "KitExperiment" as spelled here.
inline const TModelClassIdsRegistrar KitClassIds({
    {"KitExperiment", "Experiment of the tests", "Experiment", &TKitExperiment::StaticClass()},
    {"KitOldExperiment", "Experiment of the tests, older layout", "Experiment", &TKitOldExperiment::StaticClass()},
    {"KitRun", "Run of the tests", "Other", &TKitRun::StaticClass()},
    {"KitAnalysis", "Analysis of the tests", "Other", &TKitAnalysis::StaticClass()},
    {"SetupInfo", "Setup of the tests", "Other", &TKitSetup::StaticClass()},
});

// The analysis type of the tests: KitAnalysis on KitExperiment.
inline void RegisterKitAnalysisType() {
    // Needs the schema and the model service to be loaded, since it looks the class up by name
    // first. A test that calls this pairs it with UnregisterKitAnalysisType.
    intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("KitAnalysis").get(),
                                                            "Quantification Analysis", "KitExperiment", {});
}
// Has to repeat the class name and the type name of the registration exactly, as these two texts
// identify the entry.
inline void UnregisterKitAnalysisType() {
    intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("KitAnalysis", "Quantification Analysis");
}

// Null both for an empty root and for an object of another class, so a test can check one result
// for both. The pointer is not counted; the caller keeps the root.
template <class T>
T* ObjectOf(const Intf<IEMRoot>& root) {
    return root ? dynamic_cast<T*>(root->GetObject()) : nullptr;
}

} // namespace ExperimentKit
