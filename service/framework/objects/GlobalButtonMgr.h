#pragma once
// The column of global buttons at the main window's right edge, built from the user-interface XML, and the back
// navigation. A button whose event is one of the five global events goes to the framework; any other belongs to
// the page shown: it is enabled while the active frame publishes an event property of that name, and a click sets
// that property, which runs the frame's write accessor.

#include "service/framework/base/GlobalButtonMgrInterface.h"
#include "service/framework/base/XMLDataMapper.h"

#include "service/packs/cuicontrols/CUIButtons.h"
#include "service/packs/cuicontrols/CUIPanels.h"
#include "service/packs/cxcontrols/CXActions.h"

#include "platform/ui/uikit/PageControl.h"

#include <memory>
#include <utility>
#include <vector>

namespace AppFrameObjects {

// The events the framework handles itself.
bool IsGlobalEventName(const std::string& name);

using TGlobalButtonList = std::vector<std::pair<std::string, CUIControls::TTntCUIButton*>>;

struct TGlobalEventMethod {
    // The value a click assigns to the frame's property (never filled: the write accessor is what runs).
    Rtl::TMethod<void(Rtl::TObject* sender)> Method;
    std::string EventName;
    bool Global = false;
};

class TGlobalButtonMgrBO {
public:
    TGlobalButtonMgrBO();
    ~TGlobalButtonMgrBO();
    TGlobalButtonMgrBO(const TGlobalButtonMgrBO&) = delete;
    TGlobalButtonMgrBO& operator=(const TGlobalButtonMgrBO&) = delete;

    void SetGlobalButtons(const TGlobalButtonList* list);
    void QueryGlobalButtonInterface(Rtl::TComponent* frame, bool disableBack);
    // The frame's published event properties, sorted by name.
    static std::vector<const Rtl::TPropInfo*> GetRuntimeTypeInfo(Rtl::TComponent* frame);
    void FillUpEventHandlers(const std::vector<const Rtl::TPropInfo*>& properties, bool disableBack);
    void AssignClickEvents();
    void ClickHandler(Rtl::TObject* sender);
    void DisableButtons();

    TGlobalEventMethod* FindMethod(const std::string& actionName);
    CXControls::TCXAction* FindAction(const std::string& actionName);
    Rtl::TComponent* InterfacedObject = nullptr;
    ServiceDefinitions::TGlobalEvent OnGlobalEvent;

private:
    std::vector<std::pair<std::string, CXControls::TCXAction*>> FActions;
    std::vector<std::pair<std::string, std::unique_ptr<TGlobalEventMethod>>> FMethods;
    const TGlobalButtonList* FButtons = nullptr;
};

class TGlobalButtonMgrUI : public AppFrameBase::TGlobalButtonMgrInterface {
    TN_CLASS(TGlobalButtonMgrUI, AppFrameBase::TGlobalButtonMgrInterface)
public:
    TGlobalButtonMgrUI();
    ~TGlobalButtonMgrUI() override;
    static constexpr int ColumnWidth = 90, ButtonSize = 68;
    static constexpr UiKit::TColor ColumnColor = 0x02F7F7F7;

    void SetOnGlobalEvent(ServiceDefinitions::TGlobalEvent handler) override;
    void SetParent(Rtl::TComponent* mainWindow) override;
    void SetInterfacedObject(Rtl::TComponent* frame) override;
    void InitGLobalButtons(Rtl::TStrings* tree) override;
    void QueryGLobalButton(Rtl::TComponent* frame, bool disableBack) override;
    void LoadFile(const std::string& fileName) override;
    Rtl::TComponent* GetGlobalButton(const std::string& eventName) override;

    void InitGlobalButtons(int& row, Rtl::TStrings* tree);
    void InitGlobalButtonsAttribute(CUIControls::TTntCUIButton* button, const std::string& name,
                                    const std::string& value, int& row);
    void CalculateButtonGeometrie(CUIControls::TTntCUIButton* button, int row);
    static CUIControls::TButtonType GetButtonType(const std::string& name);

    CUIControls::TTntCUIPanel* Column() const { return FColumn; }
    const TGlobalButtonList& ButtonList() const { return FButtonList; }
    // Every button of the column, in creation order.
    const std::vector<CUIControls::TTntCUIButton*>& Buttons() const { return FAll; }
    TGlobalButtonMgrBO& Routing() { return FRouting; }

private:
    UiKit::TWinControl* FMainWindow = nullptr;
    CUIControls::TTntCUIPanel* FColumn = nullptr;
    TGlobalButtonMgrBO FRouting;
    AppFrameBase::TXMLDataMapper FMapper;
    ServiceDefinitions::TGlobalEvent FOnGlobalEvent;
    Rtl::TComponent* FInterfacedObject = nullptr;
    TGlobalButtonList FButtonList;
    std::vector<CUIControls::TTntCUIButton*> FAll;
    int FRowSpacing = 8;
    int FTopOffset = 0;
};

class TNavigationMgr : public AppFrameBase::TNavigationMgrInterface {
    TN_CLASS(TNavigationMgr, AppFrameBase::TNavigationMgrInterface)
public:
    TNavigationMgr();
    void PushTab(Rtl::TComponent* tab) override;
    void NavBack() override;
    void Update(Rtl::TObject* sender) override;
    void Update();
    void SetNavCtrl(CUIControls::TTntCUIButton* button);
    void SetALAction(CXControls::TCXAction* action);
    void ClickHandler(Rtl::TObject* sender);

    const std::vector<std::string>& Captions() const { return FCaptions; }
    std::size_t Depth() const { return FStack.size(); }

private:
    std::vector<std::string> FCaptions;
    std::vector<UiKit::TTabSheet*> FStack;
    bool FFirstPush = true;
    bool FNavigating = false;
    CUIControls::TTntCUIButton* FBackButton = nullptr;
    CXControls::TCXAction* FBackAction = nullptr;
};

} // namespace AppFrameObjects
