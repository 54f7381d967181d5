// Opening and saving stored standard curves.

#include "analysis/quantification/quant/views/StdCurveGuiUtils.h"

#include "analysis/framework/impStandard.h"
#include "analysis/quantification/quant/intStdCurveQuery.h"
#include "foundation/framework/services/intService.h"
#include "model/impDUDuvModelSvc.h"
#include "model/intObjectConversionManager.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/intZDCoreUI.h"

namespace QuantViews {

using BaseViews::IEMApplication;
using BaseViews::IEMTreeNode;
using QuantModel::IStdCurve;
using Rtl::Intf;

namespace {

// Lets the user pick a stored standard curve or save one into a folder. Opening goes through the
// application service, either to a tree picker or to a query whose results GetUserSelection
// offers; saving files a copy of the curve under the name chosen in a dialog. The functions return
// true on success, and the opening ones change the caller's curve only then. When the user cancels
// a picker, they return false with an empty message, which tells cancelling from failure.
constexpr const char* UnitName = "StdCurveGuiUtils";
constexpr const char* CurveClassId = "StdCurve";
constexpr const char* LegacyClassId = "StandardCurveDataObject";

// Looks a service up by its interface id. A missing runtime or service manager gives null, just as
// a service without the interface does, so callers have a single pointer to test.
template <class I>
Intf<I> ServiceOf() {
    Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
    Intf<BaseRuntime::IServiceManager> manager = nelko ? nelko->GetServiceManager() : nullptr;
    return manager ? Rtl::Supports<I>(manager->GetService(I::IID)) : nullptr;
}

// A missing service is a fault of the program's set-up: the answer is set, then the assertion raised.
bool Missing(const std::string& answer, const std::string& assertion, std::string& message) {
    // The text goes into the caller's string first, so it is already there if the assertion
    // throws.
    message = answer;
    Rtl::Assert(false, assertion, UnitName);
    return false;
}

Intf<IEMApplication> Application(std::string& message) {
    Intf<IEMApplication> app = ServiceOf<IEMApplication>();
    if (!app) Missing(NoApplicationText, "Experiment Application Service was not available!", message);
    return app;
}

std::string NameOf(Rtl::IInterface* object) {
    Intf<BaseStore::IEMNamedObject> named = object ? Rtl::Supports<BaseStore::IEMNamedObject>(Intf<Rtl::IInterface>(object)) : nullptr;
    return named ? named->GetName() : std::string();
}

std::string ClassIdOf(Rtl::IInterface* object) {
    Intf<BaseStore::IEMRoot> root = object ? Rtl::Supports<BaseStore::IEMRoot>(Intf<Rtl::IInterface>(object)) : nullptr;
    Intf<BaseRuntime::IObjectClass> cls = root ? root->GetObjectClass() : nullptr;
    // An object without a class gives an empty name, which cannot match LegacyClassId in
    // GetUserSelection.
    return cls ? cls->GetName() : std::string();
}

} // namespace

// Climbs from the selected node towards the root and returns the first folder. The search starts
// at the selection itself: a selected folder is its own answer, and a curve inside a folder gives
// that folder. Nodes without the IEMTreeNode interface are passed over. A null selection, or a
// path without a folder, gives null.
Intf<IEMTreeNode> FindParentFolderNode(IEMTreeNode* selected) {
    Intf<BaseViews::IViTreeNode> node(selected);
    while (node) {
        if (Intf<IEMTreeNode> folder = Rtl::Supports<IEMTreeNode>(node); folder && folder->GetIsFolder()) return folder;
        node = node->GetParent();
    }
    return nullptr;
}

bool OpenStdCurve(Intf<IStdCurve>& curve, std::string& message) {
    Intf<IEMApplication> app = Application(message);
    if (!app) return false;
    // The default folder only decides where the picker opens. Without one the start path is empty
    // and the user can still choose.
    Intf<IEMTreeNode> start = app->FindDefaultFolderNode(StdCurveObjectClass);
    Intf<IEMTreeNode> chosen = app->SelectNode({StdCurveObjectClass}, "Select Standard Curve",
                                               start ? start->GetPath() : std::string());
    if (!chosen) {
        message.clear();
        return false;
    }
    if (Intf<IStdCurve> found = Rtl::Supports<IStdCurve>(chosen->GetTargetObj())) {
        curve = found;
        return true;
    }
    message = chosen->GetName() + " is not a Standard Curve";
    return false;
}

bool OpenStdCurve(Intf<IStdCurve>& curve, std::string& message, bool usedCC, BaseModel::IChannel* numerator,
                  BaseModel::IChannel* denominator, bool linearOnly, double minConc, double maxConc) {
    Intf<IEMApplication> app = Application(message);
    if (!app) return false;
    Intf<BaseStore::IPersistenceMgr> mgr = app->GetPersistenceMgr();
    Intf<QuantModel::IStdCurveQueryTool> tool;
    try {
        tool = mgr ? Rtl::Supports<QuantModel::IStdCurveQueryTool>(mgr->GetQueryTool("StdCurveQuery")) : nullptr;
    } catch (const Rtl::Exception&) {
        // The schema knows no such tool: the same as none.
    }
    if (!tool) return Missing(NoQueryToolText, "No standard curve query tool available", message);
    Intf<BaseStore::IQueryResults> results;
    try {
        // Only a bad query is turned into a message. Other exceptions from the query pass on to
        // the caller.
        results = tool->ExecuteStdCurveQuery(usedCC, numerator, denominator, linearOnly, minConc, maxConc, true);
    } catch (const BaseStore::EBadQuery&) {
        message = BadQueryText;
        return false;
    }
    return GetUserSelection(curve, message, results.get(), app.get());
}

bool OpenStdCurve(Intf<IStdCurve>& curve, std::string& message, BaseModel::IChannel* numerator,
                  BaseModel::IChannel* denominator, Rtl::IInterface* colorComp, bool linearOnly, double minConc,
                  double maxConc) {
    // Only the presence of a colour compensation matters to the query: a null colorComp becomes
    // false, and an object becomes true without being looked at.
    return OpenStdCurve(curve, message, colorComp != nullptr, numerator, denominator, linearOnly, minConc, maxConc);
}

bool GetUserSelection(Intf<IStdCurve>& curve, std::string& message, BaseStore::IQueryResults* results,
                      IEMApplication* application) {
    // No results and an empty result set get the same answer, before a selection dialog is opened.
    if (!results || results->GetCount() == 0) {
        message = NoCurvesText;
        return false;
    }
    if (!application) return false;
    Intf<BaseStore::IEMPersistent> picked = application->SelectFromQueryPath(
        results, "Apply External Standard Curve", "Available External Standard Curves");
    if (!picked) {
        message.clear();
        return false;
    }
    if (Intf<IStdCurve> found = Rtl::Supports<IStdCurve>(picked)) {
        curve = found;
        return true;
    }
    // An object of the legacy class does not offer IStdCurve itself, so it is converted and the
    // converted object is handed out in its place. If the conversion yields no curve, control
    // falls through to the same refusal as for an object of a wrong class.
    if (ClassIdOf(picked.get()) == LegacyClassId) {
        Intf<Rtl::IInterface> converted;
        BaseModel::ConversionManager()->Convert(LegacyClassId, CurveClassId, picked.get(), converted);
        if (Intf<IStdCurve> found = converted ? Rtl::Supports<IStdCurve>(converted) : nullptr) {
            curve = found;
            return true;
        }
    }
    message = NameOf(picked.get()) + " is not a standard curve";
    return false;
}

bool SaveQuantStdCurve(IStdCurve* curve, std::string& message) {
    Intf<IEMApplication> app = Application(message);
    if (!app || !curve) return false;
    Intf<BaseViews::IEMGUIResources> resources = ServiceOf<BaseViews::IEMGUIResources>();
    // The registered service comes first and the shell's own accessor second. Only when both have
    // nothing is it treated as a set-up fault.
    if (!resources) resources = BaseViews::intZDCoreUI::GUIResources();
    if (!resources) return Missing(NoApplicationText, "GUI Service was not available!", message);
    Intf<AnalysisModel::IExternalStandard> record = Rtl::Supports<AnalysisModel::IExternalStandard>(Intf<IStdCurve>(curve));
    Intf<BaseViews::ISaveObjectDialog> dialog = resources->GetSaveDialog();
    // The suggested name comes from the source experiment: a curve from "Run7" is offered as "Run7
    // (Std)". Without an external-standard record only the suffix remains.
    dialog->SetObjectName((record ? record->GetSourceExpName() : std::string()) + " (Std)");
    dialog->SetTitle("Save Standard Curve");
    dialog->SetStartNode(app->FindDefaultFolderNode(StdCurveObjectClass).get());
    while (dialog->Execute()) {
        UiKit::TBusyCursor busy;
        try {
            Intf<IEMTreeNode> folderNode = FindParentFolderNode(dialog->GetSelectedNode().get());
            Intf<BaseStore::IFolder> folder =
                folderNode ? Rtl::Supports<BaseStore::IFolder>(folderNode->GetTargetObj()) : nullptr;
            // The handler below takes only EDuplicateObject, so this exception leaves the function
            // and the caller has to deal with it.
            if (!folder)
                throw BaseModel::EEMException(
                    "Unable to find a parent of the selected node for which the ExtObject is a subfolder entry!",
                    NoParentFolderError, BaseRuntime::NelkoES_Warning);
            const std::string name = dialog->GetObjectName();
            // A new object is created and filled by Assign, so the curve the caller is working
            // with does not itself become the stored entry.
            Intf<BaseStore::IEMRoot> copy = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(CurveClassId, nullptr, name);
            dynamic_cast<Rtl::TPersistent*>(copy->GetObject())->Assign(dynamic_cast<Rtl::TPersistent*>(
                Rtl::As<BaseStore::IEMRoot>(Intf<IStdCurve>(curve))->GetObject()));
            Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(copy);
            // The name is set after Assign, so the one chosen in the dialog stands whatever Assign
            // copies from the source curve.
            if (named) named->SetName(name);
            // A stored object of the name is replaced only once the copy is in: the copy goes in under a name of
            // its own, then the old entry goes and the copy takes the name, so a copy that fails to go in leaves
            // it. A folder of the name is never replaced (the folder system refuses the duplicate).
            folderNode->LoadChildren();
            // Stays null when the name is free and also when a folder has it. Both cases take the
            // plain AddEntry path below.
            Intf<BaseStore::IFolderEntry> replaced;
            if (Intf<IEMTreeNode> existing = Rtl::Supports<IEMTreeNode>(folderNode->FindNode(name)))
                if (!existing->GetIsFolder()) replaced = existing->GetFolderEntry();
            // The copy is initialised as a new persistent object before AddEntry on either path.
            app->InitNewPersistentObject(copy.get());
            if (!replaced) {
                folder->AddEntry(copy.get(), "");
                return true;
            }
            if (named) named->SetName(folder->CreateUniqueEntryName(name, CurveClassId));
            Intf<BaseStore::IFolderEntry> added = folder->AddEntry(copy.get(), "");
            // The old entry is deleted through its own parent folder. The name is free after that,
            // and both the entry and the object take it back, as each was filed under the
            // temporary one.
            replaced->GetParentFolder()->DeleteEntry(replaced.get());
            if (added) folder->RenameEntry(added.get(), name);
            if (named) named->SetName(name);
            return true;
        } catch (const BaseStore::EDuplicateObject& e) {
            // A refused duplicate is reported through message and ends the save; the dialog is not
            // shown again.
            message = e.Message();
            return false;
        }
    }
    // Reached when the dialog is cancelled, which leaves message as it was.
    return false;
}

} // namespace QuantViews
