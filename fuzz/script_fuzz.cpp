// Service scripts: any bytes through the lexer, parser and checker; a text that passes runs with a step budget.
// Every fault must come out as a script error with a place, never as a crash, a hang or another exception.
#include "service/workbench/scripting/ScriptEngine.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scripting::TScriptEngine engine;
    engine.StepLimit = 20000;
    try {
        engine.Load("Fuzz", std::string(reinterpret_cast<const char*>(data), size));
        engine.Run();
    } catch (const Scripting::TScriptError& e) {
        if (e.Pos.Unit != "Fuzz" || e.Message.empty()) std::abort();
    }
    return 0;
}
