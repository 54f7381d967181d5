// The plate acquisition store: fluorescence of a point, logical acquisitions and the views built on them, the
// stream form of every class version, the backup record and its recovery, acquisition tables both ways and the
// import of older floating data.

#include "instrument/plate/impVKTAcquisitionStore.h"
#include "instrument/plate/impVKTRunIntake.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/uInstError.h"
#include "model/samples/impZDSample.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "persistence/uZDXML.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <fstream>
#include <sstream>

namespace PlateAcqStoreTests {

using namespace VKTModel::impVKTAcquisitionStore;
using BaseModel::ISamplePosList;
using BaseModel::TAcqCubeSet;
using Rtl::Intf;

// A stand-alone sample position for TPosList. The position number is 0-based, while the text form
// counts from 1: position 0 has the name "S0" and the position string "1".
class TPosItem : public Rtl::TInterfacedObject, public BaseModel::IEMSamplePosition {
    TN_CLASS(TPosItem, Rtl::TInterfacedObject, BaseModel::IEMSamplePosition)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TPosItem(std::int32_t p) : P(p) {}
    std::string GetName() override { return "S" + std::to_string(P); }
    std::string GetPosAsStr() override { return std::to_string(P + 1); }
    std::int32_t GetPosition() override { return P; }
    std::int32_t P;
};

// A sample position list backed by a plain vector, so that a test can hand the store any
// selection, including repeated, reordered or negative positions. Nothing is checked on
// construction; the list passes on what it was given.
class TPosList : public Rtl::TInterfacedObject, public ISamplePosList {
    TN_CLASS(TPosList, Rtl::TInterfacedObject, ISamplePosList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TPosList(std::vector<std::int32_t> p) : Positions(std::move(p)) {}
    Intf<BaseModel::IEMSamplePosition> GetPosItem(std::int32_t i) override {
        // Each call makes a new item, so two calls with the same index give different objects. The
        // at() call throws std::out_of_range for an index outside the list, and a negative index
        // becomes a huge size_t that is caught the same way.
        return Intf<BaseModel::IEMSamplePosition>(Rtl::New<TPosItem>(Positions.at(static_cast<std::size_t>(i))));
    }
    // The first match wins, so for the list {1, 1, 0} position 1 gives index 0. A position that is
    // not in the list gives -1.
    std::int32_t IndexOfPosition(std::int32_t position) override {
        for (std::size_t i = 0; i < Positions.size(); ++i)
            if (Positions[i] == position) return static_cast<std::int32_t>(i);
        return -1;
    }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Positions.size()); }
    std::vector<std::int32_t> Positions;
};

// The callers below pass Positions(...).get() straight into a store call. The list is a temporary
// that lives until the end of that full expression, so the raw pointer must not be kept in a
// variable for a later statement.
Intf<ISamplePosList> Positions(std::vector<std::int32_t> p) { return Intf<ISamplePosList>(Rtl::New<TPosList>(std::move(p))); }

// Gives a store with its sample and channel counts set. Tests that load a stream, a table or older
// data pass 0, 0, so that the counts they check afterwards must have come from the loaded data.
Intf<IVKTAcquisitionStore> NewStore(std::int32_t samples, std::int32_t channels) {
    Intf<IVKTAcquisitionStore> s(Rtl::New<TVKTAcquisitionStore>());
    s->Initialize(samples, channels);
    return s;
}

// Reaches the implementation object behind the interface, for methods such as CycleAcqVisit that
// are called on the class. The pointer adds no reference: the Intf passed in must stay alive while
// the result is used.
TVKTAcquisitionStore* Impl(const Intf<IVKTAcquisitionStore>& s) {
    return dynamic_cast<TVKTAcquisitionStore*>(Rtl::As<BaseRuntime::IVodRoot>(s)->GetObject());
}

// The cycle is handed to the store first and filled afterwards through the returned pointer.
// Acquisitions therefore reach the store by way of the cycle, without a further call on the store
// itself; the test of the grown cubes relies on this. The callers do not free the cycle.
BaseModel::TCycle* AddCycle(const Intf<IVKTAcquisitionStore>& s, std::uint32_t program, std::uint32_t segment,
                            std::uint32_t cycleNo) {
    auto* cycle = Rtl::New<BaseModel::TCycle>();
    cycle->ProgramNo = program;
    cycle->SegmentNo = segment;
    cycle->CycleNo = cycleNo;
    s->AddCycle(cycle, false);
    return cycle;
}

// One channel acquisition: point of sample i = base + i; integration time 10000 and reference 1, so the
// fluorescence equals the point.
TVKTFloAcquisition* Acq(BaseModel::TCycle* cycle, std::uint32_t channel, std::int32_t samples, float base,
                        double temp = 60.0, std::uint32_t time = 0) {
    // ScalingFactor stays at its constructor value of 10000, so a point p gives p / 1.0 * 10000 /
    // 10000 = p. A test that changes the scaling, the integration time or the reference afterwards
    // gives up this equality.
    auto* a = Rtl::New<TVKTFloAcquisition>();
    a->ChannelNo = channel;
    a->IntegrationTime = 10000;
    a->ReferenceValue = 1.0;
    a->IsValid = true;
    a->Temperature = temp;
    a->Time = time;
    // The point vector must have its size before the loop writes by index. With samples = 0 it
    // stays empty and the loop does nothing, which is how the tests make an acquisition without
    // points.
    a->SetFloPointCount(samples);
    for (std::int32_t i = 0; i < samples; ++i) a->FloPoints[static_cast<std::size_t>(i)] = base + static_cast<float>(i);
    // The acquisition goes to the cycle with its fields filled in. The returned pointer lets a
    // test change single fields later, so it is good only as long as the cycle holds the
    // acquisition.
    cycle->AddAcquisition(a);
    return a;
}

// The stream form creates cycles through the model's schema.
class PlateAcqStore : public ::testing::Test {
protected:
    // gtest makes a new fixture for each test, so each one loads the framework anew. Schema is
    // loaded before the experiment model, and AfterLoad runs once both are in. The assertion ends
    // the setup and the test if the model is not there.
    void SetUp() override {
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        Framework.Manager->AfterLoad();
    }
    TnTest::TServiceHarness Framework;
};

// ---- The acquisition record

TEST_F(PlateAcqStore, FluorescenceOfAPointAndItsInverse) {
    // The first case traced: 500 / 2.0 * 10000 / 100 = 25000. An integration time, reference or
    // scale of zero gives 0 instead of a division by zero, and a reference of 1e-13 counts as
    // zero. The point 0.00005 would give 0.0025 by the formula, yet the result is 0, so tiny
    // points are cut off. Negative points pass through: -40 / 0.5 * 10000 / 20 = -40000.
    struct TCase {
        float Point;
        std::uint32_t Intgr;
        double Ref;
        std::int32_t Scale;
        double Fluor;
    } cases[] = {{500.0F, 100, 2.0, 10000, 25000.0},  {0.0F, 100, 2.0, 10000, 0.0},   {0.00005F, 100, 2.0, 10000, 0.0},
                 {500.0F, 0, 2.0, 10000, 0.0},        {500.0F, 100, 0.0, 10000, 0.0}, {500.0F, 100, 1e-13, 10000, 0.0},
                 {500.0F, 100, 2.0, 0, 0.0},          {-40.0F, 20, 0.5, 10000, -40000.0}};
    for (const TCase& c : cases) {
        EXPECT_DOUBLE_EQ(TVKTFloAcquisition::CalcFluor(c.Point, c.Intgr, c.Ref, c.Scale), c.Fluor) << c.Point << " " << c.Intgr;
        // The inverse is checked just where the fluorescence is not zero. A result of 0 can stand
        // for many inputs, such as the point 500 with an integration time of 0, so the point
        // cannot be found again from it.
        if (c.Fluor != 0.0) {
            EXPECT_FLOAT_EQ(TVKTFloAcquisition::CalcRawFluor(c.Fluor, c.Intgr, c.Ref, c.Scale), c.Point);
        }
    }
    EXPECT_EQ(TVKTFloAcquisition::FloPointSize(), 4);
    TVKTFloAcquisition* a = Rtl::New<TVKTFloAcquisition>();
    EXPECT_EQ(a->ScalingFactor, 10000);
    a->SetFloPointCount(3);
    a->FloPoints = {1, 2, 3};
    // Growing keeps the points that are there and appends zeros; shrinking cuts the tail off. With
    // two points left, the valid indexes for GetFluor are 0 and 1, so both 2 and -1 must give a
    // range error.
    a->SetFloPointCount(5);
    EXPECT_EQ(a->FloPoints, (std::vector<float>{1, 2, 3, 0, 0}));
    a->SetFloPointCount(2);
    EXPECT_EQ(a->FloPoints, (std::vector<float>{1, 2}));
    EXPECT_THROW(a->GetFluor(2), Rtl::ERangeError);
    EXPECT_THROW(a->GetFluor(-1), Rtl::ERangeError);
    // This acquisition was not given to a cycle, so the test has to free it itself.
    a->Free();
}

// ---- Logical acquisitions and views

TEST_F(PlateAcqStore, LogicalAcquisitionsCountsAndLookup) {
    Intf<IVKTAcquisitionStore> s = NewStore(2, 3);
    EXPECT_EQ(s->GetLogicalAcquisitionCount(), 0);
    // Cycle 0 of program 0: 0 1 2 0 1 2 (two logical acquisitions); cycle 1 of program 1: 0 1 2; cycle 2 of
    // program 0: only channel 0.
    BaseModel::TCycle* c0 = AddCycle(s, 0, 0, 0);
    for (std::uint32_t k = 0; k < 6; ++k) Acq(c0, k % 3, 2, 10.0F * static_cast<float>(k));
    BaseModel::TCycle* c1 = AddCycle(s, 1, 0, 0);
    for (std::uint32_t k = 0; k < 3; ++k) Acq(c1, k, 2, 100.0F + static_cast<float>(k));
    BaseModel::TCycle* c2 = AddCycle(s, 0, 0, 1);
    Acq(c2, 0, 2, 200.0F);
    EXPECT_EQ(s->GetLogicalAcquisitionCount(), 3); // 6/3 + 3/3 + 1/3

    std::int32_t maxCount = -5;
    // Channel 0 occurs twice in c0 and once each in c1 and c2, which makes 4; channels 1 and 2 are
    // absent from c2 and reach 3. A program of -1 takes in all programs and a last argument of -1
    // all cycles. maxCount starts at -5 to show that the call overwrites it instead of raising it.
    EXPECT_EQ(s->CalcAcqsPerChannel(-1, maxCount, -1), (std::vector<std::int32_t>{4, 3, 3}));
    EXPECT_EQ(maxCount, 4);
    // With program 0 chosen, cycle 1 means c2, the second cycle of that program and the one
    // numbered 1. It is not c1, which stands at index 1 of the store but belongs to program 1.
    EXPECT_EQ(s->CalcAcqsPerChannel(0, maxCount, 1), (std::vector<std::int32_t>{1, 0, 0}));
    EXPECT_EQ(maxCount, 1);
    // A cycle that does not exist gives an empty vector rather than one of zeros, and resets
    // maxCount to 0. Callers must not index the result by channel before checking its size.
    EXPECT_TRUE(s->CalcAcqsPerChannel(-1, maxCount, 3).empty());
    EXPECT_EQ(maxCount, 0);

    // Unequal counts: the walk rule. Program 0: logical 0 and 1 in cycle 0, logical 2 in cycle 2.
    EXPECT_EQ(s->AcquisitionByLogicalAcqNo(0, 0, 1, 2), c0->Acquisitions(5));
    EXPECT_EQ(s->AcquisitionByLogicalAcqNo(0, 0, 2, 0), c2->Acquisitions(0));
    // Logical acquisition 2 exists, but its cycle holds channel 0 alone. A gap gives null, not the
    // nearest acquisition of another round.
    EXPECT_EQ(s->AcquisitionByLogicalAcqNo(0, 0, 2, 1), nullptr);
    // Equal counts (program 1 alone): addressed directly.
    EXPECT_EQ(s->AcquisitionByLogicalAcqNo(1, 0, 0, 2), c1->Acquisitions(2));
    EXPECT_EQ(s->AcquisitionByLogicalAcqNo(1, 0, 1, 0), nullptr);

    Intf<IVKTAcquisitionStore> eq = NewStore(1, 3);
    for (std::uint32_t c = 0; c < 3; ++c) {
        BaseModel::TCycle* cycle = AddCycle(eq, 0, 0, c);
        for (std::uint32_t k = 0; k < 3; ++k) Acq(cycle, k, 1, static_cast<float>(10 * c + k));
    }
    // The sixth acquisition in store order.
    auto* sixth = dynamic_cast<TVKTFloAcquisition*>(eq->AcquisitionByLogicalAcqNo(0xFFFFFFFFu, 0, 1, 2));
    ASSERT_NE(sixth, nullptr);
    EXPECT_EQ(sixth->FloPoints[0], 12.0F);
}

// A cube is indexed by sample, then logical acquisition, then channel. A new logical acquisition
// starts when a channel comes again within a cycle and when the next cycle starts; cells for which
// there is no acquisition hold 0. The cache is off here, so the test may go on adding to its
// cycles between requests.
TEST_F(PlateAcqStore, CubesFollowTheVisitingRule) {
    Intf<IVKTAcquisitionStore> s = NewStore(2, 3);
    s->SetCubeCacheEnabled(false);
    BaseModel::TFloatCube fluor, temp;
    BaseModel::TAcqTimeCube time;
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{BaseModel::aqtFluor}, fluor, temp, time);
    // Without any cycles there is still one entry per sample, each with no rows. A cube that was
    // not asked for is left with no entries at all, so the two kinds of empty can be told apart.
    ASSERT_EQ(fluor.size(), 2U);
    EXPECT_TRUE(fluor[0].empty());
    EXPECT_TRUE(temp.empty());

    BaseModel::TCycle* c0 = AddCycle(s, 0, 0, 0);
    Acq(c0, 0, 2, 1.0F, 50.0, 10);
    Acq(c0, 1, 2, 3.0F, 50.5, 11);
    Acq(c0, 2, 2, 5.0F, 51.0, 12);
    Acq(c0, 0, 2, 7.0F, 52.0, 13);
    BaseModel::TCycle* c1 = AddCycle(s, 1, 0, 4);
    Acq(c1, 0, 2, 9.0F, 60.0, 20);
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{BaseModel::aqtFluor, BaseModel::aqtTemp, BaseModel::aqtTime}, fluor, temp, time);
    // Logical 0: channels 0-2; logical 1: channel 0 again; logical 2: the next cycle.
    using M = BaseModel::TFloatMatrix;
    EXPECT_EQ(fluor[0], (M{{1, 3, 5}, {7, 0, 0}, {9, 0, 0}}));
    EXPECT_EQ(fluor[1], (M{{2, 4, 6}, {8, 0, 0}, {10, 0, 0}}));
    EXPECT_EQ(temp[1], (M{{50, 50.5, 51}, {52, 0, 0}, {60, 0, 0}}));
    EXPECT_EQ(time[0], (BaseModel::TAcqTimeMatrix{{10, 11, 12}, {13, 0, 0}, {20, 0, 0}}));
    // Logical acquisitions are counted within the chosen program. The acquisition that was row 2
    // over all programs is row 0 when program 1 is asked for alone.
    s->CreateAcquisitionCubes(1, TAcqCubeSet{BaseModel::aqtFluor}, fluor, temp, time);
    EXPECT_EQ(fluor[0], (M{{9, 0, 0}}));
    EXPECT_TRUE(temp.empty());

    BaseModel::TFloatCube cycles;
    BaseModel::TSampleNoArray nos;
    // A null list means all samples in store order, and nos tells which sample each row of the
    // result belongs to. The cycles cube has the shape of the fluorescence cube and carries the
    // cycle number, here 4 for the one filled cell of the last row.
    s->GetFluorCycles(-1, static_cast<ISamplePosList*>(nullptr), fluor, cycles, nos);
    EXPECT_EQ(nos, (BaseModel::TSampleNoArray{0, 1}));
    EXPECT_EQ(cycles[1], (M{{0, 0, 0}, {0, 0, 0}, {4, 0, 0}}));
    // A position twice: only its last row is filled; rows follow the list.
    s->GetFluorTemp(0, Positions({1, 1, 0}).get(), fluor, temp, nos, 77);
    EXPECT_EQ(nos, (BaseModel::TSampleNoArray{1, 1, 0}));
    EXPECT_EQ(fluor[0], (M{{0, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(fluor[1], (M{{2, 4, 6}, {8, 0, 0}}));
    EXPECT_EQ(fluor[2], (M{{1, 3, 5}, {7, 0, 0}}));
    EXPECT_EQ(temp[2], (M{{50, 50.5, 51}, {52, 0, 0}}));
    // A list leaving sample 0 out.
    s->GetFluorCycles(-1, Positions({1}).get(), fluor, cycles, nos);
    ASSERT_EQ(fluor.size(), 1U);
    // The result is indexed by place in the list, not by position: entry 0 is sample 1, and its
    // third logical acquisition has the point 9 + 1 = 10.
    EXPECT_EQ(fluor[0][2][0], 10.0);
    EXPECT_THROW(s->GetFluorCycles(-1, Positions({-1}).get(), fluor, cycles, nos), Rtl::ERangeError);

    // Enumeration: one call per point.
    std::vector<std::string> calls;
    // Five acquisitions of two samples each make ten calls, with the samples of one acquisition
    // following each other. The fifth argument counts acquisitions within the cycle, not logical
    // ones: channel 1 of the first round is reported with 1, and the count is back at 0 in the
    // next cycle.
    s->EnumAcquisitions([&](std::uint32_t p, std::uint32_t g, std::uint32_t c, std::int32_t smp, std::int32_t a,
                            std::uint32_t ch, std::uint32_t t, double tp, double f) {
        std::ostringstream o;
        o << p << g << c << ' ' << smp << a << ch << ' ' << t << ' ' << tp << ' ' << f;
        calls.push_back(o.str());
    });
    ASSERT_EQ(calls.size(), 10U);
    EXPECT_EQ(calls[3], "000 111 11 50.5 4");
    EXPECT_EQ(calls[9], "104 100 20 60 10");

    // Integration times and reference values per channel in store order.
    dynamic_cast<TVKTFloAcquisition*>(c0->Acquisitions(3))->IntegrationTime = 300;
    dynamic_cast<TVKTFloAcquisition*>(c0->Acquisitions(1))->ReferenceValue = 0.5;
    // Row 1 is ragged on purpose of the data: channel 0 was measured three times, channels 1 and 2
    // once each. The matrices list the acquisitions per channel without padding, so the column
    // number is not a logical acquisition number.
    EXPECT_EQ(s->CreateIntegrationTimeMatrix(), (M{{10000, 300, 10000}, {10000}, {10000}}));
    EXPECT_EQ(s->CreateReferenceValueMatrix(), (M{{1, 1, 1}, {0.5}, {1}}));

    // A channel beyond the store's channels: a range error, the results stay empty.
    Acq(c1, 3, 2, 1.0F);
    s->SetCubeCacheEnabled(false);
    EXPECT_THROW(s->CreateAcquisitionCubes(-1, TAcqCubeSet{BaseModel::aqtFluor}, fluor, temp, time), Rtl::ERangeError);
    EXPECT_TRUE(fluor.empty());
    // The read lock was given back.
    s->StartWriting();
    s->StopWriting();
}

// ---- Stream form

TEST_F(PlateAcqStore, TheStreamFormIsItsGoldenFileAndReadsBackEqual) {
    Intf<IVKTAcquisitionStore> s = NewStore(3, 2);
    BaseModel::TCycle* c0 = AddCycle(s, 0, 1, 2);
    Acq(c0, 0, 3, 1.5F, 60.125, 1000);
    TVKTFloAcquisition* a = Acq(c0, 1, 3, -2.25F, 60.125, 1000);
    a->IsValid = false;
    a->IntegrationTime = 513;
    a->ReferenceValue = 0.75;
    a->ScalingFactor = 0;
    TVKTFloAcquisition* empty = Acq(AddCycle(s, 0, 1, 3), 0, 0, 0.0F, 72.5, 2000);
    empty->ScalingFactor = 20000;
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(s.get(), false, true, false, 0);
    EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, "vkt_acq_store.golden.xml")));
    // The target starts with no samples, channels or cycles. When it is written again and gives
    // the same XML, everything in that text must have been taken from the first one.
    Intf<IVKTAcquisitionStore> back = NewStore(0, 0);
    BaseStore::uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    EXPECT_EQ(BaseStore::uZDXML::ObjectToXMLString(back.get(), false, true, false, 0), xml);
    auto* b = dynamic_cast<TVKTFloAcquisition*>(back->GetCycles(0)->Acquisitions(1));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->FloPoints, (std::vector<float>{-2.25F, -1.25F, -0.25F}));
    EXPECT_FALSE(b->IsValid);
    // A scaling of 0 must come back as 0. A reader that took 0 for "not set" and put in the
    // default of 10000 would change the fluorescence of stored data.
    EXPECT_EQ(b->ScalingFactor, 0);
    EXPECT_EQ(b->IntegrationTime, 513);
    EXPECT_EQ(back->GetCycles(1)->Acquisitions(0)->Time, 2000U);
}

// The older class versions and the three malformed point blocks, as stored files.
TEST_F(PlateAcqStore, OlderVersionsAndMalformedPointBlocks) {
    struct TCase {
        const char* File;
        std::int32_t ErrorNo; // 0: loads
        std::vector<float> Points;
        std::int32_t Scaling;
    } cases[] = {
        {"vkt_acq_v1.xml", 0, {-2.0F, 300.0F}, 10000},
        {"vkt_acq_v2.xml", 0, {-2000.0F, 1000.0F}, 10000},
        {"vkt_acq_v1_bad.xml", 9135, {}, 0},
        {"vkt_acq_v2_bad.xml", 9136, {}, 0},
        {"vkt_acq_v3_bad.xml", 9137, {}, 0},
    };
    // Both good files must end up in the same in-memory form, with float points and a scaling of
    // 10000. For the malformed ones the message text is the same three times, so the error number
    // is the one thing that tells which point form was refused.
    for (const TCase& c : cases) {
        std::ifstream in(TnTest::DataPath(__FILE__, c.File), std::ios::binary);
        ASSERT_TRUE(in) << c.File;
        std::stringstream text;
        text << in.rdbuf();
        Intf<IVKTAcquisitionStore> s = NewStore(0, 0);
        if (c.ErrorNo == 0) {
            BaseStore::uZDXML::XMLStringToObject(text.str(), s.get(), nullptr, true, false, true);
            auto* a = dynamic_cast<TVKTFloAcquisition*>(s->GetCycles(0)->Acquisitions(0));
            ASSERT_NE(a, nullptr) << c.File;
            EXPECT_EQ(a->FloPoints, c.Points) << c.File;
            EXPECT_EQ(a->ScalingFactor, c.Scaling) << c.File;
            continue;
        }
        try {
            // Reaching the next line means that the block was accepted, which is a failure. An
            // exception of another type is not caught here and fails the test as well.
            BaseStore::uZDXML::XMLStringToObject(text.str(), s.get(), nullptr, true, false, true);
            ADD_FAILURE() << c.File << " loaded";
        } catch (const DeviceModel::EInstException& e) {
            EXPECT_EQ(e.ErrorNo(), c.ErrorNo) << c.File;
            EXPECT_EQ(std::string(e.what()), "Internal error: the FloPoint stream is incompatible with this program!");
        }
    }
}

// ---- Backup record

TEST_F(PlateAcqStore, TheBackupRecordIsItsGoldenBytesAndRecovers) {
    TnTest::TempFolder folder;
    const std::string file = folder.File("acq.bak");
    Intf<IVKTAcquisitionStore> s = NewStore(2, 2);
    BaseModel::TCycle* c0 = AddCycle(s, 1, 2, 3);
    Acq(c0, 0, 2, 100.0F, 55.5, 1234);
    TVKTFloAcquisition* a = Acq(c0, 1, 2, 7.0F, 56.0, 1240);
    a->IsValid = false;
    a->IntegrationTime = 77;
    a->ReferenceValue = 0.25;
    // This odd value shows that the scaling is lost by a backup: the recovered acquisition has
    // 10000, the value its constructor sets, and not 42.
    a->ScalingFactor = 42; // not part of the record
    s->SaveAcquisitionData(file);
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string hex;
    char buf[4];
    std::size_t n = 0;
    // The loop variable is unsigned so that a byte above 7F is printed as two digits and not
    // sign-extended. Each byte takes two digits and the terminator, which fits the four characters
    // of buf. After each sixteenth byte the line ends; the others are followed by a space.
    for (unsigned char ch : bytes.str()) {
        std::snprintf(buf, sizeof buf, "%02X", ch);
        hex += buf;
        hex += (++n % 16 == 0) ? "\n" : " ";
    }
    hex += "\n";
    EXPECT_TRUE(TnTest::MatchesGolden(hex, TnTest::DataPath(__FILE__, "vkt_acq_backup.golden.txt")));

    // The receiving store is given the same sample and channel counts as the one that was saved
    // before the recovery runs.
    Intf<IVKTAcquisitionStore> back = NewStore(2, 2);
    back->RecoverAcquisitionData(file);
    ASSERT_EQ(back->GetCycleCount(), 1);
    ASSERT_EQ(back->GetCycles(0)->AcquisitionCount(), 2);
    auto* r = dynamic_cast<TVKTFloAcquisition*>(back->GetCycles(0)->Acquisitions(1));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ChannelNo, 1U);
    EXPECT_FALSE(r->IsValid);
    EXPECT_EQ(r->IntegrationTime, 77);
    EXPECT_EQ(r->ReferenceValue, 0.25);
    EXPECT_EQ(r->ScalingFactor, 10000);
    EXPECT_EQ(r->FloPoints, (std::vector<float>{7.0F, 8.0F}));
    EXPECT_EQ(r->Time, 1240U);
    EXPECT_EQ(r->Temperature, 56.0);
}

// ---- Tables and older data

TEST_F(PlateAcqStore, TableRoundTripKeepsCyclesLogicalAcquisitionsAndValues) {
    Intf<IVKTAcquisitionStore> s = NewStore(3, 2);
    BaseModel::TCycle* c0 = AddCycle(s, 0, 0, 0);
    TVKTFloAcquisition* first = Acq(c0, 0, 3, 10.0F, 50.0, 100);
    // Read as a signed 16-bit number, 40000 would be -25536. The check after loading asks for
    // 40000 again, so the value has to be taken back as unsigned.
    first->IntegrationTime = 40000; // above the signed range of the column
    first->ReferenceValue = 2.0;
    Acq(c0, 1, 3, 20.0F, 50.5, 101);
    Acq(c0, 0, 3, 30.0F, 51.0, 102)->IsValid = false;
    Acq(c0, 1, 3, 40.0F, 51.5, 103);
    BaseModel::TCycle* c1 = AddCycle(s, 1, 2, 5);
    Acq(c1, 0, 3, 50.0F, 70.0, 200);
    Acq(c1, 1, 3, 60.0F, 70.0, 200);
    Intf<BaseModel::IAcquisitionTable> table = s->CreateAcquisitionTable();
    // Three logical acquisitions of three samples make 9 rows, ordered by logical acquisition and
    // then sample. Row 4 is 1 * 3 + 1. Its error mark and its time come from the channel 0
    // acquisition, which is the invalid one taken at 102.
    ASSERT_EQ(table->GetCount(), 9);
    EXPECT_EQ(table->GetChannelCount(), 2);
    BaseModel::TAcquisition* row = table->GetItems(4); // logical 1, sample 1
    EXPECT_EQ(row->SampleNo, 1);
    EXPECT_EQ(row->Error, 1);
    EXPECT_EQ(row->Time, 102.0);
    EXPECT_EQ(row->GetRawFluor(0), 31.0);
    EXPECT_EQ(row->GetRawFluor(1), 41.0);
    EXPECT_EQ(table->GetItems(8)->CycleNo, 5);

    Intf<IVKTAcquisitionStore> back = NewStore(0, 0);
    // The channel count is given by the caller, while the sample count is taken from the table:
    // the store starts with 0 samples and has 3 afterwards.
    back->LoadFromAcqTable(table.get(), 2);
    ASSERT_EQ(back->GetCycleCount(), 2);
    EXPECT_EQ(back->GetSampleCount(), 3);
    EXPECT_EQ(back->GetLogicalAcquisitionCount(), 3);
    BaseModel::TFloatCube f1, t1, f2, t2;
    BaseModel::TAcqTimeCube x1, x2;
    const TAcqCubeSet all{BaseModel::aqtFluor, BaseModel::aqtTemp, BaseModel::aqtTime};
    s->CreateAcquisitionCubes(-1, all, f1, t1, x1);
    back->CreateAcquisitionCubes(-1, all, f2, t2, x2);
    for (std::size_t r = 0; r < f1.size(); ++r)
        for (std::size_t a = 0; a < f1[r].size(); ++a)
            for (std::size_t c = 0; c < 2; ++c) EXPECT_FLOAT_EQ(static_cast<float>(f2[r][a][c]), static_cast<float>(f1[r][a][c]));
    // Every channel of a logical acquisition takes channel 0's time, temperature, validity and settings.
    auto* b = dynamic_cast<TVKTFloAcquisition*>(back->GetCycles(0)->Acquisitions(1));
    EXPECT_EQ(b->Time, 100U);
    EXPECT_EQ(b->Temperature, 50.0);
    EXPECT_EQ(b->IntegrationTime, 40000);
    EXPECT_EQ(b->ReferenceValue, 2.0);
    EXPECT_EQ(b->ScalingFactor, 10000);
    // In the source store this channel 1 acquisition was valid. It comes back invalid because the
    // row carries the mark of channel 0.
    EXPECT_FALSE(dynamic_cast<TVKTFloAcquisition*>(back->GetCycles(0)->Acquisitions(3))->IsValid);

    // A table without rows: sample count 0, no cycles.
    Intf<BaseModel::IAcquisitionTable> none = NewStore(0, 1)->CreateAcquisitionTable();
    EXPECT_EQ(none->GetCount(), 0);
    back->LoadFromAcqTable(none.get(), 1);
    EXPECT_EQ(back->GetSampleCount(), 0);
    EXPECT_EQ(back->GetCycleCount(), 0);
}

// Older floating data given record by record.
class TFloData : public Rtl::TInterfacedObject, public BaseModel::ILegacyData {
    TN_CLASS(TFloData, Rtl::TInterfacedObject, BaseModel::ILegacyData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    struct TRec {
        std::int32_t Program, Segment, Cycle, Sample;
        std::vector<double> Values;
    };
    std::vector<TRec> Recs;
    std::int32_t Samples = 0;
    BaseModel::TLegacySource Source = BaseModel::lsFlo;
    std::int32_t GetChannelCount(std::int32_t r) override { return static_cast<std::int32_t>(Recs.at(r).Values.size()); }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Recs.size()); }
    std::int32_t GetSampleCount() override { return Samples; }
    std::int32_t GetCycleNo(std::int32_t r) override { return Recs.at(r).Cycle; }
    std::int32_t GetErrorCode(std::int32_t) override { return 0; }
    double GetGains(std::int32_t, std::int32_t) override { return 1.0; }
    std::int32_t GetProgramNo(std::int32_t r) override { return Recs.at(r).Program; }
    double GetRawFluor(std::int32_t r, std::int32_t c) override { return Recs.at(r).Values.at(c); }
    std::int32_t GetSampleNo(std::int32_t r) override { return Recs.at(r).Sample; }
    std::int32_t GetSegmentNo(std::int32_t r) override { return Recs.at(r).Segment; }
    BaseModel::TLegacySource GetSource() override { return Source; }
    double GetTemp(std::int32_t r) override { return 40.0 + r; }
    double GetTime(std::int32_t r) override { return 10.75 * r; }
    std::int32_t GetTotalChannelCount() override { return 2; }
};

// The values are mapped linearly so that the smallest becomes 100 and the largest 65535. With 20
// and 220 as the ends, the value 120 gives 100 + 100 * 65435 / 200 = 32817.5.
TEST_F(PlateAcqStore, OlderFloatingDataIsRescaledAndGrouped) {
    Intf<TFloData> data(Rtl::New<TFloData>());
    data->Samples = 3;
    // The third record names sample 0 of cycle 0 again, which starts a second group in that cycle.
    // Cycle 0 thus has two groups of two channels, the second built from record 2 on, and the last
    // record opens the second cycle.
    data->Recs = {{0, 0, 0, 0, {20, 120}}, {0, 0, 0, 1, {220, 70}}, {0, 0, 0, 0, {45, 20}}, {0, 0, 1, 2, {20, 220}}};
    Intf<IVKTAcquisitionStore> s = NewStore(0, 0);
    s->LoadLegacyData(data.get());
    ASSERT_EQ(s->GetCycleCount(), 2);
    ASSERT_EQ(s->GetCycles(0)->AcquisitionCount(), 4); // two groups of two channels
    // The lambda looks the acquisition up in the store on each call. It therefore stays usable
    // after a further load has replaced the cycles, where a kept pointer would not.
    auto at = [&](std::int32_t c, std::int32_t a) { return dynamic_cast<TVKTFloAcquisition*>(s->GetCycles(c)->Acquisitions(a)); };
    EXPECT_EQ(at(0, 0)->GetFluor(0), 100.0);
    EXPECT_EQ(at(0, 0)->GetFluor(1), 65535.0);
    EXPECT_FLOAT_EQ(static_cast<float>(at(0, 1)->GetFluor(0)), 100.0F + 100.0F * 65435.0F / 200.0F);
    // Record 2 has the time 10.75 * 2 = 21.5. The expected 21 shows that the fraction is cut off;
    // rounding would give 22.
    EXPECT_EQ(at(0, 2)->Time, 21U);
    EXPECT_EQ(at(0, 2)->IntegrationTime, 10000);
    EXPECT_EQ(at(0, 2)->ReferenceValue, 1.0);
    EXPECT_EQ(at(1, 1)->GetFluor(2), 65535.0);
    EXPECT_EQ(at(1, 1)->ScalingFactor, 10000);

    // Constant data: every value becomes 100 (nothing is divided by zero).
    data->Recs = {{0, 0, 0, 0, {5, 5}}, {0, 0, 0, 1, {5, 5}}};
    // A load replaces what the store held: the two cycles of the first load are gone, and the one
    // cycle of this data is left, as the cycle count further down shows.
    s->LoadLegacyData(data.get());
    EXPECT_EQ(at(0, 1)->GetFluor(1), 100.0);
    data->Recs = {{0, 0, 0, 0, {0, 0}}};
    s->LoadLegacyData(data.get());
    EXPECT_EQ(at(0, 0)->GetFluor(0), 100.0);

    // A table source without the plate's columns: refused, the store unchanged.
    data->Source = BaseModel::lsTable;
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { s->LoadLegacyData(data.get()); }),
              "Called TVKTAcquisitionStore.LoadLegacyData with an invalid ILegacyData");
    EXPECT_EQ(s->GetCycleCount(), 1);
    // A sample outside the store: range error, what came before stays.
    data->Source = BaseModel::lsFlo;
    // The store has samples 0 to 2, so sample 3 is the first one outside. The record before it has
    // opened its cycle by then, which is why one cycle remains after the error.
    data->Recs = {{0, 0, 0, 0, {1, 2}}, {0, 0, 0, 3, {1, 2}}};
    EXPECT_THROW(s->LoadLegacyData(data.get()), Rtl::ERangeError);
    EXPECT_EQ(s->GetCycleCount(), 1);
    // The same check as after the failed cube request: writing must be possible again once the
    // load has thrown.
    s->StartWriting();
    s->StopWriting();
}

// ---- The run's acquisition intake

// The intake with hooks that record what the run is asked to do; three channels told apart by the emission filter.
struct TIntakeRig {
    Intf<IVKTAcquisitionStore> Store = NewStore(4, 3);
    std::vector<std::string> Calls;
    // The intake gets the bare store pointer and its hooks append to Calls. Members are destroyed
    // in reverse order, so with this declaration order the intake goes before both of them.
    std::unique_ptr<VKTModel::impVKTRunIntake::TVKTAcqIntake> Intake;
    TIntakeRig() {
        VKTModel::impVKTRunIntake::TVKTIntakeHooks h;
        // A filter outside the three known ones gives -1, the answer for a record that matches no
        // active channel.
        h.ChannelOf = [](const VKTModel::intVKTDevice::TAcqRec& r) { return r.EmissionFilter < 3 ? r.EmissionFilter : -1; };
        h.ActiveChannelCount = [] { return 3; };
        h.PublishEvent = [this](DeviceModel::intZDInstrument::TEMRunEventType t, std::int32_t v) {
            Calls.push_back("event " + std::to_string(t) + " " + std::to_string(v));
        };
        h.PublishSegmentEvent = [this](std::int32_t p, std::int32_t g, std::int32_t c) {
            Calls.push_back("segment " + std::to_string(p) + std::to_string(g) + std::to_string(c));
        };
        h.PerformAutoBackup = [this] { Calls.push_back("backup"); };
        // Deletion on the instrument fails here each time. The tests expect the exception to end
        // in the SilentException hook, with the run going on and the measurement kept in the
        // store.
        h.DeleteAcquisitions = [this] { Calls.push_back("delete"); throw std::runtime_error("instrument gone"); };
        h.SilentException = [this](std::exception_ptr) { Calls.push_back("silent"); };
        h.LogError = [this](const std::string& src, const std::string& m) { Calls.push_back(src + ": " + m); };
        // The hooks are kept so that a test can build a second intake over the same store, as a
        // restarted run does.
        Hooks = h;
        Intake = std::make_unique<VKTModel::impVKTRunIntake::TVKTAcqIntake>(Store.get(), h);
        // The rig begins a run right away, so Calls already holds the event this publishes before
        // a test sends its first record. Tests that compare the log as a whole clear it first.
        Intake->HandleBeforeCycling();
    }
    VKTModel::impVKTRunIntake::TVKTIntakeHooks Hooks;
    // Program, segment and cycle count from 1, as the intake receives them; in the store they
    // count from 0, so record (1, 1, 1) becomes cycle "000". Time follows from the cycle and the
    // integration time from the channel. Four values match the rig's four samples.
    static VKTModel::intVKTDevice::TAcqRec Rec(std::int32_t channel, std::int32_t program, std::int32_t segment,
                                                std::int32_t cycle, float base = 0.0F, std::size_t values = 4) {
        VKTModel::intVKTDevice::TAcqRec r;
        r.EmissionFilter = channel;
        r.ProgramNo = program;
        r.SegmentNo = segment;
        r.CycleNo = cycle;
        r.Time = 1000 * cycle;
        r.Temperature = 60.0 + channel;
        r.IntegrationTime = 200 + channel;
        r.RefValue = 1.5;
        r.ScalingFactor = 10000;
        r.IsValid = true;
        for (std::size_t i = 0; i < values; ++i) r.FloPoints.push_back(base + static_cast<float>(i));
        return r;
    }
};

TEST_F(PlateAcqStore, IntakeStoresCompleteMeasurementsInChannelOrderWithTheirEvents) {
    TIntakeRig rig;
    EXPECT_EQ(rig.Calls, (std::vector<std::string>{"event 8 0"}));
    rig.Calls.clear();
    rig.Intake->HandleVKTAcq(TIntakeRig::Rec(2, 1, 1, 1, 20), false);
    rig.Intake->HandleVKTAcq(TIntakeRig::Rec(0, 1, 1, 1, 0), false);
    // A deviation of 0.0004 counts as the same record sent again and is dropped without an error,
    // whereas 0.5 is a conflict in the test of refused records. The first copy is the one that
    // stays: point 1 of channel 2 is checked to be exactly 21 below.
    rig.Intake->HandleVKTAcq(TIntakeRig::Rec(2, 1, 1, 1, 20.0004F), false); // a repeat
    // Channels 2 and 0 are waiting in the buffer. Nothing goes to the store until channel 1
    // completes the measurement, and then all three are stored in channel order, not in order of
    // arrival.
    EXPECT_EQ(rig.Store->GetCycleCount(), 0);
    rig.Intake->HandleVKTAcq(TIntakeRig::Rec(1, 1, 1, 1, 10), false);
    // The segment event comes once, after the first channel, since that one opens the cycle.
    // Backup and deletion follow when the whole measurement is stored, in this order, so that the
    // data is backed up before the instrument is told to drop it.
    EXPECT_EQ(rig.Calls, (std::vector<std::string>{"event 7 0", "segment 000", "event 7 1", "event 7 2", "backup",
                                                    "delete", "silent"}));
    EXPECT_EQ(rig.Intake->FilledCount(), 0);
    ASSERT_EQ(rig.Store->GetCycleCount(), 1);
    BaseModel::TCycle* cycle = rig.Store->GetCycles(0);
    ASSERT_EQ(cycle->AcquisitionCount(), 3);
    for (std::uint32_t c = 0; c < 3; ++c) {
        auto* a = dynamic_cast<TVKTFloAcquisition*>(cycle->Acquisitions(static_cast<std::int32_t>(c)));
        EXPECT_EQ(a->ChannelNo, c);
        EXPECT_EQ(a->FloPoints[1], 10.0F * static_cast<float>(c) + 1.0F);
        EXPECT_EQ(a->IntegrationTime, 200 + c);
        EXPECT_EQ(a->ReferenceValue, 1.5);
        EXPECT_EQ(a->Time, 1000U);
    }
    EXPECT_EQ(rig.Store->GetLogicalAcquisitionCount(), 1);

    // A lower cycle number in the same program stays in the cycle; a higher one and a new program open cycles.
    auto measure = [&](std::int32_t p, std::int32_t g, std::int32_t c, bool backup) {
        for (std::int32_t ch = 0; ch < 3; ++ch) rig.Intake->HandleVKTAcq(TIntakeRig::Rec(ch, p, g, c), backup);
    };
    rig.Calls.clear();
    measure(1, 1, 2, false);
    measure(1, 1, 1, false);
    measure(2, 1, 1, true); // from the backup: stored, nothing published, no backup
    EXPECT_EQ(rig.Store->GetCycleCount(), 3);
    // The measurement numbered 1 came after the one numbered 2 and was added to the same cycle,
    // which makes 2 * 3 acquisitions.
    EXPECT_EQ(rig.Store->GetCycles(1)->AcquisitionCount(), 6);
    EXPECT_EQ(rig.Store->GetCycles(2)->ProgramNo, 1U);
    EXPECT_EQ(std::count(rig.Calls.begin(), rig.Calls.end(), "segment 001"), 1);
    EXPECT_EQ(std::count(rig.Calls.begin(), rig.Calls.end(), "backup"), 2);
    // The first measurement makes three channel events, a segment event, backup, delete and
    // silent, 7 in all. The second opens no cycle and makes 6. The one from the backup adds none,
    // hence 13.
    EXPECT_EQ(rig.Calls.size(), 13U);
    EXPECT_EQ(rig.Intake->CompletedProgramNo(), 2);
    EXPECT_EQ(rig.Intake->LastProgram(), 1);
}

// Filled is the number of buffered channels after the error. A conflicting record leaves the
// earlier one in place, a mixed one is counted in although it was refused, and an unknown filter
// puts nothing in. After a wrong number of values the buffer is empty. Messages number the
// channels from 1, so index 1 is reported as channel 2.
TEST_F(PlateAcqStore, IntakeRefusesConflictingMixedUnknownAndMissizedRecords) {
    struct TCase {
        std::vector<VKTModel::intVKTDevice::TAcqRec> Recs;
        std::int32_t ErrorNo;
        const char* Message;
        std::int32_t Filled;
    } cases[] = {
        {{TIntakeRig::Rec(1, 1, 1, 1), TIntakeRig::Rec(1, 1, 1, 1, 0.5F)}, 9145, "Received 2 acquisitions for channel 2!", 1},
        {{TIntakeRig::Rec(0, 1, 1, 1), TIntakeRig::Rec(2, 1, 2, 1)}, 9145,
         "Mixed acquisition data between channels! Channel 1 (1, 1, 1) differs with channel 3 (1, 2, 1).", 2},
        {{TIntakeRig::Rec(5, 1, 1, 1)}, 9145,
         "Received an acquisition for excitation filter 0 and emission filter 5, which match no active channel of the run!", 0},
        {{TIntakeRig::Rec(0, 1, 1, 1, 0, 3), TIntakeRig::Rec(1, 1, 1, 1, 0, 3), TIntakeRig::Rec(2, 1, 1, 1, 0, 3)}, 9146,
         "Received acquisition record containing an unexpected number of fluorescence values (3), expected 4!", 0},
    };
    for (const TCase& c : cases) {
        // Each case has a rig of its own, because a refused record can leave channels in the
        // buffer that would disturb the next case.
        TIntakeRig rig;
        try {
            for (const auto& r : c.Recs) rig.Intake->HandleVKTAcq(r, false);
            ADD_FAILURE() << c.Message;
        } catch (const DeviceModel::intZDInstrument::ERun& e) {
            EXPECT_EQ(e.ErrorNo(), c.ErrorNo);
            EXPECT_EQ(std::string(e.what()), c.Message);
            EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
        }
        EXPECT_EQ(rig.Store->GetCycleCount(), 0) << c.Message; // nothing of a refused record was stored
        EXPECT_EQ(rig.Intake->FilledCount(), c.Filled) << c.Message;
        // rfind with position 0 tests whether the text starts with the given words. For this error
        // the log entry must be the last call made, so no backup or deletion follows it.
        if (c.ErrorNo == 9146) { EXPECT_EQ(rig.Calls.back().rfind("RunReleaseAcquisition: Received", 0), 0U); }
    }
}

// Two ways to deal with an incomplete measurement: the checked flush stops at the first gap and
// throws, while the end of cycling stores whatever is there and skips the gap. This message names
// the channel by its 0-based index, unlike those that count channels from 1.
TEST_F(PlateAcqStore, IntakeEndOfCyclingKeepsEveryFilledChannelAndTheCheckNamesTheMissingOne) {
    TIntakeRig rig;
    rig.Intake->HandleVKTAcq(TIntakeRig::Rec(0, 1, 1, 1, 0), false);
    rig.Intake->HandleVKTAcq(TIntakeRig::Rec(2, 1, 1, 1, 20), false);
    EXPECT_EQ(TnTest::MessageOf<DeviceModel::intZDInstrument::ERun>([&] { rig.Intake->FlushAcqBuffer(true); }),
              "Acquisition for channel index 1 was missing!");
    // Channel 0 was stored before the gap; channel 2 waits.
    ASSERT_EQ(rig.Store->GetCycleCount(), 1);
    EXPECT_EQ(rig.Store->GetCycles(0)->AcquisitionCount(), 1);
    // The waiting channel 2 goes into the cycle that channel 0 has opened, so the interrupted
    // flush does not leave the measurement split over two cycles.
    rig.Intake->HandleAfterCycling();
    ASSERT_EQ(rig.Store->GetCycles(0)->AcquisitionCount(), 2);
    EXPECT_EQ(dynamic_cast<TVKTFloAcquisition*>(rig.Store->GetCycles(0)->Acquisitions(1))->ChannelNo, 2U);
    EXPECT_EQ(rig.Intake->BufferSize(), 0);

    // Only channels 0 and 2 of three, at the end of cycling: both are stored (the filled count is 2).
    TIntakeRig partial;
    partial.Intake->HandleVKTAcq(TIntakeRig::Rec(2, 1, 1, 1, 20), false);
    partial.Intake->HandleVKTAcq(TIntakeRig::Rec(0, 1, 1, 1, 0), false);
    partial.Intake->HandleAfterCycling();
    ASSERT_EQ(partial.Store->GetCycleCount(), 1);
    ASSERT_EQ(partial.Store->GetCycles(0)->AcquisitionCount(), 2);
    // Channel 2 sits at index 2 while just two channels are filled. A loop running up to the
    // filled count would stop before it, so all channel places have to be visited.
    EXPECT_EQ(dynamic_cast<TVKTFloAcquisition*>(partial.Store->GetCycles(0)->Acquisitions(1))->FloPoints[0], 20.0F);
}

TEST_F(PlateAcqStore, IntakeOfARestartedRunGoesOnInTheLastCycleAndDropsWhatWasStoredAlready) {
    // The instrument still holds all it measured, or only what the first run had not stored (it deleted the stored
    // part of the last measurement after the run had stored it).
    for (const bool keptStoredPart : {true, false}) {
        SCOPED_TRACE(keptStoredPart);
        TIntakeRig rig;
        // The first run: cycle 1 whole, of cycle 2 only channel 0 when it lost its instrument.
        for (std::int32_t ch = 0; ch < 3; ++ch) rig.Intake->HandleVKTAcq(TIntakeRig::Rec(ch, 1, 1, 1, 10.0F * ch), false);
        rig.Intake->HandleVKTAcq(TIntakeRig::Rec(0, 1, 1, 2, 200), false);
        // The end of the run stores the lone channel 0 of cycle 2. This leaves the unfinished last
        // cycle that the restarted run has to continue.
        rig.Intake->HandleAfterCycling();
        ASSERT_EQ(rig.Store->GetCycleCount(), 2);
        ASSERT_EQ(rig.Store->GetCycles(1)->AcquisitionCount(), 1);

        // The restarted run (a new intake over the same store) is sent what the instrument holds: the whole of
        // cycle 1 again (its deletion failed) and all of cycle 2, or cycle 2 from channel 1 on; then cycle 3.
        rig.Intake = std::make_unique<VKTModel::impVKTRunIntake::TVKTAcqIntake>(rig.Store.get(), rig.Hooks);
        rig.Intake->HandleBeforeCycling(true);
        rig.Calls.clear();
        for (std::int32_t cycle = keptStoredPart ? 1 : 2; cycle <= 3; ++cycle)
            for (std::int32_t ch = 0; ch < 3; ++ch) {
                if (!keptStoredPart && cycle == 2 && ch == 0) continue;
                // Records sent again carry the values of the first run: 10 * ch for cycle 1 and
                // 200 for channel 0 of cycle 2. They have to agree, because the same channel and
                // time with other values is refused. Cycle 3 is new, with 300 + ch.
                rig.Intake->HandleVKTAcq(TIntakeRig::Rec(ch, 1, 1, cycle, cycle == 1 ? 10.0F * ch : 100.0F * cycle + ch),
                                         false);
            }
        rig.Intake->HandleAfterCycling();
        ASSERT_EQ(rig.Store->GetCycleCount(), 3);
        for (std::int32_t c = 0; c < 3; ++c) {
            SCOPED_TRACE(c);
            BaseModel::TCycle* cycle = rig.Store->GetCycles(c);
            EXPECT_EQ(cycle->CycleNo, static_cast<std::uint32_t>(c));
            // Three acquisitions per cycle show both halves at once: records stored before were
            // not added twice, and channels 1 and 2 joined the channel 0 left in cycle 2 instead
            // of opening a cycle of their own.
            ASSERT_EQ(cycle->AcquisitionCount(), 3);
            for (std::int32_t a = 0; a < 3; ++a)
                EXPECT_EQ(dynamic_cast<TVKTFloAcquisition*>(cycle->Acquisitions(a))->ChannelNo, static_cast<std::uint32_t>(a));
        }
        EXPECT_EQ(rig.Store->GetLogicalAcquisitionCount(), 3);
        // Events for what was stored now only: channels 1 and 2 of cycle 2, then cycle 3.
        EXPECT_EQ(std::count_if(rig.Calls.begin(), rig.Calls.end(),
                                [](const std::string& c) { return c.rfind("event 7 ", 0) == 0; }),
                  5);

        // The same channel at the same time with other values is no repeat: refused.
        rig.Intake->HandleBeforeCycling(true);
        // The store holds 301 as the first point of this channel in cycle 3, and the record brings
        // 7. The conflict is found against the store, as the buffer holds nothing of that cycle,
        // and the stored acquisition stays as it is.
        EXPECT_EQ(TnTest::MessageOf<DeviceModel::intZDInstrument::ERun>(
                      [&] { rig.Intake->HandleVKTAcq(TIntakeRig::Rec(1, 1, 1, 3, 7), false); }),
                  "Received 2 acquisitions for channel 2!");
        EXPECT_EQ(rig.Store->GetCycles(2)->AcquisitionCount(), 3);
    }
}

// The store may reuse the memory of the cubes a caller passes in. The results for fresh cubes are
// taken first, then each request is repeated with cubes that hold old content of another shape,
// and nothing of it may show through.
TEST_F(PlateAcqStore, CubesMadeInTheCallersStorageEqualNewOnes) {
    Intf<IVKTAcquisitionStore> s = NewStore(3, 2);
    s->SetCubeCacheEnabled(false);
    for (std::uint32_t c = 0; c < 3; ++c) {
        BaseModel::TCycle* cycle = AddCycle(s, 0, 0, c);
        Acq(cycle, 0, 3, 1.0F + c, 50.0 + c, 10 + c);
        Acq(cycle, 1, 3, 5.0F + c, 51.0 + c, 20 + c);
    }
    using Cube = BaseModel::TFloatCube;
    // What the callers' cubes held before: nothing, a larger cube of other values, a smaller one, ragged rows.
    const Cube earlier[] = {{}, Cube(5, BaseModel::TFloatMatrix(9, BaseModel::TFloatArray(4, -1.0))),
                            Cube(1, BaseModel::TFloatMatrix(1, BaseModel::TFloatArray(1, 7.0))),
                            {{{1, 2, 3, 4, 5}}, {}, {{}, {9}}}};
    BaseModel::TFloatCube fluor, cycles, temp;
    BaseModel::TSampleNoArray nos;
    BaseModel::TAcqTimeCube time;
    s->GetFluorCycles(-1, static_cast<ISamplePosList*>(nullptr), fluor, cycles, nos);
    // The results are copied because fluor, cycles and temp are passed to the following requests
    // as well and get overwritten.
    const Cube newFluor = fluor, newCycles = cycles;
    s->GetFluorTemp(-1, Positions({2, 0}).get(), fluor, temp, nos, 0);
    const Cube newListFluor = fluor, newTemp = temp;
    const TAcqCubeSet all{BaseModel::aqtFluor, BaseModel::aqtTemp, BaseModel::aqtTime};
    s->CreateAcquisitionCubes(-1, all, fluor, temp, time);
    const Cube allFluor = fluor, allTemp = temp;
    const BaseModel::TAcqTimeCube allTime = time;
    ASSERT_EQ(newFluor.size(), 3U);
    ASSERT_EQ(newFluor[2].size(), 3U);
    // Sample 2, logical acquisition 1, channel 1: the base is 5 + 1 and the sample adds 2, which
    // gives 8.
    EXPECT_EQ(newFluor[2][1][1], 6.0 + 2);
    for (std::size_t i = 0; i < std::size(earlier); ++i) {
        SCOPED_TRACE(i);
        fluor = cycles = temp = earlier[i];
        s->GetFluorCycles(-1, static_cast<ISamplePosList*>(nullptr), fluor, cycles, nos);
        EXPECT_EQ(fluor, newFluor);
        EXPECT_EQ(cycles, newCycles);
        fluor = temp = earlier[i];
        s->GetFluorTemp(-1, Positions({2, 0}).get(), fluor, temp, nos, 0);
        EXPECT_EQ(fluor, newListFluor);
        EXPECT_EQ(temp, newTemp);
        fluor = temp = earlier[i];
        // The old time cube is wrong in each dimension: 2 samples instead of 3, 7 rows instead of
        // 3 and 1 channel instead of 2, filled with 99.
        time.assign(2, BaseModel::TAcqTimeMatrix(7, BaseModel::TAcqTimeArray(1, 99)));
        s->CreateAcquisitionCubes(-1, all, fluor, temp, time);
        EXPECT_EQ(fluor, allFluor);
        EXPECT_EQ(temp, allTemp);
        EXPECT_EQ(time, allTime);
        // A failed read leaves the callers' cubes empty, as before.
        fluor = cycles = earlier[i];
        EXPECT_THROW(s->GetFluorCycles(-1, Positions({-1}).get(), fluor, cycles, nos), Rtl::ERangeError);
        EXPECT_TRUE(fluor.empty());
        EXPECT_TRUE(cycles.empty());
    }
}

// While the cache is off (a run adds acquisitions) the cubes grow by what was added since the last request; after
// every addition they equal the cubes of a whole walk, for each program and set of cubes asked for, through
// repeated channels, short and empty point lists, another program's cycles, blocks growing past their first size,
// an earlier cycle grown, cycles cleared and refilled, and the range errors of a whole walk.
TEST_F(PlateAcqStore, CubesGrownWhileTheCacheIsOffEqualCubesWalkedWhole) {
    Intf<IVKTAcquisitionStore> s = NewStore(4, 3);
    s->SetCubeCacheEnabled(false);
    using BaseModel::aqtFluor;
    using BaseModel::aqtTemp;
    using BaseModel::aqtTime;
    // The empty set is among the requests on purpose of coverage: asking for no cube at all must
    // also behave alike on both ways, including when the data would give a range error.
    const TAcqCubeSet sets[] = {TAcqCubeSet{aqtFluor, aqtTemp, aqtTime}, TAcqCubeSet{aqtFluor},
                                TAcqCubeSet{aqtTemp, aqtTime}, TAcqCubeSet{}};
    std::int32_t compared = 0;
    // Makes each request twice, once through the store, which may extend the cubes it has, and
    // once with a new visitor over all cycles, which serves as the reference. Both the cubes and
    // the question whether a range error came must agree. One call makes 3 programs * 4 sets = 12
    // comparisons.
    auto sameAsWhole = [&](const char* step) {
        SCOPED_TRACE(step);
        for (const std::int32_t program : {-1, 0, 1}) {
            for (const TAcqCubeSet& types : sets) {
                BaseModel::TFloatCube fluor, temp, wholeFluor, wholeTemp;
                BaseModel::TAcqTimeCube time, wholeTime;
                bool grownFailed = false, wholeFailed = false;
                try {
                    s->CreateAcquisitionCubes(program, types, fluor, temp, time);
                } catch (const Rtl::ERangeError&) {
                    grownFailed = true;
                }
                try {
                    TCubeVisitor visitor(types, wholeFluor, wholeTemp, wholeTime);
                    Impl(s)->CycleAcqVisit(program, visitor);
                } catch (const Rtl::ERangeError&) {
                    wholeFailed = true;
                    // An aborted walk leaves its cubes partly filled, whereas a failed request to
                    // the store gives empty ones. The reference is emptied here so that the two
                    // can be compared.
                    wholeFluor.clear();
                    wholeTemp.clear();
                    wholeTime.clear();
                }
                EXPECT_EQ(grownFailed, wholeFailed) << "program " << program;
                EXPECT_EQ(fluor, wholeFluor) << "program " << program;
                EXPECT_EQ(temp, wholeTemp) << "program " << program;
                EXPECT_EQ(time, wholeTime) << "program " << program;
                ++compared;
            }
        }
    };
    // Gives each channel its own integration time and reference: 200 and 0.5, 210 and 1.5, 220 and
    // 2.5. The fluorescence thus differs from the point, and a value calculated with another
    // channel's settings would not match.
    auto acq = [](BaseModel::TCycle* cycle, std::uint32_t channel, std::int32_t points, float base, double temp,
                  std::uint32_t time) {
        TVKTFloAcquisition* a = Acq(cycle, channel, points, base, temp, time);
        a->IntegrationTime = static_cast<std::uint16_t>(200 + 10 * channel);
        a->ReferenceValue = 0.5 + channel;
        return a;
    };

    sameAsWhole("empty");
    BaseModel::TCycle* first = AddCycle(s, 0, 0, 0);
    sameAsWhole("an empty cycle");
    for (std::uint32_t c = 0; c < 3; ++c) {
        acq(first, c, 4, 100.0F + c, 60.0 + c, 1000 + c);
        sameAsWhole("one channel after the other");
    }
    acq(first, 0, 4, 200.0F, 62.0, 1100); // channel 0 again: the next logical acquisition
    sameAsWhole("a repeated channel");
    acq(first, 2, 4, 210.0F, 62.5, 1101);
    sameAsWhole("the repeat's second channel");
    BaseModel::TCycle* other = AddCycle(s, 1, 0, 0);
    acq(other, 0, 2, 300.0F, 70.0, 1200); // two points of four
    acq(other, 1, 0, 0.0F, 70.0, 1201);   // none
    sameAsWhole("another program with short and empty acquisitions");
    acq(other, 2, 4, 320.0F, 70.5, 1202);
    sameAsWhole("another program's third channel");
    // Forty cycles of both programs, channels out of order: the blocks grow past their first size twice.
    for (std::uint32_t k = 1; k <= 40; ++k) {
        BaseModel::TCycle* cycle = AddCycle(s, k % 2, 1, k);
        // Channel 1 comes before channel 0, so a cycle does not begin with channel 0. Comparing
        // after single channels, in cycles 13, 26, 39 and 40, also catches requests made while a
        // round is still incomplete.
        for (const std::uint32_t c : {1U, 0U, 2U}) {
            acq(cycle, c, 4, 1000.0F + 10.0F * static_cast<float>(k) + static_cast<float>(c), 50.0 + k, 2000 + 3 * k + c);
            if (k % 13 == 0 || k > 38) sameAsWhole("many cycles");
        }
    }
    sameAsWhole("many cycles done");
    acq(first, 1, 4, 400.0F, 63.0, 1102); // an earlier cycle grows: walked whole again
    sameAsWhole("an earlier cycle grown");
    // The pointers to the earlier cycles are not used after this. What the store has grown so far
    // must go too, or the refilled store would show old rows.
    s->ClearCycles();
    sameAsWhole("cleared");
    BaseModel::TCycle* again = AddCycle(s, 0, 0, 0);
    acq(again, 1, 4, 7.0F, 40.0, 5);
    sameAsWhole("refilled");
    acq(again, 2, 5, 9.0F, 41.0, 6); // more points than samples: a range error while any cube is asked for
    sameAsWhole("too many points");
    // Setting new counts also drops the cycles: the value checked at the end, 700 in logical
    // acquisition 1, fits a store that begins with c0.
    s->Initialize(5, 3);
    BaseModel::TCycle* c0 = AddCycle(s, 0, 0, 0);
    acq(c0, 0, 5, 1.0F, 30.0, 1);
    sameAsWhole("new counts");
    BaseModel::TCycle* c1 = AddCycle(s, 0, 0, 1);
    // Channels 0 and 1 have one acquisition each, so the cubes are one row deep. The second cycle
    // is logical acquisition 1, though, and would need a second row. Channel 0 added below raises
    // the depth to 2 and the same data can be read.
    acq(c1, 1, 5, 2.0F, 31.0, 2); // a logical acquisition past the deepest channel: a range error
    sameAsWhole("past the deepest channel");
    acq(c1, 0, 5, 3.0F, 32.0, 3);
    sameAsWhole("deep enough again");
    // 29 calls of 12 comparisons: 9 before the loop, 12 inside it (four cycles with three channels
    // each) and 8 after it. The count guards against a step or a combination dropping out
    // unnoticed, so a new step needs a new number here.
    EXPECT_EQ(compared, 12 * 29);

    // The grown cubes go with the cache: on again, whole cubes are cached; they equal the grown ones.
    BaseModel::TFloatCube grown, cached, temp;
    BaseModel::TAcqTimeCube time;
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor}, grown, temp, time);
    // The grown cube was fetched before the switch and is compared with the one made after it. The
    // change of mode must not change the values for the same data.
    s->SetCubeCacheEnabled(true);
    s->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor}, cached, temp, time);
    ASSERT_EQ(cached.size(), 5U);
    EXPECT_EQ(cached[4][1][0], 700.0); // point 7, 10000 / 0.5 / 200
    EXPECT_EQ(grown, cached);
}

} // namespace PlateAcqStoreTests
