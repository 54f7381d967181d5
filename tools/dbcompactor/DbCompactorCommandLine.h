#pragma once
// The compaction tool without its window: the usage text, the switches that choose the mode, and a run that needs
// no display and asks nothing. The question of the window ("Have you backed up the database?") is answered by
// the switch y; without it the run stops before touching anything. What the window would show in its boxes goes
// to the output streams, the run log after it.

#include <iosfwd>
#include <string>

namespace DbCompactor {

extern const char* const UsageText;

// "--help", "-help", "-h", "-?" or "/?" (any case) among the program's parameters.
bool HelpRequested();
// The switch "batch": the run without a window.
bool BatchRequested();
// Whether a window can be shown: a display, or a Qt platform chosen explicitly (the offscreen one included).
bool WindowPossible();

// One run from the switches f, b, t and y; 0 when the database was compacted, 1 when the run failed, 2 when it
// could not start (a path that is no file or folder, no confirmation of the backup).
int RunWithoutWindow(std::ostream& out, std::ostream& err);

} // namespace DbCompactor
