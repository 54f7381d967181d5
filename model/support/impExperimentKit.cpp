/*
 * Turns an experiment into a reusable kit of templates and settings, and builds new experiments
 * from that kit. MakeFromExperiment extracts one template per part into FTemplates, the list that
 * copying, streaming, clearing and the building methods all work on. Building has two stages:
 * CreateExperiment makes the object and applies the general templates, then CreateAnalyses takes
 * that experiment, applies the colour-compensation templates and makes the analyses. A failing
 * analysis is reported and collected as text, so the others still get made. Waiting is done by
 * polling while main-loop work is processed, so other code can run in the middle of
 * CreateAnalyses.
 */
#include "model/support/impExperimentKit.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "model/impHistoricalInfo.h"
#include "model/intExpModelQuery.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/support/uEMPolicy.h"
#include "model/uModelClassIds.h"
#include "persistence/intZDSecurityMgr.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"

#include <chrono>
#include <set>
#include <thread>

namespace BaseModelSupport {

using namespace BaseModel;
using namespace BaseStore;
using namespace BaseRuntime;
using Rtl::Intf;

namespace {

Intf<IEMExpModelService> Model() { return intDUDuvModelSvc::ExpModel(); }

// The colour-compensation side of an analysis, asked for by its identity: the analysis framework that declares it
// sits above this package.
struct ICCAwareAnalysisContract : Rtl::IInterface {
    // Queries match on this identifier and calls go through the virtual table, so the identifier,
    // the method order and the signatures must all agree with the framework's own declaration.
    TN_INTERFACE(ICCAwareAnalysisContract, "{B8D14099-1FCB-4ADC-805B-F147E5F372DB}");
    virtual std::string GetCCID() = 0;
    virtual void SelectCC(IColorCompensation* cc) = 0;
};

// Waits for an analysis's calculation while the main loop's pending work runs.
void WaitServingMainLoop(ICoreAnalysis* analysis) {
    // There is no time limit: the loop ends only when the analysis stops reporting that it
    // calculates. The short sleep keeps the polling from using a whole processor core.
    while (analysis->GetCalculating()) {
        Core::processPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The 100 ms pause after the analyses are made serves the main loop: pending work runs while it lasts.
void PauseServingMainLoop(std::chrono::milliseconds span) {
    // The steady clock keeps the span independent of changes to the system time. The deadline is
    // tested between passes, so slow pending work can stretch the pause beyond the span.
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        Core::processPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Raises ECoreAnalysis 7001 with the analysis's error lines.
void RaiseAnalysisErrors(ICoreAnalysis* analysis) {
    Rtl::TStrings* errors = analysis->GetErrorList();
    if (errors && errors->Count() > 0) {
        // Trailing line ends are stripped so the text can follow a name on one line: "A\r\nB\r\n"
        // becomes "A\r\nB". An absent or empty list returns without throwing.
        std::string text = errors->Text();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        throw ECoreAnalysis(text, 7001, NelkoES_Warning);
    }
}

// Calculates while the error handler logs nothing, putting its setting back afterwards.
void CalculateQuietly(ICoreAnalysis* analysis) {
    Intf<IErrorHandler> handler;
    if (Intf<INelko> nelko = Nelko()) handler = nelko->GetErrorHandler();
    // The earlier setting is remembered instead of assuming false, so a caller that had already
    // suppressed logging finds it still suppressed. Without a handler the calculation runs with
    // logging untouched.
    const bool previous = handler && handler->GetSuppressLogging();
    if (handler) handler->SetSuppressLogging(true);
    try {
        analysis->Calculate(true);
    } catch (...) {
        // The setting has to be restored on this path too, or one failed calculation would leave
        // logging switched off for the whole handler.
        if (handler) handler->SetSuppressLogging(previous);
        throw;
    }
    if (handler) handler->SetSuppressLogging(previous);
}

// Gives an empty string for an object that does not support IEMNamedObject.
std::string NameOf(IEMRoot* obj) {
    auto named = Rtl::Supports<IEMNamedObject>(obj);
    return named ? named->GetName() : std::string();
}

// Steps from the interface to the implementing object, because the application property is reached
// through the class TEMPersistentProperty. Objects of other classes give null, which callers test
// for.
TEMPersistentProperty* PropertyHolder(Rtl::IInterface* obj) {
    auto root = Rtl::Supports<IEMRoot>(obj);
    return root ? dynamic_cast<TEMPersistentProperty*>(root->GetObject()) : nullptr;
}

} // namespace

// ---- construction

Rtl::HRESULT TEMExperimentKit::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    // The kit answers for IHistoricalInfo with its separate FHistory object. The reference is
    // added by hand because the caller of QueryInterface owns, and later releases, what it
    // receives. The null test covers queries made before Constructed has created the object.
    if (iid == IHistoricalInfo::IID && FHistory) {
        IHistoricalInfo* history = FHistory.get();
        history->_AddRef();
        *obj = history;
        return Rtl::S_OK;
    }
    return TEMPersistent::QueryInterface(iid, obj);
}

// Creates the helper objects before the inherited Constructed runs, so they exist for anything it
// calls on this kit. The streaming methods use FTemplates and FHistory without a null test and
// depend on this.
void TEMExperimentKit::Constructed() {
    FTemplates = Model()->CreateObject(&TEMTemplateList::StaticClass(), AsEMRoot(), "");
    FExpAppProperty = Rtl::As<IAppProperty>(Model()->CreateObject("TAppProperty", AsEMRoot(), ""));
    FHistory = Rtl::As<IHistoricalInfo>(Model()->CreateObject(&THistoricalInfo::StaticClass(), nullptr, ""));
    FHistory->SetParent(AsPC());
    TEMPersistent::Constructed();
}

void TEMExperimentKit::BeforeDestruction() {
    TEMPersistent::BeforeDestruction();
    // A caller that got FHistory through QueryInterface may hold it longer than the kit lives, so
    // its link back to the kit is cut here.
    if (FHistory) FHistory->SetParent(nullptr);
}

// Returns a borrowed pointer that FTemplates keeps alive, or null if the list does not implement
// IEMList.
IEMList* TEMExperimentKit::TemplateItems() const { return dynamic_cast<IEMList*>(FTemplates.get()); }

Intf<IEMTemplateList> TEMExperimentKit::GetTemplates() { return Rtl::Supports<IEMTemplateList>(FTemplates); }

// ---- setters

void TEMExperimentKit::SetBeforeReportToDo(const std::string& value) {
    // Setting an equal value returns early, so Modified is raised only for a real change. The
    // other setters follow the same pattern, and the name each passes is the one its value has in
    // the stream.
    if (value == FBeforeReportToDo) return;
    FBeforeReportToDo = value;
    Modified(AsEMRoot(), "BeforeReportToDo", mtUpdate);
}

void TEMExperimentKit::SetColorCompType(TCCTemplateType value) {
    if (value == FCCTemplateType) return;
    FCCTemplateType = value;
    Modified(AsEMRoot(), "CCTemplateType", mtUpdate);
}

void TEMExperimentKit::SetExperimentObjClass(const std::string& value) {
    if (value == FExpObjClass) return;
    FExpObjClass = value;
    Modified(AsEMRoot(), "ExpObjClass", mtUpdate);
}

void TEMExperimentKit::SetNotes(const std::string& value) {
    if (value == FNotes) return;
    FNotes = value;
    Modified(AsEMRoot(), "Notes", mtUpdate);
}

void TEMExperimentKit::SetPauseAfterAnalysis(bool value) {
    if (value == FPauseAfterAnalysis) return;
    FPauseAfterAnalysis = value;
    Modified(AsEMRoot(), "PauseAfterAnalysis", mtUpdate);
}

// ---- assignment

void TEMExperimentKit::AddTemplate(IEMRoot* part, const std::string& kitName, const std::string& label) {
    // The template is made without an owner and is held by the local reference until it joins the
    // list. The label is set after extraction, so it is the name that stays.
    Intf<IEMTemplate> t = Rtl::As<IEMTemplate>(Model()->CreateObject("Template", nullptr, ""));
    t->ExtractFrom(part, kitName);
    t->SetName(label);
    TemplateItems()->Add(Rtl::As<IEMRoot>(t).get());
}

// Fills the kit from an experiment, one labelled template per part. FCCTemplateType must be set
// beforehand, since it decides whether the colour compensations are included.
void TEMExperimentKit::MakeFromExperiment(Rtl::IInterface* experimentIntf) {
    auto experiment = Rtl::As<IEMExperiment>(Intf<Rtl::IInterface>(experimentIntf));
    auto source = Rtl::As<IExperimentDataSource>(experiment);
    auto root = Rtl::As<IEMRoot>(experiment);
    const std::string kitName = GetName();
    FExperimentName = kitName;
    // CreateExperiment later looks the class up by this name to make an experiment of the same
    // kind.
    if (Intf<IObjectClass> cls = root->GetObjectClass()) SetExperimentObjClass(cls->GetName());
    if (TEMPersistentProperty* holder = PropertyHolder(experimentIntf))
        if (Intf<IAppProperty> p = holder->GetAppProperty()) FExpAppProperty->AssignProperty(p.get());

    AddTemplate(Rtl::Supports<IEMRoot>(source->GetRun()).get(), kitName, "Run");
    AddTemplate(source->GetSubsets().get(), kitName, "Subsets");
    AddTemplate(Rtl::Supports<IEMRoot>(experiment->GetAnalysisAndSampleInfo()).get(), kitName, "SampleEditor");
    if (FCCTemplateType == cctFixed) AddTemplate(source->GetColorCompensations().get(), kitName, "ColorCompensations");
    std::string toDo;
    bool pause = false;
    Intf<IEMList> analyses = Rtl::Supports<IEMList>(experiment->GetAnalyses());
    // Labels count from zero, giving Analysis0, Analysis1 and so on. Each analysis that needs an
    // action before reporting adds one line and turns the pause on: actions "A" and "B" give
    // "A\r\nB\r\n" and a pause, while none gives an empty text and no pause.
    for (std::int32_t i = 0; analyses && i < analyses->GetCount(); ++i) {
        Intf<IEMRoot> analysis = analyses->GetItems(i);
        AddTemplate(analysis.get(), kitName, "Analysis" + std::to_string(i));
        bool needsAction = false;
        std::string action;
        if (auto core = Rtl::Supports<ICoreAnalysis>(analysis)) core->GetMacroReportCompatibility(needsAction, action);
        if (needsAction) {
            toDo += action + "\r\n";
            pause = true;
        }
    }
    SetPauseAfterAnalysis(pause);
    SetBeforeReportToDo(toDo);
    if (auto aware = Rtl::Supports<IReportAware>(experiment))
        if (Intf<IEMRoot> report = aware->GetReport()) AddTemplate(report.get(), kitName, "Report Settings");
}

// Accepts two kinds of source: another kit is copied, and an experiment is converted through
// MakeFromExperiment. Any other source gets only the inherited assignment.
void TEMExperimentKit::Assign(Rtl::TPersistent* source) {
    TEMPersistent::Assign(source);
    auto* obj = dynamic_cast<Rtl::TObject*>(source);
    if (auto* other = dynamic_cast<TEMExperimentKit*>(source)) {
        // The fields are written directly and not through the setters, so these copies raise no
        // Modified call of their own.
        FCCTemplateType = other->FCCTemplateType;
        FPauseAfterAnalysis = other->FPauseAfterAnalysis;
        FBeforeReportToDo = other->FBeforeReportToDo;
        FExpObjClass = other->FExpObjClass;
        FNotes = other->FNotes;
        FSealedKit = other->FSealedKit;
        FTemplates->Assign(dynamic_cast<Rtl::TPersistent*>(other->FTemplates->GetObject()));
        FExpAppProperty->AssignProperty(other->FExpAppProperty.get());
        return;
    }
    if (obj) {
        Intf<Rtl::IInterface> intf;
        if (auto* root = dynamic_cast<TEMRoot*>(obj)) intf = Intf<Rtl::IInterface>(root->AsEMRoot());
        if (intf && Rtl::Supports<IEMExperiment>(intf)) MakeFromExperiment(intf.get());
    }
}

// ---- streams

void TEMExperimentKit::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // Names and order here mirror LoadFromStream, so a field added to one has to be added to the
    // other at the same place.
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteEnum(Rtl::TypeInfo<TCCTemplateType>(), FCCTemplateType, "CCTemplateType");
    writer->WriteBoolean(FPauseAfterAnalysis, "PauseAfterAnalysis");
    writer->WriteString(FBeforeReportToDo, "BeforeReportToDo");
    writer->WriteString(FExpObjClass, "ExpObjClass");
    writer->WriteString(FExperimentName, "ExperimentName");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FTemplates).get(), this, "Templates");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FExpAppProperty).get(), this, "ExpAppProperty");
    writer->WriteBoolean(FSealedKit, "SealedKit");
    writer->WriteString(FNotes, "Notes");
    // The flag belongs to FHistory but is stored as a value of the kit, so loading hands it back
    // to FHistory.
    writer->WriteBoolean(FHistory->GetRevisionsComplete(), "RevisionsComplete");
}

void TEMExperimentKit::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    // The current value is passed along as the fallback here and for most fields below.
    // ExpObjClass and SealedKit instead fall back to empty and false, whatever the kit held
    // before.
    FCCTemplateType = static_cast<TCCTemplateType>(
        reader->ReadEnum(Rtl::TypeInfo<TCCTemplateType>(), "CCTemplateType", FCCTemplateType));
    FPauseAfterAnalysis = reader->ReadBoolean("PauseAfterAnalysis", FPauseAfterAnalysis);
    FBeforeReportToDo = reader->ReadString("BeforeReportToDo", FBeforeReportToDo);
    FExpObjClass = reader->ReadString("ExpObjClass", "");
    FExperimentName = reader->ReadString("ExperimentName", FExperimentName);
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FTemplates).get(), this, "Templates");
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FExpAppProperty).get(), this, "ExpAppProperty");
    FSealedKit = reader->ReadBoolean("SealedKit", false);
    FNotes = reader->ReadString("Notes", FNotes);
    FHistory->SetRevisionsComplete(reader->ReadBoolean("RevisionsComplete", FHistory->GetRevisionsComplete()));
}

void TEMExperimentKit::ClearModified() {
    TEMPersistent::ClearModified();
    // The templates and the application property keep modified states of their own, so clearing
    // only the kit would leave them marked.
    FTemplates->ClearModified();
    if (auto p = Rtl::Supports<IEMRoot>(FExpAppProperty)) p->ClearModified();
}

void TEMExperimentKit::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    FCCTemplateType = cctNone;
    FExpObjClass.clear();
    FExperimentName.clear();
    FBeforeReportToDo.clear();
    FPauseAfterAnalysis = false;
    // A shallow clear resets the kit's own fields but keeps the templates and the application
    // property; only a deep clear empties those as well.
    if (deep) {
        FTemplates->Clear(notify, deep);
        if (auto p = Rtl::Supports<IEMRoot>(FExpAppProperty)) p->Clear(notify, deep);
    }
}

void TEMExperimentKit::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMPersistent::SaveSummary(verbosity, writer);
    writer->WriteString(FExpObjClass, "ExpObjClass");
    writer->WriteString(FExperimentName, "ExperimentName");
    writer->WriteBoolean(FSealedKit, "SealedKit");
    writer->WriteString(FNotes, "Notes");
    writer->WriteBoolean(FHistory->GetRevisionsComplete(), "RevisionsComplete");
    // The templates are written as a child summary at the same verbosity, not streamed in full as
    // in SaveToStream.
    SaveChildSummary(FTemplates.get(), verbosity, writer);
}

// ---- making experiments

void TEMExperimentKit::ApplyTemplateTo(IEMPersistent* target, IEMTemplate* aTemplate) {
    if (!target) return;
    Rtl::TStrings* applied = target->GetAppliedTemplates();
    const int before = applied ? applied->Count() : 0;
    target->ApplyTemplate(aTemplate);
    // Removes the entry that applying the template added to the target's list. With 2 entries
    // before and 3 after, the new one is at index 2, which equals the old count. If the count did
    // not grow by exactly one, the list is left alone, so an older entry is not deleted by
    // mistake.
    if (applied && applied->Count() == before + 1) applied->Delete(before);
}

// Looks up the kit's owner among the users and writes that user's name to the experiment. Without
// a security manager, a user list or a matching user, the experiment's macro owner stays as it
// was.
void TEMExperimentKit::UpdateMacroOwner(IEMExperiment* experiment) {
    Intf<IPersistenceMgr> manager = GetPersistenceMgr();
    auto security = Rtl::Supports<ISecurityMgr>(manager);
    if (!security || !experiment) return;
    Intf<IEMUserList> users = security->GetUsers();
    if (!users) return;
    const std::int32_t index = users->IndexOfUID(GetOwnerUID());
    if (index < 0) return;
    experiment->SetMacroOwner(NameOf(Rtl::Supports<IEMRoot>(users->GetUsers(index)).get()));
}

// Returns null when the class name is empty or unknown, or when the object made is not an
// experiment. Analyses are not created here; the caller passes the result to CreateAnalyses for
// that.
Intf<IEMExperiment> TEMExperimentKit::CreateExperiment() {
    Intf<IObjectClass> cls = FExpObjClass.empty() ? nullptr : Schema()->FindObjectClass(FExpObjClass);
    if (!cls) return nullptr;
    Intf<IEMRoot> made = Model()->CreateObject(cls.get(), nullptr, "New " + cls->GetCategory());
    Intf<IEMExperiment> experiment = Rtl::Supports<IEMExperiment>(made);
    if (!experiment) return nullptr;
    // The callback sees the experiment before its macro name, properties and templates are set, so
    // later steps can overwrite what it changes.
    if (FOnNewExperiment) FOnNewExperiment(experiment.get());
    const std::int64_t revision = GetRevision();
    // A kit named "K" at revision 3 gives "K (Revision 3)". Zero counts as a revision, and a
    // negative number leaves the plain name.
    experiment->SetMacroName(revision >= 0 ? GetName() + " (Revision " + std::to_string(revision) + ")" : GetName());
    UpdateMacroOwner(experiment.get());
    if (TEMPersistentProperty* holder = PropertyHolder(experiment.get()))
        if (Intf<IAppProperty> p = holder->GetAppProperty()) p->AssignProperty(FExpAppProperty.get());
    auto target = Rtl::Supports<IEMPersistent>(experiment);
    IEMList* list = TemplateItems();
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        auto t = Rtl::Supports<IEMTemplate>(list->GetItems(i));
        Intf<IEMRoot> obj = t ? t->GetTplObject() : nullptr;
        // Analysis and colour-compensation templates are left for CreateAnalyses, which handles
        // them in its own order.
        if (!t || Rtl::Supports<ICoreAnalysis>(obj) || Rtl::Supports<IColorCompensationList>(obj)) continue;
        ApplyTemplateTo(target.get(), t.get());
    }
    if (FSealedKit)
        if (auto policy = Rtl::Supports<IExperimentTemplatePolicy>(experiment->GetPolicy()))
            policy->SetTemplates(GetTemplates().get());
    if (auto history = Rtl::Supports<IHistoricalInfo>(experiment)) history->SetRevisionsComplete(true);
    return experiment;
}

// Makes one analysis per analysis template. Standard exceptions raised while making or awaiting an
// analysis become lines in errors, if a list was given, and do not stop the loop.
void TEMExperimentKit::CreateAnalyses(IEMExperiment* experiment, bool useGivenCC, IColorCompensation* colorComp,
                                      bool waitForAnalyses, Rtl::TStrings* errors,
                                      const TKitProgressEvent& onProgress) {
    auto target = Rtl::Supports<IEMPersistent>(experiment);
    auto source = Rtl::Supports<IExperimentDataSource>(experiment);
    IEMList* list = TemplateItems();
    std::vector<Intf<IEMTemplate>> analysisTemplates;
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        auto t = Rtl::Supports<IEMTemplate>(list->GetItems(i));
        Intf<IEMRoot> obj = t ? t->GetTplObject() : nullptr;
        // Compensations are applied during this collecting pass, so they are in place before the
        // first analysis is created, wherever they stand in the list.
        if (t && Rtl::Supports<IColorCompensationList>(obj)) ApplyTemplateTo(target.get(), t.get());
        if (t && Rtl::Supports<ICoreAnalysis>(obj)) analysisTemplates.push_back(t);
    }
    // Runs after the compensation templates and before any analysis is made, and also when the kit
    // has no analysis templates at all.
    if (Intf<IBaseRun> run = source ? source->GetRun() : nullptr) run->LookupColorCompObj();
    const std::int32_t total = static_cast<std::int32_t>(analysisTemplates.size());
    if (total == 0) return;
    Intf<IEMList> analyses = Rtl::Supports<IEMList>(experiment->GetAnalyses());
    // Failed analyses are removed; they are skipped later by identity, so a later analysis that took a failed
    // one's place is still waited for.
    std::set<Rtl::IInterface*> failed;
    for (const Intf<IEMTemplate>& t : analysisTemplates) {
        const std::int32_t index = analyses ? analyses->GetCount() : 0;
        // The step number is the experiment's current analysis count plus one, so an experiment
        // without analyses starts at 1.
        if (onProgress) onProgress(index + 1, total);
        Intf<ICoreAnalysis> analysis;
        try {
            Rtl::TStrings* applied = target ? target->GetAppliedTemplates() : nullptr;
            const int before = applied ? applied->Count() : 0;
            analysis = experiment->CreateAnalysisFromTemplate(t.get(), true, useGivenCC);
            // Same clean-up as in ApplyTemplateTo, repeated here because the analysis is created
            // through the experiment and not by applying a template to it.
            if (applied && applied->Count() == before + 1) applied->Delete(before);
            std::exception_ptr stepError;
            try {
                // Calculation is held off while the analysis is being set up, so it does not start
                // before its compensation is chosen.
                analysis->DisableCalculation();
                if (auto p = Rtl::Supports<IEMPersistent>(analysis)) {
                    if (Rtl::TStrings* s = p->GetAppliedTemplates()) s->Clear();
                    if (Rtl::TStrings* s = p->GetAppliedTemplateOwners()) s->Clear();
                }
                if (useGivenCC)
                    if (auto aware = Rtl::Supports<ICCAwareAnalysisContract>(analysis); aware && !aware->GetCCID().empty())
                        aware->SelectCC(colorComp);
            } catch (...) {
                // The error is kept and not thrown at once, so that calculation is enabled again
                // first. It is rethrown below and then handled like any other failure of this
                // analysis.
                stepError = std::current_exception();
            }
            analysis->EnableCalculation();
            // An analysis without automatic calculation would not start by itself, so it is
            // calculated explicitly.
            if (!analysis->GetAutoCalc()) CalculateQuietly(analysis.get());
            if (stepError) std::rethrow_exception(stepError);
            // Errors that the analysis only recorded are turned into an exception here, so they
            // take the same removal path as thrown ones.
            RaiseAnalysisErrors(analysis.get());
        } catch (const std::exception& e) {
            ReportSilentException(0, NelkoES_Warning, std::current_exception());
            const std::string message = dynamic_cast<const Rtl::Exception*>(&e)
                                            ? dynamic_cast<const Rtl::Exception*>(&e)->Message()
                                            : std::string(e.what());
            Intf<IEMRoot> tplObject = t->GetTplObject();
            if (errors) errors->Add(NameOf(tplObject.get()) + ": " + message);
            if (analysis) {
                // Stored as the IEMRoot pointer because the waiting loop compares it with list
                // items, which are held as IEMRoot. If creation itself failed there is no analysis
                // to record or remove.
                failed.insert(Rtl::Supports<IEMRoot>(analysis).get());
                experiment->RemoveAnalysis(analysis.get(), false);
            }
        }
    }
    PauseServingMainLoop(std::chrono::milliseconds(100));
    if (!waitForAnalyses || !analyses) return;
    // The count is read again on each pass because pending work run while waiting may change the
    // list. The local reference keeps the current item alive meanwhile.
    for (std::int32_t i = 0; i < analyses->GetCount(); ++i) {
        Intf<IEMRoot> item = analyses->GetItems(i);
        if (failed.count(item.get())) continue;
        auto analysis = Rtl::Supports<ICoreAnalysis>(item);
        if (!analysis || !analysis->GetCalculating()) continue;
        try {
            WaitServingMainLoop(analysis.get());
            RaiseAnalysisErrors(analysis.get());
        } catch (const std::exception& e) {
            ReportSilentException(0, NelkoES_Warning, std::current_exception());
            const std::string message = dynamic_cast<const Rtl::Exception*>(&e)
                                            ? dynamic_cast<const Rtl::Exception*>(&e)->Message()
                                            : std::string(e.what());
            // A failure found at this stage is only reported; unlike in the loop above, the
            // analysis stays in the experiment.
            if (errors) errors->Add(NameOf(item.get()) + ": " + message);
        }
    }
}

// Returns the matching compensation with the latest run date, or null when there is no manager, no
// query tool or no hit. The message is emptied first, so text from an earlier call does not
// survive an early return.
Intf<IExternalCC> TEMExperimentKit::FindColorCompensation(IEMExperiment* experiment, const std::string& instrumentId,
                                                          IPersistenceMgr* persistenceMgr, std::string& message) {
    message.clear();
    if (!persistenceMgr) return nullptr;
    auto tool = Rtl::Supports<ICCQueryTool>(persistenceMgr->GetQueryTool("CCQuery"));
    if (!tool) return nullptr;
    auto source = Rtl::Supports<IExperimentDataSource>(experiment);
    Intf<IBaseRun> run = source ? source->GetRun() : nullptr;
    // Without a run the query is still made, with an empty compensation identifier.
    const std::string ccId = run ? run->GetUserColorCompID() : std::string();
    Intf<IQueryResults> hits = tool->ExecuteCCQuery(instrumentId, ccId, message);
    const std::int32_t count = hits ? hits->GetCount() : 0;
    Intf<IExternalCC> best;
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IExternalCC> cc =
            Rtl::As<IExternalCC>(persistenceMgr->LoadObject(hits->GetItems(i)->GetObjectId(), -1));
        // Every hit is loaded to read its date. The comparison is strict, so the earlier hit wins
        // a tie: run dates 5, 9, 9 select the second hit.
        if (!best || cc->GetRunDate() > best->GetRunDate()) best = cc;
    }
    return best;
}

namespace {
// These two objects exist for their constructors, which register the kit class and its identifiers
// during static initialisation. The registration happens only if this unit is linked into the
// program.
const Rtl::TClassRegistrar RegisterKitClass(TEMExperimentKit::StaticClass());
const TModelClassIdsRegistrar KitClassIds({{"ExperimentKit", "Macro", "ExperimentKit", &TEMExperimentKit::StaticClass()}});
} // namespace

} // namespace BaseModelSupport
