/*
 * Tests a table of acquisition records in its several forms: single records of two widths, the
 * read/write table with its packed columns, its binary file, a filtered and sorted view, and the
 * model object stored as XML. FilledTable makes records whose values follow from their index, the
 * tests send them through a save and a load, and ExpectSameRecords compares the two ends. Packed
 * columns are expanded only when records are first read, so several tests expect a load to succeed
 * and the first read after it to fail. Errors are told apart by their number through ErrorNoOf.
 */
#include "model/impAcquisitionTable.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace AcquisitionTableTests {

using namespace BaseModel;
using Rtl::Intf;

// Gives 0 when nothing is thrown. Only EEMException is caught; any other exception passes through
// and fails the test that called it.
template <class F>
std::int32_t ErrorNoOf(F&& f) {
    try {
        f();
    } catch (const EEMException& e) {
        return e.ErrorNo();
    }
    return 0;
}

Intf<IRWAcquisitionTable> NewTable() { return Intf<IRWAcquisitionTable>(Rtl::New<TRWAcquisitionTable>()); }

// Reaches NeedsExpand and CompressedStale, which the tests ask of the class itself; the cast gives
// null for a table of another class.
TRWAcquisitionTable* Impl(const Intf<IRWAcquisitionTable>& t) { return dynamic_cast<TRWAcquisitionTable*>(t.get()); }

// `count` records of `channels` channels with values that differ in every field.
Intf<IRWAcquisitionTable> FilledTable(std::int32_t count, std::int32_t channels) {
    Intf<IRWAcquisitionTable> t = NewTable();
    t->SetChannelCount(channels);
    t->SetCount(count);
    for (std::int32_t i = 0; i < count; ++i) {
        TAcquisition* a = t->GetItems(i);
        // Record 8, for example, gets sample 1, program 3, cycle 2, time 8004, temperature 62, no
        // error flag and 801.125 in channel 1. The fractions are exact in binary, so tests can
        // compare the doubles with EXPECT_EQ.
        a->SampleNo = i % 7;
        a->ProgramNo = 1 + i % 3;
        a->SegmentNo = 2;
        a->CycleNo = i / 7 + 1;
        a->Time = 1000.5 * i;
        a->Temperature = 60.0 + 0.25 * i;
        a->Error = static_cast<std::uint8_t>(i % 5 == 0);
        for (std::int32_t c = 0; c < channels; ++c) a->SetRawFluor(c, 100.0 * i + c + 0.125);
    }
    return t;
}

void ExpectSameRecords(IAcquisitionTable* a, IAcquisitionTable* b, bool withError) {
    // The two ASSERT lines leave this helper, though not the calling test, before a shorter table
    // could be indexed past its end.
    ASSERT_EQ(a->GetCount(), b->GetCount());
    ASSERT_EQ(a->GetChannelCount(), b->GetChannelCount());
    for (std::int32_t i = 0; i < a->GetCount(); ++i) {
        TAcquisition* x = a->GetItems(i);
        TAcquisition* y = b->GetItems(i);
        EXPECT_EQ(x->SampleNo, y->SampleNo);
        EXPECT_EQ(x->ProgramNo, y->ProgramNo);
        EXPECT_EQ(x->SegmentNo, y->SegmentNo);
        EXPECT_EQ(x->CycleNo, y->CycleNo);
        EXPECT_EQ(x->Time, y->Time);
        EXPECT_EQ(x->Temperature, y->Temperature);
        // The binary file does not keep the error flag, so its test passes false here.
        if (withError) {
            EXPECT_EQ(x->Error, y->Error);
        }
        for (std::int32_t c = 0; c < x->GetChannelCount(); ++c) EXPECT_EQ(x->GetRawFluor(c), y->GetRawFluor(c));
    }
}

std::string ReadFileBytes(const std::string& name) {
    // Binary mode keeps line-end bytes as they are, which the size and byte comparisons rely on.
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- Records

TEST(AcquisitionRecord, RecordsOfBothWidths) {
    Intf<IRWAcquisitionTable> t = NewTable();
    t->SetItemClass(&T4ByteFluorAcquisition::StaticClass());
    t->SetChannelCount(2);
    t->SetCount(1);
    TAcquisition* a = t->GetItems(0);
    // This record class keeps a channel in 16 bits: 1234.9 loses its fraction, and 65536 + 7 wraps
    // to 7.
    a->SetRawFluor(0, 1234.9);
    EXPECT_EQ(a->GetRawFluor(0), 1234);
    a->SetRawFluor(1, 65536 + 7);
    EXPECT_EQ(a->GetRawFluor(1), 7);
    // With a channel that does not exist, GetFluor answers 0 while GetRawFluor and SetRawFluor
    // raise.
    EXPECT_EQ(a->GetFluor(99), 0);
    EXPECT_THROW(a->GetRawFluor(99), Rtl::ERangeError);
    EXPECT_THROW(a->SetRawFluor(2, 1), Rtl::ERangeError);
    // 32 bytes come before the channels: 32 + 2 * 2 = 36 here, and 32 + 2 * 8 = 48 for the wide
    // record further down.
    EXPECT_EQ(a->RecordSize(), 36);
    EXPECT_EQ(ErrorNoOf([&] { a->OverrideCalculatedFluor(0, 1); }), 1028);
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { a->OverrideCalculatedFluor(0, 1); }),
              "TAcquisition.OverrideCalculatedFluor must be overridden by T4ByteFluorAcquisition!");
    const TAcqColInfoDynArray info = a->GetColumnInfoArray();
    // Seven fixed columns and one for each of the two channels, so index 7 is the first channel.
    ASSERT_EQ(info.size(), 9u);
    EXPECT_EQ(info[7].Name, "Fluor1");
    EXPECT_EQ(info[8].Width, 2);

    Intf<IRWAcquisitionTable> w = FilledTable(1, 2);
    TAcquisition* b = w->GetItems(0);
    EXPECT_EQ(b->RecordSize(), 48);
    b->OverrideCalculatedFluor(1, 5.5);
    EXPECT_EQ(b->GetRawFluor(1), 5.5);
    EXPECT_EQ(b->GetColumnInfoArray()[8].Width, 8);
    // From a record of the other width only the header and the channel count come over.
    a->Assign(b);
    EXPECT_EQ(a->Time, b->Time);
    // The wide record holds 0.125 in channel 0, so the unchanged 1234 shows that the channel
    // values were not copied.
    EXPECT_EQ(a->GetRawFluor(0), 1234);
    // FilledTable flags each fifth record starting with record 0.
    EXPECT_TRUE(b->HasError());
}

TEST(AcquisitionRecord, BinaryLayoutIsLittleEndianWithoutErrorFlag) {
    Intf<IRWAcquisitionTable> t = FilledTable(2, 2);
    Rtl::TOwned<Rtl::TStringStream> s = Rtl::NewOwned<Rtl::TStringStream>();
    t->GetItems(1)->SaveToStream(s.get());
    const std::string bytes = s->DataString();
    // The 48 bytes are used up by the 32 before the channels and two doubles, which leaves no room
    // for the error flag. Time starts at byte 16 and the second channel at 32 + 8 = 40.
    ASSERT_EQ(bytes.size(), 48u);
    std::int32_t sample = 0;
    double time = 0, fluor2 = 0;
    std::memcpy(&sample, bytes.data(), 4);
    std::memcpy(&time, bytes.data() + 16, 8);
    std::memcpy(&fluor2, bytes.data() + 40, 8);
    EXPECT_EQ(sample, 1);
    EXPECT_EQ(time, 1000.5);
    // Record 1, channel 1: 100 * 1 + 1 + 0.125.
    EXPECT_EQ(fluor2, 101.125);
}

// ---- The read/write table

TEST(AcquisitionTable, EmptyTable) {
    Intf<IRWAcquisitionTable> t = NewTable();
    // Sample numbers start at 0, so -1 is what tells an empty table from one that has only sample
    // 0.
    EXPECT_EQ(t->CalcMaxSampleNo(), -1);
    EXPECT_TRUE(t->CalcAcqPrograms().empty());
    // Filled beforehand to show that CreateCompressedTable empties both lists instead of leaving
    // old entries.
    TStringDynArray names{"x"}, texts{"y"};
    t->CreateCompressedTable(names, texts);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(texts.empty());
}

TEST(AcquisitionTable, CountsProgramsAndSamples) {
    Intf<IRWAcquisitionTable> t = FilledTable(20, 2);
    EXPECT_EQ(t->CalcMaxSampleNo(), 6);
    EXPECT_EQ(t->CalcAcqPrograms(), (std::vector<std::int32_t>{1, 2, 3}));
    // Record 3 had program 1, but records 0 and 6 still have it, so 1 stays in the result and 40
    // is added.
    t->GetItems(3)->ProgramNo = 40; // beyond the first bits of the set
    EXPECT_EQ(t->CalcAcqPrograms(), (std::vector<std::int32_t>{1, 2, 3, 40}));
    t->Compact();
    EXPECT_EQ(t->GetCapacity(), 20);
    t->Clear();
    EXPECT_EQ(t->GetCount(), 0);
    EXPECT_EQ(t->GetChannelCount(), 0);
}

TEST(AcquisitionTable, CompressedAndExpandedBack) {
    Intf<IRWAcquisitionTable> t = FilledTable(3, 2);
    TStringDynArray names, texts;
    t->CreateCompressedTable(names, texts);
    EXPECT_EQ(names, (TStringDynArray{"SampleNo", "ProgramNo", "SegmentNo", "CycleNo", "Time", "Temperature", "Error",
                                      "Fluor1", "Fluor2"}));
    for (const std::string& text : texts) EXPECT_EQ(text.find('='), std::string::npos);
    Intf<IRWAcquisitionTable> u = NewTable();
    // Takes over the packed columns without making the records readable yet; the comparison below
    // reads them and so triggers the expansion, which the two NeedsExpand checks frame.
    u->ApplyCompressedTable(names, texts, 3, 2, 1);
    EXPECT_TRUE(Impl(u)->NeedsExpand());
    ExpectSameRecords(t.get(), u.get(), true);
    EXPECT_FALSE(Impl(u)->NeedsExpand());
    // The expanded table hands back the same columns without compressing again.
    TStringDynArray names2, texts2;
    u->CreateCompressedTable(names2, texts2);
    EXPECT_EQ(texts2, texts);
}

TEST(AcquisitionTable, LargeTablesPackTheSameColumnTextsOnSeveralThreads) {
    // 1,500 records of one channel stay below the size packed on several threads, those of six channels do not;
    // the columns both have hold the same bytes and must read the same.
    Intf<IRWAcquisitionTable> small = FilledTable(1500, 1);
    // A channel value depends on the record and channel index but not on the number of channels,
    // so Fluor1 is the same in both tables.
    Intf<IRWAcquisitionTable> large = FilledTable(1500, 6);
    TStringDynArray smallNames, smallTexts, names, texts;
    small->CreateCompressedTable(smallNames, smallTexts);
    large->CreateCompressedTable(names, texts);
    // Seven fixed columns and six channels. The loop below covers the eight columns of the small
    // table, which are the first eight here.
    ASSERT_EQ(texts.size(), 13u);
    for (std::size_t j = 0; j < smallTexts.size(); ++j) EXPECT_EQ(texts[j], smallTexts[j]) << names[j];
    Intf<IRWAcquisitionTable> back = NewTable();
    back->ApplyCompressedTable(names, texts, 1500, 6, 1);
    ExpectSameRecords(large.get(), back.get(), true);
}

TEST(AcquisitionTable, CompressedTableErrors) {
    Intf<IRWAcquisitionTable> t = FilledTable(3, 2);
    TStringDynArray names, texts;
    t->CreateCompressedTable(names, texts);
    Intf<IRWAcquisitionTable> u = NewTable();
    // One text fewer than there are names is noticed by ApplyCompressedTable itself, not on the
    // first read.
    EXPECT_EQ(ErrorNoOf([&] { u->ApplyCompressedTable(names, TStringDynArray(texts.begin(), texts.end() - 1), 3, 2, 1); }),
              1035);
    // Reordered columns load, and the first read reports them.
    TStringDynArray swapped = names, swappedTexts = texts;
    // Names and texts are swapped alike, so each name still goes with its own data and only the
    // order is wrong.
    std::swap(swapped[0], swapped[1]);
    std::swap(swappedTexts[0], swappedTexts[1]);
    u->ApplyCompressedTable(swapped, swappedTexts, 3, 2, 1);
    try {
        u->GetItems(0);
        FAIL() << "reordered columns were read";
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1039);
        EXPECT_EQ(std::string(e.Message()), "Index 0: CompressedColumnName (ProgramNo) does not equal ColumnInfo (SampleNo).");
        EXPECT_EQ(e.UserMessage(), "Internal error in expanding the acquisition table.");
    }
    // More records than the columns hold: refused before the records are made.
    Intf<IRWAcquisitionTable> v = NewTable();
    EXPECT_EQ(ErrorNoOf([&] { v->ApplyCompressedTable(names, texts, 0x7FFFFFF0, 2, 1); }), 1038);
    EXPECT_EQ(v->GetCount(), 0);
    // A later column shorter than the records: refused on expansion, nothing read past its data.
    TStringDynArray shortTexts = texts;
    TStringDynArray twoNames, twoTexts;
    FilledTable(2, 2)->CreateCompressedTable(twoNames, twoTexts);
    // Column 4 is Time. Its text comes from a table of two records while three are announced;
    // loading accepts this, and only the expansion finds it.
    shortTexts[4] = twoTexts[4];
    v->ApplyCompressedTable(names, shortTexts, 3, 2, 1);
    EXPECT_EQ(ErrorNoOf([&] { v->GetItems(0); }), 1038);
    // Damaged text.
    Intf<IRWAcquisitionTable> d = NewTable();
    TStringDynArray damaged = texts;
    // Column 3 is CycleNo; this damage too is reported by the first read and not by the load.
    damaged[3] = "!!!";
    d->ApplyCompressedTable(names, damaged, 3, 2, 1);
    EXPECT_EQ(ErrorNoOf([&] { d->GetItems(0); }), 1038);
    // An empty first text clears the table.
    Intf<IRWAcquisitionTable> e = FilledTable(2, 1);
    // The empty text outweighs the announced 5 records and 3 channels, and the two records already
    // in the table go as well.
    e->ApplyCompressedTable({"a"}, {""}, 5, 3, 1);
    EXPECT_EQ(e->GetCount(), 0);
}

TEST(AcquisitionTable, ChangesInsideWriteBracketReachTheNextSave) {
    Intf<IRWAcquisitionTable> t = FilledTable(3, 2);
    TStringDynArray names, texts;
    t->CreateCompressedTable(names, texts);
    EXPECT_FALSE(Impl(t)->CompressedStale());
    // The bracket is what marks the packed columns as stale. A table that is not stale hands back
    // the texts it already has, so without the mark the 4242 would be missing from the next save.
    t->StartWriting();
    t->GetItems(1)->SetRawFluor(0, 4242);
    t->StopWriting();
    EXPECT_TRUE(Impl(t)->CompressedStale());
    TStringDynArray names2, texts2;
    t->CreateCompressedTable(names2, texts2);
    Intf<IRWAcquisitionTable> u = NewTable();
    u->ApplyCompressedTable(names2, texts2, 3, 2, 1);
    EXPECT_EQ(u->GetItems(1)->GetRawFluor(0), 4242);
}

TEST(AcquisitionTable, AssignCopiesEveryRecord) {
    Intf<IRWAcquisitionTable> t = FilledTable(9, 3);
    Intf<IRWAcquisitionTable> u = NewTable();
    u->Assign(t.get());
    ExpectSameRecords(t.get(), u.get(), true);
}

TEST(AcquisitionTable, TableFileIsByteExactAndReadsBack) {
    TnTest::TempFolder folder;
    Intf<IRWAcquisitionTable> t = FilledTable(3, 2);
    t->SetExperimentType("Plate96");
    const std::string file = folder.File("table.raw");
    t->SaveToFile(file);
    const std::string bytes = ReadFileBytes(file);
    // A header of 64 bytes and three records of 48 bytes, 208 in all.
    EXPECT_EQ(bytes.size(), 64u + 3u * 48u);
    EXPECT_TRUE(TnTest::MatchesGolden(bytes, TnTest::DataPath(__FILE__, "acquisition-table.golden.raw")));

    Intf<IRWAcquisitionTable> u = NewTable();
    // Must be set before loading: the type is compared with the one in the file, and a different
    // one gives error 1036 as shown below.
    u->SetExperimentType("Plate96");
    u->LoadFromFile(file);
    ExpectSameRecords(t.get(), u.get(), false);
    // The file holds records and no packed columns, so the columns have to be made anew at the
    // next save.
    EXPECT_TRUE(Impl(u)->CompressedStale());

    Intf<IRWAcquisitionTable> other = NewTable();
    other->SetExperimentType("Rotor72");
    EXPECT_EQ(ErrorNoOf([&] { other->LoadFromFile(file); }), 1036);
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { other->LoadFromFile(file); }),
              "An error occurred while attempting to recover the experiment.\r\nExpected data type: Rotor72 does not "
              "match actual data type: Plate96");

    // An older signature with the same type loads.
    std::string older = bytes;
    // Byte 1 lies in the signature; the experiment type is left as it was and still matches.
    older[1] = 'X';
    const std::string olderFile = folder.File("older.raw");
    std::ofstream(olderFile, std::ios::binary) << older;
    Intf<IRWAcquisitionTable> w = NewTable();
    w->SetExperimentType("Plate96");
    w->LoadFromFile(olderFile);
    EXPECT_EQ(w->GetCount(), 3);
}

TEST(AcquisitionTable, DamagedRecordCountIsRefusedBeforeAllocation) {
    TnTest::TempFolder folder;
    Intf<IRWAcquisitionTable> t = FilledTable(3, 2);
    const std::string file = folder.File("table.raw");
    t->SaveToFile(file);
    std::string bytes = ReadFileBytes(file);
    const std::int32_t huge = 0x7FFFFFF0;
    // The record count is the four-byte integer at byte 56 of the header. The file still has only
    // three records, so the huge count must be refused by comparison and not by trying to
    // allocate.
    std::memcpy(bytes.data() + 56, &huge, 4);
    const std::string damaged = folder.File("damaged.raw");
    std::ofstream(damaged, std::ios::binary) << bytes;
    Intf<IRWAcquisitionTable> u = NewTable();
    EXPECT_EQ(ErrorNoOf([&] { u->LoadFromFile(damaged); }), 1036);
    EXPECT_EQ(u->GetCount(), 0);
    // Cut inside the records: the stream's read error.
    const std::string cut = folder.File("cut.raw");
    // 100 bytes are the 64 of the header and 36 of the first record's 48, so the very first record
    // runs short.
    std::ofstream(cut, std::ios::binary) << ReadFileBytes(file).substr(0, 100);
    EXPECT_ANY_THROW(u->LoadFromFile(cut));
}

// ---- The filtered table

TEST(FilteredAcquisitionTable, FilterSortAndUpdateBracket) {
    Intf<IRWAcquisitionTable> source = FilledTable(10, 1);
    Intf<IFilteredAcquisitionTable> f(Rtl::New<TFilteredAcquisitionTable>());
    // Without a data source the view is empty, and GetItems answers null instead of raising.
    EXPECT_EQ(f->GetCount(), 0);
    EXPECT_EQ(f->GetItems(0), nullptr);
    f->SetDataSource(source.get());
    ASSERT_EQ(f->GetCount(), 10);
    // Compares pointers: the view hands out the records of its source, not copies.
    for (std::int32_t i = 0; i < 10; ++i) EXPECT_EQ(f->GetItems(i), source->GetItems(i));

    int filterCalls = 0;
    // Static, so the address passed along with the callback stays valid after the test ends;
    // byFluorDesc is a separate object and so has a different address, though both hold 0.
    static const int evenTag = 0;
    // Update brackets nest. The inner pair closes without running the filter, and only the outer
    // EndUpdate does, once for each of the ten records.
    f->BeginUpdate();
    f->SetOnFilter([&](IFilteredAcquisitionTable*, IAcquisitionTable*, std::int32_t index, bool& accept) {
        ++filterCalls;
        accept = index % 2 == 0;
    }, &evenTag);
    f->SetFiltered(true);
    f->BeginUpdate();
    f->EndUpdate();
    EXPECT_EQ(filterCalls, 0);
    EXPECT_TRUE(f->GetIsUpdating());
    f->EndUpdate();
    EXPECT_EQ(filterCalls, 10);
    ASSERT_EQ(f->GetCount(), 5);
    // The even indexes 0, 2, 4, 6 and 8 remain, so place 2 of the view is record 4 of the source.
    EXPECT_EQ(f->GetItems(2), source->GetItems(4));

    static const int byFluorDesc = 0;
    f->SetOnCompare([](IFilteredAcquisitionTable*, IAcquisitionTable* s, std::int32_t a, std::int32_t b, void*) {
        const double x = s->GetItems(a)->GetRawFluor(0), y = s->GetItems(b)->GetRawFluor(0);
        // The larger value comes first. Channel 0 grows with the index, so record 8 leads the
        // filtered view and record 0 ends it.
        return x > y ? -1 : (x < y ? 1 : 0);
    }, &byFluorDesc);
    f->SetSorted(true);
    EXPECT_EQ(f->GetItems(0), source->GetItems(8));
    EXPECT_EQ(f->GetItems(4), source->GetItems(0));
    // Sorting stays on when the filter goes: all ten records are back, now led by record 9.
    f->SetFiltered(false);
    ASSERT_EQ(f->GetCount(), 10);
    EXPECT_EQ(f->GetItems(0), source->GetItems(9));
    EXPECT_EQ(f->GetChannelCount(), 1);
    EXPECT_EQ(f->CalcMaxSampleNo(), 6);
}

TEST(FilteredAcquisitionTable, BaseTableReadingIsAbstract) {
    Intf<IAcquisitionTable> t(Rtl::New<TBaseAcquisitionTable>());
    // The base class raises an assertion that names the method a derived table has to supply.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { t->StartReading(); }),
              "TBaseAcquisitionTable must implement StartReading");
}

// ---- The model object

Intf<TEMAcquisitionTable> NewEMTable() { return Intf<TEMAcquisitionTable>(Rtl::New<TEMAcquisitionTable>()); }

std::string TableXML(TEMAcquisitionTable* t) {
    return BaseStore::uZDXML::ObjectToXMLString(static_cast<BaseRuntime::IQblStreamable*>(t), true, true, false, 1);
}

// The fifth argument is false for a full load; the template case in StoredThroughItsColumns passes
// true there and gets no records.
void LoadTableXML(const std::string& xml, TEMAcquisitionTable* t) {
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<BaseRuntime::IQblStreamable*>(t), nullptr, true, false, true);
}

TEST(EMAcquisitionTable, StoredThroughItsColumns) {
    Intf<TEMAcquisitionTable> em = NewEMTable();
    em->GetTable()->Assign(FilledTable(3, 2).get());
    const std::string xml = TableXML(em.get());
    for (const char* name : {"\"SampleNo\"", "\"ProgramNo\"", "\"Error\"", "\"Fluor1\"", "\"Fluor2\"", "\"Count\"",
                             "\"ChannelCount\"", "\"Columns\""})
        EXPECT_NE(xml.find(name), std::string::npos) << name << " in " << xml;
    Intf<TEMAcquisitionTable> back = NewEMTable();
    LoadTableXML(xml, back.get());
    // Loading the XML only takes over the packed columns; the comparison that follows expands
    // them.
    EXPECT_TRUE(Impl(back->GetTable())->NeedsExpand());
    ExpectSameRecords(em->GetTable().get(), back->GetTable().get(), true);

    // A template's stream (option 16) carries no records.
    Intf<TEMAcquisitionTable> fromTemplate = NewEMTable();
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<BaseRuntime::IQblStreamable*>(fromTemplate.get()), nullptr,
                                         true, true, true);
    EXPECT_EQ(fromTemplate->GetTable()->GetCount(), 0);

    // Assigning from another model table copies the records.
    Intf<TEMAcquisitionTable> copy = NewEMTable();
    // By now back has been expanded by the comparison above, so this copies from readable records.
    copy->Assign(back.get());
    ExpectSameRecords(em->GetTable().get(), copy->GetTable().get(), true);
    copy->Clear(false, true);
    EXPECT_EQ(copy->GetTable()->GetCount(), 0);
}

TEST(EMAcquisitionTable, EmptyAndReorderedAndDamaged) {
    Intf<TEMAcquisitionTable> em = NewEMTable();
    const std::string empty = TableXML(em.get());
    Intf<TEMAcquisitionTable> back = NewEMTable();
    // A table without records must survive the way through XML too, without an error and without
    // gaining any.
    LoadTableXML(empty, back.get());
    EXPECT_EQ(back->GetTable()->GetCount(), 0);

    em->GetTable()->Assign(FilledTable(3, 2).get());
    std::string xml = TableXML(em.get());
    // Swap the names of the first two columns: loading works, the first read reports it.
    const std::size_t a = xml.find("\"SampleNo\""), b = xml.find("\"ProgramNo\"");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    std::string reordered = xml;
    // The later place is replaced first. The quoted names have 10 and 11 characters, so starting
    // with the earlier one would shift b by one.
    reordered.replace(b, 11, "\"SampleNo\"");
    reordered.replace(a, 10, "\"ProgramNo\"");
    Intf<TEMAcquisitionTable> r = NewEMTable();
    LoadTableXML(reordered, r.get());
    // Only the names changed places and not their texts; the order check gives the same 1039 as
    // for a table loaded directly.
    EXPECT_EQ(ErrorNoOf([&] { r->GetTable()->GetItems(0); }), 1039);
}

} // namespace AcquisitionTableTests
