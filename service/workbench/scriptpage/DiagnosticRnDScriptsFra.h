#pragma once
// The R&D scripts page: a folder tree of scripts, a source editor with parameter help for instrument commands,
// a window designer with palette and object inspector for scripts with a window, and "Perform", which saves
// the selected script and runs it on the instrument. Connection events of the instrument access arrive on its
// event thread and are posted to the page.

#include "platform/core/MessageTarget.h"
#include "service/framework/views/CUIBaseFra.h"
#include "service/workbench/scripting/ScriptWindow.h"

#include <functional>
#include <memory>
#include <string>

namespace Rtl {
class TStringList;
}
namespace UiKit {
class TTreeView;
class TTreeNode;
class TButton;
class TSpeedButton;
class TPageControl;
class TTabSheet;
class TCodeEditor;
class TPropertyGrid;
class TPanel;
} // namespace UiKit
namespace CUIControls {
class TTntCUIComboBox;
}
namespace BasicDeviceAccess {
struct IBasicIA;
struct IBasicIAObserver;
} // namespace BasicDeviceAccess

namespace CommandWorkbench {

class TScripts;
class TScript;
class TScriptSettings;
class TCompositeRoot;
class IScriptRunner;
class TFrmParamInspector;

class TFraDiagnosticRnDScripts : public AppFrameBaseViews::TFraCUIBase, public Core::TMessageTarget {
    TN_CLASS(TFraDiagnosticRnDScripts, AppFrameBaseViews::TFraCUIBase)
public:
    explicit TFraDiagnosticRnDScripts(Rtl::TComponent* owner = nullptr);
    ~TFraDiagnosticRnDScripts() override;

    // The connection event (-1 offline, -2 online) posted by the access object's observer.
    static constexpr std::uint32_t WM_CONNECTION_EVENT = 0xC34;
    // The tree's images.
    enum TNodeKind { nkScript = 0, nkScriptWithWindow = 1, nkFolder = 2 };
    // Answers of the page's questions.
    enum TAnswer { anYes = 6, anNo = 7, anCancel = 2 };
    // How the page asks (Yes/No, or Yes/No/Cancel); tests answer in place of the user. Returns the previous one.
    using TQuestion = std::function<int(const std::string& text, bool withCancel)>;
    static TQuestion SetQuestionHook(TQuestion hook);
    // The parameter inspector ran modally for the command; tests answer it (true: OK).
    using TInspectorHook = std::function<bool(TFrmParamInspector& inspector)>;
    static TInspectorHook SetInspectorHook(TInspectorHook hook);

    void DoActivate() override;
    void HandleMessage(const Core::TMessage& message) override;

    UiKit::TTreeView* trvScripts;
    UiKit::TButton* btnNewFolder;
    UiKit::TButton* btnUpOneLevel;
    UiKit::TButton* btnDeleteFolder;
    UiKit::TPageControl* tabs;
    UiKit::TTabSheet* tabSource;
    UiKit::TTabSheet* tabDesign;
    UiKit::TCodeEditor* dcMemo;
    UiKit::TPanel* dcCompPalette;
    UiKit::TPanel* pnlDesign;
    UiKit::TPropertyGrid* dcInspector;
    CUIControls::TTntCUIComboBox* cbInspectorFilter;
    UiKit::TButton* btnPerform;
    UiKit::TButton* btnNew;
    UiKit::TButton* btnDelete;
    UiKit::TButton* btnSave;
    UiKit::TButton* btnPaste;
    UiKit::TSpeedButton* btnEditMode;
    UiKit::TFormDesigner* dcDesigner() const { return FDesigner.get(); }

    // The tree: folders first, then scripts; selects the node of that text (else the first).
    void ReloadScriptsTreeView(const std::string& selectName);
    void UpdateButtonAndTabState();
    // Moves the selection as a click does, asking "Save changes?" first; false when the selection stays.
    bool SelectNode(UiKit::TTreeNode* node);
    UiKit::TTreeNode* FindNode(const std::string& text) const;
    static TNodeKind KindOf(const UiKit::TTreeNode* node);
    // A folder double-clicked becomes the base folder.
    void NodeDblClick(UiKit::TTreeNode* node);
    // A node's name edited: renames the folder or the script; false when it keeps its name.
    bool RenameNode(UiKit::TTreeNode* node, const std::string& newName);
    void btnUpOneLevelClick();
    void btnNewFolderClick();
    void btnDeleteFolderClick();
    void btnNewClick();
    void btnDeleteClick();
    void btnPasteClick();
    void btnPerformClick();
    // Saves the selected script; false (with an alarm) when it could not.
    bool SaveScript();
    void SetEditMode(bool value);
    bool EditMode() const;
    // The tab shown: 0 "Source", 1 "UI Design" (loads the window into the designer).
    void ShowTab(int index);
    // The inspector's filter: "Properties" or "Events".
    void SetInspectorFilter(const std::string& filter);
    // The handler of an event of a designed object: made in the source when missing, then shown there.
    void CreateEventHandler(Rtl::TObject* object, const std::string& event);
    // The editor's hint request right after a "." or "(".
    void HintRequest(char typed);

    TScripts* Scripts() const { return FScripts; }
    TScript* CurrentScript() const { return FScript.get(); }
    IScriptRunner* Runner() const { return FRunner.get(); }
    TCompositeRoot* CompositeRoot() const { return FRoot; }
    const TScriptWindow::TDesigned& Designed() const { return FDesigned; }

private:
    void LoadSelected();
    void ClearDesigner();
    void LoadDesigner();
    void Changed();
    void InspectSelected(Rtl::TComponent* selected);
    std::string FormText();
    std::string ProgramFolder() const;
    bool LeaveScript();
    void Alarm(const std::string& text);
    bool IsOnline();
    Rtl::Intf<BasicDeviceAccess::IBasicIA> FAccess;
    Rtl::Intf<BasicDeviceAccess::IBasicIAObserver> FObserver;
    bool FObserverAttached = false;
    bool FDestroying = false;
    TScripts* FScripts = nullptr;
    TCompositeRoot* FRoot = nullptr;
    TScriptSettings* FSettings = nullptr;
    std::unique_ptr<TScript> FScript;
    std::unique_ptr<IScriptRunner> FRunner;
    TFrmParamInspector* FParamInspector = nullptr;
    std::unique_ptr<UiKit::TFormDesigner> FDesigner;
    TScriptWindow::TDesigned FDesigned;
    bool FLoadingDesigner = false;
    UiKit::TTreeNode* FShownNode = nullptr;
};

} // namespace CommandWorkbench
