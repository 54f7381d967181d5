#include "service/workbench/scripting/ScriptInstance.h"

#include "platform/core/MainLoop.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/workbench/commands/Composite.h"
#include "service/workbench/scripting/ScriptThread.h"
#include "service/workbench/scripting/ScriptWindow.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace CommandWorkbench {

namespace {
std::weak_ptr<Scripting::TScriptEngine> gCurrent;

// Scripts picked in the workbench start through this runner while the library is loaded.
const struct TRunnerRegistrar {
    TRunnerRegistrar() {
        SetScriptRunnerFactory([](const std::string& file, ICompositeMethods* root, bool hasForm) {
            return std::make_unique<TScriptInstance>(file, root, hasForm);
        });
    }
} gRunnerRegistrar;

std::string ReadFile(const std::string& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
} // namespace

std::shared_ptr<Scripting::TScriptEngine> CurrentScripter() { return gCurrent.lock(); }

TScriptInstance::TScriptInstance(std::string fileName, ICompositeMethods* root, bool hasForm)
    : FFileName(std::move(fileName)), FRoot(root), FHasForm(hasForm) {
    FFolder = std::filesystem::path(FFileName).parent_path().string();
    OnAlarm = [](const std::string& text) {
        if (auto service = ServiceDefinitions::TApplicationFrameworkServiceInterface::GetInstance()) {
            ServiceDefinitions::TAlarmAction actions;
            actions.Include(ServiceDefinitions::actShowAdditionalText);
            service->RaiseAlarm(0, actions, "DiagnosticRnDScriptsBO", {}, text);
        }
    };
    OnShowMessage = [](const std::string& text) { QMessageBox::information(nullptr, QString(), QString::fromStdString(text)); };
}

TScriptInstance::~TScriptInstance() { Stop(); }

std::vector<std::string> TScriptInstance::Units() const {
    return FEngine ? FEngine->Units() : std::vector<std::string>{};
}

std::string TScriptInstance::SourceLine(const std::string& unit, int line) const {
    bool found = false;
    const std::string file = unit == std::filesystem::path(FFileName).stem().string()
                                 ? FFileName
                                 : (std::filesystem::path(FFolder) / (unit + ".pas")).string();
    std::istringstream in(ReadFile(file, found));
    std::string text;
    for (int i = 0; i < line && std::getline(in, text); ++i) {
    }
    return found && line > 0 ? text : std::string();
}

void TScriptInstance::ErrorEvent(const Scripting::TScriptError& e) {
    if (FLoading) {
        FError = {e.Pos.Unit, e.Pos.Line, e.Pos.Column, e.Message};
    } else if (OnAlarm) {
        OnAlarm("Error in script " + e.Pos.Unit + ", Line: " + std::to_string(e.Pos.Line) + " " + e.Message + " " +
                SourceLine(e.Pos.Unit, e.Pos.Line));
    }
    FRunning = false;
}

void TScriptInstance::Start() {
    if (FEngine || FStarting) return; // a runner runs its script once
    FStarting = true;
    FLoading = true;
    FError = {};
    const std::string unit = std::filesystem::path(FFileName).stem().string();
    try {
        FEngine = std::make_shared<Scripting::TScriptEngine>();
        gCurrent = FEngine;
        Scripting::TScriptEngine& engine = *FEngine;
        engine.OnLoadUnit = Scripting::UnitsOfFolder(FFolder);
        engine.OnShowMessage = [this](const std::string& text) {
            Scripting::TBlockingCall let;
            if (OnShowMessage) OnShowMessage(text);
        };
        // The main loop turns while a script runs on it: Stop, the window's events and the script threads'
        // calls to the user-interface thread get through.
        engine.OnIdle = [] {
            if (!Core::isMainThread()) return;
            Scripting::TBlockingCall let;
            QCoreApplication::processEvents();
            Core::processPending();
        };
        if (FRoot) Scripting::AddObjectTree(engine, *FRoot);
        Scripting::AddWorkbenchRoutines(engine);
        FThreads = std::make_shared<TScriptThreads>(FEngine, [this](const Scripting::TScriptError& e) { ErrorEvent(e); },
                                                    [this](const std::string& text) {
                                                        if (OnShowMessage) OnShowMessage(text);
                                                    });
        FThreads->Register(engine);
        bool found = false;
        const std::string code = ReadFile(FFileName, found);
        if (!found) throw Scripting::TScriptError({unit, 0, 0}, "Cannot open file " + FFileName);
        if (FHasForm) {
            const std::string formFile = (std::filesystem::path(FFolder) / (unit + ".dfm")).string();
            const std::string form = ReadFile(formFile, found);
            if (!found) throw Scripting::TScriptError({unit + ".dfm", 0, 0}, "Cannot open file " + formFile);
            FWindow = std::make_unique<TScriptWindow>(unit + ".dfm", form, engine);
        }
        engine.Load(unit, code);
        if (FWindow) FWindow->BindEvents([this](const Scripting::TScriptError& e) { ErrorEvent(e); });
        FRunning = true;
        if (FWindow) {
            engine.Run();
            FWindow->OnClose = [this] { FormClosed(); };
            FWindow->Open();
        } else {
            engine.Run();
            engine.CallRoutine("Main");
        }
    } catch (const Scripting::TScriptError& e) {
        ErrorEvent(e);
        if (FError.Text.empty()) FError.Text = e.Message;
    } catch (const std::exception& e) {
        if (FError.Text.empty()) FError = {unit, 0, 0, e.what()};
        FRunning = false;
    }
    if (!FError.Text.empty() && FWindow) {
        FRunning = false;
        try {
            FWindow->OnClose = nullptr;
            FWindow->Close();
        } catch (...) {
        }
    }
    if (!FWindow) FRunning = false;
    FLoading = false;
    FStarting = false;
    if (FReleaseAfterStart) Release();
}

void TScriptInstance::FormClosed() {
    FRunning = false;
    if (FWindow) {
        FWindow->OnClose = nullptr;
        FWindow->FreeTimers();
    }
    if (FEngine) FEngine->StopRequested = true;
}

void TScriptInstance::Stop() {
    if (FEngine) {
        if (FRunning && FWindow && !FWindow->Closed()) FWindow->Close();
        FEngine->StopRequested = true;
    }
    if (FStarting || (FEngine && FEngine->RunningHere())) {
        FReleaseAfterStart = true; // the engine is on the stack below us: it goes when Start returns
        return;
    }
    Release();
}

void TScriptInstance::Release() {
    FReleaseAfterStart = false;
    if (FThreads) FThreads->StopAndJoin();
    FWindow.reset();
    FThreads.reset();
    FEngine.reset();
    FRunning = false;
}

} // namespace CommandWorkbench
