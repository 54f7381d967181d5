#pragma once
// The package's message routines: information boxes, questions and the one-line input box. Message boxes go
// through the form host (a display shows them modally; a program without one logs them and takes the default
// answer). A vertical bar in a text is a line break. No Qt header is needed to use them.

#include "foundation/base/objects/QblForms.h"
#include "platform/core/Format.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace ViewKit {

using BaseRuntime::QblForms::TModalResult;
using BaseRuntime::QblForms::TMsgDlgButtons;
using BaseRuntime::QblForms::TMsgDlgType;

// The text as it is shown: every "|" becomes a line break.
std::string CUIMessageText(const std::string& text);

// Shows the text; the flag asks for the information box (callers pass true; false shows it as a warning).
void CUIShowMessage(const std::string& text, bool information = true);
// Shows the formatted text (the platform's format strings) as CUIShowMessage does.
void CUIShowMessageFmt(const std::string& format, std::initializer_list<Core::TFormatArg> args);

// A message box of the kind and buttons given; the help context names the topic of the box's help (the kit
// has no help viewer: it is kept for the caller's record only). The result is the button's modal result
// (mrYes = 6).
TModalResult CUIMessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                           int helpContext = 0);
// The help context of the last CUIMessageDlg.
int CUILastHelpContext();

// A question with Yes and No: true when the answer was Yes.
bool CUIYesNo(const std::string& text);

// Asks for one line of text: the box shows the caption, the prompt and the value; on OK the value takes what
// was typed and the result is true; Cancel (or closing the box) leaves the value as it was and gives false.
// Without an application object there is nobody to ask: false.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// The same box with a check of the text as it is typed: the check gives the reason the text is wrong (empty
// when it is right), which the box shows under the edit. The check only informs: OK still takes the text.
using TInputQueryCheck = std::function<std::string(const std::string& text)>;
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                const TInputQueryCheck& check);

// Names of the parts of the input box, by which programs and tests find them.
inline constexpr const char* InputQueryName = "InputQuery";
inline constexpr const char* InputQueryPromptName = "Prompt";
inline constexpr const char* InputQueryEditName = "Value";
inline constexpr const char* InputQueryMessageName = "Message";
inline constexpr const char* InputQueryOkName = "OkButton";
inline constexpr const char* InputQueryCancelName = "CancelButton";

} // namespace ViewKit
