#pragma once
// What the fit-points tests share: the framework with the matrix bridge, curves as data sets, the figures the Octave scripts of tests/data wrote, and
// the relative comparison with them.

#include "analysis/quantification/fitpoints/uTN3QuantAnalysis.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace FitPointsTests {

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace FitPointsModel;
using Rtl::Intf;

// The error number of what the call raises (an ENelkoException), 0 for none, -1 for another exception.
inline std::int64_t ErrorNoOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ENelkoException& e) {
        return e.ErrorNo();
    } catch (...) {
        return -1;
    }
    return 0;
}

using TCurves = std::vector<std::vector<double>>;

// One pair per curve, x = 1, 2, ...
inline Intf<ItcDataSet> DataSet(const TCurves& curves, double firstX = 1) {
    Intf<ItcDataSet> set = CotcDataSet::CreateInstance();
    for (const auto& y : curves) {
        std::vector<double> x(y.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = firstX + static_cast<double>(i);
        set->AppendArray(x, y);
    }
    return set;
}

inline std::vector<double> Ys(const Intf<ItcDataSet>& set, std::int32_t s) {
    Intf<ItcVecFloatPair> pair;
    set->GetItem(s, pair);
    Intf<ItcVecFloat> y;
    pair->GetY(y);
    TtcDoubleArray a;
    y->GetData(a);
    return {a.begin(), a.end()};
}

// The figures an Octave script wrote: one line per key, its values after it.
inline std::map<std::string, std::vector<std::vector<double>>> ReadFixture(const std::string& name) {
    std::ifstream in(std::string(FITPOINTS_TEST_DATA) + "/" + name);
    std::map<std::string, std::vector<std::vector<double>>> result;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::vector<double> values;
        for (double v; words >> v;)
            values.push_back(v);
        result[key].push_back(values);
    }
    return result;
}

inline void ExpectRelative(double actual, double expected, double tolerance = 1e-12) {
    EXPECT_LE(std::fabs(actual - expected), tolerance * std::max(std::fabs(expected), 1e-300))
        << actual << " vs " << expected;
}

// The framework with the matrix bridge package, over which the standard lines run on the fit library.
class FitLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
    }
    void TearDown() override {
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
};

} // namespace FitPointsTests
