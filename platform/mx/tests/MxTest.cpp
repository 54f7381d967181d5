// The array run time itself: shapes, storage, contexts, variables, cells, handlers and allocation.

#include "platform/mx/mx.h"
#include "platform/testsupport/OneCore.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace MxTests {

// Builds the vector from a pair of pointers, so a comparison with an expected list checks the
// number of dimensions as well as each size.
std::vector<mwSize> DimsOf(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}

TEST(MxRunTime, ShapesFollowTheSizeList) {
    struct TCase {
        std::vector<mwSize> In;
        std::vector<mwSize> Out;
    };
    // No sizes give 0 by 0, and a single size gives a row. A trailing 1 is dropped, as {2, 3, 1}
    // becomes {2, 3}, while a 1 between other sizes stays.
    const TCase cases[] = {
        {{}, {0, 0}}, {{4}, {1, 4}}, {{3, 2}, {3, 2}}, {{2, 3, 4}, {2, 3, 4}}, {{2, 3, 1}, {2, 3}}, {{2, 1, 3}, {2, 1, 3}},
    };
    for (const TCase& c : cases) {
        mxArray* a = mxCreateNumericArray(c.In.size(), c.In.data(), mxDOUBLE_CLASS, mxREAL);
        EXPECT_EQ(DimsOf(a), c.Out);
        // The expected element count is the product of the resulting sizes: 24 for {2, 3, 4},
        // whose last element is index 23, and 0 for {0, 0}, where no data pointer is expected.
        mwSize n = 1;
        for (mwSize d : c.Out) n *= d;
        EXPECT_EQ(mxGetNumberOfElements(a), n);
        if (n) {
            ASSERT_NE(mxGetPr(a), nullptr);
            EXPECT_EQ(mxGetPr(a)[n - 1], 0.0);
        } else {
            EXPECT_EQ(mxGetPr(a), nullptr);
        }
        mxDestroyArray(a);
    }
}

TEST(MxRunTime, ColumnsCountEverySizeAfterTheFirst) {
    // The two-dimensional view folds the later sizes into the columns: 2 rows and 3 * 4 = 12
    // columns.
    const mwSize d[3] = {2, 3, 4};
    mxArray* a = mxCreateNumericArray(3, d, mxDOUBLE_CLASS, mxREAL);
    EXPECT_EQ(mxGetM(a), 2u);
    EXPECT_EQ(mxGetN(a), 12u);
    EXPECT_TRUE(mxIsDouble(a));
    EXPECT_FALSE(mxIsChar(a));
    EXPECT_STREQ(mxGetClassName(a), "double");
    mxDestroyArray(a);
}

TEST(MxRunTime, OnesAndZerosTakeTheirSizesFromScalars) {
    mxArray* three = mlfScalar(3);
    mxArray* two = mlfScalar(2);
    // The null pointer ends the variable argument list. One size makes a square, so the last of
    // the 3 * 3 ones is at index 8; two sizes give rows and columns.
    mxArray* ones = mlfOnes(three, nullptr);
    mxArray* zeros = mlfZeros(two, three, nullptr);
    EXPECT_EQ(DimsOf(ones), (std::vector<mwSize>{3, 3}));
    EXPECT_EQ(mxGetPr(ones)[8], 1.0);
    EXPECT_EQ(DimsOf(zeros), (std::vector<mwSize>{2, 3}));
    EXPECT_EQ(mxGetPr(zeros)[5], 0.0);
    for (mxArray* a : {three, two, ones, zeros}) mxDestroyArray(a);
}

TEST(MxRunTime, ACharacterMatrixPadsShortRowsWithBlanksInStorageOrder) {
    // Storage runs down the columns. The rows "ab  " and "abcd" give the pairs "aa", "bb", " c"
    // and " d", hence "aabb c d".
    const char* rows[] = {"ab", "abcd"};
    mxArray* c = mxCreateCharMatrixFromStrings(2, rows);
    EXPECT_EQ(DimsOf(c), (std::vector<mwSize>{2, 4}));
    char* text = mxArrayToString(c);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "aabb c d");
    mxFree(text);
    mxDestroyArray(c);
    mxArray* s = mxCreateString("h\xC3\xA4");
    EXPECT_EQ(mxGetNumberOfElements(s), 3u); // the text's bytes
    EXPECT_TRUE(mxIsChar(s));
    mxDestroyArray(s);
    // Asking an array that holds no characters for its text yields null, not an error.
    mxArray* n = mlfScalar(1);
    EXPECT_EQ(mxArrayToString(n), nullptr);
    mxDestroyArray(n);
}

TEST(MxRunTime, AContextFreesWhatNoVariableBound) {
    // Counts are compared with the number of arrays alive at the start, so arrays that exist
    // outside the test do not disturb it.
    const long before = mclLiveArrayCount();
    mxArray* kept = nullptr;
    mlfEnterNewContext(0, 0);
    EXPECT_EQ(mclContextDepth(), 1);
    mlfScalar(1);
    mlfScalar(2);
    // Binding to a variable is what takes the third array out of the context's care. It survives
    // the restore below and has to be destroyed by hand.
    mlfAssign(&kept, mlfScalar(3));
    EXPECT_EQ(mclLiveArrayCount(), before + 3);
    mlfRestorePreviousContext(0, 0);
    EXPECT_EQ(mclContextDepth(), 0);
    EXPECT_EQ(mclLiveArrayCount(), before + 1);
    EXPECT_EQ(mxGetScalar(kept), 3.0);
    mxDestroyArray(kept);
    EXPECT_EQ(mclLiveArrayCount(), before);
}

TEST(MxRunTime, AReturnedValueOutlivesItsContextAndBelongsToTheCallersContext) {
    const long before = mclLiveArrayCount();
    mlfEnterNewContext(0, 0); // the caller's
    mlfEnterNewContext(0, 0); // the routine's
    mxArray* local = nullptr;
    mlfAssign(&local, mlfScalar(7));
    mlfRestorePreviousContext(0, 0);
    // The inner context has already closed, so the value is handed to the outer one. A count of
    // one more than before shows that no second copy stays alive.
    mxArray* result = mlfReturnValue(local);
    EXPECT_EQ(mxGetScalar(result), 7.0);
    EXPECT_EQ(mclLiveArrayCount(), before + 1);
    mlfRestorePreviousContext(0, 0); // nobody bound it: gone
    EXPECT_EQ(mclLiveArrayCount(), before);
}

TEST(MxRunTime, AssigningABoundArrayCopiesItAndReassigningFreesTheOldValue) {
    const long before = mclLiveArrayCount();
    mxArray* a = nullptr;
    mxArray* b = nullptr;
    mlfAssign(&a, mlfScalar(1));
    // The array already belongs to a, so b receives its own copy; sharing one array would free it
    // twice when both variables let go.
    mlfAssign(&b, a);
    EXPECT_NE(a, b);
    EXPECT_EQ(mxGetScalar(b), 1.0);
    // The copy holding 1 is freed here, which leaves a's 1 and the new 2: two arrays more than at
    // the start.
    mlfAssign(&b, mlfScalar(2));
    EXPECT_EQ(mclLiveArrayCount(), before + 2);
    // Assigning null frees the variable's array and clears the pointer; the final count would be
    // one too high otherwise.
    mlfAssign(&a, nullptr);
    EXPECT_EQ(a, nullptr);
    mxDestroyArray(b);
    EXPECT_EQ(mclLiveArrayCount(), before);
}

TEST(MxRunTime, ACellOwnsItsElements) {
    const long before = mclLiveArrayCount();
    const mwSize d[1] = {2};
    mxArray* cell = mxCreateCellArray(1, d);
    EXPECT_EQ(mxGetN(cell), 2u);
    mxSetCell(cell, 0, mxCreateString("x"));
    mxSetCell(cell, 0, mxCreateString("y")); // the old element goes
    mxSetCell(cell, 1, mlfScalar(4));
    // The cell itself, "y" and the scalar are alive, while "x" was freed when its place was taken.
    // Destroying the cell then takes both elements with it.
    EXPECT_EQ(mclLiveArrayCount(), before + 3);
    char* text = mxArrayToString(mxGetCell(cell, 0));
    EXPECT_STREQ(text, "y");
    mxFree(text);
    mxDestroyArray(cell);
    EXPECT_EQ(mclLiveArrayCount(), before);
}

// The handlers are plain function pointers and cannot capture anything, so they leave what they
// saw in these variables.
std::string LastError;
int LastFlag = -1;
void RecordError(const char* text, int flag) {
    LastError = text;
    LastFlag = flag;
}
std::string Printed;
// Appends, so the result is the same whether the text arrives in one call or several.
void RecordPrint(const char* text) { Printed += text; }

TEST(MxRunTime, ARunTimeErrorReachesTheHandlerAndTheCallerAsAnException) {
    // The installed handlers outlast this test, so the earlier ones are kept here and put back at
    // the end.
    const mlfErrorHandlerFcn previousError = mlfGetErrorHandler();
    const mlfPrintHandlerFcn previousPrint = mlfGetPrintHandler();
    LastError.clear();
    Printed.clear();
    mlfSetErrorHandler(&RecordError);
    EXPECT_EQ(mlfGetErrorHandler(), &RecordError);
    mxArray* n = mlfScalar(1);
    try {
        mxGetCell(n, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Mx::ERunTime& e) {
        EXPECT_STREQ(e.what(), "mxGetCell: the array is not a cell array.");
    }
    EXPECT_EQ(LastError, "mxGetCell: the array is not a cell array.");
    EXPECT_EQ(LastFlag, 1);
    mxDestroyArray(n);
    mlfSetPrintHandler(&RecordPrint);
    mlfPrintf("%d-%s", 5, "x");
    EXPECT_EQ(Printed, "5-x");
    mlfSetErrorHandler(previousError);
    mlfSetPrintHandler(previousPrint);
}

int Allocations = 0;
void* CountingMalloc(std::size_t n) {
    ++Allocations;
    return std::malloc(n);
}

TEST(MxRunTime, BuffersComeFromTheInstalledAllocation) {
    Allocations = 0;
    mlfSetLibraryAllocFcns(nullptr, &std::free, nullptr, &CountingMalloc);
    mxArray* s = mxCreateString("abc");
    char* text = mxArrayToString(s);
    // Making the string and copying out its text together take a single buffer from the installed
    // function. The text is freed before the functions are replaced, so that std::free releases
    // it.
    EXPECT_EQ(Allocations, 1);
    mxFree(text);
    mlfSetLibraryAllocFcns(nullptr, nullptr, nullptr, nullptr);
    mxDestroyArray(s);
    // The spacing of doubles at 1 is about 2.2e-16, which fits between the bounds; that of single
    // precision, about 1.2e-7, would not.
    EXPECT_GT(mxGetEps(), 0.0);
    EXPECT_LT(mxGetEps(), 1e-15);
}

// What a call of the worker threads did: how often each piece ran, and the order the calling thread began its own.
struct TPieces {
    // Atomic because pieces run on several threads. Atomics cannot be moved, so the vector gets
    // its full size in the constructor and never grows.
    std::vector<std::atomic<int>> Runs;
    // Needs no lock: only the thread recorded in Caller appends. The object must therefore be
    // constructed on the thread that starts the work.
    std::vector<std::size_t> OnCaller;
    std::thread::id Caller = std::this_thread::get_id();
    std::size_t Inner = 0; // pieces each piece starts of its own
    explicit TPieces(std::size_t n, std::size_t inner = 0) : Runs(n), Inner(inner) {}
    static void Piece(void* data, std::size_t i) {
        TPieces& p = *static_cast<TPieces*>(data);
        p.Runs[i].fetch_add(1);
        if (std::this_thread::get_id() == p.Caller) p.OnCaller.push_back(i);
        if (p.Inner) {
            std::vector<std::atomic<int>> inner(p.Inner);
            // The inner counters live on this piece's stack, so the call must not return before
            // its last piece has ended.
            mclRunTasks(inner.size(), [](void* d, std::size_t j) { (*static_cast<std::vector<std::atomic<int>>*>(d))[j]++; },
                        &inner);
            for (const auto& r : inner)
                if (r.load() != 1) p.Runs[i].fetch_add(100); // an inner piece run twice or never
        }
    }
    bool EachOnce() const {
        for (const auto& r : Runs)
            if (r.load() != 1) return false;
        return true;
    }
    // Gaps are fine, since other threads take pieces too: 0, 3, 4 passes, while 4, 2 or a repeated
    // 3 fails.
    bool CallerInOrder() const {
        for (std::size_t k = 1; k < OnCaller.size(); ++k)
            if (OnCaller[k] <= OnCaller[k - 1]) return false;
        return true;
    }
};

// Every piece runs once, with all the cores and held to one (then on the calling thread, in order), pieces that start
// pieces of their own included, and with several threads starting work at once.
TEST(MxWorkers, EveryPieceRunsOnceOnAnyNumberOfCores) {
    struct TCase {
        std::size_t N, Inner;
    };
    const TCase cases[] = {{0, 0}, {1, 0}, {2, 0}, {7, 0}, {1000, 0}, {16, 5}, {3, 40}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.N << " pieces of " << c.Inner);
        TPieces all(c.N, c.Inner);
        mclRunTasks(c.N, &TPieces::Piece, &all);
        EXPECT_TRUE(all.EachOnce());
        EXPECT_TRUE(all.CallerInOrder());
        TPieces one(c.N, c.Inner);
        {
            // The restriction to one core lasts as long as this object, so the block ends it
            // before the next case runs.
            const TnTest::TOneCore pinned;
            ASSERT_TRUE(pinned.Pinned());
            EXPECT_EQ(mclUsableCores(), 1u);
            mclRunTasks(c.N, &TPieces::Piece, &one);
        }
        EXPECT_TRUE(one.EachOnce());
        EXPECT_EQ(one.OnCaller.size(), c.N); // one core: all on the calling thread, in order
        EXPECT_TRUE(one.CallerInOrder());
    }
    // Four threads at once, each with pieces of its own.
    std::vector<std::unique_ptr<TPieces>> at(4);
    std::vector<std::thread> threads;
    for (auto& p : at)
        threads.emplace_back([&p] {
            // Created inside the thread, so that Caller is the thread that makes the call.
            p = std::make_unique<TPieces>(300, 2);
            mclRunTasks(300, &TPieces::Piece, p.get());
        });
    for (std::thread& t : threads) t.join();
    for (const auto& p : at) EXPECT_TRUE(p->EachOnce());
}

// Threads the system will not give leave their pieces to the others: in a child process whose address space has no
// room for another thread's stack, every piece still runs once, on the calling thread in order, and the call returns.
TEST(MxWorkers, ThreadsTheSystemWillNotGiveLeaveTheirPiecesToTheCallingThread) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own reservations take the address space this test limits";
#endif
    if (mclUsableCores() < 2) GTEST_SKIP() << "the process may use one processor only: no thread is asked for";
    // A fork copies only the calling thread. In the warm round the child inherits the memory of a
    // process that had already run tasks, but none of its other threads.
    for (const bool warm : {false, true}) {
        SCOPED_TRACE(warm ? "threads kept before the fork" : "no threads asked for before the fork");
        if (warm) {
            TPieces before(64);
            mclRunTasks(64, &TPieces::Piece, &before);
            ASSERT_TRUE(before.EachOnce());
        }
        int fds[2];
        // The child's test results stay in its own copy of memory, so its verdict comes back as
        // one byte through this pipe.
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            // Room for the pieces, not for a thread's stack (8 MiB by default).
            std::ifstream status("/proc/self/status");
            std::string line;
            long vm = 0;
            // The value is in kB and follows the seven characters of "VmSize:"; atol skips the
            // blanks before it.
            while (std::getline(status, line))
                if (line.rfind("VmSize:", 0) == 0) vm = std::atol(line.c_str() + 7);
            // Allows 4096 kB, that is 4 MiB, beyond present use. With vm at 100000 the limit is
            // 104096 * 1024 = 106594304 bytes.
            const rlimit limit{static_cast<rlim_t>(vm + 4096) * 1024, static_cast<rlim_t>(vm + 4096) * 1024};
            setrlimit(RLIMIT_AS, &limit);
            // The stacks of the parent's threads stay in the child for new threads to take: they are taken first,
            // by threads that wait until the call has ended, so that the call itself gets none.
            std::mutex lock;
            std::condition_variable wake;
            bool go = false;
            std::vector<std::thread> held;
            for (int t = 0; t < 256; ++t) {
                try {
                    held.emplace_back([&] {
                        std::unique_lock<std::mutex> hold(lock);
                        wake.wait(hold, [&] { return go; });
                    });
                } catch (const std::system_error&) {
                    break;
                }
            }
            // If all 256 threads started, the limit never took hold and the run proves nothing:
            // 's' stays and fails the parent's check. Otherwise 'n' stands until every condition
            // is met.
            char answer = held.size() < 256 ? 'n' : 's';
            try {
                TPieces p(200);
                mclRunTasks(200, &TPieces::Piece, &p);
                if (answer == 'n') answer = p.EachOnce() && p.OnCaller.size() == 200 && p.CallerInOrder() ? 'y' : 'n';
            } catch (...) {
                answer = 'x'; // escaped the call
            }
            {
                // Set under the lock, so a thread between testing go and going to sleep cannot
                // miss the wake-up. The joins below are needed because destroying a joinable
                // thread ends the process.
                std::lock_guard<std::mutex> hold(lock);
                go = true;
            }
            wake.notify_all();
            for (std::thread& t : held) t.join();
            // Leaves without running the exit handlers and static destructors copied from the
            // parent, or flushing its buffered output a second time.
            if (write(fds[1], &answer, 1) != 1) _exit(2);
            _exit(0);
        }
        // With the parent's write end closed, a child that dies without answering makes the read
        // return 0 instead of blocking forever.
        close(fds[1]);
        char answer = 0;
        const ssize_t got = read(fds[0], &answer, 1);
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(got, 1);
        EXPECT_EQ(answer, 'y');
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

} // namespace MxTests
