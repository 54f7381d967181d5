#pragma once
// Unit ParamInspectorFrm: the dialog that shows the command behind a script call with its parameters as
// editable properties, pre-filled from the arguments written so far, and gives back the argument list to write.
//
// Argument texts: integers in decimal, enumerations by member name, strings in apostrophes, a nested persistent
// object as its own argument texts joined by commas. Any other text (a variable, an expression) stays as written.

#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "service/packs/cxcontrols/CXButtons.h"

#include <string>
#include <vector>

namespace UiKit {
class TPropertyGrid;
class TGroupBox;
class TRadioButton;
class TPanel;
} // namespace UiKit

namespace CommandWorkbench {

class TFrmParamInspector : public CXControls::TCXModalForm {
    TN_CLASS(TFrmParamInspector, CXControls::TCXModalForm)
public:
    explicit TFrmParamInspector(Rtl::TComponent* owner = nullptr);
    ~TFrmParamInspector() override;
    // "IsAsync", "CommandObject", "CommandArgs".
    static const Rtl::TPropertyTable& PublishedProperties();

    // The call is written in the asynchronous form (no response and time-out arguments).
    bool IsAsync = false;
    Rtl::TPersistent* CommandObject() const { return FCommandObject; }
    // Raises EInvalidCast for an object that is not persistent; the inspector shows it.
    void SetCommandObject(Rtl::TObject* value);
    // In: the arguments as parsed; out: as to be written.
    Rtl::TStringList* CommandArgs() const { return FCommandArgs; }

    UiKit::TPropertyGrid* ObjectInspector() const { return FObjectInspector; }
    CXControls::TCXButton* BtnOK() const { return FBtnOK; }
    CXControls::TCXButton* BtnCancel() const { return FBtnCancel; }

    // Takes the arguments over into the command and shows its values.
    void FormShow();
    // Writes the command's values into CommandArgs, keeping what the inspector did not take over; an error
    // raises an alarm and leaves CommandArgs as it was.
    void btnOKClick();

    // The argument texts of the object's published properties (hidden names left out), in declaration order.
    static Rtl::TOwned<Rtl::TStringList> SerializeObject(Rtl::TObject* object, const std::vector<std::string>& hidden);
    // Applies the arguments in order; each one taken over is emptied, one that does not convert stays.
    static void DeserializeObject(Rtl::TObject* object, Rtl::TStrings& args, const std::vector<std::string>& hidden);

private:
    Rtl::TPersistent* FCommandObject = nullptr;
    Rtl::TStringList* FCommandArgs = nullptr;
    UiKit::TPropertyGrid* FObjectInspector = nullptr;
    UiKit::TGroupBox* FGrpMode = nullptr;
    UiKit::TRadioButton* FRbSynchron = nullptr;
    UiKit::TRadioButton* FRbAsynchron = nullptr;
    UiKit::TPanel* FPnlButtons = nullptr;
    CXControls::TCXButton* FBtnOK = nullptr;
    CXControls::TCXButton* FBtnCancel = nullptr;
};

} // namespace CommandWorkbench
