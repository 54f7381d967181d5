#pragma once
// The R&D command exchange of the simulated application (exe-run message 1000). An order's text is the
// component id, the command number and the argument lines; the reply is the result code, the order's sequence
// id, the component id, the command number and the value lines. What a component's command answers is set per
// component and command (--rnd, or "RND ..." in the spool): result code, value lines, a delay, or silence. A
// command nothing was set for answers "done" without values.

#include <string>

namespace PlateSim::Rnd {

// "COMP CMD RESULT DELAY [VALUES]": DELAY in milliseconds, -1 for never answered; VALUES are the value lines
// as written ("\n" between them, a final line feed added when missing). False (and why) for a malformed one.
bool SetAnswer(const std::string& spec, std::string& error);

struct TReply {
    std::string Body;
    int DelayMs = 0;
    bool Silent = false;
};

// The reply to the text of an exe-run 1000 order that came with the sequence id seq; false when the text is no
// R&D command (its first two lines are not numbers), which the caller answers as any other order.
bool Answer(const std::string& seq, const std::string& text, TReply& reply);

} // namespace PlateSim::Rnd
