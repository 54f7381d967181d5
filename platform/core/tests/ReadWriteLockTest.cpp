#include "platform/core/MainLoop.h"
#include "platform/core/ReadWriteLock.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Core;

namespace {
bool Eventually(const std::function<bool()>& cond) { return pumpUntil(cond, 5000); }
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }
} // namespace

TEST(ReadWriteLock, TheWriterMayWriteAgainAndReadInsideItsWrite) {
    TMultiReadExclusiveWriteSynchronizer lock;
    EXPECT_TRUE(lock.BeginWrite());
    EXPECT_TRUE(lock.BeginWrite());
    lock.BeginRead();
    EXPECT_EQ(lock.WriteDepth(), 2);
    EXPECT_EQ(lock.ReadDepth(), 1);
    lock.EndRead();
    lock.EndWrite();
    // Still held once: another thread cannot read.
    std::atomic<bool> read{false};
    std::thread t([&] {
        lock.BeginRead();
        read = true;
        lock.EndRead();
    });
    Settle();
    EXPECT_FALSE(read.load());
    lock.EndWrite();
    EXPECT_TRUE(Eventually([&] { return read.load(); }));
    t.join();
}

TEST(ReadWriteLock, AReaderMayReadAgainEvenWhileAWriterWaits) {
    TMultiReadExclusiveWriteSynchronizer lock;
    lock.BeginRead();
    std::atomic<bool> wrote{false};
    std::thread writer([&] {
        lock.BeginWrite();
        wrote = true;
        lock.EndWrite();
    });
    Settle();
    lock.BeginRead(); // nested: must not wait behind the writer
    EXPECT_EQ(lock.ReadDepth(), 2);
    lock.EndRead();
    EXPECT_FALSE(wrote.load());
    lock.EndRead();
    EXPECT_TRUE(Eventually([&] { return wrote.load(); }));
    writer.join();
}

TEST(ReadWriteLock, NewReadersWaitBehindAWaitingWriter) {
    TMultiReadExclusiveWriteSynchronizer lock;
    std::vector<std::string> log;
    std::mutex logLock;
    auto note = [&](const char* s) {
        std::lock_guard<std::mutex> g(logLock);
        log.push_back(s);
    };
    lock.BeginRead();
    std::thread writer([&] {
        lock.BeginWrite();
        note("write");
        lock.EndWrite();
    });
    Settle();
    std::thread reader([&] {
        lock.BeginRead();
        note("read");
        lock.EndRead();
    });
    Settle();
    {
        std::lock_guard<std::mutex> g(logLock);
        EXPECT_TRUE(log.empty());
    }
    lock.EndRead();
    writer.join();
    reader.join();
    EXPECT_EQ(log, (std::vector<std::string>{"write", "read"}));
}

TEST(ReadWriteLock, AReaderThatAsksToWriteLearnsWhetherAnotherWriterCameFirst) {
    TMultiReadExclusiveWriteSynchronizer lock;
    // Alone: the write follows the read at once and nothing changed meanwhile.
    lock.BeginRead();
    EXPECT_TRUE(lock.BeginWrite());
    lock.EndWrite();
    EXPECT_EQ(lock.ReadDepth(), 1); // the read is still held
    lock.EndRead();

    // Two readers both ask to write: neither blocks the other; the second learns that the first wrote.
    std::atomic<int> inRead{0};
    std::atomic<int> firstWrites{0};
    std::atomic<int> unchanged{0};
    auto promote = [&] {
        lock.BeginRead();
        ++inRead;
        while (inRead.load() < 2) std::this_thread::yield();
        bool same = lock.BeginWrite();
        if (same) ++unchanged;
        ++firstWrites;
        lock.EndWrite();
        lock.EndRead();
    };
    std::thread a(promote), b(promote);
    EXPECT_TRUE(Eventually([&] { return firstWrites.load() == 2; }));
    a.join();
    b.join();
    EXPECT_EQ(unchanged.load(), 1);
}

TEST(ReadWriteLock, EndingWhatWasNotBegunIsRefused) {
    TMultiReadExclusiveWriteSynchronizer lock;
    EXPECT_THROW(lock.EndRead(), Rtl::EThread);
    EXPECT_THROW(lock.EndWrite(), Rtl::EThread);
    lock.BeginRead();
    EXPECT_THROW(lock.EndWrite(), Rtl::EThread);
    lock.EndRead();
}

TEST(ReadWriteLock, TheMainThreadWaitingForTheLockServesTheWriter) {
    TMultiReadExclusiveWriteSynchronizer lock;
    std::atomic<bool> locked{false};
    int onMain = 0;
    std::thread writer([&] {
        lock.BeginWrite();
        locked = true;
        send([&] { ++onMain; }); // needs the main thread while holding the lock
        lock.EndWrite();
    });
    while (!locked.load()) std::this_thread::yield();
    lock.BeginRead(); // would deadlock if the wait did not run the sent call
    EXPECT_EQ(onMain, 1);
    lock.EndRead();
    writer.join();
}

// While the main thread waits to write it runs the calls other threads send; such a call may read and write the
// same lock. It waits for the other thread's write to end, never for the main thread's own pending write, and it
// does not get in while the other thread still writes - also when the main thread held a read before it asked.
TEST(ReadWriteLock, ACallServedWhileTheMainThreadWaitsToWriteUsesTheLockAfterTheOtherWriter) {
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "main thread reading first" : "main thread holding nothing");
        TMultiReadExclusiveWriteSynchronizer lock;
        std::atomic<bool> locked{false}, callStarted{false}, inCall{false}, inCallDuringWrite{false};
        std::atomic<int> callReads{-1}, callWrites{-1};
        std::thread writer([&] {
            lock.BeginWrite();
            locked = true;
            while (!callStarted.load()) std::this_thread::yield();
            Settle();
            inCallDuringWrite = inCall.load();
            lock.EndWrite();
        });
        while (!locked.load()) std::this_thread::yield();
        std::thread notifier([&] {
            send([&] {
                callStarted = true;
                lock.BeginRead();
                inCall = true;
                callReads = lock.ReadDepth();
                lock.EndRead();
                lock.BeginWrite();
                callWrites = lock.WriteDepth();
                lock.EndWrite();
            });
        });
        if (readFirst) lock.BeginRead();
        lock.BeginWrite(); // waited for itself before: the served call's read stood behind this pending write
        EXPECT_TRUE(inCall.load());
        EXPECT_FALSE(inCallDuringWrite.load());
        EXPECT_EQ(callReads.load(), 1); // the reads the main thread gave up while it waits are not the call's
        EXPECT_EQ(callWrites.load(), 1);
        EXPECT_EQ(lock.WriteDepth(), 1);
        EXPECT_EQ(lock.ReadDepth(), readFirst ? 1 : 0);
        lock.EndWrite();
        if (readFirst) lock.EndRead();
        EXPECT_EQ(lock.ReadDepth(), 0);
        notifier.join();
        writer.join();

        // Nothing is left behind: another thread writes at once.
        std::atomic<bool> wrote{false};
        std::thread later([&] {
            lock.BeginWrite();
            wrote = true;
            lock.EndWrite();
        });
        later.join();
        EXPECT_TRUE(wrote.load());
    }
}
