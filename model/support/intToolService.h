#pragma once
// Tool commands that a service offers to the main window: each command has a name, a description and a form
// factory that makes the tool's form for a parent control (through the form host's controls, no toolkit here); a
// command may hold sub-commands, so a service can offer a named group of tools.

#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/services/intService.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <string>

namespace Rtl {
class TStrings;
}

namespace BaseModelSupport {

using TUiControl = BaseRuntime::QblForms::TUiControl;
// (owner of the new form, control that is to hold it): the new form.
using TFormFactory = Rtl::TMethod<TUiControl*(TUiControl* owner, TUiControl* parent)>;

struct ICommandList;

struct ICommand : Rtl::IInterface {
    TN_INTERFACE(ICommand, "{1E0A77C2-3B5D-4F8E-9A61-C2D4E6F80A11}");
    // One entry per line of the description; nil when the command has no description.
    virtual Rtl::TStrings* GetDescription() = 0;
    virtual TFormFactory GetFormFactory() = 0;
    virtual std::string GetName() = 0;
    virtual Rtl::Intf<ICommandList> GetSubCommands() = 0;
};

struct ICommandList : Rtl::IInterface {
    TN_INTERFACE(ICommandList, "{1E0A77C2-3B5D-4F8E-9A61-C2D4E6F80A12}");
    virtual Rtl::Intf<Rtl::IInterface> Get(std::int32_t index) = 0;
    virtual std::int32_t Count() = 0;
    virtual std::int32_t Add(Rtl::IInterface* item) = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual void Clear() = 0;
    virtual std::int32_t IndexOf(Rtl::IInterface* item) = 0;
    // The item taken as a command (EIntfCastError for another kind; EListError outside the list).
    virtual Rtl::Intf<ICommand> GetCommand(std::int32_t index) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<ICommand> NewCommand(const std::string& name, const TFormFactory& factory,
                                           const std::string& description) = 0;
};

struct IToolService : BaseRuntime::IService {
    TN_INTERFACE(IToolService, "{1E0A77C2-3B5D-4F8E-9A61-C2D4E6F80A13}");
    virtual Rtl::Intf<ICommandList> GetCommands() = 0;
};

} // namespace BaseModelSupport
