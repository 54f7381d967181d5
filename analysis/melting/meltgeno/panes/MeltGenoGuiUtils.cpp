/*
 * Lets the user pick a stored genotype standard or file a new one, using services looked up at run
 * time through the Nelko service manager. Both entry points need the application service first and
 * report its absence as text. Opening then runs the standard query and offers its results for
 * selection, while saving runs a dialog, resolves the target folder and swaps the new entry in.
 */
#include "analysis/melting/meltgeno/panes/MeltGenoGuiUtils.h"

#include "analysis/framework/intZDAnalysis.h"
#include "analysis/melting/meltgeno/intMeltGenoQuery.h"
#include "foundation/framework/services/intService.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/intZDCoreUI.h"

namespace MeltGenoPanes {

using BaseViews::IEMApplication;
using BaseViews::IEMTreeNode;
using GroupingModel::IGroupingStandard;
using Rtl::Intf;

namespace {

// Null when Nelko is not installed, has no service manager or offers no such service, so callers
// test the result before use.
Intf<IEMApplication> Application() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    return manager ? Rtl::Supports<IEMApplication>(manager->GetService(IEMApplication::IID)) : nullptr;
}

// The registered service is preferred; unlike Application(), a missing one falls back on the core
// UI's own resources.
Intf<BaseViews::IEMGUIResources> Resources() {
    if (BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager())
            if (auto found = Rtl::Supports<BaseViews::IEMGUIResources>(manager->GetService(BaseViews::IEMGUIResources::IID)))
                return found;
    return BaseViews::intZDCoreUI::GUIResources();
}

// The node itself, else its nearest ancestor that is a folder.
Intf<IEMTreeNode> NearestFolderNode(IEMTreeNode* selected) {
    Intf<BaseViews::IViTreeNode> node(selected);
    // A selected entry that is no folder leads to its parents; running out of parents gives null.
    while (node) {
        if (auto folder = Rtl::Supports<IEMTreeNode>(node); folder && folder->GetIsFolder()) return folder;
        node = node->GetParent();
    }
    return {};
}

} // namespace

// Backing out of the list sets standard to null and leaves errorText untouched, so callers pass in
// an empty text to tell this from a failure.
bool OpenGenotypeStandard(BaseModel::IChannelRatio* ratio, bool useColorComp, Intf<IGroupingStandard>& standard,
                          std::string& errorText) {
    Rtl::Assert(ratio != nullptr, "Cannot Call OpenGenotypeStandard with a nil ChannelRatio", "MeltGenoGuiUtils");
    Intf<IEMApplication> app = Application();
    if (!app) {
        errorText = NoApplicationOpenText;
        return false;
    }
    Intf<BaseStore::IPersistenceMgr> mgr = app->GetPersistenceMgr();
    // A missing manager or tool leads to null results, which are reported just like an empty
    // query.
    auto tool = mgr ? Rtl::Supports<MeltGenoModel::IGenotypeStdQueryTool>(mgr->GetQueryTool("GenoQueryTool")) : nullptr;
    Intf<BaseStore::IQueryResults> results =
        tool ? tool->ExecuteGenoStdQuery(useColorComp, ratio->GetNumerator().get(), ratio->GetDenominator().get()) : nullptr;
    if (!results || results->GetCount() == 0) {
        errorText = NoStandardsText;
        return false;
    }
    Intf<BaseStore::IEMPersistent> chosen = app->SelectFromQueryPath(results.get(), StandardsListTitle, StandardsListCaption);
    standard = chosen ? Rtl::Supports<IGroupingStandard>(chosen) : nullptr;
    return bool(standard);
}

bool SaveGenotypeStandard(IGroupingStandard* standard, std::string& errorText) {
    Intf<IEMApplication> app = Application();
    Intf<BaseViews::IEMGUIResources> resources = Resources();
    Intf<BaseViews::ISaveObjectDialog> dialog = resources ? resources->GetSaveDialog() : nullptr;
    if (!app || !dialog) {
        errorText = NoApplicationSaveText;
        return false;
    }
    Intf<AnalysisModel::IExternalStandardSource> source = Rtl::Supports<AnalysisModel::IExternalStandardSource>(standard);
    // A source experiment named "Run 7" proposes "Run 7 (Melt)" as the name.
    dialog->SetObjectName((source ? source->GetSourceExpName() : std::string()) + " (Melt)");
    dialog->SetTitle(SaveStandardTitle);
    dialog->SetStartNode(app->FindDefaultFolderNode(MeltStandardClass).get());
    if (!dialog->Execute()) return false;

    UiKit::TBusyCursor busy;
    Intf<IEMTreeNode> folderNode = NearestFolderNode(dialog->GetSelectedNode().get());
    Intf<BaseStore::IFolder> folder = folderNode ? Rtl::Supports<BaseStore::IFolder>(folderNode->GetTargetObj()) : nullptr;
    // Thrown ahead of the try block, so this reaches the caller as an exception and not as
    // errorText.
    if (!folder) throw AnalysisModel::EBaseAnalysis(NoParentFolderText, NoParentFolderError, BaseRuntime::NelkoES_Warning);
    const std::string name = dialog->GetObjectName();
    auto named = Rtl::Supports<BaseStore::IEMNamedObject>(standard);
    Intf<BaseStore::IFolderEntry> old = folder->GetEntryByName(name);
    try {
        // Filed under a free name first: the old standard goes only once the new one is in the store.
        if (named) named->SetName(old ? folder->CreateUniqueEntryName(name, "GenoStd") : name);
        Intf<BaseStore::IFolderEntry> added = folder->AddEntry(standard, "");
        // Replacing "A" deletes the old entry and then renames the new one to "A", which is free
        // by then. A throwing AddEntry skips both steps.
        if (old) {
            folder->DeleteEntry(old.get());
            folder->RenameEntry(added.get(), name);
        }
    } catch (const Rtl::Exception& e) {
        errorText = e.Message();
        return false;
    }
    return true;
}

} // namespace MeltGenoPanes
