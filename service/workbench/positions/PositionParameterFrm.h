#pragma once
// Unit PositionParameterFrm: the "Position Parameter" dialog, which offers a command's position parameter level
// by level (holder, sub-position and, where it takes one, a volume) from the holder graph, and writes the chosen
// chain back as the position text; and its property editor for every TPosPara property of a command.

#include "service/framework/views/CUIBaseFrm.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CUIControls {
class TTntCUIComboBox;
class TTntCUILabel;
} // namespace CUIControls

namespace Rtl {
struct TPropInfo;
}

namespace CommandWorkbench {

class TCompositeHolder;
class TConcreteSubject;
class TViewObserver;
class TSubPosViewObserver;

class TFrmPositionParameter : public AppFrameBaseViews::TFrmCUIBase {
    TN_CLASS(TFrmPositionParameter, AppFrameBaseViews::TFrmCUIBase)
public:
    static constexpr int Levels = 4;

    TFrmPositionParameter(Rtl::TComponent* owner, std::int32_t componentId, std::string commandName,
                          std::string paraName);
    ~TFrmPositionParameter() override;

    // The position text put in before the dialog shows, and the one chosen on OK.
    const std::string& PosText() const { return FPosText; }
    void SetPosText(const std::string& text) { FPosText = text; }
    // What restoring the position text had to leave out (empty when it was taken whole).
    const std::string& RestoreWarning() const { return FRestoreWarning; }

    // Builds the graph and the levels and restores the position text; runs once, when the dialog first shows.
    void FormActivate();
    void btnOKClick();

    CUIControls::TTntCUIComboBox* cboHolder[Levels] = {};
    CUIControls::TTntCUIComboBox* cboSubPos[Levels] = {};
    CUIControls::TTntCUILabel* lblHolder = nullptr;
    CUIControls::TTntCUILabel* lblSubPos = nullptr;
    CUIControls::TTntCUILabel* lblVolume = nullptr;
    CUIControls::TTntCUIButton* btnOK = nullptr;
    CUIControls::TTntCUIButton* btnCancel = nullptr;
    // In the order holder 1, sub-position 1, holder 2, ..., sub-position 4.
    const std::vector<TViewObserver*>& Observers() const { return FObservers; }
    TSubPosViewObserver* SubPosRow(int level) const;
    TCompositeHolder* HolderGraph() const { return FGraph.get(); }

private:
    void RestorePosText();
    std::int32_t FComponentId;
    std::string FCommandName, FParaName, FPosText, FRestoreWarning;
    std::unique_ptr<TCompositeHolder> FGraph;
    std::vector<TConcreteSubject*> FSubjects;
    std::vector<TViewObserver*> FObservers;
    bool FActivated = false;
};

// The property editor of TPosPara properties: opens the dialog for the command being inspected.
class TPosParaEditor {
public:
    // The attribute the inspector knows the editor by: its value is edited in a dialog.
    static constexpr int Attributes = 8;
    static int GetAttributes() { return Attributes; }
    // True when the dialog was left with OK and the property took the new text. Anything but a command is left
    // alone.
    static bool Edit(Rtl::TObject* instance, const Rtl::TPropInfo& prop);
    // The dialog's command name for a command class: "TLoadSegmentCmd" gives "LoadSegment".
    static std::string CommandName(std::string_view className);
    // How the dialog is shown modally (tests answer it themselves); returns the modal result.
    using TShowModal = std::function<int(TFrmPositionParameter& dialog)>;
    static TShowModal SetShowModal(TShowModal show);
};

// Registers the editor with the property grid for the type TPosPara (the last registration wins).
void RegisterPosParaEditor();

} // namespace CommandWorkbench
