#pragma once
// What the quantification model's tests share: the framework with the schema and the experiment-model service,
// the quantification properties registered, model objects made by class id and kept, standard-curve sample sources
// in a model list, and the enumeration of an exception's number.

#include "analysis/quantification/quant/impBaseQuantAnalysis.h"
#include "analysis/quantification/quant/impStdCurve.h"
#include "analysis/quantification/quant/impStdCurveSampleSource.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impDUDuvModel.h"
#include "model/impDUDuvModelSvc.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QuantTests {

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace QuantModel;
using Rtl::Intf;

template <class T>
T* ObjectOf(const Intf<IEMRoot>& root) {
    return root ? dynamic_cast<T*>(root->GetObject()) : nullptr;
}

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

// One standard of a source list: call, concentration, Cp, target, inclusion and whether it is a standard.
struct TSource {
    double Concentration;
    double Cp;
    TPCRDetectorCall Call = pdcPositive;
    bool Included = true;
    bool Standard = true;
    std::string Target = {};
};

class QuantModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    void TearDown() override {
        Keep.clear();
        Service = nullptr;
    }
    Intf<IEMRoot> Make(const std::string& classId, const std::string& name = "") {
        Intf<IEMRoot> root = Service->CreateObject(classId, nullptr, name);
        Keep.push_back(root);
        return root;
    }
    TStdCurve* NewCurve() { return ObjectOf<TStdCurve>(Make("StdCurve")); }
    // A model list of standard-curve sample sources, positions 0, 1, ... named S0, S1, ...
    Intf<IEMList> Sources(const std::vector<TSource>& items) {
        Intf<IEMList> list = Rtl::As<IEMList>(Make("EMList"));
        std::int32_t i = 0;
        for (const TSource& s : items) {
            auto* item = Rtl::New<TStdCurveSampleSource>(s.Call, s.Concentration, s.Cp, s.Target, "S" + std::to_string(i),
                                                         "A" + std::to_string(i + 1), i, s.Included, s.Standard);
            list->Add(item->AsEMRoot(), false);
            ++i;
        }
        return list;
    }
    static Rtl::TPersistent* PersistentOf(const Intf<IEMList>& list) {
        return dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(list)->GetObject());
    }
    // A curve assigned from the sources.
    TStdCurve* CurveOf(const std::vector<TSource>& items, TStdCurveMethod method = scmLinear) {
        TStdCurve* curve = NewCurve();
        curve->SetMethod(method);
        curve->Assign(PersistentOf(Sources(items)));
        return curve;
    }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Keep;
};

} // namespace QuantTests
