#include "PlateSim.h"

#include <algorithm>
#include <string>
#include <vector>

namespace PlateSim::Model {

// ---- the run sequencer behind the R&D commands (component 100, with --run)
//
// The experiment loaded piece by piece (2 experiment begin: wells, volume, programs; 4 program begin: program,
// cycles, program mode, measuring mode, segments, channels; 6 channel: integration times, dynamic factor, signal,
// excitation and emission filter index; 7 segment: number, target x 100, hold, ramp, acquisition interval,
// secondary target, step size and delay, acquisition mode; 3 and 5 the ends) becomes the plate run's programme,
// which 8 starts: the run then steps through its segments with its temperature (202), cycle (103) and acquisition
// events and fills the acquisition buffer. The reply of 8 comes once the run has had time to end; 9 aborts the
// run. Without --run the run sequencer's commands stay the components' ("done", nothing run).

namespace {

struct TProgramShape {
    int Cycles = 1;
    int Segments = 0;
};
std::vector<TProgramShape> gShapes;
int gProgram = 1; // the program the channels and segments go to

std::string Lines(std::initializer_list<int> values) {
    std::string t;
    for (int v : values) t += Line(v);
    return t;
}

// The run's steps: a segment each, one per program's end and one for the run's end.
int RunSteps() {
    int steps = 1;
    for (const TProgramShape& p : gShapes) steps += std::max(p.Cycles, 0) * p.Segments + 1;
    return steps;
}

bool Answer(int comp, int cmd, const std::vector<std::string>& args, int& result, std::string&, int& delayMs) {
    if (comp != 100 || !gOpt.Run) return false;
    switch (cmd) {
    case 2: {
        const int programs = std::max(Arg(args, 2), 0);
        gShapes.assign(std::size_t(programs), TProgramShape{});
        gProgram = 1;
        result = RunOrder(301, "RND-RUN\n" + Lines({Arg(args, 0), Arg(args, 1), programs}));
        return true;
    }
    case 4:
        gProgram = Arg(args, 0);
        if (std::size_t(gProgram - 1) < gShapes.size()) gShapes[std::size_t(gProgram - 1)].Cycles = Arg(args, 1);
        result = RunOrder(303, Lines({gProgram, Arg(args, 1), Arg(args, 2)}));
        return true;
    case 6:
        // The plate run counts wheel positions from 1, the command filter indexes from 0.
        result = RunOrder(305, Lines({gProgram, 1, Arg(args, 0), Arg(args, 1), Arg(args, 2), Arg(args, 4) + 1,
                                      Arg(args, 5) + 1}));
        return true;
    case 7:
        result = RunOrder(306, Lines({gProgram, Arg(args, 0), Arg(args, 1), Arg(args, 2), Arg(args, 3), Arg(args, 4),
                                      Arg(args, 5), Arg(args, 6), Arg(args, 7), Arg(args, 8)}));
        if (result == 0) ++gShapes[std::size_t(gProgram - 1)].Segments;
        return true;
    case 3:
    case 5: return true;
    case 8:
        result = RunOrder(201, "");
        // Twice the run's own time and a little more, so that a loaded machine still sees the run end first.
        if (result == 0) delayMs = 2 * RunSteps() * std::max(gOpt.StepMs, 1) + 100;
        return true;
    case 9: result = RunOrder(202, ""); return true;
    default: return false;
    }
}

const TUnitRegistration gRegistration{TUnit{&Answer, nullptr, "", nullptr}};

} // namespace

} // namespace PlateSim::Model
