/*
 * Shows alarms in list views and keeps them current. An update travels from one of the alarm
 * manager's subjects through an observer item in a shared mediator to HandleBOUpdate, where status
 * 1 adds an alarm and status 2 removes one; the vector is then sorted as needed and the rows are
 * filled anew. The mediators must exist before an item is added, so both the strip and the pages
 * call InitMediatingView first. Row i of a list stands for element i of FAlarms, and the selection
 * code relies on that.
 */
#include "service/framework/views/alarms/AlarmViews.h"

#include "platform/core/Format.h"
#include "platform/rtl/Packages.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>

#include <algorithm>

namespace AppFrameViews {

using namespace CUIControls;
using MediatorKit::TModelGUIMediator;
using MediatorKit::TUpdateWithStatusEvent;

namespace {

const Rtl::TClassRegistrar AlarmMgrUIClass(TAlarmMgrUI::StaticClass());
const Rtl::TClassRegistrar NewMessagesClass(TFraNewAlarmMessages::StaticClass());
const Rtl::TClassRegistrar HistoryClass(TFraAlarmMessagesHistory::StaticClass());
// Ties the registration of both page classes to the life of one static object: registered when it
// is constructed, unregistered when it is destroyed.
struct TPageRegistration {
    TPageRegistration() {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TFraNewAlarmMessages>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TFraAlarmMessagesHistory>());
    }
    ~TPageRegistration() {
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TFraNewAlarmMessages>());
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TFraAlarmMessagesHistory>());
    }
} PageRegistration;

// Both are null until InitMediatingView has run, and so are the results of the two getters. The
// strip and the pages share them, so each view adds its own item and removes only that one.
TModelGUIMediator* gNewAlarms = nullptr;
TModelGUIMediator* gConfirmedAlarms = nullptr;

// Null when the list's widget is not a tree widget; callers test for it before they use Qt
// features directly.
QTreeWidget* Tree(UiKit::TListView* list) { return qobject_cast<QTreeWidget*>(list->Widget()); }

// The severity icons: red, yellow and blue squares.
QIcon SeverityIcon(ServiceDefinitions::TSeverity severity) {
    static const QColor colors[] = {QColor(204, 0, 0), QColor(230, 180, 0), QColor(0, 80, 175)};
    // A value outside the table takes the nearest colour: 5 becomes index 2, blue.
    const int index = std::clamp(static_cast<int>(severity), 0, 2);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(colors[index]);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(2, 2, 12, 12, 3, 3);
    return QIcon(pixmap);
}

// The first column is one pixel wide and stays empty, so the time starts in column 1. Four widths
// mean the strip, whose last column stretches to fill the list; the pages pass five and keep them
// fixed so that they stay in line with the separate header panels.
void SetUpList(TTntCUIListView* list, std::initializer_list<int> widths) {
    list->SetViewStyle(UiKit::vsReport);
    list->SetShowColumnHeaders(false);
    list->SetReadOnly(true);
    list->SetRowSelect(true);
    for (int w : widths) list->AddColumn("", w);
    if (QTreeWidget* tree = Tree(list)) {
        tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tree->header()->setStretchLastSection(widths.size() == 4);
    }
}

// Skips null entries. The cast is unchecked, so the list must hold nothing but alarms and nulls.
std::vector<TAlarm*> ListOf(Rtl::TList* list) {
    std::vector<TAlarm*> alarms;
    for (int i = 0; i < list->Count(); ++i)
        if (auto* alarm = static_cast<TAlarm*>(list->Items(i))) alarms.push_back(alarm);
    return alarms;
}

// The stable sort keeps alarms with equal time stamps in their present order, so one just appended
// comes after those with the same time.
void NewestFirst(std::vector<TAlarm*>& alarms) {
    std::stable_sort(alarms.begin(), alarms.end(), [](TAlarm* a, TAlarm* b) { return a->TimeStamp > b->TimeStamp; });
}

} // namespace

// The argument is not used. Testing gNewAlarms alone is enough, because both pointers are set in
// the same call.
void InitMediatingView(AppFrameBase::TAlarmMgr*) {
    if (gNewAlarms) return;
    gNewAlarms = Rtl::New<TModelGUIMediator>(nullptr);
    gConfirmedAlarms = Rtl::New<TModelGUIMediator>(nullptr);
}

TModelGUIMediator* GetNewAlarmsMediator() { return gNewAlarms; }

TModelGUIMediator* GetConfirmedAlarmMediator() { return gConfirmedAlarms; }

// Rebuilds the rows from the start, which keeps row numbers equal to positions in the vector. A
// count above the number of alarms is cut: with count 4 and two alarms, two rows appear. Five
// columns add the operator column, which is left blank.
void FillAlarmRows(UiKit::TListView* list, const std::vector<TAlarm*>& alarms, std::size_t count, int columns) {
    list->Clear();
    QTreeWidget* tree = Tree(list);
    for (std::size_t i = 0; i < std::min(count, alarms.size()); ++i) {
        const TAlarm* alarm = alarms[i];
        const int row = list->AddItem("");
        list->SetSubItem(row, 1, Rtl::DateTimeToStr(alarm->TimeStamp));
        // The text stays empty; this column carries the severity icon set below.
        list->SetSubItem(row, 2, "");
        list->SetSubItem(row, 3, alarm->Text);
        if (columns > 4) list->SetSubItem(row, 4, "");
        if (tree && tree->topLevelItem(row)) tree->topLevelItem(row)->setIcon(2, SeverityIcon(alarm->Severity));
    }
}

// ---- The strip

TFraAlarmMgrUI::TFraAlarmMgrUI(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    SetName("FraAlarmMgrUI");
    SetHeight(75);
    SetAlign(UiKit::alBottom);
    actAlarm = Rtl::New<CXControls::TCXAction>(this);
    actAlarm->SetName("actAlarm");
    actAlarm->Caption = "Alarm";
    // The frame manager is tested at each click, since it is null until SetFrameManager hands one
    // over.
    actAlarm->OnExecute = [this](Rtl::TObject*) {
        if (FrameManager) FrameManager->FindTabs("PageMessage/tabNewMessages", this);
    };
    btnAlarm = Rtl::New<TTntCUIButton>(this);
    btnAlarm->SetName("btnAlarm");
    btnAlarm->SetParent(this);
    btnAlarm->SetLayout(UiKit::blGlyphTop);
    btnAlarm->SetButtonType(btAlarm);
    btnAlarm->SetBounds(4, 4, 68, 68);
    btnAlarm->GetCUI()->SetColorScheme(csCondNormal);
    btnAlarm->SetAction(actAlarm);
    lvAlarm = Rtl::New<TTntCUIListView>(this);
    lvAlarm->SetName("lvAlarm");
    lvAlarm->SetParent(this);
    lvAlarm->SetBounds(80, 4, 600, 68);
    SetUpList(lvAlarm, {1, 162, 19, 400});
    // A double click runs the same action as the button, so both open the same page.
    lvAlarm->OnDblClick = [this](Rtl::TObject*) { actAlarm->Execute(); };
    if (QTreeWidget* tree = Tree(lvAlarm)) tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The item is detached from the subject before it is deleted from the mediator. The mediator
// outlives the strip, so without this it would go on calling a destroyed frame.
TFraAlarmMgrUI::~TFraAlarmMgrUI() {
    if (FItem) {
        AppFrameBase::SubjectNewAlarmInstance()->Detach(FItem);
        if (TModelGUIMediator* m = GetNewAlarmsMediator()) m->Observers()->Delete(m->Observers()->IndexOf(FItem));
    }
}

// May be called again: once an item exists nothing more is attached, so each notification arrives
// once.
void TFraAlarmMgrUI::Observe() {
    InitMediatingView(nullptr);
    if (FItem) return;
    FItem = GetNewAlarmsMediator()->Observers()->Add();
    FItem->OnObjectWithStatusUpdate = TUpdateWithStatusEvent::Bind<&TFraAlarmMgrUI::HandleBOUpdate>(this);
    AppFrameBase::SubjectNewAlarmInstance()->Attach(FItem);
}

void TFraAlarmMgrUI::Resized() {
    UiKit::TFrame::Resized();
    // A resize can come before the constructor has made the list.
    if (!lvAlarm) return;
    // Keeps 90 pixels free at the right. With the list at 80, a strip 1000 wide gives it 1000 - 80
    // - 90 = 830; when nothing is left the old width stays.
    const int width = Width() - lvAlarm->Left() - 90;
    if (width > 0) lvAlarm->SetWidth(width);
}

// Replaces the whole vector, then calls HandleBOUpdate with a null object, which changes no alarm
// and only redraws the rows and the button.
void TFraAlarmMgrUI::SetItems(Rtl::TList* list) {
    FAlarms = ListOf(list);
    SortItems();
    HandleBOUpdate(nullptr, 0);
}

void TFraAlarmMgrUI::SortItems() { NewestFirst(FAlarms); }

// A null object means redraw only, and an object that is not an alarm is ignored. Adding is
// skipped for an alarm already held, because the list given to SetItems may contain it. FAlarms
// keeps more than the rows shown: with six alarms, removing one of the first four moves the fifth
// up into the fourth row.
void TFraAlarmMgrUI::HandleBOUpdate(Rtl::TObject* obj, int status) {
    if (auto* alarm = dynamic_cast<TAlarm*>(obj)) {
        const auto it = std::find(FAlarms.begin(), FAlarms.end(), alarm);
        if (status == 1 && it == FAlarms.end()) {
            FAlarms.push_back(alarm);
            SortItems();
        } else if (status == 2 && it != FAlarms.end()) {
            FAlarms.erase(it);
        }
    } else if (obj) {
        return;
    }
    FRowsShown = static_cast<int>(std::min(FAlarms.size(), ShownRows));
    FillAlarmRows(lvAlarm, FAlarms, ShownRows, 4);
    UpdateButtonColor();
}

// Reads FRowsShown, so it must run after that count is updated. The button is repainted only when
// its scheme really changes.
void TFraAlarmMgrUI::UpdateButtonColor() {
    const TColorScheme scheme = FRowsShown > 0 ? csCondAlarm : csCondNormal;
    if (btnAlarm->GetCUI()->ColorScheme() != scheme) {
        btnAlarm->GetCUI()->SetColorScheme(scheme);
        btnAlarm->Invalidate();
    }
}

// The frame is made without an owner, so this object has to free it.
TAlarmMgrUI::TAlarmMgrUI() : FFrame(Rtl::New<TFraAlarmMgrUI>(nullptr)) {}

TAlarmMgrUI::~TAlarmMgrUI() { FFrame->Free(); }

// A null manager leaves the present one in place. Observing starts before the list is fetched, so
// an alarm raised between the two steps still brings an update, and HandleBOUpdate does not add it
// twice.
void TAlarmMgrUI::SetAlarmMgr(AppFrameBase::TAlarmMgr* alarmMgr) {
    if (!alarmMgr) return;
    FAlarmMgr = alarmMgr;
    InitMediatingView(alarmMgr);
    FFrame->Observe();
    Rtl::TList list;
    alarmMgr->GetNewAlarmList(&list);
    FFrame->SetItems(&list);
}

// A parent that is not a windowed control is ignored, and the frame stays where it was.
void TAlarmMgrUI::SetParent(Rtl::TComponent* parent) {
    if (auto* control = dynamic_cast<UiKit::TWinControl*>(parent)) {
        FFrame->SetParent(control);
        FFrame->SetAlign(UiKit::alBottom);
    }
}

void TAlarmMgrUI::SetFrameManager(AppFrameBase::TFrameManagerInterface* frameManager) {
    FFrame->FrameManager = frameManager;
}

// ---- The message pages

TFraAlarmMessages::TFraAlarmMessages(Rtl::TComponent* owner) : AppFrameBaseViews::TFraCUIBase(owner) {
    pnlHeader = Rtl::New<TTntCUIPanel>(this);
    pnlHeader->SetParent(pnlBack);
    pnlHeader->SetAlign(UiKit::alTop);
    pnlHeader->SetHeight(22);
    pnlHeader->SetBevelOuter(bvNone);
    // The panels stand in for the list's hidden column headers. Their left edges are 0, 162, 182
    // and 795, which fit the list's columns below: 1 + 162 + 19 = 182 starts the message and 182 +
    // 613 = 795 the operator.
    int left = 0;
    for (const auto& [caption, width] : {std::pair<const char*, int>{" Date / Time", 162}, {"", 20},
                                         {" Message", 613}, {" Operator", 116}}) {
        auto* header = Rtl::New<TTntCUIPanel>(this);
        header->SetParent(pnlHeader);
        header->SetBounds(left, 0, width, 22);
        header->SetAlignment(UiKit::taLeftJustify);
        header->SetCaption(caption);
        left += width;
    }
    pnlButtons = Rtl::New<TTntCUIPanel>(this);
    pnlButtons->SetName("pnlButtons");
    pnlButtons->SetParent(pnlBack);
    pnlButtons->SetAlign(UiKit::alBottom);
    pnlButtons->SetHeight(56);
    pnlButtons->SetBevelOuter(bvNone);
    actConfirm = Rtl::New<CXControls::TCXAction>(this);
    actConfirm->SetName("actConfirm");
    actConfirm->Caption = "Confirm";
    actConfirm->SetActEnabled(false);
    actConfirm->OnExecute = [this](Rtl::TObject*) { actConfirmExecute(); };
    // The enabled state is worked out anew at each action update, so it follows the selection
    // without any call from the selection code.
    actConfirm->OnUpdate = [this](Rtl::TObject*) { actConfirm->SetActEnabled(!SelectedRows().empty()); };
    btnConfirm = Rtl::New<TTntCUIButton>(this);
    btnConfirm->SetName("btnConfirm");
    btnConfirm->SetParent(pnlButtons);
    btnConfirm->SetBounds(8, 8, 120, 40);
    btnConfirm->SetButtonType(btYes);
    btnConfirm->SetAction(actConfirm);
    fraHtmlHelp = Rtl::New<TfraHtmlHelpView>(this);
    fraHtmlHelp->SetName("fraHtmlHelp");
    fraHtmlHelp->SetParent(pnlBack);
    fraHtmlHelp->SetHeight(268);
    fraHtmlHelp->SetAlign(UiKit::alBottom);
    splitter = Rtl::New<UiKit::TSplitter>(this);
    splitter->SetParent(pnlBack);
    splitter->SetAlign(UiKit::alBottom);
    lvAlarm = Rtl::New<TTntCUIListView>(this);
    lvAlarm->SetName("lvAlarm");
    lvAlarm->SetParent(pnlBack);
    lvAlarm->SetAlign(UiKit::alClient);
    SetUpList(lvAlarm, {1, 162, 19, 613, 86});
    // Several rows can be selected and confirmed in one go.
    if (QTreeWidget* tree = Tree(lvAlarm)) tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvAlarm->OnClick = [this](Rtl::TObject*) { lvAlarmClick(); };
    // The manager may be null, so later uses test it.
    FAlarmMgr = AppFrameBase::TAlarmMgr::GetInstance();
}

// FStyle tells which subject and mediator hold the item. SetFrameViewStyle refuses a change once
// an item exists, so the pair chosen here is the one it was attached to.
TFraAlarmMessages::~TFraAlarmMessages() {
    if (FItem) {
        MediatorKit::TSubject* subject =
            FStyle == fvsNewMessages ? AppFrameBase::SubjectNewAlarmInstance() : AppFrameBase::SubjectConfirmedAlarms();
        subject->Detach(FItem);
        TModelGUIMediator* m = FStyle == fvsNewMessages ? GetNewAlarmsMediator() : GetConfirmedAlarmMediator();
        m->Observers()->Delete(m->Observers()->IndexOf(FItem));
    }
}

// The style is set here and not in the constructor, because a virtual call made there would reach
// this class's PageStyle, giving fvsNone, and not the derived page's.
void TFraAlarmMessages::AfterConstruction() {
    AppFrameBaseViews::TFraCUIBase::AfterConstruction();
    SetFrameViewStyle(PageStyle());
}

void TFraAlarmMessages::SetFrameViewStyle(TFrameViewStyle style) {
    // The style can be chosen once: after an item is attached, later calls do nothing. Asking for
    // fvsNone on a new page also ends here.
    if (style == FStyle || FItem) return;
    FStyle = style;
    InitMediatingView(FAlarmMgr);
    Rtl::TList list;
    if (style == fvsNewMessages) {
        FItem = GetNewAlarmsMediator()->Observers()->Add();
        FItem->OnObjectWithStatusUpdate = TUpdateWithStatusEvent::Bind<&TFraAlarmMessages::HandleBOUpdate>(this);
        AppFrameBase::SubjectNewAlarmInstance()->Attach(FItem);
        if (FAlarmMgr) FAlarmMgr->GetNewAlarmList(&list);
    } else if (style == fvsConfirmedMessages) {
        // Alarms on the history page are already confirmed, so the button and its panel go away.
        actConfirm->Visible = false;
        pnlButtons->SetVisible(false);
        FItem = GetConfirmedAlarmMediator()->Observers()->Add();
        FItem->OnObjectWithStatusUpdate = TUpdateWithStatusEvent::Bind<&TFraAlarmMessages::HandleBOUpdate>(this);
        AppFrameBase::SubjectConfirmedAlarms()->Attach(FItem);
        if (FAlarmMgr) FAlarmMgr->GetConfirmedAlarmList(&list);
    }
    FAlarms = ListOf(&list);
    SortItems();
    Refresh();
}

// The history runs from oldest to newest and the other pages the other way round: stamps 3, 1, 2
// become 1, 2, 3 in the history and 3, 2, 1 among the new messages.
void TFraAlarmMessages::SortItems() {
    if (FStyle == fvsConfirmedMessages)
        std::stable_sort(FAlarms.begin(), FAlarms.end(),
                         [](TAlarm* a, TAlarm* b) { return a->TimeStamp < b->TimeStamp; });
    else
        NewestFirst(FAlarms);
}

void TFraAlarmMessages::Refresh() { FillAlarmRows(lvAlarm, FAlarms, FAlarms.size(), 5); }

// Unlike the strip, a null object does not redraw here. A status other than 1 or 2 leaves the
// vector alone and fills the rows again.
void TFraAlarmMessages::HandleBOUpdate(Rtl::TObject* obj, int status) {
    auto* alarm = dynamic_cast<TAlarm*>(obj);
    if (!alarm) return;
    if (status == 1) {
        FAlarms.push_back(alarm);
        SortItems();
    } else if (status == 2) {
        const auto it = std::find(FAlarms.begin(), FAlarms.end(), alarm);
        if (it != FAlarms.end()) FAlarms.erase(it);
    }
    Refresh();
}

// A row out of range has no item and is ignored.
void TFraAlarmMessages::SelectRow(int row, bool selected) {
    if (QTreeWidget* tree = Tree(lvAlarm))
        if (QTreeWidgetItem* item = tree->topLevelItem(row)) item->setSelected(selected);
}

void TFraAlarmMessages::SelectAllRows() {
    if (QTreeWidget* tree = Tree(lvAlarm)) tree->selectAll();
}

// Walks from top to bottom, so the result is in rising order and its first element is the topmost
// selected row, not the one clicked last.
std::vector<int> TFraAlarmMessages::SelectedRows() {
    std::vector<int> rows;
    if (QTreeWidget* tree = Tree(lvAlarm))
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

// The help is cleared first, so an empty selection leaves an empty pane. With several rows
// selected the topmost one is shown.
void TFraAlarmMessages::lvAlarmClick() {
    fraHtmlHelp->Clear();
    const std::vector<int> rows = SelectedRows();
    if (rows.empty() || rows.front() >= static_cast<int>(FAlarms.size())) return;
    const TAlarm* alarm = FAlarms[static_cast<std::size_t>(rows.front())];
    // The number is padded to eight digits to form the topic id: 123 becomes 00000123. This call
    // only starts the display timer, so the details added after it are still part of the page.
    fraHtmlHelp->HtmlHelp(Rtl::ProgramFolder() + "/Message.htm", Core::Format("%.8d", {static_cast<int>(alarm->Number)}),
                          "", alarm->Text, alarm->Severity);
    fraHtmlHelp->AddDetailInfo(alarm->AdditionalText, true);
}

void TFraAlarmMessages::actConfirmExecute() {
    UiKit::TBusyCursor busy;
    actConfirm->SetActEnabled(false);
    fraHtmlHelp->Clear();
    std::vector<TAlarm*> selected;
    // The alarms are collected before the first one is confirmed, since confirming can bring an
    // update that removes an entry and shifts the rest. With rows 0 and 1 selected, the second
    // alarm would by then stand at index 0.
    for (int row : SelectedRows())
        if (row < static_cast<int>(FAlarms.size())) selected.push_back(FAlarms[static_cast<std::size_t>(row)]);
    if (FAlarmMgr)
        for (TAlarm* alarm : selected) FAlarmMgr->ConfirmAlarm(alarm);
    if (QTreeWidget* tree = Tree(lvAlarm)) tree->clearSelection();
}

} // namespace AppFrameViews
