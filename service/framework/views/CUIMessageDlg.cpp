/*
 * Shows a message in a dialog and returns the modal result of the button that ended it. Both
 * ShowMessage overloads settle the text and type and pass them to IntShowMessage, which creates a
 * dialog for that one call, fills it, lays it out and waits. The form manager shows the dialog
 * when there is one, otherwise the dialog runs modally by itself. Text and buttons have to be set
 * before AlignMsgControls, because it works from their sizes. Default texts and types come from a
 * registry shared by the whole process and used here without a lock.
 */
#include "service/framework/views/CUIMessageDlg.h"

#include "service/framework/base/AlarmMgrUIIF.h"
#include "service/framework/base/FrameManagerInterface.h"

#include "platform/core/Format.h"
#include "platform/rtl/DateTimeFormat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <map>

namespace AppFrameBaseViews {

using namespace CUIControls;
using namespace ServiceDefinitions;

// SetButtons walks this table, so its order is the order on screen from left to right, whatever
// order the caller named the buttons in. The last number is what ShowMessage returns for the
// button.
const std::array<TMsgButtonDef, 11> MsgButtonDefs{{{mbYes, "Yes", 6},
                                                   {mbNo, "No", 7},
                                                   {mbOK, "OK", 1},
                                                   {mbCancel, "Cancel", 2},
                                                   {mbAbort, "Abort", 3},
                                                   {mbRetry, "Retry", 4},
                                                   {mbIgnore, "Ignore", 5},
                                                   {mbAll, "All", 8},
                                                   {mbNoToAll, "No to All", 9},
                                                   {mbYesToAll, "Yes to All", 10},
                                                   {mbHelp, "Help", 0}}};

std::function<void(TDlgCUIMessage&)> TDlgCUIMessage::OnDialogReady;

namespace {

// The registered messages by number as decimal text, for the process's lifetime.
std::map<std::string, std::unique_ptr<TMsgParams>>& Registry() {
    // Being local, the map is created on first use, so messages can be registered even while other
    // units' static objects are still being built.
    static std::map<std::string, std::unique_ptr<TMsgParams>> registry;
    return registry;
}

const char* TypeName(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return "WARNING";
    case mtError: return "ERROR";
    case mtConfirmation: return "CONFIRMATION";
    default: return "INFORMATION";
    }
}

} // namespace

void TMsgIcon::Paint() {
    static const std::array<std::pair<TColor, const char*>, 5> looks{{{UiKit::TColor(0x0000C0FF), "!"},
                                                                      {UiKit::TColor(0x000000C0), "X"},
                                                                      {UiKit::TColor(0x00C06000), "i"},
                                                                      {UiKit::TColor(0x00008000), "?"},
                                                                      {UiKit::TColor(0x00C06000), "i"}}};
    // Kind's numeric value is the index, so the table must follow the order of the enum and have
    // an entry for each value.
    const auto& [color, mark] = looks[static_cast<std::size_t>(Kind)];
    UiKit::TCanvas& c = Canvas();
    c.Brush().SetStyle(UiKit::bsSolid);
    c.Brush().SetColor(color);
    c.Pen().SetColor(color);
    c.RoundRect({0, 0, Width(), Height()}, 12, 12);
    c.Font().SetColor(UiKit::clWhite);
    c.Font().SetSize(16);
    c.Font().SetStyle(UiKit::TFontStyles{UiKit::fsBold});
    c.Brush().SetStyle(UiKit::bsClear);
    // Centres the mark: one measuring 10 x 24 in the 32 x 32 icon starts at 11, 4.
    c.TextOut((Width() - c.TextWidth(mark)) / 2, (Height() - c.TextHeight(mark)) / 2, mark);
}

// Enter, Escape and F1 anywhere in the dialog's window.
class TDlgCUIMessage::TKeyWatch : public QObject {
public:
    // Installed on the application rather than the dialog, so the keys are seen whichever control
    // has the focus.
    explicit TKeyWatch(TDlgCUIMessage* dialog) : FDialog(dialog) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Qt also sends key presses to objects that are not widgets, and other windows have keys
        // of their own; both are left alone.
        if (!w || w->window() != FDialog->Widget()) return false;
        return FDialog->HandleKey(static_cast<QKeyEvent*>(event)->key());
    }

private:
    TDlgCUIMessage* FDialog;
};

TDlgCUIMessage::TDlgCUIMessage(Rtl::TComponent* owner) : TFrmCUIBase(owner) {
    SetName("DlgCUIMessage");
    ImgIcon = Rtl::New<TMsgIcon>(this);
    ImgIcon->SetName("ImgIcon");
    ImgIcon->SetParent(pnlBack);
    ImgIcon->SetBounds(15, 15, 32, 32);
    lblMessage = Rtl::New<TTntCUILabel>(this);
    lblMessage->SetName("lblMessage");
    lblMessage->SetParent(pnlBack);
    lblMessage->GetCUI()->SetColorScheme(csAreaPopup);
    lblMessage->SetLayout(UiKit::tlCenter);
    lblMessage->SetLeft(ImgIcon->Left() + ImgIcon->Width() + 24);
    lblMessage->SetTop(15);
    Widget()->setWindowFlag(Qt::Dialog, true);
    SetStayOnTop(true);
    // Adds the 25 pixels of the caption strip to the height, which leaves the panel its 130.
    SetClientSize(DesignWidth, DesignHeight + CaptionHeight + 2 * CaptionMargin);
}

TDlgCUIMessage::~TDlgCUIMessage() = default;

int TDlgCUIMessage::ShowMessage(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                                Rtl::TDateTime dateTime) {
    return IntShowMessage(TranslateStr(msg), 0, dateTime, dlgType, buttons);
}

// The translated text takes precedence; the registered one is used when the translation comes back
// empty. A number that was not registered is shown as information. The arguments are put in last,
// so placeholders work in either text.
int TDlgCUIMessage::ShowMessage(unsigned msgId, const std::vector<std::string>& args, TMsgDlgButtons buttons,
                                Rtl::TDateTime dateTime) {
    const TMsgParams* params = FindMsgParams(msgId);
    TMsgDlgType type = mtInformation;
    std::string text = TranslateMsg(msgId);
    if (params) {
        type = params->DlgType;
        if (text.empty()) text = params->Text;
    }
    std::vector<Core::TFormatArg> formatArgs(args.begin(), args.end());
    text = Core::Format(text, formatArgs);
    return IntShowMessage(text, msgId, dateTime, type, buttons);
}

void TDlgCUIMessage::RegisterMessages(std::vector<std::unique_ptr<TMsgParams>> params) {
    for (auto& p : params)
        if (p) Registry()[std::to_string(p->MsgId)] = std::move(p);
}

std::unique_ptr<TMsgParams> TDlgCUIMessage::MsgParams(unsigned msgId, const std::string& text, TMsgDlgType dlgType) {
    auto p = std::make_unique<TMsgParams>();
    p->MsgId = msgId;
    p->Text = text;
    p->DlgType = dlgType;
    return p;
}

// The registry keeps ownership: registering the number again or unregistering it frees the object
// behind the returned pointer.
const TMsgParams* TDlgCUIMessage::FindMsgParams(unsigned msgId) {
    const auto it = Registry().find(std::to_string(msgId));
    return it == Registry().end() ? nullptr : it->second.get();
}

void TDlgCUIMessage::UnregisterMessage(unsigned msgId) { Registry().erase(std::to_string(msgId)); }

// A missing service or an empty translation gives the text back unchanged, so a caption without a
// translation still shows something.
std::string TDlgCUIMessage::TranslateStr(const std::string& text) {
    if (TLocalizationServiceIF* service = TLocalizationServiceIF::GetInstance()) {
        std::string translated = service->TranslateString(text);
        if (!translated.empty()) return translated;
    }
    return text;
}

// An empty answer from the service is passed on as it is, since ShowMessage relies on it to fall
// back to the registered text. Without a service the number itself becomes the text.
std::string TDlgCUIMessage::TranslateMsg(unsigned msgId) {
    if (TLocalizationServiceIF* service = TLocalizationServiceIF::GetInstance())
        return service->TranslateMessage(msgId);
    return std::to_string(msgId);
}

int TDlgCUIMessage::IntShowMessage(const std::string& msg, unsigned msgId, Rtl::TDateTime dateTime,
                                   TMsgDlgType dlgType, TMsgDlgButtons buttons) {
    const std::string time = Rtl::FormatDateTime("ddddd tt", dateTime == 0 ? Rtl::Now() : dateTime);
    // The message goes in as an argument, not as part of the pattern. The pattern is translated
    // before it is filled, so a translation must keep the placeholders in the same number and
    // order.
    const std::string text =
        msgId != 0 ? Core::Format(TranslateStr("%s\r\n\r\nReference ID: %s, Date: %s"), {msg, std::to_string(msgId), time})
                   : Core::Format(TranslateStr("%s\r\n\r\nDate: %s"), {msg, time});
    auto dialog = std::make_unique<TDlgCUIMessage>();
    // Kept without the reference and date lines, which belong to the label alone; ShowHelp passes
    // this on.
    dialog->Msg = msg;
    dialog->SetMessageText(text);
    dialog->SetMsgType(dlgType);
    dialog->HelpContext = msgId;
    // Help is offered for numbered messages even if the caller did not ask for it. The set was
    // passed by value, so the caller's copy does not change.
    if (msgId != 0) buttons.Include(mbHelp);
    dialog->SetButtons(buttons);
    dialog->AlignMsgControls();
    AppFrameBase::TFormMgrInterface* formMgr = AppFrameBase::TFormMgrInterface::GetInstance();
    // Declared after the dialog and therefore destroyed before it, so the filter cannot call into
    // a dialog that is gone.
    TKeyWatch keys(dialog.get());
    int result;
    try {
        if (OnDialogReady) OnDialogReady(*dialog);
        if (formMgr) {
            formMgr->ShowForm(dialog.get());
            result = dialog->WaitForModalResult();
        } else {
            result = dialog->ShowModal();
        }
    } catch (...) {
        // Takes the dialog back from the manager before unwinding destroys it.
        if (formMgr) formMgr->HideForm(dialog.get());
        throw;
    }
    if (formMgr) formMgr->HideForm(dialog.get());
    dialog->HideForm();
    return result;
}

void TDlgCUIMessage::SetMessageText(const std::string& text) { lblMessage->SetCaption(text); }

void TDlgCUIMessage::SetMsgType(TMsgDlgType type) {
    FMsgType = type;
    ImgIcon->Kind = type;
    ImgIcon->Invalidate();
    SetCaption(TranslateStr(TypeName(type)));
}

// Can be called again: the old buttons are freed and the set is built anew. An empty set becomes
// OK, so the dialog can be answered.
void TDlgCUIMessage::SetButtons(TMsgDlgButtons buttons) {
    if (buttons.Empty()) buttons.Include(mbOK);
    FButtons = buttons;
    for (auto& [id, button] : FButtonList) button->Free();
    FButtonList.clear();
    // Yes and No give Yes for Enter and No for Escape; OK alone serves both. With Abort and Ignore
    // neither choice is in the set, so both pointers stay null and the keys do nothing here.
    const TMsgDlgBtn defaultBtn = buttons.Contains(mbOK) ? mbOK : buttons.Contains(mbYes) ? mbYes : mbRetry;
    const TMsgDlgBtn cancelBtn = buttons.Contains(mbCancel) ? mbCancel : buttons.Contains(mbNo) ? mbNo : mbOK;
    int x = ButtonLeft;
    // The old pointers refer to buttons freed above and must not survive if the new set has no
    // match.
    FDefault = FCancel = nullptr;
    for (const TMsgButtonDef& def : MsgButtonDefs) {
        if (!buttons.Contains(def.Button)) continue;
        auto* b = Rtl::New<TTntCUIButton>(this);
        b->SetParent(pnlBack);
        b->SetCaption(TranslateStr(def.Caption));
        b->SetBounds(x, pnlBack->Height() - ButtonBottom, ButtonWidth, ButtonHeight);
        b->SetModalResult(def.ModalResult);
        b->SetButtonIndicator(def.ModalResult ? biClose : biNone);
        // A result of 0 would not end the wait, so Help gets a handler that opens the help and
        // leaves the dialog open.
        if (def.ModalResult)
            b->OnClick = [this, result = def.ModalResult](Rtl::TObject*) { SetModalResult(result); };
        else
            b->OnClick = [this](Rtl::TObject*) { ShowHelp(); };
        if (def.Button == defaultBtn) {
            FDefault = b;
            b->SetDefault(true);
        }
        if (def.Button == cancelBtn) {
            FCancel = b;
            b->SetCancel(true);
        }
        FButtonList.emplace_back(def.Button, b);
        x += ButtonStep;
    }
    // x is one step past the last button, so 8 more leaves 16 pixels to its right. Yes and No: 15
    // + 2 * 98 + 8 = 219, with the last button ending at 203.
    FTotalButtonWidth = x + 8;
    if (FDefault) SetActiveControl(FDefault);
}

TTntCUIButton* TDlgCUIMessage::Button(TMsgDlgBtn button) const {
    for (const auto& [id, b] : FButtonList)
        if (id == button) return b;
    return nullptr;
}

// The taller of icon and label keeps its top and sets the height, and the other is centred on it.
// A label of 200 x 60 at top 15 gives a panel height of 149 and moves the icon to 29. Its right
// edge, 71 + 200 + 16 = 287, fits in 300, so the width stays; the width can grow here but not
// shrink.
void TDlgCUIMessage::AlignMsgControls() {
    const int strip = CaptionHeight + 2 * CaptionMargin;
    UiKit::TControl* taller = ImgIcon->Height() >= lblMessage->Height() ? static_cast<UiKit::TControl*>(ImgIcon)
                                                                       : lblMessage;
    UiKit::TControl* smaller = taller == ImgIcon ? static_cast<UiKit::TControl*>(lblMessage) : ImgIcon;
    int clientWidth = pnlBack->Width();
    const int clientHeight = taller->Height() + taller->Top() + 74;
    smaller->SetTop(taller->Top() + (taller->Height() - smaller->Height()) / 2);
    lblMessage->SetLeft(ImgIcon->Left() + ImgIcon->Width() + 24);
    const int labelRight = lblMessage->Left() + lblMessage->Width();
    if (clientWidth < labelRight + 16) clientWidth = labelRight + 16;
    if (FTotalButtonWidth >= clientWidth) clientWidth = FTotalButtonWidth;
    SetClientSize(clientWidth, clientHeight + strip);
    // Centres the row: 219 in a width of 300 shifts it by 40, so the buttons start at 55 and 153.
    const int shift = FTotalButtonWidth < clientWidth ? (clientWidth - FTotalButtonWidth) / 2 : 0;
    int x = ButtonLeft;
    for (auto& [id, b] : FButtonList) {
        // The panel's height is read after the resize, so the buttons sit at the new bottom edge.
        b->SetBounds(x + shift, pnlBack->Height() - ButtonBottom, ButtonWidth, ButtonHeight);
        x += ButtonStep;
    }
}

// Returns true when the key is used up, which makes the key watch stop it. F1 counts as used even
// without a help system; Enter or Escape without a matching button goes on to the focused control.
bool TDlgCUIMessage::HandleKey(int qtKey) {
    TTntCUIButton* target = nullptr;
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        target = FDefault;
    else if (qtKey == Qt::Key_Escape)
        target = FCancel;
    else if (qtKey == Qt::Key_F1) {
        ShowHelp();
        return true;
    }
    if (!target) return false;
    target->Click();
    return true;
}

void TDlgCUIMessage::ShowHelp() {
    AppFrameBase::THelpSystemIF* help = AppFrameBase::THelpSystemIF::GetInstance();
    if (!help) return;
    // The number is padded to eight digits, so message 42 asks for 00000042. The last argument is
    // the dialog's lower edge.
    help->ShowMessageHelp(Core::Format("%.8d", {static_cast<int>(HelpContext)}), Msg, Top() + Height());
}

void TDlgCUIMessage::HideForm() {
    if (AppFrameBase::THelpSystemIF* help = AppFrameBase::THelpSystemIF::GetInstance()) help->CloseHelp();
    TFrmCUIBase::HideForm();
}

} // namespace AppFrameBaseViews
