#include "objectserver/server/tcJCLDebug.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

std::atomic<bool> GTracking{false};

constexpr int MaxFrames = 64;

struct TThreadStack {
    void* Frames[MaxFrames];
    int Count = 0;
};

thread_local TThreadStack GThreadStack;

using TThrowFunc = void (*)(void*, std::type_info*, void (*)(void*));

TThrowFunc RealThrow()
{
    static TThrowFunc real = reinterpret_cast<TThrowFunc>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return real;
}

std::string FrameText(void* address)
{
    Dl_info info{};
    std::string module = "?";
    std::string function;
    if (dladdr(address, &info) != 0) {
        if (info.dli_fname && *info.dli_fname) {
            module = info.dli_fname;
            const auto slash = module.find_last_of('/');
            if (slash != std::string::npos) module.erase(0, slash + 1);
        }
        if (info.dli_sname) {
            int status = 0;
            std::unique_ptr<char, void (*)(void*)> demangled(
                abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), std::free);
            function = (status == 0 && demangled) ? demangled.get() : info.dli_sname;
        }
    }
    return function.empty() ? module : module + ": " + function;
}

} // namespace

// Every throw passes through here: the stack is taken before unwinding starts, so it still shows the frames
// that raised the exception. Recording is skipped until some part of the program asked for tracking.
extern "C" void __cxxabiv1::__cxa_throw(void* thrown, std::type_info* type, void (*destructor)(void*))
{
    if (GTracking.load(std::memory_order_relaxed)) {
        auto& stack = GThreadStack;
        stack.Count = backtrace(stack.Frames, MaxFrames);
        if (stack.Count < 0) stack.Count = 0;
    }
    TThrowFunc real = RealThrow();
    if (!real) std::abort();
    real(thrown, type, destructor);
    std::abort(); // the real routine never returns
}

namespace Vantor4 {

TjclException::TjclException() = default;

bool TjclException::IsTrackingActive()
{
    return GTracking.load();
}

BaseRuntime::TtcStringArray TjclException::GetStackLines()
{
    BaseRuntime::TtcStringArray lines;
    const auto& stack = GThreadStack;
    // The first frames are the throw hook itself and any other hook on the same routine (a sanitizer's runtime
    // puts one in front of ours); they say nothing about where the exception arose.
    bool leading = true;
    for (int i = 1; i < stack.Count; ++i) {
        std::string line = FrameText(stack.Frames[i]);
        if (leading && line.find("__cxa_throw") != std::string::npos) continue;
        leading = false;
        BaseRuntime::tcUtil::Append(lines, line);
    }
    return lines;
}

Rtl::Intf<IjclException> CojclException::CreateInstance()
{
    // Resolve the real throw routine now, so the first tracked throw does not have to.
    RealThrow();
    GTracking.store(true);
    return Rtl::Intf<IjclException>(static_cast<IjclException*>(Rtl::New<TjclException>()));
}

namespace tcJCLDebug {
void ClearThreadStack()
{
    GThreadStack.Count = 0;
}
} // namespace tcJCLDebug

} // namespace Vantor4
