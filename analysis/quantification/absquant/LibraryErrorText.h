#pragma once
// A library's error output taken as an algorithm's error: the text before its first CR LF is the user's part, the
// rest the error. A text whose only CR LF ends it would leave no error part and so a call that seems to succeed
// without outputs; it fails with its line as both parts.

#include "model/samples/intZDAlgorithm.h"

#include <string>

namespace AbsQuantModel {

// Whether the text (non-empty) failed the call.
inline bool TakeLibraryError(BaseModel::TEMAlgorithm& algorithm, const std::string& text) {
    if (text.empty()) return false;
    algorithm.SetErrorMessage(text);
    if (algorithm.GetErrorMessage().empty()) {
        const std::string line = text.substr(0, text.find("\r\n"));
        // A text of line breaks only keeps itself as the error part.
        algorithm.SetErrorMessage(line + "\r\n" + (line.empty() ? text : line));
    }
    return true;
}

} // namespace AbsQuantModel
