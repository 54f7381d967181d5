#pragma once
// The instrument panes package's service ("KORAL_Instrument_CUI"): it offers the main window the tools
// "Manage Instruments" and, to users who may edit detection formats, "Manage Detection Formats". It keeps
// nothing between calls; the package's other registrations are made by the units of its forms.

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "model/support/intToolService.h"

namespace DevicePanes {

// The class name under which the detection-format management form registers itself as a component class.
inline constexpr const char* ManageDetectionFormatsFormClass = "TfrmManageDetectionFormats";

class TInstrumentUIService : public BaseRuntime::TService, public BaseModelSupport::IToolService {
    TN_CLASS(TInstrumentUIService, BaseRuntime::TService, BaseModelSupport::IToolService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    void AfterConstruction() override;
    // A new list on every call: "Instruments" always, "Detection Formats" when the logged-in user holds
    // "EditDetectionFormats" (GuiRights, Execute).
    Rtl::Intf<BaseModelSupport::ICommandList> GetCommands() override;
    // The forms, owned by the owner; the parent is not used (the caller shows and frees the form).
    BaseModelSupport::TUiControl* ToolManageInstFactory(BaseModelSupport::TUiControl* owner,
                                                        BaseModelSupport::TUiControl* parent);
    // Nil while no package has registered the detection-format management form.
    BaseModelSupport::TUiControl* ToolManageDetectionFormatFactory(BaseModelSupport::TUiControl* owner,
                                                                   BaseModelSupport::TUiControl* parent);
};

} // namespace DevicePanes
