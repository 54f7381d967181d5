#include "foundation/base/objects/QblForms.h"

#include "platform/rtl/Classes.h"

#include <algorithm>
#include <atomic>
#include <iostream>

namespace BaseRuntime::QblForms {

// ---- Layouts

TMemoFormLayout CalcMemoFormLayout(int formWidth, int formHeight, bool buttons, bool cancel) {
    TMemoFormLayout layout;
    if (!buttons) {
        layout.Memo = TRect::Bounds(0, 0, std::max(formWidth, 0), std::max(formHeight, 0));
        return layout;
    }
    layout.Memo = TRect::Bounds(10, 10, std::max(formWidth - 20, 0), std::max(formHeight - 45, 0));
    layout.HasOk = true;
    const int top = formHeight - 30;
    if (cancel) {
        layout.Ok = TRect::Bounds(formWidth - 170, top, ButtonWidth, ButtonHeight);
        layout.HasCancel = true;
        layout.Cancel = TRect::Bounds(layout.Ok.Right + 10, top, ButtonWidth, ButtonHeight);
    } else {
        layout.Ok = TRect::Bounds((formWidth - ButtonWidth) / 2, top, ButtonWidth, ButtonHeight);
    }
    return layout;
}

TDialogPlacement PlacementOf(int x, int y) {
    if (x == -1 && y == -1) return TDialogPlacement::ScreenCenter;
    if (x == -2 && y == -2) return TDialogPlacement::OwnerCenter;
    return TDialogPlacement::At;
}

TDontAskAgainLayout CalcDontAskAgainLayout(int dialogWidth, int dialogHeight, int firstButtonTop, int captionWidth,
                                           int checkBoxHeight) {
    TDontAskAgainLayout layout;
    const int width = captionWidth + 50;
    // Without buttons the box takes the strip the dialog gains at its bottom.
    const int top = firstButtonTop >= 0 ? firstButtonTop : dialogHeight;
    layout.CheckBox = TRect::Bounds(10, top, width, checkBoxHeight);
    layout.ButtonShift = checkBoxHeight + 2;
    layout.DialogWidth = std::max(dialogWidth, width + 10);
    layout.DialogHeight = dialogHeight + checkBoxHeight + 2;
    return layout;
}

TRect UncoverRect(const TRect& bounds, const TRect& workArea) {
    int left = std::max(bounds.Left, workArea.Left);
    int top = std::max(bounds.Top, workArea.Top);
    int width = bounds.Width();
    int height = bounds.Height();
    if (left + width > workArea.Right) {
        left = std::max(workArea.Right - width, workArea.Left);
        if (left + width > workArea.Right) width = std::max(workArea.Right - left, 0);
    }
    if (top + height > workArea.Bottom) {
        top = std::max(workArea.Bottom - height, workArea.Top);
        if (top + height > workArea.Bottom) height = std::max(workArea.Bottom - top, 0);
    }
    return TRect::Bounds(left, top, width, height);
}

int ListBoxScrollExtent(int widestTextWidth) { return std::clamp(widestTextWidth, 0, 0xFFFF) + 100; }

// ---- The headless host

namespace {

const char* TypeName(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::Warning: return "Warning";
    case TMsgDlgType::Error: return "Error";
    case TMsgDlgType::Information: return "Information";
    case TMsgDlgType::Confirmation: return "Confirmation";
    case TMsgDlgType::Custom: break;
    }
    return "Message";
}

const char* ResultName(TModalResult result) {
    switch (result) {
    case mrOk: return "OK";
    case mrCancel: return "Cancel";
    case mrAbort: return "Abort";
    case mrRetry: return "Retry";
    case mrIgnore: return "Ignore";
    case mrYes: return "Yes";
    case mrNo: return "No";
    default: return "nothing";
    }
}

} // namespace

THeadlessFormHost::THeadlessFormHost(TLogSink log) : FLog(std::move(log)) {}

void THeadlessFormHost::Log(const std::string& line) {
    if (FLog)
        FLog(line);
    else
        std::cerr << "QblForms: " << line << '\n';
}

TModalResult THeadlessFormHost::DefaultAnswer(TMsgDlgButtons buttons) {
    if (buttons & mbNo) return mrNo;
    if (buttons & mbOK) return mrOk;
    return mrCancel;
}

TUiControl* THeadlessFormHost::CreateMemoForm(const std::string& caption, const TMemoDialogProperties& props,
                                              TUiControl*& memo) {
    Log("memo form \"" + caption + "\" not made: no display");
    memo = nullptr;
    return nullptr;
}

TModalResult THeadlessFormHost::ShowMemo(const std::string& caption, std::string& text,
                                         const TMemoDialogProperties& props) {
    Log("memo \"" + caption + "\" (no display, closed with nothing): " + text);
    return mrNone;
}

TModalResult THeadlessFormHost::ExitMessage(const std::string& caption, const std::string& text,
                                            const TMemoDialogProperties& props, unsigned timeoutMs) {
    Log("message \"" + caption + "\" (no display, closed with nothing, time-out " + std::to_string(timeoutMs) +
        " ms): " + text);
    return mrNone;
}

TModalResult THeadlessFormHost::MessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons,
                                              int x, int y, bool* dontAskAgain) {
    const TModalResult answer = DefaultAnswer(buttons);
    Log(std::string(TypeName(type)) + " (no display, answered " + ResultName(answer) + "): " + message);
    return answer;
}

bool THeadlessFormHost::SelectFolder(const std::string& title, const std::string& root, const std::string& start,
                                     std::string& chosen) {
    Log("folder browser \"" + title + "\" (no display): no folder chosen");
    return false;
}

void THeadlessFormHost::ShowModalForm(TUiControl* owner, const TFormFactory& create) {
    Log("modal form not made: no display");
}

// ---- Registration

namespace {

std::atomic<TFormHost*> RegisteredHost{nullptr};

THeadlessFormHost& BuiltInHost() {
    static THeadlessFormHost host;
    return host;
}

} // namespace

TFormHost& FormHost() {
    TFormHost* host = RegisteredHost.load();
    return host ? *host : BuiltInHost();
}

TFormHost* SetFormHost(TFormHost* host) { return RegisteredHost.exchange(host); }

// ---- The routines

TUiControl* CreateMemoForm(const std::string& caption, const TMemoDialogProperties& props, TUiControl*& memo) {
    memo = nullptr;
    return FormHost().CreateMemoForm(caption, props, memo);
}

TUiControl* CreateMemoForm(const std::string& caption, bool buttons, bool cancel, TUiControl*& memo, bool bordered,
                           int width, int height) {
    const TMemoDialogProperties props{buttons, cancel, !bordered, width, height, bordered, false};
    return CreateMemoForm(caption, props, memo);
}

void FreeForm(TUiControl* form) {
    if (form) FormHost().FreeForm(form);
}

TModalResult ShowModal(TUiControl* form) { return form ? FormHost().ShowModal(form) : mrNone; }

std::string MemoText(TUiControl* memo) { return memo ? FormHost().MemoText(memo) : std::string(); }

void SetMemoText(TUiControl* memo, const std::string& text) {
    if (memo) FormHost().SetMemoText(memo, text);
}

void ShowMemo(const std::string& caption, const std::string& text) {
    TMemoDialogProperties props = DefMemoDlgProperties;
    props.Bordered = false;
    ShowMemo(caption, text, props);
}

void ShowMemo(const std::string& caption, const std::string& text, const TMemoDialogProperties& props) {
    std::string shown = text;
    FormHost().ShowMemo(caption, shown, props);
}

bool InputMemo(const std::string& caption, std::string& text) {
    const TMemoDialogProperties props{true, true, false, 400, 300, true, false};
    return FormHost().ShowMemo(caption, text, props) == mrOk;
}

void ExitMessage(const std::string& caption, const std::string& text, TModalResult& modalResult, unsigned timeoutMs,
                 bool wordWrap, bool cancel) {
    const TMemoDialogProperties props{true, cancel, true, ExitMessageWidth, ExitMessageHeight, false, wordWrap};
    modalResult = FormHost().ExitMessage(caption, text, props, timeoutMs);
}

void ExitMessage(const std::string& caption, const std::string& text, unsigned timeoutMs, bool wordWrap) {
    TModalResult ignored = mrNone;
    ExitMessage(caption, text, ignored, timeoutMs, wordWrap, false);
}

namespace {

// No modal dialog can run while the application shuts down: the question waits a while for OK instead.
bool AnsweredDuringShutdown(const std::string& question) {
    TModalResult result = mrNone;
    ExitMessage("", question, result, ShutdownQuestionTimeout, true, true);
    return result == mrOk;
}

} // namespace

bool YesNo(const std::string& question, int x, int y) {
    TFormHost& host = FormHost();
    if (host.Terminated()) return AnsweredDuringShutdown(question);
    return host.MessageDialog(question, TMsgDlgType::Confirmation, mbYes | mbNo, x, y, nullptr) == mrYes;
}

bool YesNoDAA(const std::string& question, bool& dontAskAgain, int x, int y) {
    TFormHost& host = FormHost();
    if (host.Terminated()) return AnsweredDuringShutdown(question);
    return host.MessageDialog(question, TMsgDlgType::Confirmation, mbYes | mbNo, x, y, &dontAskAgain) == mrYes;
}

TModalResult YesNoCancel(const std::string& question) {
    TFormHost& host = FormHost();
    if (host.Terminated()) return AnsweredDuringShutdown(question) ? mrYes : mrNo;
    return host.MessageDialog(question, TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel, -1, -1, nullptr);
}

void ErrorDlg(const std::string& message) {
    FormHost().MessageDialog(message, TMsgDlgType::Error, mbOK, -1, -1, nullptr);
}

void EnableAllForms(bool enable) { FormHost().EnableAllForms(enable); }

TUiControl* FindForm(const std::string& name) { return FormHost().FindForm(name); }

std::string MakeUniqueComponentName(Rtl::TComponent* component, const std::string& baseName) {
    if (!component || !component->Owner()) return {};
    std::string base = baseName;
    if (base.empty()) base = component->Name();
    if (base.empty()) {
        base = std::string(component->ClassName());
        if (!base.empty() && base.front() == 'T') base.erase(0, 1);
    }
    const Rtl::TComponent* owner = component->Owner();
    if (!owner->FindComponent(base)) return base;
    for (long long suffix = 1;; ++suffix) {
        std::string candidate = base + std::to_string(suffix);
        if (!owner->FindComponent(candidate)) return candidate;
    }
}

bool SelectFolder(const std::string& title, const std::string& root, std::string& folder) {
    const std::string start = folder;
    folder.clear();
    std::string chosen;
    if (!FormHost().SelectFolder(title, root, start, chosen)) return false;
    folder = chosen;
    return true;
}

void ShowCursor(TUiControl* control, TCursor cursor) { FormHost().SetScreenCursor(cursor); }
void ShowArrow() { ShowCursor(nullptr, crArrow); }
void ShowHourGlass() { ShowCursor(nullptr, crHourGlass); }
void ShowSQLWait() { ShowCursor(nullptr, crSQLWait); }
TCursor ScreenCursor() { return FormHost().ScreenCursor(); }

void ShowModalForm(TUiControl* owner, const TFormFactory& create) {
    if (create) FormHost().ShowModalForm(owner, create);
}

void ToggleRedraw(TUiControl* control, bool redraw) {
    if (control) FormHost().ToggleRedraw(control, redraw);
}

void UpdateListBoxScrollbar(TUiControl* listBox) {
    if (listBox) FormHost().UpdateListBoxScrollbar(listBox);
}

void UncoverWindow(TUiControl* control) {
    if (!control) return;
    TFormHost& host = FormHost();
    TRect area;
    if (!host.WorkArea(control, area)) return;
    const TRect bounds = host.Bounds(control);
    const TRect moved = UncoverRect(bounds, area);
    if (moved != bounds) host.SetBounds(control, moved);
}

} // namespace BaseRuntime::QblForms
