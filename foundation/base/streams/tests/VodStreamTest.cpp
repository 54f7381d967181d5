/*
 * Saves object graphs through the binary filer, reads them back, and feeds it damaged bytes to see
 * how it refuses them. Save and LoadError carry most of this: one turns an object into bytes, the
 * other turns bytes into an object or into an error text that a test can compare. Both rely on
 * NewFiler, so signature and version agree between writing and reading unless a test changes them
 * or the bytes.
 */
#include "GraphFixture.h"

#include "foundation/base/streams/StreamTexts.h"
#include "foundation/base/streams/VodDTStream30.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace VodStreamTests {

using namespace BaseRuntime;
using namespace GraphFixture;
using Rtl::Intf;

namespace {

Intf<TVodStreamFiler> NewFiler() {
    auto* filer = Rtl::New<TVodStreamFiler>();
    Intf<TVodStreamFiler> result(filer);
    filer->SetDocSignature("TEST");
    filer->SetDocVersion("2");
    return result;
}

// The default argument is evaluated at each call, so a caller that passes none gets a fresh filer;
// passing one lets the caller inspect its class list afterwards.
std::string Save(IQblStreamable* obj, Intf<TVodStreamFiler> filer = NewFiler()) {
    Rtl::TStringStream stream;
    filer->SaveToStream(&stream, obj);
    return stream.DataString();
}

// The error of reading the bytes, "" on success, "false" when the filer answered false.
std::string LoadError(const std::string& bytes, Intf<IQblStreamable>* out = nullptr) {
    auto filer = NewFiler();
    Rtl::TStringStream stream(bytes);
    try {
        filer->SetStream(&stream);
        Intf<IQblStreamable> obj;
        bool ok = filer->InternalCreateFromStream(obj, nullptr, true);
        filer->SetStream(nullptr);
        if (out) *out = obj;
        return ok ? "" : "false";
    } catch (const Rtl::Exception& e) {
        // The stream is declared after the filer and destroyed before it, so it is detached on the
        // error path as well.
        filer->SetStream(nullptr);
        return std::string(e.ClassName()) + ": " + e.Message();
    }
}

// Takes int so that values above 127 can stand in the braces without a narrowing error; zero bytes
// are kept.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

} // namespace

TEST(VodStreamFiler, GraphMatchesTheGoldenFileAndReadsBack) {
    Intf<IQblStreamable> graph = MakeGraph();
    const std::string bytes = Save(graph.get());
    // Setting the variable rewrites the golden file instead of comparing with it. The temporary
    // stream closes at the end of its statement, so the read below already sees the new bytes.
    if (std::getenv("TN_UPDATE_GOLDEN"))
        std::ofstream(DataPath("object-graph.bin"), std::ios::binary) << bytes;
    else
        EXPECT_EQ(bytes, ReadDataFile("object-graph.bin"));
    Intf<IQblStreamable> back;
    EXPECT_EQ(LoadError(ReadDataFile("object-graph.bin"), &back), "");
    EXPECT_EQ(Compare(graph.get(), back.get()), "");
    EXPECT_EQ(dynamic_cast<TGraphNode*>(back->GetAsObject())->LoadedVersion, 2);
}

TEST(VodStreamFiler, DocumentLayoutAndClassList) {
    auto* item = Rtl::New<TGraphItem>();
    Intf<IQblStreamable> hold(item);
    item->Name = "a";
    auto filer = NewFiler();
    filer->SetDocSignature("");
    filer->SetDocVersion("");
    const std::string bytes = Save(item, filer);
    // magic, empty signature and version, class-list offset, id 1 and the item's data.
    EXPECT_EQ(bytes.substr(0, 16), Bytes({0x7C, 0x09, 0x31, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 31, 0, 0, 0}));
    // The data starts at 16 with a two-byte id. The class list follows at 31: 16 + 2 for the id +
    // 5 for the name (length and one letter) + 8 for the double.
    EXPECT_EQ(bytes.substr(16, 2), Bytes({1, 0}));
    TClasslist* list = filer->GetClasslist();
    // The class list is itself stored as an object and takes the next id, so it appears as its own
    // second entry.
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Names(0), "TGraphItem");
    EXPECT_EQ(list->Names(1), "TClasslist");
    EXPECT_EQ(list->GetClassId(1), 2);
    EXPECT_EQ(bytes.substr(31, 2), Bytes({2, 0})); // after the name string and the double
    Intf<IQblStreamable> back;
    auto reader = NewFiler();
    reader->SetDocSignature("");
    reader->SetDocVersion("");
    Rtl::TStringStream stream(bytes);
    reader->SetStream(&stream);
    EXPECT_TRUE(reader->InternalCreateFromStream(back, nullptr, true));
    // Reading ends behind the class list, not behind the object's data at 31.
    EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(bytes.size()));
    reader->SetStream(nullptr);
    EXPECT_EQ(Compare(item, back.get()), "");
    // Two objects of one class: one entry, with the version of the first.
    EXPECT_EQ(list->Add("tgraphitem", 9), 1);
    EXPECT_THROW(list->GetClassId(-1), Rtl::Exception);
}

TEST(VodStreamFiler, ValueBytes) {
    auto* filer = Rtl::New<TVodBaseStreamFiler>();
    Intf<IQblStreamWriter> hold(filer);
    Rtl::TStringStream out;
    filer->SetStream(&out);
    // The second argument is written first. Strings carry a four-byte length, the boolean takes
    // one byte, and -1 as currency is eight 0xFF bytes.
    filer->WriteListItem("b", "a");
    filer->WriteString("", "");
    filer->WriteBoolean(true, "");
    filer->WriteCurrency({-1}, "");
    EXPECT_EQ(out.DataString(), Bytes({1, 0, 0, 0, 'a', 1, 0, 0, 0, 'b', 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF}));
    filer->RegisterPointer(5, &out);
    // Repeating the same id with the same object is accepted; a different object under that id is
    // refused.
    filer->RegisterPointer(5, &out);
    EXPECT_THROW(filer->RegisterPointer(5, filer), EDuplicatePointerId);
    EXPECT_THROW(filer->WritePointer(filer, ""), EPointerNotRegistered);
    filer->SetStream(nullptr);
}

TEST(VodStreamFiler, StringsUpTo9999BytesReadBack) {
    auto* filer = Rtl::New<TVodBaseStreamFiler>();
    Intf<IQblStreamReader> hold(filer);
    for (std::size_t n : {std::size_t(9999), std::size_t(10000)}) {
        Rtl::TStringStream s;
        filer->SetStream(&s);
        filer->WriteString(std::string(n, 'x'), "");
        s.SetPosition(0);
        // The limit applies to reading only: writing 10000 bytes succeeded above.
        if (n == 9999)
            EXPECT_EQ(filer->ReadString("", "").size(), n);
        else
            EXPECT_THROW(filer->ReadString("", ""), Rtl::EAssertionFailed);
    }
    filer->SetUseDefaults(true);
    EXPECT_THROW(filer->ReadBoolean("", false), EDefaultsNotSupported);
    filer->SetStream(nullptr);
}

TEST(VodStreamFilerDamagedInput, RefusedWithTheirErrors) {
    const std::string good = ReadDataFile("object-graph.bin");
    ASSERT_GT(good.size(), 40u);
    EXPECT_EQ(LoadError("abcd" + good.substr(4)), "false");
    EXPECT_EQ(LoadError(""), "false");
    std::string other = good;
    other[8] = 'X'; // the signature
    EXPECT_EQ(LoadError(other), "EVodStream: Don't know how to read from stream  (unknown user signature: XEST)");
    auto versioned = [&](const std::string& v) {
        std::string b = good.substr(0, 12) + Bytes({static_cast<int>(v.size()), 0, 0, 0}) + v;
        std::string rest = good.substr(17); // after the one-byte version "2"
        // The offset counts from the magic: shift it by the length change.
        std::int32_t offset;
        std::memcpy(&offset, rest.data(), 4);
        offset += static_cast<std::int32_t>(v.size()) - 1;
        std::memcpy(rest.data(), &offset, 4);
        return b + rest;
    };
    // As text, "10" sorts before the filer's own "2" and "3" sorts after it, which fits the two
    // results; compared as numbers, 10 would be the newer version too.
    EXPECT_EQ(LoadError(versioned("10")), "");
    EXPECT_EQ(LoadError(versioned("3")), "EVodStream: Don't know how to read from stream (unknown version: 3)");
    // A class version newer than the class's own.
    std::string newer = good;
    const std::string name = "TGraphNode";
    // The search runs from the end because the class list stands there; its entry holds the name
    // followed by the packed id and version.
    auto pos = newer.rfind(name);
    newer[pos + name.size() + 2] = 9; // high word of the packed id and version
    EXPECT_EQ(LoadError(newer),
              "EVodStream: Version of \"TGraphNode\" being read is newer than this software knows how to support.");
    // A class that is not registered.
    std::string unknown = good;
    // One letter is exchanged for another, so lengths and offsets stay valid and only the class
    // lookup fails.
    unknown[pos + 1] = 'X';
    EXPECT_EQ(LoadError(unknown).rfind("EClassNotFound: Could not find class in classlist with id = 1 (TXraphNode)"
                                       "\r\n\r\nRemember to register all classes!",
                                       0),
              0u);
    // Every truncation and many single-byte changes fail cleanly or read something, never crash.
    for (std::size_t n = 0; n < good.size(); ++n) EXPECT_NE(LoadError(good.substr(0, n)), "") << n;
    // The result is not compared, but an exception other than Rtl::Exception would leave LoadError
    // and fail the test.
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::string d = good;
        d[i] = static_cast<char>(d[i] ^ 0xA5);
        LoadError(d);
    }
}

TEST(VodStreamFilerDamagedInput, DeepNestingIsRefused) {
    // A chain of collections, each holding one collection: nesting beyond the limit is refused.
    Intf<IQblStreamable> root(Rtl::New<TGraphCollection>());
    TGraphCollection* cur = dynamic_cast<TGraphCollection*>(root->GetAsObject());
    for (int i = 0; i < TVodBaseFiler::MaxObjectDepth + 5; ++i) {
        auto* next = Rtl::New<TGraphCollection>();
        cur->Items.push_back(Intf<IQblStreamable>(next));
        cur = next;
    }
    // Saving goes through without complaint; the depth limit takes effect when reading.
    EXPECT_EQ(LoadError(Save(root.get())), "EVodStream: Objects are nested too deeply in the stream");
}

// These calls end in EAssertionFailed instead of returning silently.
TEST(VodStreamFiler, UnsupportedFormsAssert) {
    auto filer = NewFiler();
    std::string text;
    EXPECT_THROW(filer->SaveToString(text, nullptr), Rtl::EAssertionFailed);
    EXPECT_THROW(filer->LoadFromString("x", nullptr), Rtl::EAssertionFailed);
    auto* objFiler = Rtl::New<TVodObjectFiler>();
    Intf<IQblStreamReader> hold(objFiler);
    EXPECT_THROW(objFiler->SaveToFile("x", nullptr), Rtl::EAssertionFailed);
}

} // namespace VodStreamTests
