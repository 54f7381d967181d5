/*
 * Exercises the lock entry of a single object and the list that keeps such entries by ID. An entry
 * grants or refuses advisory, mutex and exclusive locks to session IDs, and the sequence of calls
 * matters because each grant changes what the next caller can get. The list drops entries that
 * hold nothing and reports which locks an ending session gave up.
 */
#include "objectserver/server/glosSession.h"

#include <gtest/gtest.h>

using namespace Vantor4;

TEST(LockEntry, GrantsAndReleases)
{
    TglosLockEntry entry;
    EXPECT_TRUE(entry.AcquireLock(ltAdvisory, "A"));
    EXPECT_TRUE(entry.AcquireLock(ltAdvisory, "A"));
    EXPECT_TRUE(entry.AcquireLock(ltAdvisory, "B"));
    // Advisory holders block an exclusive lock but not a mutex, which C gets next.
    EXPECT_FALSE(entry.AcquireLock(ltExclusive, "C"));
    EXPECT_TRUE(entry.AcquireLock(ltMutex, "C"));
    // A mutex is not counted: a second request is refused even for its holder, unlike A's repeated
    // advisory lock.
    EXPECT_FALSE(entry.AcquireLock(ltMutex, "C"));
    // While a mutex is held, its holder alone is named, although A and B still have advisory
    // locks.
    EXPECT_EQ(entry.HolderText(), "C");
    EXPECT_EQ(entry.LockTypes(), (TglosLockTypes{ltAdvisory, ltMutex}));
    EXPECT_FALSE(entry.AttemptReleaseBySessionID(ltMutex, "A"));
    EXPECT_TRUE(entry.AttemptReleaseBySessionID(ltMutex, "C"));
    // A holds two advisory locks but is listed once. The literal is split because "\xFFB" would be
    // read as one hexadecimal escape.
    EXPECT_EQ(entry.HolderText(), std::string("A\xFF") + "B");
    // All of a session's advisory locks go at once when it ends, whatever their count.
    EXPECT_EQ(entry.ReleaseAllBySession("A"), TglosLockTypes{ltAdvisory});
    EXPECT_EQ(entry.HolderText(), "B");
    EXPECT_TRUE(entry.AttemptReleaseBySessionID(ltAdvisory, "B"));
    EXPECT_TRUE(entry.IsEmpty());

    // An exclusive holder that ends reports the whole set.
    EXPECT_TRUE(entry.AcquireLock(ltExclusive, "X"));
    // An exclusive lock shuts out further locks from its own session too.
    EXPECT_FALSE(entry.AcquireLock(ltAdvisory, "X"));
    EXPECT_EQ(entry.ReleaseAllBySession("X"), TglosLockTypes{ltExclusive});
    EXPECT_TRUE(entry.IsEmpty());
}

TEST(LockEntry, BadLockTypesAndTexts)
{
    TglosLockEntry entry;
    try {
        entry.AcquireLock(static_cast<TglosLockType>(7), "A");
        FAIL();
    } catch (const Rtl::ERangeError& e) {
        EXPECT_EQ(e.Message().rfind("TglosLockEntry.AcquireLock: INTERNAL ERROR! Invalid enumerated value Ord=(7). {", 0),
                  0u)
            << e.Message();
    }
    EXPECT_THROW(entry.AttemptReleaseBySessionID(static_cast<TglosLockType>(3), "A"), Rtl::ERangeError);
    EXPECT_EQ(glosLocks::LockTypesToText(TglosLockTypes{ltMutex, ltAdvisory}), "[ltAdvisory, ltMutex]");
    EXPECT_EQ(glosLocks::LockTypesToText({}), "[]");
    // 0x0C sets bits 2 and 3: bit 2 is ltExclusive, and bit 3 has no lock type, so it is shown by
    // its number.
    EXPECT_EQ(glosLocks::LockTypesToText(TglosLockTypes::FromBits(0x0C)),
              "[ltExclusive, [invalid TglosLockType enumerated value; ord=3]]");

    TglosObjectLockList list(glosLinkKind);
    list.FindOrCreate("L1").AcquireLock(ltMutex, "S");
    list.FindOrCreate("L2");
    // L2 was created without a lock, so pruning removes it and leaves L1.
    list.Prune("L2");
    EXPECT_EQ(list.Count(), 1u);
    TglosLockList released;
    // The release empties L1, which then leaves the list; the released record still names the
    // former holder.
    list.ReleaseAllBySession("S", released);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].ObjectKind, glosLinkKind);
    EXPECT_EQ(released[0].HolderText, "S");
    EXPECT_EQ(list.Count(), 0u);
}
