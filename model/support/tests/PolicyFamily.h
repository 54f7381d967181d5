/*
 * Creating an experiment of this family builds a whole object graph: the experiment supplies its
 * run, the run's Constructed makes the format, container, temperature log and protocol, and the
 * protocol's Constructed makes the program list. The run then hands its format and container down
 * to that list, so both refer to the same objects. Saving follows the chain from run to protocol
 * to programs, and loading reads back into the children that construction has made, so
 * construction must come first. Analyses stand apart and are added from outside. The registrars at
 * the end let the model service create the classes from ids such as PolAnalysis.
 */
#pragma once
// An instrument family for the policy, kit and export tests: an experiment whose run is a small run object of the
// tests (instrument id, detection format, container, temperature log, readings), and an analysis class with a
// setting of its own, a short name and errors on demand.

#include "model/impTemperatureLog.h"
#include "model/intChannel.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/support/impZDMatLabExpService.h"
#include "model/uModelClassIds.h"

#include <string>

namespace PolicyFamily {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// The instrument report of the tests' runs: it names its experiment and keeps the store it was filled from.
class TPolReport : public TEMPersistent, public IEMInstrumentReport {
    TN_CLASS(TPolReport, TEMPersistent, IEMInstrumentReport)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    Intf<IInterface> Source;
    std::string ExperimentName;
    // A plain pointer to the manager of the last UpdateReport call. It holds no reference, so it
    // must not be followed once that manager is gone.
    IPersistenceMgr* FilledFrom = nullptr;
    // Counts UpdateReport calls. Like Source and FilledFrom it is not written, so a report loaded
    // into a new object still shows 0.
    int Updates = 0;
    Intf<IInterface> GetSourceExperiment() override { return Source; }
    void SetSourceExperiment(IInterface* value) override { Source = value; }
    void UpdateReport(IPersistenceMgr* mgr) override {
        ++Updates;
        FilledFrom = mgr;
        // A source without IEMNamedObject empties the name instead of leaving the one from an
        // earlier update.
        auto named = Rtl::Supports<IEMNamedObject>(Source);
        ExperimentName = named ? named->GetName() : std::string();
    }
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistent::SaveToStream(w, owner);
        w->WriteString(ExperimentName, "ExperimentName");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMPersistent::LoadFromStream(r, owner, version);
        ExperimentName = r->ReadString("ExperimentName", ExperimentName);
    }
};

// The run's program list: a hold time of its own; detection format and container are the run's.
class TPolPrograms : public TEMNamedObject, public IBaseRunProgramList {
    TN_CLASS(TPolPrograms, TEMNamedObject, IBaseRunProgramList)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    // Part of the stream, so it takes part in template comparison: a template taken at 45 does not
    // match a list holding 50.
    std::int32_t Hold = 30;
    // Format and Container are set by TPolRun::Constructed and stay nil in a list that is created
    // on its own. Neither is written by this class.
    Intf<IDetectionFormat> Format;
    Intf<IEMContainer> Container;
    std::int32_t GetCount() override { return 1; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return Format; }
    Intf<IEMContainer> GetContainer() override { return Container; }
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMNamedObject::SaveToStream(w, owner);
        w->WriteInteger(Hold, "Hold");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMNamedObject::LoadFromStream(r, owner, version);
        Hold = r->ReadInteger("Hold", Hold);
    }
};

// The run's protocol: a volume of its own and the program list.
class TPolProtocol : public TEMNamedObject, public IBaseRunProtocol {
    TN_CLASS(TPolProtocol, TEMNamedObject, IBaseRunProtocol)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    std::int32_t Volume = 20;
    Intf<IBaseRunProgramList> ProgramList;
    // The pointer is borrowed; ProgramList keeps the object alive. It is null if the list is of
    // another class, so callers that follow it at once rely on Constructed having made a
    // TPolPrograms.
    TPolPrograms* Programs() { return dynamic_cast<TPolPrograms*>(Rtl::As<IVodRoot>(ProgramList)->GetObject()); }
    void Constructed() override {
        // The list has to exist before anything is loaded or any caller asks for Programs(),
        // because LoadFromStream fills this object and does not create one.
        ProgramList = Rtl::As<IBaseRunProgramList>(
            intDUDuvModelSvc::ExpModel()->CreateObject(&TPolPrograms::StaticClass(), AsEMRoot(), "Programs"));
        TEMNamedObject::Constructed();
    }
    Intf<IBaseRunProgramList> GetPrograms() override { return ProgramList; }
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMNamedObject::SaveToStream(w, owner);
        w->WriteInteger(Volume, "Volume");
        // The list is nested inside the protocol's own data, so a change of Hold also changes what
        // a protocol template compares.
        w->WriteObject(Rtl::As<IQblStreamable>(ProgramList).get(), this, "Programs");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMNamedObject::LoadFromStream(r, owner, version);
        Volume = r->ReadInteger("Volume", Volume);
        // Reads into the existing list, which therefore keeps the Format and Container the run
        // gave it; the list's own load touches Hold and its base part.
        r->ReadObject(Rtl::As<IQblStreamable>(ProgramList).get(), this, "Programs");
    }
};

// The run with its settings and children held as public fields, so that a test can set them
// directly. Of its own fields it streams State, InstrumentID, Cycles and the protocol; the others
// keep whatever construction or the test gave them.
class TPolRun : public TEMNamedObject,
                public IBaseRun,
                public IEMRunInternal,
                public IRunAcquisitions,
                public BaseModelSupport::IRawAcquisitionSource {
    TN_CLASS(TPolRun, TEMNamedObject, IBaseRun, IEMRunInternal, IRunAcquisitions,
             BaseModelSupport::IRawAcquisitionSource)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    TEMRunState State = rsNotStarted;
    std::string InstrumentID = "Cycler 1", UserColorCompID;
    std::int32_t Cycles = 40;
    // Counts calls to LookupColorCompObj, which does nothing else.
    int Lookups = 0;
    Intf<IBaseAcquisitionStore> Store;
    // The raw readings the MAT export takes (nil: none).
    Intf<IAcquisitionTable> Raw;
    Intf<IAcquisitionTable> GetRawAcquisitions() override { return Raw; }
    Intf<IDetectionFormat> Format;
    Intf<IEMContainer> Container;
    Intf<IEMTemperatureLog> Log;
    Intf<IBaseRunProtocol> Protocol;
    // Borrowed like TPolProtocol::Programs(), and null if Protocol holds another class.
    TPolProtocol* ProtocolObject() { return dynamic_cast<TPolProtocol*>(Rtl::As<IVodRoot>(Protocol)->GetObject()); }

    // The order matters at the end: the protocol's own Constructed must have made its program list
    // by the time CreateObject returns, since the list is used straight away to take the format
    // and container.
    void Constructed() override {
        Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
        Format = Rtl::As<IDetectionFormat>(model->CreateObject("DetectionFormat", AsEMRoot(), "Format"));
        // Gives the format one channel, so that a new run does not start with only what the
        // format's own creation provides.
        Rtl::As<IChannelList>(Format)->AddNewChannel("Dye 0");
        Container = Rtl::As<IEMContainer>(model->CreateObject("EMContainer", nullptr, ""));
        Log = Rtl::As<IEMTemperatureLog>(model->CreateObject(&TEMTemperatureLog::StaticClass(), AsEMRoot(), ""));
        Protocol = Rtl::As<IBaseRunProtocol>(model->CreateObject(&TPolProtocol::StaticClass(), AsEMRoot(), "Protocol"));
        // The list gets a reference to the same format, not a copy. Assigning another format to
        // the run later does not reach the list.
        ProtocolObject()->Programs()->Format = Format;
        ProtocolObject()->Programs()->Container = Container;
        TEMNamedObject::Constructed();
    }
    Intf<IBaseRunProtocol> GetProtocol() override { return Protocol; }
    TEMRunState GetState() override { return State; }
    Intf<IEMTemperatureLog> GetTemperatureLog() override { return Log; }
    void LookupColorCompObj() override { ++Lookups; }
    std::string GetInstrumentId() override { return InstrumentID; }
    std::string GetUserColorCompID() override { return UserColorCompID; }
    // The run keeps no link to the experiment passed here, and InitializeNew leaves the
    // constructed defaults as they are.
    void SetExperiment(IInterface*) override {}
    void InitializeNew(IInterface*) override {}
    Intf<IBaseAcquisitionStore> GetAcquisitionStore() override { return Store; }
    // Sets the state directly, so a test can put the run in any state without passing through
    // others.
    void SetInitialRunState(TEMRunState state) override { State = state; }
    // The report class the run makes ("": none).
    std::string ReportClass = "PolReport";
    Intf<IInterface> CreateInstrumentReport() override {
        // An empty class id is the way to get a run without a report; callers then receive nil.
        if (ReportClass.empty()) return nullptr;
        return Intf<IInterface>(intDUDuvModelSvc::ExpModel()->CreateObject(ReportClass, nullptr, "").get());
    }

    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMNamedObject::SaveToStream(w, owner);
        // Stored as a number, so the order of the enum's values is part of the stored form and the
        // load casts the number back.
        w->WriteInteger(State, "State");
        w->WriteString(InstrumentID, "InstrumentID");
        w->WriteInteger(Cycles, "Cycles");
        w->WriteObject(Rtl::As<IQblStreamable>(Protocol).get(), this, "Protocol");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMNamedObject::LoadFromStream(r, owner, version);
        State = static_cast<TEMRunState>(r->ReadInteger("State", State));
        InstrumentID = r->ReadString("InstrumentID", InstrumentID);
        Cycles = r->ReadInteger("Cycles", Cycles);
        // The protocol object stays the same and takes the read values, including those of its
        // nested program list.
        r->ReadObject(Rtl::As<IQblStreamable>(Protocol).get(), this, "Protocol");
    }
};

class TPolExperiment : public TEMExperiment {
    TN_CLASS(TPolExperiment, TEMExperiment)
public:
    // Goes through GetRun and not a field of its own, so it returns the run the base class holds.
    // The pointer is valid as long as the experiment keeps that run.
    TPolRun* Run() { return dynamic_cast<TPolRun*>(Rtl::As<IVodRoot>(GetRun())->GetObject()); }

protected:
    // The hook through which the base experiment gets its run. The class is named directly, so
    // this does not depend on the PolRun id.
    Intf<IBaseRun> InstantiateRunObject() override {
        return Rtl::As<IBaseRun>(intDUDuvModelSvc::ExpModel()->CreateObject(&TPolRun::StaticClass(), AsEMRoot(), "Run"));
    }
};

// A stand-alone analysis that computes nothing: it records calls, and its results are whatever the
// test has put into the fields.
class TPolAnalysis : public TEMPersistent, public ICoreAnalysis, public IExpDataAware {
    TN_CLASS(TPolAnalysis, TEMPersistent, ICoreAnalysis, IExpDataAware)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    std::string Setting = "default";
    std::string Short;
    // Errors that the next calculation reports; a to-do text for kits.
    std::string FailWith, ToDo;
    // Enabled records the last DisableCalculation or EnableCalculation call; Calculate looks at
    // neither flag.
    bool AutoCalc = false, Enabled = true;
    int Calculations = 0;
    // Made together with the object, so GetErrorList can hand out a borrowed pointer even before
    // the first calculation.
    Rtl::TOwned<Rtl::TStringList> Errors{Rtl::NewOwned<Rtl::TStringList>()};
    bool IgnoreCC = false;
    void SetExpData(IExperimentDataSource*) override {}
    bool GetIgnoreTemplateCC() override { return IgnoreCC; }
    void SetIgnoreTemplateCC(bool v) override { IgnoreCC = v; }
    std::string GetShortName() override { return Short; }
    void SetShortName(const std::string& v) override { Short = v; }
    bool GetAutoCalc() override { return AutoCalc; }
    void DisableCalculation() override { Enabled = false; }
    void EnableCalculation() override { Enabled = true; }
    void Calculate(bool) override {
        ++Calculations;
        // Clearing first keeps old errors from piling up. FailWith is not used up: with "x" set,
        // two calculations leave one "x" in the list, and emptying it makes the next one succeed.
        Errors->Clear();
        if (!FailWith.empty()) Errors->Add(FailWith);
    }
    bool GetCalculating() override { return false; }
    Rtl::TStrings* GetErrorList() override { return Errors.get(); }
    void GetMacroReportCompatibility(bool& needsAction, std::string& message) override {
        needsAction = !ToDo.empty();
        message = ToDo;
    }
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistent::SaveToStream(w, owner);
        w->WriteString(Setting, "Setting");
        w->WriteString(Short, "ShortName");
        w->WriteString(FailWith, "FailWith");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMPersistent::LoadFromStream(r, owner, version);
        Setting = r->ReadString("Setting", Setting);
        Short = r->ReadString("ShortName", Short);
        FailWith = r->ReadString("FailWith", FailWith);
    }
};

// Same fields and stream content as its base, under another class. Tests use it to show that the
// class alone makes two analyses differ.
class TPolOtherAnalysis : public TPolAnalysis {
    TN_CLASS(TPolOtherAnalysis, TPolAnalysis)
};

// Inline gives one object for all sources that include this header, so a class is registered once
// and not once per source.
inline const Rtl::TClassRegistrar RegisterPolRun(TPolRun::StaticClass());
inline const Rtl::TClassRegistrar RegisterPolExperiment(TPolExperiment::StaticClass());
inline const Rtl::TClassRegistrar RegisterPolPrograms(TPolPrograms::StaticClass());
inline const Rtl::TClassRegistrar RegisterPolProtocol(TPolProtocol::StaticClass());
inline const Rtl::TClassRegistrar RegisterPolReport(TPolReport::StaticClass());
inline const Rtl::TClassRegistrar RegisterPolAnalysis(TPolAnalysis::StaticClass());
inline const Rtl::TClassRegistrar RegisterPolOtherAnalysis(TPolOtherAnalysis::StaticClass());
// The first column is the id that CreateObject and TPolRun::ReportClass use; a class meant to be
// created by id needs a row here as well as its registrar above.
inline const TModelClassIdsRegistrar PolClassIds({
    {"PolExperiment", "Experiment of the policy tests", "Experiment", &TPolExperiment::StaticClass()},
    {"PolRun", "Run of the policy tests", "Other", &TPolRun::StaticClass()},
    {"PolProtocol", "Protocol of the policy tests", "Protocol", &TPolProtocol::StaticClass()},
    {"PolPrograms", "Program list of the policy tests", "Run", &TPolPrograms::StaticClass()},
    {"PolReport", "Instrument report of the policy tests", "Other", &TPolReport::StaticClass()},
    {"PolAnalysis", "Analysis of the policy tests", "Other", &TPolAnalysis::StaticClass()},
    {"PolOtherAnalysis", "Other analysis of the policy tests", "Other", &TPolOtherAnalysis::StaticClass()},
});

// Gives the implementing object behind a root, or null for a nil root or an object of another
// class. The pointer is borrowed, so the caller must keep its own reference while using it.
template <class T>
T* ObjectOf(const Intf<IEMRoot>& root) {
    return root ? dynamic_cast<T*>(root->GetObject()) : nullptr;
}

} // namespace PolicyFamily
