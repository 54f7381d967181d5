/*
 * Moves a colour compensation between the program and the database by way of the application's
 * dialogs. Both entry points first look up the application service and give up without it. Saving
 * repeats its dialog until the object is stored, the user cancels or an error is raised; opening
 * takes either a node chosen in the tree or a hit from a query. The boolean result decides, since
 * the error text can be left over from an attempt that was later put right.
 */
#include "ui/shell/ColorCompGuiUtils.h"

#include "foundation/framework/services/intService.h"
#include "model/intExpModelQuery.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/intZDCoreUI.h"

namespace BaseViews::ColorCompGuiUtils {

using Rtl::Intf;

namespace {

constexpr const char* UnitName = "ColorCompGuiUtils";
constexpr const char* ColorCompClass = "ColorCompensation";

// The first loaded service answering I, or none.
template <class I>
Intf<I> ServiceOf() {
    // The runtime or its service manager may be absent, and either case ends in a null interface,
    // just like a service that is not loaded.
    Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
    Intf<BaseRuntime::IServiceManager> manager = nelko ? nelko->GetServiceManager() : nullptr;
    return manager ? Rtl::Supports<I>(manager->GetService(I::IID)) : nullptr;
}

// A missing service is an assertion of the program's set-up: raised, and its text is the answer when the
// assertion is not raised.
bool MissingService(const std::string& text, std::string& errorText) {
    Rtl::Assert(false, text, UnitName);
    errorText = text;
    return false;
}

std::string NameOf(Rtl::IInterface* object) {
    if (auto named = Rtl::Supports<BaseStore::IEMNamedObject>(object)) return named->GetName();
    return {};
}

// The folder node itself, else its nearest ancestor that is a folder.
Intf<IEMTreeNode> NearestFolderNode(IEMTreeNode* selected) {
    // Nodes that are no folder, or do not offer IEMTreeNode, are passed over on the way up. A null
    // selection, or a walk that runs past the root, gives an empty result.
    Intf<IViTreeNode> node(selected);
    while (node) {
        if (auto folder = Rtl::Supports<IEMTreeNode>(node); folder && folder->GetIsFolder()) return folder;
        node = node->GetParent();
    }
    return {};
}

} // namespace

// Cancelling answers false without touching errorText, so after a refused duplicate it still holds
// that refusal's message. Exceptions other than a duplicate leave the function.
bool SaveColorCompCalibration(BaseModel::IExternalCC* cc, std::string& errorText, const std::string& proposedName) {
    Intf<IEMApplication> app = ServiceOf<IEMApplication>();
    if (!app) return MissingService("Experiment Application Service was not available!", errorText);
    Intf<IEMGUIResources> resources = ServiceOf<IEMGUIResources>();
    if (!resources) resources = intZDCoreUI::GUIResources();
    if (!resources) return MissingService("GUI Service was not available!", errorText);

    Intf<ISaveObjectDialog> dialog = resources->GetSaveDialog();
    dialog->SetObjectName(proposedName);
    dialog->SetTitle("Save Color Compensation");
    dialog->SetStartNode(app->FindDefaultFolderNode(ColorCompClass).get());
    // Holds a reference of its own, so the calibration stays alive through all the attempts.
    Intf<Rtl::IInterface> object(cc);
    while (true) {
        if (!dialog->Execute()) return false;
        // The store may take a while: the main window first loses the dialog's image, and the hourglass stays
        // until this attempt ends.
        UiKit::TScreen::Instance().UpdateMainForm();
        UiKit::TBusyCursor busy;
        try {
            // The user may have selected an entry inside a folder; the object then goes into the
            // folder around it.
            Intf<IEMTreeNode> folderNode = NearestFolderNode(dialog->GetSelectedNode().get());
            Intf<BaseStore::IFolder> folder =
                folderNode ? Rtl::Supports<BaseStore::IFolder>(folderNode->GetTargetObj()) : nullptr;
            if (!folder)
                throw BaseModel::EEMException(
                    "Unable to find a parent of the selected node for which the ExtObject is a subfolder entry!", 1140,
                    BaseRuntime::NelkoES_Warning);
            const std::string name = dialog->GetObjectName();
            // A lazily loaded tree would miss a stored object of that name.
            folderNode->LoadChildren();
            if (auto named = Rtl::Supports<BaseStore::IEMNamedObject>(object)) named->SetName(name);
            // The stored object of that name is replaced.
            if (auto existing = Rtl::Supports<IEMTreeNode>(folderNode->FindNode(name)))
                if (Intf<BaseStore::IFolderEntry> entry = existing->GetFolderEntry())
                    entry->GetParentFolder()->DeleteEntry(entry.get());
            // Comes after the old entry is deleted and the new name is set, and right before the
            // object is added, so it is prepared under its final name.
            app->InitNewPersistentObject(object.get());
            folder->AddEntry(object.get(), "");
            return true;
        } catch (const BaseStore::EDuplicateObject& e) {
            // The loop then shows the dialog again. A later success returns true and leaves this
            // text standing.
            errorText = e.Message();
        }
    }
}

// cc is assigned only when the function returns true; on failure the caller's value stays as it
// was.
bool OpenColorComp(const std::string& instrument, const std::string& chemistry, double calibrationDate, bool select,
                   Intf<BaseModel::IExternalCC>& cc, std::string& errorText) {
    Intf<IEMApplication> app = ServiceOf<IEMApplication>();
    if (!app) return MissingService("Experiment Application Service was not available!", errorText);
    auto answer = [&](Rtl::IInterface* object) {
        // Nothing was picked: answers false and sets no error text.
        if (!object) return false;
        if (auto found = Rtl::Supports<BaseModel::IExternalCC>(object)) {
            cc = found;
            return true;
        }
        errorText = NameOf(object) + " is not a color compensation";
        return false;
    };
    if (select) {
        Intf<IEMTreeNode> start = app->FindDefaultFolderNode(ColorCompClass);
        // Without a default folder the selection starts from an empty path.
        const std::string path = start ? start->GetPath() : std::string();
        Intf<IEMTreeNode> chosen = app->SelectNode({ColorCompClass}, "Select Color Compensation", path);
        if (!chosen) {
            // An empty text tells the caller that the user cancelled, as opposed to choosing a
            // wrong object.
            errorText.clear();
            return false;
        }
        Intf<Rtl::IInterface> target = chosen->GetTargetObj();
        if (auto found = Rtl::Supports<BaseModel::IExternalCC>(target)) {
            cc = found;
            return true;
        }
        errorText = chosen->GetName() + " is not a color compensation";
        return false;
    }
    Intf<BaseStore::IPersistenceMgr> mgr = app->GetPersistenceMgr();
    // A missing persistence manager and a missing query tool end in the same message below.
    auto tool = mgr ? Rtl::Supports<BaseModel::ICCQueryTool>(mgr->GetQueryTool("CCQuery")) : nullptr;
    if (!tool) {
        errorText = "Unable to run a query";
        return false;
    }
    Intf<BaseStore::IQueryResults> results;
    std::string queryError;
    try {
        // Only a bad query is turned into an error text; other exceptions pass through to the
        // caller.
        results = tool->ExecuteCCQuery(instrument, chemistry, calibrationDate, queryError);
    } catch (const BaseStore::EBadQuery&) {
        errorText = "Unable to find Color Compensations. Please update the Query Metadata.";
        return false;
    }
    // Even a single hit goes through the selection, so a result is never taken without it.
    if (results && results->GetCount() > 0) {
        Intf<BaseStore::IEMPersistent> picked = app->SelectFromQueryDates(results.get());
        return answer(picked.get());
    }
    // The query's own message comes first. The general text is used when the query found nothing
    // and gave no reason.
    errorText = !queryError.empty() ? queryError : "No Color Compensations for Instrument \"" + instrument + "\"";
    return false;
}

} // namespace BaseViews::ColorCompGuiUtils
