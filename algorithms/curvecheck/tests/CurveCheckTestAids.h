#pragma once
// Test aids of the curve checks: a check library loaded by file name and called through its driver's C entry, its
// findings as plain values, and public curve tables (tab-separated; the first columns that are not wells skipped).

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace CurveCheckTestAids {

using TDriver = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*);
using TSample = mxArray* (*)(mxArray**, mxArray*, mxArray*);
using TMlx = void (*)(int, mxArray**, int, mxArray**);

inline mxArray* Matrix(mwSize m, mwSize n, const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
inline mxArray* Column(const std::vector<double>& v) { return Matrix(v.size(), 1, v); }
inline std::vector<double> Values(const mxArray* a) {
    if (!a || !mxIsDouble(a) || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}
inline std::string Text(const mxArray* a) {
    if (!a || !mxIsChar(a)) return "(not text)";
    char* t = mxArrayToString(a);
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}

struct TFindings {
    std::vector<double> Index, Codes;
    std::vector<std::string> Texts;
    std::vector<mwSize> IndexDims, CodeDims, TextDims;
    bool TextsAreCell = false;
};

inline std::vector<mwSize> DimsOf(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}

// The driver's three outputs, destroyed after reading.
inline TFindings Findings(mxArray* idx, mxArray* codes, mxArray* texts) {
    TFindings f;
    f.Index = Values(idx);
    f.Codes = Values(codes);
    f.IndexDims = DimsOf(idx);
    f.CodeDims = DimsOf(codes);
    f.TextDims = DimsOf(texts);
    f.TextsAreCell = mxIsCell(texts);
    for (mwSize k = 0; f.TextsAreCell && k < mxGetNumberOfElements(texts); ++k)
        f.Texts.push_back(Text(mxGetCell(texts, k)));
    mxDestroyArray(idx);
    mxDestroyArray(codes);
    mxDestroyArray(texts);
    return f;
}

// A table of curves: the readings' column (first column) repeated per well, the wells' values.
struct TCurveTable {
    std::vector<double> Readings;
    std::vector<std::vector<double>> Wells;
};

inline TCurveTable ReadCurveTable(const std::string& file) {
    TCurveTable t;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> head;
    {
        std::stringstream s(line);
        std::string cell;
        while (std::getline(s, cell, '\t')) head.push_back(cell);
    }
    // Index columns before the readings' column ("X", "Well.Cycles") hold no well: the readings are the last
    // column before the first well name.
    std::size_t first = 0;
    while (first < head.size() && !(head[first].size() >= 2 && head[first][0] >= 'A' && head[first][0] <= 'H' &&
                                    head[first][1] >= '0' && head[first][1] <= '9'))
        ++first;
    const std::size_t readingsColumn = first == 0 ? 0 : first - 1;
    t.Wells.resize(head.size() - first);
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::stringstream s(line);
        std::string cell;
        std::vector<double> row;
        while (std::getline(s, cell, '\t')) row.push_back(std::strtod(cell.c_str(), nullptr));
        if (row.size() < head.size()) continue;
        t.Readings.push_back(row[readingsColumn]);
        for (std::size_t w = first; w < head.size(); ++w) t.Wells[w - first].push_back(row[w]);
    }
    return t;
}

// Readings (repeated per curve) and fluorescence of a table as two M x S matrices.
inline void ToMatrices(const TCurveTable& t, mxArray*& readings, mxArray*& fluor) {
    const mwSize m = t.Readings.size(), s = t.Wells.size();
    std::vector<double> r, f;
    for (mwSize j = 0; j < s; ++j) {
        r.insert(r.end(), t.Readings.begin(), t.Readings.end());
        f.insert(f.end(), t.Wells[j].begin(), t.Wells[j].end());
    }
    readings = Matrix(m, s, r);
    fluor = Matrix(m, s, f);
}


// What a check's suite calls: its library and the C entries of its driver and per-curve routine.
struct TCheckNames {
    const char* Library;
    const char* Driver;
    const char* Sample;
};

// The fixture of a check's suite: the library loaded once per suite; per test the run time's own context, the
// texts the library reports collected in Reported, and no array left alive afterwards.
template <const TCheckNames& Names>
class TCurveCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>(Names.Library); }
    static void TearDownTestSuite() { Lib.reset(); }
    void SetUp() override {
        Live = mclLiveArrayCount();
        Old = mlfGetErrorHandler();
        Reported.clear();
        mlfSetErrorHandler(Capture);
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        mlfRestorePreviousContext(0, 0);
        mlfSetErrorHandler(Old);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    // The driver over every column.
    static TFindings Run(mxArray* readings, mxArray* fluor) {
        mxArray *codes = nullptr, *texts = nullptr;
        mxArray* idx = Lib->Get<TDriver>(Names.Driver)(&codes, &texts, readings, fluor);
        return Findings(idx, codes, texts);
    }
    // One curve through the per-curve routine: its code and text.
    static std::pair<double, std::string> One(const std::vector<double>& readings, const std::vector<double>& fluors) {
        mxArray* msg = nullptr;
        mxArray* code = Lib->Get<TSample>(Names.Sample)(&msg, Column(readings), Column(fluors));
        std::pair<double, std::string> r{mxGetScalar(code), Text(msg)};
        mxDestroyArray(code);
        mxDestroyArray(msg);
        return r;
    }
    // The driver over curves side by side (readings and fluorescence each of one length) lists what the per-curve
    // routine gives for each curve alone, in curve order.
    static void ExpectDriverAsPerCurve(const std::vector<std::vector<double>>& readings,
                                       const std::vector<std::vector<double>>& fluors, const std::string& what) {
        ASSERT_EQ(readings.size(), fluors.size()) << what;
        std::vector<double> r, f;
        for (std::size_t j = 0; j < readings.size(); ++j) {
            r.insert(r.end(), readings[j].begin(), readings[j].end());
            f.insert(f.end(), fluors[j].begin(), fluors[j].end());
        }
        const mwSize s = readings.size();
        const TFindings found = Run(Matrix(s ? readings[0].size() : 0, s, r), Matrix(s ? fluors[0].size() : 0, s, f));
        std::vector<double> index, codes;
        std::vector<std::string> texts;
        for (std::size_t j = 0; j < s; ++j) {
            const auto one = One(readings[j], fluors[j]);
            if (one.first == 0) continue;
            index.push_back(static_cast<double>(j + 1));
            codes.push_back(one.first);
            texts.push_back(one.second);
        }
        EXPECT_EQ(found.Index, index) << what;
        EXPECT_EQ(found.Codes, codes) << what;
        EXPECT_EQ(found.Texts, texts) << what;
    }
    static void Capture(const char* text, int) { Reported.emplace_back(text); }

    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    static inline std::vector<std::string> Reported;
    long Live = 0;
    mlfErrorHandlerFcn Old = nullptr;
};

} // namespace CurveCheckTestAids
