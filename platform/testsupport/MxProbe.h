#pragma once
// Test aid for the probe libraries that stand in for the compiled algorithm libraries: what an entry was given,
// input by input, handed back to the test through the probe's C interface, and the cell row of texts some entries
// answer with.

#include "platform/mx/mx.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace TnTest {

struct TProbeInput {
    bool Present = false, IsText = false;
    double Rows = -1, Cols = -1;
    std::string Text;
    std::vector<double> Values;
};

inline TProbeInput ProbeInputOf(const mxArray* a) {
    TProbeInput in;
    in.Present = a != nullptr;
    if (!a) return in;
    in.Rows = static_cast<double>(mxGetM(a));
    in.Cols = static_cast<double>(mxGetN(a));
    in.IsText = mxIsChar(a);
    if (in.IsText) {
        if (char* t = mxArrayToString(a)) {
            in.Text = t;
            mxFree(t);
        }
    } else if (mxIsDouble(a) && mxGetPr(a)) {
        in.Values.assign(mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a));
    }
    return in;
}

inline std::vector<TProbeInput> ProbeInputsOf(std::initializer_list<mxArray*> ins) {
    std::vector<TProbeInput> seen;
    seen.reserve(ins.size());
    for (const mxArray* a : ins) seen.push_back(ProbeInputOf(a));
    return seen;
}

// Input i of a recorded call: presence, rows, columns, text or not (0/1) in head[0..3]; its text, cut to maxText;
// up to max values. Answers the number of values the input had, -1 for no such input.
inline int CopyProbeInput(const std::vector<TProbeInput>& seen, int i, double* head, char* text, int maxText,
                          double* values, int max) {
    if (i < 0 || static_cast<std::size_t>(i) >= seen.size()) return -1;
    const TProbeInput& in = seen[static_cast<std::size_t>(i)];
    head[0] = in.Present;
    head[1] = in.Rows;
    head[2] = in.Cols;
    head[3] = in.IsText;
    std::strncpy(text, in.Text.c_str(), static_cast<std::size_t>(maxText - 1));
    text[maxText - 1] = 0;
    const std::size_t n = std::min(in.Values.size(), static_cast<std::size_t>(std::max(max, 0)));
    std::copy_n(in.Values.begin(), n, values);
    return static_cast<int>(in.Values.size());
}

// The texts between '|' one cell each, in a row; an empty text gives an empty cell array.
inline mxArray* CellRowOfTexts(const std::string& all) {
    std::vector<std::string> parts;
    for (std::size_t from = 0; !all.empty();) {
        const std::size_t at = all.find('|', from);
        parts.push_back(all.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    mxArray* cell = mxCreateCellMatrix(parts.empty() ? 0 : 1, parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) mxSetCell(cell, i, mxCreateString(parts[i].c_str()));
    return cell;
}

} // namespace TnTest
