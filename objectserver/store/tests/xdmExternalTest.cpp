/*
 * Exercises the data store that keeps contents as files in a tree of numbered directories, on real
 * temporary folders. A configuration text names root, width and depth; opening the store then
 * either builds the tree, when the index file is empty, or checks the tree against the shape
 * recorded in the index. The tests go through both paths, through damaged trees, and through the
 * mapping from an identifier to a file. Most use the store as CoxdmExternal::CreateInstance opens
 * it, while those about a single step start from an unconfigured object and call Configure and the
 * environment steps themselves.
 */
#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdmExternal.h"
#include "objectserver/testsupport/StoreTestSupport.h"

#include "foundation/util/iff/tcIFF.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Vantor4;
using BaseRuntime::ImemReadOnly;
using BaseRuntime::ItcError;
using Rtl::Intf;
namespace fs = std::filesystem;

namespace {

// Builds a configuration text. The blanks around the root are deliberate input: the store has to
// trim them, as the paths expected below contain none. The version attribute is pasted in as
// given, so callers bring its leading blank along.
std::string Config(const std::string& root, const std::string& width, const std::string& depth,
                   const std::string& versionAttribute = "") {
    return "<ExternalData" + versionAttribute + "><path> " + root + " </path><width>" + width + "</width><depth>" +
           depth + "</depth></ExternalData>";
}

void WriteBytes(const std::string& file, const std::string& bytes) {
    // Binary mode keeps the bytes of an index chunk as they are on platforms that translate line
    // ends, and trunc replaces a former index completely. The stream closes on return, so the file
    // is complete for the next reader.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A root folder with an empty index file, ready for a new tree.
std::string NewRoot(const StoreTest::TempFolder& folder, const std::string& name) {
    const std::string root = folder.File(name);
    fs::create_directories(root);
    // The index has to exist with zero length. A missing index makes Configure refuse, and one
    // with contents is taken for an existing tree.
    WriteBytes(root + "/index.iff", "");
    return root;
}

// Hands out the implementation class, so that tests can call Configure, CreateNewEnvironment and
// ValidateEnvironment one at a time. The static_cast is unchecked and relies on CoxdmExternal
// creating a TxdmExternal. The result needs its own reference, since the local store lets go on
// return.
Intf<TxdmExternal> Unconfigured() {
    Intf<IxdmDataStore> store = CoxdmExternal::CreateInstance();
    return Intf<TxdmExternal>(static_cast<TxdmExternal*>(Rtl::Supports<IxdmExternal>(store).get()));
}

Intf<ImemReadOnly> Block(const std::string& bytes) { return BaseRuntime::ComemReadOnly::CreateInstance(bytes); }

// Counts directories on every level below the root, but neither the root itself nor files such as
// the index.
int CountDirsBelow(const std::string& root) {
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_directory()) ++n;
    return n;
}

} // namespace

TEST(xdmExternal, ConfigurationsThatAreRefused) {
    StoreTest::TempFolder folder;
    const std::string root = NewRoot(folder, "root");
    struct Case {
        std::string text;
        std::string detail;
    };
    // The order follows the checks from the outside in: XML, the ExternalData node, version, index
    // file, width, depth. Exactly one filled node is accepted, so an empty one and a pair get the
    // same answer as a foreign root element. The version is compared as text, which is why 2.0 is
    // refused. Limits depend on the version: at width 16, depth 3 is too much for version 1 and
    // depth 4 for version 2.
    const Case cases[] = {
        {"<ExternalData><path>", "Bad external data configuration=XML failed to parse"},
        {"<Other><path>x</path></Other>", "Cannot identify parent ExternalData node."},
        {"<ExternalData/>", "Cannot identify parent ExternalData node."},
        {"<a>" + Config(root, "4", "1") + Config(root, "4", "1") + "</a>", "Cannot identify parent ExternalData node."},
        {Config(root, "4", "1", " version=\"3\""), "Only version 1 and 2 configuration files supported; found \"3\""},
        {Config(root, "4", "1", " version=\"2.0\""),
         "Only version 1 and 2 configuration files supported; found \"2.0\""},
        {Config(folder.File("elsewhere"), "4", "1"), "Could not find index file " + folder.File("elsewhere") + "/index.iff"},
        {Config(root, "8", "1"), "Width is not valid."},
        {Config(root, "", "1"), "Width is not valid."},
        {Config(root, "257", "1", " version=\"2\""), "Width is not valid."},
        {Config(root, "0", "1", " version=\"2\""), "Width is not valid."},
        {Config(root, "16", "3"), "Depth is not valid."},
        {Config(root, "16", "4", " version=\"2\""), "Depth is not valid."},
        {Config(root, "16", "x", " version=\"2\""), "Depth is not valid."},
    };
    StoreTest::CapturedLog log;
    for (const Case& c : cases) {
        // A fresh object per case keeps the outcome of one configuration from showing up in the
        // next.
        Intf<TxdmExternal> store = Unconfigured();
        Intf<ItcError> error;
        store->Configure(c.text, error);
        EXPECT_EQ("BADCONFIG", error->GetIdentifier()) << c.text;
        // Searching backwards from position 0 makes this a prefix test, so a message may go on
        // after the expected detail.
        EXPECT_EQ(0u, error->GetMessage().rfind("bad configuration data: " + c.detail, 0))
            << c.text << "\n" << error->GetMessage();
        EXPECT_FALSE(store->IsConfigured());
        // A refused configuration leaves nothing half set, even when the root was fine and only
        // the depth failed: the width is back at -1 and the root is empty.
        EXPECT_EQ(-1, store->Width());
        EXPECT_EQ("", store->Root());
        // Opening after a refusal reports the bad configuration again instead of working with
        // defaults.
        store->Open(error);
        EXPECT_EQ("BADCONFIG", error->GetIdentifier());
        EXPECT_FALSE(store->IsEnabled());
    }
    EXPECT_NE(std::string::npos, log.Text().find("Width is not valid.")) << log.Text();
    // Version 2 takes widths version 1 refuses.
    Intf<TxdmExternal> store = Unconfigured();
    Intf<ItcError> error;
    store->Configure(Config(root, "8", "3", " version=\"2\""), error);
    EXPECT_EQ("configuration successful", error->GetMessage());
    // The hash version is not the number in the configuration: version 2 there gives 1 here.
    EXPECT_EQ(1, store->HashVersion());
    // The root is kept with a slash at its end, so paths are formed by plain appending.
    EXPECT_EQ(root + "/", store->Root());
}

TEST(xdmExternal, AnEmptyIndexLetsOpenBuildTheTree) {
    StoreTest::TempFolder folder;
    const std::string root = NewRoot(folder, "root");
    // With a configuration text, CreateInstance configures and opens in one call, and opening is
    // what builds the directories here.
    Intf<IxdmDataStore> store = CoxdmExternal::CreateInstance(Config(root, "4", "2"));
    EXPECT_TRUE(store->IsEnabled());
    EXPECT_FALSE(store->IsReadOnly());
    EXPECT_EQ(dsmExternal, store->DataStoreMethod());
    EXPECT_EQ("External", DataStoreMethodName(store->DataStoreMethod()));
    // 4 top-level directories with 4 each, named 00 to 03, and the index chunk.
    EXPECT_EQ(4 + 16, CountDirsBelow(root));
    for (const char* dir : {"00", "03", "00/00", "03/03", "02/01"}) EXPECT_TRUE(fs::is_directory(root + "/" + dir)) << dir;
    EXPECT_FALSE(fs::exists(root + "/04"));
    // Sixteen bytes: the tag XTRN, the length 8, then width 4 and depth 2, the numbers being four
    // bytes each with the highest first. The length argument is needed because the literal
    // contains zero bytes, at the first of which a plain string constructor would stop.
    EXPECT_EQ(std::string("XTRN\0\0\0\x08\0\0\0\x04\0\0\0\x02", 16), StoreTest::ReadAll(root + "/index.iff"));
}

TEST(xdmExternal, AnExistingTreeIsValidatedAndItsIndexDecides) {
    StoreTest::TempFolder folder;
    const std::string root = NewRoot(folder, "root");
    // The store is dropped at once. What matters is the tree of 16 directories it leaves on disk,
    // together with the index.
    CoxdmExternal::CreateInstance(Config(root, "16", "1", " version=\"2\""));
    // A configuration with another width opens the same tree with the index's shape.
    Intf<IxdmDataStore> store = CoxdmExternal::CreateInstance(Config(root, "4", "2", " version=\"2\""));
    Intf<IxdmExternal> ext = Rtl::Supports<IxdmExternal>(store);
    EXPECT_TRUE(store->IsEnabled());
    // The index wins over the configuration. Taking width 4 and depth 2 from the text would look
    // for files in directories this tree doesn't have.
    EXPECT_EQ(16, ext->Width());
    EXPECT_EQ(1, ext->Depth());
    // The step that builds refuses, the step that validates accepts.
    Intf<TxdmExternal> probe = Unconfigured();
    Intf<ItcError> error;
    probe->Configure(Config(root, "16", "1", " version=\"2\""), error);
    probe->CreateNewEnvironment(error);
    EXPECT_EQ("bad configuration data: The index file " + root + "/index.iff is not empty.", error->GetMessage());
    // The ID names the step that refused, which tells apart failures that share the BADCONFIG
    // identifier.
    EXPECT_EQ("TxdmExternal.CreateNewEnvironment", error->GetID());
    // The refused build has not cleared the configuration, otherwise this step would answer that
    // the object is not configured.
    probe->ValidateEnvironment(error);
    EXPECT_EQ("configuration successful", error->GetMessage());
}

TEST(xdmExternal, ABrokenTreeIsNeverHandedOut) {
    StoreTest::TempFolder folder;
    // Both functions get the root as an argument because it is only known inside the loop. Plain
    // function pointers suffice as the lambdas capture nothing.
    struct Case {
        const char* name;
        void (*damage)(const std::string& root);
        std::string (*detail)(const std::string& root);
    };
    // Counts and names are checked separately: a removed directory changes the count of its
    // parent, while a renamed one leaves it at 4 and is found by its missing name. Directories on
    // the last level must have none below them. A bad index is reported by how far reading got: no
    // chunk, a chunk with another tag, a compound chunk, then values outside the limits.
    const Case cases[] = {
        {"missing", [](const std::string& r) { fs::remove_all(r + "/02/01"); },
         [](const std::string& r) { return r + "/02/ contains 3 directories instead of 4"; }},
        {"renamed", [](const std::string& r) { fs::rename(r + "/01", r + "/0g"); },
         [](const std::string& r) { return r + "/01 does not exist."; }},
        {"extra", [](const std::string& r) { fs::create_directories(r + "/03/02/deeper"); },
         [](const std::string& r) { return r + "/03/02/ contains 1 directories instead of none."; }},
        {"wide", [](const std::string& r) { fs::create_directories(r + "/04"); },
         [](const std::string& r) { return r + "/ contains 5 directories instead of 4"; }},
        {"notchunk", [](const std::string& r) { WriteBytes(r + "/index.iff", "hello"); },
         [](const std::string& r) { return "Index file " + r + "/index.iff could not be parsed."; }},
        {"otherchunk", [](const std::string& r) { WriteBytes(r + "/index.iff", std::string("ABCD\0\0\0\0", 8)); },
         [](const std::string& r) { return "Index file " + r + "/index.iff contains a ABCD chunk instead of a XTRN chunk."; }},
        {"compound",
         [](const std::string& r) { WriteBytes(r + "/index.iff", std::string("FORM\0\0\0\x04XTRN", 12)); },
         [](const std::string& r) { return "Index file " + r + "/index.iff is not a simple IFF chunk."; }},
        {"badwidth",
         [](const std::string& r) {
             // A well-formed chunk with width 8, which version 1 doesn't allow even when it comes
             // from the index.
             WriteBytes(r + "/index.iff", std::string("XTRN\0\0\0\x08\0\0\0\x08\0\0\0\x02", 16));
         },
         [](const std::string& r) {
             return "Index file " + r + "/index.iff contains a XTRN chunk contains an invalid width 8";
         }},
        {"baddepth",
         [](const std::string& r) {
             WriteBytes(r + "/index.iff", std::string("XTRN\0\0\0\x08\0\0\0\x04\0\0\0\x07", 16));
         },
         [](const std::string& r) {
             return "Index file " + r + "/index.iff contains a XTRN chunk contains an invalid depth 7";
         }},
        {"short", [](const std::string& r) { WriteBytes(r + "/index.iff", std::string("XTRN\0\0\0\x04\0\0\0\x04", 12)); },
         [](const std::string& r) { return "Index file " + r + "/index.iff could not be parsed."; }},
    };
    for (const Case& c : cases) {
        const std::string root = NewRoot(folder, c.name);
        // A sound tree is built first, so that the damage is the one thing wrong with it.
        CoxdmExternal::CreateInstance(Config(root, "4", "2"));
        c.damage(root);
        Intf<TxdmExternal> store = Unconfigured();
        Intf<ItcError> error;
        store->Configure(Config(root, "4", "2"), error);
        // Configure still succeeds on a damaged tree, since it needs the index file to be there
        // but doesn't judge its contents. The damage comes to light in the validation.
        ASSERT_TRUE(Succeeded(error)) << c.name;
        Intf<ItcError> validated;
        store->ValidateEnvironment(validated);
        EXPECT_EQ("bad configuration data: " + c.detail(root), validated->GetMessage()) << c.name;
        // A failed validation takes the configuration away again, so the object can't be used
        // against the broken tree.
        EXPECT_FALSE(store->IsConfigured()) << c.name;
        try {
            // The one-call form throws instead of returning a disabled store, so reaching the next
            // line is the failure.
            CoxdmExternal::CreateInstance(Config(root, "4", "2"));
            ADD_FAILURE() << c.name;
        } catch (const ExdmError& e) {
            EXPECT_EQ("BADCONFIG", e.Error->GetIdentifier()) << c.name;
        }
    }
}

TEST(xdmExternal, FilesArePlacedByNumberOrByChecksum) {
    StoreTest::TempFolder folder;
    Intf<IxdmDataStore> v1 = CoxdmExternal::CreateInstance(Config(NewRoot(folder, "v1"), "16", "2"));
    Intf<IxdmExternal> e1 = Rtl::Supports<IxdmExternal>(v1);
    // Version 1 reads the identifier as a number, here hexadecimal 4D2. The directories use its
    // lowest digits first: 1234 mod 16 is 2, giving 02, and 77 mod 16 is 13, giving 0d. The file
    // name is the whole number in eight upper-case digits.
    EXPECT_EQ(folder.File("v1") + "/02/0d/000004D2", e1->FileName("1234"));
    // Leading zeros vanish in the conversion, so under version 1 both spellings share one file.
    EXPECT_EQ(e1->FileName("42"), e1->FileName("0042"));
    EXPECT_THROW(e1->FileName("abc"), Rtl::EConvertError);

    // With width 256 the directory is the lowest byte of the checksum: FC891918 ends in 18, and
    // that becomes the folder.
    Intf<IxdmDataStore> v2 = CoxdmExternal::CreateInstance(Config(NewRoot(folder, "v2"), "256", "1", " version=\"2\""));
    Intf<IxdmExternal> e2 = Rtl::Supports<IxdmExternal>(v2);
    // CRC-32/BZIP2 of "123456789" is FC891918.
    EXPECT_EQ(folder.File("v2") + "/18/FC891918", e2->FileName("123456789"));
    // The checksum covers the characters themselves, so leading zeros count and the two spellings
    // get different files.
    EXPECT_NE(e2->FileName("42"), e2->FileName("0042"));
    // The checksum of no bytes is zero, so even an empty identifier has a place in the tree.
    EXPECT_EQ(folder.File("v2") + "/00/00000000", e2->FileName(""));
    Intf<ItcError> error;
    // The second write would overwrite the first if both identifiers led to one file, and the read
    // below would then give b.
    v2->WriteText("0042", "a", error);
    v2->WriteText("42", "b", error);
    std::string text;
    v2->ReadText("0042", text, error);
    EXPECT_EQ("a", text);
}

TEST(xdmExternal, ContentsGoIntoFilesAndComeBack) {
    StoreTest::TempFolder folder;
    Intf<IxdmDataStore> store = CoxdmExternal::CreateInstance(Config(NewRoot(folder, "root"), "4", "1"));
    Intf<ItcError> error;
    std::string bytes;
    // 300 bytes run once through the 256 byte values and begin again, so zero bytes and line ends
    // are included.
    for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i % 256);
    store->WriteBinary("7", Block(bytes).get(), error);
    EXPECT_EQ("data write: [binary, external]", error->GetMessage());
    EXPECT_EQ("7", error->GetID());
    Intf<ImemReadOnly> back;
    store->ReadBinary("7", back, error);
    EXPECT_EQ(bytes, back->GetAsString());
    EXPECT_EQ("data read: [binary, external]", error->GetMessage());
    // Text and binary share one file per identifier. This write replaces the 300 bytes, and only
    // the detail of the message differs.
    store->WriteText("7", "text", error);
    EXPECT_EQ("data write: [text, external]", error->GetMessage());
    std::string text;
    store->ReadText("7", text, error);
    EXPECT_EQ("text", text);
    EXPECT_EQ("data read: [text, external]", error->GetMessage());
    // A null block stores empty contents. It does not delete: the file stays, with length 0.
    store->WriteBinary("7", nullptr, error);
    EXPECT_TRUE(Succeeded(error));
    EXPECT_TRUE(fs::exists(Rtl::Supports<IxdmExternal>(store)->FileName("7")));
    EXPECT_EQ(0u, fs::file_size(Rtl::Supports<IxdmExternal>(store)->FileName("7")));
    store->DeleteData("7", error);
    EXPECT_EQ("DATADELETED", error->GetIdentifier());
    EXPECT_FALSE(fs::exists(Rtl::Supports<IxdmExternal>(store)->FileName("7")));
    // Deleting something already gone counts as success, so callers need no check beforehand.
    store->DeleteData("7", error);
    EXPECT_TRUE(Succeeded(error));
    // Reading what is not there is empty, and no failure.
    store->ReadText("8", text, error);
    EXPECT_EQ("", text);
    EXPECT_TRUE(Succeeded(error));
}

TEST(xdmExternal, ClonesReadAndRefuseChanges) {
    StoreTest::TempFolder folder;
    Intf<IxdmDataStore> store = CoxdmExternal::CreateInstance(Config(NewRoot(folder, "root"), "4", "1"));
    Intf<ItcError> error;
    store->WriteText("5", "five", error);
    // The clone is enabled without being opened by the caller, and read-only although its source
    // can be written.
    Intf<IxdmDataStore> clone = store->Clone();
    EXPECT_TRUE(clone->IsReadOnly());
    EXPECT_TRUE(clone->IsEnabled());
    std::string text;
    clone->ReadText("5", text, error);
    EXPECT_EQ("five", text);
    // Each of the three changing calls has to be refused on its own, with the identifier of the
    // item in the ID.
    clone->WriteText("5", "changed", error);
    EXPECT_EQ("R/O DATASTORE", error->GetIdentifier());
    clone->WriteBinary("5", Block("changed").get(), error);
    EXPECT_EQ("R/O DATASTORE", error->GetIdentifier());
    clone->DeleteData("5", error);
    EXPECT_EQ("R/O DATASTORE", error->GetIdentifier());
    EXPECT_EQ("5", error->GetID());
    store->ReadText("5", text, error);
    EXPECT_EQ("five", text);
}

TEST(xdmExternal, AStoreThatIsNotOpenDoesNothing) {
    Intf<IxdmDataStore> store = CoxdmExternal::CreateInstance();
    EXPECT_FALSE(store->IsEnabled());
    Intf<ItcError> error;
    // Filled beforehand to show that a refused read clears the caller's variable instead of
    // leaving old contents in it.
    std::string text = "junk";
    store->ReadText("1", text, error);
    EXPECT_EQ("", text);
    EXPECT_EQ("object not enabled: Object not enabled", error->GetMessage());
    Intf<ImemReadOnly> back;
    store->ReadBinary("1", back, error);
    EXPECT_FALSE(back);
    EXPECT_EQ("OBJECTNOTENABLED", error->GetIdentifier());
    store->WriteText("1", "x", error);
    EXPECT_EQ("OBJECTNOTENABLED", error->GetIdentifier());
    // The check for an open store comes before the look at the block, so null makes no difference.
    store->WriteBinary("1", nullptr, error);
    EXPECT_EQ("OBJECTNOTENABLED", error->GetIdentifier());
    store->DeleteData("1", error);
    EXPECT_EQ("OBJECTNOTENABLED", error->GetIdentifier());
    Intf<TxdmExternal> bare = Unconfigured();
    // Both environment steps need a successful Configure first and report its absence instead of
    // touching the disk.
    bare->CreateNewEnvironment(error);
    EXPECT_EQ("bad configuration data: Object not configured.", error->GetMessage());
    bare->ValidateEnvironment(error);
    EXPECT_EQ("bad configuration data: Object not configured.", error->GetMessage());
}

TEST(xdmExternal, AFailedWriteKeepsTheOldFile) {
    StoreTest::TempFolder folder;
    Intf<IxdmDataStore> store = CoxdmExternal::CreateInstance(Config(NewRoot(folder, "root"), "4", "1"));
    Intf<ItcError> error;
    store->WriteText("9", "old", error);
    const std::string file = Rtl::Supports<IxdmExternal>(store)->FileName("9");
    // The new file cannot be made beside the old one.
    fs::create_directories(file + ".new/blocked");
    // New contents first go to a file with .new appended, whose name is now taken by a directory
    // that isn't empty. The write therefore fails before the old file is replaced.
    store->WriteText("9", "new", error);
    EXPECT_EQ("WRITEFAIL", error->GetIdentifier());
    EXPECT_EQ("failed to write data: Failed to write \"" + file + "\"", error->GetMessage());
    std::string text;
    store->ReadText("9", text, error);
    EXPECT_EQ("old", text);
    // Writing does not make directories: a missing leaf folder fails.
    fs::remove_all(fs::path(file).parent_path());
    // The directories are made when the tree is built and not by a write, so a lost folder shows
    // as an error instead of quietly coming back.
    store->WriteBinary("9", Block("x").get(), error);
    EXPECT_EQ("WRITEFAIL", error->GetIdentifier());
}
