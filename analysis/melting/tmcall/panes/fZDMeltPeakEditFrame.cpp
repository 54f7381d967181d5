/*
 * Keeps one number, FValue, in step between a check box, a text edit and a chart cursor. A drag
 * enters through curTmChange and typed text through TMChanged, and both go on to the owner by
 * Report; values set from code move the cursor with its OnChange muted and are not reported.
 * FTyped marks text that is not yet committed, so redrawing the caption leaves it alone. A cursor
 * tool must be assigned before SetValue or a click on the check box, as both throw without one.
 */
#include "analysis/melting/tmcall/panes/fZDMeltPeakEditFrame.h"

#include "model/uZDutils.h"
#include "platform/core/Format.h"
#include "ui/shell/ZDdxFloatEdit.h"

#include <QEvent>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QWidget>

#include <algorithm>

namespace TmCallPanes {

namespace {
// Tells the frame that it was enabled or disabled, also through its parent.
class TEnabledWatch : public QObject {
public:
    explicit TEnabledWatch(TMeltPeakEditFrame* frame) : FFrame(frame) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends EnabledChange to children too when a parent widget is switched, so the frame's
        // controls follow a disabled group box. The event is only observed and still reaches the
        // widget.
        if (event->type() == QEvent::EnabledChange) FFrame->HandleEnabledChanged();
        return QObject::eventFilter(watched, event);
    }

private:
    TMeltPeakEditFrame* FFrame;
};

// The colour is a chart colour (0xBBGGRR).
void PaintSquare(UiKit::TPanel* square, std::uint32_t color) {
    // The lowest byte is red, the reverse of the usual RGB order: 0xFF0000 gives QColor(0, 0,
    // 255), which is blue.
    const QColor shown(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    square->Widget()->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(shown.name()));
}
} // namespace

TMeltPeakEditFrame::TMeltPeakEditFrame(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    SetBounds(0, 0, 132, 25);
    shpManualTm = Rtl::New<UiKit::TPanel>(this);
    shpManualTm->SetName("shpManualTm");
    shpManualTm->SetParent(this);
    shpManualTm->SetBounds(2, 6, 13, 13);
    PaintSquare(shpManualTm, FShapeColor);
    cbManualTm = Rtl::New<ViewKit::TCUICheckBox>(this);
    cbManualTm->SetName("cbManualTm");
    cbManualTm->SetParent(this);
    cbManualTm->SetBounds(18, 4, 62, 17);
    cbManualTm->SetCaption("Tm");
    cbManualTm->OnClick = [this](Rtl::TObject* s) { cbManualTmClick(s); };
    editTmValue = Rtl::New<ViewKit::TCUIEdit>(this);
    editTmValue->SetName("editTmValue");
    editTmValue->SetParent(this);
    editTmValue->SetBounds(80, 2, 50, 21);
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::Monospace);
    editTmValue->Widget()->setFont(fixed);
    editTmValue->OnChange = [this](Rtl::TObject* s) { editTmValueChange(s); };
    editTmValue->OnExit = [this](Rtl::TObject* s) { editTmValueExit(s); };
    editTmValue->OnKeyDown = [this](Rtl::TObject* s, std::uint16_t& key) { editTmValueKeyDown(s, key); };
    editTmValue->OnKeyPress = [this](Rtl::TObject* s, char& key) { editTmValueKeyPress(s, key); };
    editTmValue->SetVisible(false);
    auto* watch = new TEnabledWatch(this);
    // The widget becomes the watch's Qt parent and deletes it, so no member has to hold it.
    watch->setParent(Widget());
    Widget()->installEventFilter(watch);
    updateControlStates();
}

void TMeltPeakEditFrame::Loaded() {
    UiKit::TFrame::Loaded();
    cbManualTm->OnClick = [this](Rtl::TObject* s) { cbManualTmClick(s); };
}

void TMeltPeakEditFrame::SetCursorTool(ChartKit::TCursorTool* tool) {
    // Assigning the same tool again must stop here, or the frame would save its own start and end
    // handlers as the previous ones and call itself without end.
    if (tool == FCursorTool) return;
    if (FCursorTool) FCursorTool->OnChange = nullptr;
    FCursorTool = tool;
    if (FCursorTool) {
        FCursorTool->OnChange = [this](Rtl::TObject* s) { curTmChange(s); };
        // The tool's existing start and end handlers are kept and called before the frame's own;
        // OnChange is replaced outright.
        FSavedChangeStart = FCursorTool->OnChangeStart;
        FSavedChangeDone = FCursorTool->OnChangeEnd;
        FCursorTool->OnChangeStart = [this](Rtl::TObject* s) { HandleCursorChangeStart(s); };
        FCursorTool->OnChangeEnd = [this](Rtl::TObject* s) { HandleCursorChangeDone(s); };
    }
    updateControlStates();
    updateTmCaption();
}

void TMeltPeakEditFrame::SetPeakNumber(std::int32_t value) {
    if (value == FPeakNumber) return;
    FPeakNumber = value;
    updateTmCaption();
}

void TMeltPeakEditFrame::SetValue(double value) {
    if (!FCursorTool) throw Rtl::Exception(NoCursorToolForValue);
    if (value == FValue) return;
    FValue = value;
    updateCursorValue();
    updateTmCaption();
}

void TMeltPeakEditFrame::updateCursorValue() {
    if (!FCursorTool) return;
    // Moving the cursor with OnChange attached could come back through curTmChange and be reported
    // as a user's drag, so the handler is taken off and put back afterwards.
    UiKit::TNotifyEvent change = std::exchange(FCursorTool->OnChange, nullptr);
    if (Horizontal())
        FCursorTool->SetYValue(FValue);
    else
        FCursorTool->SetXValue(FValue);
    FCursorTool->OnChange = std::move(change);
}

void TMeltPeakEditFrame::updateControlStates() {
    const bool usable = Enabled() && FCursorTool;
    cbManualTm->SetEnabled(usable);
    // The mask keeps the three colour bytes of the pen; without a usable cursor the square takes
    // the button face colour.
    FShapeColor = usable ? static_cast<std::uint32_t>(FCursorTool->Pen.Color) & 0xFFFFFF : clBtnFace;
    PaintSquare(shpManualTm, FShapeColor);
    if (FCursorTool) FCursorTool->Active = cbManualTm->Checked() && (FPeakNumber >= 0 || Visible());
}

void TMeltPeakEditFrame::updateTmCaption() {
    if (!FCursorTool) return;
    // A negative peak number stands for the baseline and also selects the fluorescence format
    // below; peak 2 reads "Tm2".
    cbManualTm->SetCaption(FPeakNumber >= 0 ? Core::Format("Tm%d", {FPeakNumber}) : std::string("Baseline"));
    if (FTyped) return;
    std::string text;
    if (cbManualTm->Checked() && Enabled()) {
        text = BaseModel::uZDutils::ztFormatFloat(FValue, FPeakNumber >= 0 ? BaseModel::zdfMeltTemp
                                                                            : BaseModel::zdfFluorescence);
        // The edit's key filter and parser work with the locale's separator, so the shown text
        // must use it as well.
        const char separator = BaseViews::ZDdxFloatEdit::LocaleDecimalSeparator();
        std::replace(text.begin(), text.end(), '.', separator);
    }
    editTmValue->SetText(text);
}

void TMeltPeakEditFrame::cbManualTmClick(Rtl::TObject*) {
    if (!FCursorTool) throw Rtl::Exception(NoCursorToolForClick);
    // The cursor and value are settled first, so the owner's OnClick handler already reads the new
    // state.
    setCursorVisibility(cbManualTm->Checked());
    if (OnClick) OnClick(this);
}

void TMeltPeakEditFrame::setCursorVisibility(bool show) {
    // OnClick is detached so that setting the check box from code does not count as a user's
    // click.
    UiKit::TNotifyEvent click = std::exchange(cbManualTm->OnClick, nullptr);
    cbManualTm->SetChecked(show);
    cbManualTm->OnClick = std::move(click);
    const bool editable = cbManualTm->Checked() && Enabled() && FCursorTool;
    editTmValue->SetVisible(editable);
    editTmValue->SetEnabled(editable);
    if (!FCursorTool) return;
    if (show) {
        // Zero means that no value has been chosen. A nonzero value is reused; otherwise the
        // cursor starts in the middle of the range, so limits of 60 and 90 give 75. Unchecking
        // resets the value to 0, and the next check asks for a range again.
        if (FValue != 0) {
            updateCursorValue();
        } else {
            double minimum = 0, maximum = 0;
            if (OnNeedNewTM) {
                OnNeedNewTM(this, minimum, maximum);
            } else if (ChartKit::TCustomChart* chart = FCursorTool->ParentChart()) {
                // The axis follows the peak number, while updateCursorValue follows the cursor's
                // style, so a baseline frame needs a horizontal cursor for the two to agree.
                const ChartKit::TChartAxis& axis = FPeakNumber >= 0 ? chart->BottomAxis() : chart->LeftAxis();
                minimum = axis.Low();
                maximum = axis.High();
            }
            SetValue((minimum + maximum) / 2);
        }
    } else {
        SetValue(0);
    }
    FCursorTool->Active = show && Visible();
    if (FCursorTool->Active && FCursorTool->ParentChart()) FCursorTool->ParentChart()->Invalidate();
    // Needed even after SetValue, which returns early on an equal value, and when a kept value is
    // shown again without passing through it.
    updateTmCaption();
}

void TMeltPeakEditFrame::curTmChange(Rtl::TObject*) {
    if (!FCursorTool) return;
    ChartKit::TCustomChart* chart = FCursorTool->ParentChart();
    // While the chart's zoom is active the cursor is put back to FValue, and nothing is reported.
    if (chart && chart->Zoom.Active) {
        updateCursorValue();
        return;
    }
    FValue = Horizontal() ? FCursorTool->YValue() : FCursorTool->XValue();
    Report(vcsChanging);
    updateTmCaption();
}

void TMeltPeakEditFrame::HandleCursorChangeStart(Rtl::TObject* sender) {
    if (FSavedChangeStart) FSavedChangeStart(sender);
    Report(vcsStart);
}

void TMeltPeakEditFrame::HandleCursorChangeDone(Rtl::TObject* sender) {
    if (FSavedChangeDone) FSavedChangeDone(sender);
    Report(vcsDone);
}

void TMeltPeakEditFrame::Report(TValueChangeState state) {
    if (OnValueChange) OnValueChange(this, FValue, state);
}

void TMeltPeakEditFrame::editTmValueKeyPress(Rtl::TObject*, char& key) {
    const char separator = BaseViews::ZDdxFloatEdit::LocaleDecimalSeparator();
    const std::string text = editTmValue->Text();
    const bool digit = key >= '0' && key <= '9';
    // Setting the key to 0 discards it. A second separator is refused, and a minus sign is
    // accepted only with the caret at the start.
    if (!digit && key != '-' && key != ViewKit::TCUIEdit::VK_BACK && key != separator) key = 0;
    else if (key == separator && text.find(separator) != std::string::npos) key = 0;
    else if (key == '-' && editTmValue->SelStart() != 0) key = 0;
    if (key != 0) FTyped = true;
}

void TMeltPeakEditFrame::editTmValueKeyDown(Rtl::TObject*, std::uint16_t& key) {
    if (key == ViewKit::TCUIEdit::VK_DELETE) FTyped = true;
    else if (key == ViewKit::TCUIEdit::VK_RETURN) TMChanged();
}

void TMeltPeakEditFrame::editTmValueExit(Rtl::TObject*) { TMChanged(); }

void TMeltPeakEditFrame::TMChanged() {
    // Leaving the edit without typing, or after Enter has committed the text, reports nothing and
    // so starts no needless recalculation by the owner.
    if (!FTyped) return;
    const std::string text = editTmValue->Text();
    if (text.empty()) {
        FValue = 0;
    } else {
        double value = 0;
        // Text that cannot be parsed leaves the former value in place, whereas empty text sets 0.
        if (BaseViews::ZDdxFloatEdit::LocaleTextToFloat(text, value)) FValue = value;
    }
    FTyped = false;
    updateCursorValue();
    // A typed value has no drag phase, but start and done are both sent so that the owner sees a
    // complete edit, as with the cursor.
    Report(vcsStart);
    Report(vcsDone);
}

void TMeltPeakEditFrame::HandleEnabledChanged() { updateControlStates(); }

void TMeltPeakEditFrame::SetVisible(bool value) {
    UiKit::TFrame::SetVisible(value);
    HandleVisibleChanged();
}

void TMeltPeakEditFrame::HandleVisibleChanged() {
    // Hiding the frame takes its cursor off the chart but keeps the check mark and value, so
    // showing it again brings the cursor back.
    if (FCursorTool) FCursorTool->Active = Visible() && cbManualTm->Checked();
}

namespace {
const Rtl::TClassRegistrar RegisterEditFrame(TMeltPeakEditFrame::StaticClass());
} // namespace

} // namespace TmCallPanes
