// The client's parts without a server: data types, request building blocks, reply readers, the notification
// queues on the main loop, and the transport against a scripted peer on a real loopback socket that sends what
// a correct server never would.

#include "objectserver/shared/haldError.h"
#include "objectserver/shared/pirnUtil.h"
#include "objectserver/shared/qdError.h"
#include "persistence/client/qdCPIFF.h"
#include "persistence/client/qdArchive.h"
#include "persistence/client/qdCookie.h"
#include "persistence/client/qdData.h"
#include "persistence/client/qdObjects.h"
#include "persistence/client/qdNotification.h"
#include "persistence/client/qdTag.h"
#include "persistence/client/qdTagOld.h"
#include "persistence/client/tcDovra.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <typeinfo>
#include <stdexcept>
#include <thread>

using namespace BaseRuntime;
using namespace BaseStore;
using Rtl::Intf;

namespace {

// Lists the headers of a chunk's direct children in stored order. The Rewind makes the result
// independent of earlier reading, and the chunk is left at its end, so a caller that wants to read
// it afterwards must rewind it again.
std::vector<std::string> Headers(ItcIFF* chunk)
{
    std::vector<std::string> names;
    chunk->Rewind();
    while (!chunk->GetEOT())
        names.push_back(chunk->GetNextChunk()->GetHeader());
    return names;
}

// A chunk whose content is one string written with SetNextString. Chunks that hold several
// strings, such as LOCK and "VER ", are built with SetNextLPString instead.
Intf<ItcIFF> Text(const std::string& header, const std::string& text)
{
    auto chunk = CotcIFF::CreateInstance(header);
    chunk->SetNextString(text);
    return chunk;
}

// Builds a group chunk by appending the parts in the order given. That order is part of the input
// under test, because the link reader depends on it.
Intf<ItcIFF> Form(const std::string& header, std::initializer_list<Intf<ItcIFF>> parts)
{
    auto chunk = CotcIFF::CreateInstance(header);
    for (const auto& part : parts)
        chunk->SetNextChunk(part.get());
    return chunk;
}

// A revision part: a 64-bit number under the header xREV. The link records below place it between
// LNID and LTYP.
Intf<ItcIFF> Quad(std::int64_t value)
{
    auto chunk = CotcIFF::CreateInstance("xREV");
    chunk->SetNextQuad(value);
    return chunk;
}

} // namespace

TEST(ClientData, PayloadsObjectsAndChangeLogs)
{
    // Being empty and being valid are separate. Cleared data is empty and not valid, while data
    // reset to dtNone is just as empty but valid, so "no payload" can be stated on purpose.
    auto data = CoqdData::CreateInstance();
    data->Clear();
    EXPECT_TRUE(data->GetIsEmpty());
    EXPECT_FALSE(data->GetIsValid());
    data->Reset(dtNone);
    EXPECT_TRUE(data->GetIsValid());
    EXPECT_TRUE(data->GetIsEmpty());
    // Setting text also changes the type from dtNone to dtText; no separate call is needed.
    data->SetAsText("x");
    EXPECT_FALSE(data->GetIsEmpty());
    EXPECT_EQ(data->GetDataType(), dtText);

    auto entity = CoqdEntity::CreateInstance();
    EXPECT_FALSE(entity->GetIsValid());
    // The entry is the entity's own and not a detached copy: revision 7 set through it is what the
    // entity reports.
    auto entry = entity->GetChangeLogEntry();
    entry->SetRevision(7);
    entry->SetArchiveAction(aaUpdate);
    entry->GetWhenArchived()->SetAsDateTime(45000.0);
    EXPECT_EQ(entity->GetRevision(), 7);
    entity->SetRevision(9);
    EXPECT_EQ(entity->GetRevision(), 9);

    // Both end ids and a revision are given, so the link type is the one thing that keeps this
    // link from being valid. Replacing ltInvalid alone turns GetIsValid to true.
    auto link = CoqdLink::CreateInstance("l", "a", "b", ltInvalid, dtText, "t", 1);
    EXPECT_FALSE(link->GetIsValid());
    link->SetLinkType(ltGeneric);
    EXPECT_TRUE(link->GetIsValid());

    auto log = CoqdObjectChangeLog::CreateInstance();
    // Three entries make 0 to 2 the usable indexes, so 5 must raise, and the message must name the
    // index that was asked for.
    for (int i = 0; i < 3; ++i)
        log->Add(CoqdChangeLogEntry::CreateInstance().get());
    try {
        log->GetItems(5);
        FAIL();
    } catch (const Rtl::ERangeError& e) {
        EXPECT_STREQ(e.what(), "TqdObjectChangeLog.GetItems: Index value 5 is out of range.");
    }
    // A value outside the enumeration gives a readable text with its ordinal and does not raise,
    // so it can be used while reporting another error.
    EXPECT_EQ(qdUtil::DataTypeToStr(static_cast<TqdDataType>(7)), "[invalid TqdDataType enumerated value; ord=7]");
    EXPECT_EQ(qdUtil::LinkTypeToStr(ltOwnership), "ltOwnership");
    // The -1 leaves no element in the XML. This builder puts the protocol first, while
    // CreateConfigurationString below puts it last; the comparisons are on exact text, so the
    // order of the elements counts.
    EXPECT_EQ(qdUtil::BuildConfigurationXML("h", 1, -1),
              "<dovra><protocol>iff</protocol><hostname>h</hostname><command>1</command></dovra>");
    EXPECT_EQ(tcDovra::CreateConfigurationString("h", "20281"),
              "<dovra><hostname>h</hostname><command>20281</command><protocol>iff</protocol></dovra>");
    EXPECT_THROW(qdUtil::UnrecoverableProtocolFailure("here"), Rtl::Exception);
}

TEST(ClientData, TagsReadAndWriteTheirXMLForm)
{
    auto tag = CoqdTag::CreateInstance();
    tag->SetID("t");
    tag->SetTagType(ttNumeric);
    tag->SetSource(tsAttribute);
    // Adds the path's single node. Null stands for "any": the tag name passed as Null is left out
    // of the XML below and reads back with GetIsAny true, while the attribute name "unit" is
    // written and kept.
    tag->Add()->Assign(Rtl::Variant::Null(), Rtl::Variant(std::string("unit")), Rtl::Variant::Null());
    // An attribute source needs an attribute name.
    EXPECT_FALSE(tag->GetIsValid());
    // An invalid tag gives empty text and raises nothing, so a caller has to check for the empty
    // result or ask GetIsValid first.
    EXPECT_EQ(tag->GetAsXML(), "");
    tag->SetAttribute("value");
    // The version and the alignment "any" appear although the test set neither, so they come from
    // the tag's defaults.
    const std::string xml = tag->GetAsXML();
    EXPECT_EQ(xml, "<xmc:entry id=\"t\" type=\"numeric\"><path version=\"1.0\" alignment=\"any\" source=\"attribute\" "
                   "attribute=\"value\"><node><AttrName>unit</AttrName></node></path></xmc:entry>");
    auto read = CoqdTag::CreateInstance(xml);
    EXPECT_TRUE(read->GetIsValid());
    EXPECT_EQ(read->GetID(), "t");
    EXPECT_EQ(read->GetTagType(), ttNumeric);
    EXPECT_EQ(read->GetAttribute(), "value");
    EXPECT_TRUE(read->GetItems(0)->GetTagName()->GetIsAny());
    EXPECT_EQ(read->GetItems(0)->GetAttrName()->GetValue(), "unit");
    // Writing the tag that was read must reproduce the same text, which shows that nothing was
    // lost or reordered on the way through the reader.
    EXPECT_EQ(read->GetAsXML(), xml);
    // The element's fields come as attribute name, attribute value, match mode and tag name, but
    // the tag name is written first. The mode pmAll leaves no trace in the XML.
    EXPECT_EQ(qdTagOld::TagPathElementToXML({"a", "v", pmAll, "n"}, true),
              "<tag root=\"true\"><TagName>n</TagName><AttrName>a</AttrName><AttrValue>v</AttrValue></tag>");
}

TEST(ClientCodec, RequestBuildingBlocks)
{
    // The empty id produces no NTID part. Data of type dtNone still counts as data: it yields a
    // FORMDATA group that holds its type alone.
    auto entity = CoqdEntity::CreateInstance("", etDependent, dtNone);
    EXPECT_EQ(Headers(qdCPIFF::EntityToIFF(entity.get()).get()), (std::vector<std::string>{"ETYP", "FORMDATA"}));
    EXPECT_EQ(Headers(qdCPIFF::DataToIFF(entity->GetData().get()).get()), std::vector<std::string>{"DTYP"});
    // Cleared data, unlike dtNone data, drops the whole FORMDATA group from the entity.
    entity->GetData()->Clear();
    EXPECT_EQ(Headers(qdCPIFF::EntityToIFF(entity.get()).get()), std::vector<std::string>{"ETYP"});
    // Null data gives a chunk without parts and not a null chunk, since Headers dereferences the
    // result.
    EXPECT_TRUE(Headers(qdCPIFF::DataToIFF(nullptr).get()).empty());
    // Both NTID parts are written even for a link on which nothing was set, while the id, the
    // revision and the type are left out.
    auto link = CoqdLink::CreateInstance();
    EXPECT_EQ(Headers(qdCPIFF::LinkToIFF(link.get()).get()), (std::vector<std::string>{"NTID", "NTID", "FORMDATA"}));
    // A null filter means no restriction. Naming no kind and naming all five kinds therefore give
    // the same result: no filter chunk at all.
    EXPECT_FALSE(qdCPIFF::LinkKindsToIFF({}));
    EXPECT_FALSE(qdCPIFF::LinkKindsToIFF({elEntityA, elEntityB, elGeneric, elParent, elChild}));
    // The letters come out as A and then P although elParent is named first, so the text does not
    // depend on the order in which the caller lists the kinds.
    auto filter = qdCPIFF::LinkKindsToIFF({elParent, elEntityA});
    filter->Rewind();
    EXPECT_EQ(filter->GetNextUPString(), "AP");
    EXPECT_EQ(qdCPIFF::FeatureText(sfCountEntityLinks), "count entity links");

    // Without a connection nothing is sent; parallel arrays are checked first.
    auto codec = CoqdCPIFF::CreateInstance(CoqdTCPClient::CreateInstance("", -1, cpIFF).get());
    TqdArchiveResults results;
    Intf<ItcError> error;
    // Three entities against two data objects is a mismatch, so the call reports BADPARAMETERS and
    // not the lack of a connection. The results still get one entry per entity, each with its own
    // error object, so a caller may index them without checking the overall error.
    codec->Archive_CreateEntities({entity, entity, entity}, {CoqdData::CreateInstance(), CoqdData::CreateInstance()},
                                  results, error);
    EXPECT_EQ(error->GetIdentifier(), "BADPARAMETERS");
    ASSERT_EQ(results.size(), 3u);
    for (const auto& r : results)
        EXPECT_EQ(r.Error->GetIdentifier(), "NOTINITIALIZED");
    // The count starts at 0 so that the -1 expected below proves that the failed call wrote it. A
    // caller can then tell a failure from an entity without links.
    std::int32_t count = 0;
    codec->CountEntityLinks("e", {}, count, error);
    EXPECT_EQ(error->GetIdentifier(), "NOCONNECTION");
    EXPECT_EQ(count, -1);
    // One id with an empty second list raises here, whereas the mismatch in Archive_CreateEntities
    // came back through the error argument. Callers of LockEntities must be ready for the
    // exception.
    TqdErrors errors;
    EXPECT_THROW(codec->LockEntities({"a"}, {}, errors, error), Rtl::EConvertError);
}

TEST(ClientCodec, ReplyObjectReaders)
{
    // A type without a body is not enough: the data stays dtNone although the part says T. With
    // the BODY added below, the same letter gives dtText.
    auto data = qdCPIFF::IFFToData(Form("FORMDATA", {Text("DTYP", "T")}).get());
    EXPECT_EQ(data->GetDataType(), dtNone);
    data = qdCPIFF::IFFToData(Form("FORMDATA", {Text("DTYP", "T"), Text("BODY", "bytes")}).get());
    EXPECT_EQ(data->GetDataType(), dtText);
    EXPECT_EQ(data->GetAsText(), "bytes");

    // The link's parts have fixed places. With LTYP ahead of xREV neither is taken, so the
    // revision stays -1 and the type ltInvalid, and nothing is raised. The record after it has the
    // expected order and reads completely.
    auto outOfOrder = qdCPIFF::IFFToLink(
        Form("FORMLINK", {Text("LNID", "l"), Text("LTYP", "G"), Quad(1), Text("NTID", "a"), Text("NTID", "b")}).get());
    EXPECT_EQ(outOfOrder->GetRevision(), -1);
    EXPECT_EQ(outOfOrder->GetLinkType(), ltInvalid);
    auto link = qdCPIFF::IFFToLink(
        Form("FORMLINK", {Text("LNID", "l"), Quad(3), Text("LTYP", "O"), Text("NTID", "a"), Text("NTID", "b")}).get());
    EXPECT_EQ(link->GetRevision(), 3);
    EXPECT_EQ(link->GetEntityB(), "b");

    // Leaving out parts of a cookie gives an object that is not valid, while a part with an
    // unknown header raises. The first is the caller's to check, the second is a protocol error.
    EXPECT_FALSE(qdCPIFF::IFFToCookie(Form("FORMKK  ", {Text("KKID", "k"), Text("SNID", "s")}).get())->GetIsValid());
    EXPECT_THROW(qdCPIFF::IFFToCookie(Form("FORMKK  ", {Text("QQQQ", "")}).get()), Rtl::EConvertError);

    // A LOCK chunk is four length-prefixed strings. The third is the session id, and the last
    // holds one letter per state, so "ME" becomes the pair of lsMutex and lsExclusive.
    auto lock = CotcIFF::CreateInstance("LOCK");
    for (const char* part : {"E", "id", "session", "ME"})
        lock->SetNextLPString(part);
    auto read = qdCPIFF::IFFToLock(lock.get());
    EXPECT_TRUE(read.LockState == (TqdLockState{lsMutex, lsExclusive}));
    EXPECT_EQ(read.SessionID, "session");

    // Only the id, the lock and the data are supplied. The parts left out take their "unknown"
    // values, -1 for the revision and etInvalid for the type, and do not make the reader fail.
    auto entity = qdCPIFF::IFFToEntity(
        Form("FORMNTT ", {Text("NTID", "e"), lock, Form("FORMDATA", {Text("DTYP", "X"), Text("TEXT", "<a/>")})}).get());
    EXPECT_TRUE(entity->HasID());
    EXPECT_TRUE(entity->HasLock());
    EXPECT_TRUE(entity->HasData());
    EXPECT_EQ(entity->GetRevision(), -1);
    EXPECT_EQ(entity->GetEntityType(), etInvalid);
    // FAIL leaves the test at once, so a reader that accepted ZZZZ could not slip past the catch.
    // The message has to name both the reader and the header it met.
    try {
        qdCPIFF::IFFToEntity(Form("FORMNTT ", {Text("ZZZZ", "")}).get());
        FAIL();
    } catch (const Rtl::EConvertError& e) {
        EXPECT_STREQ(e.what(), "Protocol error in IFFToEntity: Unrecognized chunk \"ZZZZ\" encountered.");
    }
    // This reader is more lenient than the entity reader: the unknown part QQQQ is passed over
    // without an exception, and an unknown action letter becomes aaInvalid.
    auto entry = CoqdChangeLogEntry::CreateInstance();
    qdCPIFF::IFFToChangeLogEntry(Form("FORMARCH", {Text("AACT", "X"), Text("QQQQ", "")}).get(), entry.get());
    EXPECT_EQ(entry->GetArchiveAction(), aaInvalid);

    // The second node has an attribute name but no tag name. The result holds just the first node,
    // with Valid false, so a caller must look at Valid before using Path: a path that is present
    // may be incomplete.
    const std::string path = "<path version=\"1.0\" alignment=\"root\"><node><TagName>a</TagName></node>"
                             "<node><AttrName>x</AttrName></node></path>";
    auto tag = qdCPIFF::IFFToTagEntry(Form("FORMXDM1", {Text("XCID", "t"), Text("TTYP", "N"), Text("PATH", path)}).get());
    EXPECT_FALSE(tag.Valid);
    ASSERT_EQ(tag.Path.size(), 1u);
    EXPECT_EQ(tag.Path[0].TagName, "a");
    // The chunk ends after its second string. That string is the Facility, and UnitName, for which
    // nothing was sent, stays empty without an error.
    auto version = CotcIFF::CreateInstance("VER ");
    version->SetNextLPString("OQTS");
    version->SetNextLPString("HALD");
    EXPECT_EQ(qdCPIFF::IFFToVersion(version.get()).Facility, "HALD");
    EXPECT_EQ(qdCPIFF::IFFToVersion(version.get()).UnitName, "");
}

TEST(ClientCodec, FeaturesFollowTheAnnouncedVersion)
{
    // Turns a version text into its feature mask, one bit per feature, so that a whole set can be
    // compared with one number.
    auto features = [](const char* text) {
        return qdCommunication::FeaturesOfVersion(CotcVersion::CreateInstance(text).get()).Bits();
    };
    // 0x3FFF is the lowest 14 bits: 5.3.9 lacks the heartbeat, which starts at 5.3.10, and the
    // newer shared memory transfers, which start at 5.3.11. With 5.3.11 all 16 bits are set, so
    // the release is compared as a number; as text, "11" would sort before "9".
    EXPECT_EQ(features("5.3.9"), 0x3FFFu);
    EXPECT_EQ(features("5.3.11"), 0xFFFFu);
    EXPECT_EQ(features("0.6"), 0x3u);
}

// Every feature at the edge of its threshold: the version just below lacks it, the release at the threshold has
// it, and a version whose encoded value is exactly the threshold has it only when the rule includes the threshold.
TEST(ClientCodec, EachFeatureStartsExactlyAtItsThreshold)
{
    // One row per feature. Precision says down to which component the threshold text is encoded,
    // and JustBelow and AtThreshold are ordinary version texts on either side of it.
    struct TEdge {
        TqdServerFeature Feature;
        const char* Threshold;
        TverPrecision Precision;
        bool IncludesThreshold;
        const char* JustBelow;
        const char* AtThreshold;
    } edges[] = {
        {sfNotification, "0.5", vpMinorNumber, false, "0.4.99-99", "0.5"},
        {sfAMELocks, "0.6", vpMinorNumber, true, "0.5.99-99", "0.6"},
        {sfFatalErrors, "0.6.1", vpReleaseNumber, true, "0.6.0-99", "0.6.1"},
        {sfArchive, "5.3", vpMinorNumber, false, "5.2.99-99", "5.3"},
        {sfQueryDiff, "5.3.2", vpReleaseNumber, false, "5.3.1-99", "5.3.2"},
        // Compared down to the release, so 5.3.2 itself already reports its status.
        {sfStatus, "5.3.2-3", vpReleaseNumber, false, "5.3.1-99", "5.3.2"},
        {sfStatistics, "5.3.3", vpReleaseNumber, true, "5.3.2-99", "5.3.3"},
        {sfAsyncXMCUpdates, "5.3.4", vpReleaseNumber, true, "5.3.3-99", "5.3.4"},
        // Compared down to the patch: the unpatched release lacks it.
        {sfRootedXMC, "5.3.4-1", vpPatchNumber, true, "5.3.4", "5.3.4-1"},
        {sfPathXMC, "5.3.5", vpReleaseNumber, true, "5.3.4-99", "5.3.5"},
        {sfArchiveRemoval, "5.3.7", vpReleaseNumber, true, "5.3.6-99", "5.3.7"},
        {sfCountEntityLinks, "5.3.8", vpReleaseNumber, true, "5.3.7-99", "5.3.8"},
        {sfEcho, "5.3.9", vpReleaseNumber, true, "5.3.8-99", "5.3.9"},
        {sfSharedMemoryTransfersOld, "5.3.9", vpReleaseNumber, true, "5.3.8-99", "5.3.9"},
        {sfSessionHeartbeat, "5.3.10", vpReleaseNumber, true, "5.3.9-99", "5.3.10"},
        {sfSharedMemoryTransfers, "5.3.11", vpReleaseNumber, true, "5.3.10-99", "5.3.11"},
    };
    auto has = [](ItcVersion* version, TqdServerFeature feature) {
        return qdCommunication::FeaturesOfVersion(version).Contains(feature);
    };
    // Collects one bit for each feature met in the table. The check after the loop needs all 16,
    // so a row that is removed or entered twice in place of another is noticed.
    std::uint32_t covered = 0;
    for (const auto& e : edges) {
        covered |= 1u << e.Feature;
        auto below = CotcVersion::CreateInstance(e.JustBelow);
        auto at = CotcVersion::CreateInstance(e.AtThreshold);
        EXPECT_FALSE(has(below.get(), e.Feature)) << e.Threshold << " below: " << e.JustBelow;
        EXPECT_TRUE(has(at.get(), e.Feature)) << e.Threshold << " at: " << e.AtThreshold;
        // The raw threshold differs from a parsed version. For sfNotification the text "0.5" has
        // the feature, yet the value encoded from "0.5" at vpMinorNumber lacks it, because that
        // rule excludes its threshold. The exact and one-above cases are therefore set as numbers.
        const std::int64_t threshold = tcVersion::EncodeVersionStr(e.Threshold, e.Precision);
        auto exact = CotcVersion::CreateInstance();
        exact->SetAsInt64(threshold);
        // If the version object changed the number on the way in, the next check would test some
        // other value, so the test stops here in that case.
        ASSERT_EQ(exact->GetAsInt64(), threshold) << e.Threshold;
        EXPECT_EQ(has(exact.get(), e.Feature), e.IncludesThreshold) << e.Threshold << " exactly";
        // One step above the threshold the feature must be there under either kind of rule. For an
        // excluding row this is the smallest value that has it.
        auto above = CotcVersion::CreateInstance();
        above->SetAsInt64(threshold + 1);
        EXPECT_TRUE(has(above.get(), e.Feature)) << e.Threshold << " one above";
    }
    EXPECT_EQ(covered, 0xFFFFu);
}

TEST(ClientNotifications, QueueDeliversOnTheMainLoopAndSkipsNativeNotices)
{
    // Declared before the notification queue, which is given its address, so it is destroyed after
    // that queue.
    TqdExceptionQueue exceptions;
    TqdNotificationQueue queue;
    queue.SetExceptionQueue(&exceptions);
    // The session id and the flag work together: with native notices ignored, a notice that
    // carries the id "mine" is dropped and one from "other" gets through.
    queue.SetSessionID("mine");
    queue.SetIgnoreNativeNotices(true);
    std::vector<std::string> heard;
    // The handler receives notices in batches, so it must loop over them and not expect one call
    // per notice. It runs while pumpUntil works the main loop, and heard therefore needs no lock.
    queue.SetOnNotify([&](const TqdNotifications& batch) {
        ASSERT_TRUE(Core::isMainThread());
        for (const auto& n : batch)
            heard.push_back(n->GetEntityID());
    });
    queue.Start();
    queue.Add(Vantor4::CopirnNotificationCommands::CreateInstance("mine")->EntityDeleted("own").get());
    queue.Add(Vantor4::CopirnNotificationCommands::CreateInstance("other")->EntityDeleted("theirs").get());
    // Both conditions are needed. An empty queue alone does not show that the handler has run, and
    // a filled list alone does not show that nothing is still waiting.
    ASSERT_TRUE(Core::pumpUntil([&] { return queue.PendingCount() == 0 && !heard.empty(); }, 5000));
    EXPECT_EQ(heard, std::vector<std::string>{"theirs"});
    // Setting no handler drops what waits.
    queue.SetOnNotify(nullptr);
    // After Terminate a notice is still accepted but nothing delivers it, so it stays counted as
    // pending. The handler is already null by then, so it is the call to SetOnNotify itself, and
    // not a change of handler, that empties the queue.
    queue.Terminate();
    queue.Add(Vantor4::CopirnNotificationCommands::CreateInstance("x")->EntityDeleted("late").get());
    EXPECT_EQ(queue.PendingCount(), 1u);
    queue.SetOnNotify(nullptr);
    EXPECT_EQ(queue.PendingCount(), 0u);
}

TEST(ClientNotifications, ExceptionsOfBackgroundThreadsAreRaisedOnePerTick)
{
    // The queue and the timer refer to each other: the timer's callback asks the queue to throw,
    // and the queue switches the timer on and off. The timer is declared second and so destroyed
    // first, before the queue that its callback uses.
    TqdExceptionQueue exceptions;
    TqdTimer timer(10, [&] { exceptions.ThrowNextException(); });
    exceptions.SetTimer(&timer);
    std::vector<std::string> raised;
    // An exception thrown in the timer's callback ends up in this handler. It captures the local
    // list by reference, so the previous handler has to be put back before the test returns.
    auto previous = Core::setExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            raised.push_back(x.what());
        }
    });
    // The exceptions are added on another thread, but the main loop has not been pumped when the
    // thread is joined. The check after it thus sees the timer switched on by Append, with all
    // three still waiting.
    std::thread worker([&] {
        for (const char* text : {"one", "two", "three"})
            exceptions.Append(std::make_exception_ptr(std::runtime_error(text)));
    });
    worker.join();
    EXPECT_TRUE(timer.GetEnabled());
    EXPECT_TRUE(Core::pumpUntil([&] { return raised.size() == 3; }, 5000));
    Core::setExceptionHandler(previous);
    EXPECT_EQ(raised, (std::vector<std::string>{"one", "two", "three"}));
    // The queue switches its timer off once the last exception has been thrown, so an idle queue
    // causes no ticks.
    EXPECT_FALSE(timer.GetEnabled());
}

// ---- A scripted peer: listens on 127.0.0.1, accepts one connection and plays its script on it.
namespace {
// Runs the script on a thread of its own, so that a test can make blocking client calls meanwhile.
// The script gets the accepted socket and may send any bytes; the class opens and closes the
// sockets. A peer serves one connection, so each attempt to connect needs a new one.
class TScriptedPeer {
public:
    explicit TScriptedPeer(std::function<void(int)> script)
    {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port is left at zero, so the system picks a free one and tests running side by side
        // do not collide. It is read back with getsockname below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(FListen, 1);
        socklen_t length = sizeof address;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length);
        // The port is known and the socket already listens before the thread starts, so a client
        // may connect as soon as the constructor returns; its connection waits in the backlog
        // until accept.
        Port = ntohs(address.sin_port);
        FThread = std::thread([this, script] {
            int peer = ::accept(FListen, nullptr, nullptr);
            // Reached when the destructor shuts the listening socket down before a client came.
            if (peer < 0)
                return;
            // No single recv waits longer than five seconds. A client that falls silent or stays
            // open can thus delay the end of a test but not hang it.
            timeval timeout{5, 0};
            ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            script(peer);
            // Wait for the client to close, so that nothing is cut before the client read it.
            char c;
            while (::recv(peer, &c, 1, 0) > 0) {
            }
            ::close(peer);
        });
    }
    // The order matters. The shutdown wakes an accept that is still waiting, the join lets the
    // script finish, and only then is the descriptor closed, so the thread cannot be using a
    // number that has been given to another file.
    ~TScriptedPeer()
    {
        ::shutdown(FListen, SHUT_RDWR);
        FThread.join();
        ::close(FListen);
    }
    // With MSG_NOSIGNAL, sending to a client that has already hung up fails quietly; otherwise
    // SIGPIPE would end the whole test program.
    static void Send(int fd, const std::string& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Reads byte by byte so that nothing after the newline is consumed: the login chunk that
    // follows is read from the same socket by TCPIPReadIFF. A carriage return stays in the line,
    // so callers should compare its beginning and not the whole text.
    static std::string Line(int fd)
    {
        std::string line;
        char c;
        while (::recv(fd, &c, 1, 0) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Plays the successful opening: the name with the version, the list of protocols and the
    // prompt go out together, then the client's choice is awaited and confirmed. The prompt has no
    // line end.
    static void Greet(int fd, const std::string& version)
    {
        Send(fd, "halvern=" + version + "\r\niff\r\nEnter protocol: ");
        Line(fd);
        Send(fd, "OK\r\n");
    }
    // Reads the login and answers with a session id.
    static void AcceptLogin(int fd)
    {
        // The login is read but not examined, so any account gets in. It has to be taken off the
        // socket, or the script's next read would find it in place of the first request.
        Intf<ItcIFF> request;
        Vantor4::pirnUtil::TCPIPReadIFF(fd, request, 5000);
        Send(fd, Vantor4::pirnUtil::ChunkBytes(Text("SNID", "S1").get()));
    }
    std::uint16_t Port = 0;

private:
    int FListen = -1;
    std::thread FThread;
};

// Prepares a transport but does not connect it, so that each test can look at the result of
// Connect itself. In the tests the transport is declared after its peer and goes first, which lets
// the peer's thread end.
Intf<IqdTCPClient> TransportTo(const TScriptedPeer& peer)
{
    auto transport = CoqdTCPClient::CreateInstance("127.0.0.1", peer.Port, cpIFF);
    transport->SetAccount("u", "p");
    return transport;
}
} // namespace

TEST(ClientScriptedPeer, HandshakeFaultsCloseTheSocket)
{
    // Script is everything the peer sends, without waiting for answers. The "no iff" row offers
    // "iffy", so a protocol must match as a whole word. The bogus prompt has 16 characters like
    // the real one, so checking the length alone would let it pass.
    struct TCase {
        const char* Name;
        std::string Script;
        std::string Identifier;
        std::string Text;
    } cases[] = {
        {"unknown server", "hello=1.0\r\n", "CANNOTCONNECT", "Attempted to connect to unknown server."},
        {"no equals sign", "halvern\r\n", "CANNOTCONNECT", "Attempted to connect to unknown server."},
        {"bad version", "halvern=a.b\r\n", "CANNOTCONNECT", "bad version of \"a.b\"."},
        {"no iff", "halvern=5.3.11\r\ncl,iffy\r\n", "SERVERNEPARLE", ""},
        {"bogus prompt", "halvern=5.3.11\r\niff\r\nEnter command:  ", "NOHANDSHAKE",
         "Encountered bogus handshake message: \"Enter command:  \""},
    };
    for (const auto& c : cases) {
        TScriptedPeer peer([&](int fd) { TScriptedPeer::Send(fd, c.Script); });
        auto transport = TransportTo(peer);
        Intf<ItcError> error;
        transport->Connect(error);
        EXPECT_EQ(error->GetIdentifier(), c.Identifier) << c.Name << ": " << error->GetMessage();
        // An empty Text is found in any message, so the "no iff" row checks the identifier alone.
        EXPECT_NE(error->GetMessage().find(c.Text), std::string::npos) << c.Name << ": " << error->GetMessage();
        EXPECT_FALSE(transport->GetConnected()) << c.Name;
    }
    // Here the greeting is correct and the refusal comes only after the client has chosen its
    // protocol. The word after "E " becomes the identifier of the error.
    TScriptedPeer prohibited([](int fd) {
        TScriptedPeer::Send(fd, "halvern=5.3.11\r\niff\r\nEnter protocol: ");
        TScriptedPeer::Line(fd);
        TScriptedPeer::Send(fd, "E CONNPROHIBITED\r\n");
    });
    auto transport = TransportTo(prohibited);
    Intf<ItcError> error;
    transport->Connect(error);
    EXPECT_EQ(error->GetIdentifier(), "CONNPROHIBITED");
    EXPECT_FALSE(transport->GetConnected());
}

// The greeting names the server and its version separated by exactly one "=": a line with none or with more is
// not this server's, whatever follows the second "=". (5.3.8 offers no shared memory: no negotiation follows.)
TEST(ClientScriptedPeer, GreetingNeedsExactlyOneEqualsSign)
{
    // The refused rows vary the count of "=" around the same name and version. In the last one
    // nothing follows the second sign, and it is still refused.
    struct TCase {
        const char* Greeting;
        bool Accepted;
    } cases[] = {
        {"halvern", false},
        {"halvern5.3.8", false},
        {"halvern=5.3.8", true},
        {"halvern=5.3.8=5.3.8", false},
        {"halvern==5.3.8", false},
        {"halvern=5.3.8=", false},
    };
    for (const auto& c : cases) {
        TScriptedPeer peer([&](int fd) {
            TScriptedPeer::Send(fd, std::string(c.Greeting) + "\r\niff\r\nEnter protocol: ");
            // A client that refused the greeting closes without choosing a protocol, so the line
            // comes back empty and the script ends here instead of waiting for a login.
            if (TScriptedPeer::Line(fd).rfind("iff", 0) != 0)
                return;
            TScriptedPeer::Send(fd, "OK\r\n");
            TScriptedPeer::AcceptLogin(fd);
        });
        auto transport = TransportTo(peer);
        Intf<ItcError> error;
        transport->Connect(error);
        if (c.Accepted) {
            EXPECT_TRUE(qdUtil::Succeeded(error.get())) << c.Greeting << ": " << error->GetMessage();
            EXPECT_TRUE(transport->GetConnected()) << c.Greeting;
            EXPECT_EQ(transport->GetSessionID(), "S1") << c.Greeting;
            transport->Disconnect(error);
        } else {
            EXPECT_EQ(error->GetIdentifier(), "CANNOTCONNECT") << c.Greeting;
            EXPECT_NE(error->GetMessage().find("Attempted to connect to unknown server."), std::string::npos)
                << c.Greeting << ": " << error->GetMessage();
            EXPECT_FALSE(transport->GetConnected()) << c.Greeting;
        }
    }
}

TEST(ClientScriptedPeer, OversizedReplyHeaderIsRefusedBeforeAnyData)
{
    TScriptedPeer peer([](int fd) {
        TScriptedPeer::Greet(fd, "5.3.8");
        Intf<ItcIFF> request;
        Vantor4::pirnUtil::TCPIPReadIFF(fd, request, 5000);
        // Eight bytes: the header SNID and a big-endian size of 0x20000001, which is 536,870,913.
        // Chunks are padded to an even length, hence the 536,870,914 in the message, just over
        // 512MB or 536,870,912. The length is passed explicitly because the text contains zero
        // bytes. No content follows, so the client must refuse from the header alone.
        TScriptedPeer::Send(fd, std::string("SNID\x20\x00\x00\x01", 8));
    });
    auto transport = TransportTo(peer);
    Intf<ItcError> error;
    transport->Connect(error);
    EXPECT_EQ(error->GetIdentifier(), "BADIFFHEADER") << error->GetMessage();
    EXPECT_EQ(error->GetMessage(), "malformed or unexpected IFF header: unreasonable chunk size (536,870,914) exceeds "
                                   "maximum chunk size of 512MB.");
    EXPECT_FALSE(transport->GetConnected());
}

TEST(ClientScriptedPeer, ReplyNamingAMissingRegionKeepsTheNotice)
{
    TScriptedPeer peer([](int fd) {
        // 5.3.7 offers no shared memory (no negotiation after the login) and cannot count links.
        TScriptedPeer::Greet(fd, "5.3.7");
        TScriptedPeer::AcceptLogin(fd);
        Intf<ItcIFF> request;
        Vantor4::pirnUtil::TCPIPReadIFF(fd, request, 5000);
        // The reply is only a notice that the real answer lies in a shared memory region of the
        // given name and size. No such region exists, so attaching to it must fail.
        auto notice = CotcIFF::CreateInstance("PXYM");
        notice->SetNextLPString("S1-no-such-region");
        notice->SetNextLong(100);
        TScriptedPeer::Send(fd, Vantor4::pirnUtil::ChunkBytes(notice.get()));
    });
    auto transport = TransportTo(peer);
    Intf<ItcError> error;
    transport->Connect(error);
    ASSERT_TRUE(qdUtil::Succeeded(error.get())) << error->GetMessage();
    EXPECT_EQ(transport->GetSessionID(), "S1");
    EXPECT_FALSE(transport->GetServerFeatures().Contains(sfEcho));
    EXPECT_FALSE(transport->GetSharedMemoryEnabled());
    // A feature the server lacks is refused without a request.
    auto codec = CoqdCPIFF::CreateInstance(transport.get());
    std::int32_t count = 0;
    // Counting links starts with 5.3.8. The script answers exactly one request after the login, so
    // if this call sent anything, it would use up the notice meant for SendReceive below.
    codec->CountEntityLinks("e", {}, count, error);
    EXPECT_EQ(error->GetIdentifier(), "NOFEATURE");
    EXPECT_EQ(error->GetMessage(), "required server feature not available: This command requires support for count entity links");
    // SendReceive uses one argument for both directions: it goes in as the request VER? and comes
    // back holding the PXYM reply. That reply stays in place when attaching fails, so the caller
    // can see which region was named.
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance("VER?");
    transport->SendReceive(chunk, -2, error);
    EXPECT_EQ(error->GetIdentifier(), "SHMATTACH") << error->GetMessage();
    EXPECT_EQ(error->GetSeverity(), esError);
    EXPECT_EQ(chunk->GetHeader(), "PXYM");
    // Disconnect reports through the same argument, and its normal outcome is the identifier
    // DISCONNECTED. The error of an earlier call has to be read before this one.
    transport->Disconnect(error);
    EXPECT_EQ(error->GetIdentifier(), "DISCONNECTED");
}

TEST(ClientScriptedPeer, RepliesOfTheWrongShapeAreReportedAndResetTheResults)
{
    auto link = [](const std::string& id) {
        return Form("FORMLINK", {Text("LNID", id), Quad(1), Text("LTYP", "G"), Text("NTID", "a"), Text("NTID", "b")});
    };
    // The first string is X where a readable lock has E, as in the ReplyObjectReaders test; the
    // other three are well formed.
    auto badLock = CotcIFF::CreateInstance("LOCK");
    for (const char* part : {"X", "id", "s", "E"})
        badLock->SetNextLPString(part);
    // A heartbeat reply is a 64-bit number followed by one status letter. Q is not a known status,
    // so the number arrives but the reply as a whole cannot be converted.
    auto heartbeat = CotcIFF::CreateInstance("HBST");
    heartbeat->SetNextQuad(1000);
    heartbeat->SetNextChar('Q');
    // The server reports a failed entity by placing an error chunk where that entity would have
    // been.
    auto serverError = Vantor4::CohaldError::CreateInstance(Vantor4::E_CPI_NoSuchEntity, "e2")->GetFormat()->AsIFF();
    // The replies are answered strictly in turn, so their order must match the seven calls on the
    // codec below. The list is declared before the peer, whose thread reads it by reference, and
    // therefore outlives it.
    const std::vector<Intf<ItcIFF>> replies = {
        Form("CAT NTT ", {Form("FORMNTT ", {Text("NTID", "e1")}), serverError}),
        Form("CAT NTT ", {Form("FORMNTT ", {Text("NTID", "e1")}), Form("FORMNTT ", {Text("NTID", "e2")})}),
        Form("CAT NTT ", {}),
        Form("CAT LOCK", {badLock}),
        Form("CAT LINK", {Text("NTID", "a"), link("l1"), link("l2"), Text("NTID", "b"), link("l3")}),
        heartbeat,
        Text("TEXT", "not a batch"),
    };
    TScriptedPeer peer([&](int fd) {
        TScriptedPeer::Greet(fd, "5.3.7");
        TScriptedPeer::AcceptLogin(fd);
        for (const auto& reply : replies) {
            Intf<ItcIFF> request;
            Vantor4::pirnUtil::TCPIPReadIFF(fd, request, 5000);
            TScriptedPeer::Send(fd, Vantor4::pirnUtil::ChunkBytes(reply.get()));
        }
    });
    auto transport = TransportTo(peer);
    Intf<ItcError> error;
    transport->Connect(error);
    ASSERT_TRUE(qdUtil::Succeeded(error.get())) << error->GetMessage();
    auto codec = CoqdCPIFF::CreateInstance(transport.get());

    TqdReadEntityResults entities;
    // One good and one failed entity: the overall error is READERROR, and each place in the
    // results has its own outcome. The second has no entity and carries the error the server sent
    // for e2.
    codec->ReadEntities({"e1", "e2"}, AllEntityParts, entities, error);
    EXPECT_EQ(error->GetIdentifier(), "READERROR");
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(entities[0].Error->GetIdentifier(), "READNTT");
    EXPECT_FALSE(entities[1].Entity);
    EXPECT_EQ(entities[1].Error->GetIdentifier(), "BADENTITYID");

    // Two entities come back for one id. That is fatal, and the results are reset to one
    // NOTINITIALIZED entry, so neither the two entries of the previous call nor the first entity
    // of this reply remains.
    codec->ReadEntities({"e1"}, AllEntityParts, entities, error);
    EXPECT_EQ(error->GetSeverity(), esFatal);
    EXPECT_EQ(error->GetMessage(), "protocol breakdown: too many chunks came back from the server during "
                                   "DecodeEntityResults; expected=1; header=CAT NTT ");
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities[0].Error->GetIdentifier(), "NOTINITIALIZED");

    // Too few items are reported with both numbers, while too many are reported with the expected
    // number and the header.
    codec->ReadEntities({"e1"}, AllEntityParts, entities, error);
    EXPECT_EQ(error->GetMessage(), "protocol breakdown: an unexpected number of items came from the server during "
                                   "DecodeEntityResults; number received=0; number expected=1");

    TqdLockList locks;
    codec->ListLocks(locks, error);
    EXPECT_EQ(error->GetMessage(), "protocol breakdown: failed to decode lock chunk from server");
    EXPECT_TRUE(locks.empty());

    TqdReadLinkResults links;
    // An NTID chunk in the batch names the entity for the links after it, until the next NTID. So
    // l1 and l2 belong to "a" and l3 to "b", and three links come from five chunks.
    codec->ReadEntityLinks("a", {}, links, error);
    EXPECT_EQ(error->GetIdentifier(), "DECODEOK") << error->GetMessage();
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].EntityID, "a");
    EXPECT_EQ(links[1].EntityID, "a");
    EXPECT_EQ(links[2].EntityID, "b");
    EXPECT_EQ(links[2].Link->GetID(), "l3");

    Intf<ItcThreadedInteger> status;
    // The unknown letter is kept as the error's ID, separate from the message, which names only
    // the kind of reply.
    codec->SessionHeartbeatStatus(status, error);
    EXPECT_EQ(error->GetIdentifier(), "CONVERTFAILED");
    EXPECT_EQ(error->GetMessage(), "conversion failed: HBST returned unknown status ");
    EXPECT_EQ(error->GetID(), "Q");

    TqdErrors errors;
    // A chunk that is not a batch gives an ordinary error, not a fatal one like the surplus entity
    // above. The error list still gets one entry for the id that was passed.
    codec->DeleteEntities({"e1"}, errors, error);
    EXPECT_EQ(error->GetIdentifier(), "BADPROTOCOL");
    EXPECT_EQ(error->GetSeverity(), esError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->GetIdentifier(), "NOTINITIALIZED");
    transport->Disconnect(error);
}

namespace ClientLinkReaderTests {

// What a reader made of a link record, or the class of what it raised.
std::string Seen(const std::function<Intf<IqdLink>()>& read)
{
    // The parts are id, both ends, type, revision, four flags (id, revision, data, valid) and the
    // data. Missing data gets its own text, so it cannot be confused with empty data. Exceptions
    // are compared by class only, which leaves the two readers free to word their messages
    // differently.
    try {
        auto link = read();
        auto data = link->GetData();
        return link->GetID() + "|" + link->GetEntityA() + "|" + link->GetEntityB() + "|" +
               std::to_string(static_cast<int>(link->GetLinkType())) + "|" + std::to_string(link->GetRevision()) +
               "|" + std::to_string(link->HasID()) + std::to_string(link->HasRevision()) +
               std::to_string(link->HasData()) + std::to_string(link->GetIsValid()) + "|" +
               (data ? std::to_string(static_cast<int>(data->GetDataType())) + ":" +
                           std::to_string(data->GetIsEmpty()) + ":" + std::to_string(data->GetIsValid()) + ":" +
                           data->GetAsText()
                     : std::string("no data"));
    } catch (const std::exception& e) {
        return std::string("raised: ") + typeid(e).name();
    }
}

} // namespace ClientLinkReaderTests

// The direct reader of link records gives what the part-by-part reader gives, for the usual records and for
// every kind of damage.
TEST(ClientData, LinkRecordsReadDirectlyAsPartByPart)
{
    using namespace ClientLinkReaderTests;
    // Builds a link record whose first five parts are correct and in order, and appends the tail.
    // These rows therefore differ only in what follows the second end; damage to the leading parts
    // is written out in full further down.
    auto base = [](std::initializer_list<Intf<ItcIFF>> tail) {
        std::vector<Intf<ItcIFF>> parts{Text("LNID", "link id"), Quad(-5), Text("LTYP", "G"), Text("NTID", "end a"),
                                        Text("NTID", "odd")};
        auto chunk = CotcIFF::CreateInstance("FORMLINK");
        for (const auto& p : parts)
            chunk->SetNextChunk(p.get());
        for (const auto& p : tail)
            chunk->SetNextChunk(p.get());
        return chunk;
    };
    // The length is given because the bytes begin and end with zero; without it the string would
    // be empty. This makes sure the data is carried by length and not cut at a zero.
    const std::string binary("\0\1\2\xFF\0", 5);
    // New rows belong at the end or after the fourth: the last check of this test picks the binary
    // record by its index, 3.
    const std::vector<Intf<ItcIFF>> records{
        base({}),
        base({Form("FORMDATA", {Text("DTYP", "T"), Text("TEXT", "some text")})}),
        base({Form("FORMDATA", {Text("DTYP", "X"), Text("TEXT", "<odd/>")})}),
        base({Form("FORMDATA", {Text("DTYP", "B"), Text("BODY", binary)})}),
        base({Form("FORMDATA", {Text("DTYP", "N")})}),
        base({Form("FORMDATA", {Text("DTYP", "T"), Text("TEXT", "")})}),
        base({Form("FORMDATA", {Text("DTYP", "Q"), Text("TEXT", "unknown type")})}),
        base({Form("FORMDATA", {Text("DTYP", "T"), Text("JUNK", "other part")})}),
        base({Form("FORMDATA", {Text("DTYP", "T"), Text("TEXT", "a"), Text("TEXT", "b")})}),
        base({Form("FORMDATA", {Text("ZZZZ", "T")})}),
        base({Form("FORMDATA", {})}),
        base({Form("FORMDATA", {Text("DTYP", "")})}),
        base({Text("DATA", "not a group")}),
        base({Form("FORMDATA", {Text("DTYP", "T")}), Text("MORE", "")}),
        Form("FORMLINK", {Text("LNID", "l"), Text("xREV", "short"), Text("LTYP", "O"), Text("NTID", "a"),
                          Text("NTID", "b")}),
        Form("FORMLINK", {Text("LNID", "l"), Quad(7), Text("LTYP", ""), Text("NTID", "a"), Text("NTID", "b")}),
        Form("FORMLINK", {Text("LNID", "l"), Quad(7), Text("LTYP", "OX"), Text("NTID", ""), Text("NTID", "")}),
        Form("FORMLINK", {Text("LNID", "l"), Quad(1), Text("LTYP", "G"), Text("NTID", "a")}),
        Form("FORMLINK", {Text("LNID", "l"), Text("LTYP", "G"), Quad(1), Text("NTID", "a"), Text("NTID", "b")}),
        Form("FORMLINK", {}),
        Form("FORMNTT ", {Text("NTID", "e")}),
        Text("LINK", "simple"),
        CotcIFF::CreateInstance(),
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        // Both readers get the same chunk object, the direct one first, so the second must cope
        // with whatever reading position the first one left.
        const std::string direct = Seen([&] { return qdCPIFF::IFFToLink(records[i].get()); });
        const std::string parts = Seen([&] { return qdCPIFF::IFFToLinkByParts(records[i].get()); });
        EXPECT_EQ(direct, parts);
    }
    // Equality alone would also hold if both readers failed alike, so one record is checked
    // against fixed text. The 29 characters end with the data type, before the binary content. The
    // flags 1111 say that id, revision and data are present and the link is valid.
    EXPECT_EQ(Seen([&] { return qdCPIFF::IFFToLink(records[3].get()); }).substr(0, 29), "link id|end a|odd|0|-5|1111|2");
}
