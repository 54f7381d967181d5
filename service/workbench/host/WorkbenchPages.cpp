// WorkbenchPages: the command workbench's R&D pages in a window of their own, for a technician at the bench and
// for looking at the pages by hand: scripts, commands and channel messages as tabs over one instrument
// connection, and the position-parameter dialog from the menu.
//
//   WorkbenchPages [--ip ADDRESS] [--spec FOLDER] [--position COMPONENT,COMMAND,PARAMETER]
//
// --ip connects at once (also "Instrument > Connect"); --spec is the folder of the specification files
// (default: the program folder); --position names the command parameter the dialog is opened for.

#include "foundation/base/objects/QblForms.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "qt/apphost/AppHostQt.h"
#include "service/access/basic/BasicIA.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/framework/base/ApplicationFramework.h"
#include "service/workbench/commands/CompIdXML.h"
#include "service/workbench/pages/DiagnosticRnDChannelMessagesFra.h"
#include "service/workbench/pages/DiagnosticRnDCommandsFra.h"
#include "service/workbench/positions/PositionParameterFrm.h"
#include "service/workbench/scriptpage/DiagnosticRnDScriptsFra.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace CommandWorkbench;
namespace QF = BaseRuntime::QblForms;

namespace {

// Alarms and errors of the pages: shown in a box and written to the error output (there is no framework here to
// keep them).
class THostFacade : public ServiceDefinitions::TApplicationFrameworkServiceInterface {
    TN_CLASS(THostFacade, ServiceDefinitions::TApplicationFrameworkServiceInterface)
public:
    void AddApplicationTraceEntry(Rtl::TDateTime, const std::string& source, const std::string& text, int) override {
        std::cerr << "trace " << source << ": " << text << "\n";
    }
    void AddInstrumentTraceEntry(Rtl::TDateTime, const std::string& source, const std::string& text, int) override {
        std::cerr << "instrument trace " << source << ": " << text << "\n";
    }
    void RaiseAlarm(int no, ServiceDefinitions::TAlarmAction, const std::string& source,
                    const std::vector<std::string>& params, const std::string& text) override {
        Show("Alarm", no, source, params, text);
    }
    void RaiseError(int no, ServiceDefinitions::TAlarmAction, const std::string& source,
                    const std::vector<std::string>& params, const std::string& text) override {
        Show("Error", no, source, params, text);
    }
    void SetConfigurationSettings(const std::string&, Rtl::TStrings*) override {}
    Rtl::TStringList* GetConfigurationSettings(const std::string&) override { return nullptr; }
    std::string TranslateString(const std::string& s) override { return s; }
    void FindTab(const std::string&, Rtl::TObject*) override {}

private:
    static void Show(const char* kind, int no, const std::string& source, const std::vector<std::string>& params,
                     const std::string& text) {
        std::ostringstream s;
        s << kind << " " << no << " (" << source << ")";
        for (const auto& p : params) s << " [" << p << "]";
        if (!text.empty()) s << "\n" << text;
        std::cerr << s.str() << "\n";
        QF::FormHost().MessageDialog(s.str(), QF::TMsgDlgType::Error, QF::mbOK, -1, -1, nullptr);
    }
};

std::string Option(const QStringList& args, const QString& name) {
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toStdString() : std::string();
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// The questions of the scripts page as message boxes.
int Ask(const std::string& text, bool withCancel) {
    auto buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) buttons |= QMessageBox::Cancel;
    switch (QMessageBox::question(QApplication::activeWindow(), QApplication::applicationName(),
                                  QString::fromStdString(text), buttons)) {
    case QMessageBox::Yes: return TFraDiagnosticRnDScripts::anYes;
    case QMessageBox::No: return TFraDiagnosticRnDScripts::anNo;
    default: return TFraDiagnosticRnDScripts::anCancel;
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Workbench Pages"));
    AppHostQt::TQtApplicationHost host;
    Rtl::Application()->Title = "Workbench Pages";
    // The framework's own service needs its package; the pages' alarms come here instead.
    Rtl::UnRegisterClass(AppFrameBase::TApplicationFrameworkService::StaticClass());
    const Rtl::TClassAliasRegistrar facade(THostFacade::StaticClass(), "TApplicationFrameworkService");
    TFraDiagnosticRnDScripts::SetQuestionHook(Ask);

    const QStringList args = QApplication::arguments();
    if (const std::string spec = Option(args, QStringLiteral("--spec")); !spec.empty()) SetSpecificationFolder(spec);
    std::vector<std::string> position = Split(Option(args, QStringLiteral("--position")), ',');
    if (position.size() != 3) position = {"104", "LoadSegment", "Target"};
    const int component = Rtl::StrToIntDef(position[0], -1);
    if (component < 0) {
        std::cerr << "WorkbenchPages: --position wants COMPONENT,COMMAND,PARAMETER with a component number\n";
        return 2;
    }

    auto access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Workbench Pages"));
    auto* tabs = new QTabWidget(&window);
    window.setCentralWidget(tabs);
    std::vector<AppFrameBaseViews::TFraCUIBase*> pages = {Rtl::New<TFraDiagnosticRnDScripts>(),
                                                          Rtl::New<TFraDiagnosticRnDCommands>(),
                                                          Rtl::New<TFraDiagnosticRnDChannelMessages>()};
    const char* const captions[] = {"Scripts", "Commands", "Channel Messages"};
    for (std::size_t i = 0; i < pages.size(); ++i) tabs->addTab(pages[i]->Widget(), QString::fromLatin1(captions[i]));
    int active = 0;
    pages[0]->DoActivate();
    QObject::connect(tabs, &QTabWidget::currentChanged, [&](int index) {
        if (index == active || index < 0) return;
        pages[static_cast<std::size_t>(active)]->DoDeactivate();
        active = index;
        pages[static_cast<std::size_t>(active)]->DoActivate();
    });

    auto connect = [&](const std::string& ip) {
        access->SetActive(false);
        access->SetInstrIPAddress(ip);
        access->SetActive(true);
    };
    QMenu* instrument = window.menuBar()->addMenu(QStringLiteral("&Instrument"));
    instrument->addAction(QStringLiteral("&Connect..."), [&] {
        bool ok = false;
        const QString ip = QInputDialog::getText(&window, QStringLiteral("Connect"), QStringLiteral("Address:"),
                                                 QLineEdit::Normal, QString::fromStdString(access->GetInstrIPAddress()),
                                                 &ok);
        if (ok && !ip.isEmpty()) connect(ip.toStdString());
    });
    instrument->addAction(QStringLiteral("&Disconnect"), [&] {
        access->SetActive(false);
    });
    instrument->addSeparator();
    instrument->addAction(QStringLiteral("E&xit"), &window, &QWidget::close);
    QMenu* tools = window.menuBar()->addMenu(QStringLiteral("&Tools"));
    std::string posText;
    tools->addAction(QStringLiteral("&Position Parameter..."), [&] {
        auto* dialog = Rtl::New<TFrmPositionParameter>(nullptr, component, position[1], position[2]);
        dialog->SetPosText(posText);
        const int result = dialog->ShowModal();
        if (result == QF::mrOk) posText = dialog->PosText();
        window.statusBar()->showMessage(QString::fromStdString(
            (result == QF::mrOk ? "Position: \"" : "Cancelled, position: \"") + posText + "\""));
        dialog->Free();
    });

    auto* state = new QLabel(QStringLiteral("Offline"));
    window.statusBar()->addPermanentWidget(state);
    QTimer status;
    QObject::connect(&status, &QTimer::timeout, [&] {
        state->setText(access->IsOnline() ? QString::fromStdString("Online " + access->GetInstrIPAddress())
                                          : QStringLiteral("Offline"));
    });
    status.start(500);

    if (const std::string ip = Option(args, QStringLiteral("--ip")); !ip.empty()) connect(ip);
    window.resize(1000, 700);
    window.show();
    const int code = app.exec();
    pages[static_cast<std::size_t>(active)]->DoDeactivate();
    for (auto* page : pages) page->Free();
    access->SetActive(false);
    return code;
}
