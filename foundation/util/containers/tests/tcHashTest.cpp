/*
 * Checks the key code function by itself and then all five kinds of map through their interfaces.
 * Many keys are chosen to share a code, so that storing, finding and removing also pass through
 * the second trees that hang in a node. Tests that store objects watch a counter of live ones,
 * which the fixture resets before a test and expects at zero after it, to see when a map frees,
 * releases or hands over a value. The last test has several threads update the same keys.
 */
#include "foundation/util/containers/tcHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace TcHashTests {

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

std::atomic<int> gAlive{0};

class TTracked : public Rtl::TObject {
    TN_CLASS(TTracked, Rtl::TObject)
public:
    TTracked() { ++gAlive; }
    ~TTracked() override { --gAlive; }
};

class TCounted : public Rtl::TInterfacedObject {
    TN_CLASS(TCounted, Rtl::TInterfacedObject)
public:
    TCounted() { ++gAlive; }
    ~TCounted() override { --gAlive; }
};

// Gathers the keys in a set, so comparisons do not depend on the order of the tree. A set also
// hides repeated keys, which is why tests compare the count or the array length as well.
std::set<std::string> Keys(ItcHash* h) {
    TtcStringArray keys;
    h->GetKeys(keys);
    return {keys.begin(), keys.end()};
}

class Hashes : public ::testing::Test {
protected:
    void SetUp() override { gAlive = 0; }
    void TearDown() override { EXPECT_EQ(gAlive.load(), 0); }
};


TEST(HashKey, CodesOfTheDefinition) {
    EXPECT_EQ(tcHash::HashKey(""), 0x80000000u);
    // Three bytes form no complete group, so each is multiplied by -5 and xored: FFFFFE1B for a,
    // FFFFFE16 for b and FFFFFE11 for c give FFFFFE1C.
    EXPECT_EQ(tcHash::HashKey("abc"), 0xFFFFFE1Cu);
    // The order of xor operands does not matter, so rearranging the bytes left over after the last
    // complete group keeps the code.
    EXPECT_EQ(tcHash::HashKey("ab"), tcHash::HashKey("ba"));
    // One complete group: the little-endian word times -5.
    EXPECT_EQ(tcHash::HashKey("abcd"), 0x64636261u * 0xFFFFFFFBu);
    EXPECT_EQ(tcHash::HashKey("abcde"), (0x64636261u * 0xFFFFFFFBu) ^ (0x65u * 0xFFFFFFFBu));
}

TEST_F(Hashes, EmptyKeyIsAKeyLikeAnyOther) {
    auto h = CotcStringHash::CreateInstance();
    EXPECT_TRUE(h->IsEmpty());
    h->SetValue("", "nothing");
    EXPECT_TRUE(h->Exists(""));
    EXPECT_EQ(h->GetValue(""), "nothing");
    // An absent key reads as empty text, just as a stored empty text would; Exists tells the two
    // apart.
    EXPECT_EQ(h->GetValue("x"), "");
    EXPECT_EQ(h->GetCount(), 1);
    h->Remove("");
    EXPECT_TRUE(h->IsEmpty());
    h->Remove("absent"); // nothing
}

TEST_F(Hashes, KeysOfOneCodeStayApart) {
    auto h = CotcIntegerHash::CreateInstance();
    // ab, ba and the other permutations of a tail of up to three bytes share their code.
    const std::vector<std::string> same = {"ab", "ba", "abc", "acb", "bac", "bca", "cab", "cba"};
    ASSERT_EQ(tcHash::HashKey("abc"), tcHash::HashKey("cba"));
    // Values start at 1, so none of them can be mistaken for the 0 that an absent key gives.
    for (std::size_t i = 0; i < same.size(); ++i) h->SetValue(same[i], static_cast<std::int64_t>(i) + 1);
    h->SetValue("zzzz", 100);
    h->SetValue("a", 200);
    for (std::size_t i = 0; i < same.size(); ++i) EXPECT_EQ(h->GetValue(same[i]), std::int64_t(i) + 1) << same[i];
    EXPECT_EQ(h->GetCount(), 10);
    // Removing the main-tree node of a code lets the next key of that code take its place.
    h->Remove("ab");
    EXPECT_FALSE(h->Exists("ab"));
    EXPECT_EQ(h->GetValue("ba"), 2);
    h->Remove("abc");
    // Starts at 3 because entries 0 (ab) and 2 (abc) are removed and entry 1 (ba) was checked
    // above.
    for (std::size_t i = 3; i < same.size(); ++i) EXPECT_EQ(h->GetValue(same[i]), std::int64_t(i) + 1) << same[i];
    EXPECT_EQ(h->GetCount(), 8);
    EXPECT_EQ(Keys(h.get()).size(), 8u);
}

TEST_F(Hashes, KeysWithZeroBytesAreDistinct) {
    auto h = CotcStringHash::CreateInstance();
    // The explicit length keeps the bytes from the zero onwards; built from the literal alone,
    // both keys would be just k.
    const std::string a("k\0a", 3), b("k\0b", 3);
    h->SetValue(a, "A");
    h->SetValue(b, "B");
    EXPECT_EQ(h->GetCount(), 2);
    EXPECT_EQ(h->GetValue(a), "A");
    EXPECT_EQ(h->GetValue(b), "B");
}

TEST_F(Hashes, IncrementAndDecrement) {
    auto h = CotcIntegerHash::CreateInstance();
    EXPECT_EQ(h->Increment("n", 5), 5);
    EXPECT_EQ(h->GetValue("n"), 5);
    EXPECT_EQ(h->Increment("n", 2), 7);
    EXPECT_EQ(h->Decrement("m", 3), -3);
    // n stood at 7, so taking away 10 gives -3, the same number that m got from being absent.
    EXPECT_EQ(h->Decrement("n", 10), -3);
    h->SetValue("max", INT64_MAX);
    EXPECT_EQ(h->Increment("max", 1), INT64_MIN); // wraps
    h->SetValue("n", 1);
    h->SetValue("n", 2);
    // The entries are n, m and max; storing n twice more replaced its value and added nothing.
    EXPECT_EQ(h->GetCount(), 3);
    EXPECT_EQ(h->GetValue("n"), 2);
    EXPECT_EQ(h->GetValue("absent"), 0);
}

TEST_F(Hashes, GetKeysListsEveryKeyOnce) {
    auto h = CotcIntegerHash::CreateInstance();
    TtcStringArray keys;
    h->GetKeys(keys);
    EXPECT_EQ(keys.Length(), 0);
    std::set<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        // 7919 leaves 919 modulo 1000, which shares no factor with 1000, so the 300 keys are all
        // different and arrive in scattered order.
        const std::string key = "key" + std::to_string(i * 7919 % 1000);
        h->SetValue(key, i);
        expected.insert(key);
    }
    h->GetKeys(keys);
    EXPECT_EQ(keys.Length(), static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(Keys(h.get()), expected);
}

TEST_F(Hashes, RemovalsKeepEveryOtherKeyReachable) {
    // Removal picks predecessor or successor at random, so the run is repeated to meet both.
    for (int round = 0; round < 20; ++round) {
        auto h = CotcIntegerHash::CreateInstance();
        std::vector<std::string> keys;
        // The number at the end makes each key unique, while the repeated letter varies the length
        // and the code.
        for (int i = 0; i < 200; ++i) keys.push_back(std::string(1 + i % 5, char('a' + i % 26)) + std::to_string(i));
        // Also keys that share codes, so that collision trees move with their nodes.
        for (std::string k : {"ab", "ba", "xy", "yx", "abc", "cab"}) keys.push_back(k);
        for (std::size_t i = 0; i < keys.size(); ++i) h->SetValue(keys[i], std::int64_t(i));
        std::set<std::string> present(keys.begin(), keys.end());
        // Removes 69 of the 206 keys, among them ba and abc, whose partners ab and cab must stay
        // reachable.
        for (std::size_t i = 0; i < keys.size(); i += 3) {
            h->Remove(keys[i]);
            present.erase(keys[i]);
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ASSERT_EQ(h->Exists(keys[i]), present.count(keys[i]) == 1) << keys[i];
            if (present.count(keys[i])) {
                ASSERT_EQ(h->GetValue(keys[i]), std::int64_t(i));
            }
        }
        ASSERT_EQ(h->GetCount(), static_cast<std::int32_t>(present.size()));
        ASSERT_EQ(Keys(h.get()), present);
        // Emptying the map key by key shows that the tree left by the earlier removals can still
        // be walked to its last node.
        for (const auto& k : present) h->Remove(k);
        ASSERT_TRUE(h->IsEmpty());
    }
}

// Follows three owned objects out of the map by different ways: Extract leaves its object alive
// for the test to free, while Remove and Clear free theirs.
TEST_F(Hashes, OwnedObjectsFreedByRemoveAndClearNotByExtract) {
    auto h = CotcObjectHash::CreateInstance();
    EXPECT_FALSE(h->GetOwnsObjects());
    h->SetValue("early", Rtl::New<TTracked>());
    h->SetOwnsObjects(true); // the earlier entry becomes an owner too
    TTracked* kept = Rtl::New<TTracked>();
    h->SetValue("kept", kept);
    h->SetValue("gone", Rtl::New<TTracked>());
    EXPECT_EQ(gAlive.load(), 3);

    EXPECT_EQ(h->Extract("kept"), kept);
    EXPECT_EQ(gAlive.load(), 3);
    EXPECT_FALSE(h->Exists("kept"));
    EXPECT_EQ(h->Extract("kept"), nullptr);
    kept->Free();

    h->Remove("gone");
    // Only the object under early is left. That Clear frees it shows that SetOwnsObjects reached
    // an entry stored before the call.
    EXPECT_EQ(gAlive.load(), 1);
    h->Clear();
    EXPECT_EQ(gAlive.load(), 0);
    EXPECT_EQ(h->GetCount(), 0);
}

TEST_F(Hashes, StoringAnOwnedObjectAgainKeepsItAlive) {
    auto h = CotcObjectHash::CreateInstance();
    h->SetOwnsObjects(true);
    TTracked* o = Rtl::New<TTracked>();
    h->SetValue("k", o);
    // Replacing a value does not free the object stored before; if it did, the entry would now
    // point to a destroyed object. A different object stored here would leave the first one to the
    // caller.
    h->SetValue("k", o);
    EXPECT_EQ(gAlive.load(), 1);
    EXPECT_EQ(h->GetValue("k"), o);
    EXPECT_EQ(h->GetCount(), 1);
    h = nullptr; // the table goes and frees what it owns
    EXPECT_EQ(gAlive.load(), 0);
}

TEST_F(Hashes, InterfacesAndCountedObjectsAreHeld) {
    auto ih = CotcInterfaceHash::CreateInstance();
    {
        Intf<Rtl::IInterface> v(Rtl::New<TCounted>());
        ih->SetValue("a", v.get());
    }
    EXPECT_EQ(gAlive.load(), 1);
    EXPECT_TRUE(ih->GetValue("a"));
    EXPECT_FALSE(ih->GetValue("b"));
    // Replacing the value releases the last reference to the object.
    ih->SetValue("a", nullptr);
    EXPECT_EQ(gAlive.load(), 0);

    auto oh = CotcInterfacedObjectHash::CreateInstance();
    TCounted* c = Rtl::New<TCounted>();
    oh->SetValue("c", c);
    // The single reference is the map's own; GetValue below adds none, so c is valid only while it
    // stays stored.
    EXPECT_EQ(c->RefCount(), 1);
    EXPECT_EQ(oh->GetValue("c"), c);
    oh->SetValue("nil", nullptr);
    EXPECT_EQ(oh->GetValue("nil"), nullptr);
    // A stored null and an absent key both read as null, and only Exists shows that the entry is
    // there.
    EXPECT_TRUE(oh->Exists("nil"));
    oh->Clear();
    EXPECT_EQ(gAlive.load(), 0);

    EXPECT_FALSE(Rtl::Supports<ItcObjectHash>(oh));
    EXPECT_TRUE(Rtl::Supports<ItcHash>(oh));
}

TEST_F(Hashes, SeveralThreadsCountTogether) {
    auto h = CotcIntegerHash::CreateInstance();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // Reading and storing must happen under one exclusive lock; done as GetValue and
                // then SetValue, two threads could start from the same number and lose an
                // increment.
                h->Increment("k" + std::to_string(i % 10), 1);
                h->GetValue("k0");
            }
        });
    for (auto& t : threads) t.join();
    // Each thread meets every key 100 times in its 1000 rounds, and four threads make 400.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(h->GetValue("k" + std::to_string(i)), 400);
}

} // namespace

} // namespace TcHashTests
