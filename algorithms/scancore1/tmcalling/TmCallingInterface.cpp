// TmCalling_Interface: melt-peak calling of a whole melt run. Samples the signal-to-noise check finds too
// noisy become negative; the others are grouped by curve similarity; each group's standard is analysed in
// full and every member refitted around the standard's Tm values; samples without a group (or whose refit
// found nothing, or whose group's standard has no signal or could not be analysed) are analysed alone; a
// sample left without a peak is called negative. A sample whose own analysis fails has no peak and the run
// goes on: the error text names it. So does a sample whose curve holds values that are not numbers: it is
// negative and takes no part in what the plate's samples decide together.

#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"
#include "algorithms/scancore1/tmcalling/TmHelpers.h"
#include "algorithms/common/PlateWorkers.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

extern "C" {
mxArray* mlfMeltAnalysisParams(mxArray* Temps, mxArray* method, mxArray* Chemistry, mxArray* GenotypeFlag);
mxArray* mlfAdjustMelts(mxArray** dFluors, mxArray** Weight, mxArray* Temps, mxArray* FluorsIn, mxArray* dFluorsIn,
                        mxArray* Grouped, mxArray* Chemistry);
mxArray* mlfMeltCurveAnalysis(mxArray** ResampledData, mxArray** Results, mxArray** WeightedNorm,
                              mxArray** WarningFlags, mxArray** Tm, mxArray** Width, mxArray** Area, mxArray** ErrMsg,
                              mxArray* Temps, mxArray* Fluors, mxArray* dFluors, mxArray* NoiseVal, mxArray* Weight,
                              mxArray* Chemistry, mxArray* Parameter, mxArray* StdFlag, mxArray* dFluorsIn);
mxArray* mlfMeltCurveJiggle(mxArray** ResampledData, mxArray** Results, mxArray** WarningFlags, mxArray** ErrMsg,
                            mxArray* Temps, mxArray* Fluors, mxArray* dFluors, mxArray* Weight, mxArray* TmValues,
                            mxArray* NumMeltsIn, mxArray* Noise, mxArray* Parameter, mxArray* FitThreshold,
                            mxArray* TmSpec, mxArray* WidthSpec, mxArray* AreaSpec, mxArray* dFluorsIn);
mxArray* mlfTmGrouping(mxArray** NGroups, mxArray** StdSet, mxArray** ErrMsg, mxArray* Temps, mxArray* FlorsIn,
                       mxArray* NoiseIn, mxArray* Call, mxArray* TempRange, mxArray* ScoreFactorIn);
}

namespace ScanCore::Tm::Entry {

void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"Temps", "FluorsIn", "dFluorsIn", "Noise", "Call", "MaxPeaks", "Chemistry", "MaxPossibleSamples",
                               "DebugFileName"};
const char* const OutNames[] = {"Results", "NumMelts", "CallOut", "ErrMsg"};
const TRoutine Routine{LibraryName, "TmCalling_Interface", 1, 9, 4, OutNames, Body, InNames};

// The routine's variables that the debug save names besides its inputs (saved empty: none is set yet).
const char* const Unset[] = {"CallOut", "ErrMsg", "Fluors", "NGroups", "NewCall", "NonNegs", "NotGrouped", "NumMelts",
                             "Parameter", "RealStd", "Results", "SampleInfo", "StdFluors", "StdNoise", "StdPeaks",
                             "StdSet", "StdWeight", "TempRange", "Weight", "dFluors"};

std::string Text(mxArray* a) {
    if (!a || !mxIsChar(a)) return {};
    char* s = mxArrayToString(a);
    std::string v = s ? s : "";
    mxFree(s);
    return v;
}

// The text of a sample's failed analysis or refit, naming the sample: "Sample k: " before the run time's
// message (after the code line), then the other samples that failed, in ascending order.
std::string SampleFailure(const std::string& text, std::size_t sample, std::vector<std::size_t> others) {
    std::sort(others.begin(), others.end());
    const std::size_t at = text.find("\r\n");
    const std::size_t cut = at == std::string::npos ? 0 : at + 2;
    std::string named =
        text.substr(0, cut) + "Sample " + std::to_string(sample + 1) + ": " + text.substr(cut);
    if (!others.empty()) {
        named += others.size() == 1 ? " Sample " : " Samples ";
        for (std::size_t i = 0; i < others.size(); ++i)
            named += (i == 0 ? "" : ", ") + std::to_string(others[i] + 1);
        named += " failed as well.";
    }
    return named;
}

// A text that is no sample's own: the minimiser cannot be reached, so no sample can be fitted.
bool StopsTheRun(const std::string& text) {
    return text.rfind("Error 6156: ", 0) == 0;
}

mxArray* Columns(const double* m, std::size_t rows, const std::vector<std::size_t>& cols) {
    if (cols.size() == 1) // one column: made straight from its values
        return mclCreateDoubleMatrixFrom(rows, 1, rows != 0 ? m + rows * cols[0] : nullptr);
    TVec v;
    v.reserve(rows * cols.size());
    for (std::size_t c : cols) v.insert(v.end(), m + rows * c, m + rows * (c + 1));
    return NewMatrix(rows, cols.size(), v);
}

mxArray* Columns(const TVec& m, std::size_t rows, const std::vector<std::size_t>& cols) {
    return Columns(m.data(), rows, cols);
}

// The same columns' values, without an array around them.
TVec ColumnValues(const TVec& m, std::size_t rows, const std::vector<std::size_t>& cols) {
    TVec v;
    v.reserve(rows * cols.size());
    for (std::size_t c : cols) v.insert(v.end(), m.data() + rows * c, m.data() + rows * (c + 1));
    return v;
}

void Body(int, mxArray** out, mxArray* const* in) {
    mlfWarningState("off");
    TVar errMsg, results, numMeltsA, callOutA;
    errMsg = mxCreateString("");
    bool stopped = false; // an error no sample owns: its text is the entry's
    // Samples whose own analysis or refit failed, in order, with the first one's text.
    std::vector<std::size_t> failed;
    std::string failure;
    const bool ok = RunProtected("Error 6150: ", "Matlab Error occured in Tm Calling", errMsg, [&] {
        mxArray* debugName = in[8];
        if (debugName && !mxIsEmpty(debugName)) {
            std::vector<TNamed> vars;
            for (int k = 0; k < 9; ++k) vars.push_back({InNames[k], in[k]});
            for (const char* n : Unset) vars.push_back({n, nullptr});
            SaveVariables(Text(debugName).c_str(), vars);
        }
        mxArray* tempsA = Input(Routine, in, 0);
        mxArray* fluorsIn = Input(Routine, in, 1);
        mxArray* dFluorsIn = Input(Routine, in, 2);
        mxArray* noiseA = Input(Routine, in, 3);
        mxArray* callA = Input(Routine, in, 4);
        mxArray* maxPeaks = Input(Routine, in, 5);
        mxArray* chemistryIn = Input(Routine, in, 6);
        const std::size_t M = mxGetM(fluorsIn), S = mxGetN(fluorsIn);
        TVec fluors = Doubles(fluorsIn), dFluors = Doubles(dFluorsIn);
        const TVec temps = Doubles(tempsA), noise = Doubles(noiseA);
        if (dFluors.size() != fluors.size()) mlfError("Index exceeds matrix dimensions (dFluorsIn does not match FluorsIn).");
        // The inputs as they came (the working curves above change group by group): read in place when they
        // are double matrices, else kept converted.
        const bool fluorsInPlace = mxIsDouble(fluorsIn) && mxGetNumberOfDimensions(fluorsIn) == 2,
                   dFluorsInPlace = mxIsDouble(dFluorsIn) && mxGetNumberOfDimensions(dFluorsIn) == 2;
        const TVec fluorsInCopy = fluorsInPlace ? TVec() : fluors, dFluorsInCopy = dFluorsInPlace ? TVec() : dFluors;
        const double* fluorsInV = fluorsInPlace ? mxGetPr(fluorsIn) : fluorsInCopy.data();
        const double* dFluorsInV = dFluorsInPlace ? mxGetPr(dFluorsIn) : dFluorsInCopy.data();
        // The whole plate as an M x S matrix for the routines that read every curve: the input itself when it is
        // one.
        const auto plate = [&](mxArray* input, bool inPlace, const TVec& values) {
            return inPlace ? input : NewMatrix(M, S, values);
        };
        errMsg = mxCreateString("");
        TVec numMelts(S, 0.0);
        {
            const mwSize dims[3] = {5, 6, S};
            results = mxCreateNumericArray(S == 1 ? 2 : 3, dims, mxDOUBLE_CLASS, mxREAL);
        }
        TVec call = Doubles(callA);
        TVar chemistry;
        chemistry = mxDuplicateArray(chemistryIn);
        {
            std::string c = Text(chemistryIn);
            for (auto& ch : c) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
            if (mxIsChar(chemistryIn) && mxGetM(chemistryIn) <= 1 && c == "simple") chemistry = mxCreateString("Normal");
        }
        // Calls without curves would come back as they went in, every one of them positive: a plate whose melt
        // data could not be smoothed is no plate of positives.
        if (call.size() > S)
            mlfError(S == 0 ? "There are no melt curves to call: the melt data gave none."
                            : ("There are melt curves of " + std::to_string(S) + " samples for the calls of " +
                               std::to_string(call.size()) + " samples.")
                                  .c_str());
        // A sample whose curve, derivative or noise holds a value that is not a finite number cannot be analysed:
        // it is negative and takes no part in the steps that look at the whole plate (so that every other sample
        // comes out as it would without it). The error text names it, unless its curve is NaN throughout: a well
        // without readings has no melt, and is no fault.
        std::vector<std::size_t> usableCols, unusable, broken;
        for (std::size_t s = 0; s < S; ++s) {
            bool finite = s >= noise.size() || std::isfinite(noise[s]), none = true;
            for (std::size_t r = 0; r < M; ++r) {
                finite = finite && std::isfinite(fluorsInV[r + M * s]) && std::isfinite(dFluorsInV[r + M * s]);
                none = none && std::isnan(fluorsInV[r + M * s]);
            }
            (finite ? usableCols : unusable).push_back(s);
            if (!finite && !none) broken.push_back(s);
        }
        for (std::size_t s : unusable)
            if (s < call.size()) call[s] = 1;
        // The plate of the samples that can be analysed (the input itself when that is every sample).
        TVar usableF, usableD;
        if (!unusable.empty()) {
            usableF = Columns(fluorsInV, M, usableCols);
            usableD = Columns(dFluorsInV, M, usableCols);
        }
        if (!usableCols.empty()) {
            const bool all = unusable.empty();
            TVec newCall, usableNoise;
            for (std::size_t i = 0; i < call.size(); ++i) {
                if (!all && !std::binary_search(usableCols.begin(), usableCols.end(), i)) continue;
                newCall.push_back(call[i] == 1 ? -1 : call[i] == 0 ? 1 : call[i] == 2 ? 0 : call[i]);
                if (i < noise.size()) usableNoise.push_back(noise[i]);
            }
            TVar filtered;
            // The noise values as a column, one per sample, whatever shape they came in.
            Call("SNRNegativeFilter", {&filtered},
                 {all ? fluorsIn : usableF.A, NewColumn(all ? noise : usableNoise), NewColumn(newCall)});
            const TVec f = Doubles(filtered);
            for (std::size_t j = 0; j < f.size(); ++j) {
                const std::size_t i = all ? j : j < usableCols.size() ? usableCols[j] : S + j - usableCols.size();
                if (i < call.size()) call[i] = f[j] == 0 ? 2 : f[j] == 1 ? 0 : f[j] == -1 ? 1 : f[j];
            }
        }
        std::vector<std::size_t> nonNegs;
        for (std::size_t s = 0; s < S; ++s)
            if (At(call, static_cast<double>(s + 1)) != 1) nonNegs.push_back(s);
        if (!nonNegs.empty()) {
            TVec sampleInfo(S * 3, 0.0), stdSet;
            {
                TVar info, failText;
                mxArray *nGroups = nullptr, *stds = nullptr, *groupMsg = nullptr; // temporaries of this context
                const bool grouped = RunProtected("", "", failText, [&] {
                    if (temps.size() < 2 || temps.size() != M) mlfError("Index exceeds matrix dimensions.");
                    const double dT = temps[1] - temps[0];
                    TVar low, high;
                    const bool all = unusable.empty();
                    Call("TempOffsetLow2", {&low, nullptr, nullptr}, {tempsA, all ? plate(fluorsIn, fluorsInPlace, fluors) : usableF.A, all ? plate(dFluorsIn, dFluorsInPlace, dFluors) : usableD.A, mlfScalar(0)});
                    Call("TempOffsetHigh2", {&high, nullptr, nullptr}, {tempsA, all ? plate(fluorsIn, fluorsInPlace, fluors) : usableF.A, all ? plate(dFluorsIn, dFluorsInPlace, dFluors) : usableD.A, mlfScalar(0)});
                    TVec range = {Num(low) + temps[0], temps.back() - Num(high)};
                    const auto nearest = [&](double t) {
                        double k = 0, best = HUGE_VAL;
                        for (std::size_t i = 0; i < temps.size(); ++i)
                            if (std::fabs(temps[i] - t) < best) {
                                best = std::fabs(temps[i] - t);
                                k = static_cast<double>(i + 1);
                            }
                        if (k == 0) mlfError("Index exceeds matrix dimensions.");
                        return k;
                    };
                    const double md = static_cast<double>(temps.size());
                    range[0] = At(temps, std::max(std::ceil(1 / dT), nearest(range[0])) + 1);
                    range[1] = At(temps, std::min(std::floor(md - 1 / dT), nearest(range[1])) - 1);
                    info = mlfTmGrouping(&nGroups, &stds, &groupMsg, tempsA, plate(fluorsIn, fluorsInPlace, fluors), noiseA,
                                         NewRow(call), NewRow(range), mlfScalar(3));
                    errMsg = groupMsg;
                    sampleInfo = Doubles(info);
                    stdSet = Doubles(stds);
                });
                if (!grouped) {
                    sampleInfo.assign(S * 3, 0.0);
                    stdSet.clear();
                }
            }
            std::vector<std::size_t> stdCols;
            for (double s : stdSet) {
                (void)At(TVec(S, 0.0), s); // a standard is one of the samples
                stdCols.push_back(static_cast<std::size_t>(s) - 1);
            }
            TVec stdFluors = ColumnValues(fluors, M, stdCols), stdPeaks = ColumnValues(dFluors, M, stdCols);
            std::vector<std::size_t> realStd;
            for (std::size_t g = 0; g < stdCols.size(); ++g) {
                double s = 0;
                for (std::size_t r = 0; r < M; ++r) s += std::fabs(stdFluors[r + M * g]);
                if (s != 0) realStd.push_back(g);
            }
            TVar parameter;
            parameter = mlfMeltAnalysisParams(tempsA, maxPeaks, chemistry, mlfScalar(0));
            const auto setResults = [&](std::size_t k, mxArray* block, double n) {
                numMelts[k] = n;
                mlfSetPage(&results.A, static_cast<double>(k + 1), block);
            };
            // A text from sample k's analysis or refit: the sample keeps no peak (its page stays zero) and
            // the run goes on, unless the text is no sample's own. True when the run stops.
            const auto sampleFailed = [&](std::size_t k, mxArray* text) {
                const std::string t = Text(text);
                if (StopsTheRun(t)) {
                    stopped = true;
                    return true;
                }
                if (failed.empty()) failure = t;
                failed.push_back(k);
                errMsg = mxCreateString("");
                return false;
            };
            // The groups are independent of each other, and so are the curves analysed alone: their analyses run
            // on the plate's threads, each into its own places; what they found is then taken in the order a loop
            // through them would take it: a sample's own error leaves that sample without a peak, an error no
            // sample owns (or one raised) ends the run where that loop would have met it.
            struct TGroupRun {
                std::vector<std::size_t> Grouped;
                TVar StdWeight, Num, StdResults, FitThreshold, TmSpec, WidthSpec, AreaSpec, Msg;
                bool Ok = false; // analysed without error
            };
            struct TCurveRun {
                TVar Num, Res, Msg;
            };
            std::vector<TGroupRun> groupRuns(realStd.size());
            for (std::size_t q = 0; q < realStd.size(); ++q)
                for (std::size_t s = 0; s < S; ++s)
                    if (sampleInfo[s] == static_cast<double>(realStd[q] + 1)) groupRuns[q].Grouped.push_back(s);
            // Each group's curves prepared together and its standard analysed.
            const auto groupFailures = CalibFrame::RunTasks(realStd.size(), [&](std::size_t q) {
                const std::size_t g = realStd[q];
                TGroupRun& run = groupRuns[q];
                const std::vector<std::size_t>& grouped = run.Grouped;
                // The group's columns alone (numbered 1..n there): the preparation leaves every other column as it is.
                TVec groupedRow;
                for (std::size_t i = 0; i < grouped.size(); ++i) groupedRow.push_back(static_cast<double>(i + 1));
                TVar adjF, adjDV;
                mxArray *adjD = nullptr, *stdWeight = nullptr;
                adjF = mlfAdjustMelts(&adjD, &stdWeight, tempsA, Columns(fluors, M, grouped), Columns(dFluors, M, grouped),
                                      NewRow(groupedRow), chemistry);
                adjDV = adjD;
                run.StdWeight = stdWeight;
                {
                    const double* af = mxGetPr(adjF);
                    const double* ad = mxGetPr(adjDV);
                    for (std::size_t i = 0; i < grouped.size(); ++i)
                        for (std::size_t r = 0; r < M; ++r) {
                            fluors[r + M * grouped[i]] = af[r + M * i];
                            dFluors[r + M * grouped[i]] = ad[r + M * i];
                        }
                }
                const std::size_t sc = stdCols[g];
                for (std::size_t r = 0; r < M; ++r) {
                    stdFluors[r + M * g] = fluors[r + M * sc];
                    stdPeaks[r + M * g] = dFluors[r + M * sc];
                }
                mxArray *stdResults = nullptr, *fitThreshold = nullptr, *tmSpec = nullptr, *widthSpec = nullptr,
                        *areaSpec = nullptr, *msg = nullptr;
                run.Num = mlfMeltCurveAnalysis(nullptr, &stdResults, &fitThreshold, nullptr, &tmSpec, &widthSpec, &areaSpec, &msg, tempsA, Columns(stdFluors, M, {g}), Columns(stdPeaks, M, {g}),
                                               mlfScalar(At(noise, static_cast<double>(sc + 1))), run.StdWeight, chemistry,
                                               parameter, mlfScalar(1), Columns(dFluorsInV, M, {sc}));
                run.StdResults = stdResults;
                run.FitThreshold = fitThreshold;
                run.TmSpec = tmSpec;
                run.WidthSpec = widthSpec;
                run.AreaSpec = areaSpec;
                run.Msg = msg;
                run.Ok = mxIsEmpty(run.Msg);
            });
            // Every member refitted around its standard's Tm values.
            std::vector<std::pair<std::size_t, std::size_t>> members; // group run, member
            std::vector<std::size_t> firstMember(realStd.size() + 1, 0);
            for (std::size_t q = 0; q < realStd.size(); ++q) {
                firstMember[q] = members.size();
                for (std::size_t j = 0; j < groupRuns[q].Grouped.size(); ++j) members.push_back({q, j});
            }
            firstMember[realStd.size()] = members.size();
            std::vector<TCurveRun> memberRuns(members.size());
            const auto memberFailures = CalibFrame::RunTasks(members.size(), [&](std::size_t p) {
                const TGroupRun& run = groupRuns[members[p].first];
                if (groupFailures[members[p].first].Failed || !run.Ok) return; // no standard to refit around
                const std::size_t k = run.Grouped[members[p].second];
                const double stdNum = Num(run.Num);
                TVec stdTemps;
                const TVec sr = Doubles(run.StdResults);
                for (double c = 1; c <= stdNum; c += 1) stdTemps.push_back(At(sr, 1 + 5 * (c - 1)));
                mxArray *res = nullptr, *jmsg = nullptr;
                TCurveRun& out = memberRuns[p];
                out.Num = mlfMeltCurveJiggle(nullptr, &res, nullptr, &jmsg, tempsA, Columns(fluors, M, {k}),
                                             Columns(dFluors, M, {k}), run.StdWeight, NewRow(stdTemps), mlfScalar(stdNum),
                                             mlfScalar(At(noise, static_cast<double>(k + 1))), parameter, run.FitThreshold,
                                             run.TmSpec, run.WidthSpec, run.AreaSpec, Columns(dFluorsInV, M, {k}));
                out.Res = res;
                out.Msg = jmsg;
            });
            for (std::size_t q = 0; q < realStd.size(); ++q) {
                CalibFrame::RaiseFirst({groupFailures[q]});
                errMsg = mxDuplicateArray(groupRuns[q].Msg);
                if (!mxIsEmpty(errMsg)) {
                    const std::size_t sc = stdCols[realStd[q]];
                    if (sampleFailed(sc, errMsg)) return;
                    // The members are analysed alone, as when the standard has no signal; the standard is
                    // done (its members were not refitted: their runs above stopped before it).
                    for (std::size_t k : groupRuns[q].Grouped)
                        if (k != sc) sampleInfo[k] = 0;
                    sampleInfo[sc] = -1;
                    continue;
                }
                for (std::size_t p = firstMember[q]; p < firstMember[q + 1]; ++p) {
                    CalibFrame::RaiseFirst({memberFailures[p]});
                    const std::size_t k = groupRuns[q].Grouped[members[p].second];
                    errMsg = mxDuplicateArray(memberRuns[p].Msg);
                    if (!mxIsEmpty(errMsg)) {
                        if (sampleFailed(k, errMsg)) return;
                        sampleInfo[k] = -1;
                        continue;
                    }
                    if (Num(memberRuns[p].Num) == 0) sampleInfo[k] = 0;
                    setResults(k, memberRuns[p].Res, Num(memberRuns[p].Num));
                }
            }
            // Members of a group whose standard has no signal are analysed alone, like every ungrouped sample.
            for (std::size_t g = 0; g < stdCols.size(); ++g)
                if (std::find(realStd.begin(), realStd.end(), g) == realStd.end())
                    for (std::size_t s = 0; s < S; ++s)
                        if (sampleInfo[s] == static_cast<double>(g + 1)) sampleInfo[s] = 0;
            std::vector<std::size_t> alone;
            for (std::size_t k : nonNegs)
                if (sampleInfo[k] == 0) alone.push_back(k);
            std::vector<TCurveRun> aloneRuns(alone.size());
            const auto aloneFailures = CalibFrame::RunTasks(alone.size(), [&](std::size_t p) {
                const std::size_t k = alone[p];
                TVar adjF, adjDV, weightV;
                mxArray *adjD = nullptr, *weight = nullptr;
                adjF = mlfAdjustMelts(&adjD, &weight, tempsA, Columns(fluorsInV, M, {k}), Columns(dFluorsInV, M, {k}),
                                      mlfScalar(1), chemistry);
                adjDV = adjD;
                weightV = weight;
                const TVec af = Doubles(adjF), ad = Doubles(adjDV);
                for (std::size_t r = 0; r < M; ++r) {
                    fluors[r + M * k] = af[r];
                    dFluors[r + M * k] = ad[r];
                }
                mxArray *res = nullptr, *msg = nullptr;
                TCurveRun& out = aloneRuns[p];
                out.Num = mlfMeltCurveAnalysis(nullptr, &res, nullptr, nullptr, nullptr, nullptr, nullptr, &msg, tempsA,
                                               adjF, adjDV, mlfScalar(At(noise, static_cast<double>(k + 1))), weightV,
                                               chemistry, parameter, mlfScalar(0), Columns(dFluorsInV, M, {k}));
                out.Res = res;
                out.Msg = msg;
            });
            for (std::size_t p = 0; p < alone.size(); ++p) {
                CalibFrame::RaiseFirst({aloneFailures[p]});
                errMsg = mxDuplicateArray(aloneRuns[p].Msg);
                if (!mxIsEmpty(errMsg)) {
                    if (sampleFailed(alone[p], errMsg)) return;
                    continue;
                }
                setResults(alone[p], aloneRuns[p].Res, Num(aloneRuns[p].Num));
            }
        }
        for (std::size_t s = 0; s < S; ++s)
            if (numMelts[s] == 0) call[s] = 1;
        numMeltsA = NewRow(numMelts);
        callOutA = NewMatrix(1, call.size(), call);
        if (!broken.empty()) {
            if (failed.empty())
                failure = "Error 6154: Matlab Error occured in Tm Calling\r\nits melt curve holds readings that are "
                          "not numbers.";
            failed.insert(failed.end(), broken.begin(), broken.end());
        }
        if (!failed.empty())
            errMsg =
                mxCreateString(SampleFailure(failure, failed[0], {failed.begin() + 1, failed.end()}).c_str());
    });
    if (!ok || stopped) {
        results = mclCreateEmptyArray();
        numMeltsA = mclCreateEmptyArray();
        callOutA = mclCreateEmptyArray();
    }
    Move(out[0], results);
    Move(out[1], numMeltsA);
    Move(out[2], callOutA);
    Move(out[3], errMsg);
}

} // namespace ScanCore::Tm::Entry

using namespace ScanCore::Tm::Entry;

TN_CALIB_EXPORT mxArray* mlfTmCalling_Interface(mxArray** NumMelts, mxArray** CallOut, mxArray** ErrMsg, mxArray* Temps,
                                                mxArray* FluorsIn, mxArray* dFluorsIn, mxArray* Noise, mxArray* Call,
                                                mxArray* MaxPeaks, mxArray* Chemistry, mxArray* MaxPossibleSamples,
                                                mxArray* DebugFileName) {
    mxArray** outs[3] = {NumMelts, CallOut, ErrMsg};
    mxArray* ins[9] = {Temps, FluorsIn, dFluorsIn, Noise, Call, MaxPeaks, Chemistry, MaxPossibleSamples, DebugFileName};
    return ArrayEntry(Routine, outs, ins);
}

TN_CALIB_EXPORT void mlxTmCalling_Interface(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
