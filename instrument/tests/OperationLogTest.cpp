// The instrument's stored logs, filter lists and sample containers on the experiment-model service (streamed as
// XML object data here; the object-server round trip is InstrumentStoreTest), the stored form of the
// communication log's entries against a golden file, and instrument events published on the main loop.

#include "instrument/intATInstrument.h"
#include "instrument/tests/InstrumentFamily.h"

#include "foundation/base/streams/QblXMLWriter.h"
#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "foundation/util/memory/tcUU.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/TypInfo.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace OperationLogTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace DeviceModel::impZDInstrument;
using namespace InstrumentFamily;
using DeviceModel::intZDInstrument::EInstrument;
using Rtl::IInterface;
using Rtl::Intf;

// Runs the stored model classes through the real schema and experiment-model service, which SetUp
// loads anew for each test. Make creates an object through the service, Xml turns it into text and
// Read loads such text into an object that already exists, so a test can see what loading does to
// earlier content. Old versions, missing keys and damaged data are produced by editing the text
// between Xml and Read with the element helpers. The event test works differently: a worker thread
// queues events on a dispatcher, and the test receives them as published articles by pumping the
// main loop.
class InstrumentLogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters to the tests: the schema comes first, then the service, and AfterLoad
        // runs once both are loaded. A failed ASSERT here makes GoogleTest skip the test body, so
        // no test runs with an empty Service.
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        EnsureFilterClasses();
    }
    // Gives up the service reference while the framework harness that loaded it still exists.
    void TearDown() override { Service = nullptr; }

    template <class T>
    Intf<T> Make() {
        // The local made keeps the new object alive until the returned Intf holds it. If the
        // service created an object of another class, the cast gives null and the result is empty.
        Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(&T::StaticClass(), nullptr, std::string());
        return Intf<T>(dynamic_cast<T*>(made->GetObject()));
    }
    static std::string Xml(IInterface* obj) { return BaseStore::uZDXML::ObjectToXMLString(obj, true, true, false, 1); }
    static void Read(const std::string& xml, IInterface* obj) {
        BaseStore::uZDXML::XMLStringToObject(xml, obj, nullptr, true, false, true);
    }

    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

// ---- Operation log

TEST_F(InstrumentLogs, AppendActivateDeactivateAndRemoveOldest) {
    auto log = Make<TFamilyOperationLog>();
    // An empty log has nothing to activate. The same refusal is checked by number and by text, and
    // the log stays inactive after both attempts.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { log->Activate(); }), 9111);
    EXPECT_EQ(TnTest::MessageOf<EInstrument>([&] { log->Activate(); }),
              "Can't activate the operation log until there's at least one log item in the list!");
    EXPECT_FALSE(log->GetIsActive());
    // Removing from an empty log returns null and raises nothing.
    EXPECT_EQ(log->RemoveOldest(), nullptr);

    // With false, Append only adds the item; with true, as for the third item below, it also makes
    // the new item the active one.
    Intf<IEMOperationLogItem> first = log->Append(false);
    Intf<IEMOperationLogItem> second = log->Append(false);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(log->GetIsActive());
    log->Activate();
    EXPECT_EQ(log->GetActiveLog(), second); // the newest, not the first
    // While an item is active Append refuses with either flag value, and the count of 2 below
    // shows that neither attempt left an item behind.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { log->Append(false); }), 9112);
    EXPECT_EQ(TnTest::MessageOf<EInstrument>([&] { log->Append(true); }),
              "Can't append the operationlog while there's an active log item!");
    EXPECT_EQ(log->GetCount(), 2);
    log->Deactivate();
    EXPECT_FALSE(log->GetActiveLog());
    Intf<IEMOperationLogItem> third = log->Append(true);
    EXPECT_EQ(log->GetActiveLog(), third);
    log->Deactivate();

    // Items leave in the order they were appended. After the first removal the rest move down, so
    // index 0 is the second item.
    EXPECT_EQ(log->RemoveOldest(), first);
    EXPECT_EQ(log->GetCount(), 2);
    EXPECT_EQ(log->GetItems(0), second);
    EXPECT_EQ(log->RemoveOldest(), second);
    EXPECT_EQ(log->RemoveOldest(), third);
    EXPECT_EQ(log->GetCount(), 0);
}

TEST_F(InstrumentLogs, ABaseLogCreatesNoItemAndAppendsNothing) {
    auto log = Make<TEMOperationLog>();
    // The base class has no item type of its own to create. The refusal must come before the log
    // changes: the count stays 0 and nothing becomes active.
    EXPECT_EQ(TnTest::MessageOf<EInstrument>([&] { log->Append(true); }),
              "TEMOperationLog cannot append: it creates no operation log item!");
    EXPECT_EQ(log->GetCount(), 0);
    EXPECT_FALSE(log->GetIsActive());
}

TEST_F(InstrumentLogs, ItemSettersAnnounceOnlyChanges) {
    auto log = Make<TFamilyOperationLog>();
    Intf<IEMOperationLogItem> item = log->Append(false);
    const double now = Rtl::Now();
    ASSERT_TRUE(item->GetDateTime());
    // Dates count in days, so 1.0 / 24 allows a difference of one hour.
    EXPECT_NEAR(item->GetDateTime()->AsDateTime(), now, 1.0 / 24); // made at its creation
    EXPECT_TRUE(item->GetCommLog());
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(item);
    struct TSeen {
        std::vector<std::string> Names;
        void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) { Names.push_back(name); }
    } seen;
    // The event is bound to the local seen, so the handler has to be removed before seen goes out
    // of scope.
    root->AddModifiedHandler(TModificationEvent::Bind<&TSeen::Handle>(&seen));
    item->SetExperimentName("Run 1");
    item->SetExperimentName("Run 1");
    item->SetSamples(32);
    item->SetSamples(32);
    item->SetUser("ann");
    item->SetExperimentObjectId("EXP-1");
    // The user is already "ann", though another property has changed since. A setter compares with
    // its own current value, not with the last announcement.
    item->SetUser("ann");
    root->RemoveModifiedHandler(TModificationEvent::Bind<&TSeen::Handle>(&seen));
    // Seven setter calls give four names, in the order of the calls that changed something.
    EXPECT_EQ(seen.Names, (std::vector<std::string>{"ExperimentName", "Samples", "User", "ExperimentObjectId"}));
}

TEST_F(InstrumentLogs, AnItemWithoutCommunicationLogStoresNone) {
    auto log = Make<TEMOperationLog>();
    // Created through the service and added to the list by hand, because the base log's Append
    // refuses to make an item.
    Intf<IEMRoot> item = intDUDuvModelSvc::ExpModel()->CreateObject(&TEMOperationLogItem::StaticClass(), nullptr, "");
    Rtl::As<IEMOperationLogItem>(item)->SetExperimentName("Bare");
    log->GetList()->Add(item.get(), true);
    const std::string xml = Xml(static_cast<IEMOperationLog*>(log.get()));
    // Finding the name proves that the item was written; without this the missing "CommLog" below
    // would prove nothing.
    EXPECT_NE(xml.find("Bare"), std::string::npos);
    EXPECT_EQ(xml.find("CommLog"), std::string::npos);
}

// ---- Error log

TEST_F(InstrumentLogs, ErrorItemsCarryDateCodeAndMessage) {
    auto log = Make<TFamilyErrorLog>();
    const double when = 46000.5;
    log->Log(17, when, "Lid motor stalled");
    log->Log(4, when + 1, "Heater");
    ASSERT_EQ(log->GetCount(), 2);
    // The log's own count and that of the list behind it must agree.
    EXPECT_EQ(log->GetList()->GetCount(), 2);
    Intf<IEMInstrumentError> e = log->GetItems(0);
    EXPECT_EQ(e->GetError(), 17);
    EXPECT_EQ(e->GetMsg(), "Lid motor stalled");
    EXPECT_DOUBLE_EQ(e->GetDateTime()->AsDateTime(), when);
    EXPECT_EQ(e->GetRemark(), "Instrument code 17");

    auto copy = Make<TFamilyErrorLog>();
    Read(Xml(static_cast<IEMInstrumentErrorLog*>(log.get())), static_cast<IEMInstrumentErrorLog*>(copy.get()));
    // The items read into the copy are accessed between StartReading and StopReading, which belong
    // together as a pair.
    copy->StartReading();
    ASSERT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->GetItems(1)->GetError(), 4);
    EXPECT_EQ(copy->GetItems(1)->GetMsg(), "Heater");
    EXPECT_DOUBLE_EQ(copy->GetItems(1)->GetDateTime()->AsDateTime(), when + 1);
    copy->StopReading();

    // The bases leave the remark and the logging to the family.
    auto base = Make<TEMInstrumentErrorLog>();
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { base->Log(1, when, "x"); }),
              "ErrorLog.Log must be overridden!!!");
    auto bare = Make<TEMInstrumentError>();
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { bare->GetRemark(); }),
              "GetRemark must be overriden by a descendent!!!");
    // The base class can't give a remark, yet it does carry a date from its creation.
    EXPECT_NEAR(bare->GetDateTime()->AsDateTime(), Rtl::Now(), 1.0 / 24);
}

// ---- Communication log

std::string EntryBlock(const std::vector<std::pair<double, std::uint8_t>>& entries) {
    // Builds the expected bytes by hand, apart from the code under test: a 4-byte count, then 9
    // bytes for each entry, eight for the time and one for the sender. Three entries make 4 + 3 *
    // 9 = 31 bytes.
    std::string block;
    const auto count = static_cast<std::uint32_t>(entries.size());
    // Shifting puts the lowest byte first on any machine: a count of 3 becomes 03 00 00 00.
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<char>(count >> (8 * i)));
    for (const auto& [time, sender] : entries) {
        std::uint64_t bits;
        // Copies the bit pattern of the double; a cast would convert the value to a whole number
        // instead.
        std::memcpy(&bits, &time, 8);
        for (int i = 0; i < 8; ++i) block.push_back(static_cast<char>(bits >> (8 * i)));
        block.push_back(static_cast<char>(sender));
    }
    return block;
}

// The text of the property element of that key in the object's XML.
std::string ElementText(const std::string& xml, const std::string& key) {
    const std::string open = "<prop name=\"" + key + "\">";
    const auto at = xml.find(open);
    // A missing key gives the same empty string as an element without text, so callers can't tell
    // the two apart.
    if (at == std::string::npos) return std::string();
    const auto end = xml.find("</prop>", at);
    // at is where the opening tag starts, so its length comes off both ends. For <prop
    // name="Pos">2</prop> the tag has 17 characters and end is at + 18, which leaves one
    // character, "2".
    return xml.substr(at + open.size(), end - at - open.size());
}
std::string WithElementText(std::string xml, const std::string& key, const std::string& text) {
    // The key has to be present in the XML, and the text goes in as it is, without escaping, so it
    // must not contain markup.
    const std::string open = "<prop name=\"" + key + "\">";
    const auto at = xml.find(open);
    const auto end = xml.find("</prop>", at);
    return xml.replace(at + open.size(), end - at - open.size(), text);
}
// The XML without the property element of that key.
std::string WithoutElement(std::string xml, const std::string& key) {
    const auto at = xml.find("<prop name=\"" + key + "\">");
    if (at == std::string::npos) return xml;
    // The 7 is the length of "</prop>", so the closing tag goes as well.
    return xml.erase(at, xml.find("</prop>", at) + 7 - at);
}

TEST_F(InstrumentLogs, CommItemsAreBase64OfACompressedEntryBlock) {
    auto log = Make<TEMCommLog>();
    // Sender 0 is the computer and reads back as "PC"; 1 is the instrument and reads back as "IN".
    const std::vector<std::pair<double, std::uint8_t>> entries = {{12.5, 0}, {13.25, 1}, {1500.0, 0}};
    for (const auto& [time, sender] : entries) log->Add()->Init(log->GetLogData(), time, static_cast<TCommSender>(sender));
    EXPECT_EQ(log->GetItems(1)->GetSender(), "IN");
    EXPECT_EQ(log->GetItems(2)->GetSender(), "PC");

    const std::string block = EntryBlock(entries);
    const std::string text = PackEntryBlock(block);
    // The golden file pins the exact text. A change to the layout or the compression fails here
    // even if packing and unpacking still agree with each other.
    EXPECT_TRUE(TnTest::MatchesGolden(text + "\n", TnTest::DataPath(__FILE__, "commitems.golden.txt")));
    const TtcByteArray chunk = tcUU::Byte64Decode(text);
    // Stops the test before the first four bytes are read from a chunk that is too short.
    ASSERT_GE(chunk.Length(), 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.Data()), 4), "BARZ");
    EXPECT_EQ(UnpackEntryBlock(text), block);

    const std::string xml = Xml(static_cast<IEMCommLog*>(log.get()));
    // The log must store exactly what PackEntryBlock makes of the hand-built block, which ties the
    // stored form to the layout in EntryBlock.
    EXPECT_EQ(ElementText(xml, "CommItems"), text);
    auto copy = Make<TEMCommLog>();
    Read(xml, static_cast<IEMCommLog*>(copy.get()));
    ASSERT_EQ(copy->GetCount(), 3);
    // Neither log was given timing data, so the flag in the copy comes from reading the data
    // alone.
    EXPECT_TRUE(copy->GetRelativeTimeStamps()); // version 3
    EXPECT_DOUBLE_EQ(copy->GetItems(2)->DateTime, 1500.0);
    EXPECT_EQ(copy->GetItems(1)->Sender, csInstrument);

    // No entries: a count of 0 that reads back empty.
    auto empty = Make<TEMCommLog>();
    EXPECT_EQ(UnpackEntryBlock(ElementText(Xml(static_cast<IEMCommLog*>(empty.get())), "CommItems")), EntryBlock({}));
    // The copy still holds three entries, so this also shows that reading replaces the entries and
    // does not add to them.
    Read(Xml(static_cast<IEMCommLog*>(empty.get())), static_cast<IEMCommLog*>(copy.get()));
    EXPECT_EQ(copy->GetCount(), 0);
}

TEST_F(InstrumentLogs, DamagedCommItemsAreRefusedAndTheLogStaysAsItWas) {
    auto stored = Make<TFamilyCommLog>();
    for (int i = 0; i < 3; ++i) {
        auto* r = static_cast<TFamilyCommRecord*>(stored->Add());
        r->Init(stored->GetLogData(), i, csComputer);
        r->Text = "GET " + std::to_string(i);
    }
    const std::string xml = Xml(static_cast<IEMCommLog*>(stored.get()));
    const std::string good = ElementText(xml, "CommItems");
    // The raw bytes under the Base64 text, kept so that the chunk itself can be damaged and
    // encoded again.
    const std::string goodChunk = [&] {
        const TtcByteArray b = tcUU::Byte64Decode(good);
        return std::string(reinterpret_cast<const char*>(b.Data()), static_cast<std::size_t>(b.Length()));
    }();
    auto base64 = [](const std::string& bytes) {
        return tcUU::Byte64Encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    std::string hostile = EntryBlock({{1.0, 0}});
    // With 7F as the highest byte the count reads as 0x7FFFFFFF, that is 2147483647, the largest
    // positive 32-bit number, while only one record follows.
    hostile[0] = hostile[1] = hostile[2] = '\xff';
    hostile[3] = '\x7f';
    std::string truncatedRecord = UnpackEntryBlock(good);
    truncatedRecord.resize(truncatedRecord.size() - 3);
    std::string notChunk = goodChunk;
    // The replacement is as long as the tag it covers, so everything after it stays in place and
    // only the tag is wrong.
    notChunk.replace(0, 4, "FORM");
    // Each case breaks one layer. The first five are packed correctly and wrong inside the entry
    // block, the next two spoil the Base64 text, and the last two spoil the chunk below it. Four
    // bytes of FF read as a signed count of -1.
    const struct {
        const char* What;
        std::string Text;
    } cases[] = {
        {"a count far beyond the block", PackEntryBlock(hostile)},
        {"a negative count", PackEntryBlock(std::string("\xff\xff\xff\xff", 4))},
        {"a block ending inside a record", PackEntryBlock(truncatedRecord)},
        {"bytes after the last record", PackEntryBlock(UnpackEntryBlock(good) + "xx")},
        {"a block without count", PackEntryBlock("ab")},
        {"not Base64", "@@not base64@@"},
        {"a cut Base64 text", good.substr(0, good.size() / 2 + 1)},
        {"a chunk that is not a compressed array", base64(notChunk)},
        {"a damaged compressed block", base64(goodChunk.substr(0, 12) + std::string(goodChunk.size() - 12, 'Z'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto log = Make<TFamilyCommLog>();
        auto* kept = static_cast<TFamilyCommRecord*>(log->Add());
        kept->Init(log->GetLogData(), 7.0, csInstrument);
        kept->Text = "kept";
        // The start time of 0.0 keeps the log's time stamps absolute, which the last check in the
        // loop relies on.
        log->InitTimingData({5, 0.0});
        // Whichever layer is damaged, the caller sees the same exception type, ECommLogData.
        EXPECT_THROW(Read(WithElementText(xml, "CommItems", c.Text), static_cast<IEMCommLog*>(log.get())), ECommLogData);
        ASSERT_EQ(log->GetCount(), 1);
        EXPECT_EQ(static_cast<TFamilyCommRecord*>(log->GetItems(0))->Text, "kept");
        EXPECT_DOUBLE_EQ(log->GetItems(0)->DateTime, 7.0);
        // Intact version 3 data would have set this flag, so a refused read must not leave even
        // that behind.
        EXPECT_FALSE(log->GetRelativeTimeStamps());
    }
    // The undamaged text reads its records with the family's fields.
    auto log = Make<TFamilyCommLog>();
    Read(xml, static_cast<IEMCommLog*>(log.get()));
    ASSERT_EQ(log->GetCount(), 3);
    EXPECT_EQ(static_cast<TFamilyCommRecord*>(log->GetItems(2))->Text, "GET 2");
}

TEST_F(InstrumentLogs, InitTimingDataMakesRelativeTimeStampsOnlyWithAllThree) {
    const struct {
        std::int64_t Counter;
        double Start;
        bool Frequency;
        bool Relative;
    } cases[] = {{1000, 46000.0, true, true}, {0, 46000.0, true, false}, {1000, 0.0, true, false},
                 {1000, 46000.0, false, false}};
    for (const auto& c : cases) {
        auto log = Make<TFamilyCommLog>();
        // Takes away the third of the three inputs; the other two come from the counter and the
        // start time passed below.
        if (!c.Frequency) log->DropFrequency();
        log->InitTimingData({c.Counter, c.Start});
        EXPECT_EQ(log->GetRelativeTimeStamps(), c.Relative);
        // The start time is kept even where the time stamps stay absolute.
        EXPECT_DOUBLE_EQ(log->GetStartTime(), c.Start);
    }
    auto log = Make<TFamilyCommLog>();
    const std::int64_t start = DeviceModel::intZDInstrument::PerformanceCounter();
    ASSERT_GT(start, 0);
    // The counter runs in nanoseconds. 1500000000 ticks past the start, divided by 1000000000 per
    // second, are 1.5 s, hence the 1500.0 ms expected below.
    ASSERT_EQ(DeviceModel::intZDInstrument::PerformanceFrequency(), 1000000000);
    log->InitTimingData({start, 46000.0});
    EXPECT_TRUE(log->GetRelativeTimeStamps());
    EXPECT_DOUBLE_EQ(log->ElapsedMilliSeconds(start + 1500000000), 1500.0);
    EXPECT_GE(log->ElapsedMilliSeconds(DeviceModel::intZDInstrument::PerformanceCounter()), 0.0);
}

TEST_F(InstrumentLogs, CountChangesAnnounceOnceAndClearEmpties) {
    auto log = Make<TEMCommLog>();
    // Clears whatever creating the log has marked, so that the flag then speaks for SetCount
    // alone.
    log->ClearModified();
    // The count is already 0, so setting it again is no change and must not mark the log.
    log->SetCount(0);
    EXPECT_FALSE(log->GetIsModified());
    log->SetCount(4);
    EXPECT_TRUE(log->GetIsModified());
    // Growing may reserve more than was asked for; only Compact brings the capacity down to the
    // count.
    EXPECT_GE(log->GetCapacity(), 4);
    log->Compact();
    EXPECT_EQ(log->GetCapacity(), 4);
    log->InitTimingData({10, 46000.0});
    // Besides the entries, Clear with these arguments also resets the start time of 46000.0 set
    // just above.
    log->Clear(false, true);
    EXPECT_EQ(log->GetCount(), 0);
    EXPECT_DOUBLE_EQ(log->GetStartTime(), 0.0);
}

// Version-1 data: the entries as model objects under "CommList". A stand-in class writes that form.
class TVersion1CommLog : public TEMPersistent {
    TN_CLASS(TVersion1CommLog, TEMPersistent)
public:
    Intf<IEMList> List;
    // The list is created with this object as its owner, before the base class finishes
    // construction.
    void Constructed() override {
        List = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TEMList::StaticClass(), AsEMRoot(), ""));
        TEMPersistent::Constructed();
    }
    // Writes the base class's data first and then the whole list as one object under the key
    // "CommList".
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistent::SaveToStream(w, owner);
        w->WriteObject(Rtl::Supports<IQblStreamable>(List).get(), this, "CommList");
    }
};
const Rtl::TClassRegistrar RegisterVersion1CommLog(TVersion1CommLog::StaticClass());

std::string Version1Data(const std::vector<std::pair<double, std::string>>& entries, const std::string& className) {
    Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(&TVersion1CommLog::StaticClass(), nullptr, "");
    auto* v1 = dynamic_cast<TVersion1CommLog*>(made->GetObject());
    for (const auto& [time, sender] : entries) {
        Intf<IEMRoot> item = intDUDuvModelSvc::ExpModel()->CreateObject(&TFamilyCommItemV1::StaticClass(), nullptr, "");
        Intf<IEMCommItem> entry = Rtl::As<IEMCommItem>(item);
        entry->GetDateTime()->SetAsDateTime(time);
        entry->SetSender(sender);
        v1->List->Add(item.get(), true);
    }
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(made.get(), true, true, false, 1);
    // The stored class is the log's; the version stays 1.
    for (std::size_t at; (at = xml.find("TVersion1CommLog")) != std::string::npos;)
        xml.replace(at, std::strlen("TVersion1CommLog"), className);
    return xml;
}

TEST_F(InstrumentLogs, Version1DataIsUpgradedAndFlagged) {
    const std::string xml = Version1Data(
        {{46000.25, "PC"}, {46000.5, "IN"}, {46000.75, ""}, {46001.0, "Instrument"}, {46001.25, "pc"}}, "TFamilyCommLog");
    // Makes sure the text really lacks the newer element, since otherwise the test would not
    // exercise the upgrade.
    ASSERT_EQ(xml.find("CommItems"), std::string::npos);
    auto log = Make<TFamilyCommLog>();
    // A counter of 0 means that no relative time stamps are set up, so the absolute dates of the
    // old entries fit the log they go into.
    log->InitTimingData({0, 46002.0});
    Read(xml, static_cast<IEMCommLog*>(log.get()));
    ASSERT_EQ(log->GetCount(), 5);
    EXPECT_TRUE(log->GetUpgradingFromVersion1());
    EXPECT_FALSE(log->GetRelativeTimeStamps());
    EXPECT_EQ(log->GetList()->GetCount(), 0); // emptied after the upgrade
    // Only the exact text "PC" becomes the computer. An empty sender, "Instrument" and the
    // lower-case "pc" all become the instrument.
    const TCommSender expected[] = {csComputer, csInstrument, csInstrument, csInstrument, csInstrument};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(log->GetItems(i)->Sender, expected[i]) << i;
        // The dates pass through the upgrade unchanged: entry 4 is 46000.25 + 4 * 0.25 = 46001.25.
        EXPECT_DOUBLE_EQ(log->GetItems(i)->DateTime, 46000.25 + 0.25 * i);
    }
    // Saved again, it is current data.
    auto again = Make<TFamilyCommLog>();
    Read(Xml(static_cast<IEMCommLog*>(log.get())), static_cast<IEMCommLog*>(again.get()));
    EXPECT_EQ(again->GetCount(), 5);
    // The upgrade flag tells about the data last read and is not stored, so a log read from the
    // saved copy doesn't have it.
    EXPECT_FALSE(again->GetUpgradingFromVersion1());

    auto v1Item = Make<TFamilyCommItemV1>();
    v1Item->SetSender("PC");
    EXPECT_EQ(v1Item->GetRemark(), "sent by PC");
    auto baseItem = Make<TEMCommItem>();
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { baseItem->GetRemark(); }), "GetRemark must be overridden!!!");
}

TEST_F(InstrumentLogs, Version2DataKeepsAbsoluteTimes) {
    auto log = Make<TEMCommLog>();
    log->Add()->Init(log->GetLogData(), 46000.5, csComputer);
    std::string xml = Xml(static_cast<IEMCommLog*>(log.get()));
    auto copy = Make<TEMCommLog>();
    // The 123.0 serves as a marker: if reading took over a start time, the last check would no
    // longer find it.
    copy->InitTimingData({0, 123.0});
    // The same data under version 2: no "StartTime" is taken.
    const auto at = xml.find("class=\"TEMCommLog\" version=\"3\"");
    // The position is used to change a character below, so the test has to stop here if the text
    // isn't found.
    ASSERT_NE(at, std::string::npos);
    // The offset lands on the version digit itself. Only that one character changes, so the rest
    // of the data is still as version 3 wrote it.
    xml[at + std::strlen("class=\"TEMCommLog\" version=\"")] = '2';
    Read(xml, static_cast<IEMCommLog*>(copy.get()));
    EXPECT_EQ(copy->GetCount(), 1);
    EXPECT_FALSE(copy->GetRelativeTimeStamps());
    EXPECT_DOUBLE_EQ(copy->GetStartTime(), 123.0);
}

// ---- Filters

TEST_F(InstrumentLogs, FilterListsStreamTheirFiltersAndFindThem) {
    auto list = Make<TEMFilterList>();
    // An empty list answers a search with null and gives an empty set of wavelengths, without
    // raising.
    EXPECT_EQ(list->GetByPosition(1), nullptr);
    EXPECT_TRUE(list->GetWavelengths().empty());
    list->CreateFilter(1, 530);
    list->CreateFilter(2, 610);
    // Position 1 is now used twice. The list takes the duplicate, and a search by position returns
    // the one added earlier.
    list->CreateFilter(1, 640);
    EXPECT_EQ(list->GetFilterCount(), 3);
    EXPECT_EQ(list->GetByPosition(1)->GetWavelength(), 530); // the first of two
    EXPECT_EQ(list->GetByWavelength(610)->GetPos(), 2);
    EXPECT_EQ(list->GetByWavelength(999), nullptr);
    // The wavelengths come in the order of the list's filters, with one for each filter.
    EXPECT_EQ(list->GetWavelengths(), (std::vector<std::uint32_t>{530, 610, 640}));
    auto probe = Make<TEMFilter>();
    probe->SetPos(2);
    probe->SetWavelength(610);
    // The probe was never added to the list, so it is found by equal position and wavelength, not
    // by identity. One differing value, 611 for 610, is enough to miss.
    EXPECT_EQ(list->IndexOf(probe.get()), 1);
    probe->SetWavelength(611);
    EXPECT_EQ(list->IndexOf(probe.get()), -1);

    auto copy = Make<TEMFilterList>();
    Read(Xml(static_cast<IEMFilterList*>(list.get())), static_cast<IEMFilterList*>(copy.get()));
    ASSERT_EQ(copy->GetFilterCount(), 3);
    EXPECT_EQ(copy->GetFilters(2)->GetPos(), 1);
    EXPECT_EQ(copy->GetFilters(2)->GetWavelength(), 640);
    copy->ClearAll();
    EXPECT_EQ(copy->GetFilterCount(), 0);

    // Assigned to a filter, a filter copies itself; to anything else, nothing happens.
    auto target = Make<TEMFilter>();
    list->GetFilters(1);
    // AssignTo copies from the object it is called on into its argument, so target receives
    // position 2 and wavelength 610.
    dynamic_cast<TEMFilter*>(Rtl::As<IEMRoot>(list->GetFilters(1))->GetObject())->AssignTo(target.get());
    EXPECT_EQ(target->GetPos(), 2);
    EXPECT_EQ(target->GetWavelength(), 610);
    auto other = Make<TEMFilterList>();
    EXPECT_NO_THROW(target->AssignTo(other.get()));

    // A filter stored without its keys is at position 0 with wavelength 0.
    std::string xml = Xml(static_cast<IEMFilter*>(target.get()));
    // Confirms that the key exists under this name, since WithoutElement returns the XML unchanged
    // when it finds nothing.
    ASSERT_NE(ElementText(xml, "Wavelength"), "");
    for (const char* key : {"Pos", "Wavelength"}) xml = WithoutElement(xml, key);
    auto blank = Make<TEMFilter>();
    // Starts from 9 so that the zeros below must come from reading and can't be left over from
    // creation.
    blank->SetPos(9);
    blank->SetWavelength(9);
    Read(xml, static_cast<IEMFilter*>(blank.get()));
    EXPECT_EQ(blank->GetPos(), 0);
    EXPECT_EQ(blank->GetWavelength(), 0);
}

TEST_F(InstrumentLogs, FilterClassesAndTheirAliases) {
    for (const auto& [alias, name] : {std::pair{"VKTFilterList", "EMFilterList"}, std::pair{"TVKTFilterList", "EMFilterList"},
                                      std::pair{"VKTFilter", "EMFilter"}, std::pair{"TVKTFilter", "EMFilter"}}) {
        // The old names are found with and without the leading T, and both lead to the class whose
        // schema name has no T.
        Intf<IObjectClass> found = Schema()->FindObjectClass(alias);
        ASSERT_TRUE(found) << alias;
        EXPECT_EQ(found->GetName(), name);
    }
    EXPECT_EQ(Schema()->FindObjectClass("EMFilter")->GetNativeClass(), &TEMFilter::StaticClass());
    EXPECT_EQ(Schema()->FindObjectClass("EMFilterList")->GetCategory(), "Other");
    // Here the native class name, with its T, is looked up in the run-time class registry and not
    // in the schema.
    EXPECT_EQ(Rtl::GetClass("TEMFilterList"), &TEMFilterList::StaticClass());
}

// ---- Sample containers

TEST_F(InstrumentLogs, SampleContainersKeepPositionsAndTheFilledTable) {
    auto c = Make<TEMSampleContainer>();
    struct TSeen {
        int Inserts = 0, Deletes = 0;
        void Handle(Rtl::TObject*, IEMRoot*, const std::string&, TModificationType t) {
            if (t == mtInsert) ++Inserts;
            if (t == mtDelete) ++Deletes;
        }
    } seen;
    c->AddModifiedHandler(TModificationEvent::Bind<&TSeen::Handle>(&seen));
    c->SetSamplePositionCount(4);
    EXPECT_EQ(c->GetSamplePositionCount(), 4);
    // Raising the count creates the positions one by one, and each one announces its own
    // insertion.
    EXPECT_EQ(seen.Inserts, 4);
    EXPECT_FALSE(c->GetContainerItems(3)->GetFilled());
    Intf<IEMRoot> sample = Make<TEMFilter>()->AsEMRoot();
    Intf<IEMSamplePosition> last = c->GetContainerItems(3);
    last->SetSample(sample.get());
    // Filled follows from having a sample; nothing sets it separately here.
    EXPECT_TRUE(last->GetFilled());
    // Setting the count it already has makes and removes nothing, so neither event counter moves.
    c->SetSamplePositionCount(4);
    EXPECT_EQ(seen.Inserts, 4);
    EXPECT_EQ(seen.Deletes, 0);
    c->SetSamplePositionCount(1);
    EXPECT_EQ(c->GetSamplePositionCount(), 1);
    // Going from 4 to 1 removes three positions, the filled one among them, and announces each
    // removal.
    EXPECT_EQ(seen.Deletes, 3);
    // A negative count is refused before anything is removed, so the one position is still there.
    EXPECT_THROW(c->SetSamplePositionCount(-1), EInstrument);
    EXPECT_EQ(c->GetSamplePositionCount(), 1);
    c->SetSamplePositionCount(0);
    EXPECT_EQ(c->GetSamplePositionCount(), 0);
    c->RemoveModifiedHandler(TModificationEvent::Bind<&TSeen::Handle>(&seen));

    for (int i : {-1, 0, 1}) EXPECT_THROW(c->GetFilledPositions(i), Rtl::ERangeError) << i; // empty table
    // This count sizes the table of filled positions and is separate from the number of sample
    // positions, which is 0 at this point.
    c->SetSampleCount(3);
    c->SetFilledPositions(2, 255);
    // Setting the same count again must not clear the table: the 255 at index 2 stays.
    c->SetSampleCount(3);
    EXPECT_EQ(c->GetFilledPositions(2), 255);
    c->SetSampleCount(5);
    EXPECT_EQ(c->GetFilledPositions(2), 255);
    // Growing from 3 to 5 keeps the old values and gives the new places 0.
    EXPECT_EQ(c->GetFilledPositions(4), 0);
    // With a count of 5 the valid indexes are 0 to 4 and the valid values 0 to 255, so each row is
    // just outside one limit.
    const struct {
        int Index, Value;
    } refused[] = {{0, 256}, {0, -1}, {5, 1}, {-1, 1}};
    for (const auto& r : refused) {
        EXPECT_THROW(c->SetFilledPositions(r.Index, r.Value), Rtl::ERangeError) << r.Index << "/" << r.Value;
        // Entry 0 is untouched by a refused call. Had -1 been cut down to a byte, 255 would show
        // up here.
        EXPECT_EQ(c->GetFilledPositions(0), 0);
    }
    EXPECT_THROW(c->SetSampleCount(-2), EInstrument);
    EXPECT_EQ(c->GetSampleCount(), 5);
    c->SetSampleCount(2);
    // Index 2 held 255 before the count fell to 2; now it lies outside the table and raises.
    EXPECT_THROW(c->GetFilledPositions(2), Rtl::ERangeError);

    // Only a sample editor gives a container its count.
    auto filters = Make<TEMFilterList>();
    c->Assign(filters.get());
    EXPECT_EQ(c->GetSampleCount(), 2);
    Intf<IEMList> samples = Rtl::As<IEMList>(Service->CreateObject("SampleList", nullptr, ""));
    for (int i = 0; i < 3; ++i) samples->Add(Service->CreateObject("EMSample", nullptr, "S" + std::to_string(i)).get(), false);
    // Assign takes the implementing object and not an interface, hence the step through GetObject.
    c->Assign(dynamic_cast<Rtl::TPersistent*>(samples->GetObject()));
    EXPECT_EQ(c->GetSampleCount(), 3);
    EXPECT_EQ(c->GetSamplePositionCount(), 0); // nothing else is copied
}

// ---- Articles and the instrument list

TEST_F(InstrumentLogs, InstrumentListsAndArticlesCarryInstruments) {
    auto list = Make<TEMInstrumentList>();
    auto filter = Make<TEMFilter>();
    // The list accepts any model object. Its type is checked only when the item is asked for as an
    // instrument, which raises a cast error for this filter.
    list->Add(filter->AsEMRoot(), false);
    EXPECT_THROW(list->GetInstrumentItems(0), Rtl::EIntfCastError);
    Intf<TEMInstrumentListArticle> article(Rtl::New<TEMInstrumentListArticle>("AUT_INSTRUMENT", "ART_LIST", 0));
    // An article made without an instrument returns null for it, so subscribers have to expect
    // that.
    EXPECT_EQ(article->GetInstrument(), nullptr);
    article->SetModificationType(mtInsert);
    EXPECT_EQ(article->GetModificationType(), mtInsert);
    EXPECT_EQ(article->GetName(), "ART_LIST");
    Intf<DeviceModel::intZDInstrument::IInstrumentMessageArticle> message(
        static_cast<DeviceModel::intZDInstrument::IInstrumentMessageArticle*>(
            Rtl::New<DeviceModel::intZDInstrument::TInstrumentMessageArticle>("AUT_INSTRUMENT", "ART_MESSAGE", "Lid open", nullptr)));
    EXPECT_EQ(message->GetMessage(), "Lid open");
    EXPECT_EQ(message->GetInstrument(), nullptr);
}

// ---- Events

TEST_F(InstrumentLogs, WorkerEventsArePublishedOnTheMainLoopInQueueOrder) {
    // The checks below compare against the main thread, so the test itself has to run there and
    // pump the loop.
    ASSERT_TRUE(Core::isMainThread());
    Intf<IPublisher> publisher = Framework.N.GetPublisher();
    ASSERT_TRUE(publisher);
    struct TReceived {
        std::vector<std::string> Kinds;
        std::vector<bool> OnMain;
        std::vector<Intf<IInterface>> Events;
        void Take(IPubArticle* a) {
            // An article of another type would be recorded with "?" and without an event, so it
            // shows up in the comparison of the kinds.
            auto* obj = dynamic_cast<TEMEventObjectArticle*>(a);
            Kinds.push_back(a->GetAuthor() + "/" + a->GetName() + "/" +
                            (obj ? std::string(dynamic_cast<Rtl::TObject*>(obj->GetEventObject().get())->ClassName()) : std::string("?")));
            OnMain.push_back(Core::isMainThread());
            // Keeps a reference of its own, because the events are examined long after their
            // articles have been handled.
            if (obj) Events.push_back(obj->GetEventObject());
        }
    } received;
    publisher->Subscribe("AUT_INSTRUMENT", "*", TArticleHandler::Bind<&TReceived::Take>(&received));
    publisher->Subscribe("AUT_FIRMWARE", "*", TArticleHandler::Bind<&TReceived::Take>(&received));

    Intf<IQblDispatcherThread> dispatcher(Rtl::New<TQblDispatcherThread>(false, "InstrEvents"));
    auto sender = Make<TEMFilter>();
    Intf<BaseRuntime::IIntfPersistent> senderIntf = Rtl::Supports<BaseRuntime::IIntfPersistent>(sender->AsEMRoot());
    // Shared and constant, so the event can carry the same vector across threads without copying
    // it.
    auto results = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 0, 1});
    using namespace DeviceModel::intZDInstrument;
    using namespace DeviceModel::intATInstrument;
    std::thread worker([&] {
        auto add = [&](IQblThreadEvent* e) {
            // Holds the new event while its raw pointer is passed to AddEvent; this reference ends
            // with the lambda.
            Intf<IQblThreadEvent> held(e);
            dispatcher->AddEvent(held.get());
        };
        add(Rtl::New<TEMRunStateEventObject>(DeviceModel::intZDInstrument::rsActive));
        add(Rtl::New<TEMTemperatureEventObject>(senderIntf.get(), "SE_ADJUST_TEMP", 95.0));
        add(Rtl::New<TEMCursorEvent>(static_cast<TCursor>(-11)));
        add(Rtl::New<TEMFirmwareStatusEventObject>("AUT_FIRMWARE", DeviceModel::intXRL::fwLoading, 3, 10, "block 3"));
        add(Rtl::New<TLEDHeatingEventObject>(senderIntf.get(), 0.5));
        add(Rtl::New<TATSampleSeekEventObject>(senderIntf.get(), 7, true));
        add(Rtl::New<TATSeekResultsEventObject>(senderIntf.get(), results));
        add(Rtl::New<TATStatusEventObject>(senderIntf.get(), "SE_SEEK_BEGIN", "seeking", 1, 2));
    });
    // All eight events are queued before the loop is first pumped. A single worker adds them, so
    // there is just one order to expect.
    worker.join();
    EXPECT_TRUE(Core::pumpUntil([&] { return received.Kinds.size() >= 8; }, 5000));
    // Terminate only asks the thread to stop; WaitFor makes sure it has ended before the
    // subscriptions are removed.
    dispatcher->Terminate();
    dispatcher->WaitFor();
    // The handlers point at the local received, so both subscriptions must be gone before it is.
    publisher->Unsubscribe("AUT_INSTRUMENT", "*", TArticleHandler::Bind<&TReceived::Take>(&received));
    publisher->Unsubscribe("AUT_FIRMWARE", "*", TArticleHandler::Bind<&TReceived::Take>(&received));

    // Only the firmware event names its author, so it alone arrives under AUT_FIRMWARE. The single
    // handler on both subscriptions lets the order across authors be compared too.
    EXPECT_EQ(received.Kinds, (std::vector<std::string>{
                                  "AUT_INSTRUMENT/ART_DISPATCHER_EVENT/TEMRunStateEventObject",
                                  "AUT_INSTRUMENT/ART_DISPATCHER_EVENT/TEMTemperatureEventObject",
                                  "AUT_INSTRUMENT/ART_DISPATCHER_EVENT/TEMCursorEvent",
                                  "AUT_FIRMWARE/ART_DISPATCHER_EVENT/TEMFirmwareStatusEventObject",
                                  "AUT_INSTRUMENT/ART_DISPATCHER_EVENT/TLEDHeatingEventObject",
                                  "AUT_INSTRUMENT/ART_DISPATCHER_EVENT/TATSampleSeekEventObject",
                                  "AUT_INSTRUMENT/ART_DISPATCHER_EVENT/TATSeekResultsEventObject",
                                  "AUT_INSTRUMENT/ART_DISPATCHER_EVENT/TATStatusEventObject"}));
    for (bool onMain : received.OnMain) EXPECT_TRUE(onMain);
    // Stops here if an event is missing, since the lines below use fixed indexes up to 7.
    ASSERT_EQ(received.Events.size(), 8u);
    auto object = [&](int i) { return dynamic_cast<Rtl::TObject*>(received.Events[i].get()); };
    auto* state = dynamic_cast<TEMRunStateEventObject*>(object(0));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->RunState, DeviceModel::intZDInstrument::rsActive);
    // This event is created without a sender, and the reference stays empty, as it does for the
    // cursor event.
    EXPECT_FALSE(state->Sender);
    auto* temperature = dynamic_cast<TEMTemperatureEventObject*>(object(1));
    EXPECT_EQ(temperature->EventCode, "SE_ADJUST_TEMP");
    EXPECT_EQ(temperature->Sender, senderIntf);
    auto* cursor = dynamic_cast<TEMCursorEvent*>(object(2));
    EXPECT_EQ(cursor->Cursor, -11);
    EXPECT_FALSE(cursor->Sender);
    auto* firmware = dynamic_cast<TEMFirmwareStatusEventObject*>(object(3));
    EXPECT_EQ(firmware->Status, "block 3");
    // The constructor was given no title or subject, so both are empty and not filled from the
    // status text.
    EXPECT_EQ(firmware->Title, "");
    EXPECT_EQ(firmware->Subject, "");
    EXPECT_EQ(firmware->Total, 10);
    // Compares the shared pointers, so it demands the very vector the worker passed in, not an
    // equal copy.
    EXPECT_EQ(dynamic_cast<TATSeekResultsEventObject*>(object(6))->Results, results);
    auto* status = dynamic_cast<TATStatusEventObject*>(object(7));
    EXPECT_EQ(status->Text, "seeking");
    EXPECT_EQ(status->Value2, 2);
}

TEST_F(InstrumentLogs, InstrumentAppEventsWriteTheirTechnicalMessage) {
    for (const std::string& message : {std::string("Peltier 3 over 105 degrees"), std::string()}) {
        // event owns the object, while raw gives access to the methods of the class that are
        // called on it directly below.
        auto* raw = Rtl::New<DeviceModel::intZDInstrument::TNelkoInstrEvent>();
        Intf<DeviceModel::intZDInstrument::INelkoInstrEvent> event(static_cast<DeviceModel::intZDInstrument::INelkoInstrEvent*>(raw));
        event->SetTechnicalMsg(message);
        EXPECT_EQ(event->GetTechnicalMsg(), message);
        Rtl::TOwned<TQblXMLWriter> writer = Rtl::NewOwned<TQblXMLWriter>();
        writer->WriteDeclaration = false;
        writer->StartXML();
        raw->SetDescription("Overheat");
        raw->WriteToXML(writer.get());
        const std::string xml = writer->GetXMLText();
        EXPECT_NE(xml.find("<Description>Overheat</Description>"), std::string::npos) << xml;
        // Searched without the closing bracket so that an empty element is found in either form,
        // <TechnicalMsg/> or with a separate end tag. The element must be there even when the
        // message is empty.
        const auto at = xml.find("<TechnicalMsg");
        ASSERT_NE(at, std::string::npos) << xml;
        EXPECT_LT(xml.find("<Description>"), at); // after the application event's own elements
        if (!message.empty()) {
            EXPECT_NE(xml.find("<TechnicalMsg>" + message + "</TechnicalMsg>"), std::string::npos) << xml;
        }
    }
}

TEST_F(InstrumentLogs, RunStateTextsConvertBothWays) {
    using namespace DeviceModel::intZDInstrument;
    // The two converters are looked up by type information, the way generic streaming code would
    // find them, and both must be registered.
    Rtl::TIntToIdent toText = Rtl::FindIntToIdent(TEMRunStateTypeInfo());
    Rtl::TIdentToInt fromText = Rtl::FindIdentToInt(TEMRunStateTypeInfo());
    ASSERT_TRUE(toText && fromText);
    const std::pair<TEMRunState, const char*> rows[] = {{rsNotStarted, "Not started yet"},
                                                        {rsActive, "Started and is not completed yet"},
                                                        {rsAborted, "Started but aborted"},
                                                        {rsCompleted, "Completed"},
                                                        {rsError, "Error"}};
    for (const auto& [state, text] : rows) {
        std::string ident;
        ASSERT_TRUE(toText(state, ident));
        EXPECT_EQ(ident, text);
        // Starts at -1, which is none of the states, so a converter that returned true without
        // setting the value would be noticed.
        std::int64_t value = -1;
        ASSERT_TRUE(fromText(text, value));
        EXPECT_EQ(value, state);
    }
    std::string ident;
    // A number outside the five states and an unknown text are both answered with false; neither
    // raises.
    EXPECT_FALSE(toText(5, ident));
    std::int64_t value;
    EXPECT_FALSE(fromText("Paused", value));
}

} // namespace OperationLogTests

