/*
 * Builds a help page for one message out of a template file and shows it in a text browser.
 * HtmlHelp stores the message and starts a timer; when it fires, DisplayHtmlHelp lets
 * CompleteHelpEntry fill FPage from the file's head and the message's topic, with markers
 * replaced, and loads the joined lines. Details must therefore be added before the timer fires.
 * THelpSystem shows the same view in a floating window, holds one such window at a time and frees
 * it through the main loop when the window loses the focus.
 */
#include "service/framework/views/alarms/HTMLHelpView.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/SysUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace AppFrameViews {

using ServiceDefinitions::TSeverity;

namespace {

const Rtl::TClassRegistrar HelpSystemClass(THelpSystem::StaticClass());

constexpr const char* NoHelpTopic = "CXMSG_NO_HELP_AVAILABLE";

// A browser that follows no links and loads nothing but local files.
class TLocalBrowser : public QTextBrowser {
public:
    TLocalBrowser() {
        setOpenLinks(false);
        setOpenExternalLinks(false);
    }
    QVariant loadResource(int type, const QUrl& name) override {
        // An empty result leaves the resource out of the page. Relative names pass, because a page
        // refers to its own pictures that way.
        if (!name.isLocalFile() && !name.isRelative()) return {};
        return QTextBrowser::loadResource(type, name);
    }
};

// The cast is unchecked and holds for widgets made by THtmlViewer::CreateWidget.
QTextBrowser* Browser(QWidget* w) { return static_cast<QTextBrowser*>(w); }

// Accepts both kinds of line ending, and an ending at the very end of the text adds no empty line:
// a, CR LF, b, LF gives the two lines a and b.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// A number outside the three known severities gives an empty word.
std::string SeverityWord(int severity) {
    switch (severity) {
    case static_cast<int>(TSeverity::Error): return "Error";
    case static_cast<int>(TSeverity::Warning): return "Warning";
    case static_cast<int>(TSeverity::Info): return "Info";
    default: return {};
    }
}

// The search goes on behind each marker in the source text, so a replacement that itself contains
// the marker is not replaced again. The marker must not be empty, or the search would never move
// forward.
std::string ReplaceAll(const std::string& text, const std::string& marker, const std::string& replacement) {
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, from)) {
        result.append(text, from, at - from).append(replacement);
        from = at + marker.size();
    }
    return result.append(text, from, std::string::npos);
}

// Each source character is looked at once, so the ampersand of an entity just written is not
// escaped a second time.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// ---- THtmlViewer

QWidget* THtmlViewer::CreateWidget() {
    auto* w = new TLocalBrowser();
    w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Times New Roman"));
    w->setFont(font);
    return w;
}

void THtmlViewer::LoadHtml(const std::string& html) { Browser(Widget())->setHtml(QString::fromStdString(html)); }

void THtmlViewer::Clear() { Browser(Widget())->clear(); }

std::string THtmlViewer::Html() { return Browser(Widget())->toHtml().toStdString(); }

std::string THtmlViewer::Text() { return Browser(Widget())->toPlainText().toStdString(); }

// Qt separates the paragraphs of a selection with U+2029 and not with line breaks, so this text
// differs in that from what Text returns.
std::string THtmlViewer::SelText() { return Browser(Widget())->textCursor().selectedText().toStdString(); }

void THtmlViewer::SelectAll() { Browser(Widget())->selectAll(); }

// textCursor returns a copy, so the changed cursor has to be set back to take effect.
void THtmlViewer::SelectNone() {
    QTextCursor cursor = Browser(Widget())->textCursor();
    cursor.clearSelection();
    Browser(Widget())->setTextCursor(cursor);
}

void THtmlViewer::CopyToClipboard() { Browser(Widget())->copy(); }

void THtmlViewer::SetBackground(UiKit::TColor color) {
    QPalette palette = Widget()->palette();
    palette.setColor(QPalette::Base, UiKit::ToQColor(color));
    Widget()->setPalette(palette);
}

// ---- TfraHtmlHelpView

TfraHtmlHelpView::TfraHtmlHelpView(Rtl::TComponent* owner) : AppFrameBaseViews::TFraCUIBase(owner) {
    htmllite = Rtl::New<THtmlViewer>(this);
    htmllite->SetName("htmllite");
    htmllite->SetParent(pnlBack);
    htmllite->SetAlign(UiKit::alClient);
    actCopy = Rtl::New<CXControls::TCXAction>(this);
    actCopy->SetName("actCopy");
    actCopy->Caption = "Copy";
    // With nothing selected the whole page is copied, by way of a selection that is taken away
    // again afterwards.
    actCopy->OnExecute = [this](Rtl::TObject*) {
        if (!htmllite->SelText().empty()) {
            htmllite->CopyToClipboard();
        } else {
            htmllite->SelectAll();
            htmllite->CopyToClipboard();
            htmllite->SelectNone();
        }
    };
    // Copying is offered only while the view is visible and holds detail lines, whatever the page
    // itself shows.
    actCopy->OnUpdate = [this](Rtl::TObject*) { actCopy->SetActEnabled(Visible() && !FDetails.empty()); };
    tmrDisplayHelp = Rtl::New<UiKit::TTimer>(this);
    tmrDisplayHelp->SetName("tmrDisplayHelp");
    tmrDisplayHelp->SetEnabled(false);
    // Half a second of delay: HtmlHelp restarts the timer, so someone moving quickly through a
    // list causes a page to be built only for the last message.
    tmrDisplayHelp->SetInterval(500);
    tmrDisplayHelp->OnTimer = [this](Rtl::TObject*) {
        // Switched off first, so the timer fires once for each request.
        tmrDisplayHelp->SetEnabled(false);
        if (!FMessageId.empty()) DisplayHtmlHelp();
    };
}

TfraHtmlHelpView::~TfraHtmlHelpView() = default;

int TfraHtmlHelpView::ShowTimerInterval() const { return tmrDisplayHelp->Interval(); }

void TfraHtmlHelpView::SetShowTimerInterval(int ms) {
    // Shorter intervals are raised to the minimum.
    tmrDisplayHelp->SetInterval(std::max(ms, MinShowTimerInterval));
}

// Any pending display is cancelled first. A hidden view stops there, keeps its former message and
// starts no timer. The details are left alone, so the caller clears or replaces them.
void TfraHtmlHelpView::HtmlHelp(const std::string& helpFile, const std::string& messageId, const std::string& unused,
                                const std::string& messageText, TSeverity severity) {
    tmrDisplayHelp->SetEnabled(false);
    if (!Visible()) return;
    FHelpFile = helpFile;
    FMessageId = messageId;
    FUnused = unused;
    FMessageText = messageText;
    FSeverity = severity;
    tmrDisplayHelp->SetEnabled(true);
}

// Splits the text into one entry per line. Without replace the lines are added behind those
// already held.
void TfraHtmlHelpView::AddDetailInfo(const std::string& text, bool replace) {
    if (replace) FDetails.clear();
    for (std::string& line : SplitLines(text)) FDetails.push_back(std::move(line));
}

void TfraHtmlHelpView::SetDetailList(const std::vector<std::string>& list) {
    FDetails.insert(FDetails.end(), list.begin(), list.end());
}

// The message id stays, but an empty help file makes CompleteHelpEntry return false, so a timer
// still running after this call shows nothing.
void TfraHtmlHelpView::Clear() {
    FDetails.clear();
    htmllite->Clear();
    FHelpFile.clear();
}

// The browser is loaded only when a page was completed and the viewer is visible; otherwise its
// content stays as it is.
void TfraHtmlHelpView::DisplayHtmlHelp() {
    try {
        if (CompleteHelpEntry() && htmllite->Visible()) {
            std::string html;
            for (const std::string& line : FPage) html += line + "\n";
            htmllite->LoadHtml(html);
        }
    } catch (...) {
        // A help page that cannot be built or shown leaves the view as it was.
    }
}

// Drops blank lines and lines that start with an HTML comment. The test uses the trimmed text,
// while the line is stored with its indentation.
void TfraHtmlHelpView::CopyLine(const std::string& line) {
    const std::string trimmed = Rtl::Trim(line);
    if (trimmed.empty() || trimmed.rfind("<!--", 0) == 0) return;
    FPage.push_back(line);
}

// Writes a heading line and then one filled copy of the template for each detail entry. With no
// details the heading is left out as well.
void TfraHtmlHelpView::DetailBlock(const std::string& line, const std::string& itemTemplate) {
    if (FDetails.empty()) return;
    CopyLine(ReplaceAll(line, "$0:s", HtmlEscape(FMessageId)));
    // A template without the name marker gives the heading alone.
    if (itemTemplate.find("$2:s") == std::string::npos) return;
    for (const std::string& entry : FDetails) {
        // Only the first colon divides an entry: "Time: 10:30" gives the name "Time:" and the rest
        // " 10:30". An entry without a colon goes whole into the rest, with an empty name.
        const std::size_t colon = entry.find(':');
        const std::string name = colon == std::string::npos ? std::string() : entry.substr(0, colon + 1);
        const std::string rest = colon == std::string::npos ? entry : entry.substr(colon + 1);
        // Both markers in one pass over the template, so that an entry's text is never taken for a marker.
        std::string out;
        for (std::size_t i = 0; i < itemTemplate.size();) {
            if (itemTemplate.compare(i, 4, "$2:s") == 0) {
                out += HtmlEscape(name);
                i += 4;
            } else if (itemTemplate.compare(i, 4, "$3:s") == 0) {
                out += HtmlEscape(rest);
                i += 4;
            } else {
                out += itemTemplate[i++];
            }
        }
        CopyLine(out);
    }
}

// Walks the file in three phases: the head is copied up to the body tag, lines are skipped until
// the topic is found, and the topic's lines are copied with their markers filled in. A missing
// file name or a file that cannot be opened gives false and an empty FPage.
bool TfraHtmlHelpView::CompleteHelpEntry() {
    FPage.clear();
    if (FHelpFile.empty()) return false;
    std::ifstream in(FHelpFile, std::ios::binary);
    if (!in) return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::vector<std::string> lines = SplitLines(buffer.str());
    // The topic is looked for anywhere in a line. The alarm pages pass eight-digit ids, such as
    // CXMSG_00000123, which keeps one number from being found inside a longer one.
    const std::string topic = "CXMSG_" + FMessageId;
    const std::string id = HtmlEscape(FMessageId);
    enum { BeforeBody, BeforeTopic, InTopic } phase = BeforeBody;
    // The file's last line ends the walk without being copied.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string upper = Rtl::UpperCase(line);
        // The body tag is compared in upper case, so its case in the file does not matter, but it
        // is recognised only without attributes. Its own line is still copied.
        if (phase == BeforeBody) {
            CopyLine(line);
            if (upper.find("<BODY>") != std::string::npos) phase = BeforeTopic;
            continue;
        }
        if (phase == BeforeTopic) {
            // Whichever of the two comes first in the file wins, so the general no-help topic has
            // to stand behind the specific ones.
            if (line.find(topic) != std::string::npos || line.find(NoHelpTopic) != std::string::npos) {
                phase = InTopic;
                CopyLine(line);
            }
            continue;
        }
        // The anchor of the next topic ends this one. The topic's own anchor does not, because its
        // line was handled in the phase before.
        if (upper.find("<A NAME=\"CXMSG") != std::string::npos) break;
        // The first marker that matches decides how the whole line is treated. The severity test
        // comes before the id test because it fills in both markers, so a line holding the two is
        // completed in one step.
        if (line.find("$0:s") != std::string::npos) {
            CopyLine(ReplaceAll(line, "$0:s", HtmlEscape(FMessageText)));
        } else if (line.find("$4:s") != std::string::npos) {
            CopyLine(ReplaceAll(ReplaceAll(line, "$4:s", SeverityWord(static_cast<int>(FSeverity))), "$1:s", id));
        } else if (line.find("$1:s") != std::string::npos) {
            CopyLine(ReplaceAll(line, "$1:s", id));
        } else if (line.find("$21:s") != std::string::npos) {
            // This marker joins a line to the one after it. Both are copied without the marker,
            // unless the second carries the $12:s comment, in which case both are left out.
            // Raising i here keeps the second line from being handled again.
            const std::string first = ReplaceAll(line, "$21:s", "");
            const std::string next = i + 1 < lines.size() ? lines[++i] : std::string();
            if (next.find("<!--$12:s-->") == std::string::npos) {
                CopyLine(first);
                CopyLine(next);
            }
        } else if (line.find("$22:s") != std::string::npos) {
            // The line after this marker is the template for the detail entries. It is used up
            // here even when there are no details, so its raw markers never reach the page.
            const std::string first = ReplaceAll(line, "$22:s", "");
            const std::string itemTemplate = i + 1 < lines.size() ? lines[++i] : std::string();
            DetailBlock(first, itemTemplate);
        } else {
            CopyLine(line);
        }
    }
    // The walk stops before the file's last line or at the next topic, so the closing tags are
    // added here. A file with neither topic still gives true and a page with an empty body.
    FPage.push_back("</body>");
    FPage.push_back("</html>");
    return true;
}

// ---- TfrmHTMLHelpView

// Escape in the window, a press and release on the viewer, and the loss of focus.
class TfrmHTMLHelpView::TWatch : public QObject {
public:
    // Installed on the application, so that it also sees events meant for the child widgets; the
    // window test below sorts out those of other windows.
    explicit TWatch(TfrmHTMLHelpView* form) : FForm(form) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != FForm->Widget()) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                FForm->Dismiss();
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
            // Remembered so that a release counts only after a press in this window. The release
            // of a click that began elsewhere does not close the help.
            FForm->FMousePressed = true;
            break;
        case QEvent::MouseButtonRelease:
            if (FForm->FMousePressed) {
                FForm->FMousePressed = false;
                FForm->Dismiss();
                return true;
            }
            break;
        case QEvent::WindowDeactivate:
            // Qt passes this event on to child widgets too, so only the window's own one counts.
            // CloseHelp frees the window later, which matters because the event is still being
            // handled here.
            if (w == FForm->Widget() && FForm->FHelpSystem) FForm->FHelpSystem->CloseHelp();
            break;
        default: break;
        }
        return false;
    }

private:
    TfrmHTMLHelpView* FForm;
};

// The form has no owner; the THelpSystem that made it frees it.
TfrmHTMLHelpView::TfrmHTMLHelpView(THelpSystem* helpSystem) : UiKit::TForm(nullptr), FHelpSystem(helpSystem) {
    SetName("frmHTMLHelpView");
    SetCaption("Message Help");
    QWidget* w = Widget();
    w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w->setMinimumSize(200, 50);
    SetClientSize(DefaultWidth, DefaultHeight);
    HelpView = Rtl::New<TfraHtmlHelpView>(this);
    HelpView->SetParent(this);
    HelpView->SetAlign(UiKit::alClient);
    HelpView->SetShowTimerInterval(TfraHtmlHelpView::MinShowTimerInterval);
    HelpView->htmllite->SetBackground(UiKit::clInfoBk);
    FWatch = new TWatch(this);
}

TfrmHTMLHelpView::~TfrmHTMLHelpView() { delete FWatch; }

// One file serves all messages, so the id does not enter the name; it is only tested for length.
// An id of fewer than two characters gives an empty name, which ShowHtmlHelp takes as no help.
std::string TfrmHTMLHelpView::GetHelpFileName(const std::string& messageId) const {
    if (messageId.size() < 2) return {};
    const std::string folder = FHelpSystem ? FHelpSystem->HelpFolder : std::string();
    const std::string extension = FHelpSystem ? FHelpSystem->HelpFileExtension : std::string(".htm");
    return folder + "ID_Msg_Eng" + extension;
}

void TfrmHTMLHelpView::ShowHtmlHelp(const std::string& file, const std::string& messageId,
                                    const std::string& messageText) {
    // With an error code the test does not throw; a path that cannot be checked counts as missing.
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) return;
    HelpView->HtmlHelp(file, messageId, "", messageText, TSeverity::Warning);
}

// The window is shown even when no help file was found; it then has no page to display.
void TfrmHTMLHelpView::ShowMessageHelp(const std::string& messageId, const std::string& messageText, int top) {
    SetTop(top);
    ShowHtmlHelp(GetHelpFileName(messageId), messageId, messageText);
    Show();
}

// Clearing the view also keeps a pending timer from filling it. The object is not freed here:
// THelpSystem does that in CloseHelp, before the next message or in its destructor.
void TfrmHTMLHelpView::Dismiss() {
    ModalResult = 1;
    HelpView->Clear();
    Close();
}

// ---- THelpSystem

THelpSystem::THelpSystem() = default;

THelpSystem::~THelpSystem() {
    if (FWindow) FWindow->Free();
}

// Each message gets a new window, and the former one is freed first, so no text or pending timer
// carries over.
void THelpSystem::ShowMessageHelp(const std::string& messageId, const std::string& messageText, int top) {
    if (FWindow) FWindow->Free();
    FWindow = Rtl::New<TfrmHTMLHelpView>(this);
    FWindow->ShowMessageHelp(messageId, messageText, top);
}

// The pointer is cleared at once, so a second call or the destructor does not free the window
// again. The freeing itself is posted to the main loop, because the call can come from the
// window's own event filter.
void THelpSystem::CloseHelp() {
    TfrmHTMLHelpView* window = FWindow;
    FWindow = nullptr;
    if (window) Core::post([window] { window->Free(); });
}

} // namespace AppFrameViews
