#pragma once
// The frame manager builds the main window's pages from the user-interface XML: nested page controls whose tab
// sheets hold frames created by class name, started at once or on their first showing; it activates and
// deactivates the frames as tabs change, reports the changes to the framework, opens pages by a path of tab
// names and hides the research tabs from ordinary users. The form manager keeps the stack of pop-up forms and
// disables what lies underneath while one is shown.

#include "service/framework/base/FrameManagerInterface.h"
#include "service/framework/base/XMLDataMapper.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/views/CUIBaseFra.h"

#include "service/packs/cuicontrols/CUIPanels.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace AppFrameObjects {

enum TStartUpMode { SumImmediately, sumOnTabActivation };
TN_ENUM_TYPEINFO(TStartUpMode, "TStartUpMode", {"SumImmediately", "sumOnTabActivation"})

// Where the login records who logged in, and the second service account that may see the research tabs.
inline constexpr const char* ApplicationSettingsKey = "\\SOFTWARE\\Veltra Diagnostics\\QTR\\Application Settings";
inline constexpr const char* LoggedInUserValue = "LoggedInUser";
inline constexpr const char* ServiceAccountsKey = "\\SOFTWARE\\Veltra Diagnostics\\QTR\\Service Accounts";
inline constexpr const char* SecondAccountValue = "SecondAccountUser";
// The tabs only the second service account and "AutoLogin" see.
bool IsResearchTab(const std::string& name);
// Whether the logged-in user (machine scope) may see them; a missing key or value is an ordinary user.
bool MaySeeResearchTabs();

class TFrameFactory {
public:
    // A frame of the registered class, owned by the application; started at once in SumImmediately (a failing
    // start is shown as "Exception in FrameFactory: <message>" and leaves the frame unstarted). Null for an
    // empty or unknown name.
    AppFrameBaseViews::TFraCUIBase* CreateFrame(TStartUpMode mode, const std::string& className);
};

class TFrameManager : public AppFrameBase::TFrameManagerInterface {
    TN_CLASS(TFrameManager, AppFrameBase::TFrameManagerInterface)
public:
    TFrameManager();
    ~TFrameManager() override;

    void SetParent(Rtl::TComponent* mainPanel) override;
    void SetParentCtrl(Rtl::TComponent* mainWindow) override;
    void FindTabs(const std::string& path) override;
    void FindTabs(const std::string& path, Rtl::TObject* sender) override;
    void Deactivate() override;
    void LoadFile(const std::string& fileName) override;

    AppFrameBaseViews::TFraCUIBase* GetActiveFrame(UiKit::TPageControl* pageControl);
    AppFrameBaseViews::TFraCUIBase* GetActiveFrame(UiKit::TTabSheet* tab);
    void InitMainTabs(UiKit::TWinControl* control);
    void CreateTabs(UiKit::TTabSheet*& activeTab, UiKit::TTabSheet*& currentTab, Rtl::TStrings* tree,
                    std::string& text, UiKit::TPageControl*& pageControl);
    void InitTab(TStartUpMode& mode, const std::string& name, const std::string& value, UiKit::TTabSheet*& tab,
                 UiKit::TTabSheet*& activeTab);
    void OnTabChangeHandler(Rtl::TObject* sender);
    void OnTabChangingHandler(Rtl::TObject* sender, bool& allowChange);
    // Every tab sheet's caption becomes the translation of its name.
    void RetranslateDynamicCreatedControl(UiKit::TWinControl* control);
    // Frees the registered tab sheets and forgets them.
    void CleanTabs();

    CUIControls::TTntCUIPageControl* MainPageControl() const { return FMainPageControl; }
    // The tab sheets by component name, in creation order.
    const std::vector<std::pair<std::string, UiKit::TTabSheet*>>& TabList() const { return FTabList; }
    UiKit::TTabSheet* FindTab(const std::string& name) const;
    ServiceDefinitions::TErrorEvent OnError;
    bool Building() const { return FBuilding; }

private:
    class TPageControlLink;
    // The framework's view of a page control (made on first use, owned by the control).
    AppFrameBase::TFramePageControl* LinkOf(UiKit::TPageControl* pageControl);
    CUIControls::TTntCUIPageControl* NewPageControl(UiKit::TWinControl* parent);
    void SetActivePageSilently(UiKit::TTabSheet* tab);
    std::vector<std::pair<std::string, UiKit::TTabSheet*>> FTabList;
    std::map<UiKit::TPageControl*, AppFrameBase::TFramePageControl*> FLinks;
    TFrameFactory FFrameFactory;
    AppFrameBase::TXMLDataMapper FMapper;
    CUIControls::TTntCUIPageControl* FMainPageControl = nullptr;
    bool FBuilding = false;
    bool FFindTab = false;
};

// ---- Pop-up forms

enum TCtrlsState { ctrlDisabled, ctrlEnabled };

struct TFormItem {
    UiKit::TForm* Form = nullptr;
    // The controls that were disabled before the manager disabled the form.
    std::vector<UiKit::TControl*> DisabledBefore;
    bool Disabled = false;
};

class TFormCollection {
public:
    // Appends unless the name is present; the item becomes current either way.
    void Add(const std::string& name, UiKit::TForm* form);
    TFormItem* CurrentForm();
    TFormItem* Find(const std::string& name);
    TFormItem* Find(const UiKit::TForm* form);
    void Next();
    void Prev();
    void RemoveForm(const std::string& name);
    void Reset() { FPosition = -1; }
    int Position() const { return FPosition; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TFormItem* Items(int index) const { return FItems.at(static_cast<std::size_t>(index)).second.get(); }

private:
    int FPosition = -1;
    std::vector<std::pair<std::string, std::unique_ptr<TFormItem>>> FItems;
};

class TFormMgr : public AppFrameBase::TFormMgrInterface {
    TN_CLASS(TFormMgr, AppFrameBase::TFormMgrInterface)
public:
    TFormMgr();
    ~TFormMgr() override;
    void ShowForm(Rtl::TComponent* form) override;
    void HideForm(Rtl::TComponent* form) override;
    void CloseHandler(UiKit::TForm* form);
    void SetControlState(UiKit::TWinControl* control, TCtrlsState state, bool disabled,
                         std::vector<UiKit::TControl*>* list);
    void DisableAllNonTopPopUpWindows(UiKit::TForm* top);
    void DisableControls(UiKit::TControl* control, bool wasEnabled, bool disabled, std::vector<UiKit::TControl*>* list);
    void EnableControls(UiKit::TControl* control, std::vector<UiKit::TControl*>* list);
    TFormCollection& Forms() { return FForms; }

private:
    // The program's main window (the kit's screen knows it).
    static UiKit::TForm* MainForm();
    static std::string FormKey(UiKit::TForm* form);
    TFormCollection FForms;
    ServiceDefinitions::TLocalizationServiceIF* FLocalization = nullptr;
};

} // namespace AppFrameObjects
