#pragma once
// The program's switch for hints (tool-tips of controls): on by default. A GUI host installs the procedure that
// shows or suppresses its toolkit's tool-tips; headless programs only keep the value.

#include <functional>

namespace Rtl {

bool ApplicationShowHint();
// Stores the value and tells the host's procedure when it changes.
void SetApplicationShowHint(bool value);
// The host's procedure, called with the new value.
std::function<void(bool showHint)>& ShowHintProc();

} // namespace Rtl
