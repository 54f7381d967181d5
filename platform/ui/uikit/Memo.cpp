// The multi-line edit over QPlainTextEdit.

#include "platform/ui/uikit/Memo.h"
#include "platform/ui/uikit/PaintedWidget.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

namespace UiKit {

namespace {

Rtl::PTypeInfo MemoNotifyType() { return Rtl::NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent"); }

// The memo's lines as a string list. As in the platform's memo, a last empty line (text ending in a line break)
// is no line of its own.
class TMemoStrings : public Rtl::TStrings {
public:
    explicit TMemoStrings(TCustomMemo* owner) : FOwner(owner) {}
    // A block's length includes its separator, so an empty last block has length 1 and is not
    // counted. "a\nb" and "a\nb\n" both give 2, and an empty document gives 0.
    int Count() const override {
        const QTextDocument* d = Doc();
        const int n = d->blockCount();
        return d->lastBlock().length() <= 1 ? n - 1 : n;
    }
    std::string Get(int index) const override {
        if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
        return Doc()->findBlockByNumber(index).text().toStdString();
    }
    void Put(int index, const std::string& s) override {
        if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
        // The selection stops before the block separator, so the line's text is replaced while its
        // line break stays.
        QTextCursor c(Doc()->findBlockByNumber(index));
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(QString::fromStdString(s));
    }
    void Insert(int index, const std::string& s) override {
        const int n = Count();
        if (index < 0 || index > n) Error("List index out of bounds (%d)", index);
        const QString text = QString::fromStdString(s);
        QTextCursor c(Doc());
        // Appending to "a\nb" has no empty last block to write into, so the missing break is added
        // first: inserting "c" at 2 gives "a\nb\nc\n". In the other cases block number index
        // exists, including the uncounted empty one when index equals Count, and the new line is
        // put in front of it.
        if (index == n && Doc()->lastBlock().length() > 1) {
            // After a last line without its line break.
            c.movePosition(QTextCursor::End);
            c.insertText("\n" + text + "\n");
            return;
        }
        c.setPosition(Doc()->findBlockByNumber(index).position());
        c.insertText(text + "\n");
    }
    void Delete(int index) override {
        if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
        const QTextBlock b = Doc()->findBlockByNumber(index);
        QTextCursor c(b);
        if (b.next().isValid())
            c.setPosition(b.next().position(), QTextCursor::KeepAnchor);
        else
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    void Clear() override { Doc()->setPlainText(QString()); }
    void SetText(std::string_view text) override {
        QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        // The pair must be replaced before the single "\r", otherwise each "\r\n" would end up as
        // two line breaks.
        t.replace("\r\n", "\n").replace('\r', '\n');
        Doc()->setPlainText(t);
    }
    void DefineProperties(Rtl::TFiler* filer) override { DefineStringsProperty(filer, this); }

private:
    // Looked up on each call instead of being stored, so the list keeps no pointer into the
    // widget. The cast relies on CreateWidget making a QPlainTextEdit.
    QTextDocument* Doc() const { return static_cast<QPlainTextEdit*>(FOwner->Widget())->document(); }
    TCustomMemo* FOwner;
};

} // namespace

// Passes the Qt events on to the owning memo. The handlers let QPlainTextEdit act first, so owner
// events see the text, caret and selection as they are after the input.
class TMemoWidget : public QPlainTextEdit {
public:
    explicit TMemoWidget(TCustomMemo* owner) : FOwner(owner) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // With WantReturns off the key is left unaccepted, so Qt offers it to the parent widget.
        // Neither the text nor OnKeyDown sees it.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !FOwner->WantReturns()) {
            e->ignore();
            return;
        }
        // The limit counts line breaks too: "abc\ndef" is 7 characters. Only printable input is
        // dropped, so the arrows and Backspace still work in a full memo, and typing over a
        // selection is let through because it replaces text. A dropped key does not reach
        // OnKeyDown either.
        if (FOwner->MaxLength() > 0 && !e->text().isEmpty() && e->text()[0].isPrint() &&
            toPlainText().size() >= FOwner->MaxLength() && !textCursor().hasSelection())
            return;
        QPlainTextEdit::keyPressEvent(e);
        // The edit is already done here, so a handler that changes the key cannot take the
        // keystroke back.
        std::uint16_t key = VirtualKeyOf(e->key());
        FOwner->KeyDown(key, ShiftOf(e->modifiers()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QPlainTextEdit::mouseReleaseEvent(e);
        // OnClick is for the left button, while MouseUp follows the release of any button.
        if (e->button() == Qt::LeftButton && FOwner->OnClick) FOwner->OnClick(FOwner);
        FOwner->MouseUp();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QPlainTextEdit::mouseDoubleClickEvent(e);
        if (FOwner->OnDblClick) FOwner->OnDblClick(FOwner);
    }
    void focusInEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusInEvent(e);
        if (FOwner->OnEnter) FOwner->OnEnter(FOwner);
    }
    void changeEvent(QEvent* e) override {
        QPlainTextEdit::changeEvent(e);
        // Qt also sends this event when a parent is enabled or disabled, so those changes reach
        // RecreateWnd as well.
        if (e->type() == QEvent::EnabledChange) FOwner->RecreateWnd();
    }

private:
    TCustomMemo* FOwner;
};

// The list may be built first because it only stores the owner pointer. Apply reads FFont and goes
// through the widget, so it comes after the font is in place.
TCustomMemo::TCustomMemo(Rtl::TComponent* owner)
    : TControl(owner), FLines(new TMemoStrings(this)), FFont(Rtl::New<TFont>()) {
    FFont->OnChange = [this](Rtl::TObject*) { FontChanged(); };
    SetTabStop(true);
    SetBounds(0, 0, 185, 89);
    Apply();
}

TCustomMemo::~TCustomMemo() {
    // The handler is cut before the font is freed, so the font cannot call FontChanged on a memo
    // that is being destroyed.
    FFont->OnChange = nullptr;
    Rtl::FreeAndNil(FFont);
    delete FLines;
}

const Rtl::TPropertyTable& TCustomMemo::PublishedProperties() {
    // Built once, on first use, and shared by all memos. The Lines setter copies into the memo's
    // own list instead of taking over the one passed. The five events declared at the end carry
    // only a name and type here; EventSlot maps the same names to their members, so a new event
    // needs an entry in both.
    static const Rtl::TPropertyTable table = [] {
        using M = TCustomMemo;
        Rtl::TPropertyTableBuilder<M> b;
        b.Property("Alignment", &M::Alignment, &M::SetAlignment)
            .Default(taLeftJustify)
            .Property("BorderStyle", &M::BorderStyle, &M::SetBorderStyle)
            .Default(bsSingle)
            .Property("Color", ColorTypeInfo(), &M::Color, &M::SetColor)
            .Default(clWindow)
            .Property("Enabled", [](M& c) { return c.Enabled(); }, [](M& c, bool v) { c.SetEnabled(v); })
            .Default(1)
            .Property("Font", &M::Font, &M::SetFont)
            .Property("HideSelection", &M::HideSelection, &M::SetHideSelection)
            .Default(1)
            .Property("Lines", [](M& c) { return c.Lines(); }, [](M& c, Rtl::TStrings* v) { c.Lines()->Assign(v); })
            .Property("MaxLength", &M::MaxLength, &M::SetMaxLength)
            .Default(0)
            .Property("ReadOnly", [](M& c) { return c.ReadOnly(); }, [](M& c, bool v) { c.SetReadOnly(v); })
            .Default(0)
            .Property("ScrollBars", &M::ScrollBars, &M::SetScrollBars)
            .Default(ssNone)
            .Property("TabOrder", [](M& c) { return c.TabOrder(); }, [](M& c, int v) { c.SetTabOrder(v); })
            .Property("TabStop", [](M& c) { return c.TabStop(); }, [](M& c, bool v) { c.SetTabStop(v); })
            .Default(1)
            .Property("Visible", [](M& c) { return c.Visible(); }, [](M& c, bool v) { c.SetVisible(v); })
            .Default(1)
            .Property("WantReturns", &M::WantReturns, &M::SetWantReturns)
            .Default(1)
            .Property("WantTabs", &M::WantTabs, &M::SetWantTabs)
            .Default(0)
            .Property("WordWrap", &M::WordWrap, &M::SetWordWrap)
            .Default(1)
            .Declared("OnChange", MemoNotifyType())
            .Declared("OnClick", MemoNotifyType())
            .Declared("OnDblClick", MemoNotifyType())
            .Declared("OnEnter", MemoNotifyType())
            .Declared("OnKeyDown", Rtl::NamedTypeInfo(Rtl::tkMethod, "TKeyEvent"));
        return b.Build();
    }();
    return table;
}

// The first member of the slot is for plain notify events and the second for key events; the other
// one stays null. Names compare without regard to case, and unknown ones go to the base class.
TEventSlot TCustomMemo::EventSlot(std::string_view name) {
    if (Rtl::SameText(name, "OnChange")) return {&OnChange, nullptr};
    if (Rtl::SameText(name, "OnClick")) return {&OnClick, nullptr};
    if (Rtl::SameText(name, "OnDblClick")) return {&OnDblClick, nullptr};
    if (Rtl::SameText(name, "OnEnter")) return {&OnEnter, nullptr};
    if (Rtl::SameText(name, "OnKeyDown")) return {nullptr, &OnKeyDown};
    return TControl::EventSlot(name);
}

QWidget* TCustomMemo::CreateWidget() {
    // Tells Invalidate that there is a widget to repaint.
    FWidgetMade = true;
    auto* memo = new TMemoWidget(this);
    // contentsChange carries the position and size of the edit, which TextChanged needs to find
    // the touched lines. Qt emits it ahead of textChanged, so an OnChange handler that asks for
    // WidestLine gets up-to-date figures. Both connections end with the widget.
    QObject::connect(memo->document(), &QTextDocument::contentsChange, memo,
                     [this](int position, int removed, int added) { TextChanged(position, removed, added); });
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this] { Change(); });
    return memo;
}

std::string TCustomMemo::Text() { return static_cast<QPlainTextEdit*>(Widget())->toPlainText().toStdString(); }

// Goes through the list so that line breaks are normalised: "a\r\nb" is stored as "a\nb".
void TCustomMemo::SetText(const std::string& text) { FLines->SetText(text); }

void TCustomMemo::Clear() { static_cast<QPlainTextEdit*>(Widget())->clear(); }

void TCustomMemo::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    Apply();
}

void TCustomMemo::SetFont(TFont* value) {
    // Copies the settings into the memo's own font, which keeps the OnChange hook set in the
    // constructor. Null and the memo's own font are ignored.
    if (value && value != FFont) FFont->Assign(value);
}

void TCustomMemo::FontChanged() {
    // The stored widths belong to the old font, so the next query must measure again.
    FMeasured = false;
    Apply();
}

// Fills one width in pixels and one length in UTF-16 units per block, indexed by block number. The
// empty last block that Lines leaves out has an entry too, so the vector size can be compared with
// blockCount. Widths are those of the whole unwrapped line.
void TCustomMemo::MeasureAll() {
    const QTextDocument* doc = static_cast<QPlainTextEdit*>(Widget())->document();
    const QFontMetrics fm(ToQFont(*FFont));
    FWidths.assign(static_cast<std::size_t>(doc->blockCount()), 0);
    FLengths.assign(FWidths.size(), 0);
    std::size_t i = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next(), ++i) {
        FWidths[i] = fm.horizontalAdvance(b.text());
        FLengths[i] = static_cast<int>(b.text().size());
    }
    FMeasured = true;
}

// Only the lines the change touched are measured again, unless lines came or went.
void TCustomMemo::TextChanged(int position, int, int added) {
    // Nothing has been measured yet, or the figures were dropped; the next query does the full
    // pass.
    if (!FMeasured) return;
    const QTextDocument* doc = static_cast<QPlainTextEdit*>(Widget())->document();
    // A new or removed line shifts the numbers of those after it, so the whole cache is dropped
    // instead of being patched.
    if (static_cast<std::size_t>(doc->blockCount()) != FWidths.size()) {
        FMeasured = false;
        return;
    }
    const QFontMetrics fm(ToQFont(*FFont));
    // Typing one letter makes both ends fall in the same block, and one line is measured. If the
    // end lies past the document, last is invalid and the loop runs on to the final block.
    const QTextBlock last = doc->findBlock(position + added);
    for (QTextBlock b = doc->findBlock(position); b.isValid(); b = b.next()) {
        const auto i = static_cast<std::size_t>(b.blockNumber());
        FWidths[i] = fm.horizontalAdvance(b.text());
        FLengths[i] = static_cast<int>(b.text().size());
        if (b == last) break;
    }
}

// Measures only when the cache is stale; otherwise it just scans the stored widths, so 40, 120 and
// 75 give 120. A memo without text gives 0.
int TCustomMemo::WidestLine() {
    if (!FMeasured) MeasureAll();
    int widest = 0;
    for (int w : FWidths) widest = std::max(widest, w);
    return widest;
}

int TCustomMemo::LongestLine() {
    if (!FMeasured) MeasureAll();
    int longest = 0;
    for (int n : FLengths) longest = std::max(longest, n);
    return longest;
}

bool TCustomMemo::Empty() { return static_cast<QPlainTextEdit*>(Widget())->document()->isEmpty(); }

bool TCustomMemo::ReadOnly() { return static_cast<QPlainTextEdit*>(Widget())->isReadOnly(); }

void TCustomMemo::SetReadOnly(bool value) {
    // An unchanged value must not cause another RecreateWnd.
    if (ReadOnly() == value) return;
    static_cast<QPlainTextEdit*>(Widget())->setReadOnly(value);
    RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool value) {
    FWordWrap = value;
    static_cast<QPlainTextEdit*>(Widget())->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth
                                                                  : QPlainTextEdit::NoWrap);
}

void TCustomMemo::SetWantTabs(bool value) {
    FWantTabs = value;
    // The Qt setting is the inverse: when the memo does not want tabs, the Tab key moves the
    // focus.
    static_cast<QPlainTextEdit*>(Widget())->setTabChangesFocus(!value);
}

void TCustomMemo::SetAlignment(TAlignment value) {
    FAlignment = value;
    auto* memo = static_cast<QPlainTextEdit*>(Widget());
    // The current option is read and changed, so its other settings survive.
    QTextOption o = memo->document()->defaultTextOption();
    o.setAlignment(value == taCenter ? Qt::AlignHCenter : value == taRightJustify ? Qt::AlignRight : Qt::AlignLeft);
    memo->document()->setDefaultTextOption(o);
}

void TCustomMemo::SetBorderStyle(TBorderStyle value) {
    FBorderStyle = value;
    Apply();
}

void TCustomMemo::SetBorderWidth(int value) {
    FBorderWidth = std::max(0, value);
    Apply();
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
    FScrollBars = value;
    Apply();
}

int TCustomMemo::CaretLine() { return static_cast<QPlainTextEdit*>(Widget())->textCursor().blockNumber(); }

int TCustomMemo::CaretColumn() { return static_cast<QPlainTextEdit*>(Widget())->textCursor().positionInBlock(); }

void TCustomMemo::SetCaret(int line, int column) {
    auto* memo = static_cast<QPlainTextEdit*>(Widget());
    const QTextBlock b = memo->document()->findBlockByNumber(std::max(0, line));
    QTextCursor c(b);
    // The block length counts the separator, so length - 1 is the place after the last character.
    // For "abc" the length is 4 and the column is held to 0..3: a column of 9 lands at 3.
    c.setPosition(b.position() + std::clamp(column, 0, std::max(0, b.length() - 1)));
    memo->setTextCursor(c);
}

void TCustomMemo::ScrollToX(int pixels) {
    static_cast<QPlainTextEdit*>(Widget())->horizontalScrollBar()->setValue(pixels);
}

void TCustomMemo::ScrollToLine(int line) {
    // The vertical bar of a QPlainTextEdit steps in lines, not pixels, unlike the horizontal one
    // used by ScrollToX. FirstVisibleLine reads the same value back.
    static_cast<QPlainTextEdit*>(Widget())->verticalScrollBar()->setValue(line);
}

int TCustomMemo::FirstVisibleLine() { return static_cast<QPlainTextEdit*>(Widget())->verticalScrollBar()->value(); }

int TCustomMemo::ScrollX() { return static_cast<QPlainTextEdit*>(Widget())->horizontalScrollBar()->value(); }

void TCustomMemo::Invalidate() {
    // The flag keeps a repaint request from asking for the widget before CreateWidget has run. The
    // text is painted on the viewport, so that is what gets updated.
    if (FWidgetMade) static_cast<QPlainTextEdit*>(Widget())->viewport()->update();
}

void TCustomMemo::KeyDown(std::uint16_t& key, TShiftState) {
    if (OnKeyDown) OnKeyDown(this, key);
}

void TCustomMemo::Change() {
    if (OnChange) OnChange(this);
}

// Pushes the stored font, colours, border, scroll bars and wrapping to the widget in one go;
// setters store their value and then call it. Alignment, tab handling and read-only are not
// covered, as their setters write to the widget directly.
void TCustomMemo::Apply() {
    auto* memo = static_cast<QPlainTextEdit*>(Widget());
    memo->setFont(ToQFont(*FFont));
    // Starting from the current palette leaves the other colour roles as they are. The text colour
    // comes from the font, the background from FColor.
    QPalette p = memo->palette();
    p.setColor(QPalette::Base, ToQColor(FColor));
    p.setColor(QPalette::Text, ToQColor(FFont->Color()));
    memo->setPalette(p);
    memo->setFrameStyle(FBorderStyle == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    memo->setContentsMargins(FBorderWidth, FBorderWidth, FBorderWidth, FBorderWidth);
    // A bar is either always shown or always hidden, never shown on demand: ssVertical gives only
    // the vertical one, ssNone neither. A hidden bar still holds its value, so the scroll methods
    // keep working.
    const bool h = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    const bool v = FScrollBars == ssVertical || FScrollBars == ssBoth;
    memo->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(FWordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memo->viewport()->update();
}

} // namespace UiKit
