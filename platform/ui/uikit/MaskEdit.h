#pragma once
// A masked edit: the edit mask keeps the classic text form "mask;save literals;blank" (0 a required digit, 9 an
// optional digit, # a digit or sign, L/l a letter, A/a a letter or digit, C/c any character, > < <> case, \ the
// next character literal, _ a blank literal, ! optional characters as leading blanks). It is translated to the
// line edit's input mask with the same rules. Leaving a modified field checks that every required position is
// filled (ValidateEdit raises EDBEditError for an incomplete text); leaving then keeps the focus in the field.

#include "platform/ui/uikit/StdCtrls.h"

#include <string>
#include <string_view>

namespace UiKit {

TN_DECLARE_EXCEPTION(EDBEditError, Rtl::Exception);

// The line edit's input mask for a mask text (the blank of the mask text after the second ";", a blank when it
// has none). The third part of an empty mask is ignored: an empty mask is no mask.
std::string QtInputMask(std::string_view editMask);

class TCustomMaskEdit : public TCustomEdit {
    TN_CLASS(TCustomMaskEdit, TCustomEdit)
public:
    explicit TCustomMaskEdit(Rtl::TComponent* owner = nullptr);
    std::string EditMask() const { return FEditMask; }
    void SetEditMask(const std::string& value);
    bool IsMasked() const { return !FEditMask.empty(); }
    // The text as shown, blanks of unfilled positions included.
    std::string EditText();
    void SetEditText(const std::string& value);
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    // Raises EDBEditError when a required position is unfilled.
    virtual void ValidateEdit();

protected:
    // The masked edit's exit handling: a modified masked text is validated (on failure the focus stays and OnExit
    // does not run), then OnExit.
    void DoExit() override;

private:
    std::string FEditMask;
    bool FModified = false;
    bool FConnected = false;
};

} // namespace UiKit
