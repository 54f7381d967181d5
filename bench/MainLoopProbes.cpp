/*
 * Blocks the caller while a local Qt event loop runs; a 10 ms timer checks the condition and
 * deadline there, and the condition is read once more for the result.
 */
#include "bench/MainLoopProbes.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace BenchSupport {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done() || std::chrono::steady_clock::now() >= deadline) loop.quit();
    });
    look.start(10);
    if (!done()) loop.exec();
    // The condition is read afresh, so one that comes true just at the deadline still counts as
    // success.
    return done();
}

} // namespace BenchSupport
