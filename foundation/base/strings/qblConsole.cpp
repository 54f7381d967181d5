#include "foundation/base/strings/qblConsole.h"

#include "foundation/base/strings/qblPipe.h"
#include "foundation/base/strings/qblProcess.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace BaseRuntime {

using namespace Rtl;

// ---- TConsoleThread

void TConsoleThread::Execute() {
    try {
        bool done = false;
        while (!done) {
            if (Pipe) {
                std::int32_t n = Pipe->Read(Buffer, sizeof Buffer);
                if (n > 0) Text.append(Buffer, static_cast<std::size_t>(n));
                done = Pipe->Broken();
            } else {
                done = true;
            }
            std::this_thread::yield();
        }
    } catch (...) {
        // What was read so far stays.
    }
}

// ---- TConsole

namespace {

// Everything a run creates, freed on every path.
struct TRunResources {
    TPipe*& OutPipe;
    TPipe*& ErrPipe;
    TPipe*& InPipe;
    TProcess*& Process;
    TConsoleThread*& OutThread;
    TConsoleThread*& ErrThread;
    int InputFile = -1;
    std::thread InputWriter;

    ~TRunResources() {
        // The readers end when their pipes break; make sure no end of ours keeps a pipe open.
        for (TPipe* p : {OutPipe, ErrPipe})
            if (p) p->CloseWriteHandle();
        if (InPipe) InPipe->CloseReadHandle();
        if (InputWriter.joinable()) InputWriter.join();
        FreeAndNil(OutThread); // waits for the reader's end
        FreeAndNil(ErrThread);
        if (InputFile >= 0) ::close(InputFile);
        FreeAndNil(InPipe);
        FreeAndNil(OutPipe);
        FreeAndNil(ErrPipe);
        FreeAndNil(Process);
    }
};

} // namespace

TConsole::TConsole() {
    FOutput = New<TStringList>();
    FErrors = New<TStringList>();
    FInput = New<TStringList>();
}

TConsole::~TConsole() {
    FreeAndNil(FOutput);
    FreeAndNil(FErrors);
    FreeAndNil(FInput);
}

TConsoleThread* TConsole::StartReader(TPipe* pipe) {
    // The child holds its own copy of the write end: once it ends, the pipe breaks and the reader stops.
    pipe->CloseWriteHandle();
    TConsoleThread* t = New<TConsoleThread>(pipe);
    t->SetFreeOnTerminate(false);
    t->Resume();
    return t;
}

void TConsole::HandleCreateProcess(TProcess* process) {
    if (FOutPipe) FOutThread = StartReader(FOutPipe);
    if (FErrPipe) FErrThread = StartReader(FErrPipe);
}

void TConsole::Enter(const std::string& command, bool wait) {
    TProcess* p = New<TProcess>();
    p->SetCommand(command);
    Run(p, wait);
}

void TConsole::Enter(const std::vector<std::string>& arguments, bool wait) {
    TProcess* p = New<TProcess>();
    p->SetArguments(arguments);
    p->SetCommand(arguments.empty() ? std::string() : arguments.front());
    Run(p, wait);
}

void TConsole::EnterFmt(bool wait, const char* format, ...) {
    va_list args, copy;
    va_start(args, format);
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string command(n > 0 ? static_cast<std::size_t>(n) + 1 : 1, '\0');
    if (n > 0) std::vsnprintf(command.data(), command.size(), format, args);
    va_end(args);
    command.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    Enter(command, wait);
}

void TConsole::Run(TProcess* process, bool wait) {
    FOutPipe = FErrPipe = FInPipe = nullptr;
    FProcess = process;
    TRunResources run{FOutPipe, FErrPipe, FInPipe, FProcess, FOutThread, FErrThread, -1, {}};
    process->SetWorkDir(FWorkDir);
    if (FHideWindow) process->SetShowWindow(TProcess::SW_HIDE);

    auto redirect = [&] {
        process->SetInheritHandles(true);
        process->SetUseStandardHandles(true);
    };
    auto newPipe = [] {
        TPipe* p = New<TPipe>();
        p->SetInheritHandle(true);
        p->Open();
        return p;
    };
    const bool logOutput = FStdOutput == TConsoleOutputMode::omLog;
    const bool logErrors = FStdError == TConsoleErrorMode::emLog;
    if (logOutput) {
        FOutPipe = newPipe();
        process->StdOutput = FOutPipe->WriteHandle();
        redirect();
    }
    std::string inputData;
    if (FStdInput == TConsoleInputMode::imInputData) {
        FInPipe = newPipe();
        inputData = FInput->Text();
        process->StdInput = FInPipe->ReadHandle();
        redirect();
    } else if (FStdInput == TConsoleInputMode::imInputFile) {
        run.InputFile = ::open(FInputFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (run.InputFile < 0) RaiseLastOSError();
        process->StdInput = run.InputFile;
        redirect();
    }
    if (logErrors) {
        FErrPipe = newPipe();
        process->StdError = FErrPipe->WriteHandle();
        redirect();
    }
    if (logOutput || logErrors) process->OnCreateProcess = [this](TProcess* p) { HandleCreateProcess(p); };
    if (FClearLines) {
        FOutput->Clear();
        FErrors->Clear();
    }
    if (FInPipe) {
        // The input is fed while the child runs, so that any amount fits; the writer stops quietly when the
        // child does not read it all.
        TPipe* in = FInPipe;
        process->OnCreateProcess = [this, in, inputData, logOutput, logErrors, &run](TProcess* p) {
            in->CloseReadHandle();
            run.InputWriter = std::thread([in, inputData] {
                try {
                    in->WriteString(inputData);
                } catch (...) {
                }
                in->CloseWriteHandle();
            });
            if (logOutput || logErrors) HandleCreateProcess(p);
        };
    }

    process->Execute(wait || logOutput || logErrors);
    if (wait || logOutput || logErrors) FExitCode = process->ExitCode();

    // The readers end when the child has gone and the pipe breaks; their text becomes the lists. They are not
    // asked to terminate first: a reader told so before it started would skip its reading.
    for (TPipe* p : {FOutPipe, FErrPipe})
        if (p) p->CloseWriteHandle();
    if (FOutThread) {
        FOutThread->WaitFor();
        FOutput->SetText(FOutThread->Text);
    }
    if (FErrThread) {
        FErrThread->WaitFor();
        FErrors->SetText(FErrThread->Text);
    }
}

} // namespace BaseRuntime
