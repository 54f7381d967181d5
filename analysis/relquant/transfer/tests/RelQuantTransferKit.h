#pragma once
// What the older relative-quantification model's tests share: the framework with the schema and the
// experiment-model service, model objects made by class id and kept, streams written and read back through the
// XML object stream, and older streams written key by key.

#include "analysis/relquant/transfer/impZDRelQuantAnalysis.h"
#include "analysis/relquant/transfer/testsupport/OlderAnalysisWriter.h"
#include "analysis/relquant/transfer/testsupport/OlderGroupStandIn.h"
#include "foundation/base/objects/QblDataList.h"
#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impDUDuvModel.h"
#include "model/impDUDuvModelSvc.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace RelQuantTransferTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace RelQuantTransfer;
using namespace RelQuantModel;
using Rtl::Intf;
using TnTest::ErrorNoOf;
using RelQuantTransfer::TestSupport::OlderResult;
using RelQuantTransfer::TestSupport::OlderSide;
using RelQuantTransfer::TestSupport::TCycling;
using RelQuantTransfer::TestSupport::TStandInGroup;

inline TRQSampleTypeSet SetOf(std::initializer_list<TRQSampleType> types) {
    TRQSampleTypeSet s;
    for (TRQSampleType t : types) s.Include(t);
    return s;
}

// The names of the changes a model object announces.
struct TAnnounced {
    std::vector<std::string> Names;
    void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) { Names.push_back(name); }
    TModificationEvent Handler() { return TModificationEvent::Bind<&TAnnounced::Handle>(this); }
};

inline Intf<IIntegerList> Positions(std::initializer_list<std::int32_t> positions) {
    Intf<IIntegerList> list(static_cast<IIntegerList*>(Rtl::New<TIntegerList>()));
    for (std::int32_t p : positions) list->AddInteger(p);
    return list;
}

// The numbers of every row of that kind in tests/data/RelQuantTransferCases.txt (written by the Octave script).
inline std::vector<std::vector<double>> CaseRows(const std::string& kind) {
    std::vector<std::vector<double>> rows;
    std::ifstream in(TnTest::DataPath(__FILE__, "RelQuantTransferCases.txt"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        std::string first;
        row >> first;
        if (first != kind) continue;
        rows.emplace_back();
        for (double v = 0; row >> v;) rows.back().push_back(v);
    }
    return rows;
}

template <class T>
T* ObjectOf(const Intf<IEMRoot>& root) {
    return root ? dynamic_cast<T*>(root->GetObject()) : nullptr;
}

class RelQuantTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        LoadMoreServices();
        Framework.Manager->AfterLoad();
    }
    void TearDown() override {
        Keep.clear();
        Service = nullptr;
    }
    // The services a fixture needs beyond the model's, loaded before the framework's AfterLoad.
    virtual void LoadMoreServices() {}
    Intf<IEMRoot> Make(const std::string& classId, const std::string& name = "") {
        Intf<IEMRoot> root = Service->CreateObject(classId, nullptr, name);
        Keep.push_back(root);
        return root;
    }
    static std::string Xml(Rtl::IInterface* obj) { return uZDXML::ObjectToXMLString(obj, false, true, false, 0); }
    // Reads the text into a new object of the stream's class.
    Intf<IEMRoot> Read(const std::string& xml) {
        Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true));
        Keep.push_back(root);
        return root;
    }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Keep;
};

} // namespace RelQuantTransferTests
