#pragma once
// Unit NewScriptFrm: the dialog that asks for the name of a new script and what it starts from (one of the two
// default templates, or a copy of a script of the current folder).

#include "service/packs/cxcontrols/CXButtons.h"

#include <string>
#include <vector>

namespace UiKit {
class TEdit;
class TLabel;
class TGroupBox;
class TRadioButton;
} // namespace UiKit

namespace CommandWorkbench {

class TScriptNamesBox;

class TFrmNewScript : public CXControls::TCXModalForm {
    TN_CLASS(TFrmNewScript, CXControls::TCXModalForm)
public:
    // With the names of the current scripts (the copy choice is off without any).
    explicit TFrmNewScript(Rtl::TComponent* owner = nullptr, const std::vector<std::string>& scriptNames = {});

    // Set by OK.
    const std::string& ScriptName() const { return FScriptName; }
    const std::string& TemplateName() const { return FTemplateName; }
    bool IsDefaultTemplate() const { return FIsDefaultTemplate; }

    UiKit::TEdit* EdtName() const { return FEdtName; }
    UiKit::TRadioButton* RbWithUI() const { return FRbWithUI; }
    UiKit::TRadioButton* RbWithoutUI() const { return FRbWithoutUI; }
    UiKit::TRadioButton* RbCopy() const { return FRbCopy; }
    CXControls::TCXButton* BtnOK() const { return FBtnOK; }
    CXControls::TCXButton* BtnCancel() const { return FBtnCancel; }
    // The drop-down of the script names.
    std::vector<std::string> CopyItems() const;
    std::string CopyText() const;
    void SetCopyIndex(int index);
    bool CopyEnabled() const;

private:
    void UpdateControls();
    void OKClick();
    UiKit::TLabel* FLblName = nullptr;
    UiKit::TEdit* FEdtName = nullptr;
    UiKit::TGroupBox* FGrpType = nullptr;
    UiKit::TRadioButton* FRbWithUI = nullptr;
    UiKit::TRadioButton* FRbWithoutUI = nullptr;
    UiKit::TRadioButton* FRbCopy = nullptr;
    TScriptNamesBox* FCbScripts = nullptr;
    CXControls::TCXButton* FBtnOK = nullptr;
    CXControls::TCXButton* FBtnCancel = nullptr;
    std::string FScriptName, FTemplateName;
    bool FIsDefaultTemplate = true;
};

} // namespace CommandWorkbench
