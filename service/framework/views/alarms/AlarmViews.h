#pragma once
// The alarm views of the main window: the strip at its bottom with the four newest unconfirmed alarms and a
// button that opens the new-messages page, and the two message pages (new messages to confirm, the confirmed
// history) with the selected alarm's help below the list. Both learn of alarms through the alarm manager's two
// subjects, on the main thread through two shared mediators.

#include "service/framework/views/alarms/HTMLHelpView.h"

#include "service/framework/base/AlarmMgrInterface.h"
#include "service/framework/base/AlarmMgrUIIF.h"
#include "service/framework/base/FrameManagerInterface.h"
#include "service/framework/mediators/Subject.h"

#include "service/packs/cuicontrols/CUIButtons.h"
#include "service/packs/cuicontrols/CUIListViews.h"
#include "service/packs/cuicontrols/CUIPanels.h"

#include <vector>

namespace AppFrameViews {

using ServiceDefinitions::TAlarm;

// Made together on the first call, kept for the process.
void InitMediatingView(AppFrameBase::TAlarmMgr* alarmMgr);
MediatorKit::TModelGUIMediator* GetNewAlarmsMediator();
MediatorKit::TModelGUIMediator* GetConfirmedAlarmMediator();

// Shows a list of alarms in the list view: one row per alarm up to the count, its time, severity and text.
void FillAlarmRows(UiKit::TListView* list, const std::vector<TAlarm*>& alarms, std::size_t count, int columns);

class TFraAlarmMgrUI : public UiKit::TFrame {
    TN_CLASS(TFraAlarmMgrUI, UiKit::TFrame)
public:
    explicit TFraAlarmMgrUI(Rtl::TComponent* owner = nullptr);
    ~TFraAlarmMgrUI() override;
    static constexpr std::size_t ShownRows = 4;

    void HandleBOUpdate(Rtl::TObject* obj, int status);
    void SetItems(Rtl::TList* list);
    void SortItems();
    void UpdateButtonColor();
    // Attaches the strip to the new-alarms subject.
    void Observe();
    const std::vector<TAlarm*>& Alarms() const { return FAlarms; }
    int RowsShown() const { return FRowsShown; }

    CUIControls::TTntCUIButton* btnAlarm = nullptr;
    CXControls::TCXAction* actAlarm = nullptr;
    CUIControls::TTntCUIListView* lvAlarm = nullptr;
    AppFrameBase::TFrameManagerInterface* FrameManager = nullptr;

protected:
    void Resized() override;

private:
    std::vector<TAlarm*> FAlarms;
    MediatorKit::TObserverItem* FItem = nullptr;
    int FRowsShown = 0;
};

class TAlarmMgrUI : public AppFrameBase::TAlarmMgrUIIF {
    TN_CLASS(TAlarmMgrUI, AppFrameBase::TAlarmMgrUIIF)
public:
    TAlarmMgrUI();
    ~TAlarmMgrUI() override;
    void SetAlarmMgr(AppFrameBase::TAlarmMgr* alarmMgr) override;
    void SetParent(Rtl::TComponent* parent) override;
    void SetFrameManager(AppFrameBase::TFrameManagerInterface* frameManager) override;
    TFraAlarmMgrUI* Frame() const { return FFrame; }

private:
    AppFrameBase::TAlarmMgr* FAlarmMgr = nullptr;
    TFraAlarmMgrUI* FFrame;
};

enum TFrameViewStyle { fvsNone, fvsNewMessages, fvsConfirmedMessages };

class TFraAlarmMessages : public AppFrameBaseViews::TFraCUIBase {
    TN_CLASS(TFraAlarmMessages, AppFrameBaseViews::TFraCUIBase)
public:
    explicit TFraAlarmMessages(Rtl::TComponent* owner = nullptr);
    ~TFraAlarmMessages() override;
    // The page's style; derived pages choose it.
    virtual TFrameViewStyle PageStyle() const { return fvsNone; }
    // Sets the style the page class chooses (made pages call it once constructed).
    void AfterConstruction() override;

    void SetFrameViewStyle(TFrameViewStyle style);
    TFrameViewStyle FrameViewStyle() const { return FStyle; }
    void HandleBOUpdate(Rtl::TObject* obj, int status);
    void SortItems();
    void actConfirmExecute();
    void lvAlarmClick();
    // Selection of rows (the list view selects several).
    void SelectRow(int row, bool selected);
    void SelectAllRows();
    std::vector<int> SelectedRows();
    const std::vector<TAlarm*>& Alarms() const { return FAlarms; }

    CUIControls::TTntCUIPanel* pnlHeader;
    CUIControls::TTntCUIListView* lvAlarm;
    UiKit::TSplitter* splitter;
    TfraHtmlHelpView* fraHtmlHelp;
    CUIControls::TTntCUIPanel* pnlButtons;
    CUIControls::TTntCUIButton* btnConfirm;
    CXControls::TCXAction* actConfirm;

private:
    void Refresh();
    std::vector<TAlarm*> FAlarms;
    TFrameViewStyle FStyle = fvsNone;
    AppFrameBase::TAlarmMgr* FAlarmMgr = nullptr;
    MediatorKit::TObserverItem* FItem = nullptr;
};

class TFraNewAlarmMessages : public TFraAlarmMessages {
    TN_CLASS(TFraNewAlarmMessages, TFraAlarmMessages)
public:
    using TFraAlarmMessages::TFraAlarmMessages;
    TFrameViewStyle PageStyle() const override { return fvsNewMessages; }
};

class TFraAlarmMessagesHistory : public TFraAlarmMessages {
    TN_CLASS(TFraAlarmMessagesHistory, TFraAlarmMessages)
public:
    using TFraAlarmMessages::TFraAlarmMessages;
    TFrameViewStyle PageStyle() const override { return fvsConfirmedMessages; }
};

} // namespace AppFrameViews
