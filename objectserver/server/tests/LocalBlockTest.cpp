// The process-wide local block: items under composite keys, whole trees deleted at once, and the read-only
// stand-in for a key that holds nothing.

#include "objectserver/server/tcLocalBlock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Vantor4;

TEST(LocalBlock, ItemsUnderCompositeKeys)
{
    TtcLocalBlock block;
    const TlbKey key{"/etc/test", "logfile"};
    EXPECT_FALSE(block.Exists(key));
    auto missing = block.Fetch(key);
    EXPECT_FALSE(missing->IsValid());
    EXPECT_EQ(missing->GetValue(), "");
    // The invalid stand-in is read-only and not stored.
    try {
        missing->SetValue("x");
        FAIL() << "no exception";
    } catch (const ElbInvalidItem& e) {
        EXPECT_EQ(e.Message(), "Item is invalid.");
        EXPECT_STREQ(e.ClassName(), "ElbInvalidItem");
    }
    EXPECT_FALSE(block.Exists(key));

    auto item = block.GetOrCreate(key);
    EXPECT_TRUE(item->IsValid());
    item->SetValue("logs");
    EXPECT_TRUE(block.Exists(key));
    EXPECT_EQ(block.Fetch(key).get(), item.get());
    EXPECT_EQ(block.GetOrCreate(key)->GetValue(), "logs");
    // The parts are joined with NUL: "a" + "bc" is not "ab" + "c".
    block.GetOrCreate({"a", "bc"})->SetValue("1");
    EXPECT_FALSE(block.Exists({"ab", "c"}));
    EXPECT_EQ(TtcLocalBlock::KeyText({"a", "bc"}), std::string("a\0bc", 4));

    block.Delete(key);
    EXPECT_FALSE(block.Exists(key));
    EXPECT_FALSE(block.Fetch(key)->IsValid());
}

TEST(LocalBlock, DeleteTreeRemovesTheKeyAndEverythingBelow)
{
    TtcLocalBlock block;
    for (const TlbKey& key : std::vector<TlbKey>{{"/etc/hald/config"},
                                                  {"/etc/hald/config", "logfile"},
                                                  {"/etc/hald/config", "x", "y"},
                                                  {"/etc/hald/configs", "logfile"},
                                                  {"/etc/hald"}})
        block.GetOrCreate(key);
    block.DeleteTree({"/etc/hald/config"});
    EXPECT_FALSE(block.Exists({"/etc/hald/config"}));
    EXPECT_FALSE(block.Exists({"/etc/hald/config", "logfile"}));
    EXPECT_FALSE(block.Exists({"/etc/hald/config", "x", "y"}));
    // Only whole parts count: a sibling whose name begins alike stays, and so does the parent.
    EXPECT_TRUE(block.Exists({"/etc/hald/configs", "logfile"}));
    EXPECT_TRUE(block.Exists({"/etc/hald"}));
}

TEST(LocalBlock, SharedBetweenThreads)
{
    TtcLocalBlock block;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&block, t] {
            for (int i = 0; i < 200; ++i) {
                block.GetOrCreate({"k", std::to_string(i % 10)})->SetValue(std::to_string(t));
                block.DeleteTree({"k", std::to_string((i + 5) % 10)});
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(&LocalBlock(), &LocalBlock());
}
