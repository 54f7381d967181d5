#pragma once
// The HTML help of messages: a view that cuts one topic out of a help file and fills in the message's number,
// text, severity and detail lines, the borderless help window that shows it below the message dialog, and the
// help system that keeps at most one such window. The viewer loads local files only, and every text put into a
// page is HTML-escaped, so an alarm's text cannot change the page.

#include "service/framework/base/AlarmMgrUIIF.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/views/CUIBaseFra.h"

#include "platform/ui/uikit/Controls.h"

#include <memory>
#include <string>
#include <vector>

namespace AppFrameViews {

// The word a help page shows for a severity ("Error", "Warning", "Info"; empty for any other value).
std::string SeverityWord(int severity);
// Every marker replaced left to right, inserted texts not searched again.
std::string ReplaceAll(const std::string& text, const std::string& marker, const std::string& replacement);
std::string HtmlEscape(const std::string& text);

// The platform viewer of a help page.
class THtmlViewer : public UiKit::TControl {
    TN_CLASS(THtmlViewer, UiKit::TControl)
public:
    using UiKit::TControl::TControl;
    void LoadHtml(const std::string& html);
    void Clear();
    std::string Html();
    // The page's text as shown.
    std::string Text();
    std::string SelText();
    void SelectAll();
    void SelectNone();
    void CopyToClipboard();
    void SetBackground(UiKit::TColor color);

protected:
    QWidget* CreateWidget() override;
};

class TfraHtmlHelpView : public AppFrameBaseViews::TFraCUIBase {
    TN_CLASS(TfraHtmlHelpView, AppFrameBaseViews::TFraCUIBase)
public:
    explicit TfraHtmlHelpView(Rtl::TComponent* owner = nullptr);
    ~TfraHtmlHelpView() override;
    static constexpr int MinShowTimerInterval = 5;

    void HtmlHelp(const std::string& helpFile, const std::string& messageId, const std::string& unused,
                  const std::string& messageText, ServiceDefinitions::TSeverity severity);
    void AddDetailInfo(const std::string& text, bool replace);
    void SetDetailList(const std::vector<std::string>& list);
    const std::vector<std::string>& GetDetailList() const { return FDetails; }
    void Clear();
    // Builds the page and loads it when the viewer is visible; failures are ignored.
    void DisplayHtmlHelp();
    // The page of the message's topic into the built page; false without help file.
    bool CompleteHelpEntry();
    int ShowTimerInterval() const;
    void SetShowTimerInterval(int ms);
    const std::vector<std::string>& Page() const { return FPage; }
    const std::string& HelpFileName() const { return FHelpFile; }

    THtmlViewer* htmllite;
    CXControls::TCXAction* actCopy;
    UiKit::TTimer* tmrDisplayHelp;

private:
    void CopyLine(const std::string& line);
    void DetailBlock(const std::string& line, const std::string& itemTemplate);
    std::vector<std::string> FDetails;
    std::vector<std::string> FPage;
    std::string FHelpFile, FMessageId, FMessageText, FUnused;
    ServiceDefinitions::TSeverity FSeverity = ServiceDefinitions::TSeverity::Warning;
};

class THelpSystem;

class TfrmHTMLHelpView : public UiKit::TForm {
    TN_CLASS(TfrmHTMLHelpView, UiKit::TForm)
public:
    explicit TfrmHTMLHelpView(THelpSystem* helpSystem);
    ~TfrmHTMLHelpView() override;
    static constexpr int DefaultWidth = 687, DefaultHeight = 260;

    void ShowMessageHelp(const std::string& messageId, const std::string& messageText, int top);
    void ShowHtmlHelp(const std::string& file, const std::string& messageId, const std::string& messageText);
    std::string GetHelpFileName(const std::string& messageId) const;
    // Escape, or a press and release on the viewer: result OK, the view cleared, the window closed.
    void Dismiss();
    int ModalResult = 0;

    TfraHtmlHelpView* HelpView;

private:
    class TWatch;
    THelpSystem* FHelpSystem;
    TWatch* FWatch;
    bool FMousePressed = false;
};

class THelpSystem : public AppFrameBase::THelpSystemIF {
    TN_CLASS(THelpSystem, AppFrameBase::THelpSystemIF)
public:
    THelpSystem();
    ~THelpSystem() override;
    void ShowMessageHelp(const std::string& messageId, const std::string& messageText, int top) override;
    // The window goes once the current event has been handled.
    void CloseHelp() override;
    TfrmHTMLHelpView* HelpWindow() const { return FWindow; }

private:
    TfrmHTMLHelpView* FWindow = nullptr;
};

} // namespace AppFrameViews
