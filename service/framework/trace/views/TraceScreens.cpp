/*
 * Builds the two trace pages and keeps a page's trace file open while that page is active. The
 * base constructor asks TraceScreenFile for the file name and sets up the viewer with it; the
 * derived constructors pass their TTraceScreenKind and publish the base's viewer under a second
 * name. Activation makes the viewer open and count the file, deactivation makes it close the file.
 * Static registration objects announce both page classes during static initialisation and withdraw
 * them at exit.
 */
#include "service/framework/trace/views/TraceScreens.h"

#include "service/framework/base/ConnectionMgrIF.h"
#include "service/framework/views/CUIMessageDlg.h"

#include "platform/rtl/DateTimeFormat.h"

#include <algorithm>

#include <QFontMetrics>
#include <QVBoxLayout>
#include <QWidget>

namespace TraceScreens {

// The strings go in by position: section, path key, name key, no-name message, unreadable message,
// default file. They share one type, so a swapped pair still compiles.
const TTraceScreenKind ApplicationTraceScreen = {
    "ApplicationTracer", "ApplicationTraceFilePath", "ApplicationTraceFileName",
    "No Filename for ApplicationTracer not defined", "Could not Read ApplicationTracer Settings",
    "ApplicationTrace_Default.log"};
const TTraceScreenKind InstrumentTraceScreen = {
    "InstrumentTracer", "InstrumentTraceFilePath", "InstrumentTraceFileName",
    "No Filename for InstrumentTracer defined", "Could not Read InstrumentTracer Settings",
    "InstrumentTrace_Default.log"};

namespace {

// Registrar is built before the constructor body and destroyed after the destructor body, so the
// component class is registered last and withdrawn first.
template <class T>
struct TScreenRegistration {
    TScreenRegistration() : Registrar(T::StaticClass()) { UiKit::RegisterComponentClass(UiKit::ComponentClass<T>()); }
    ~TScreenRegistration() { UiKit::UnregisterComponentClass(UiKit::ComponentClass<T>()); }
    const Rtl::TClassRegistrar Registrar;
};
const TScreenRegistration<TFraApplicationTraceViewer> ApplicationRegistration;
const TScreenRegistration<TFraInstrumentViewer> InstrumentRegistration;

void Tell(const std::string& text) {
    AppFrameBaseViews::TDlgCUIMessage::ShowMessage(text, ServiceDefinitions::mtInformation,
                                                  ServiceDefinitions::TMsgDlgButtons{ServiceDefinitions::mbOK});
}

// An empty string is blank too, because the search finds nothing. A tab is not a space, so it
// makes the text count as filled.
bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// At least the first column's 120 pixels, and what a date and time take in the viewer's font: fonts differ from
// one platform to the next, and a date cut in its time says nothing.
int DateTimeWidth(const QWidget* viewer) {
    // The fraction .99999 of a day is 86399 seconds, or 23:59:59, so the sample carries two-digit
    // hours, minutes and seconds.
    const QString sample = QString::fromStdString(Rtl::DateTimeToStr(46000.99999));
    return std::max(TFraTraceScreen::ScreenDateTimeWidth, QFontMetrics(viewer->font()).horizontalAdvance(sample) + 12);
}

} // namespace

std::string TraceScreenFile(const TTraceScreenKind& kind) {
    std::unique_ptr<Rtl::TStringList> settings;
    try {
        AppFrameBase::TSettingsManagerIF* manager = AppFrameBase::TSettingsManagerIF::GetInstance();
        // The unique_ptr takes over the returned list and frees it on each way out of this
        // function.
        if (manager) settings.reset(manager->GetConnection(kind.Section));
    } catch (const std::exception&) {
        Tell(kind.UnreadableMessage);
        return {};
    }
    if (!settings) return {};
    // The path value must end in its own separator: "logs/" and "a.log" give "logs/a.log", but
    // "logs" and "a.log" give "logsa.log".
    const std::string file = settings->Values(kind.PathKey) + settings->Values(kind.NameKey);
    if (!Blank(file)) return file;
    Tell(kind.NoNameMessage);
    return kind.DefaultFile;
}

TFraTraceScreen::TFraTraceScreen(Rtl::TComponent* owner, const TTraceScreenKind& kind)
    : TFraCUIBase(owner), FViewer(std::make_unique<TTraceViewer>(pnlBack->Widget())) {
    auto* layout = new QVBoxLayout(pnlBack->Widget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FViewer->Widget());
    const std::string file = TraceScreenFile(kind);
    FViewer->SetDisplayedCols(ScreenCols);
    FViewer->SetDefaulRowHeight(ScreenRowHeight);
    FViewer->SetColWiths(tcDateTime, DateTimeWidth(FViewer->Widget()));
    FViewer->SetFileName(file);
    FViewer->SetJumpToNewMsg(true);
    FViewer->SetHoldOnTrace(false);
}

// SetActive returns early if the viewer is already active, so Update is called as well to refill
// the grid. SetJumpToNewMsg(true) turns following back on, which a search in the viewer switches
// off.
void TFraTraceScreen::DoActivate() {
    TFraCUIBase::DoActivate();
    FViewer->SetActive(true);
    FViewer->SetJumpToNewMsg(true);
    FViewer->Update();
}

// Reverse order of DoActivate: the viewer closes its file before the base deactivates the page.
void TFraTraceScreen::DoDeactivate() {
    FViewer->SetActive(false);
    TFraCUIBase::DoDeactivate();
}

// The base is complete before ApplicationTraceViewer is set, so Viewer() is valid here. The
// pointer is a second name for the base's viewer and must not be deleted.
TFraApplicationTraceViewer::TFraApplicationTraceViewer(Rtl::TComponent* owner)
    : TFraTraceScreen(owner, ApplicationTraceScreen), ApplicationTraceViewer(Viewer()) {
    ActionList = Rtl::New<UiKit::TActionList>(this);
    ActionList->SetName("ActionList");
    const auto action = [this](const char* name) {
        auto* a = Rtl::New<CXControls::TCXAction>(this);
        a->SetName(name);
        a->SetActionList(ActionList);
        return a;
    };
    ApplicationTraceViewerAction = action("ApplicationTraceViewerAction");
    TabActivateAction = action("TabActivateAction");
    TabActivateAction->OnExecute = [](Rtl::TObject*) {};
    TabDeactivateAction = action("TabDeactivateAction");
    TabDeactivateAction->OnExecute = [](Rtl::TObject*) {};
}

TFraInstrumentViewer::TFraInstrumentViewer(Rtl::TComponent* owner)
    : TFraTraceScreen(owner, InstrumentTraceScreen), InstrumentTraceViewer(Viewer()) {}

} // namespace TraceScreens
