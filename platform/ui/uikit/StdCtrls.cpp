// Label, edit, list box and bevel over Qt's label, line edit and list.

#include "platform/ui/uikit/StdCtrls.h"
#include "platform/ui/uikit/PaintedWidget.h"

#include "platform/rtl/Filer.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QPainter>

namespace UiKit {

namespace {

// Wraps Qt's label, line edit and list in controls with published properties, and draws a bevel by
// hand. Small QWidget subclasses forward paint, mouse, key and focus events to the owning
// control's hooks and event handlers. Label and edit setters store a field, and those that alter
// the look end in Apply, which pushes font, palette and geometry to the widget, or in Invalidate,
// which just repaints. Each control but the bevel owns a font object whose OnChange leads back to
// restyling, so destructors unhook it before freeing it.
Rtl::PTypeInfo StdNotifyType() { return Rtl::NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent"); }
Rtl::PTypeInfo StdKeyType() { return Rtl::NamedTypeInfo(Rtl::tkMethod, "TKeyEvent"); }

// The published Color of the control's parent, clBtnFace without one.
TColor ParentColorOf(TControl* control) {
    // The parent is asked through its published property table, so a parent of whatever class
    // works if it publishes "Color". No parent, no such property or one without a getter falls
    // back to clBtnFace.
    TWinControl* parent = control->Parent();
    if (!parent) return clBtnFace;
    const Rtl::TPropInfo* color = Rtl::GetPropInfo(parent, "Color");
    if (!color || !color->Getter) return clBtnFace;
    return static_cast<TColor>(Rtl::GetOrdProp(parent, color));
}

// Adds to QLabel a filled background, which the owner decides on at each paint, and the click
// events. It holds a plain pointer to the control and reads its state live.
class TLabelWidget : public QLabel {
public:
    explicit TLabelWidget(TCustomLabel* owner) : FOwner(owner) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        // The fill goes first so that the text lands on top of it. The temporary painter ends with
        // this statement, before QLabel opens its own; Qt allows one active painter on a widget at
        // a time.
        if (!FOwner->Transparent()) QPainter(this).fillRect(rect(), ToQColor(FOwner->ShownColor()));
        QLabel::paintEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QLabel::mouseReleaseEvent(e);
        // A click counts when the left button is released inside the label; dragging off before
        // letting go cancels it.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && FOwner->OnClick)
            FOwner->OnClick(FOwner);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QLabel::mouseDoubleClickEvent(e);
        if (FOwner->OnDblClick) FOwner->OnDblClick(FOwner);
    }

private:
    TCustomLabel* FOwner;
};

} // namespace

// ---- TCustomLabel

TCustomLabel::TCustomLabel(Rtl::TComponent* owner) : TLabel(owner), FFont(Rtl::New<TFont>()) {
    // Changes made directly on the object that Font() returns arrive here too, so the widget
    // follows without a call to SetFont.
    FFont->OnChange = [this](Rtl::TObject*) { FontChanged(); };
    Apply();
}

TCustomLabel::~TCustomLabel() {
    // Unhooked first, so that nothing the font does while being freed can call back into a control
    // under destruction.
    FFont->OnChange = nullptr;
    Rtl::FreeAndNil(FFont);
}

const Rtl::TPropertyTable& TCustomLabel::PublishedProperties() {
    // Built once, at the first call, and then shared by all instances. The defaults of properties
    // backed by the label's own fields repeat those fields' initial values in the header, so
    // change both together. The two events are declared by name and type alone; EventSlot supplies
    // their addresses.
    static const Rtl::TPropertyTable table = [] {
        using L = TCustomLabel;
        Rtl::TPropertyTableBuilder<L> b;
        b.Property("Alignment", &L::Alignment, &L::SetAlignment)
            .Default(taLeftJustify)
            .Property("AutoSize", &L::AutoSize, &L::SetAutoSize)
            .Default(1)
            .Property("Color", ColorTypeInfo(), &L::Color, &L::SetColor)
            .Property("Enabled", [](L& c) { return c.Enabled(); }, [](L& c, bool v) { c.SetEnabled(v); })
            .Default(1)
            .Property("Font", &L::Font, &L::SetFont)
            .Property("Layout", &L::Layout, &L::SetLayout)
            .Default(tlTop)
            .Property("ParentColor", &L::ParentColor, &L::SetParentColor)
            .Default(1)
            .Property("ParentFont", &L::ParentFont, &L::SetParentFont)
            .Default(1)
            .Property("ShowAccelChar", &L::ShowAccelChar, &L::SetShowAccelChar)
            .Default(1)
            .Property("Transparent", &L::Transparent, &L::SetTransparent)
            .Default(0)
            .Property("Visible", [](L& c) { return c.Visible(); }, [](L& c, bool v) { c.SetVisible(v); })
            .Default(1)
            .Property("WordWrap", &L::WordWrap, &L::SetWordWrap)
            .Default(0)
            .Declared("OnClick", StdNotifyType())
            .Declared("OnDblClick", StdNotifyType());
        return b.Build();
    }();
    return table;
}

// Maps an event's name to the member that holds its handler. The first pointer of the slot is for
// notify events, the second for key events; names not found here go on to the base class.
TEventSlot TCustomLabel::EventSlot(std::string_view name) {
    if (Rtl::SameText(name, "OnClick")) return {&OnClick, nullptr};
    if (Rtl::SameText(name, "OnDblClick")) return {&OnDblClick, nullptr};
    return TLabel::EventSlot(name);
}

QWidget* TCustomLabel::CreateWidget() { return new TLabelWidget(this); }

void TCustomLabel::SetColor(TColor value) {
    // Cleared before the equality test: a new label holds clBtnFace with ParentColor on, and
    // assigning clBtnFace must still detach it from the parent.
    FParentColor = false;
    if (FColor == value) return;
    FColor = value;
    Invalidate();
}

void TCustomLabel::SetParentColor(bool value) {
    if (FParentColor == value) return;
    FParentColor = value;
    Invalidate();
}

// Worked out at each call and not cached, so a repaint picks up whatever colour the parent has by
// then.
TColor TCustomLabel::ShownColor() { return FParentColor ? ParentColorOf(this) : FColor; }

void TCustomLabel::SetFont(TFont* value) {
    // Null and the label's own font are ignored. Otherwise FFont stays the same object and takes
    // over the value through Assign, which keeps the OnChange hook in place; the passed font still
    // belongs to the caller.
    if (!value || value == FFont) return;
    FParentFont = false;
    FFont->Assign(value);
}

void TCustomLabel::FontChanged() { Apply(); }

void TCustomLabel::SetAlignment(TAlignment value) {
    FAlignment = value;
    Apply();
}
void TCustomLabel::SetLayout(TTextLayout value) {
    FLayout = value;
    Apply();
}
void TCustomLabel::SetWordWrap(bool value) {
    FWordWrap = value;
    Apply();
}
void TCustomLabel::SetAutoSize(bool value) {
    FAutoSize = value;
    Apply();
}
void TCustomLabel::SetTransparent(bool value) {
    FTransparent = value;
    Invalidate();
}
void TCustomLabel::SetShowAccelChar(bool value) {
    FShowAccelChar = value;
    Apply();
}

void TCustomLabel::SetCaption(const std::string& value) {
    TLabel::SetCaption(value);
    Apply();
}

void TCustomLabel::Invalidate() { Widget()->update(); }

// Pushes the complete look to the widget, whichever field has changed, so setters need not know
// what depends on what. It runs from the constructor as well, and so may use nothing that a
// derived class sets up later.
void TCustomLabel::Apply() {
    auto* label = static_cast<QLabel*>(Widget());
    QString text = QString::fromStdString(Caption());
    if (!FShowAccelChar) text.replace("&", "&&");
    // QLabel would otherwise guess the format, and a caption such as "<b>x</b>" would show as bold
    // text and not as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(ToQFont(*FFont));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ToQColor(FFont->Color()));
    label->setPalette(p);
    const Qt::Alignment h = FAlignment == taCenter         ? Qt::AlignHCenter
                            : FAlignment == taRightJustify ? Qt::AlignRight
                                                           : Qt::AlignLeft;
    const Qt::Alignment v = FLayout == tlCenter ? Qt::AlignVCenter : FLayout == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    label->setAlignment(h | v);
    label->setWordWrap(FWordWrap);
    // With WordWrap the width is kept and the height follows from it: a label 100 wide stays 100
    // and grows downwards. Without it both sizes come from the hint. Left and Top stay, and an
    // empty caption leaves the old size alone.
    if (FAutoSize && !Caption().empty()) {
        const QSize hint = label->sizeHint();
        SetBounds(Left(), Top(), FWordWrap ? Width() : hint.width(),
                  FWordWrap ? label->heightForWidth(Width()) : hint.height());
    }
    label->update();
}

// ---- TCustomEdit

class TEditWidget : public QLineEdit {
public:
    explicit TEditWidget(TCustomEdit* owner) : FOwner(owner) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        // Counted before any drawing, so each paint event adds exactly one, whatever region it
        // covers.
        ++FOwner->FPaintCount;
        QLineEdit::paintEvent(e);
        // Opened after QLineEdit has finished with its own painter, so PaintFrame draws over Qt's
        // result. The canvas borrows this painter and must be ended before it goes out of scope.
        QPainter painter(this);
        TCanvas canvas;
        canvas.Begin(&painter);
        FOwner->PaintFrame(canvas);
        canvas.End();
    }
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        FOwner->DoEnter();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        FOwner->DoFocusLost();
    }
    void mousePressEvent(QMouseEvent* e) override {
        // EditMouse sees left presses first, and true keeps them from Qt, so a press on a button
        // in the margin need not move the caret. Other buttons go straight to Qt.
        if (e->button() == Qt::LeftButton && Mouse(emDown, e)) return;
        QLineEdit::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (Mouse(emMove, e)) return;
        QLineEdit::mouseMoveEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        // There is no position once the pointer has left, hence -1, -1. The result is not used: Qt
        // gets its leave event in either case.
        FOwner->EditMouse(emLeave, -1, -1);
        QLineEdit::leaveEvent(e);
    }
    bool Mouse(TEditMouse kind, QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        return FOwner->EditMouse(kind, p.x(), p.y());
    }
    void keyPressEvent(QKeyEvent* e) override {
        const TShiftState shift = ShiftOf(e->modifiers());
        // True for keys that type visible text: "a" gives true, while Enter, whose text is a
        // carriage return, gives false.
        const bool character = !e->text().isEmpty() && e->text()[0].isPrint();
        // A consumed key ends here; neither Qt nor KeyDown, and so not OnKeyDown either, sees it.
        if (FOwner->PreviewKey(VirtualKeyOf(e->key()), shift, character)) return;
        QLineEdit::keyPressEvent(e);
        std::uint16_t key = VirtualKeyOf(e->key());
        // Runs after QLineEdit has handled the key, so a handler reads the text with the key
        // already applied.
        FOwner->KeyDown(key, shift);
    }
    void changeEvent(QEvent* e) override {
        QLineEdit::changeEvent(e);
        // Just runs the CreateWnd hook again. The QLineEdit itself stays, so an override must cope
        // with being called repeatedly on the same widget.
        if (e->type() == QEvent::EnabledChange || e->type() == QEvent::ReadOnlyChange) FOwner->RecreateWnd();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A release that EditMouse consumes also skips OnClick, so using a button in the margin
        // does not count as a click on the edit.
        if (e->button() == Qt::LeftButton && Mouse(emUp, e)) return;
        QLineEdit::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && FOwner->OnClick)
            FOwner->OnClick(FOwner);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QLineEdit::mouseDoubleClickEvent(e);
        if (FOwner->OnDblClick) FOwner->OnDblClick(FOwner);
    }

private:
    TCustomEdit* FOwner;
};

TCustomEdit::TCustomEdit(Rtl::TComponent* owner) : TEdit(owner), FFont(Rtl::New<TFont>()) {
    FFont->OnChange = [this](Rtl::TObject*) { FontChanged(); };
    SetBounds(0, 0, 121, 21);
    // During construction the virtual AdjustTextMargins resolves to this class's empty version. A
    // derived class that overrides it needs a later Apply, for example through SetBorderWidth,
    // before its margins take effect.
    Apply();
}

TCustomEdit::~TCustomEdit() {
    FFont->OnChange = nullptr;
    Rtl::FreeAndNil(FFont);
}

const Rtl::TPropertyTable& TCustomEdit::PublishedProperties() {
    // The lambdas wrap accessors such as Enabled and MaxLength to fit the builder's getter and
    // setter form. The defaults of properties backed by this class's fields match the initial
    // values in the header and must stay in step with them.
    static const Rtl::TPropertyTable table = [] {
        using E = TCustomEdit;
        Rtl::TPropertyTableBuilder<E> b;
        b.Property("AutoSelect", &E::AutoSelect, &E::SetAutoSelect)
            .Default(1)
            .Property("AutoSize", &E::AutoSize, &E::SetAutoSize)
            .Default(1)
            .Property("BorderStyle", &E::BorderStyle, &E::SetBorderStyle)
            .Default(bsSingle)
            .Property("CharCase", &E::CharCase, &E::SetCharCase)
            .Default(ecNormal)
            .Property("Color", ColorTypeInfo(), &E::Color, &E::SetColor)
            .Default(clWindow)
            .Property("Enabled", [](E& c) { return c.Enabled(); }, [](E& c, bool v) { c.SetEnabled(v); })
            .Default(1)
            .Property("Font", &E::Font, &E::SetFont)
            .Property("HideSelection", &E::HideSelection, &E::SetHideSelection)
            .Default(1)
            .Property("MaxLength", [](E& c) { return c.MaxLength(); }, [](E& c, int v) { c.SetMaxLength(v); })
            .Default(0)
            .Property("PasswordChar", &E::PasswordChar, &E::SetPasswordChar)
            .Property("ReadOnly", [](E& c) { return c.ReadOnly(); }, [](E& c, bool v) { c.SetReadOnly(v); })
            .Default(0)
            .Property("TabOrder", [](E& c) { return c.TabOrder(); }, [](E& c, int v) { c.SetTabOrder(v); })
            .Property("TabStop", [](E& c) { return c.TabStop(); }, [](E& c, bool v) { c.SetTabStop(v); })
            .Default(1)
            .Property("Visible", [](E& c) { return c.Visible(); }, [](E& c, bool v) { c.SetVisible(v); })
            .Default(1)
            .Declared("OnChange", StdNotifyType())
            .Declared("OnClick", StdNotifyType())
            .Declared("OnDblClick", StdNotifyType())
            .Declared("OnEnter", StdNotifyType())
            .Declared("OnKeyDown", StdKeyType());
        return b.Build();
    }();
    return table;
}

TEventSlot TCustomEdit::EventSlot(std::string_view name) {
    if (Rtl::SameText(name, "OnChange")) return {&OnChange, nullptr};
    if (Rtl::SameText(name, "OnClick")) return {&OnClick, nullptr};
    if (Rtl::SameText(name, "OnDblClick")) return {&OnDblClick, nullptr};
    if (Rtl::SameText(name, "OnEnter")) return {&OnEnter, nullptr};
    // The one key event here, so it fills the second pointer of the slot and leaves the first
    // null.
    if (Rtl::SameText(name, "OnKeyDown")) return {nullptr, &OnKeyDown};
    return TEdit::EventSlot(name);
}

QWidget* TCustomEdit::CreateWidget() {
    // Lets Invalidate do nothing until there is a widget to repaint.
    FWidgetMade = true;
    auto* edit = new TEditWidget(this);
    // Qt's frame is off because the border belongs to the control: Apply reserves its room as
    // margins and PaintFrame draws in it.
    edit->setFrame(false);
    // Without tracking, Qt reports moves only while a button is held, and EditMouse would miss
    // plain hovering.
    edit->setMouseTracking(true);
    // Qt emits this on Enter and on loss of focus. Passing the widget as context ends the
    // connection together with the widget.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] {
        if (OnEditingDone) OnEditingDone(this);
    });
    // The signal textChanged also fires for changes made by code, so OnChange runs after a SetText
    // that alters the text, not just after typing.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] {
        if (OnChange) OnChange(this);
    });
    return edit;
}

void TCustomEdit::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    Apply();
}

void TCustomEdit::SetFont(TFont* value) {
    if (!value || value == FFont) return;
    FFont->Assign(value);
}

void TCustomEdit::FontChanged() { Apply(); }

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
    FBorderStyle = value;
    Apply();
}

void TCustomEdit::SetBorderWidth(int value) {
    FBorderWidth = std::max(0, value);
    Apply();
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
    FCharCase = value;
    // Going back to ecNormal leaves the text as it is, since its earlier case is not kept. The
    // other two convert what is there: with ecUpperCase "Abc" becomes "ABC".
    if (value == ecNormal) return;
    const QString t = QString::fromStdString(Text());
    SetText((value == ecUpperCase ? t.toUpper() : t.toLower()).toStdString());
}

int TCustomEdit::MaxLength() {
    const int m = static_cast<QLineEdit*>(Widget())->maxLength();
    // QLineEdit's own limit of 32767 stands for "no limit", which the property expresses as 0.
    // Setting 0 stores 32767 and reads back as 0; setting 10 reads back as 10.
    return m >= 32767 ? 0 : m;
}

void TCustomEdit::SetMaxLength(int value) {
    static_cast<QLineEdit*>(Widget())->setMaxLength(value <= 0 ? 32767 : value);
}

void TCustomEdit::SetPasswordChar(const std::string& value) {
    FPasswordChar = value;
    // Just whether the string is empty matters to the widget; the string itself is kept for the
    // property.
    static_cast<QLineEdit*>(Widget())->setEchoMode(value.empty() ? QLineEdit::Normal : QLineEdit::Password);
}

void TCustomEdit::Invalidate() {
    if (FWidgetMade) Widget()->update();
}

void TCustomEdit::Apply() {
    auto* edit = static_cast<QLineEdit*>(Widget());
    edit->setFont(ToQFont(*FFont));
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, ToQColor(FColor));
    p.setColor(QPalette::Text, ToQColor(FFont->Color()));
    edit->setPalette(p);
    // The platform's single border takes two pixels; the ring of BorderWidth comes on top of it.
    const int m = FBorderWidth + (FBorderStyle == bsSingle ? 2 : 0);
    int l = m, t = m, r = m, b = m;
    // The hook receives the even margins by reference and may widen single sides, say the right
    // one to fit a button.
    AdjustTextMargins(l, t, r, b);
    edit->setContentsMargins(l, t, r, b);
    edit->update();
}

void TCustomEdit::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TCustomEdit::KeyDown(std::uint16_t& key, TShiftState) {
    if (OnKeyDown) OnKeyDown(this, key);
}

void DefineStringsProperty(Rtl::TFiler* filer, Rtl::TStrings* strings) {
    filer->DefineProperty(
        "Strings",
        [strings](Rtl::TReader& r) {
            // Reading replaces the old content and does not append to it. Reader and writer must
            // keep the same shape: list begin, the texts in order, list end.
            strings->Clear();
            r.ReadListBegin();
            while (!r.EndOfList()) strings->Add(r.ReadString());
            r.ReadListEnd();
        },
        [strings](Rtl::TWriter& w) {
            w.WriteListBegin();
            for (int i = 0; i < strings->Count(); ++i) w.WriteWideString(strings->Get(i));
            w.WriteListEnd();
        },
        strings->Count() > 0);
}

// ---- TCustomListBox

namespace {

// The list's items as a string list.
class TListBoxStrings : public Rtl::TStrings {
public:
    // Just stores the pointer, which matters because the list box constructs this object before
    // its own construction is complete. The strings are not held here: each call goes to the
    // widget.
    explicit TListBoxStrings(TCustomListBox* owner) : FOwner(owner) {}
    int Count() const override { return List()->count(); }
    std::string Get(int index) const override {
        const QListWidgetItem* item = List()->item(index);
        // QListWidget returns null for an index out of range, so this one test covers negative and
        // too large values alike.
        if (!item) Error("List index out of bounds (%d)", index);
        return item->text().toStdString();
    }
    void Put(int index, const std::string& s) override {
        QListWidgetItem* item = List()->item(index);
        if (!item) Error("List index out of bounds (%d)", index);
        item->setText(QString::fromStdString(s));
    }
    void Insert(int index, const std::string& s) override {
        // An index equal to Count is allowed and appends. The check comes before the item is
        // created, so a bad index allocates nothing.
        if (index < 0 || index > Count()) Error("List index out of bounds (%d)", index);
        auto* item = new QListWidgetItem(QString::fromStdString(s));
        // Each row carries its own height, so rows added later match those that SizeRows has set.
        // The width of 0 leaves the horizontal extent to the view.
        item->setSizeHint(QSize(0, FOwner->ItemHeight()));
        List()->insertItem(index, item);
    }
    void Delete(int index) override {
        if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
        // The method takeItem hands ownership back to the caller, so the item has to be deleted
        // here.
        delete List()->takeItem(index);
    }
    void Clear() override { List()->clear(); }
    // Stored as "Strings": a list of the texts.
    void DefineProperties(Rtl::TFiler* filer) override { DefineStringsProperty(filer, this); }

private:
    QListWidget* List() const { return static_cast<QListWidget*>(FOwner->Widget()); }
    TCustomListBox* FOwner;
};

} // namespace

// Passes keys, mouse and focus loss on to the list box. The key and mouse hooks run after Qt, so
// they see the current row and selection already updated.
class TListWidget : public QListWidget {
public:
    explicit TListWidget(TCustomListBox* owner) : FOwner(owner) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        QListWidget::keyPressEvent(e);
        FOwner->KeyDown(VirtualKeyOf(e->key()), ShiftOf(e->modifiers()));
    }
    void mousePressEvent(QMouseEvent* e) override {
        QListWidget::mousePressEvent(e);
        const QPoint p = e->position().toPoint();
        FOwner->MouseDown(p.x(), p.y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QListWidget::mouseReleaseEvent(e);
        const QPoint p = e->position().toPoint();
        FOwner->MouseUp(p.x(), p.y());
    }
    void focusOutEvent(QFocusEvent* e) override {
        // Unlike the key and mouse hooks, this one runs before Qt handles the event.
        FOwner->FocusLost();
        QListWidget::focusOutEvent(e);
    }

private:
    TCustomListBox* FOwner;
};

TCustomListBox::TCustomListBox(Rtl::TComponent* owner)
    : TListBox(owner), FStrings(new TListBoxStrings(this)), FFont(Rtl::New<TFont>()) {
    FFont->OnChange = [this](Rtl::TObject*) {
        static_cast<QListWidget*>(Widget())->setFont(ToQFont(*FFont));
        // Rows keep the height they were given on insertion, so a new font has to be applied to
        // each existing one.
        SizeRows();
    };
    auto* list = static_cast<QListWidget*>(Widget());
    list->setFont(ToQFont(*FFont));
}

TCustomListBox::~TCustomListBox() {
    FFont->OnChange = nullptr;
    Rtl::FreeAndNil(FFont);
    delete FStrings;
}

QWidget* TCustomListBox::CreateWidget() {
    auto* list = new TListWidget(this);
    list->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The same constant enters SetListHeight's sum, so frame and height calculation must change
    // together.
    list->setLineWidth(FrameWidth);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the vertical scroll bar count in rows and not pixels; TopIndex and SetTopIndex rely on
    // its value being a row index. The bar works on although it is hidden.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->setUniformItemSizes(true);
    QObject::connect(list, &QListWidget::itemClicked, list, [this] {
        if (OnClick) HandleEvent(this, [this] { OnClick(this); });
    });
    return list;
}

int TCustomListBox::Count() { return static_cast<QListWidget*>(Widget())->count(); }

int TCustomListBox::IndexOfExact(const std::string& text) {
    auto* list = static_cast<QListWidget*>(Widget());
    const QString t = QString::fromStdString(text);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == t) return i;
    return -1;
}

void TCustomListBox::SetFont(TFont* value) {
    if (value && value != FFont) FFont->Assign(value);
}

int TCustomListBox::ItemHeight() {
    const QFontMetrics fm(ToQFont(*FFont));
    // The font's height may be negative, so its size is what counts, and a negative leading is
    // dropped. Height -11 with leading 1 gives 12, with leading -1 it gives 11.
    return std::abs(FFont->Height()) + std::max(0, fm.leading());
}

void TCustomListBox::SizeRows() {
    auto* list = static_cast<QListWidget*>(Widget());
    const int h = ItemHeight();
    for (int i = 0; i < list->count(); ++i) list->item(i)->setSizeHint(QSize(0, h));
}

void TCustomListBox::SetListHeight(int height) {
    if (FIntegralHeight) {
        // At least 1, so that the division below cannot be by zero.
        const int row = std::max(1, ItemHeight());
        // With rows of 13 a height of 100 leaves 96 inside the frame, which is 7 whole rows: 7 *
        // 13 + 4 = 95. Heights too small for one row end at 4, the bare frame.
        height = std::max(0, (height - 2 * FrameWidth) / row) * row + 2 * FrameWidth;
    }
    SetHeight(height);
}

int TCustomListBox::TopIndex() {
    return static_cast<QListWidget*>(Widget())->verticalScrollBar()->value();
}

void TCustomListBox::SetTopIndex(int index) {
    // Negative indexes become 0 here; Qt limits the value to the scroll range at the other end, so
    // the last rows may not reach the top.
    static_cast<QListWidget*>(Widget())->verticalScrollBar()->setValue(std::max(0, index));
}

void MakeToolWindow(TControl* control, TControl* owner) {
    QWidget* w = control->Widget();
    // Parent and window flags are set in one call, so the widget has a parent for stacking yet
    // stays a window of its own. A null owner gives a window without a parent.
    w->setParent(owner ? owner->Widget() : nullptr,
                 Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    // Left hidden, so the caller decides when to show it and can place it first.
    w->hide();
}

// ---- TBevel

TBevel::TBevel(Rtl::TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

const Rtl::TPropertyTable& TBevel::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TBevel>()
                                                 .Property("Shape", &TBevel::Shape, &TBevel::SetShape)
                                                 .Default(bsBox)
                                                 .Property("Style", &TBevel::Style, &TBevel::SetStyle)
                                                 .Default(bsLowered)
                                                 .Build();
    return table;
}

QWidget* TBevel::CreateWidget() {
    QWidget* w = TGraphicControl::CreateWidget();
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

void TBevel::SetShape(TBevelShape value) {
    if (FShape == value) return;
    FShape = value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
    if (FStyle == value) return;
    FStyle = value;
    Invalidate();
}

// The platform's look: shadow and highlight lines.
void TBevel::Paint() {
    TCanvas& c = Canvas();
    const TEdges r = ClientEdges();
    const int w = r.Width(), h = r.Height();
    // Light is taken to come from the top left: a lowered bevel is dark on its first edges and
    // light on the last, and a raised one swaps the two.
    const TColor dark = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor light = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(psSolid);
    auto line = [&](TColor color, int x0, int y0, int x1, int y1) {
        c.Pen().SetColor(color);
        c.Polyline({{x0, y0}, {x1, y1}});
    };
    switch (FShape) {
    case bsBox:
    case bsFrame:
        c.Pen().SetColor(dark);
        c.Polyline({{0, h - 1}, {0, 0}, {w - 1, 0}});
        c.Pen().SetColor(light);
        // The light line comes second and so wins the two corners it shares with the dark one. It
        // runs on to x = -1, outside the control, so that the pixel at x = 0 is covered even if a
        // line's last point is left out.
        c.Polyline({{w - 1, 0}, {w - 1, h - 1}, {-1, h - 1}});
        break;
    case bsTopLine: line(dark, 0, 0, w, 0); line(light, 0, 1, w, 1); break;
    // The pair fills the last two rows: at a height of 50 the first colour is on row 48 and the
    // second on row 49. The other line shapes hug their own edge in the same way.
    case bsBottomLine: line(dark, 0, h - 2, w, h - 2); line(light, 0, h - 1, w, h - 1); break;
    case bsLeftLine: line(dark, 0, 0, 0, h); line(light, 1, 0, 1, h); break;
    case bsRightLine: line(dark, w - 2, 0, w - 2, h); line(light, w - 1, 0, w - 1, h); break;
    // Draws nothing; the bevel just takes up its room.
    case bsSpacer: break;
    }
}

} // namespace UiKit
