// Logarithmic axis labels.

#include "ui/shell/uZDGUIUtils.h"

#include "foundation/framework/services/intService.h"
#include "foundation/util/system/tcWindows.h"
#include "model/uZDutils.h"
#include "persistence/intZDPersistence.h"
#include "persistence/intZDUser.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/chartkit/Chart.h"
#include "platform/ui/uikit/Dialogs.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/shell/uZDDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <cmath>

namespace BaseViews::uZDGUIUtils {

// Supplies shared helpers for charts, user names, layout, printing and keyboard handling. The two
// axis handlers work as a pair on a left axis of decimal logarithms: one chooses the next label
// position, the other turns the position's text into a number or blanks it. The keyboard filter is
// the part with lasting state: its frame flag and its counter are static, shared by its instances
// and reached through static methods.
void LogCustomChartAxisLabel(ChartKit::TChartAxis& axis, ChartKit::TChartSeries*, int, std::string& labelText,
                             const std::string& numberFormat) {
    if (axis.Kind != ChartKit::akLeft) return;
    double v = 0;
    // The axis value is read back from the label text it arrives with; text that is not a number
    // gives an empty label.
    if (!Rtl::TryStrToFloat(labelText, v)) {
        labelText.clear();
        return;
    }
    // Within this distance of a whole number the value is taken as a power of ten.
    static const double nearWhole = 1 - std::log10(9.1);
    // The limit is about 0.041. A value of 2 is labelled as 100, while 2.301, the logarithm of
    // 200, lies 0.301 off and is blanked.
    if (std::fabs(v - std::trunc(v)) < nearWhole)
        labelText = BaseModel::uZDutils::FormatFloat(numberFormat, std::pow(10.0, v));
    else
        labelText.clear();
}

void LogGetNextChartAxisLabel(ChartKit::TChartAxis& axis, int, double& labelValue, bool& stop) {
    if (axis.Kind != ChartKit::akLeft) return;
    // Floor rather than truncation keeps d from 0 up to 1 for negative values too: -0.7 splits
    // into -1 and 0.3, which is 2 times 0.1.
    const double f = std::floor(labelValue);
    const double d = labelValue - f;
    double next;
    if (d > 0) {
        // Recovers the leading digit and adds one. For 2.301, 10 to the power 0.301 rounds to 2, n
        // is 3 and next becomes 2.477, the position of 300. The rounding keeps floating-point
        // error from building up over the steps.
        const double n = std::nearbyint(std::pow(10.0, d)) + 1;
        next = f + std::log10(n);
        // The step after 9 must land on an exact whole number; a value just below it would round
        // to 10 in the following call and give 11 as the next digit.
        if (n == 10) next = std::nearbyint(next);
    } else {
        next = f + std::log10(2.0);
    }
    const double low = axis.Automatic ? axis.Low() : axis.Minimum;
    const double high = axis.Automatic ? axis.High() : axis.Maximum;
    if (next >= low) labelValue = next;
    stop = labelValue >= high;
}

// The bracketed text is prepared first because each failing step returns it: a fallback of "guest"
// gives "<guest>". A name that is found is returned without brackets.
std::string UIDtoESname(const std::string& uid, const std::string& fallback) {
    const std::string shown = fallback.empty() ? "<unknown>" : "<" + fallback + ">";
    if (uid.empty()) return shown;
    try {
        Rtl::Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
        Rtl::Intf<BaseRuntime::IServiceManager> manager = nelko ? nelko->GetServiceManager() : nullptr;
        if (!manager) return shown;
        Rtl::Intf<IEMApplication> app =
            Rtl::Supports<IEMApplication>(manager->FindService(IEMApplication::IID));
        if (!app) return shown;
        Rtl::Intf<BaseStore::ISecurityMgr> security = app->GetSecurityMgr();
        Rtl::Intf<BaseStore::IEMUserList> users = security ? security->GetUsers() : nullptr;
        if (!users) return shown;
        const std::int32_t index = users->IndexOfUID(uid);
        if (index < 0) return shown;
        Rtl::Intf<BaseStore::IBasePersistenceCapable> user =
            Rtl::Supports<BaseStore::IBasePersistenceCapable>(users->GetUsers(index));
        return user ? user->GetName() : shown;
    } catch (...) {
        return shown;
    }
}

void WorkAroundAnchorBug(UiKit::TWinControl* control, UiKit::TControl* child) {
    if (!control || !child) return;
    QWidget* w = control->Widget();
    if (!w || w->window()->isMinimized()) return;
    // Two real changes that cancel out: for a height of 1 or more, neither call sets the value the
    // child already has.
    child->SetHeight(child->Height() - 1);
    child->SetHeight(child->Height() + 1);
}

std::string PrintActiveScreen() {
    if (UiKit::Printers().empty()) return "No Printers Found!";
    std::string message;
    Rtl::TOwned<TZDPrintDialog> dialog = Rtl::NewOwned<TZDPrintDialog>(nullptr);
    dialog->SetName("PrintDialog");
    // The printer check runs only after a confirmed dialog, so a cancel leaves the message empty.
    if (dialog->Execute() && BaseModel::uZDutils::printerIsOK(dialog->PrinterName, message)) {
        // Held until the end of the block, so the reference outlives the screen dump.
        Rtl::Intf<BaseModel::ISaveCursor> hourglass =
            BaseModel::uZDutils::ChangeCursor(BaseRuntime::tcGUI::crHourGlass);
        BaseRuntime::tcWindows::ScreenDump(true, BaseRuntime::tcGUI::poPrintToFit);
    }
    return message;
}

// ---- TFixApplicationEvents

namespace {
bool& MainFormIsMDIFrame() {
    static bool value = false;
    return value;
}
int& DirectKeys() {
    static int count = 0;
    return count;
}
} // namespace

class TFixApplicationEvents::TFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!MainFormIsMDIFrame()) return false;
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* active = QApplication::activeWindow();
        if (!widget || !active || widget->window() != active) return false;
        // A form of its own (not an MDI child, which lives inside the frame's window): its keys go to it.
        if (active->property("tnMDIChild").toBool() || active->property("tnMDIFrame").toBool()) return false;
        // Qt sends ShortcutOverride before it matches shortcuts. Accepting it makes the key arrive
        // as an ordinary KeyPress, which this filter then lets through by returning false. Only
        // the override is counted, so one key press is not counted twice.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // not an accelerator of the frame
            ++DirectKeys();
            return true;
        }
        return false;
    }
};

TFixApplicationEvents::TFixApplicationEvents() : FFilter(new TFilter) {
    if (qApp) qApp->installEventFilter(FFilter);
}

TFixApplicationEvents::~TFixApplicationEvents() {
    // The application object may be gone before this one, so qApp is tested again; the filter is
    // taken out before it is deleted.
    if (qApp) qApp->removeEventFilter(FFilter);
    delete FFilter;
}

void TFixApplicationEvents::SetMainFormIsMDIFrame(bool value) {
    MainFormIsMDIFrame() = value;
}
int TFixApplicationEvents::DirectKeyEvents() {
    return DirectKeys();
}

} // namespace BaseViews::uZDGUIUtils
