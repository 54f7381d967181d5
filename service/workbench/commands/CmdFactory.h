#pragma once
// Unit CmdFactory: the one place that knows all twelve instrument components. It makes a command object from a
// component id and a command name, the response object of a reply, waits for the reply of a sent command, lays out
// the command tree of the R&D commands page and writes a command's parameters as the argument list of a script
// call.

#include "service/workbench/commands/CommandTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Rtl {
class TStrings;
}
namespace UiKit {
class TTreeView;
}

namespace CommandWorkbench {

namespace Messages {
inline constexpr const char* CreateCmdFailed = "Create cmd for component id %d, cmd %s failed.";
inline constexpr const char* IllegalComponentId = "Illegal component id: %d.";
inline constexpr const char* CreateRespFailed = "Create response for component id %d, cmd %d failed.";
inline constexpr const char* UnsupportedPropertyType = "Unsupported data type of property \"%s\"";
} // namespace Messages

// One instrument component: its id, its node text and its two creators.
struct TComponentEntry {
    std::int32_t Id;
    const char* NodeText;
    TCmdCreator CreateCmd;
    TRespCreator CreateResp;
    const TComponentCommands& (*Table)();
    bool Controller; // the common and the generic command names belong under it too
};
// The twelve components: the controllers 1 to 4, then the modules in tree order (100, 101, 104, 110, 102, 120,
// 201, 202).
const std::vector<TComponentEntry>& Components();
// The entry of an id, or null.
const TComponentEntry* ComponentById(std::int32_t id);

// The command of that component and name (the owner, or the caller, owns it); with load its parameters are read
// from Commands.ini. Raises "Create cmd for component id %d, cmd %s failed." instead of giving null.
TCommand* CreateCtrlCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name, bool load);
// The response of a reply by its component and command number. Raises "Illegal component id: %d." for a component
// outside the table and "Create response for component id %d, cmd %d failed." for a number it does not know.
Rtl::TPersistent* CreateCtrlRespCmd(const TExeRunRespRec& rec, const std::string& data);
// Frees what response holds and sets it to null first, then waits at most timeoutSeconds for the reply of seqId and
// sets response to its object. The header is cleared before parsing, so a reply cut short before its component
// line ends in "Illegal component id: 0.". Every error passes on with response null.
void WaitForResponse(Rtl::TPersistent*& response, std::int32_t seqId, std::int32_t timeoutSeconds);
// The response object of a whole reply text (header lines, then values), the header cleared before parsing.
Rtl::TPersistent* ParseResponse(std::string text);

// The command tree, sorted by text on every level: "Controller" with the four controllers (data: the id) and under
// each its own, the common and the generic command names; "Module" with the eight modules and their own names.
struct TCmdsTreeNode {
    std::string Text;
    std::int32_t ComponentId = 0; // 0 for the roots and the command nodes
    std::vector<TCmdsTreeNode> Children;
};
std::vector<TCmdsTreeNode> CmdsTree();
// Fills the view with the tree; a component node's data is its id, command nodes carry none.
void CreateCmdsTreeView(UiKit::TTreeView& view);

// The published properties of the object, in declaration order, as "value, " each (integers in decimal,
// enumerations and Booleans by name, texts in single quotes, persistent objects by this same text), leaving out
// the names in exclude. Other kinds raise "Unsupported data type of property "<name>"".
std::string CreateCmdParaString(Rtl::TObject* object, const Rtl::TStrings* exclude);
// "Controller" at the start of the text becomes "Ctrl" (the name the script tree offers it under); "Module" stays.
void ReplaceComponentsListNameWithInstanceName(std::string& text);

} // namespace CommandWorkbench
