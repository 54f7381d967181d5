// Spin edit and track bar over Qt's spin box and slider, with their published properties and events.

#include "platform/ui/uikit/EditControls.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStyle>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

namespace UiKit {

namespace {

// Overrides Qt's virtual step function, through which the arrow buttons, the keys and
// TSpinEdit::Spin all pass, to tell a step from any other change of value.
class TSpinWidget : public QSpinBox {
public:
    // Qt's default range is 0 to 99, so it is widened here to nearly all of a 32-bit integer; only
    // the lowest value, -2147483648, stays out.
    explicit TSpinWidget(TSpinEdit* owner) : FOwner(owner) { setRange(-2147483647, 2147483647); }
    void stepBy(int steps) override {
        // The base call changes the value and emits valueChanged, so OnChange runs before
        // OnSpinned. OnSpinned runs even when the step left the value alone, as with Spin(1) at
        // the maximum.
        QSpinBox::stepBy(steps);
        if (FOwner->OnSpinned) FOwner->OnSpinned(FOwner);
    }

private:
    TSpinEdit* FOwner;
};

Rtl::PTypeInfo NotifyType() {
    return Rtl::NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent");
}
Rtl::PTypeInfo KeyType() {
    return Rtl::NamedTypeInfo(Rtl::tkMethod, "TKeyEvent");
}

} // namespace

// ---- TSpinEdit

TSpinEdit::TSpinEdit(Rtl::TComponent* owner) : TControl(owner) {
    SetTabStop(true);
}

const Rtl::TPropertyTable& TSpinEdit::PublishedProperties() {
    // Built once, on the first call, and shared by all spin edits. Value comes with a getter and a
    // setter, while the events give only a name and a type; the slot for OnSpinned is supplied by
    // EventSlot.
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TSpinEdit>()
                                                 .Property(
                                                     "Value", [](TSpinEdit& e) { return e.Value(); },
                                                     [](TSpinEdit& e, std::int32_t v) { e.SetValue(v); })
                                                 .Declared("OnExit", NotifyType())
                                                 .Declared("OnKeyUp", KeyType())
                                                 .Declared("OnSpinned", NotifyType())
                                                 .Build();
    return table;
}

QWidget* TSpinEdit::CreateWidget() {
    auto* box = new TSpinWidget(this);
    // The box is the context object, so the connection ends with the widget. OnChange is looked up
    // at each signal, so a handler may be assigned or replaced after the widget exists.
    QObject::connect(box, &QSpinBox::valueChanged, box, [this](int) {
        if (OnChange) OnChange(this);
    });
    return box;
}

// Answers for the event this class adds and passes other names to the base class, which keeps
// inherited events reachable.
TEventSlot TSpinEdit::EventSlot(std::string_view name) {
    if (Rtl::SameText(name, "OnSpinned")) return {&OnSpinned, nullptr};
    return TControl::EventSlot(name);
}

std::int32_t TSpinEdit::Value() {
    auto* box = static_cast<QSpinBox*>(Widget());
    return box ? box->value() : 0;
}

void TSpinEdit::SetValue(std::int32_t value) {
    // Qt clamps the value to the current range and emits valueChanged only if the result differs,
    // so setting the same value again does not run OnChange.
    if (auto* box = static_cast<QSpinBox*>(Widget())) box->setValue(value);
}

std::int32_t TSpinEdit::MinValue() {
    return static_cast<QSpinBox*>(Widget())->minimum();
}
std::int32_t TSpinEdit::MaxValue() {
    return static_cast<QSpinBox*>(Widget())->maximum();
}

void TSpinEdit::SetRange(std::int32_t minValue, std::int32_t maxValue) {
    // A current value outside the new range is pulled to the nearest limit, which runs OnChange:
    // 50 becomes 10 when the range is set to 0 to 10.
    static_cast<QSpinBox*>(Widget())->setRange(minValue, maxValue);
}

void TSpinEdit::Spin(int steps) {
    // stepBy is virtual, so this reaches TSpinWidget::stepBy and OnSpinned runs as it does for the
    // buttons.
    static_cast<QSpinBox*>(Widget())->stepBy(steps);
}

// ---- TTrackBar

TTrackBar::TTrackBar(Rtl::TComponent* owner) : TControl(owner) {
    SetTabStop(true);
}

const Rtl::TPropertyTable& TTrackBar::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TTrackBar>()
                                                 .Property(
                                                     "Position", [](TTrackBar& t) { return t.Position(); },
                                                     [](TTrackBar& t, std::int32_t v) { t.SetPosition(v); })
                                                 .Declared("OnChange", NotifyType())
                                                 .Declared("OnExit", NotifyType())
                                                 .Declared("OnKeyUp", KeyType())
                                                 .Build();
    return table;
}

QWidget* TTrackBar::CreateWidget() {
    auto* slider = new QSlider(Qt::Horizontal);
    // Replaces Qt's default range of 0 to 99, so until SetRange is called a position of 15 is
    // clamped to 10.
    slider->setRange(0, 10);
    QObject::connect(slider, &QSlider::valueChanged, slider, [this](int) {
        if (OnChange) OnChange(this);
    });
    return slider;
}

// Maps the published name to the handler field of this object, so the slot is usable only while
// the track bar lives.
TEventSlot TTrackBar::EventSlot(std::string_view name) {
    if (Rtl::SameText(name, "OnChange")) return {&OnChange, nullptr};
    return TControl::EventSlot(name);
}

std::int32_t TTrackBar::Position() {
    return static_cast<QSlider*>(Widget())->value();
}
void TTrackBar::SetPosition(std::int32_t value) {
    static_cast<QSlider*>(Widget())->setValue(value);
}
void TTrackBar::SetRange(std::int32_t minValue, std::int32_t maxValue) {
    // If maxValue is below minValue, Qt makes minValue the only legal position. A position outside
    // the new range is moved into it, which runs OnChange.
    static_cast<QSlider*>(Widget())->setRange(minValue, maxValue);
}

// ---- TCheckBox, TButton

TCheckBox::TCheckBox(Rtl::TComponent* owner) : TControl(owner) {
    SetTabStop(true);
}
QWidget* TCheckBox::CreateWidget() {
    return new QCheckBox;
}
bool TCheckBox::Checked() {
    return static_cast<QCheckBox*>(Widget())->isChecked();
}
void TCheckBox::SetChecked(bool value) {
    static_cast<QCheckBox*>(Widget())->setChecked(value);
}
void TCheckBox::SetCaption(const std::string& value) {
    // The base class is called first and the text is then set on the Qt widget, which draws the
    // caption itself.
    TControl::SetCaption(value);
    static_cast<QCheckBox*>(Widget())->setText(QString::fromStdString(value));
}

TButton::TButton(Rtl::TComponent* owner) : TControl(owner) {
    SetTabStop(true);
}
QWidget* TButton::CreateWidget() {
    auto* button = new QPushButton;
    // A click in the window reaches Click through HandleEvent, while code calling Click() directly
    // goes straight to OnClick.
    QObject::connect(button, &QPushButton::clicked, button, [this] { HandleEvent(this, [this] { Click(); }); });
    return button;
}
void TButton::SetCaption(const std::string& value) {
    TControl::SetCaption(value);
    static_cast<QPushButton*>(Widget())->setText(QString::fromStdString(value));
}
void TButton::Click() {
    if (OnClick) OnClick(this);
}
void TButton::SetOpenIndicator(bool value) {
    FOpenIndicator = value;
    auto* button = static_cast<QPushButton*>(Widget());
    // Laid out right to left, the icon follows the caption instead of leading it.
    button->setIcon(value ? button->style()->standardIcon(QStyle::SP_ArrowRight) : QIcon());
    button->setLayoutDirection(value ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---- TSpeedButton

QWidget* TSpeedButton::CreateWidget() {
    auto* button = new QToolButton;
    button->setCheckable(true);
    // Flat is read only here, so it has to be set before the widget is created.
    button->setAutoRaise(Flat);
    // The button's own state decides, not Qt's toggle.
    QObject::connect(button, &QToolButton::clicked, button, [this, button] {
        // Qt has already flipped the checked state when clicked arrives. It is put back to FDown
        // first, so that Click alone decides; with GroupIndex 0 the button therefore never stays
        // down. setChecked does not emit clicked, so this does not recurse.
        button->setChecked(FDown);
        HandleEvent(this, [this] { Click(); });
    });
    return button;
}

void TSpeedButton::SetCaption(const std::string& value) {
    TControl::SetCaption(value);
    static_cast<QToolButton*>(Widget())->setText(QString::fromStdString(value));
}

void TSpeedButton::SetDown(bool value) {
    if (value && GroupIndex > 0 && Parent())
        // A button going down takes the others of its group up.
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)))
                if (other != this && other->GroupIndex == GroupIndex && other->FDown) {
                    // The field is cleared directly, so the other button goes up without its
                    // OnClick running.
                    other->FDown = false;
                    static_cast<QToolButton*>(other->Widget())->setChecked(false);
                }
    // Without a group the button cannot stay down, so SetDown(true) with GroupIndex 0 leaves it
    // up. SetDown(false) raises it even when AllowAllUp is false; that rule binds only Click.
    FDown = value && GroupIndex > 0;
    static_cast<QToolButton*>(Widget())->setChecked(FDown);
}

void TSpeedButton::Click() {
    // The state changes before OnClick, so a handler reads the new Down(). Without AllowAllUp,
    // clicking a button that is already down keeps it down.
    if (GroupIndex > 0) SetDown(AllowAllUp ? !FDown : true);
    if (OnClick) OnClick(this);
}

} // namespace UiKit
