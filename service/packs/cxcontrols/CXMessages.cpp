#include "service/packs/cxcontrols/CXMessages.h"

#include "service/packs/cxcontrols/CXSysUtils.h"
#include "service/packs/cxcontrols/StringManipulation.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Forms.h"
#include "platform/ui/uikit/Canvas.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>

using namespace UiKit;

namespace CXControls {

TCXShowMessageHelp OnCXShowMessageHelp;
TCXUpdateMessageHelp OnCXUpdateMessageHelp;
TCXCloseMessageHelp OnCXCloseMessageHelp;

const char* const RSCXMsgConfirmation = "Confirmation";
const char* const RSCXMsgInformation = "Information";
const char* const RSCXMsgWarning = "Warning";
const char* const RSCXMsgError = "Error";

namespace {

const char* const cReferenceID = "Reference ID:";
const char* const cDate = "Date:";

TForm* gHelpViewer = nullptr;

// Measures text as the form draws it: on a canvas of the form's font.
class TMeasure {
public:
    explicit TMeasure(const TFont& font) : FImage(1, 1, QImage::Format_ARGB32_Premultiplied), FPainter(&FImage) {
        FCanvas.Begin(&FPainter);
        FCanvas.Font().Assign(const_cast<TFont*>(&font));
    }
    ~TMeasure() { FCanvas.End(); }
    TEdges Rect(const std::string& text, int width, unsigned flags) {
        TEdges r{0, 0, width, 0};
        FCanvas.DrawText(text, r, DT_CALCRECT | flags);
        if (!(flags & DT_SINGLELINE)) r.Right = r.Left + std::min(width, WidestLine(text));
        return r;
    }
    int WidestLine(const std::string& text) {
        int widest = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find('\n', start);
            widest = std::max(widest, FCanvas.TextWidth(text.substr(start, end - start)));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return widest;
    }

private:
    QImage FImage;
    QPainter FPainter;
    TCanvas FCanvas;
};

QRect ScreenGeometry() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// The form's activation reaches FormActivate, the title bar's help (a help request over the form) FormHelp.
class TActivationFilter : public QObject {
public:
    TActivationFilter(QObject* parent, TCXMessageForm* form) : QObject(parent), FForm(form) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) FForm->FormActivate();
        if (event->type() == QEvent::WhatsThis) {
            bool callHelp = true;
            return FForm->FormHelp(0, cMessageHelpSentinel, callHelp);
        }
        return false;
    }

private:
    TCXMessageForm* FForm;
};

// A form closed on its own frees itself once its close has been handled.
void FreeLater(TCXMessageForm* form) {
    QTimer::singleShot(0, [form] { form->Free(); });
}

} // namespace

// ---- Static text and type image

void TCXStaticText::Paint() {
    TCanvas& c = Canvas();
    if (TextFont) c.Font().Assign(TextFont);
    c.Brush().SetStyle(bsClear);
    TEdges r = ClientEdges();
    c.DrawText(Caption(), r, DT_EXPANDTABS | DT_WORDBREAK);
}

TCXTypeImage::TCXTypeImage(Rtl::TComponent* owner) : TGraphicControl(owner), FPicture(Rtl::New<TBitmap>()) {}

TCXTypeImage::~TCXTypeImage() { Rtl::FreeAndNil(FPicture); }

bool TCXTypeImage::LoadFromResource(const std::string& name) {
    const QImage image(QString::fromStdString(":/cxcontrols/" + name + ".bmp"));
    if (image.isNull()) return false;
    FPicture->SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            FPicture->SetPixel(x, y, static_cast<TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16)));
        }
    SetBounds(Left(), Top(), image.width(), image.height());
    return true;
}

void TCXTypeImage::Paint() {
    if (FPicture->Empty()) return;
    // Transparent: the bottom-left colour is left out.
    const TColor transparent = FPicture->Pixel(0, FPicture->Height() - 1);
    for (int y = 0; y < FPicture->Height(); ++y)
        for (int x = 0; x < FPicture->Width(); ++x)
            if (FPicture->Pixel(x, y) != transparent) Canvas().SetPixel(x, y, FPicture->Pixel(x, y));
}

// ---- The form

TCXMessageForm::TCXMessageForm(Rtl::TComponent* owner, const std::string& caption, TCorvexMessageType msgType,
                               int msgID, int helpContext, const std::string& iconName, TCXMessageEvent onMessage,
                               TPopupMenu* menu)
    : TCXModalForm(owner), MsgID(msgID), OnMessage(std::move(onMessage)), FMsgType(msgType), FMenu(menu),
      FFont(Rtl::New<TFont>()) {
    HelpContext = helpContext;
    QWidget* w = Widget();
    Qt::WindowFlags flags = Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (helpContext != 0) flags |= Qt::WindowContextHelpButtonHint;
    std::string title = caption;
    if (menu) {
        // A single, fixed border; the box's own icon.
        FIconName = QImage(QString::fromStdString(":/cxcontrols/" + iconName + ".ico")).isNull() ? "MAINICON" : iconName;
    } else {
        flags |= Qt::Dialog;
        title += "  ";
    }
    w->setWindowFlags(flags);
    SetCaption(title);
    w->setWindowTitle(QString::fromStdString(title));
    w->installEventFilter(new TActivationFilter(w, this));

    FWindowMenu = Rtl::New<TPopupMenu>(this);
    if (menu) {
        for (int i = 0; i < menu->Count(); ++i) {
            const TMenuItem& item = menu->Items(i);
            const int index = FWindowMenu->Add(item.Caption == "-" ? "-" : item.Caption, [this, i](Rtl::TObject*) {
                // The item's own handler answers, with the box as sender; nothing else does.
                if (FMenu && i < FMenu->Count() && FMenu->Items(i).OnClick) FMenu->Items(i).OnClick(this);
            });
            FWindowMenu->Items(index).Enabled = item.Enabled;
            FWindowMenu->Items(index).Checked = item.Checked;
        }
        if (menu->Count() > 0) FWindowMenu->Add("-");
    }
    FWindowMenu->Add("&Close", [this](Rtl::TObject*) { Close(); });
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w, &QWidget::customContextMenuRequested, w,
                     [this](const QPoint& p) { FWindowMenu->Popup(this, p.x(), p.y()); });
    CXMessageHandler().RegisterForm(this);
}

TCXMessageForm::~TCXMessageForm() {
    if (!FClosedOnce) CXMessageHandler().UnregisterForm(this);
    Rtl::FreeAndNil(FFont);
}

TCXButton* TCXMessageForm::DefaultButton() const {
    for (TCXButton* b : FButtons)
        if (b->Default()) return b;
    return nullptr;
}

TCXButton* TCXMessageForm::CancelButton() const {
    for (TCXButton* b : FButtons)
        if (b->Cancel()) return b;
    return nullptr;
}

void TCXMessageForm::ButtonClick(Rtl::TObject* sender) {
    if (!OnMessage) return;
    auto* button = dynamic_cast<TCXButton*>(sender);
    try {
        OnMessage(this, MsgID, button ? button->ModalResult() : 0);
    } catch (...) {
    }
    FButtonClicked = true;
    Close();
}

void TCXMessageForm::HelpButtonClick(Rtl::TObject*) { ShowMessageHelp(); }

void TCXMessageForm::ShowMessageHelp() {
    if (OnCXShowMessageHelp) OnCXShowMessageHelp(this, HelpTopic, DisplayText, Top() + Height());
}

bool TCXMessageForm::FormHelp(std::uint16_t, std::intptr_t data, bool& callHelp) {
    callHelp = false;
    HelpContext = cMessageHelpSentinel;
    if (data == cMessageHelpSentinel) ShowMessageHelp();
    return true;
}

void TCXMessageForm::FormActivate() {
    if (OnCXCloseMessageHelp) OnCXCloseMessageHelp(this);
}

void TCXMessageForm::DoClose() {
    TCXModalForm::DoClose();
    if (FClosedOnce) return;
    FClosedOnce = true;
    if (!FButtonClicked && OnMessage) {
        try {
            OnMessage(this, MsgID, mrCancel);
        } catch (...) {
        }
    }
    CXMessageHandler().UnregisterForm(this);
    if (FreeOnClose) FreeLater(this);
}

// ---- Building and showing

TCorvexMessageType MessageTypeFromName(const std::string& typeName) {
    if (typeName == "ERROR") return amtError;
    if (typeName == "CONFIRMATION") return amtConfirmation;
    if (typeName == "WARNING") return amtWarning;
    if (typeName == "INFORMATION") return amtInformation;
    return amtNotDef;
}

std::string ReferenceLine(const std::string& helpTopic, Rtl::TDateTime dateTime) {
    const std::string date = dateTime > 0 ? Rtl::FormatDateTime("c", dateTime) : std::string();
    if (helpTopic.empty()) return dateTime > 0 ? std::string(cDate) + date : std::string();
    std::string line = std::string(cReferenceID) + " " + helpTopic;
    if (dateTime > 0) line += ",   " + std::string(cDate) + " " + date;
    return line;
}

int ButtonRowLeft(int clientWidth, int buttons) {
    const int row = buttons > 0 ? 75 * buttons + 8 * (buttons - 1) : 0;
    return (clientWidth - row) / 2;
}

TCXMessageForm* CreateCXMessageDialog(const std::string& caption, const std::string& text,
                                      const std::string& helpTopic, Rtl::TDateTime dateTime, int msgID,
                                      const std::string& typeName, TCXMsgDlgButtons buttons,
                                      TCXBtnKind defaultButton, int helpContext, const std::string& iconName,
                                      TCXMessageEvent onMessage, TPopupMenu* menu, TControl* control) {
    auto* form = Rtl::New<TCXMessageForm>(nullptr, caption, MessageTypeFromName(typeName), msgID, helpContext,
                                          iconName, std::move(onMessage), menu);
    form->DisplayText = text;
    form->HelpTopic = helpTopic;
    TFont* font = form->FFont;
    TMeasure measure(*font);
    const std::string reference = ReferenceLine(helpTopic, dateTime);
    int clientWidth = 0, clientHeight = 0;
    const auto grow = [&clientWidth](const TRect& r) { clientWidth = std::max(clientWidth, r.Left + r.Width + 12); };

    if (!typeName.empty()) {
        auto* image = Rtl::New<TCXTypeImage>(form);
        image->SetBounds(12, 8, 0, 0);
        if (image->LoadFromResource(typeName)) {
            image->SetParent(form);
            form->FImage = image;
        } else {
            image->Free();
        }
    }
    const int wrap = ScreenGeometry().width() / 2;
    const int labelLeft = form->FImage ? form->FImage->Width() + 22 : 12;
    TRect label{labelLeft, 8, 0, 0};
    if (!text.empty()) {
        const TEdges r = measure.Rect(text, wrap, DT_EXPANDTABS | DT_WORDBREAK);
        label.Width = r.Width();
        label.Height = r.Height();
        auto* l = Rtl::New<TCXStaticText>(form);
        l->TextFont = font;
        l->SetCaption(text);
        l->SetParent(form);
        l->SetBounds(label.Left, label.Top, label.Width, label.Height);
        form->FMessageLabel = l;
        grow(label);
    }
    TRect placed{};
    if (control) {
        control->SetParent(form);
        control->SetBounds(label.Left, label.Top + label.Height + 8, control->Width(), control->Height());
        placed = control->BoundsRect();
        grow(placed);
    }
    TRect ref{};
    if (!reference.empty()) {
        const TEdges r = measure.Rect(reference, wrap, DT_EXPANDTABS | DT_WORDBREAK);
        ref = {label.Left, control ? placed.Top + placed.Height + 8 : label.Top + label.Height + 8, r.Width(),
               r.Height()};
        auto* l = Rtl::New<TCXStaticText>(form);
        l->TextFont = font;
        l->SetCaption(reference);
        l->SetParent(form);
        l->SetBounds(ref.Left, ref.Top, ref.Width, ref.Height);
        form->FReferenceLabel = l;
        grow(ref);
    }
    int n = 0;
    for (int k = abSpeaker; k <= abCustom; ++k)
        if (buttons.Contains(static_cast<TCXBtnKind>(k))) ++n;
    clientWidth = std::max(clientWidth, n > 0 ? 75 * n + 8 * (n - 1) : 0);
    const int captionWidth = measure.Rect(form->Caption(), 0, DT_SINGLELINE).Width() + 16 + (menu ? 16 : 0) +
                             (helpContext != 0 ? 16 : 0);
    clientWidth = std::max(clientWidth, captionWidth);

    int lowest = -1;
    if (form->FReferenceLabel)
        lowest = ref.Top + ref.Height;
    else if (control)
        lowest = placed.Top + placed.Height;
    else if (form->FMessageLabel)
        lowest = label.Top + label.Height;
    if (lowest >= 0) {
        clientHeight = lowest + 16;
        if (form->FImage) form->FImage->SetTop((lowest - form->FImage->Height()) / 2);
    }
    if (n > 0) clientHeight += 41;
    form->SetClientSize(clientWidth, clientHeight);
    const QRect screen = ScreenGeometry();
    form->SetBounds(screen.width() / 2 - form->Width() / 2, screen.height() / 2 - form->Height() / 2, form->Width(),
                    form->Height());

    TCXBtnKind def = defaultButton;
    if (def == abCustom) def = buttons.Contains(abOK) ? abOK : buttons.Contains(abYes) ? abYes : abRetry;
    TCXBtnKind cancel;
    if (def == abYes || def == abOK || def == abRetry)
        cancel = buttons.Contains(abCancel) ? abCancel : buttons.Contains(abNo) ? abNo : abOK;
    else
        cancel = buttons.Contains(abOK) ? abOK : buttons.Contains(abYes) ? abYes : abRetry;

    int x = ButtonRowLeft(clientWidth, n);
    for (int k = abSpeaker; k <= abCustom; ++k) {
        const auto kind = static_cast<TCXBtnKind>(k);
        if (!buttons.Contains(kind)) continue;
        auto* b = Rtl::New<TCXButton>(form);
        b->SetParent(form);
        b->SetKind(kind);
        b->HelpContext = cMessageHelpSentinel;
        if (kind == def) {
            b->SetDefault(true);
            form->SetActiveControl(b);
        }
        if (kind == cancel) b->SetCancel(true);
        b->SetBounds(x, clientHeight - 33, 75, 25);
        x += 83;
        b->OnClick = kind == abHelp ? TNotifyEvent([form](Rtl::TObject* s) { form->HelpButtonClick(s); })
                                    : TNotifyEvent([form](Rtl::TObject* s) { form->ButtonClick(s); });
        form->FButtons.push_back(b);
    }
    if (menu) form->Widget()->setFixedSize(form->Widget()->size());
    return form;
}

int CXMessageDlgPosHelp(const std::string& caption, const std::string& text, const std::string& helpTopic,
                        Rtl::TDateTime dateTime, int msgID, const std::string& typeName, TCXMsgDlgButtons buttons,
                        TCXBtnKind defaultButton, int helpContext, const std::string& iconName,
                        TCXMessageEvent onMessage, TPopupMenu* menu, TControl* control, int x, int y) {
    TCXMessageForm* form = nullptr;
    try {
        const bool modeless = static_cast<bool>(onMessage);
        form = CreateCXMessageDialog(caption, text, helpTopic, dateTime, msgID, typeName, buttons, defaultButton,
                                     helpContext, iconName, std::move(onMessage), menu, control);
        form->HelpContext = cMessageHelpSentinel;
        if (x >= 0) form->SetLeft(x);
        if (y >= 0) form->SetTop(y);
        if (modeless) {
            form->FreeOnClose = true;
            form->Show();
            return 0;
        }
        const int result = form->ShowModal();
        // The caller's control is its own: it leaves the box before the box goes.
        if (control && control->Parent() == form) control->SetParent(nullptr);
        form->Close();
        form->Free();
        return result;
    } catch (...) {
        if (form) {
            if (control && control->Parent() == form) control->SetParent(nullptr);
            form->Free();
        }
        return 0;
    }
}

int CXMessageDlg(const std::string& caption, const std::string& text, const std::string& helpTopic,
                 Rtl::TDateTime dateTime, int msgID, const std::string& typeName, TCXMsgDlgButtons buttons,
                 TCXBtnKind defaultButton, int helpContext, const std::string& iconName, TCXMessageEvent onMessage,
                 TPopupMenu* menu, TControl* control) {
    return CXMessageDlgPosHelp(caption, text, helpTopic, dateTime, msgID, typeName, buttons, defaultButton,
                               helpContext, iconName, std::move(onMessage), menu, control, -1, -1);
}

int CXMessageBox(TCorvexMessageType msgType, int msgID, const std::vector<std::string>& params,
                 TCXMsgDlgButtons buttons, TCXBtnKind defaultButton, TControl* control) {
    std::string text = StringManipulation::FormatFromStringArray(ResourceString(msgID), params);
    char id[48];
    if (text.empty()) {
        std::snprintf(id, sizeof id, "No Message to ref. ID%.8d", msgID);
        text = id;
    }
    const char* caption = RSCXMsgInformation;
    const char* typeName = "INFORMATION";
    switch (msgType) {
    case amtConfirmation:
        caption = RSCXMsgConfirmation;
        typeName = "CONFIRMATION";
        break;
    case amtWarning:
        caption = RSCXMsgWarning;
        typeName = "WARNING";
        break;
    case amtError:
        caption = RSCXMsgError;
        typeName = "ERROR";
        break;
    default:
        break;
    }
    std::snprintf(id, sizeof id, "ID%.8d", msgID);
    return CXMessageDlg(caption, text, id, Rtl::Now(), 0, typeName, buttons, defaultButton, msgID, "", nullptr,
                        nullptr, control);
}

void SetHelpViewer(TForm* form) { gHelpViewer = form; }
TForm* HelpViewer() { return gHelpViewer; }

// ---- The handler

TCXMessageHandler::TCXMessageHandler() : FTimer(Rtl::New<TTimer>()) {
    FBeepSound.fill(0xFFFFFFFFu);
    FBeepEnabled.fill(true);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(1000);
    FTimer->OnTimer = [this](Rtl::TObject*) { AlarmTick(); };
}

TCXMessageHandler::~TCXMessageHandler() { Rtl::FreeAndNil(FTimer); }

void TCXMessageHandler::RegisterForm(TCXMessageForm* form) {
    FForms.push_back(form);
    if (form->MessageType() == amtError) ++FErrorForms;
    Beep(form->MessageType());
}

void TCXMessageHandler::UnregisterForm(TCXMessageForm* form) {
    const auto it = std::find(FForms.begin(), FForms.end(), form);
    if (it == FForms.end()) return;
    const bool error = form->MessageType() == amtError;
    if (error) --FErrorForms;
    if (OnCXCloseMessageHelp) OnCXCloseMessageHelp(form);
    FForms.erase(std::find(FForms.begin(), FForms.end(), form));
    if (error && FErrorForms <= 0) FTimer->SetEnabled(false);
}

void TCXMessageHandler::Beep(TCorvexMessageType type) {
    if (!FBeepEnabled[type]) return;
    BaseRuntime::tcGUI::GuiHost().MessageBeep(FBeepSound[type]);
    if (type == amtError) FTimer->SetEnabled(true);
}

void TCXMessageHandler::AlarmTick() {
    if (FErrorForms > 0) Beep(amtError);
}

void TCXMessageHandler::SetBeepEnabled(TCorvexMessageType type, bool value) {
    FBeepEnabled[type] = value;
    if (type != amtError) return;
    if (!value)
        FTimer->SetEnabled(false);
    else if (FErrorForms > 0)
        FTimer->SetEnabled(true);
}

namespace {
TCXMessageHandler* gHandler = nullptr;
} // namespace

TCXMessageHandler& CXMessageHandler() {
    if (!gHandler) {
        gHandler = new TCXMessageHandler;
        Rtl::AddExitProc([] {
            delete gHandler;
            gHandler = nullptr;
        });
        SetCXMessageHandlerSettings(1000, true, true, true, 0x30, 0x40, 0, 0x30);
    }
    return *gHandler;
}

void SetCXMessageHandlerSettings(std::uint32_t alarmInterval, bool beepOnError, bool beepOnWarning,
                                 bool beepOnInformation, int errorSound, int warningSound, int informationSound,
                                 int otherSound) {
    TCXMessageHandler& h = CXMessageHandler();
    h.AlarmTimer().SetInterval(static_cast<int>(alarmInterval));
    h.SetBeepEnabled(amtError, beepOnError);
    h.SetBeepSound(amtError, static_cast<std::uint32_t>(errorSound));
    h.SetBeepEnabled(amtWarning, beepOnWarning);
    h.SetBeepSound(amtWarning, static_cast<std::uint32_t>(warningSound));
    h.SetBeepEnabled(amtInformation, beepOnInformation);
    h.SetBeepSound(amtInformation, static_cast<std::uint32_t>(informationSound));
    h.SetBeepEnabled(amtHint, beepOnInformation);
    h.SetBeepSound(amtHint, static_cast<std::uint32_t>(informationSound));
    h.SetBeepEnabled(amtConfirmation, true);
    h.SetBeepSound(amtConfirmation, static_cast<std::uint32_t>(otherSound));
    h.SetBeepEnabled(amtNotDef, true);
    h.SetBeepSound(amtNotDef, static_cast<std::uint32_t>(otherSound));
}

void AlarmIntervalOff() { CXMessageHandler().AlarmTimer().SetEnabled(false); }

} // namespace CXControls
