// The scanning entry and its two steps. The grouping picks the curve whose ball of alike curves is largest as the
// plate's representative; the entry scores every positive curve against it, leaves curves just under the
// threshold ungrouped, sorts the others (the variants) into sub-groups with the melt-genotyping entry, maps the
// groups onto internal standards when the user gives some (the standard-results step), and otherwise orders the
// sub-groups by size, letting a sub-group larger than the main group take its place. A curve holding a value that
// is not a number is negative before any of it.

#include "algorithms/scancore1/scanning/MeltEntryHelpers.h"
#include "algorithms/scancore1/scanning/ScanningOrder.h"
#include "algorithms/scancore1/scanning/ScanningPresets.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <algorithm>
#include <map>
#include <set>

namespace ScanCore::MeltEntries::ScanningSteps {

namespace {

using Clustering::ScoreCurves;

// ---- GroupScanningCurves
void GroupingBody(int, mxArray** out, mxArray* const* in);
// The body reads its inputs by their place in this list, so index 4 is ScoreThreshold and 8 is
// ScoreFactor. The array built in mlfGroupScanningCurves has to keep the same order.
const char* const GroupingIn[] = {"Temps", "Flors", "TRange", "TShift", "ScoreThreshold", "ResThreshold", "MinGroups",
                                  "MaxGroups", "ScoreFactor"};
const char* const GroupingOut[] = {"SFlors", "PositionScoreMatrix", "NegScore", "StdSet"};
const TRoutine Grouping{LibraryName, "GroupScanningCurves", 1, 9, 4, GroupingOut, GroupingBody, GroupingIn};

// Greedy grouping: each pass finds the curve with the most curves scoring at least the threshold
// against it, records it as a representative, and takes its group out of the working matrix before
// the next pass. The scores and distances come from the pair scorer and are computed once, ahead
// of the passes.
void GroupingBody(int, mxArray** out, mxArray* const* in) {
    mxArray* tempsA = Input(Grouping, in, 0);
    mxArray* florsA = Input(Grouping, in, 1);
    const TMatrix flors = Clustering::Of(florsA);
    const TVec tRange = Doubles(Input(Grouping, in, 2));
    const double threshold = ScalarOf(Grouping, in, 4), factor = ScalarOf(Grouping, in, 8);
    if (tRange.size() < 2) IndexError();
    const std::size_t K = flors.N;
    // There can be no more groups than curves. The scanning entry passes 1, so for it the loop
    // below ends after one pass, with the main group's representative alone in StdSet.
    const double maxGroups = std::min(ScalarOf(Grouping, in, 7), static_cast<double>(K));
    // Both ends are row numbers, and the two-value window becomes the full list of rows between
    // them. A reversed window gives an empty list, since Range returns nothing when the end lies
    // below the start.
    const TVec tset = Range(tRange[0], tRange[1]);
    TVec negDist, negScore;
    Clustering::ScoreNeg(tset, flors, factor, negDist, negScore);
    TVar distA, scoreA, tsetA, factorA;
    tsetA = NewColumn(tset);
    factorA = mlfScalar(factor);
    {
        mxArray* s = nullptr;
        distA = mlfScanPairScorer(&s, florsA, tempsA, tsetA, factorA);
        scoreA = s;
    }
    const TMatrix dist = Clustering::Of(distA), score = Clustering::Of(scoreA);
    // Everything below indexes both tables by curve number in both directions, so each has to be
    // exactly K by K.
    if (dist.M != K || dist.N != K || score.M != K || score.N != K) IndexError();
    // The passes wipe rows and columns of this copy. The scores themselves stay whole, because
    // scoreA is returned to the caller, who scores every curve against the representative with it.
    TMatrix work = score;
    TVec info(K, 0.0), stdSet;
    double j = 0;
    for (;;) {
        j += 1;
        // Each curve's count takes in every row of its column that reaches the threshold, itself
        // included when its own score does. With three curves where pairs 1-2 and 2-3 reach the
        // threshold and 1-3 does not, and each reaches it with itself, the counts are 2, 3, 2.
        // Curve 2 is then the sole candidate and its group is all three.
        std::vector<double> count(K, 0.0);
        for (std::size_t c = 0; c < K; ++c)
            for (std::size_t r = 0; r < K; ++r)
                if (work(r, c) >= threshold) count[c] += 1;
        const double most = K ? *std::max_element(count.begin(), count.end()) : 0;
        std::vector<std::size_t> candidates;
        for (std::size_t c = 0; c < K; ++c)
            if (count[c] == most) candidates.push_back(c);
        // With at least one curve some count equals the maximum, so the list is empty just when
        // there are no curves at all.
        if (candidates.empty()) IndexError();
        // Tied candidates are compared over the union of their groups, not each over its own.
        // Their distance sums then cover the same curves and can be set against each other.
        std::set<std::size_t> ball;
        for (std::size_t c : candidates)
            for (std::size_t r = 0; r < K; ++r)
                if (work(r, c) >= threshold) ball.insert(r);
        // The smallest positive distance sum wins, and a sum of zero is passed over. Sums of 5, 0
        // and 3 pick the third candidate: 5 is taken first, 0 is skipped, 3 is below 5. If no sum
        // is positive, the first candidate stays.
        std::size_t chosen = candidates[0];
        double best = 0;
        bool any = false;
        for (std::size_t c : candidates) {
            double d = 0;
            for (std::size_t r : ball) d += dist(c, r);
            if (d > 0 && (!any || d < best)) {
                best = d;
                chosen = c;
                any = true;
            }
        }
        // Stored as a 1-based curve number, which is what PickColumns gets below and what the
        // entry converts back when it looks up the plate position.
        stdSet.push_back(static_cast<double>(chosen + 1));
        // The members must be collected before the wiping starts, since both steps read the same
        // working matrix and a wiped score would no longer reach a positive threshold.
        std::vector<std::size_t> group;
        for (std::size_t r = 0; r < K; ++r)
            if (work(r, chosen) >= threshold) group.push_back(r);
        for (std::size_t r : group) info[r] = j;
        // Clearing the members' columns and rows keeps them out of later counts, provided the
        // threshold is above zero. Rows matter as much as columns: otherwise a curve left over
        // would still count members that already have a group.
        for (std::size_t g : group)
            for (std::size_t r = 0; r < K; ++r) At(work, r, g) = 0;
        for (std::size_t g : group)
            for (std::size_t c = 0; c < K; ++c) At(work, g, c) = 0;
        // A zero in info marks a curve without a group. The passes end when none is left or when
        // the allowed number of groups is reached, whichever comes first.
        const auto unknown = std::count(info.begin(), info.end(), 0.0);
        if (unknown == 0 || j >= maxGroups) break;
    }
    const TMatrix sflors = PickColumns(flors, stdSet);
    Set(out[0], NewMatrix(sflors.M, sflors.N, sflors.V));
    Move(out[1], scoreA);
    Set(out[2], NewRow(negScore));
    Set(out[3], NewRow(stdSet));
}

// ---- ExtractScanningStdResults
void StdResultsBody(int, mxArray** out, mxArray* const* in);
const char* const StdResultsIn[] = {"PosSampleInfo", "ScoreMatrix", "NegScore", "Threshold", "Resolution", "K", "Q",
                                    "StdGroups",     "StdSet",      "StdNames", "Pos"};
const char* const StdResultsOut[] = {"SampleInfo", "StdSet", "Status", "ErrMsg"};
const TRoutine StdResults{LibraryName, "ExtractScanningStdResults", 1, 11, 4, StdResultsOut, StdResultsBody, StdResultsIn};

// Row r (0-based) of a character matrix, trailing blanks and all.
mxArray* NameRow(mxArray* names, std::size_t r) {
    // An empty array of another type gets past this test, but it has no rows, so the row check
    // below then raises the index error.
    if (!mxIsChar(names) && !mxIsEmpty(names)) mlfError("The standards' names must be a character matrix.");
    const std::size_t m = mxGetM(names), n = mxGetN(names);
    if (r >= m) IndexError();
    std::string row;
    const auto* p = static_cast<const char*>(mxGetData(names));
    // Characters are stored column by column, so one row is read in steps of m. For the two names
    // AB and CD the data are A, C, B, D, and row 1 takes elements 1 and 3, giving CD.
    for (std::size_t j = 0; j < n; ++j) row.push_back(p[r + m * j]);
    return mxCreateString(row.c_str());
}

// "<head>[name1, name2, ...<tail>" built with the run time's sprintf, one name at a time.
mxArray* NamesText(const char* head, const char* tail, mxArray* names, const std::vector<std::size_t>& rows) {
    // The text grows by feeding the previous result back in as an argument. With names A and B it
    // ends in "[A", then "[A, B", and the tail closes it. Names and the text so far go in as
    // arguments, not as formats, so a percent sign in a name is not interpreted. The list of rows
    // needs at least one entry, or the tail would be applied to a text that was never set.
    TVar text, fmt;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        TVar name;
        name = NameRow(names, rows[k]);
        if (k == 0) {
            fmt = mxCreateString(head);
            mxArray* args[1] = {name.A};
            text = mlfSprintf(fmt, 1, args);
        } else {
            fmt = mxCreateString("%s, %s");
            mxArray* args[2] = {text.A, name.A};
            text = mlfSprintf(fmt, 2, args);
        }
    }
    fmt = mxCreateString(tail);
    mxArray* args[1] = {text.A};
    return mlfSprintf(fmt, 1, args);
}

// The result is ascending, which callers rely on: front() is the smallest value, and groups
// renumbered in this order cannot run into each other. The argument is taken by value, so the
// caller's list keeps its order.
std::vector<double> Distinct(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// Reconciles the automatic groups with the groups the user gave the internal standards. The tables
// hold the K samples first and the Q standards after them. If the automatic groups already
// separate the standards as the user did, they are kept and renumbered; if not, all curves are
// scored again with one chosen standard per user group as representative.
void StdResultsBody(int, mxArray** out, mxArray* const* in) {
    TMatrix info = Clustering::Of(Input(StdResults, in, 0));
    const TMatrix scores = Clustering::Of(Input(StdResults, in, 1));
    (void)Input(StdResults, in, 2); // handed to the scoring, which does not read it
    const double threshold = ScalarOf(StdResults, in, 3), resolution = ScalarOf(StdResults, in, 4);
    const double Kd = ScalarOf(StdResults, in, 5), Qd = ScalarOf(StdResults, in, 6);
    const TVec stdGroups = Doubles(Input(StdResults, in, 7));
    TMatrix stdSet = Clustering::Of(Input(StdResults, in, 8));
    mxArray* names = Input(StdResults, in, 9);
    const TVec pos = Doubles(Input(StdResults, in, 10));
    // Written as negated comparisons so that NaN fails as well. Both numbers are converted to
    // unsigned sizes next, which a negative or fractional value must not reach.
    if (!(Kd >= 0) || !(Qd >= 0) || Kd != std::floor(Kd) || Qd != std::floor(Qd))
        mlfError("Subscript indices must either be real positive integers or logicals.");
    const auto K = static_cast<std::size_t>(Kd), Q = static_cast<std::size_t>(Qd);
    if (K + Q > info.M || info.N < 3 || stdGroups.size() < Q) IndexError();
    double status = 0;
    TVar errMsg;
    errMsg = mxCreateString("");
    const TVec groupList = Distinct(TVec(stdGroups.begin(), stdGroups.begin() + static_cast<std::ptrdiff_t>(Q)));
    // Gives the standards of one user group as 0-based numbers among the standards. Their row in
    // the sample table is K plus that number.
    const auto standardsOf = [&](double g) {
        std::vector<std::size_t> ndx;
        for (std::size_t q = 0; q < Q; ++q)
            if (stdGroups[q] == g) ndx.push_back(q);
        return ndx;
    };
    // The automatic grouping can stay if each user group lies in exactly one automatic group, that
    // group is not 0, and no two user groups share one.
    bool reGroup = false;
    std::set<double> collected;
    for (std::size_t i = 0; i < groupList.size(); ++i) {
        TVec auto_;
        for (std::size_t q : standardsOf(groupList[i])) auto_.push_back(info(K + q, 0));
        auto_ = Distinct(auto_);
        if (auto_.size() > 1 || auto_.front() <= 0) reGroup = true;
        collected.insert(auto_.begin(), auto_.end());
        // After user group i there should be i + 1 different automatic groups collected. If user
        // groups 1 and 2 both sit in automatic group 1, the set still has one member at i = 1
        // where two are needed, and the curves are regrouped.
        if (collected.size() != i + 1) reGroup = true;
    }
    if (stdSet.N < 1 && !stdSet.V.empty()) IndexError();
    // Hands out a reference into the table's first column. A later call that grows the table
    // replaces its storage, so the reference is to be used at once and not kept.
    const auto stdSetCol1 = [&](std::size_t row) -> double& {
        if (row >= stdSet.M) {
            // A row beyond the table grows it with zeros.
            TMatrix grown = Zeros(row + 1, std::max<std::size_t>(stdSet.N, 1));
            for (std::size_t c = 0; c < stdSet.N; ++c)
                for (std::size_t r = 0; r < stdSet.M; ++r) At(grown, r, c) = stdSet(r, c);
            stdSet = grown;
        }
        return At(stdSet, row, 0);
    };
    if (!reGroup) {
        // Sample groups that contain no standard are dissolved: their samples go to 0. In this
        // branch each collected number is above zero, so samples that were already 0 simply stay
        // so.
        std::set<double> present;
        for (std::size_t i = 0; i < K; ++i) present.insert(info(i, 0));
        for (double g : present)
            if (!collected.count(g))
                for (std::size_t i = 0; i < K; ++i)
                    if (info(i, 0) == g) At(info, i, 0) = 0;
        // Closes the gaps left by dissolved groups, and the representatives in the first column
        // move along. Groups 2 and 5 become 1 and 2, and rows 2 and 5 of the old table land in
        // rows 1 and 2. Because the numbers ascend, a new number is never above the one it
        // replaces, so it cannot be mistaken for a group still to come.
        TVec kept;
        for (std::size_t i = 0; i < K; ++i)
            if (info(i, 0) > 0) kept.push_back(info(i, 0));
        kept = Distinct(kept);
        const TMatrix oldSet = stdSet;
        for (std::size_t n = 0; n < kept.size(); ++n) {
            const std::size_t old = Ix(kept[n], oldSet.M);
            for (std::size_t i = 0; i < K; ++i)
                if (info(i, 0) == kept[n]) At(info, i, 0) = static_cast<double>(n + 1);
            stdSetCol1(n) = oldSet(old, 0);
        }
        // Rows past the last kept group still hold representatives of dissolved groups. Zero is
        // how the table marks a row without a group.
        for (std::size_t r = kept.size(); r < stdSet.M; ++r) At(stdSet, r, 0) = 0;
        // By size: the largest group first, the lowest number on ties.
        std::vector<double> count(kept.size(), 0.0);
        for (std::size_t i = 0; i < K; ++i)
            if (info(i, 0) > 0) count[static_cast<std::size_t>(info(i, 0)) - 1] += 1;
        // Renumbering by size can swap numbers, so it reads from a copy. With counts 3 and 5,
        // group 2 becomes 1 first; done in place, the next round would find all eight samples
        // under number 1 and turn them all into 2.
        const TMatrix before = info;
        const TMatrix setBefore = stdSet;
        for (std::size_t n = 0; n < kept.size(); ++n) {
            const std::size_t g = static_cast<std::size_t>(std::max_element(count.begin(), count.end()) - count.begin());
            for (std::size_t i = 0; i < K; ++i)
                if (before(i, 0) == static_cast<double>(g + 1)) At(info, i, 0) = static_cast<double>(n + 1);
            At(stdSet, n, 0) = setBefore(g, 0);
            count[g] = -1; // taken (counts are never negative)
        }
    } else {
        // For each user group the standard whose worst score against the group's standards is
        // highest becomes the representative. Worst scores of 0.7, 0.9 and 0.8 choose the second.
        // On equal worst scores the earlier standard stays.
        TVec newStandards;
        for (double g : groupList) {
            const auto ndx = standardsOf(g);
            std::size_t chosen = ndx[0];
            double best = NaN();
            for (std::size_t a : ndx) {
                double least = NaN();
                for (std::size_t b : ndx) {
                    const double v = scores(Ix(static_cast<double>(K + b + 1), scores.M), Ix(static_cast<double>(K + a + 1), scores.N));
                    if (std::isnan(least) || v < least) least = v;
                }
                if (std::isnan(best) || least > best) {
                    best = least;
                    chosen = a;
                }
            }
            // The number counts over samples and standards together, from 1, because the score
            // matrix is laid out in that order.
            newStandards.push_back(static_cast<double>(K + chosen + 1));
        }
        // Scores samples and standards alike against the chosen standards. Column 0 of the result
        // is the new group number, with 0 for a curve that got none.
        const TMatrix fresh = ScoreCurves(newStandards, scores, threshold, resolution);
        if (fresh.M < K + Q) IndexError();
        std::vector<std::size_t> problem;
        bool reported = false;
        std::set<double> seen;
        for (std::size_t i = 0; i < groupList.size() && !reported; ++i) {
            const auto ndx = standardsOf(groupList[i]);
            TVec auto_;
            for (std::size_t q : ndx) auto_.push_back(fresh(K + q, 0));
            auto_ = Distinct(auto_);
            // The standards of one user group ended up in different groups, so the user's grouping
            // cannot be reproduced. That group's standards are the ones named in the message.
            if (auto_.size() > 1) {
                problem = ndx;
                reported = true;
                break;
            }
            seen.insert(auto_.begin(), auto_.end());
            // Two user groups fell together. The test is held back once a standard without a group
            // has been seen, since the check after the loop then names exactly the standards
            // concerned.
            if (seen.size() != i + 1 && !seen.count(0)) {
                problem = ndx;
                reported = true;
            }
        }
        if (!reported) {
            for (std::size_t q = 0; q < Q; ++q)
                if (fresh(K + q, 0) == 0) problem.push_back(q);
            reported = !problem.empty();
        }
        if (reported) {
            status = 1;
            errMsg = NamesText("Error 6022 in Scanning: Problem grouping internal standard(s) [%s", "%s].", names, problem);
            // On failure the group columns are cleared for samples and standards alike. Columns
            // past the third and the table of representatives go back as they came in.
            for (std::size_t i = 0; i < info.M; ++i)
                for (std::size_t c = 0; c < 3; ++c) At(info, i, c) = 0;
        } else {
            // The first three columns are replaced and later ones keep the incoming values. The
            // choice of each group's sample below therefore compares the scores the caller sent in
            // the fourth column.
            for (std::size_t i = 0; i < info.M; ++i)
                for (std::size_t c = 0; c < 3; ++c) At(info, i, c) = fresh(i, c);
            TVec groups;
            for (std::size_t i = 0; i < info.M; ++i)
                if (info(i, 0) > 0) groups.push_back(info(i, 0));
            groups = Distinct(groups);
            for (std::size_t r = 0; r < stdSet.M; ++r) At(stdSet, r, 0) = 0;
            // Group numbers are gathered over all rows but sizes count samples alone. A group made
            // up of standards has size 0, so it is numbered after the groups with samples, and its
            // representative stays 0.
            std::vector<double> count(groups.size(), 0.0);
            for (std::size_t i = 0; i < K; ++i)
                for (std::size_t g = 0; g < groups.size(); ++g)
                    if (info(i, 0) == groups[g]) count[g] += 1;
            // The copy is needed for the same reason as in the other branch: old and new numbers
            // overlap while groups are being renumbered.
            const TMatrix before = info;
            for (std::size_t n = 0; n < groups.size(); ++n) {
                const std::size_t g = static_cast<std::size_t>(std::max_element(count.begin(), count.end()) - count.begin());
                double bestScore = NaN(), standard = 0;
                for (std::size_t i = 0; i < K; ++i) {
                    if (before(i, 0) != groups[g]) continue;
                    At(info, i, 0) = static_cast<double>(n + 1);
                    const double s = info.N > 3 ? before(i, 3) : NaN();
                    // The sample with the highest score represents the group, by its plate
                    // position. Positions count from 1, so 0 safely means that none is chosen yet.
                    // Without a fourth column, or when the first score is NaN, no later comparison
                    // succeeds and the group's first sample stays.
                    if (standard == 0 || s > bestScore) {
                        bestScore = s;
                        standard = pos[Ix(static_cast<double>(i + 1), pos.size())];
                    }
                }
                stdSetCol1(n) = standard;
                count[g] = -1;
            }
        }
    }
    Set(out[0], NewMatrix(info.M, info.N, info.V));
    Set(out[1], MatrixOrEmpty(stdSet));
    Set(out[2], mlfScalar(status));
    Move(out[3], errMsg);
}

// ---- Scanning_Interface
void EntryBody(int, mxArray** out, mxArray* const* in);
// The order is shared by three places: the indices the body passes to Input, the names the debug
// save pairs with in[k], and the array built in mlfScanning_Interface. A change to one has to be
// made in all of them.
const char* const EntryIn[] = {"Temps",      "FlorsIn",     "Call",      "StdTemps",   "StdFlors",
                               "StdGroups",  "StdNames",    "TempRange", "Sensitivity", "Threshold",
                               "Resolution", "PlusMinusSensitivity", "ScoreFactorIn", "MaxPossibleSamples",
                               "DebugFileName"};
const char* const EntryOut[] = {"SampleInfo", "NGroups", "StdSet", "ErrMsg"};
const TRoutine Entry{LibraryName, "Scanning_Interface", 1, 15, 4, EntryOut, EntryBody, EntryIn};

// The routine's variables that the debug save names besides its inputs and outputs (saved empty: none is set yet).
const char* const EntryLocals[] = {"Flors", "InputSFlors", "MT_Resolution", "MT_Threshold", "MaxGroups",
                                   "MeltTyper_ScanningSensitivity", "MinGroups", "Negs", "Out_StdSet", "Pos",
                                   "PosSampleInfo", "ScoreFactor", "ScoreMatrix", "NegScore", "TRange", "TShift",
                                   "WeakPos"};

// Positions count from 1, as plate positions do. A call with none of the codes asked for lands in
// no list, and its row in the result stays zero.
TVec PositionsOf(const TVec& call, double code) {
    TVec p;
    for (std::size_t i = 0; i < call.size(); ++i)
        if (call[i] == code) p.push_back(static_cast<double>(i + 1));
    return p;
}

// Column X becomes (X - X(j)) / ((eps + X(i)) - X(j)).
void NormaliseAt(TMatrix& f, std::size_t i, std::size_t j) {
    // Without columns there is nothing to normalise, so the row numbers are not checked and a
    // plate without positive curves passes.
    if ((i >= f.M || j >= f.M) && f.N > 0) IndexError();
    for (std::size_t c = 0; c < f.N; ++c) {
        // Both reference values are read before the loop because it overwrites their rows too.
        // With X(i) = 5 and X(j) = 1 a value of 3 becomes 0.5, row i becomes 1 and row j becomes
        // 0. Eps keeps the divisor from being zero when both values are 0.
        const double xi = f(i, c), xj = f(j, c);
        for (std::size_t r = 0; r < f.M; ++r) At(f, r, c) = (f(r, c) - xj) / ((Eps + xi) - xj);
    }
}

TScanTable Table(const TMatrix& m) {
    return TScanTable{m.M, m.N, m.V};
}

// Runs the whole scanning inside a protected block and hands out its results afterwards. Curves
// are addressed at three levels: the place among the variants, the place among the positives, and
// the plate position; pos and variants translate between them. The table columns 0, 1 and 2 start
// out equal and then diverge: column 1 marks variants as 2, while columns 0 and 2 take their
// sub-group number.
void EntryBody(int, mxArray** out, mxArray* const* in) {
    mlfWarningState("off");
    TVar sampleInfoA, nGroupsA, stdSetA, errMsg;
    errMsg = mxCreateString("");
    // Such an error leaves the block by a plain return, so the block still counts as having
    // succeeded. This flag is what makes the end of the routine blank the results while keeping
    // the message.
    bool ended = false; // a numbered error of the work's own ended the call
    const bool ok = RunProtected("Error 6435: ", "Matlab Error occured in Scanning Grouping", errMsg, [&] {
        // Read straight from the inputs because a null or empty name is allowed and means that
        // nothing is saved. The save comes before the inputs are examined, so it also happens for
        // calls that fail later.
        mxArray* debugName = in[14];
        if (debugName && !mxIsEmpty(debugName)) {
            std::vector<TNamed> vars;
            for (int k = 0; k < 15; ++k) vars.push_back({EntryIn[k], in[k]});
            for (const char* n : EntryOut) vars.push_back({n, nullptr});
            for (const char* n : EntryLocals) vars.push_back({n, nullptr});
            SaveVariables(TextOf(debugName).c_str(), vars);
        }
        errMsg = mxCreateString("");
        nGroupsA = NewRow({0, 0, 0});
        stdSetA = mclCreateEmptyArray();
        sampleInfoA = mclCreateEmptyArray();
        mxArray* tempsA = Input(Entry, in, 0);
        const TVec temps = Doubles(tempsA);
        const TMatrix florsIn = Clustering::Of(Input(Entry, in, 1));
        TVec call = Doubles(Input(Entry, in, 2));
        // Changes the calls in place and must come before the position lists are built. Otherwise
        // a curve with an unreadable value would still be listed as positive and enter the
        // scoring.
        CallUnreadableNegative(call, florsIn);
        const TVec negs = PositionsOf(call, -1), weakPos = PositionsOf(call, 0), pos = PositionsOf(call, 1);
        // From here on curve k stands for plate position pos[k], and the scores and sample tables
        // below follow this order.
        TMatrix flors = PickColumns(florsIn, pos);
        const std::size_t K = flors.N, M = flors.M;
        const double sensitivity = ScalarOf(Entry, in, 8);
        // The adjustment is read only by the presets that use it; an empty one matches none of its values.
        const bool hundreds = sensitivity >= 101 && sensitivity <= 114 &&
                              (sensitivity == 101 || sensitivity == 102 || sensitivity == 103 || sensitivity == 104 ||
                               sensitivity == 111 || sensitivity == 112 || sensitivity == 113 || sensitivity == 114);
        const bool twoHundreds = sensitivity == 201 || sensitivity == 211 || sensitivity == 212;
        double plusMinus = 0;
        const double* plusMinusP = nullptr;
        if (hundreds) {
            const TVec v = Doubles(Input(Entry, in, 11));
            if (!v.empty()) {
                plusMinus = v[0];
                plusMinusP = &plusMinus;
            }
        }
        const bool ownThresholds = !hundreds && !twoHundreds;
        // The last three values are read from the inputs just for the sensitivities that use them;
        // the others get 0 in their place.
        const Scanning::TScanPreset preset = Scanning::ScanningPreset(
            sensitivity, plusMinusP, twoHundreds ? ScalarOf(Entry, in, 12) : 0,
            ownThresholds ? ScalarOf(Entry, in, 9) : 0, ownThresholds ? ScalarOf(Entry, in, 10) : 0);
        const double threshold = preset.Threshold, resolution = preset.Resolution;
        const auto maxGroups = static_cast<std::size_t>(preset.MaxGroups);
        // One row per group and one column per level of grouping. Row 0 is for the main group, the
        // rows after it for the variants' sub-groups, and 0 marks a row without a group.
        TMatrix outStdSet = Zeros(maxGroups, 3);
        // Window and normalisation rows.
        if (temps.size() < 2) IndexError();
        const TVec tempRange = Doubles(Input(Entry, in, 7));
        if (tempRange.size() < 2) IndexError();
        // The normalisation rows come from two positive temperatures; without them the normalisation has no rows.
        if (!(std::min(tempRange[0], tempRange[1]) > 0)) mlfError("Undefined function or variable 'i'.");
        const double dT = temps[1] - temps[0], Md = static_cast<double>(temps.size());
        const double rowI = NearestRow(temps, tempRange[0]), rowJ = NearestRow(temps, tempRange[1]);
        // The scoring window stays one row inside the normalisation rows and keeps clear of the
        // curve's ends by the rows that make up one degree, taking the first step as the spacing
        // throughout. With a step of 0.5, 100 rows and normalisation rows 10 and 80, it runs from
        // max(2, 10) + 1 = 11 to min(98, 80) - 1 = 79.
        const TVec tRange = {std::max(std::ceil(1 / dT), rowI) + 1, std::min(std::floor(Md - 1 / dT), rowJ) - 1};
        // Internal standards.
        mxArray* stdFlorsA = Input(Entry, in, 4);
        // The number of columns alone decides whether there are internal standards. The names are
        // not asked for when there are none.
        const std::size_t Q = mxGetN(stdFlorsA);
        mxArray* names = Q > 0 ? Input(Entry, in, 6) : nullptr;
        TMatrix inputSFlors;
        if (Q > 0) {
            const TMatrix sf = Clustering::Of(stdFlorsA);
            std::vector<std::size_t> flat;
            for (std::size_t q = 0; q < Q; ++q) {
                // A standard whose values are all zero has no curve to compare. It is caught
                // before the standards are analysed, and all such standards are named in one
                // message.
                double s = 0;
                for (std::size_t r = 0; r < sf.M; ++r) s += std::fabs(sf(r, q));
                if (s == 0) flat.push_back(q);
            }
            if (!flat.empty()) {
                errMsg = NamesText("Error 6026 in Scanning: Melting standard(s) [%s",
                                   "%s] are not normalized properly.  Please check the temperature range bars.", names,
                                   flat);
                ended = true;
                return;
            }
            TVar s1, s2, s3;
            {
                mxArray *a = nullptr, *b = nullptr;
                s1 = mlfAnalyzeStandards(&a, &b, Input(Entry, in, 3), stdFlorsA, tempsA, Input(Entry, in, 13));
                s2 = a;
                s3 = b;
            }
            inputSFlors = Clustering::Of(s3);
            // The standards are normalised at the same rows as the samples. The nearest-sample
            // search further down subtracts one from the other row by row, which needs a common
            // scale.
            NormaliseAt(inputSFlors, static_cast<std::size_t>(rowI) - 1, static_cast<std::size_t>(rowJ) - 1);
        }
        NormaliseAt(flors, static_cast<std::size_t>(rowI) - 1, static_cast<std::size_t>(rowJ) - 1);
        TMatrix posInfo, stdSet = Zeros(0, 3);
        TVec nGroups = {0, 0, 0};
        // A single curve has nothing to be compared with, so it is group 1 at every level without
        // any scoring, and the standards are not mapped onto it.
        if (K == 1) {
            nGroups = {1, 1, 1};
            // The lone sample's plate position, as every other row of the table names its standard.
            stdSet = TMatrix{1, 3, {pos[0], pos[0], pos[0]}};
            posInfo = TMatrix{1, 5, {1, 1, 1, 1, 0}};
        } else if (K >= 2) {
            TVar scoreA, negA, repA, fA, trA, one, thA, reA, mgA, tsA, sfA;
            {
                mxArray *a = nullptr, *b = nullptr, *c = nullptr;
                fA = NewMatrix(flors.M, flors.N, flors.V);
                trA = NewRow(tRange);
                tsA = mlfScalar(preset.TShift);
                thA = mlfScalar(threshold);
                reA = mlfScalar(resolution);
                mgA = mlfScalar(preset.MinGroups);
                one = mlfScalar(1);
                sfA = mlfScalar(preset.ScoreFactor);
                TVar reps;
                // The group limit passed is 1: only the main representative is wanted here, as the
                // remaining curves are divided by the genotyping further down.
                reps = mlfGroupScanningCurves(&a, &b, &c, tempsA, fA, trA, tsA, thA, reA, mgA, one, sfA);
                scoreA = a;
                negA = b;
                repA = c;
            }
            const TMatrix scoreMatrix = Clustering::Of(scoreA);
            TVec negScore = Doubles(negA);
            const TVec rep = Doubles(repA);
            const TMatrix scored = ScoreCurves(rep, scoreMatrix, threshold, 0);
            posInfo = Zeros(K, 5);
            for (std::size_t i = 0; i < K; ++i) {
                At(posInfo, i, 0) = At(posInfo, i, 1) = At(posInfo, i, 2) = scored(i, 0);
                At(posInfo, i, 3) = scored(i, 1);
                At(posInfo, i, 4) = scored(i, 2);
            }
            // The representative is a number among the positive curves, and the result table wants
            // its plate position.
            const double repPos = pos[Ix(rep.at(0), K)];
            for (std::size_t c = 0; c < 3; ++c) At(outStdSet, 0, c) = repPos;
            // Curves outside the main group: ungrouped when just under the threshold, else variants.
            TVec variants;
            // Here resolution is the width of the doubtful zone below the threshold. With a
            // threshold of 90 and a resolution of 5, a score of 87 misses by 3 and stays
            // ungrouped, while 80 misses by 10 and becomes a variant. A miss of exactly 5 is a
            // variant too.
            for (std::size_t i = 0; i < K; ++i) {
                if (scored(i, 0) != 0) continue;
                const double score = scored(i, 3), res = threshold - score;
                if (res < resolution) {
                    At(posInfo, i, 0) = At(posInfo, i, 1) = At(posInfo, i, 2) = 0;
                    At(posInfo, i, 3) = score;
                    At(posInfo, i, 4) = res;
                } else {
                    variants.push_back(static_cast<double>(i + 1));
                }
            }
            if (!variants.empty()) {
                const std::size_t V = variants.size();
                // At this level all variants share number 2, whatever sub-group they get below.
                for (double v : variants) At(posInfo, static_cast<std::size_t>(v) - 1, 1) = 2;
                TVar vInfo, vNGroups, vStdSet, vRange, vErr;
                {
                    // The variants are presented to the genotyping as a plate of their own: zero
                    // noise, every curve called positive and no standards. What it returns is
                    // therefore numbered by place among the variants.
                    TVar vf, noise, calls, empty1, empty2, empty3, empty4, tr, th, re, sens, count, debug;
                    const TMatrix f = PickColumns(flors, variants);
                    vf = NewMatrix(f.M, f.N, f.V);
                    noise = NewColumn(TVec(V, 0.0));
                    calls = NewColumn(TVec(V, 1.0));
                    empty1 = mclCreateEmptyArray();
                    empty2 = mclCreateEmptyArray();
                    empty3 = mclCreateEmptyArray();
                    empty4 = mclCreateEmptyArray();
                    tr = mxDuplicateArray(Input(Entry, in, 7));
                    // Unset thresholds and preset reach the genotyping as empty matrices.
                    th = preset.HasMT ? mlfScalar(preset.MTThreshold) : mclCreateEmptyArray();
                    re = preset.HasMT ? mlfScalar(preset.MTResolution) : mclCreateEmptyArray();
                    sens = preset.HasMeltTyperSensitivity ? mlfScalar(preset.MeltTyperSensitivity) : mclCreateEmptyArray();
                    count = mlfScalar(384);
                    debug = mxCreateString("");
                    mxArray *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
                    vInfo = mlfMeltTyper_Interface2(&a, &b, &c, &d, tempsA, vf, noise, calls, empty1, empty2, empty3,
                                                    empty4, tr, th, re, sens, count, debug);
                    vNGroups = a;
                    vStdSet = b;
                    vRange = c;
                    vErr = d;
                }
                TMatrix vi = Clustering::Of(vInfo);
                TVec vReps = Doubles(vStdSet);
                const double vGroups = mxIsEmpty(vNGroups) ? 0 : Num(vNGroups);
                // The main group takes one of the allowed groups, so at most maxGroups - 1
                // sub-groups can stay. With four allowed and sub-groups of 2, 6, 3, 1 and 4
                // curves, sub-groups 2, 5 and 3 become 1, 2 and 3, and the curves of the other two
                // go to 0.
                if (vGroups > static_cast<double>(maxGroups) - 1) {
                    TVec numbers;
                    for (std::size_t k = 0; k < vi.M; ++k)
                        if (vi(k, 0) > 0) numbers.push_back(vi(k, 0));
                    numbers = Distinct(numbers);
                    std::vector<double> counts;
                    for (double g : numbers) counts.push_back(static_cast<double>(CountInGroup(Table(vi), vi.M, g)));
                    const TMatrix before = vi;
                    for (std::size_t k = 0; k < vi.M; ++k) At(vi, k, 0) = 0;
                    TVec kept;
                    // Written as n + 1 <= maxGroups because the count is unsigned, and subtracting
                    // 1 from zero would wrap round to a huge limit.
                    for (std::size_t n = 1; n + 1 <= maxGroups; ++n) {
                        if (counts.empty() || *std::max_element(counts.begin(), counts.end()) < 0) break;
                        const std::size_t g = static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
                        for (std::size_t k = 0; k < vi.M; ++k)
                            if (before(k, 0) == numbers[g]) At(vi, k, 0) = static_cast<double>(n);
                        // The place in the sorted list of numbers doubles as the row of the
                        // representative. This holds as long as the genotyping numbers its groups
                        // from 1 without gaps.
                        kept.push_back(vReps[Ix(static_cast<double>(g + 1), vReps.size())]);
                        counts[g] = -1;
                    }
                    vReps = kept;
                }
                if (!mxIsEmpty(vErr)) {
                    // The genotyping's own text is carried inside this error. The scanning gives
                    // up altogether here; the main group found so far is not returned.
                    errMsg = mxCreateString(("Error 6021: Error occured in Scanning Grouping\r\n" + TextOf(vErr)).c_str());
                    ended = true;
                    return;
                }
                if (vi.M < V || vi.N < 3) IndexError();
                if (vReps.size() + 1 > outStdSet.M) {
                    TMatrix grown = Zeros(vReps.size() + 1, 3);
                    for (std::size_t c = 0; c < 3; ++c)
                        for (std::size_t r = 0; r < outStdSet.M; ++r) At(grown, r, c) = outStdSet(r, c);
                    outStdSet = grown;
                }
                for (std::size_t r = 0; r < vReps.size(); ++r) {
                    // Two translations in a row. With variants 3 and 7, a representative of 2
                    // means positive curve 7, and pos turns that into the plate position. Column 1
                    // is left alone, as it does not divide the variants.
                    const double p = pos[Ix(variants[Ix(vReps[r], V)], K)];
                    At(outStdSet, r + 1, 0) = At(outStdSet, r + 1, 2) = p;
                }
                for (std::size_t k = 0; k < V; ++k) {
                    const std::size_t i = static_cast<std::size_t>(variants[k]) - 1;
                    const double sub = vi(k, 0);
                    // Sub-groups are shifted by one because number 1 belongs to the main group:
                    // sub-group 1 is reported as group 2.
                    At(posInfo, i, 0) = At(posInfo, i, 2) = sub + 1;
                    At(posInfo, i, 3) = vi(k, 1);
                    At(posInfo, i, 4) = vi(k, 2);
                    // A variant without a sub-group would come out as 1 from the shift and look
                    // like a member of the main group. It gets 0 in the first column and -4 in the
                    // third, and column 1 still shows it as a variant.
                    if (sub == 0) {
                        At(posInfo, i, 0) = 0;
                        At(posInfo, i, 2) = -4;
                    }
                    if (sub == static_cast<double>(maxGroups)) {
                        At(posInfo, i, 2) = -4;
                        At(outStdSet, maxGroups - 1, 2) = 0;
                    }
                }
            }
            stdSet = outStdSet;
            for (std::size_t c = 0; c < 3; ++c) {
                nGroups[c] = 0;
                // Unused rows hold 0 and plate positions start at 1, so a positive entry is a
                // group that exists.
                for (std::size_t r = 0; r < stdSet.M; ++r)
                    if (stdSet(r, c) > 0) nGroups[c] += 1;
            }
            if (Q > 0) {
                // Each standard joins the sample whose curve is nearest to it.
                std::vector<std::size_t> match(Q);
                // The measure is the sum of absolute differences over all rows, so both sets of
                // curves need the same number of rows. When two samples are equally near, the
                // earlier one is kept.
                for (std::size_t q = 0; q < Q; ++q) {
                    double best = NaN();
                    match[q] = 0;
                    if (inputSFlors.M != M) IndexError();
                    for (std::size_t k = 0; k < K; ++k) {
                        double s = 0;
                        for (std::size_t r = 0; r < M; ++r) s += std::fabs(flors(r, k) - inputSFlors(r, q));
                        if (std::isnan(best) || s < best) {
                            best = s;
                            match[q] = k;
                        }
                    }
                }
                const std::size_t E = K + Q;
                TMatrix ext = Zeros(E, E);
                // Sends a row of the extended tables to the sample it is copied from. With three
                // samples and one standard matched to sample index 1, row 3 reads from row 1. A
                // standard thus has the same scores and group as its sample, and is never scored
                // itself.
                const auto src = [&](std::size_t x) { return x < K ? x : match[x - K]; };
                for (std::size_t c = 0; c < E; ++c)
                    for (std::size_t r = 0; r < E; ++r) At(ext, r, c) = scoreMatrix(src(r), src(c));
                TMatrix extInfo = Zeros(E, 5);
                for (std::size_t r = 0; r < E; ++r)
                    for (std::size_t c = 0; c < 5; ++c) At(extInfo, r, c) = posInfo(src(r), c);
                // The negative scores are extended in the same order, samples first and standards
                // after, so that all the lists passed on line up.
                for (std::size_t q = 0; q < Q; ++q) negScore.push_back(negScore[match[q]]);
                TVar piA, exA, nsA, thA2, reA2, kA, qA, gA, ssA, posA, rInfo, rSet, rStatus, rErr;
                piA = NewMatrix(E, 5, extInfo.V);
                exA = NewMatrix(E, E, ext.V);
                nsA = NewRow(negScore);
                thA2 = mlfScalar(threshold);
                reA2 = mlfScalar(resolution);
                kA = mlfScalar(static_cast<double>(K));
                qA = mlfScalar(static_cast<double>(Q));
                gA = mxDuplicateArray(Input(Entry, in, 5));
                ssA = NewMatrix(stdSet.M, stdSet.N, stdSet.V);
                posA = NewRow(pos);
                {
                    mxArray *a = nullptr, *b = nullptr, *c = nullptr;
                    rInfo = mlfExtractScanningStdResults(&a, &b, &c, piA, exA, nsA, thA2, reA2, kA, qA, gA, ssA, names, posA);
                    rSet = a;
                    rStatus = b;
                    rErr = c;
                }
                posInfo = Clustering::Of(rInfo);
                stdSet = Clustering::Of(rSet);
                // The step's message may report a failure, yet ended stays false: the tables the
                // step returned are still used, with their group columns cleared in that case.
                errMsg = mxDuplicateArray(rErr);
                // Mapping onto the standards can dissolve or merge groups, so the first count is
                // taken again. It covers the samples alone, as the rows after K belong to the
                // standards. The other two counts stay as they were.
                std::set<double> groups;
                for (std::size_t i = 0; i < K; ++i)
                    if (posInfo(i, 0) > 0) groups.insert(posInfo(i, 0));
                nGroups[0] = static_cast<double>(groups.size());
            } else {
                TScanTable info = Table(posInfo), set = Table(stdSet);
                bool variantGroups = false;
                for (std::size_t i = 0; i < K; ++i)
                    if (info(i, 0) > 1) variantGroups = true;
                // With the main group alone there is nothing to order or exchange. Otherwise the
                // sub-groups are put in order of size before the largest is weighed against the
                // main group.
                if (variantGroups) {
                    OrderVariantsBySize(info, K, set);
                    ExchangeWithLargerSubGroup(info, K, set, Table(scoreMatrix), resolution);
                }
                posInfo = TMatrix{info.M, info.N, info.V};
                stdSet = TMatrix{set.M, set.N, set.V};
            }
        }
        // Result rows, five columns; the run time's matrix grows to the highest position written.
        std::size_t rows = 0;
        for (const TVec* v : {&pos, &negs, &weakPos})
            for (double p : *v) rows = std::max(rows, static_cast<std::size_t>(p));
        // Rows follow plate positions from here on, not the order of the positive curves.
        // Positions 1 and 4 positive, 2 negative and 3 weak give four rows, with rows 1 and 4
        // filled from posInfo.
        TMatrix info = Zeros(rows, 5);
        for (std::size_t k = 0; k < K; ++k)
            for (std::size_t c = 0; c < 5 && c < posInfo.N; ++c) At(info, static_cast<std::size_t>(pos[k]) - 1, c) = posInfo(k, c);
        // Curves that took no part carry their code in all three group columns, -3 for negative
        // and -2 for weak positive, so they differ from the 0 of a positive curve left ungrouped.
        for (const auto& [list, code] : {std::pair{&negs, -3.0}, std::pair{&weakPos, -2.0}})
            for (double p : *list) {
                const std::size_t r = static_cast<std::size_t>(p) - 1;
                At(info, r, 0) = At(info, r, 1) = At(info, r, 2) = code;
                At(info, r, 3) = At(info, r, 4) = 1;
            }
        sampleInfoA = rows ? NewMatrix(rows, 5, info.V) : mclCreateEmptyArray();
        nGroupsA = NewRow(nGroups);
        stdSetA = MatrixOrEmpty(stdSet);
    });
    // After a failure the holders may be unset or filled in part, so all three results are
    // replaced by empty ones. The message is left alone, as it is what tells the caller why.
    if (!ok) {
        sampleInfoA = mclCreateEmptyArray();
        nGroupsA = NewRow({0, 0, 0});
        stdSetA = mclCreateEmptyArray();
    } else if (ended) {
        sampleInfoA = mclCreateEmptyArray();
        nGroupsA = NewRow({0, 0, 0});
        stdSetA = mclCreateEmptyArray();
    }
    Move(out[0], sampleInfoA);
    Move(out[1], nGroupsA);
    Move(out[2], stdSetA);
    Move(out[3], errMsg);
}

} // namespace

} // namespace ScanCore::MeltEntries::ScanningSteps

using namespace ScanCore::MeltEntries::ScanningSteps;

TN_CALIB_EXPORT mxArray* mlfGroupScanningCurves(mxArray** PositionScoreMatrix, mxArray** NegScore, mxArray** StdSet,
                                                mxArray* Temps, mxArray* Flors, mxArray* TRange, mxArray* TShift,
                                                mxArray* ScoreThreshold, mxArray* ResThreshold, mxArray* MinGroups,
                                                mxArray* MaxGroups, mxArray* ScoreFactor) {
    // The first output is the return value, so this list starts with the second one and has to
    // follow the order of GroupingOut after SFlors.
    mxArray** outs[3] = {PositionScoreMatrix, NegScore, StdSet};
    mxArray* ins[9] = {Temps, Flors, TRange, TShift, ScoreThreshold, ResThreshold, MinGroups, MaxGroups, ScoreFactor};
    return ArrayEntry(Grouping, outs, ins);
}
TN_CALIB_EXPORT void mlxGroupScanningCurves(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Grouping, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfExtractScanningStdResults(mxArray** StdSet, mxArray** Status, mxArray** ErrMsg,
                                                      mxArray* PosSampleInfo, mxArray* ScoreMatrix, mxArray* NegScore,
                                                      mxArray* Threshold, mxArray* Resolution, mxArray* K, mxArray* Q,
                                                      mxArray* StdGroups, mxArray* StdSetIn, mxArray* StdNames,
                                                      mxArray* Pos) {
    mxArray** outs[3] = {StdSet, Status, ErrMsg};
    // StdSet is both input and output of this step. The incoming table is a separate argument
    // here, and the new one leaves through the StdSet pointer.
    mxArray* ins[11] = {PosSampleInfo, ScoreMatrix, NegScore, Threshold, Resolution, K, Q, StdGroups, StdSetIn, StdNames, Pos};
    return ArrayEntry(StdResults, outs, ins);
}
TN_CALIB_EXPORT void mlxExtractScanningStdResults(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(StdResults, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfScanning_Interface(mxArray** NGroups, mxArray** StdSet, mxArray** ErrMsg, mxArray* Temps,
                                               mxArray* FlorsIn, mxArray* Call, mxArray* StdTemps, mxArray* StdFlors,
                                               mxArray* StdGroups, mxArray* StdNames, mxArray* TempRange,
                                               mxArray* Sensitivity, mxArray* Threshold, mxArray* Resolution,
                                               mxArray* PlusMinusSensitivity, mxArray* ScoreFactorIn,
                                               mxArray* MaxPossibleSamples, mxArray* DebugFileName) {
    // SampleInfo is the return value; these three follow in the order of EntryOut.
    mxArray** outs[3] = {NGroups, StdSet, ErrMsg};
    mxArray* ins[15] = {Temps,      FlorsIn,     Call,      StdTemps,    StdFlors,   StdGroups,
                        StdNames,   TempRange,   Sensitivity, Threshold, Resolution, PlusMinusSensitivity,
                        ScoreFactorIn, MaxPossibleSamples, DebugFileName};
    return ArrayEntry(Entry, outs, ins);
}
TN_CALIB_EXPORT void mlxScanning_Interface(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Entry, nlhs, plhs, nrhs, prhs);
}
