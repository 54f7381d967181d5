// The splash window, its picture and the package's exports.

#include "ui/instrument/splash/fVKTsplash.h"

#include "foundation/base/strings/QblWin95.h"
#include "platform/rtl/CmdLine.h"
#include "ui/viewkit/ViewKitPanels.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QWidget>

#include <cmath>
#include <cstdlib>

using BaseRuntime::IPubArticle;
using BaseRuntime::IServiceLoadedArticle;
using Rtl::Intf;
using ViewKit::RGB;

namespace VKTSplash {

namespace {

constexpr const char* AnnouncementAuthor = "ServiceManager";
constexpr const char* AnnouncementName = "ART_SVC_ANNOUNCEMENT";

// The unit's window.
TfrmVKTSplash* GSplash = nullptr;

} // namespace

TfrmVKTSplash::TfrmVKTSplash(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetName("frmVKTSplash");
    SetClientSize(430, 397);

    pnlBorder = Rtl::New<ViewKit::TCUIPanel>(this);
    pnlBorder->SetName("pnlBorder");
    pnlBorder->SetParent(this);
    pnlBorder->SetAlign(UiKit::alClient);
    pnlBorder->SetBorderWidth(2);
    pnlBorder->SetColor(RGB(0, 110, 199));
    pnlBorder->SetCustomColorScheme(true);

    pnlMain = Rtl::New<ViewKit::TCUIPanel>(this);
    pnlMain->SetName("pnlMain");
    pnlMain->SetParent(pnlBorder);
    pnlMain->SetBounds(2, 2, 426, 393);
    pnlMain->SetBorderWidth(1);
    pnlMain->SetColor(RGB(255, 255, 255));
    pnlMain->SetFont({"Arial", 16, true, RGB(0, 110, 199)});
    pnlBorder->SetChildAnchors(pnlMain, ViewKit::akAll);

    imgSplash = Rtl::New<ViewKit::TCUIImage>(this);
    imgSplash->SetName("imgSplash");
    imgSplash->SetParent(pnlMain);
    imgSplash->SetBounds(80, 64, 262, 262);
    imgSplash->SetTransparent(true);
    imgSplash->SetAutoSize(true);
    imgSplash->SetPicture(SplashPicture());

    CUILogo1 = Rtl::New<ViewKit::TCUILogo>(this);
    CUILogo1->SetName("CUILogo1");
    CUILogo1->SetParent(pnlMain);
    CUILogo1->SetBounds(354, 8, 60, 34);
    CUILogo1->SetLogoName("LOGO");
    CUILogo1->SetLogoSize(48);
    pnlMain->SetChildAnchors(CUILogo1, ViewKit::akTop | ViewKit::akRight);

    lblVersion = Rtl::New<ViewKit::TZtCUILabel>(this);
    lblVersion->SetName("lblVersion");
    lblVersion->SetParent(pnlMain);
    lblVersion->SetBounds(8, 339, 257, 22);
    lblVersion->SetAlignment(ViewKit::taLeftJustify);
    lblVersion->SetLayout(ViewKit::tlCenter);
    lblVersion->SetColor(RGB(247, 247, 247));
    lblVersion->SetVisible(false);
    pnlMain->SetChildAnchors(lblVersion, ViewKit::akLeft | ViewKit::akBottom);

    lblAction = Rtl::New<ViewKit::TZtCUILabel>(this);
    lblAction->SetName("lblAction");
    lblAction->SetParent(pnlMain);
    lblAction->SetBounds(8, 362, 407, 22);
    lblAction->SetAlignment(ViewKit::taLeftJustify);
    lblAction->SetLayout(ViewKit::tlCenter);
    lblAction->SetColor(RGB(247, 247, 247));
    lblAction->SetVisible(true);
    pnlMain->SetChildAnchors(lblAction, ViewKit::akLeft | ViewKit::akRight | ViewKit::akBottom);
}

TfrmVKTSplash::~TfrmVKTSplash() {
    // Deleted without Free: the subscription must not outlive the window all the same.
    if (FPublisher) TfrmVKTSplash::FormDestroy();
}

QWidget* TfrmVKTSplash::CreateWidget() {
    // No border, no border icons; nothing on it scrolls.
    auto* w = new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    return w;
}

void TfrmVKTSplash::AfterConstruction() {
    UiKit::TForm::AfterConstruction();
    FormCreate();
}

void TfrmVKTSplash::BeforeDestruction() {
    if (!Destroying()) FormDestroy();
    UiKit::TForm::BeforeDestruction();
}

std::string TfrmVKTSplash::ApplicationFileName() { return Rtl::ParamStr(0); }

BaseRuntime::TArticleHandler TfrmVKTSplash::Handler() {
    return BaseRuntime::TArticleHandler::Bind<&TfrmVKTSplash::ServiceManagerEvent>(this);
}

void TfrmVKTSplash::FormCreate() {
    std::string version;
    if (!BaseRuntime::QblWin95::GetFileVersionData(ApplicationFileName(), "FileVersion", version)) version = VersionNotFound;
    lblVersion->SetCaption("Version: " + version);
    // Only a running framework has a controller to ask; without one there is no publisher either.
    Intf<BaseRuntime::IPublisher> publisher;
    if (BaseRuntime::NelkoInstalled()) publisher = BaseRuntime::Nelko()->GetPublisher();
    if (publisher) {
        publisher->Subscribe(AnnouncementAuthor, AnnouncementName, Handler());
        FPublisher = publisher;
    }
}

void TfrmVKTSplash::FormDestroy() {
    Intf<BaseRuntime::IPublisher> publisher = std::move(FPublisher);
    FPublisher = nullptr;
    if (!publisher) return;
    try {
        publisher->Unsubscribe(AnnouncementAuthor, AnnouncementName, Handler());
    } catch (...) {
        // A publisher on its way out takes its subscriptions with it; the window goes all the same.
    }
}

void TfrmVKTSplash::ServiceManagerEvent(IPubArticle* article) {
    Intf<IServiceLoadedArticle> announcement = Rtl::Supports<IServiceLoadedArticle>(article);
    if (!announcement || !announcement->GetLoaded()) return;
    Intf<BaseRuntime::IService> service = announcement->GetService();
    if (!service) return;
    SetActionText(service->GetServiceName());
}

void TfrmVKTSplash::SetActionText(const std::string& text) {
    lblAction->SetCaption(text);
    if (QWidget* w = Widget(); w && w->isVisible()) w->repaint();
}

std::string TfrmVKTSplash::GetActionText() { return lblAction->Caption(); }

void TfrmVKTSplash::ShowSplash() {
    UiKit::TForm* main = UiKit::TScreen::Instance().MainForm();
    QWidget* mainWindow = main && main != this ? main->Widget() : nullptr;
    if (mainWindow && mainWindow->isVisible()) {
        const QRect area = mainWindow->frameGeometry();
        SetBounds(area.center().x() - Width() / 2, area.center().y() - Height() / 2, Width(), Height());
    }
    // The framework keeps the main thread busy from here on.
    ViewKit::ShowDrawn(this);
}

// ---- The picture

QImage SplashPicture() {
    constexpr int size = 262;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size / 2.0, size / 2.0);
    // A soft halo behind the carousel.
    QRadialGradient halo(centre, size / 2.0);
    halo.setColorAt(0.0, QColor(0, 110, 199, 70));
    halo.setColorAt(0.75, QColor(0, 110, 199, 25));
    halo.setColorAt(1.0, QColor(0, 110, 199, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(centre, size / 2.0, size / 2.0);
    // The carousel: a grey ring with its sample positions, the ones in use in the product's blue.
    p.setBrush(QColor(228, 232, 238));
    p.setPen(QPen(QColor(150, 160, 175), 2));
    p.drawEllipse(centre, 108, 108);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 58, 58);
    constexpr int positions = 32;
    constexpr double pi = 3.14159265358979323846;
    for (int i = 0; i < positions; ++i) {
        const double angle = 2 * pi * i / positions - pi / 2;
        const QPointF at(centre.x() + 84 * std::cos(angle), centre.y() + 84 * std::sin(angle));
        const bool used = i % 4 != 3;
        p.setPen(QPen(QColor(120, 130, 145), 1));
        p.setBrush(used ? QColor(0, 110, 199) : QColor(255, 255, 255));
        p.drawEllipse(at, 8, 8);
        if (used) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 160));
            p.drawEllipse(at + QPointF(-2.5, -2.5), 2.5, 2.5);
        }
    }
    // The hub with the light path from the centre.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 110, 199));
    p.drawEllipse(centre, 22, 22);
    p.setBrush(QColor(120, 220, 255));
    p.drawEllipse(centre, 8, 8);
    return image;
}

// ---- The unit

TfrmVKTSplash* SplashForm() { return GSplash; }

namespace {

// The package's finalisation: unloading it closes a window that is still open. It is registered once a window
// exists (it runs when the package is unloaded, or as the process ends), so that it runs before the toolkit's
// own clean-up of everything the window made it set up: a window freed after that would take the process down.
bool GFinalizationRegistered = false;

void Finalization() {
    if (QCoreApplication::instance())
        StopSplashScreen();
    else
        GSplash = nullptr; // the toolkit went first: nothing is left to close
}

} // namespace

void StartSplashScreen(BaseRuntime::INelko*) {
    // A window left from an earlier start would stay on the screen with nobody to close it.
    StopSplashScreen();
    // Without a display the program makes no widgets at all (a widget without the toolkit's application ends the
    // process): the framework's progress lines are all there is.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    GSplash = Rtl::New<TfrmVKTSplash>(nullptr);
    GSplash->ShowSplash();
    if (!GFinalizationRegistered) {
        GFinalizationRegistered = true;
        std::atexit(Finalization);
    }
}

void StopSplashScreen() {
    if (!GSplash) return;
    TfrmVKTSplash* form = GSplash;
    GSplash = nullptr;
    form->Free();
}

} // namespace VKTSplash

extern "C" __attribute__((visibility("default"))) void StartSplashScreen(BaseRuntime::INelko* controller) {
    VKTSplash::StartSplashScreen(controller);
}

extern "C" __attribute__((visibility("default"))) void StopSplashScreen() { VKTSplash::StopSplashScreen(); }
