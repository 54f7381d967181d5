#pragma once
// A source editor over Qt's plain-text edit: the script language's highlighting (key words, strings, numbers,
// comments), a caret by 1-based line and column, and a hint list: right after a typed "." or "(" the editor asks
// OnHintRequest, which may show names to pick; a picked name is inserted at the caret. No Qt header is needed to
// use it.

#include "platform/ui/uikit/Controls.h"

#include <functional>
#include <string>
#include <vector>

namespace UiKit {

class TCodeEditor : public TControl {
    TN_CLASS(TCodeEditor, TControl)
public:
    explicit TCodeEditor(Rtl::TComponent* owner = nullptr);
    ~TCodeEditor() override;

    std::string Text();
    // Sets the text without announcing a change.
    void SetText(const std::string& text);
    bool ReadOnly();
    void SetReadOnly(bool value);
    int LineCount();
    // 1-based; an empty text for a line that does not exist.
    std::string LineText(int line);
    void SetLineText(int line, const std::string& text);
    int CaretLine();
    int CaretColumn();
    // Puts the caret there (clamped into the text) and scrolls it into view.
    void SetCaret(int line, int column);
    // Inserts at the caret as typing does: a "." or "(" asks for hints.
    void TypeText(const std::string& text);

    // The key words highlighted (compared without letter case).
    void SetKeyWords(std::vector<std::string> words);
    // The class of the text at a 1-based place: 0 plain, 1 key word, 2 string, 3 number, 4 comment.
    int HighlightAt(int line, int column);

    // The typed character ('.' or '('); the caret is right behind it.
    std::function<void(char typed)> OnHintRequest;
    void ShowHints(const std::vector<std::string>& names);
    bool HintsShown() const { return !FHints.empty(); }
    const std::vector<std::string>& Hints() const { return FHints; }
    // Inserts the hint at the caret and closes the list.
    void PickHint(int index);
    void CloseHints();
    // The text was changed by typing or an edit (not by SetText).
    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget() override;

private:
    friend class TCodeEditorWidget;
    void Typed(const std::string& text);
    std::vector<std::string> FHints;
    bool FSetting = false;
    QWidget* FHintList = nullptr;
};

} // namespace UiKit
