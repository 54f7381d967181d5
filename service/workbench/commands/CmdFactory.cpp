/*
 * Maps component ids and command names to objects through one static table of creators. On the way
 * out, CreateCtrlCmd finds the component's entry, lets its creator build the command and can fill
 * it from the stored parameters. On the way back, WaitForResponse fetches the reply text for a
 * sequence id, ParseResponse strips its header, and CreateCtrlRespCmd uses the component id found
 * there to pick the response creator. The same table feeds the command tree, while the parameter
 * text is built from the property tables of the object alone.
 */
#include "service/workbench/commands/CmdFactory.h"

#include "platform/core/Format.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"
#include "platform/ui/uikit/TreeView.h"
#include "service/workbench/commands/CtrlBlockThermoCyclerCmd.h"
#include "service/workbench/commands/CtrlCommonCmd.h"
#include "service/workbench/commands/CtrlDcMotorsCmd.h"
#include "service/workbench/commands/CtrlDetectionControlCmd.h"
#include "service/workbench/commands/CtrlRawdataReductionCmd.h"
#include "service/workbench/commands/GenericCmd.h"
#include "service/workbench/commands/ModuleBlockThermoCyclerCmd.h"
#include "service/workbench/commands/ModuleDataServerCmd.h"
#include "service/workbench/commands/ModuleDetectionCmd.h"
#include "service/workbench/commands/ModuleLampCmd.h"
#include "service/workbench/commands/ModuleLoadingCmd.h"
#include "service/workbench/commands/ModuleResourceServerCmd.h"
#include "service/workbench/commands/ModuleRunSequencerCmd.h"
#include "service/workbench/commands/ModuleScannerCmd.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace CommandWorkbench {

const std::vector<TComponentEntry>& Components() {
    // Built on the first call and kept until the program ends, so the entry pointers ComponentById
    // hands out stay valid. Ids must be unique, because the lookup stops at the first match. The
    // last field of a row decides both the root its node hangs under and whether the shared
    // command names are added.
    static const std::vector<TComponentEntry> table{
        {1, "CtrlBlockThermoCycler", CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerCmd,
         CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerRespCmd, CtrlBlockThermoCyclerCmd::Commands, true},
        {2, "CtrlDcMotors", CtrlDcMotorsCmd::CreateCtrlDcMotorsCmd, CtrlDcMotorsCmd::CreateCtrlDcMotorsRespCmd,
         CtrlDcMotorsCmd::Commands, true},
        {3, "CtrlDetectionControl", CtrlDetectionControlCmd::CreateCtrlDetectionControlCmd,
         CtrlDetectionControlCmd::CreateCtrlDetectionControlRespCmd, CtrlDetectionControlCmd::Commands, true},
        {4, "CtrlRawdataReduction", CtrlRawdataReductionCmd::CreateCtrlRawdataReductionCmd,
         CtrlRawdataReductionCmd::CreateCtrlRawdataReductionRespCmd, CtrlRawdataReductionCmd::Commands, true},
        {100, "RunSequencer", ModuleRunSequencerCmd::CreateModuleRunSequencerCmd,
         ModuleRunSequencerCmd::CreateModuleRunSequencerRespCmd, ModuleRunSequencerCmd::Commands, false},
        {101, "BlockThermoCycler", ModuleBlockThermoCyclerCmd::CreateModuleBlockThermoCyclerCmd,
         ModuleBlockThermoCyclerCmd::CreateModuleBlockThermoCyclerRespCmd, ModuleBlockThermoCyclerCmd::Commands, false},
        {104, "Lamp", ModuleLampCmd::CreateModuleLampCmd, ModuleLampCmd::CreateModuleLampRespCmd, ModuleLampCmd::Commands, false},
        {110, "Loading", ModuleLoadingCmd::CreateModuleLoadingCmd, ModuleLoadingCmd::CreateModuleLoadingRespCmd,
         ModuleLoadingCmd::Commands, false},
        {102, "Detection", ModuleDetectionCmd::CreateModuleDetectionCmd, ModuleDetectionCmd::CreateModuleDetectionRespCmd,
         ModuleDetectionCmd::Commands, false},
        {120, "Scanner", ModuleScannerCmd::CreateModuleScannerCmd, ModuleScannerCmd::CreateModuleScannerRespCmd,
         ModuleScannerCmd::Commands, false},
        {201, "DataServer", ModuleDataServerCmd::CreateModuleDataServerCmd, ModuleDataServerCmd::CreateModuleDataServerRespCmd,
         ModuleDataServerCmd::Commands, false},
        {202, "ResourceServer", ModuleResourceServerCmd::CreateModuleResourceServerCmd,
         ModuleResourceServerCmd::CreateModuleResourceServerRespCmd, ModuleResourceServerCmd::Commands, false},
    };
    return table;
}

const TComponentEntry* ComponentById(std::int32_t id) {
    for (const TComponentEntry& c : Components())
        if (c.Id == id) return &c;
    return nullptr;
}

TCommand* CreateCtrlCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name, bool load) {
    const TComponentEntry* c = ComponentById(componentId);
    // An id outside the table and a creator that returns null end in the same exception. Id 103,
    // for instance, has no row, so c is null and the message names 103 and the command.
    TCommand* cmd = c ? c->CreateCmd(owner, componentId, name) : nullptr;
    if (!cmd) throw Rtl::Exception(Core::Format(Messages::CreateCmdFailed, {componentId, name}));
    if (load) {
        try {
            cmd->Load();
        } catch (...) {
            // With no owner, the caller has not yet received the pointer when Load throws, so the
            // command would leak. An owned command is left to its owner, which frees it later.
            if (!owner) cmd->Free();
            throw;
        }
    }
    return cmd;
}

Rtl::TPersistent* CreateCtrlRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    const TComponentEntry* c = ComponentById(rec.componentId);
    // Checked apart from the creator's result, so an unknown component and an unknown command
    // number of a known component give different messages.
    if (!c) throw Rtl::Exception(Core::Format(Messages::IllegalComponentId, {rec.componentId}));
    Rtl::TPersistent* resp = c->CreateResp(rec, data);
    if (!resp) throw Rtl::Exception(Core::Format(Messages::CreateRespFailed, {rec.componentId, rec.cmdNr}));
    return resp;
}

void WaitForResponse(Rtl::TPersistent*& response, std::int32_t seqId, std::int32_t timeoutSeconds) {
    Rtl::TPersistent* old = response;
    // The caller's variable is cleared before the old object is freed and before the wait, so it
    // never points to a freed object, even when the wait or the parsing throws.
    response = nullptr;
    if (old) old->Free();
    response = ParseResponse(GetRespStr(seqId, timeoutSeconds));
}

// The text is taken by value because the header lines are cut off it in place.
// "0\n7\n101\n5\n42\n" fills the record with result 0, SeqId 7, component 101 and command 5, and
// leaves "42\n" for the response creator.
Rtl::TPersistent* ParseResponse(std::string text) {
    TExeRunRespRec rec{}; // what a short reply does not carry stays 0
    ExtractCommonResp(text, rec);
    return CreateCtrlRespCmd(rec, text);
}

namespace {
bool TextLess(const std::string& a, const std::string& b) {
    // Compares without regard to case. The characters pass as unsigned char because std::tolower
    // is undefined for negative values other than EOF.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}
void SortTree(std::vector<TCmdsTreeNode>& nodes) {
    // A stable sort keeps texts that differ only in case in the order they were added, so the tree
    // comes out the same each time.
    std::stable_sort(nodes.begin(), nodes.end(), [](const TCmdsTreeNode& a, const TCmdsTreeNode& b) { return TextLess(a.Text, b.Text); });
    for (TCmdsTreeNode& n : nodes) SortTree(n.Children);
}
void AddNodes(UiKit::TTreeView& view, UiKit::TTreeNode* parent, const std::vector<TCmdsTreeNode>& nodes) {
    for (const TCmdsTreeNode& n : nodes) {
        // The id itself is stored in the pointer value. It must be cast back to an integer and
        // never dereferenced.
        void* data = n.ComponentId ? reinterpret_cast<void*>(static_cast<std::intptr_t>(n.ComponentId)) : nullptr;
        // The node is added first because the handle AddChild returns is the parent of its
        // children.
        AddNodes(view, view.AddChild(parent, n.Text, data), n.Children);
    }
}
} // namespace

std::vector<TCmdsTreeNode> CmdsTree() {
    // The loop below reaches the roots by index, 0 for controllers and 1 for modules, so this
    // order must hold until the sort after the loop.
    std::vector<TCmdsTreeNode> roots{{"Controller", 0, {}}, {"Module", 0, {}}};
    for (const TComponentEntry& c : Components()) {
        TCmdsTreeNode node{c.NodeText, c.Id, {}};
        std::vector<std::string> names = c.Table().CmdNames();
        if (c.Controller) names = names + CtrlCommonCmd::CtrlCommonCmdNames() + GenericCmd::GenericCmdNames();
        // Command nodes carry id 0, so the component of a command can be told only from its parent
        // node.
        for (const std::string& n : names) node.Children.push_back({n, 0, {}});
        roots[c.Controller ? 0 : 1].Children.push_back(std::move(node));
    }
    SortTree(roots);
    return roots;
}

void CreateCmdsTreeView(UiKit::TTreeView& view) { AddNodes(view, nullptr, CmdsTree()); }

std::string CreateCmdParaString(Rtl::TObject* object, const Rtl::TStrings* exclude) {
    std::string text;
    // The table is that of the object's actual class. A null object or a class without a table
    // gives an empty text, not an error.
    const Rtl::TPropertyTable* props = object ? Rtl::GetPropertyTable(object->ClassType()) : nullptr;
    if (!props) return text;
    for (const Rtl::TPropInfo* p : props->Items()) {
        // Skipped before the kind is looked at, so excluding a property of an unsupported kind
        // also avoids the exception below.
        if (exclude && exclude->IndexOf(p->Name) >= 0) continue;
        switch (p->PropType ? p->PropType->Kind : Rtl::tkUnknown) {
        case Rtl::tkInteger: text += std::to_string(Rtl::GetOrdProp(object, p)) + ", "; break;
        case Rtl::tkEnumeration: text += Rtl::GetEnumProp(object, p) + ", "; break;
        case Rtl::tkString:
        case Rtl::tkLString:
        case Rtl::tkWString: text += "'" + Rtl::GetStrProp(object, p) + "', "; break;
        case Rtl::tkClass:
            // Nested values are flattened into the same list, with exclude applying at every
            // depth. A null child, or one that is no TPersistent, adds nothing, not even a
            // separator.
            if (auto* child = dynamic_cast<Rtl::TPersistent*>(Rtl::GetObjectProp(object, p))) text += CreateCmdParaString(child, exclude);
            break;
        default: throw Rtl::Exception(Core::Format(Messages::UnsupportedPropertyType, {p->Name}));
        }
    }
    // The last separator stays on: an integer 5 followed by the text ab gives "5, 'ab', ".
    return text;
}

void ReplaceComponentsListNameWithInstanceName(std::string& text) {
    static const std::pair<const char*, const char*> replacements[] = {{"Controller", "Ctrl"}, {"Module", "Module"}};
    for (const auto& [from, to] : replacements) {
        const std::string f = from;
        // Searching backwards from position 0 can match only at the very start, so "Controller.X"
        // becomes "Ctrl.X" while "MyController" is left alone.
        if (text.rfind(f, 0) == 0) text.replace(0, f.size(), to);
    }
}

} // namespace CommandWorkbench
