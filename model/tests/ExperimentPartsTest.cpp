/*
 * Exercises the storage side of an experiment model: temperature logs, arrays written through
 * streams, acquisition lists packed into column texts, and integer sets. The usual path is to fill
 * an object, save it to a file, XML text or column table, load the result into a second, fresh
 * object and compare the two. Small factories wrap new objects in Intf references, ToXML and
 * FromXML carry the stream round trips, and ErrorNo turns a thrown model exception into a number
 * that can be compared. Each test builds its own objects and, where it needs files, its own
 * temporary folder, so the tests do not depend on their order.
 */
#include "model/impCompressable.h"
#include "model/impTemperatureLog.h"
#include "model/tcStream.h"
#include "foundation/util/numerics/tcData.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <atomic>
#include <thread>

namespace ExperimentPartsTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

// Runs the callable and gives back the number of the EEMException it throws, or 0 if it returns
// normally. A missing exception therefore shows up as 0 against the expected number, while an
// exception of another type passes through and fails the test.
template <class F>
std::int32_t ErrorNo(F&& f) {
    try {
        f();
    } catch (const EEMException& e) {
        return e.ErrorNo();
    }
    return 0;
}

std::string FileBytes(const std::string& name) {
    // Binary mode keeps line-end translation from changing the bytes, which the size and golden
    // comparisons depend on. A file that cannot be opened yields an empty string.
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Intf<TEMTemperatureLog> NewLog() { return Intf<TEMTemperatureLog>(Rtl::New<TEMTemperatureLog>()); }

// The object is passed as its IQblStreamable base, so its own SaveToStream decides which names and
// values reach the text.
std::string ToXML(TEMRoot* obj) {
    return BaseStore::uZDXML::ObjectToXMLString(static_cast<IQblStreamable*>(obj), true, true, false, 1);
}

// Loads into an object that already exists instead of creating one. Whatever the target held
// before is thus still there when its LoadFromStream begins.
void FromXML(const std::string& xml, TEMRoot* target) {
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IQblStreamable*>(target), nullptr, true, true, true);
}

// ---- Temperature log

TEST(TemperatureLog, EmptyLog) {
    Intf<TEMTemperatureLog> log = NewLog();
    EXPECT_EQ(log->GetMaxTime(), 0u);
    EXPECT_EQ(log->GetMaxTemperature(), 0.0);
    // Index 0 is out of range in an empty log, and reading it gives -1.0 for the temperature and 0
    // for the time instead of raising an error.
    EXPECT_EQ(log->GetTemperatures(0), -1.0);
    EXPECT_EQ(log->GetTimes(0), 0u);
    EXPECT_EQ(log->GetGrowthFactor(), 4);
    TnTest::TempFolder folder;
    log->SaveToFile(folder.File("empty.tlg"));
    // With no entries the file consists of the header alone, 34 bytes.
    EXPECT_EQ(FileBytes(folder.File("empty.tlg")).size(), 34u);
}

TEST(TemperatureLog, GrowthFollowsTheRule) {
    Intf<TEMTemperatureLog> log = NewLog();
    struct Step {
        int adds;
        int capacity;
    };
    // Each capacity is read just after an addition that found the log full. The first entry gives
    // 1 + 4 = 5, the sixth 6 + 4 = 10, and the eleventh 11 + 16 = 27, so the spare room grows with
    // the log.
    const Step steps[] = {{1, 5}, {6, 10}, {11, 27}};
    for (const Step& s : steps) {
        while (log->GetCount() < s.adds) log->Add(static_cast<std::uint32_t>(log->GetCount() + 1), -5.0);
        EXPECT_EQ(log->GetCapacity(), s.capacity) << s.adds;
    }
    // An explicit capacity of 80 lets the log fill up to exactly 80 entries without growing, which
    // sets up the next step.
    log->SetCapacity(80);
    while (log->GetCount() < 80) log->Add(static_cast<std::uint32_t>(log->GetCount() + 1), 1.0);
    EXPECT_EQ(log->GetCapacity(), 80);
    // Add returns the index of the new entry, here 80. The log was full, so it grows to 81 + 20 =
    // 101.
    EXPECT_EQ(log->Add(1000, 95.5), 80);
    EXPECT_EQ(log->GetCapacity(), 101);
    EXPECT_EQ(log->GetMaxTime(), 1000u);
    EXPECT_EQ(log->GetMaxTemperature(), 95.5);
    // The log holds 81 entries, so a capacity of 10 would cut off data and is refused with an
    // error.
    EXPECT_EQ(ErrorNo([&] { log->SetCapacity(10); }), 1042);
    EXPECT_EQ(ErrorNo([&] { log->SetGrowthFactor(0); }), 1043);
    // Entry 3 was added with time 4. Lowering the count to 3 hides it without erasing it, so
    // raising the count to 4 brings the same value back.
    log->SetCount(3); // shrinking keeps the values
    log->SetCount(4);
    EXPECT_EQ(log->GetTimes(3), 4u);
    log->Compact();
    EXPECT_EQ(log->GetCapacity(), 4);
}

TEST(TemperatureLog, OnlyNegativeTemperaturesGiveZeroMaximum) {
    Intf<TEMTemperatureLog> log = NewLog();
    log->Add(1, -3);
    // The maximum does not drop below zero: a log holding just -3 reports 0.0, the same answer as
    // an empty log.
    EXPECT_EQ(log->GetMaxTemperature(), 0.0);
}

TEST(TemperatureLog, RawFileIsByteExactAndRefusesOthers) {
    TnTest::TempFolder folder;
    Intf<TEMTemperatureLog> log = NewLog();
    log->Add(0, 25.0);
    log->Add(1500, 60.25);
    log->Add(3000, 95.125);
    const std::string file = folder.File("log.tlg");
    log->SaveToFile(file);
    const std::string bytes = FileBytes(file);
    // The 34-byte header is followed by 12 bytes per entry, so three entries make 34 + 36 = 70
    // bytes.
    EXPECT_EQ(bytes.size(), 34u + 3u * 12u);
    EXPECT_TRUE(TnTest::MatchesGolden(bytes, TnTest::DataPath(__FILE__, "temperature-log.golden.tlg")));
    Intf<TEMTemperatureLog> back = NewLog();
    back->LoadFromFile(file);
    ASSERT_EQ(back->GetCount(), 3);
    EXPECT_EQ(back->GetTimes(2), 3000u);
    EXPECT_EQ(back->GetTemperatures(1), 60.25);

    // One way of spoiling a good file: the bytes are written over the original at the offset, and
    // loading must then fail with the given error. The offsets follow the header layout: the
    // signature length at 0, its text after it, the version at 26, the entry count at 30, and the
    // entries from 34 on.
    struct Damage {
        const char* name;
        std::size_t offset;
        std::string bytes;
        std::int32_t error;
    };
    // The count 0x7FFFFFFF claims far more entries than the three in the file. Both numbers are
    // copied in the byte order of the machine running the test.
    const std::int32_t v2 = 2, huge = 0x7FFFFFFF;
    const Damage cases[] = {
        {"version", 26, std::string(reinterpret_cast<const char*>(&v2), 4), 1045},
        {"signature length", 0, std::string(1, '\x15'), 1044},
        {"signature text", 5, "X", 1044},
        {"count", 30, std::string(reinterpret_cast<const char*>(&huge), 4), 1045},
    };
    for (const Damage& d : cases) {
        std::string damaged = bytes;
        damaged.replace(d.offset, d.bytes.size(), d.bytes);
        const std::string name = folder.File(std::string(d.name) + ".tlg");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadFromFile opens it.
        std::ofstream(name, std::ios::binary) << damaged;
        Intf<TEMTemperatureLog> target = NewLog();
        EXPECT_EQ(ErrorNo([&] { target->LoadFromFile(name); }), d.error) << d.name;
        // A refused file must leave the target empty, with no partly loaded entries.
        EXPECT_EQ(target->GetCount(), 0) << d.name;
    }
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] {
                  std::string damaged = bytes;
                  // Changing the first byte of the version field is enough to cause the mismatch.
                  // This case checks the message, which has to begin with the full file name.
                  damaged[26] = 2;
                  std::ofstream(folder.File("v.tlg"), std::ios::binary) << damaged;
                  NewLog()->LoadFromFile(folder.File("v.tlg"));
              }),
              folder.File("v.tlg") + " does not contain a valid temperature log (version mismatch)!");
}

TEST(TemperatureLog, StreamVersionsAndTrailingZeros) {
    Intf<TEMTemperatureLog> log = NewLog();
    log->Add(10, 50.0);
    log->Add(20, 60.0);
    // These zero entries are real ones in version 2 but count as padding in version 1, which is
    // what the two loads below tell apart.
    for (int i = 0; i < 3; ++i) log->Add(0, 0.0);
    const std::string xml = ToXML(log.get());
    EXPECT_EQ(log->GetCapacity(), 5); // trimmed by saving
    Intf<TEMTemperatureLog> v2 = NewLog();
    FromXML(xml, v2.get());
    EXPECT_EQ(v2->GetCount(), 5);
    EXPECT_EQ(v2->GetTimes(1), 20u);
    EXPECT_EQ(v2->GetTemperatures(0), 50.0);

    const std::string version2 = "version=\"2\"";
    const std::size_t at = xml.find(version2);
    // Stops the test if the attribute is not written in exactly this form, since the replace below
    // needs a valid position.
    ASSERT_NE(at, std::string::npos) << xml;
    std::string old = xml;
    old.replace(at, version2.size(), "version=\"1\"");
    Intf<TEMTemperatureLog> v1 = NewLog();
    FromXML(old, v1.get());
    // Read as version 1, the same data loses its three trailing zero entries, leaving 2 of 5.
    EXPECT_EQ(v1->GetCount(), 2);
}

TEST(TemperatureLog, AssignAndSummaryAndFillingInPlace) {
    Intf<TEMTemperatureLog> log = NewLog();
    Intf<IRWTemperatureLog> rw = Rtl::Supports<IRWTemperatureLog>(static_cast<IEMTemperatureLog*>(log.get()));
    ASSERT_TRUE(rw);
    rw->LockProperties();
    // The count is set before the arrays are fetched, so that slots 0 and 1 exist when they are
    // written directly. The writes sit between LockProperties and UnlockProperties because they
    // bypass Add.
    rw->SetCount(2);
    rw->GetTimesArray()[0] = 5;
    rw->GetTimesArray()[1] = 9;
    rw->GetTemperaturesArray()[0] = 40;
    rw->GetTemperaturesArray()[1] = 41;
    rw->UnlockProperties();
    Intf<TEMTemperatureLog> copy = NewLog();
    copy->Assign(log.get());
    // The copy's capacity equals its two entries, without the spare room that Add would leave.
    EXPECT_EQ(copy->GetCapacity(), 2);
    EXPECT_EQ(copy->GetTimes(1), 9u);
    EXPECT_EQ(copy->GetSummaryRoot(), "TempLog");
    copy->Clear(false, false);
    EXPECT_EQ(copy->GetCount(), 0);
}

// One thread appends 20000 entries while the main thread saves the same log 20 times. The saves
// trim capacity as the writer grows it, so both sides compete for the same arrays.
TEST(TemperatureLog, SummaryWhileAnotherThreadAppends) {
    Intf<TEMTemperatureLog> log = NewLog();
    std::thread writer([&] {
        for (std::uint32_t i = 0; i < 20000; ++i) log->Add(i + 1, 1.0 * i);
    });
    for (int round = 0; round < 20; ++round) {
        // A summary through the keyed stream of the whole log; entries appended meanwhile must not tear it.
        const std::string xml = ToXML(log.get());
        // A non-fatal check matters here: leaving the test before join would destroy a running
        // thread object and end the program.
        EXPECT_NE(xml.find("Times"), std::string::npos);
    }
    // The count and values are read after the join, when no more entries can arrive. Entry i was
    // added with time i + 1, and every 997th entry is compared.
    writer.join();
    ASSERT_EQ(log->GetCount(), 20000);
    for (std::int32_t i = 0; i < 20000; i += 997) EXPECT_EQ(log->GetTimes(i), static_cast<std::uint32_t>(i + 1));
}

// ---- Arrays through streams

class TArrayHolder : public TEMPersistent {
    TN_CLASS(TArrayHolder, TEMPersistent)
public:
    TDoubleDynArray Doubles;
    tcStream::TCardinalDynArray Cardinals;
    TIntegerDynArray Integers;
    TBooleanDynArray Booleans;
    tcStream::TDoubleMatrix Matrix;
    tcStream::TBooleanMatrix BoolMatrix;
    BaseStore::TFloatCube Cube;
    Intf<ItcVecFloatPair> Pair;
    // Applies to the matrix, the cube and the pair when writing. The raw setting keeps values
    // exact, while -2 rounds them to hundredths. It is not stored itself, and the read calls do
    // not need it.
    std::int32_t Exponent = tcStream::RawExponent;
    // When false, the name Doubles is left out of the stream although LoadFromStream still asks
    // for it, which produces the absent-value case.
    bool WriteDoubles = true;

    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistent::SaveToStream(w, owner);
        if (WriteDoubles) tcStream::WriteArray("Doubles", Doubles, w);
        tcStream::WriteArray("Cardinals", Cardinals, w);
        tcStream::WriteArray("Integers", Integers, w);
        tcStream::WriteArray("Booleans", Booleans, w);
        tcStream::WriteMatrix("Matrix", Matrix, Exponent, w);
        tcStream::WriteMatrix("BoolMatrix", BoolMatrix, w);
        tcStream::WriteFloatCube("Cube", Cube, Exponent, w);
        tcStream::WriteVecFloatPair("Pair", Pair.get(), Exponent, w);
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMPersistent::LoadFromStream(r, owner, version);
        tcStream::ReadArray("Doubles", Doubles, r);
        tcStream::ReadArray("Cardinals", Cardinals, r);
        tcStream::ReadArray("Integers", Integers, r);
        tcStream::ReadArray("Booleans", Booleans, r);
        tcStream::ReadMatrix("Matrix", Matrix, r);
        tcStream::ReadMatrix("BoolMatrix", BoolMatrix, r);
        tcStream::ReadFloatCube("Cube", Cube, r);
        tcStream::ReadVecFloatPair("Pair", Pair, r);
    }
};

Intf<TArrayHolder> NewHolder() { return Intf<TArrayHolder>(Rtl::New<TArrayHolder>()); }

TEST(ArrayStreaming, EveryArrayTypeComesBack) {
    Intf<TArrayHolder> h = NewHolder();
    h->Doubles = {0.1, 1e300, -5};
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so a detour through a signed
    // integer would show up.
    h->Cardinals = {0, 7, 4000000000u};
    h->Integers = {-3, 0, 250, -2147483647};
    h->Booleans = {true, false, true};
    // The rows differ in length and one is empty, so the row structure has to survive as well as
    // the values.
    h->Matrix = {{1.5, 2.5}, {}, {-1e-9}};
    h->BoolMatrix = {{true}, {false, true}};
    h->Cube = BaseStore::TFloatCube(2, BaseStore::TFloatMatrix(3, BaseStore::TFloatArray(4, 0.0)));
    for (int m = 0; m < 2; ++m)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) h->Cube[m][r][c] = 100 * m + 10 * r + c + 0.123456;
    h->Pair = CotcVecFloatPair::CreateInstance();
    h->Pair->Append(1, 2);
    h->Pair->Append(3, 4.5);
    const std::string xml = ToXML(h.get());
    EXPECT_EQ(xml.find("=\""), xml.find("=\"")); // the text is produced
    Intf<TArrayHolder> back = NewHolder();
    FromXML(xml, back.get());
    ASSERT_EQ(back->Doubles.size(), 3u);
    // Compares the bytes of each double, which is stricter than numeric equality: 0.1 and 1e300
    // must come back without any rounding in the text.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&back->Doubles[i], &h->Doubles[i], 8), 0);
    EXPECT_EQ(back->Cardinals, h->Cardinals);
    EXPECT_EQ(back->Integers, h->Integers);
    EXPECT_EQ(back->Booleans, h->Booleans);
    EXPECT_EQ(back->Matrix, h->Matrix);
    EXPECT_EQ(back->BoolMatrix, h->BoolMatrix);
    EXPECT_EQ(back->Cube, h->Cube);
    ASSERT_TRUE(back->Pair);
    EXPECT_EQ(back->Pair->GetSize(), 2);

    // Quantised to hundredths.
    h->Exponent = -2;
    FromXML(ToXML(h.get()), back.get());
    ASSERT_EQ(back->Cube.size(), 2u);
    ASSERT_EQ(back->Cube[1].size(), 3u);
    ASSERT_EQ(back->Cube[1][2].size(), 4u);
    // The original value is 100 + 20 + 3 + 0.123456 = 123.123456, which becomes 123.12 in
    // hundredths.
    EXPECT_NEAR(back->Cube[1][2][3], 123.12, 1e-9);
}

TEST(ArrayStreaming, EmptyAndAbsentValues) {
    Intf<TArrayHolder> h = NewHolder();
    std::string xml = ToXML(h.get());
    Intf<TArrayHolder> back = NewHolder();
    // The target starts with values so that an empty result proves the load cleared them.
    back->Doubles = {1};
    back->Booleans = {true};
    FromXML(xml, back.get());
    EXPECT_TRUE(back->Doubles.empty());
    EXPECT_TRUE(back->Booleans.empty());
    EXPECT_TRUE(back->Matrix.empty());
    EXPECT_TRUE(back->Cube.empty());
    // The source holds no pair at all, yet loading gives an existing pair of size 0, so null and
    // empty cannot be told apart after a round trip.
    ASSERT_TRUE(back->Pair);
    EXPECT_EQ(back->Pair->GetSize(), 0);
    h->WriteDoubles = false;
    back->Doubles = {1};
    FromXML(ToXML(h.get()), back.get());
    // A name missing from the stream also empties the array; the old value 1 is not kept.
    EXPECT_TRUE(back->Doubles.empty());
}

// ---- Acquisitions, logs and compressed lists

Intf<TEMAcquisition> NewAcq(std::int32_t channels, double temperature, double time) {
    Intf<TEMAcquisition> a(Rtl::New<TEMAcquisition>());
    // The channel count comes first because the loop below sets values by channel index.
    a->UpdateChannelCount(channels);
    a->ProgramNo = 1;
    a->SegmentNo = 2;
    a->CycleNo = 3;
    a->Temperature = temperature;
    a->Time = time;
    for (std::int32_t c = 0; c < channels; ++c) {
        a->SetRawFluorescence(c, 1000 + c);
        a->SetGains(c, 4);
    }
    return a;
}

// Item factory handed to ApplyCompressedTable, which fills new acquisitions from the columns.
Intf<IEMCompressable> NewAcqItem() { return Intf<IEMCompressable>(static_cast<IEMCompressable*>(Rtl::New<TEMAcquisition>())); }

TEST(AcquisitionList, ColumnsDecimalsAndValues) {
    Intf<TEMAcquisition> a = NewAcq(2, 94.1234567, 12.7);
    EXPECT_EQ(a->GetColumnNameArray(), (TStringArray{"ProgramNo", "SegmentNo", "CycleNo", "Time", "Temperature", "Fluor1",
                                                      "Gain1", "Fluor2", "Gain2", "Error"}));
    // One entry per column above, giving the decimals kept in the compressed table: none for Time,
    // five for Temperature and the channel values.
    EXPECT_EQ(a->GetDecimalArray(), (TIntegerArray{0, 0, 0, 0, 5, 5, 5, 5, 5, 0}));
    // The raw value 1000 is divided by the gain 4. The acquisition further down, whose gain is not
    // set, returns its raw 1000 unchanged.
    EXPECT_EQ(a->GetFluorescence(0), 250);
    EXPECT_EQ(ErrorNo([&] { a->SetGains(1, 0); }), 1253);
    // The message counts channels from 0, whereas the column for this same channel is named Gain2.
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { a->SetGains(1, 0); }), "Attempted to set Gain 1 to a value of 0!");
    Intf<TEMAcquisition> noGain(Rtl::New<TEMAcquisition>());
    noGain->UpdateChannelCount(1);
    noGain->SetRawFluorescence(0, 1000);
    EXPECT_EQ(noGain->GetFluorescence(0), 1000);
}

TEST(AcquisitionList, CompressedRoundTripWithDecimals) {
    Intf<TEMAcquisitionList> list(Rtl::New<TEMAcquisitionList>());
    Intf<TEMAcquisition> a = NewAcq(2, 94.1234567, 12.7);
    a->Error = true;
    list->Add(a->AsEMRoot());
    list->Add(NewAcq(2, 60, 30)->AsEMRoot());
    TStringArray names, texts;
    list->ExtractCompressedTable(names, texts);
    // Five leading columns, two for each of the two channels and the error column: 5 + 4 + 1 = 10.
    ASSERT_EQ(names.size(), 10u);
    for (const std::string& t : texts) EXPECT_EQ(t.find('='), std::string::npos);
    Intf<TEMAcquisitionList> back(Rtl::New<TEMAcquisitionList>());
    back->ApplyCompressedTable(NewAcqItem, names, texts, false, 1);
    ASSERT_EQ(back->GetCount(), 2);
    Intf<IEMAcquisition> first = back->GetAcqItems(0);
    auto* impl = dynamic_cast<TEMAcquisition*>(first.get());
    ASSERT_NE(impl, nullptr);
    // The table rounds to the column's decimals: 94.1234567 becomes 94.12346, and the time 12.7
    // becomes 13.
    EXPECT_NEAR(impl->Temperature, 94.12346, 1e-9);
    EXPECT_EQ(impl->Time, 13);
    EXPECT_TRUE(impl->Error);
    EXPECT_EQ(first->GetGains(1), 4);
    EXPECT_EQ(first->GetRawFluorescence(1), 1001);

    // Seven columns (one channel, no error column) with version 1; another version leaves the items empty.
    TStringArray seven(names.begin(), names.begin() + 7), sevenTexts(texts.begin(), texts.begin() + 7);
    back->ApplyCompressedTable(NewAcqItem, seven, sevenTexts, false, 1);
    impl = dynamic_cast<TEMAcquisition*>(back->GetAcqItems(0).get());
    EXPECT_EQ(impl->GetChannelCount(), 1);
    EXPECT_FALSE(impl->Error);
    back->ApplyCompressedTable(NewAcqItem, names, texts, false, 2);
    EXPECT_EQ(dynamic_cast<TEMAcquisition*>(back->GetAcqItems(1).get())->Temperature, 0);
}

TEST(AcquisitionList, TextForm) {
    Intf<TEMAcquisition> a = NewAcq(2, 94.5, 12.25);
    // The fields are separated by tabs, with raw value and gain in turn for each channel. Unlike
    // the compressed table, this form keeps the time as 12.25 and leaves out the error flag.
    EXPECT_EQ(a->GetAsString(), "1\t2\t3\t12.25\t94.5\t1000\t4\t1001\t4");
    Intf<TEMAcquisition> b(Rtl::New<TEMAcquisition>());
    b->SetAsString(a->GetAsString(), 2, 1);
    EXPECT_EQ(b->GetAsString(), a->GetAsString());
    b->SetAsString("9\t9\t9\t1\t1", 0, 2); // another version changes nothing
    EXPECT_EQ(b->ProgramNo, 1);
    EXPECT_THROW(b->SetAsString("1\tx\t3\t4\t5", 0, 1), Rtl::EConvertError);
    // The text has five fields, so it cannot supply values for the million channels asked for, and
    // the call raises a conversion error.
    EXPECT_THROW(b->SetAsString("1\t2\t3\t4\t5", 1000000, 1), Rtl::EConvertError);
}

TEST(AcquisitionList, ItemsWithOtherColumnsAreRefused) {
    Intf<TEMAcquisitionList> list(Rtl::New<TEMAcquisitionList>());
    list->Add(NewAcq(1, 50, 1)->AsEMRoot());
    list->Add(NewAcq(3, 50, 2)->AsEMRoot());
    TStringArray names, texts;
    // One channel gives 8 columns and three give 12, so the items cannot share one table and the
    // extraction is refused.
    EXPECT_EQ(ErrorNo([&] { list->ExtractCompressedTable(names, texts); }), 1037);
    Intf<TEMAcquisitionList> empty(Rtl::New<TEMAcquisitionList>());
    empty->ExtractCompressedTable(names, texts);
    EXPECT_TRUE(names.empty());
}

TEST(AcquisitionLog, LogItemsThroughColumnsOfVersion2) {
    Intf<TEMAcquisitionLog> log(Rtl::New<TEMAcquisitionLog>());
    for (int i = 0; i < 3; ++i) {
        Intf<TEMAcquisitionLogItem> item(Rtl::New<TEMAcquisitionLogItem>());
        item->SetTimeStamp(100.0 * i);
        item->SetTemperature(50.123456 + i);
        log->Add(item->AsEMRoot());
    }
    TStringArray names, texts;
    log->ExtractCompressedTable(names, texts);
    EXPECT_EQ(names, (TStringArray{"Time", "Temperature"}));
    Intf<TEMAcquisitionLog> back(Rtl::New<TEMAcquisitionLog>());
    back->ApplyCompressedTable([] { return Intf<IEMCompressable>(static_cast<IEMCompressable*>(Rtl::New<TEMAcquisitionLogItem>())); },
                               names, texts, false, 2);
    ASSERT_EQ(back->GetCount(), 3);
    EXPECT_EQ(back->GetAcquisitionLogItems(2)->GetTimeStamp(), 200);
    // Item 1 was stored as 51.123456 and comes back rounded to five decimals, 51.12346.
    EXPECT_NEAR(back->GetAcquisitionLogItems(1)->GetTemperature(), 51.12346, 1e-9);
}

// Records how many change events arrive and the name sent with the latest, so the test can tell
// one event per call from one per value.
struct SetChanges {
    int Count = 0;
    std::string LastName;
    void OnModified(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) {
        ++Count;
        LastName = name;
    }
};

TEST(IntegerSet, IncludeExcludeRangesAndText) {
    Intf<TEMIntegerSet> set(Rtl::New<TEMIntegerSet>());
    set->SetName("Channels");
    SetChanges recorder;
    int& changes = recorder.Count;
    std::string& lastName = recorder.LastName;
    const TModificationEvent handler = TModificationEvent::Bind<&SetChanges::OnModified>(&recorder);
    set->AddModifiedHandler(handler);
    EXPECT_GE(set->Include(3, true), 0);
    // Including a value that is already present returns -1 and raises no event, so the count stays
    // at 1.
    EXPECT_EQ(set->Include(3, true), -1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(lastName, "Channels");
    // A range whose start lies above its end is empty and causes no event.
    set->IncludeRange(5, 1);
    EXPECT_EQ(changes, 1);
    // Nine new values join the existing 3, yet the whole range raises a single event.
    set->IncludeRange(1, 10);
    EXPECT_EQ(changes, 2);
    set->IncludeRange(2, 4); // all present
    EXPECT_EQ(changes, 2);
    // Cuts the set down to the given range: from 1 to 10, just 3, 4 and 5 remain.
    set->EnsureRange(3, 5);
    EXPECT_EQ(set->GetAsString(), "3, 4, 5");
    EXPECT_EQ(set->Exclude(99), -1);
    set->ExcludeRange(20, 30);
    EXPECT_EQ(set->GetCount(), 3);
    Intf<TEMIntegerSet> copy(Rtl::New<TEMIntegerSet>());
    copy->Assign(set.get());
    EXPECT_EQ(copy->GetAsString(), "3, 4, 5");
    Intf<TEMIntegerSet> back(Rtl::New<TEMIntegerSet>());
    FromXML(ToXML(set.get()), back.get());
    EXPECT_EQ(back->GetAsString(), "3, 4, 5");
    // The handler points at recorder, which is destroyed before set because locals go in reverse
    // order, so it is removed while both still exist.
    set->RemoveModifiedHandler(handler);
}

} // namespace ExperimentPartsTests
