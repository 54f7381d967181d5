// The framework's splash package ("NelkoSplash.bpl" in a configuration's Startup/SplashScreen): while the
// services load it shows the program's title and names each service the service manager announces. With a
// display (a QApplication exists) it is a small window; without one it writes the same to the standard error
// stream.

#include "foundation/framework/services/intService.h"
#include "platform/rtl/Forms.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

using namespace BaseRuntime;
using Rtl::Intf;
using Rtl::Supports;

namespace {

class TSplash {
public:
    void Start() {
        Stop();
        FActive = true;
        const std::string title = Rtl::Application()->Title;
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            FWindow = new QFrame(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
            FWindow->setObjectName("NelkoSplash");
            FWindow->setFrameShape(QFrame::Box);
            auto* layout = new QVBoxLayout(FWindow);
            auto* caption = new QLabel(QString::fromStdString(title), FWindow);
            caption->setObjectName("Title");
            QFont font = caption->font();
            font.setPointSize(font.pointSize() * 2);
            font.setBold(true);
            caption->setFont(font);
            caption->setAlignment(Qt::AlignCenter);
            FStatus = new QLabel("Starting...", FWindow);
            FStatus->setObjectName("Status");
            FStatus->setAlignment(Qt::AlignCenter);
            layout->addWidget(caption);
            layout->addWidget(FStatus);
            FWindow->resize(420, 160);
            if (QScreen* screen = QGuiApplication::primaryScreen())
                FWindow->move(screen->geometry().center() - FWindow->rect().center());
            FWindow->show();
            QCoreApplication::processEvents();
        } else {
            std::fprintf(stderr, "%s: starting\n", title.c_str());
        }
        if (Intf<IPublisher> publisher = Nelko()->GetPublisher()) {
            publisher->Subscribe("ServiceManager", "ART_SVC_ANNOUNCEMENT", Handler());
            FPublisher = publisher;
        }
    }

    void Stop() {
        if (!FActive) return;
        FActive = false;
        if (FPublisher) {
            try {
                FPublisher->Unsubscribe("ServiceManager", "ART_SVC_ANNOUNCEMENT", Handler());
            } catch (...) {
                // The publisher may be on its way out; the subscription goes with it.
            }
            FPublisher = nullptr;
        }
        if (FWindow) {
            delete FWindow;
            FWindow = nullptr;
            FStatus = nullptr;
        } else {
            std::fprintf(stderr, "%s: started\n", Rtl::Application()->Title.c_str());
        }
    }

    QWidget* Window() const { return FWindow; }

private:
    TArticleHandler Handler() { return TArticleHandler::Bind<&TSplash::Announced>(this); }
    void Announced(IPubArticle* article) {
        Intf<IServiceLoadedArticle> a = Supports<IServiceLoadedArticle>(article);
        if (!a || !a->GetLoaded()) return;
        Intf<IService> service = a->GetService();
        const std::string name = service ? service->GetServiceName() : std::string();
        if (FStatus) {
            FStatus->setText(QString::fromStdString("Loaded " + name));
            QCoreApplication::processEvents();
        } else {
            std::fprintf(stderr, "%s: service %s loaded\n", Rtl::Application()->Title.c_str(), name.c_str());
        }
    }

    bool FActive = false;
    QFrame* FWindow = nullptr;
    QLabel* FStatus = nullptr;
    Intf<IPublisher> FPublisher;
};

// Unloading the package closes a splash that is still up.
struct TSplashHolder {
    TSplash Splash;
    ~TSplashHolder() { Splash.Stop(); }
} holder;

} // namespace

extern "C" __attribute__((visibility("default"))) void StartSplashScreen(INelko*) { holder.Splash.Start(); }

extern "C" __attribute__((visibility("default"))) void StopSplashScreen() { holder.Splash.Stop(); }
