/*
 * Offers the main window commands that open the instrument forms, and creates those forms when the
 * commands are run. GetCommands binds each command to a factory method of this object and reads
 * the user's permission while it builds the list, so a list reflects the login at that moment. A
 * factory receives the host's opaque control, turns it into a kit component to own the new form,
 * and returns the form's widget as an opaque control again.
 */
#include "ui/instrument/impInstrumentUIService.h"

#include "model/support/impToolService.h"
#include "persistence/intZDSecurity.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/instrument/fManageInstruments.h"
#include "ui/shell/intZDApplication.h"

namespace DevicePanes {

using BaseModelSupport::TFormFactory;
using BaseModelSupport::TUiControl;
using Rtl::Intf;

namespace {

// The form host's controls are the kit's widgets.
Rtl::TComponent* ComponentOf(TUiControl* control) {
    // TUiControl only disguises a QWidget pointer here, so this cast must stay the exact reverse
    // of the one in ControlOf. A null control gives a null owner.
    return control ? UiKit::TControl::FromWidget(reinterpret_cast<QWidget*>(control)) : nullptr;
}
TUiControl* ControlOf(UiKit::TControl* control) {
    return control ? reinterpret_cast<TUiControl*>(control->Widget()) : nullptr;
}

// Walks from the service manager through the application service to the login context. A missing
// link at any step answers false, so the command is left out when the permission can't be
// established.
bool MayEditDetectionFormats() {
    if (!BaseRuntime::NelkoInstalled()) return false;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    Intf<BaseRuntime::IService> service =
        manager ? manager->GetService(BaseViews::IEMApplication::IID) : nullptr;
    Intf<BaseViews::IEMApplication> app = Rtl::Supports<BaseViews::IEMApplication>(service);
    if (!app) return false;
    Intf<BaseRuntime::IQALoginContext> context = app->GetLoginContext();
    return context &&
           context->CheckPermission("GuiRights", "EditDetectionFormats",
                                    BaseStore::intZDSecurity::AccessTypeToQAASString(BaseStore::atExecute));
}

} // namespace

void TInstrumentUIService::AfterConstruction() {
    BaseRuntime::TService::AfterConstruction();
    FVersionDescription = "KORAL CUI Instrument Service";
}

Intf<BaseModelSupport::ICommandList> TInstrumentUIService::GetCommands() {
    Intf<BaseModelSupport::ICommandList> result(Rtl::New<BaseModelSupport::TCommandList>());
    result->NewCommand("Instruments", TFormFactory::Bind<&TInstrumentUIService::ToolManageInstFactory>(this),
                       "Manage Instruments");
    if (MayEditDetectionFormats())
        result->NewCommand("Detection Formats",
                           TFormFactory::Bind<&TInstrumentUIService::ToolManageDetectionFormatFactory>(this),
                           "Manage Detection Formats");
    return result;
}

TUiControl* TInstrumentUIService::ToolManageInstFactory(TUiControl* owner, TUiControl*) {
    return ControlOf(Rtl::New<TfrmManageInstruments>(ComponentOf(owner)));
}

TUiControl* TInstrumentUIService::ToolManageDetectionFormatFactory(TUiControl* owner, TUiControl*) {
    // The form is found by its registered name at the moment of the call, so this unit needs no
    // header of the form and copes with its absence.
    UiKit::TComponentClass cls = UiKit::FindComponentClass(ManageDetectionFormatsFormClass);
    UiKit::TUiComponent* made = cls ? cls->Create(ComponentOf(owner)) : nullptr;
    auto* form = dynamic_cast<UiKit::TControl*>(made);
    // A component that is not a control has no widget to return, so it is freed here and the
    // caller gets null.
    if (made && !form) made->Free();
    return ControlOf(form);
}

const Rtl::TClassAliasRegistrar RegisterInstrumentUIService(TInstrumentUIService::StaticClass(),
                                                            "KORAL_Instrument_CUI");

} // namespace DevicePanes
