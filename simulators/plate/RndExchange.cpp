/*
 * Builds the reply text of an R&D order from a table of prepared answers. SetAnswer fills the
 * table; Answer splits the order into lines, looks up its component and command, and asks
 * Model::Answer only when the table has no entry and --components is on. Nothing is sent or
 * delayed here: the caller gets the body, the wait and the silence flag.
 */
#include "PlateSim.h"

#include <charconv>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace PlateSim::Rnd {

namespace {

struct TAnswer {
    int Result = 0;
    std::string Values;
    int DelayMs = 0;
};

std::map<std::pair<int, int>, TAnswer> gAnswers;

// The whole string must be the number: "12a", " 12" and "+12" are refused.
bool Number(const std::string& s, int& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end && !s.empty();
}

// A final line feed adds no empty line, but empty lines in between are kept: "3\n\n5\n" gives "3",
// "", "5".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t lf = text.find('\n', from);
        lines.push_back(text.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
        if (lf == std::string::npos) break;
        from = lf + 1;
    }
    return lines;
}

} // namespace

bool SetAnswer(const std::string& spec, std::string& error) {
    std::istringstream in(spec);
    std::string comp, cmd, result, delay;
    in >> comp >> cmd >> result >> delay;
    TAnswer a;
    int c = 0, n = 0;
    // A missing field stays empty and fails here too, before the table is touched.
    if (!Number(comp, c) || !Number(cmd, n) || !Number(result, a.Result) || !Number(delay, a.DelayMs)) {
        error = "needs COMP CMD RESULT DELAY [VALUES]: " + spec;
        return false;
    }
    // The values are the rest after one blank.
    if (in.peek() == ' ') in.get();
    std::string values{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!values.empty() && values.back() != '\n') values += '\n';
    a.Values = values;
    gAnswers[{c, n}] = a;
    return true;
}

bool Answer(const std::string& seq, const std::string& text, TReply& reply) {
    const std::vector<std::string> lines = Lines(text);
    int comp = 0, cmd = 0;
    if (lines.size() < 2 || !Number(lines[0], comp) || !Number(lines[1], cmd)) return false;
    const auto it = gAnswers.find({comp, cmd});
    // A copy, so what the components answer is not stored and the next order asks them again.
    TAnswer a = it == gAnswers.end() ? TAnswer() : it->second;
    if (it == gAnswers.end() && gOpt.Components)
        Model::Answer(comp, cmd, std::vector<std::string>(lines.begin() + 2, lines.end()), a.Result, a.Values, a.DelayMs);
    reply.Silent = a.DelayMs < 0;
    reply.DelayMs = a.DelayMs < 0 ? 0 : a.DelayMs;
    // With seq 7, "3\n1258\n0\n1" and no values this gives "0\n7\n3\n1258\n".
    reply.Body = std::to_string(a.Result) + "\n" + seq + "\n" + std::to_string(comp) + "\n" + std::to_string(cmd) +
                 "\n" + a.Values;
    return true;
}

} // namespace PlateSim::Rnd
