#include "platform/ui/uikit/CodeEditor.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include <algorithm>

namespace UiKit {

namespace {

enum TKind { kPlain, kKeyWord, kString, kNumber, kComment };

class THighlighter : public QSyntaxHighlighter {
public:
    explicit THighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {}
    std::vector<QString> Words;

    // Per character of the block: its kind (kept for HighlightAt).
    static std::vector<int> Classify(const QString& text, int& state, const std::vector<QString>& words) {
        std::vector<int> kinds(static_cast<std::size_t>(text.size()), kPlain);
        int i = 0;
        const int n = static_cast<int>(text.size());
        auto mark = [&](int from, int to, int kind) {
            for (int k = from; k < to && k < n; ++k) kinds[static_cast<std::size_t>(k)] = kind;
        };
        // state 1: inside { }, 2: inside (* *)
        while (i < n) {
            if (state != 0) {
                const QString close = state == 1 ? "}" : "*)";
                const int end = static_cast<int>(text.indexOf(close, i));
                const int stop = end < 0 ? n : end + static_cast<int>(close.size());
                mark(i, stop, kComment);
                i = stop;
                if (end >= 0) state = 0;
                continue;
            }
            const QChar c = text[i];
            if (c == '{') {
                state = 1;
            } else if (c == '(' && i + 1 < n && text[i + 1] == '*') {
                mark(i, i + 2, kComment);
                i += 2;
                state = 2;
            } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
                mark(i, n, kComment);
                i = n;
            } else if (c == '\'') {
                int j = i + 1;
                while (j < n) {
                    if (text[j] == '\'') {
                        if (j + 1 < n && text[j + 1] == '\'') {
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    ++j;
                }
                mark(i, j + 1, kString);
                i = j + 1;
            } else if (c.isDigit() || (c == '$' && i + 1 < n && text[i + 1].isLetterOrNumber())) {
                int j = i + 1;
                while (j < n && (text[j].isLetterOrNumber() || text[j] == '.')) ++j;
                mark(i, j, kNumber);
                i = j;
            } else if (c.isLetter() || c == '_') {
                int j = i + 1;
                while (j < n && (text[j].isLetterOrNumber() || text[j] == '_')) ++j;
                const QString word = text.mid(i, j - i).toLower();
                if (std::find(words.begin(), words.end(), word) != words.end()) mark(i, j, kKeyWord);
                i = j;
            } else {
                ++i;
            }
        }
        return kinds;
    }

protected:
    void highlightBlock(const QString& text) override {
        int state = std::max(0, previousBlockState());
        const std::vector<int> kinds = Classify(text, state, Words);
        setCurrentBlockState(state);
        static const QColor colours[] = {QColor(), QColor(0, 0, 128), QColor(0, 128, 0), QColor(0, 0, 255),
                                         QColor(128, 128, 128)};
        for (int i = 0; i < static_cast<int>(kinds.size()); ++i) {
            const int k = kinds[static_cast<std::size_t>(i)];
            if (k == kPlain) continue;
            QTextCharFormat f;
            f.setForeground(colours[k]);
            if (k == kKeyWord) f.setFontWeight(QFont::Bold);
            if (k == kComment) f.setFontItalic(true);
            setFormat(i, 1, f);
        }
    }
};

const std::vector<std::string> DefaultKeyWords = {
    "and",   "array", "begin",     "case",     "const",  "div",  "do",    "downto", "else",  "end",
    "except", "finally", "for",     "function", "if",     "in",   "mod",   "nil",    "not",   "of",
    "or",    "procedure", "program", "raise",  "repeat", "shl",  "shr",   "then",   "to",    "try",
    "type",  "until", "uses",      "var",      "while",  "with", "xor",   "true",   "false", "result"};

} // namespace

class TCodeEditorWidget : public QPlainTextEdit {
public:
    explicit TCodeEditorWidget(TCodeEditor* owner) : FOwner(owner) {
        Highlighter = new THighlighter(document());
        setLineWrapMode(QPlainTextEdit::NoWrap);
        QFont f("Monospace");
        f.setStyleHint(QFont::TypeWriter);
        setFont(f);
    }
    THighlighter* Highlighter;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (FOwner->FHintList && FOwner->FHintList->isVisible()) {
            auto* list = static_cast<QListWidget*>(FOwner->FHintList);
            if (e->key() == Qt::Key_Escape) return FOwner->CloseHints();
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
                return FOwner->PickHint(std::max(0, list->currentRow()));
            if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) {
                const int step = e->key() == Qt::Key_Down ? 1 : -1;
                list->setCurrentRow(std::clamp(list->currentRow() + step, 0, list->count() - 1));
                return;
            }
            FOwner->CloseHints();
        }
        const QString typed = e->text();
        QPlainTextEdit::keyPressEvent(e);
        if (typed == "." || typed == "(") {
            if (FOwner->OnHintRequest) FOwner->OnHintRequest(typed[0].toLatin1());
        }
    }

private:
    TCodeEditor* FOwner;
};

namespace {
TCodeEditorWidget* Editor(QWidget* w) { return static_cast<TCodeEditorWidget*>(w); }
} // namespace

TCodeEditor::TCodeEditor(Rtl::TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 400, 300);
    SetKeyWords(DefaultKeyWords);
}

TCodeEditor::~TCodeEditor() = default;

QWidget* TCodeEditor::CreateWidget() {
    auto* editor = new TCodeEditorWidget(this);
    QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [this] {
        if (!FSetting && OnChange) OnChange(this);
    });
    return editor;
}

std::string TCodeEditor::Text() { return Editor(Widget())->toPlainText().toStdString(); }

void TCodeEditor::SetText(const std::string& text) {
    FSetting = true;
    Editor(Widget())->setPlainText(QString::fromStdString(text));
    FSetting = false;
    CloseHints();
}

bool TCodeEditor::ReadOnly() { return Editor(Widget())->isReadOnly(); }
void TCodeEditor::SetReadOnly(bool value) { Editor(Widget())->setReadOnly(value); }
int TCodeEditor::LineCount() { return Editor(Widget())->document()->blockCount(); }

std::string TCodeEditor::LineText(int line) {
    const QTextBlock b = Editor(Widget())->document()->findBlockByNumber(line - 1);
    return b.isValid() ? b.text().toStdString() : std::string();
}

void TCodeEditor::SetLineText(int line, const std::string& text) {
    auto* e = Editor(Widget());
    const QTextBlock b = e->document()->findBlockByNumber(line - 1);
    if (!b.isValid()) return;
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(QString::fromStdString(text));
}

int TCodeEditor::CaretLine() { return Editor(Widget())->textCursor().blockNumber() + 1; }
int TCodeEditor::CaretColumn() { return Editor(Widget())->textCursor().positionInBlock() + 1; }

void TCodeEditor::SetCaret(int line, int column) {
    auto* e = Editor(Widget());
    QTextBlock b = e->document()->findBlockByNumber(std::clamp(line, 1, LineCount()) - 1);
    QTextCursor c(b);
    c.setPosition(b.position() + std::clamp(column - 1, 0, static_cast<int>(b.length()) - 1));
    e->setTextCursor(c);
    e->ensureCursorVisible();
}

void TCodeEditor::TypeText(const std::string& text) {
    for (const char ch : text) {
        Editor(Widget())->textCursor().insertText(QString(QChar(ch)));
        if ((ch == '.' || ch == '(') && OnHintRequest) OnHintRequest(ch);
    }
}

void TCodeEditor::SetKeyWords(std::vector<std::string> words) {
    auto* h = Editor(Widget())->Highlighter;
    h->Words.clear();
    for (const auto& w : words) h->Words.push_back(QString::fromStdString(w).toLower());
    h->rehighlight();
}

int TCodeEditor::HighlightAt(int line, int column) {
    auto* e = Editor(Widget());
    const QTextBlock b = e->document()->findBlockByNumber(line - 1);
    if (!b.isValid()) return kPlain;
    int state = std::max(0, b.previous().isValid() ? b.previous().userState() : 0);
    const std::vector<int> kinds = THighlighter::Classify(b.text(), state, e->Highlighter->Words);
    return column >= 1 && column <= static_cast<int>(kinds.size()) ? kinds[static_cast<std::size_t>(column - 1)] : kPlain;
}

void TCodeEditor::ShowHints(const std::vector<std::string>& names) {
    CloseHints();
    if (names.empty()) return;
    FHints = names;
    auto* e = Editor(Widget());
    auto* list = new QListWidget(e);
    for (const auto& n : names) list->addItem(QString::fromStdString(n));
    list->setCurrentRow(0);
    list->setFocusPolicy(Qt::NoFocus);
    const QRect r = e->cursorRect();
    list->setGeometry(r.left(), r.bottom() + 2, 200, std::min(160, 18 * static_cast<int>(names.size()) + 6));
    QObject::connect(list, &QListWidget::itemActivated, list, [this, list](QListWidgetItem* item) {
        PickHint(list->row(item));
    });
    list->show();
    FHintList = list;
}

void TCodeEditor::PickHint(int index) {
    if (index < 0 || index >= static_cast<int>(FHints.size())) return;
    const std::string name = FHints[static_cast<std::size_t>(index)];
    CloseHints();
    Editor(Widget())->textCursor().insertText(QString::fromStdString(name));
}

void TCodeEditor::CloseHints() {
    FHints.clear();
    if (FHintList) {
        FHintList->hide();
        FHintList->deleteLater();
        FHintList = nullptr;
    }
}

} // namespace UiKit
