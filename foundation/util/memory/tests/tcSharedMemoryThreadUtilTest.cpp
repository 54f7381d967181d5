/*
 * Exercises values guarded by a lock, a stopwatch and named shared memory, with real threads and a
 * forked process where the behaviour depends on them. A threaded value takes its lock per call or
 * lets the caller hold it over several calls. A shared memory object is only a description until
 * Create or Attach maps it, and it falls back to that state when its name or size changes. Names
 * include the process id, so parallel runs do not meet in the same block.
 */
#include "foundation/util/memory/tcMemoryBlock.h"
#include "foundation/util/memory/tcSharedMemory.h"
#include "foundation/util/memory/tcStopWatch.h"
#include "foundation/util/memory/tcThreadUtil.h"
#include "foundation/util/memory/tcVirtualMemoryData.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace BaseRuntime;

namespace {

// A name no other test run uses at the same time.
std::string UniqueName(const char* stem) { return std::string("tn-test-") + stem + "-" + std::to_string(::getpid()); }

using TnTest::MessageOf;

} // namespace

// ---- Threaded values

TEST(tcThreadUtil, IntegerValueAndItsAssignedFlag) {
    // The starting value does not count as assigned. Only SetValue raises the flag here, even when
    // it stores 0; Increment leaves it alone, and Clear resets both flag and value.
    Rtl::Intf<ItcThreadedInteger> v = CotcThreadedInteger::CreateInstance(5);
    EXPECT_FALSE(v->GetAssigned());
    EXPECT_EQ(v->GetValue(true), 5);
    v->Increment(2, true);
    EXPECT_FALSE(v->GetAssigned());
    EXPECT_EQ(v->GetValue(true), 7);
    v->SetValue(0, true);
    EXPECT_TRUE(v->GetAssigned());
    EXPECT_EQ(v->GetValue(false), 0);
    v->Clear(true);
    EXPECT_FALSE(v->GetAssigned());
    EXPECT_EQ(v->GetValue(true), 0);
    v->Decrement(3, true);
    EXPECT_EQ(v->GetValue(true), -3);
    v->SetValue(INT32_MAX, true);
    // INT32_MAX + 1 has to give INT32_MIN. Signed overflow is undefined in C++, so the
    // implementation cannot rely on a plain signed addition for this.
    v->Increment(1, true); // wraps as the platform's integers do
    EXPECT_EQ(v->GetValue(true), INT32_MIN);
    EXPECT_EQ(CotcThreadedInteger::CreateInstance()->GetValue(true), 0);
}

TEST(tcThreadUtil, BooleanValue) {
    Rtl::Intf<ItcThreadedBoolean> b = CotcThreadedBoolean::CreateInstance(true);
    EXPECT_FALSE(b->GetAssigned());
    EXPECT_TRUE(b->GetValue(true));
    b->SetValue(false, true);
    EXPECT_TRUE(b->GetAssigned());
    EXPECT_FALSE(b->GetValue(true));
    EXPECT_FALSE(CotcThreadedBoolean::CreateInstance()->GetValue(true));
    // Reached through its base interfaces too.
    EXPECT_TRUE(Rtl::Supports<ItcCustomThreadedValue>(b));
    EXPECT_TRUE(Rtl::Supports<IReadWriteSync>(b));
}

TEST(tcThreadUtil, SeveralOperationsUnderOneLock) {
    Rtl::Intf<ItcThreadedInteger> v = CotcThreadedInteger::CreateInstance();
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    // The writer keeps the value even inside its lock: readers must never see the odd step.
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            v->Lock();
            // False tells the call not to lock, because this thread already holds the lock. With a
            // lock taken and released per call, a reader could get in between the two steps and
            // see an odd value.
            v->Increment(1, false);
            v->Increment(1, false);
            v->Unlock();
        }
        stop = true;
    });
    std::thread reader([&] {
        while (!stop.load())
            if (v->GetValue(true) % 2 != 0) ++torn;
    });
    // Join the writer first: the reader loops until the writer sets stop after its last round. The
    // final value is 2000 rounds of 2, that is 4000.
    writer.join();
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(v->GetValue(true), 4000);
}

TEST(tcThreadUtil, ConcurrentIncrementsAreNotLost) {
    Rtl::Intf<ItcThreadedInteger> v = CotcThreadedInteger::CreateInstance();
    std::thread a([&] {
        for (int i = 0; i < 5000; ++i) v->Increment(1, true);
    });
    std::thread b([&] {
        // Taking away -1 adds 1, so both threads push the value up through different methods. If
        // the two did not exclude each other, updates would be lost and the sum would fall short
        // of 10000.
        for (int i = 0; i < 5000; ++i) v->Decrement(-1, true);
    });
    a.join();
    b.join();
    EXPECT_EQ(v->GetValue(true), 10000);
}

// ---- Stopwatch

TEST(tcStopWatch, ElapsedIsZeroWhileRunning) {
    Rtl::Intf<ItcStopWatch> w = CotcStopWatch::CreateInstance(true);
    EXPECT_EQ(w->GetElapsed(), 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    w->Stop();
    const double elapsed = w->GetElapsed();
    // Elapsed time is in seconds. The lower bound sits below the 20 ms sleep to allow for a coarse
    // clock, and the upper one leaves room for a busy machine yet still catches a result in
    // milliseconds, which would be about 20.
    EXPECT_GE(elapsed, 0.015);
    EXPECT_LT(elapsed, 5.0);
    EXPECT_EQ(w->GetElapsed(), elapsed); // stopped: it stays
    Rtl::Intf<ItcStopWatch> idle = CotcStopWatch::CreateInstance(false);
    // Stopping a watch that was never started must be harmless and must not produce a negative
    // time.
    idle->Stop();
    EXPECT_GE(idle->GetElapsed(), 0.0);
}

// ---- Shared memory

TEST(tcSharedMemory, CreateAttachAndShare) {
    const std::string name = UniqueName("share");
    Rtl::Intf<ItcSharedMemory> owner = CotcSharedMemory::CreateInstance(name, 4096);
    // Construction only records name and size; there is no memory to use until Create succeeds.
    EXPECT_FALSE(owner->GetIsValid());
    EXPECT_EQ(owner->GetName(), name);
    EXPECT_EQ(owner->GetSize(), 4096);
    owner->Create();
    ASSERT_TRUE(owner->GetIsValid());
    EXPECT_FALSE(owner->GetIsReadOnly());
    std::memcpy(owner->GetData(), "hello", 5);

    Rtl::Intf<ItcSharedMemory> other = CotcSharedMemory::CreateInstance(name, 4096);
    // Attach opens a block that must already exist, while Create makes one when the name is free.
    // The two objects have separate mappings of the same bytes, so a write through either shows in
    // the other.
    other->Attach();
    EXPECT_EQ(std::string(static_cast<const char*>(other->GetData()), 5), "hello");
    std::memcpy(other->GetData(), "J", 1);
    EXPECT_EQ(std::string(static_cast<const char*>(owner->GetData()), 5), "Jello");

    // A second Create of the same name opens the same block.
    Rtl::Intf<ItcSharedMemory> again = CotcSharedMemory::CreateInstance(name, 4096);
    again->Create();
    EXPECT_EQ(std::string(static_cast<const char*>(again->GetData()), 5), "Jello");

    // Blocks over shared memory: fixed in size, writable.
    Rtl::Intf<ItcMemoryBlock> block = CotcMemoryBlock::CreateInstance(
        tcVirtualMemoryData::VirtualMemoryToMemoryBlockData(static_cast<ItcCustomVirtualMemory*>(other.get())).get());
    // The block lies directly over the shared bytes. Its text is therefore the full 4096 bytes
    // long, and only the first five are compared.
    EXPECT_EQ(block->GetSize(), 4096);
    EXPECT_FALSE(block->GetIsReadOnly());
    EXPECT_FALSE(block->GetIsGrowable());
    EXPECT_EQ(block->GetAsString().substr(0, 5), "Jello");
}

TEST(tcSharedMemory, AttachingToNothingFails) {
    const std::string name = UniqueName("absent");
    Rtl::Intf<ItcSharedMemory> m = CotcSharedMemory::CreateInstance(name, 100);
    EXPECT_EQ(MessageOf<Rtl::EInOutError>([&] { m->Attach(); }),
              "TtcSharedMemory.CreateMapping: Cannot attach to shared memory block \"" + name + "\"");
    // A failed attach leaves the object unmapped but usable, so the same object can succeed below
    // once another has created the block.
    EXPECT_FALSE(m->GetIsValid());
    EXPECT_EQ(m->GetData(), nullptr);
    // The object can try again once the block exists.
    Rtl::Intf<ItcSharedMemory> owner = CotcSharedMemory::CreateInstance(name, 100);
    owner->Create();
    m->Attach();
    EXPECT_TRUE(m->GetIsValid());
    // A view larger than the block would fault when touched: refused.
    Rtl::Intf<ItcSharedMemory> big = CotcSharedMemory::CreateInstance(name, 1 << 20);
    // The request is for 1,048,576 bytes while the block was created with 100. The size has to be
    // checked when mapping, since the fault would otherwise come later, at the first access beyond
    // the block.
    EXPECT_EQ(MessageOf<Rtl::EInOutError>([&] { big->Attach(); }),
              "TtcSharedMemory.CreateMapping: Cannot map shared memory \"" + name + "\"");
}

TEST(tcSharedMemory, TheCreatorRemovesTheNameWhenItUnmaps) {
    const std::string name = UniqueName("gone");
    {
        Rtl::Intf<ItcSharedMemory> owner = CotcSharedMemory::CreateInstance(name, 64);
        owner->Create();
        // The fill makes leftovers visible: if the name outlived its creator, the later Create
        // would open the old block and find 0x5A in place of zero.
        std::memset(owner->GetData(), 0x5A, 64);
    }
    Rtl::Intf<ItcSharedMemory> late = CotcSharedMemory::CreateInstance(name, 64);
    EXPECT_THROW(late->Attach(), Rtl::EInOutError);
    late->Create(); // a fresh block, zero-filled
    EXPECT_EQ(static_cast<const unsigned char*>(late->GetData())[0], 0);
}

TEST(tcSharedMemory, TwoProcessesCreatingTheSameNameShareTheBytes) {
    const std::string name = UniqueName("procs");
    Rtl::Intf<ItcSharedMemory> parent = CotcSharedMemory::CreateInstance(name, 256);
    parent->Create();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, which stays 1 unless the whole exchange worked.
    // Exceptions are swallowed so that they cannot unwind into the test runner's copy in this
    // process. Leaving by _exit skips the exit handlers and the destructors of objects inherited
    // from the parent, whose clean-up belongs to the parent.
    if (child == 0) {
        int code = 1;
        try {
            Rtl::Intf<ItcSharedMemory> mine = CotcSharedMemory::CreateInstance(name, 256);
            mine->Create();
            // The count of 15 is the 14 characters plus the closing zero, which the string
            // comparison in the parent needs.
            std::memcpy(mine->GetData(), "from the child", 15);
            code = 0;
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is running. Polling 500 times at 10 ms
    // limits the wait to about five seconds, so a stuck child cannot hang the run.
    for (int i = 0; i < 500 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_STREQ(static_cast<const char*>(parent->GetData()), "from the child");
}

TEST(tcSharedMemory, ChangingNameOrSizeUnmaps) {
    // The setters are called on the class, so its pointer is kept, while the interface beside it
    // holds the object and releases it at the end.
    auto* m = Rtl::New<TtcSharedMemory>();
    Rtl::Intf<ItcSharedMemory> keep(m);
    m->SetName(UniqueName("resize"));
    m->SetSize(128);
    m->Create();
    EXPECT_TRUE(m->GetIsValid());
    // A mapping has the size it was made with, so a new size drops it, and the object must be
    // created again before its data is used. A new name does the same below.
    m->SetSize(256);
    EXPECT_FALSE(m->GetIsValid());
    m->Create();
    EXPECT_EQ(m->GetSize(), 256);
    m->SetName(UniqueName("renamed"));
    EXPECT_FALSE(m->GetIsValid());
    // POSIX shared memory names start with one slash and contain no other. The slash is therefore
    // added in front, and both kinds of slash inside the name become underscores.
    EXPECT_EQ(TtcSharedMemory::SystemName("Local\\a/b"), "/Local_a_b");
    // Without a name the block is private to the process and its children.
    Rtl::Intf<ItcSharedMemory> anon = CotcSharedMemory::CreateInstance("", 32);
    anon->Create();
    EXPECT_TRUE(anon->GetIsValid());
    // Without a name there is nothing another object could find, so attaching fails even though
    // this object holds a valid mapping.
    EXPECT_THROW(anon->Attach(), Rtl::EInOutError);
    EXPECT_THROW(CotcSharedMemory::CreateInstance(UniqueName("zero"), 0)->Create(), Rtl::EInOutError);
}
