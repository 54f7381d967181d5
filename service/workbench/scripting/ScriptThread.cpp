/*
 * Runs script routines on threads of their own and carries their window work back to the main
 * thread. The script's Create call builds a thread object, enters it in the owner's list and
 * starts it unless it is suspended. The started thread calls its main routine in the engine;
 * UpdateUI and ShowMessage send a function to the main thread and wait, with the engine given free
 * for that time. StopAndJoin is the counterpart: it flags the threads, then keeps serving those
 * sent functions until the routines have ended. Errors travel to the main loop as posted
 * functions, guarded by a shared flag that the destructor clears.
 */
#include "service/workbench/scripting/ScriptThread.h"

#include "platform/core/MainLoop.h"
#include "service/workbench/scripting/ScriptInstance.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace CommandWorkbench {

using Scripting::TValue;

namespace {
// Takes no other type than a string and converts nothing; a number raises an error that names the
// called method through what.
const std::string& Text(const TValue* v, const char* what) {
    if (auto s = std::get_if<std::string>(v)) return *s;
    throw std::runtime_error(std::string("Type mismatch: String expected for ") + what);
}
bool Flag(const TValue* v, const char* what) {
    if (auto b = std::get_if<bool>(v)) return *b;
    throw std::runtime_error(std::string("Type mismatch: Boolean expected for ") + what);
}
} // namespace

// Script values hold this object by shared_ptr, and the routines get it as their second argument,
// hence shared_from_this: it needs an object made by make_shared, as Create does.
struct TScriptThreads::TThread : Scripting::IScriptObject, std::enable_shared_from_this<TScriptThreads::TThread> {
    TScriptThreads* Owner = nullptr;
    TValue Form;
    std::string MainRoutine, UpdateRoutine, Message;
    bool FreeOnTerminate = false;
    // Atomic because the script's thread, the main thread and StopAndJoin read and write them
    // without a lock.
    std::atomic<bool> Terminated{false}, Started{false}, Finished{false};
    std::thread Worker;

    std::string ClassName() const override { return "TScriptThread"; }
    // Only a thread made with FreeOnTerminate goes dead for the script when its routine ends;
    // without it the script can still read Terminated afterwards.
    bool Alive() const override { return !(FreeOnTerminate && Finished.load()); }
    bool FindMethod(const std::string& name, int& argCount) const override {
        const std::string n = Scripting::LowerCase(name);
        argCount = n == "showmessage" ? 1 : 0;
        return n == "showmessage" || n == "updateui" || n == "resume" || n == "start" || n == "terminate";
    }
    bool GetProperty(const std::string& name, TValue& out) const override {
        if (Scripting::LowerCase(name) != "terminated") return false;
        // Also true when the engine reports a stop for the calling thread, so a routine that polls
        // Terminated in its loop ends without a Terminate call of its own.
        out = Terminated.load() || Scripting::StopRequestedHere();
        return true;
    }
    TValue Call(const std::string& name, std::vector<TValue*>& args) override {
        const std::string n = Scripting::LowerCase(name);
        if (n == "resume" || n == "start") Run();
        else if (n == "terminate") Terminated = true;
        else if (n == "updateui") {
            if (!UpdateRoutine.empty()) OnMainThread([&] { Routine(UpdateRoutine); });
        } else {
            // The names are limited by FindMethod, so the last branch is ShowMessage, whose
            // argument count of 1 makes args[0] present.
            Message = Text(args[0], "ShowMessage");
            OnMainThread([&] {
                if (Owner->FOnShowMessage) Owner->FOnShowMessage(Message);
            });
        }
        return {};
    }
    // Runs on the user-interface thread while this thread waits (and lets others into the engine meanwhile).
    template <class F> void OnMainThread(F&& f) {
        // Must exist before send and until it returns: the sent function may call the engine on
        // the main thread, and if this thread kept the engine both would wait for each other.
        Scripting::TBlockingCall let;
        Core::send(std::function<void()>(f));
    }
    void Routine(const std::string& name) {
        // The weak pointer is locked for the length of the call; if the engine is gone, the
        // routine is skipped.
        if (auto engine = Owner->FEngine.lock())
            engine->CallRoutine(name, {Form, TValue(std::shared_ptr<Scripting::IScriptObject>(shared_from_this()))});
    }
    void Run() {
        // The exchange lets one caller through: a second Resume or Start finds true and returns,
        // so Worker is never assigned while it holds a running thread.
        if (Started.exchange(true)) return;
        // The thread holds the engine of its own script, whatever script starts next.
        auto engine = Owner->FEngine.lock();
        auto self = shared_from_this();
        // The lambda copies self and engine, which keeps both alive until the routine has
        // returned, even if the script drops its reference.
        Worker = std::thread([self, engine] {
            try {
                if (engine) engine->CallRoutine(self->MainRoutine, {self->Form, TValue(std::shared_ptr<Scripting::IScriptObject>(self))});
            } catch (const Scripting::TScriptError& e) {
                // An error that surfaces after a stop was requested is dropped and raises no
                // alarm.
                if (engine && !engine->StopRequested.load()) {
                    // Reported on the main thread, unless the runner went first.
                    Core::post([owner = self->Owner, alive = self->Owner->FAlive, e] {
                        if (*alive && owner->FOnError) owner->FOnError(e);
                    });
                }
            }
            // Set after the routine and its error handling, because StopAndJoin takes it as the
            // sign that join will no longer wait on calls to the main thread.
            self->Finished = true;
        });
    }
};

// The script-visible class: TScriptThread.Create(Form, MainRoutine, UpdateRoutine, Suspended, FreeOnTerminate).
struct TThreadClass : Scripting::IScriptObject {
    TScriptThreads* Owner;
    explicit TThreadClass(TScriptThreads* owner) : Owner(owner) {}
    std::string ClassName() const override { return "TScriptThreadClass"; }
    bool FindMethod(const std::string& name, int& argCount) const override {
        argCount = 5;
        return Scripting::LowerCase(name) == "create";
    }
    // The arguments come in the order Form, main routine, update routine, Suspended,
    // FreeOnTerminate. Both routine names are checked here, so a wrong name fails at the Create
    // call and not later on the new thread; an empty update routine is allowed.
    TValue Call(const std::string&, std::vector<TValue*>& args) override {
        auto engine = Owner->FEngine.lock();
        const std::string main = Text(args[1], "Create"), update = Text(args[2], "Create");
        if (!engine || !engine->HasRoutine(main)) throw std::runtime_error("Routine not found: " + main);
        if (!update.empty() && !engine->HasRoutine(update)) throw std::runtime_error("Routine not found: " + update);
        auto t = std::make_shared<TScriptThreads::TThread>();
        t->Owner = Owner;
        t->Form = *args[0];
        t->MainRoutine = main;
        t->UpdateRoutine = update;
        const bool suspended = Flag(args[3], "Create");
        t->FreeOnTerminate = Flag(args[4], "Create");
        {
            // Entered before Run, so a thread is in the list by the time it starts and StopAndJoin
            // can find it.
            std::lock_guard<std::mutex> g(Owner->FLock);
            Owner->FThreads.push_back(t);
        }
        if (!suspended) t->Run();
        return std::shared_ptr<Scripting::IScriptObject>(t);
    }
};

namespace {
// gScripter: the engine of the script started last, looked up at each use.
struct TScripterObject : Scripting::IScriptObject {
    std::string ClassName() const override { return "TScriptEngine"; }
    bool Alive() const override { return CurrentScripter() != nullptr; }
    bool FindMethod(const std::string&, int&) const override { return false; }
    TValue Call(const std::string& name, std::vector<TValue*>&) override { throw std::runtime_error("Unknown member " + name); }
    bool GetProperty(const std::string& name, TValue& out) const override {
        if (Scripting::LowerCase(name) != "unitname") return false;
        // The engine can go between the Alive test and this read; the local pointer holds it for
        // the read, and a missing one gives an empty name.
        auto engine = CurrentScripter();
        out = engine ? engine->UnitName() : std::string();
        return true;
    }
};
} // namespace

TScriptThreads::TScriptThreads(std::weak_ptr<Scripting::TScriptEngine> engine,
                               std::function<void(const Scripting::TScriptError&)> onError,
                               std::function<void(const std::string&)> onShowMessage)
    : FEngine(std::move(engine)), FOnError(std::move(onError)), FOnShowMessage(std::move(onShowMessage)) {}

TScriptThreads::~TScriptThreads() {
    // The threads use this object through Owner, so they must have ended before the flag falls and
    // the members go. Error functions still waiting in the main loop then see false and do not
    // touch Owner.
    StopAndJoin();
    *FAlive = false;
}

void TScriptThreads::Register(Scripting::TScriptEngine& engine) {
    engine.AddObject("TScriptThread", std::make_shared<TThreadClass>(this));
    engine.AddObject("gScripter", std::make_shared<TScripterObject>());
}

void TScriptThreads::StopAndJoin() {
    std::vector<std::shared_ptr<TThread>> threads;
    {
        // The list is swapped out so the lock is not held during the wait: a function served below
        // may call Create or Count, which take the same lock. A second call finds an empty list.
        std::lock_guard<std::mutex> g(FLock);
        threads.swap(FThreads);
    }
    // All are flagged before the first wait, so they wind down side by side and not one after
    // another.
    for (auto& t : threads) t->Terminated = true;
    for (auto& t : threads) {
        // A suspended thread that was never resumed has no Worker to join.
        if (!t->Started.load()) continue;
        // A thread may wait for the user-interface thread: its calls are served while it ends.
        while (!t->Finished.load()) {
            // Only the main thread can serve the sent functions; on another thread this loop just
            // looks again every 2 ms.
            if (Core::isMainThread()) Core::processSent();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        t->Worker.join();
    }
}

int TScriptThreads::Count() const {
    // Finished threads count too, since entries leave the list only in StopAndJoin.
    std::lock_guard<std::mutex> g(FLock);
    return static_cast<int>(FThreads.size());
}

} // namespace CommandWorkbench
