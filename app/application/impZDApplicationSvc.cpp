/*
 * Connects the application object to the service framework and gives macros a set of procedures
 * that act through it. The service creates and owns the application at startup, hands it the
 * experiment provider once services are loaded, and registers a factory with the macro engine that
 * builds a call object for a procedure name. Each call object fetches its parameters as loosely
 * typed values, narrows them to the interface it needs, and raises a numbered macro error if that
 * fails. The descriptions inspect the parameter expressions instead of their values. The stages
 * depend on each other: startup must come before loading, and unloading must unregister the
 * procedures because their factory points back to the service.
 */
#include "app/application/impZDApplicationSvc.h"

#include "foundation/framework/config/intConfiguration.h"

#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/util/system/tcGUI.h"
#include "instrument/intZDInstrument.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/uZDutils.h"
#include "persistence/intZDDatabase.h"
#include "persistence/uZDSystem.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Forms.h"

#include <chrono>
#include <thread>

namespace BaseAppViews {

using BaseModel::EEMMacro;
using BaseRuntime::NelkoES_Warning;
using Rtl::Intf;

namespace {

// A namespace-scope object, so its constructor runs during static initialization and the alias
// needs no explicit call from elsewhere.
const Rtl::TClassAliasRegistrar RegisterApplicationService(TZDApplicationService::StaticClass(), "KORAL_Application");

// Both the subscription and the filter in ArticleHandler use this pair, so a change here moves
// them together.
constexpr const char* AnnouncementAuthor = "ServiceManager";
constexpr const char* AnnouncementName = "ART_SVC_ANNOUNCEMENT";

// Being noreturn, it lets callers use a pointer right after the null check that leads here,
// without an else branch.
[[noreturn]] void RaiseMacro(const std::string& message, std::int32_t errorNo) {
    throw EEMMacro(message, errorNo, NelkoES_Warning);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Asks the model service again on each call instead of caching the engine, so no reference is kept
// here that could outlive the model during shutdown.
Intf<BaseModel::IEMMacroEngine> MacroEngine() {
    return BaseModel::intDUDuvModelSvc::ExpModel()->GetMacroEngine();
}

// Toolkit exceptions carry their text in Message(); other standard exceptions fall back to what().
std::string ExceptionText(const std::exception& e) {
    auto* x = dynamic_cast<const Rtl::Exception*>(&e);
    return x ? x->Message() : std::string(e.what());
}

// The stored object behind a node that is not a folder; nil for a folder node or a node without an entry.
Intf<Rtl::IInterface> ObjectOfNode(BaseViews::IEMTreeNode* node) {
    if (!node || node->GetIsFolder()) return nullptr;
    Intf<BaseStore::IObjectEntry> entry = Rtl::Supports<BaseStore::IObjectEntry>(node->GetFolderEntry());
    if (!entry) return nullptr;
    return Intf<Rtl::IInterface>(entry->GetTargetObject());
}

} // namespace

// ---- The procedures' common part

TMacroFunction::TMacroFunction(const std::string& name, BaseViews::IEMApplication* application)
    : TFunctionCall(name), FApplication(application) {}

// Common start of the procedures that need parameters: the count check comes before the base
// class's Execute, and the derived method reads its parameters only after both.
void TMacroFunction::BeginExecute(BaseModel::IEMMacro* macro, std::int32_t minimum) {
    BaseStore::uZDSystem::CheckParameterCount(minimum, ParameterCount(), GetName());
    TFunctionCall::Execute(macro);
}

// Returns the concrete class because the macros need members beyond the interface, such as the
// dialog hooks. It returns a reference and raises when the cast fails, so callers need no null
// check.
TEMApplication& TMacroFunction::App() {
    auto* app = dynamic_cast<TEMApplication*>(FApplication.get());
    if (!app) RaiseMacro("The macro procedure " + GetName() + " has no application to act through!", 0);
    return *app;
}

// Returns null for a missing value, a value holding no object and a value that cannot be read as
// one. Callers narrow the result with Supports and raise their own numbered error, so the three
// cases look alike to the macro's user.
Intf<Rtl::IInterface> TMacroFunction::ParamObject(std::int32_t k) {
    Intf<BaseModel::IValue> value = ParameterValue(k);
    if (!value) return nullptr;
    try {
        return value->GetAsObject();
    } catch (const Rtl::Exception&) {
        return nullptr; // a number or a text holds no object
    }
}

// A missing or unreadable value becomes an empty string. Open, ApplyTemplate and Save take an
// empty path as a request to ask the user, so such a value leads to a selection dialog and not to
// an error.
std::string TMacroFunction::ParamText(std::int32_t k) {
    Intf<BaseModel::IValue> value = ParameterValue(k);
    if (!value) return {};
    try {
        return value->GetAsString();
    } catch (const Rtl::Exception&) {
        return {};
    }
}

// Looks at the expression as written, without reading its value, which lets descriptions be built
// without executing the call. The index is checked against the list: with two parameters, 0 and 1
// pass while 2 and -1 give null.
Intf<BaseModel::IFactor> TMacroFunction::FirstFactor(std::int32_t k) {
    Intf<BaseModel::IExpressionList> parameters = GetParameters();
    if (!parameters || k < 0 || k >= parameters->GetCount()) return nullptr;
    Intf<BaseModel::IExpression> expression = parameters->GetItems(k);
    if (!expression) return nullptr;
    try {
        return MacroEngine()->GetFirstFactor(expression.get());
    } catch (const Rtl::Exception&) {
        return nullptr; // without the model's engine a description falls back to its plain text
    }
}

// Succeeds only when the parameter's first factor is a variable. On failure the output argument
// keeps its old content, so callers must test the result.
bool TMacroFunction::VariableName(std::int32_t k, std::string& name) {
    Intf<BaseModel::IVariable> variable = Rtl::Supports<BaseModel::IVariable>(FirstFactor(k));
    if (!variable) return false;
    name = variable->GetName();
    return true;
}

// Gives the text of a string literal. An empty literal counts as none, in line with Execute:
// Open("") is described as opening a dialog, and that is what it does when run.
bool TMacroFunction::LiteralText(std::int32_t k, std::string& text) {
    Intf<BaseModel::IStringFactor> literal = Rtl::Supports<BaseModel::IStringFactor>(FirstFactor(k));
    if (!literal || !literal->GetValue()) return false;
    try {
        text = literal->GetValue()->GetAsString();
    } catch (const Rtl::Exception&) {
        return false;
    }
    return !text.empty();
}

// Without a value slot for the result the object is dropped silently.
void TMacroFunction::SetResult(Rtl::IInterface* object) {
    if (Intf<BaseModel::IValue> value = GetValue()) value->SetAsObject(object);
}

// ---- View

void TMacroFunction_View::Execute(BaseModel::IEMMacro* macro) {
    BeginExecute(macro, 1);
    Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(ParamObject(0));
    if (!root)
        RaiseMacro("The object associated with parameter 1 is not an objectthat can be viewed in the application!", 1275);
    App().OpenObject(root.get());
}

std::string TMacroFunction_View::GetDescription() {
    std::string name;
    if (VariableName(0, name)) return "Open window to view/edit " + Quoted(name) + ".";
    return "Open window to view/edit unknown object!";
}

// ---- Open

void TMacroFunction_Open::Execute(BaseModel::IEMMacro* macro) {
    BeginExecute(macro, 1);
    // The text decides the route: a given path is looked up in the tree, an empty one brings up
    // the selection dialog. Either way, a null node, a folder or a node without a stored object
    // ends in error 1274 below.
    const std::string path = ParamText(0);
    Intf<BaseViews::IEMTreeNode> node = !path.empty() ? App().FindNodeByPath(path, nullptr)
                                                      : App().SelectNode({}, "Select Object to Open", "");
    Intf<Rtl::IInterface> object = ObjectOfNode(node.get());
    if (!object) RaiseMacro("Unable to load object from path " + Quoted(path) + "!", 1274);
    SetResult(object.get());
}

std::string TMacroFunction_Open::GetDescription() {
    std::string text;
    if (LiteralText(0, text)) return "Open object using " + Quoted(text) + ".";
    return "Open dialog and select object at runtime.";
}

// ---- Run

Intf<BaseModel::IBaseRun> TMacroFunction_Run::GetRun() {
    // Goes from the parameter to the experiment, then to its data source, then to the run. A break
    // anywhere in that chain gives null, which Execute treats as a run that has not started.
    Intf<BaseModel::IEMExperiment> experiment = Rtl::Supports<BaseModel::IEMExperiment>(ParamObject(0));
    Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(experiment);
    return data ? data->GetRun() : nullptr;
}

// Called repeatedly while Execute waits, so the user interface keeps reacting during a run. With
// nothing pending, the 5 ms rest limits the loop to at most about 200 passes a second.
void TMacroFunction_Run::HandleMessage() {
    BaseRuntime::tcGUI::GuiHost().ProcessMessages();
    // Nothing waiting: a short rest instead of a busy loop (the toolkit's own events are taken on the next pass).
    if (!Core::hasPending()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The application's own hook takes precedence: if it is set, its answer is final and the toolkit's
// application is not asked. With neither present the result is false.
bool TMacroFunction_Run::Terminating() {
    if (auto* app = dynamic_cast<TEMApplication*>(FApplication.get()); app && app->Terminated) return app->Terminated();
    Rtl::TApplication* program = Rtl::Application();
    return program && program->Terminated();
}

void TMacroFunction_Run::Execute(BaseModel::IEMMacro* macro) {
    BeginExecute(macro, 1);
    Intf<BaseModel::IEMExperiment> experiment = Rtl::Supports<BaseModel::IEMExperiment>(ParamObject(0));
    if (!experiment) RaiseMacro("The object associated with parameter 1 is not an experiment!", 1276);
    // Fetched before the try block, so a missing application surfaces as a macro error and is not
    // turned into an abort by the handlers below.
    TEMApplication& app = App();
    try {
        app.RunExperiment(Rtl::Supports<BaseStore::IEMRoot>(experiment).get());
        // Read only after RunExperiment and then kept, so the state checks below all look at the
        // same run.
        Intf<BaseModel::IBaseRun> run = GetRun();
        // Reads the state afresh on each use. A missing run counts as not started, so it passes
        // through the wait and ends in the abort below.
        auto state = [&] { return run ? run->GetState() : BaseModel::rsNotStarted; };
        // Grants a single grace period of StartWaitMs for a start that takes effect late; the
        // second check then decides. A run that is already active skips the wait.
        if (state() == BaseModel::rsNotStarted) std::this_thread::sleep_for(std::chrono::milliseconds(StartWaitMs));
        if (state() == BaseModel::rsNotStarted) {
            if (app.MessageDlg)
                app.MessageDlg("The macro was unable to start the run and was stopped.",
                               static_cast<std::int32_t>(BaseRuntime::QblForms::TMsgDlgType::Warning),
                               static_cast<std::int32_t>(BaseRuntime::QblForms::mbOK), true);
            throw Rtl::EAbort("Operation aborted");
        }
        while (state() == BaseModel::rsActive && !Terminating()) HandleMessage();
        // The question matters only if steps remain: an incomplete run in the last step ends
        // quietly. Without a YesNo hook the answer counts as no, and the macro is aborted.
        if (macro && macro->GetMoreSteps() && state() != BaseModel::rsCompleted) {
            const bool goOn = app.YesNo && app.YesNo("The run was not completed! Do you want to continue the macro?", true);
            if (!goOn) throw Rtl::EAbort("Operation aborted");
        }
    } catch (const Rtl::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // Other errors are shown to the user here and then replaced by an abort, so the macro
        // still stops but the original exception does not travel further.
        const std::string text =
            "The macro was unable to complete the run and was stopped.\r\n\r\n" + ExceptionText(e);
        if (Rtl::TApplication* program = Rtl::Application())
            program->ShowException(std::make_exception_ptr(Rtl::Exception(text)));
        throw Rtl::EAbort("Operation aborted");
    }
}

std::string TMacroFunction_Run::GetDescription() {
    std::string name;
    if (VariableName(0, name)) return "Open window and run experiment " + Quoted(name) + ".";
    return "Open window and run unknown experiment!";
}

// ---- ApplyTemplate

void TMacroFunction_ApplyTemplate::Execute(BaseModel::IEMMacro* macro) {
    BeginExecute(macro, 2);
    Intf<BaseStore::IEMRoot> target = Rtl::Supports<BaseStore::IEMRoot>(ParamObject(0));
    if (!target)
        RaiseMacro("The object associated with parameter 1 is not an objectthat a template can be applied to!", 1279);
    const std::string path = ParamText(1);
    // A stored macro finds a template by its name next to itself.
    if (!path.empty()) {
        // A macro that has never been saved has no folder entry to search from, so the lookup
        // beside it is limited to persistent macros. A miss at any step falls through to the
        // search by path below.
        Intf<BaseStore::IEMPersistent> stored = Rtl::Supports<BaseStore::IEMPersistent>(Intf<BaseModel::IEMMacro>(macro));
        if (stored && stored->GetIsPersistent()) {
            Intf<BaseStore::IObjectEntry> own = stored->GetFolderEntry();
            Intf<BaseStore::IFolder> folder = own ? own->GetParentFolder() : nullptr;
            Intf<BaseStore::IFolderEntry> entry = folder ? folder->GetEntryByName(path) : nullptr;
            Intf<BaseStore::IBasePersistenceCapable> described = Rtl::Supports<BaseStore::IBasePersistenceCapable>(entry);
            // The class recorded in the entry is compared first, so an entry of the same name but
            // another kind is passed over without fetching its object.
            if (described && described->GetObjClass() == "Template") {
                Intf<BaseStore::IEMTemplate> found =
                    Rtl::Supports<BaseStore::IEMTemplate>(Intf<Rtl::IInterface>(entry->GetTargetObject()));
                if (found) {
                    target->ApplyTemplate(found.get());
                    return;
                }
            }
        }
    }
    // Reached with an empty path, or when no template of that name lies next to the macro. The
    // dialog is limited to folders and templates, whereas a path may lead to any object, hence the
    // separate type check with error 1942.
    Intf<BaseViews::IEMTreeNode> node = !path.empty()
                                            ? App().FindNodeByPath(path, nullptr)
                                            : App().SelectNode({"Folder", "Template"}, "Select Template to Open", "");
    Intf<Rtl::IInterface> object = ObjectOfNode(node.get());
    if (!object) RaiseMacro("Unable to load object from path " + Quoted(path) + " (the path is invalid)!", 1278);
    Intf<BaseStore::IEMTemplate> found = Rtl::Supports<BaseStore::IEMTemplate>(Rtl::Supports<BaseStore::IEMRoot>(object));
    if (!found) RaiseMacro("The object identified by " + Quoted(path) + " is not a template.", 1942);
    target->ApplyTemplate(found.get());
}

// With a variable exp and the literal "Std" the result is: Apply template "Std" to exp. If the
// first parameter is itself a procedure call, that call's own description takes the place of the
// variable name.
std::string TMacroFunction_ApplyTemplate::GetDescription() {
    std::string text;
    Intf<BaseModel::IExpressionList> parameters = GetParameters();
    const std::int32_t count = parameters ? parameters->GetCount() : 0;
    if (count >= 2)
        text = LiteralText(1, text) ? "Apply template " + Quoted(text) + " to" : "Select template at runtime and apply to";
    std::string name;
    if (VariableName(0, name)) {
        text += " " + name;
    } else if (Intf<BaseModel::IProcedureCall> call = Rtl::Supports<BaseModel::IProcedureCall>(FirstFactor(0))) {
        text += " " + call->GetDescription();
    }
    return text;
}

// ---- AddAnalysis

void TMacroFunction_AddAnalysis::Execute(BaseModel::IEMMacro* macro) {
    BeginExecute(macro, 2);
    Intf<BaseModel::IEMExperiment> experiment = Rtl::Supports<BaseModel::IEMExperiment>(ParamObject(0));
    if (!experiment) RaiseMacro("The object associated with parameter 1 is not an experiment!", 1280);
    // The second parameter goes on as plain text, which is empty if the value cannot be read. The
    // new analysis becomes the result of the call, so a macro can go on working with it.
    Intf<BaseModel::ICoreAnalysis> analysis =
        App().AddAnalysis(Rtl::Supports<BaseStore::IEMRoot>(experiment).get(), ParamText(1));
    SetResult(analysis.get());
}

std::string TMacroFunction_AddAnalysis::GetDescription() {
    std::string text;
    Intf<BaseModel::IExpressionList> parameters = GetParameters();
    std::string className;
    // Only a literal class name can be resolved ahead of execution. The schema turns it into the
    // readable description; a class it does not know adds no text.
    if (parameters && parameters->GetCount() >= 2 && LiteralText(1, className)) {
        Intf<BaseRuntime::IObjectClass> known;
        try {
            known = BaseRuntime::Schema()->FindObjectClass(className);
        } catch (const Rtl::Exception&) {
            known = nullptr; // no schema: no class is known
        }
        if (known) text = "Add " + Quoted(known->GetDescription()) + " analysis";
    }
    std::string name;
    if (VariableName(0, name)) text += " to " + name;
    return text;
}

// ---- Breakpoint

void TMacroFunction_Breakpoint::Execute(BaseModel::IEMMacro* macro) {
    // Breakpoint may be called without any parameter list, so the count is checked only when one
    // exists. This is why it does not use BeginExecute.
    if (GetParameters()) BaseStore::uZDSystem::CheckParameterCount(0, ParameterCount(), GetName());
    TFunctionCall::Execute(macro);
    TEMApplication& app = App();
    if (app.ShowMessageFmt)
        app.ShowMessageFmt("Macro execution paused. Press the \"%s\" button on the global toolbar to continue execution!",
                           {"Cont. Macro"});
    // The message comes first, so the user learns how to continue before the macro stops. The
    // pause itself does not depend on the message hook being set.
    if (macro) macro->Pause();
}

// ---- Save

void TMacroFunction_Save::Execute(BaseModel::IEMMacro* macro) {
    BeginExecute(macro, 2);
    Intf<BaseStore::IEMPersistent> object = Rtl::Supports<BaseStore::IEMPersistent>(ParamObject(0));
    if (!object)
        RaiseMacro("The object associated with parameter 1 is not an object that can be stored in the database!", 1284);
    // An unmodified object ends the call before the path is looked at, so a path given for an
    // already stored object raises error 1281 only if there are changes to save.
    if (!object->GetIsModified()) return;
    const std::string path = ParamText(1);
    TEMApplication& app = App();
    // A stored object is saved where it is, through the provider's persistence manager. Only a new
    // object needs a folder, which the code below finds.
    if (object->GetIsPersistent()) {
        if (!path.empty()) RaiseMacro("Can only specify a path if the object never has been saved before!", 1281);
        Intf<BaseStore::IEMExpProvider> provider = app.GetExpProvider();
        Intf<BaseStore::IPersistenceMgr> manager = provider ? provider->GetPersistenceMgr() : nullptr;
        if (!manager) RaiseMacro("Unable to save the object: there is no database connection!", 0);
        manager->SaveObject(object.get(), "", false);
        return;
    }
    // A working copy that is passed to the save dialog and put on the object before it is added.
    // With a given path the dialog is skipped and the object simply keeps its name.
    std::string name = object->GetName();
    Intf<BaseViews::IEMTreeNode> parent = !path.empty() ? app.FindNodeByPath(path, nullptr)
                                                        : app.SelectNodeForSave(name, object->GetObjectClass().get(), "");
    if (!parent) RaiseMacro("Unable to save new object. Database path is missing!", 1283);
    Intf<BaseStore::ISubFolderEntry> folderEntry = Rtl::Supports<BaseStore::ISubFolderEntry>(parent->GetFolderEntry());
    // A path may also lead to a stored object instead of a folder. Nothing can be added there, so
    // the node must be a folder and its entry must give access to that folder.
    if (!parent->GetIsFolder() || !folderEntry)
        throw BaseModel::EEMException("Unable to find the object's parent folder node!", 1282, NelkoES_Warning);
    // Held in a local variable so that it lives until the method ends, past the AddEntry call.
    Intf<BaseModel::ISaveCursor> hourglass =
        BaseModel::uZDutils::ChangeCursor(BaseRuntime::tcGUI::crHourGlass);
    object->SetName(name);
    folderEntry->GetFolder()->AddEntry(object.get(), "");
}

// The second sentence appears only if a path parameter is written. With the variable exp and the
// literal "Data" the text reads: Save changes to exp to the database. If it is a new object, use
// the "Data" path.
std::string TMacroFunction_Save::GetDescription() {
    std::string name;
    std::string text = VariableName(0, name) ? "Save changes to " + name + " to the database."
                                             : std::string("Save changes to <undefined object> to the database.");
    Intf<BaseModel::IExpressionList> parameters = GetParameters();
    if (parameters && parameters->GetCount() >= 2) {
        std::string path;
        if (LiteralText(1, path))
            text = text + " If it is a new object, use the " + Quoted(path) + " path.";
        else
            text += " If it is a new object, ask for database path at runtime.";
    }
    return text;
}

// ---- Report

void TMacroFunction_Report::Execute(BaseModel::IEMMacro* macro) {
    BeginExecute(macro, 1);
    Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(ParamObject(0));
    if (!root) RaiseMacro("Unable to create report on object (must implement IEMRoot interface)!", 1285);
    App().OpenReport(root.get());
}

std::string TMacroFunction_Report::GetDescription() {
    std::string name;
    if (VariableName(0, name)) return "View report on " + Quoted(name) + ".";
    return "View report on unknown experiment!";
}

// ---- The service

const std::vector<std::string>& TZDApplicationService::MacroNames() {
    // Registering and unregistering both walk this list, so they cover the same procedures. A name
    // added here also needs a branch in CreateMacroFunction, which otherwise returns null for it.
    static const std::vector<std::string> names = {"View",        "Open",       "Run",  "ApplyTemplate",
                                                   "AddAnalysis", "Breakpoint", "Save", "Report"};
    return names;
}

// Clears the shared cell first, so a dispatcher callback still held by the instrument manager
// finds null instead of a destroyed service. The cell does not exist if no instrument manager was
// found. After DoUnloading the application is already released and the provider step is skipped.
TZDApplicationService::~TZDApplicationService() {
    if (FSelf) *FSelf = nullptr;
    if (FApplication)
        if (auto* app = dynamic_cast<TEMApplication*>(FApplication.get())) app->SetExpProvider(nullptr);
    FAutoBackupHandler = nullptr;
    FApplication = nullptr;
}

void TZDApplicationService::AfterConstruction() {
    TService::AfterConstruction();
    FVersionDescription = "KORAL Application Service";
}

// Answers for two interfaces that the service does not implement itself, by passing the query to
// the application object. Before DoStartup and after DoUnloading nothing is held, so these two
// yield E_NOINTERFACE and a null pointer.
Rtl::HRESULT TZDApplicationService::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    if (iid == BaseViews::IEMApplication::IID || iid == BaseModel::IAutoBackupHandler::IID) {
        Rtl::IInterface* held = iid == BaseViews::IEMApplication::IID
                                    ? static_cast<Rtl::IInterface*>(FApplication.get())
                                    : static_cast<Rtl::IInterface*>(FAutoBackupHandler.get());
        if (held) return held->QueryInterface(iid, obj);
        *obj = nullptr;
        return Rtl::E_NOINTERFACE;
    }
    return TService::QueryInterface(iid, obj);
}

// Called by the macro engine with the procedure's name. The comparison is exact, including case,
// and an unknown name gives null.
Intf<BaseModel::IProcedureCall> TZDApplicationService::CreateMacroFunction(const std::string& name) {
    BaseViews::IEMApplication* app = FApplication.get();
    Rtl::TObject* made = nullptr;
    if (name == "View")
        made = Rtl::New<TMacroFunction_View>(name, app);
    else if (name == "Open")
        made = Rtl::New<TMacroFunction_Open>(name, app);
    else if (name == "Run")
        made = Rtl::New<TMacroFunction_Run>(name, app);
    else if (name == "ApplyTemplate")
        made = Rtl::New<TMacroFunction_ApplyTemplate>(name, app);
    else if (name == "AddAnalysis")
        made = Rtl::New<TMacroFunction_AddAnalysis>(name, app);
    else if (name == "Breakpoint")
        made = Rtl::New<TMacroFunction_Breakpoint>(name, app);
    else if (name == "Save")
        made = Rtl::New<TMacroFunction_Save>(name, app);
    else if (name == "Report")
        made = Rtl::New<TMacroFunction_Report>(name, app);
    if (!made) return nullptr;
    // Goes down to TMacroFunction first and only then up to the interface, because the compiler
    // needs the common base class to work out the interface's position within the object.
    return Intf<BaseModel::IProcedureCall>(static_cast<BaseModel::IProcedureCall*>(static_cast<TMacroFunction*>(made)));
}

// Gives null once the application has been released, which the callback passes on to the
// instrument manager.
Intf<BaseRuntime::IQblDispatcherThread> TZDApplicationService::HandleRequestDispatcher() {
    auto* app = dynamic_cast<TEMApplication*>(FApplication.get());
    return app ? app->GetDispatcher() : nullptr;
}

void TZDApplicationService::DoStartup() {
    TService::DoStartup();
    Intf<TEMApplication> app(Rtl::New<TEMApplication>());
    FApplication = Intf<BaseViews::IEMApplication>(static_cast<BaseViews::IEMApplication*>(app.get()));
    // The configuration has to be in place before Initialize runs.
    app->SetConfiguration(GetConfiguration().get());
    app->Initialize();
    // A second reference to the same object under another interface. Both fields must be cleared
    // before the service lets go of the application.
    FAutoBackupHandler = Intf<BaseModel::IAutoBackupHandler>(static_cast<BaseModel::IAutoBackupHandler*>(app.get()));
}

void TZDApplicationService::DoLoaded() {
    TService::DoLoaded();
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    Intf<BaseStore::IEMExpProvider> provider =
        manager ? Rtl::Supports<BaseStore::IEMExpProvider>(manager->GetService(BaseStore::IEMExpProvider::IID)) : nullptr;
    // Thrown before the subscription and the registration below, so a failed load leaves neither
    // behind.
    if (!provider)
        throw BaseViews::EEMApplication("Unable to find the Experiment Provider service. Please make sure that the "
                                        "startup configuration file contains an Experiment Provider service!",
                                        1277, NelkoES_Warning);
    // Remembered so that ArticleHandler can tell this provider's announcement from those about
    // other services.
    FProviderServiceName = provider->GetServiceName();
    auto* app = dynamic_cast<TEMApplication*>(FApplication.get());
    // The application receives its provider before Loaded is called on it.
    if (app) app->SetExpProvider(provider.get());
    Subscribe(true);
    if (app) app->Loaded();
    Intf<BaseModel::IEMMacroEngine> engine = MacroEngine();
    // The factory captures a bare pointer to this service, so the procedures must be unregistered
    // before the service is destroyed; DoUnloading does that.
    for (const std::string& name : MacroNames())
        engine->RegisterProcedure(name, [this](const std::string& asked) { return CreateMacroFunction(asked); });
}

void TZDApplicationService::DoAllServicesLoaded() {
    TService::DoAllServicesLoaded();
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    namespace Instr = DeviceModel::intZDInstrument;
    Intf<Instr::IInstrumentManager> instruments =
        manager ? Rtl::Supports<Instr::IInstrumentManager>(manager->GetService(Instr::IInstrumentManager::IID)) : nullptr;
    // Instruments are optional: without a manager the service works on and simply offers no
    // dispatcher, unlike the provider, whose absence stops loading.
    if (!instruments) return;
    // The callback owns the cell and not the service, so it neither prolongs the service's life
    // nor dangles after it. A repeated call reuses the existing cell, so the destructor has just
    // one to clear.
    if (!FSelf) FSelf = std::make_shared<TZDApplicationService*>(this);
    std::shared_ptr<TZDApplicationService*> self = FSelf;
    instruments->SetOnGetDispatcher([self]() -> Intf<BaseRuntime::IQblDispatcherThread> {
        return *self ? (*self)->HandleRequestDispatcher() : nullptr;
    });
}

void TZDApplicationService::ArticleHandler(BaseRuntime::IPubArticle* article) {
    if (!article || article->GetAuthor() != AnnouncementAuthor || article->GetName() != AnnouncementName) return;
    Intf<BaseRuntime::IServiceLoadedArticle> announcement =
        Rtl::Supports<BaseRuntime::IServiceLoadedArticle>(Intf<BaseRuntime::IPubArticle>(article));
    // Only the announcement that a service is going away matters here; one about loading is
    // ignored.
    if (!announcement || announcement->GetLoaded()) return;
    Intf<BaseRuntime::IService> service = announcement->GetService();
    // An empty stored name means no provider was ever accepted, so no service can match it.
    if (!service || FProviderServiceName.empty() || service->GetServiceName() != FProviderServiceName) return;
    // Makes the application drop its provider when that service is unloaded, while the application
    // itself stays in use.
    if (auto* app = dynamic_cast<TEMApplication*>(FApplication.get())) app->SetExpProvider(nullptr);
}

void TZDApplicationService::Subscribe(bool subscribe) {
    Intf<BaseRuntime::IPublisher> publisher = GetPublisher();
    if (!publisher) return;
    // Bound anew on each call from the same method and object, so subscribing and unsubscribing
    // name the same target without a stored handler.
    const auto handler = BaseRuntime::TArticleHandler::Bind<&TZDApplicationService::ArticleHandler>(this);
    if (subscribe)
        publisher->Subscribe(AnnouncementAuthor, AnnouncementName, handler);
    else
        publisher->Unsubscribe(AnnouncementAuthor, AnnouncementName, handler);
}

void TZDApplicationService::DoUnloading() {
    // The model service may be gone already when the framework shuts down: then nothing is registered any more.
    Intf<BaseModel::IEMMacroEngine> engine;
    try {
        engine = MacroEngine();
    } catch (const Rtl::Exception&) {
        engine = nullptr;
    }
    // The procedures go first, so the engine can no longer create calls while the application is
    // shut down and released below. The base class is unloaded last.
    if (engine)
        for (const std::string& name : MacroNames()) engine->UnregisterProcedure(name);
    if (FApplication)
        if (auto* app = dynamic_cast<TEMApplication*>(FApplication.get())) app->Shutdown();
    FApplication = nullptr;
    FAutoBackupHandler = nullptr;
    TService::DoUnloading();
}

void TZDApplicationService::DoShutdown() {
    // Ends the announcements only at this stage. One that arrives after DoUnloading does no harm,
    // since ArticleHandler checks that there is still an application.
    Subscribe(false);
    TService::DoShutdown();
}

} // namespace BaseAppViews
