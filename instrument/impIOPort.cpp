#include "instrument/impIOPort.h"

#include "foundation/base/strings/QblStrings.h"
#include "platform/rtl/Owned.h"

#include <chrono>

namespace DeviceModel {

namespace {

std::int64_t PerformanceCounter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Creates an object of the class and asks it for I; null when the class cannot be created.
template <class I>
Rtl::Intf<I> CreateAs(Rtl::TClass cls, std::string& className) {
    className = std::string(cls->ClassName());
    Rtl::TObject* obj = cls->Create();
    if (!obj) return {};
    Rtl::Intf<I> result = obj->GetInterface<I>();
    if (!result) {
        // No reference was ever taken: a counted object without its interface is freed here. Asking for the
        // base interface and dropping it frees a counted one; others are freed directly.
        Rtl::Intf<Rtl::IInterface> any = obj->GetInterface<Rtl::IInterface>();
        if (!any) obj->Free();
    }
    return result;
}

} // namespace

// ---- TIOPortCommand

void TIOPortCommand::AfterConstruction() {
    FTimestamp = BaseRuntime::NelkoNow();
    FTickCount = 0;
    inherited::AfterConstruction();
}

void TIOPortCommand::AssertValidCalcState() {
    if (FCalculated && FCalcType == ctGenerated && !FInCalculation)
        RaisePortError<EIOPort>(9058, "Internal error: the IOPort command was in an unexpected calculation state!");
}

void TIOPortCommand::GenerateIfDirty() {
    // Inside its own calculation a command reads the bytes as they stand: generating again would never end.
    if (GetIsDirty() && !FInCalculation) CalcCommandData();
}

void TIOPortCommand::Add(std::uint8_t value) {
    AssertValidCalcState();
    FData->push_back(value);
    MarkRawDataModified();
}

void TIOPortCommand::Add(std::initializer_list<std::uint8_t> values) {
    if (values.size() == 0) return;
    AssertValidCalcState();
    FData->insert(FData->end(), values.begin(), values.end());
    MarkRawDataModified();
}

void TIOPortCommand::Add(const std::string& value) { Add(value.data(), int(value.size())); }

void TIOPortCommand::Add(const TIOCommandData& value) {
    if (!value || value->empty()) return;
    // A copy first: the array may be this command's own.
    std::vector<std::uint8_t> copy(*value);
    Add(copy.data(), int(copy.size()));
}

void TIOPortCommand::Add(const void* data, int count) {
    if (count <= 0 || !data) return;
    AssertValidCalcState();
    auto* p = static_cast<const std::uint8_t*>(data);
    FData->insert(FData->end(), p, p + count);
    MarkRawDataModified();
}

void TIOPortCommand::CalcCommandData() {
    if (!FCalculated || FCalcType != ctGenerated) return;
    FInCalculation = true;
    try {
        DoCalcCommandData();
    } catch (...) {
        FInCalculation = false;
        throw;
    }
    FInCalculation = false;
    ClearDirty();
}

void TIOPortCommand::ParseCommandData() {
    if (!FCalculated || FCalcType != ctParsed) return;
    DoParseCommandData();
    ClearRawDataModified();
}

void TIOPortCommand::Refresh() {
    if (!FCalculated) return;
    if (FCalcType == ctParsed)
        ParseCommandData();
    else
        CalcCommandData();
}

void TIOPortCommand::Clear() {
    FData->clear();
    MarkRawDataModified();
    ClearDirty();
}

std::uint8_t TIOPortCommand::GetAsCommandAtom() {
    GenerateIfDirty();
    if (FData->empty())
        RaisePortError<EIOPort>(9059, "Tried to read the first byte of the command datawhen the data is empty!");
    return FData->front();
}

std::string TIOPortCommand::GetAsHexString() {
    GenerateIfDirty();
    return BaseRuntime::QblStrings::HexDump(FData->data(), int(FData->size()), true);
}

std::string TIOPortCommand::GetAsString() {
    GenerateIfDirty();
    return std::string(FData->begin(), FData->end());
}

TIOCommandData TIOPortCommand::GetCommandData() {
    if (GetIsDirty() && !FInCalculation) CalcCommandData();
    return FData;
}

std::uint8_t* TIOPortCommand::GetData() {
    GenerateIfDirty();
    return FData->empty() ? nullptr : FData->data();
}

int TIOPortCommand::GetDataSize() {
    GenerateIfDirty();
    return int(FData->size());
}

void TIOPortCommand::SetAsCommandAtom(std::uint8_t value) {
    AssertValidCalcState();
    FData->assign(1, value);
    MarkRawDataModified();
}

void TIOPortCommand::SetAsHexString(const std::string& value) {
    AssertValidCalcState();
    std::string text;
    for (char c : value)
        if (c != ' ') text += c;
    auto bytes = BaseRuntime::QblStrings::HexStrToByteDynArray(text); // raises before anything changes
    FData->assign(bytes.begin(), bytes.end());
    MarkRawDataModified();
}

void TIOPortCommand::SetAsString(const std::string& value) {
    AssertValidCalcState();
    FData->assign(value.begin(), value.end());
    MarkRawDataModified();
}

void TIOPortCommand::SetCommandData(const TIOCommandData& value) {
    if (value == FData) return;
    AssertValidCalcState();
    FData = value ? value : std::make_shared<std::vector<std::uint8_t>>();
    MarkRawDataModified();
}

void TIOPortCommand::SetDataSize(int value) {
    if (value == GetDataSize()) return;
    AssertValidCalcState();
    FData->resize(std::size_t(std::max(value, 0)), 0);
    MarkRawDataModified();
}

void TIOPortCommand::UpdateTickCount() { FTickCount = PerformanceCounter(); }

// ---- TIOCommandBuilder

void TIOCommandBuilder::AfterConstruction() {
    FCommandClass = &TIOPortCommand::StaticClass();
    inherited::AfterConstruction();
}

Rtl::Intf<IIOPortCommand> TIOCommandBuilder::CreateCommand() {
    if (!FCommandClass)
        RaisePortError<ECommandBuilder>(9067, "No value assigned to the CommandBuilder's CommandClass property!");
    std::string name;
    auto result = CreateAs<IIOPortCommand>(FCommandClass, name);
    if (!result)
        RaisePortError<ECommandBuilder>(
            9068, "The CommandBuilder's assigned CommandClass doesn't implement the required IIOPortCommand interface!");
    return result;
}

Rtl::Intf<IIOPortCommand> TIOCommandBuilder::CreateCommand(Rtl::TClass aClass) {
    if (!aClass)
        RaisePortError<ECommandBuilder>(9065, "The \"aClass\" argument passed to CreateCommandwas unassigned!");
    std::string name;
    auto result = CreateAs<IIOPortCommand>(aClass, name);
    if (!result)
        RaisePortError<ECommandBuilder>(9066, "The \"aClass\" argument passed to CreateCommand doesn't implement "
                                              "the required IIOPortCommand interface!");
    return result;
}

// ---- Error log

TIOErrorEntry::~TIOErrorEntry() {
    if (FVars) FVars->Free();
}

void TIOErrorEntry::AfterConstruction() {
    FVars = Rtl::New<Rtl::TStringList>();
    inherited::AfterConstruction();
}

std::string TIOErrorEntry::GetVars(const std::string& name) { return FVars->Values(name); }

void TIOErrorEntry::SetVars(const std::string& name, const std::string& value) { FVars->SetValues(name, value); }

Rtl::Intf<IIOErrorEntry> TIOErrorLog::AddEntry() {
    Rtl::Intf<IIOErrorEntry> entry = Rtl::New<TIOErrorEntry>();
    TInterfaceList::Add(entry.get());
    return entry;
}

TIOPortErrorEvent TIOErrorLog::GetOnChange() {
    std::lock_guard<std::mutex> g(FEventLock);
    return FOnChange;
}

void TIOErrorLog::SetOnChange(TIOPortErrorEvent value) {
    std::lock_guard<std::mutex> g(FEventLock);
    FOnChange = value;
}

Rtl::Intf<IIOErrorEntry> TIOErrorLog::Entry(int index) { return Rtl::Supports<IIOErrorEntry>(Get(index)); }

// ---- TIOPort

TIOPort::~TIOPort() {
    delete FReadStrategies;
    delete FWriteStrategies;
}

void TIOPort::AfterConstruction() {
    FErrorLog = Rtl::New<TIOErrorLog>();
    FReadStrategies = new TIOPortStrategyList;
    FWriteStrategies = new TIOPortStrategyList;
    auto* handlers = Rtl::New<Rtl::TInterfaceList>();
    FMessageHandlersHolder = static_cast<Rtl::IInterface*>(handlers);
    FMessageHandlers = handlers;
    FCommandBuilder = Rtl::New<TIOCommandBuilder>();
    inherited::AfterConstruction();
}

template <class I>
Rtl::Intf<I> TIOPort::CreateStrategy(TIOPortStrategyList* list, const std::string& name, int timeout, bool read) {
    Rtl::TClass cls = list->Find(name);
    if (!cls) {
        if (read)
            RaisePortError<EIOPort>(9061, "The I/O Port does not know of a Read Strategy called \"%s\"!", {name});
        RaisePortError<EIOPort>(9063, "The I/O Port does not know of a Write Strategy called \"%s\"!", {name});
    }
    std::string className;
    Rtl::Intf<I> result = CreateAs<I>(cls, className);
    if (!result) {
        if (read)
            RaisePortError<EIOPort>(9060,
                                    "The implementation for the \"%s\" I/O Port Read Strategy(%s class) does not "
                                    "implement the IIOPortReadStrategy interface!",
                                    {name, className});
        RaisePortError<EIOPort>(9062,
                                "The implementation for the \"%s\" I/O Port Write Strategy(%s class) does not "
                                "implement the IIOPortWriteStrategy interface!",
                                {name, className});
    }
    result->SetTimeout(timeout == -1 ? FDefaultTimeout : timeout);
    return result;
}

Rtl::Intf<IIOPortReadStrategy> TIOPort::CreateReadStrategy(const std::string& name, int timeout) {
    return CreateStrategy<IIOPortReadStrategy>(FReadStrategies, name, timeout, true);
}

Rtl::Intf<IIOPortWriteStrategy> TIOPort::CreateWriteStrategy(const std::string& name, int timeout) {
    return CreateStrategy<IIOPortWriteStrategy>(FWriteStrategies, name, timeout, false);
}

std::vector<Rtl::Intf<IIOPortMessageHandler>> TIOPort::HandlerSnapshot() {
    std::vector<Rtl::Intf<IIOPortMessageHandler>> result;
    FMessageHandlers->Lock();
    try {
        int n = FMessageHandlers->Count();
        for (int i = 0; i < n; ++i) result.push_back(Rtl::Supports<IIOPortMessageHandler>(FMessageHandlers->Get(i)));
    } catch (...) {
        FMessageHandlers->Unlock();
        throw;
    }
    FMessageHandlers->Unlock();
    return result;
}

Rtl::Intf<IIOPortMessageHandler> TIOPort::FindMsgHandlerByType(const std::string& handlerType) {
    for (auto& h : HandlerSnapshot())
        if (h && h->GetHandlerType() == handlerType) return h;
    RaisePortError<EIOPort>(9071, "Unable to find a message handler for type \"%s\"!", {handlerType});
}

int TIOPort::GetMessageHandlerCount() { return FMessageHandlers->Count(); }

Rtl::Intf<IIOPortMessageHandler> TIOPort::GetMessageHandlers(int index) {
    return Rtl::Supports<IIOPortMessageHandler>(FMessageHandlers->Get(index));
}

std::string TIOPort::GetName() {
    std::lock_guard<std::mutex> g(FNameLock);
    return FName;
}

std::string TIOPort::GetPortType() {
    std::lock_guard<std::mutex> g(FNameLock);
    return FPortType;
}

void TIOPort::SetName(const std::string& value) {
    std::lock_guard<std::mutex> g(FNameLock);
    FName = value;
}

void TIOPort::SetPortType(const std::string& value) {
    std::lock_guard<std::mutex> g(FNameLock);
    FPortType = value;
}

Rtl::Intf<IIOPortMessageHandler> TIOPort::InstallMessageHandler(IIOPortMessageHandler* handler) {
    if (!handler)
        RaisePortError<EIOPort>(9064, "%s.InstallMessageHandler:  Tried to install an unassigned message handler!",
                                {std::string(ClassName())});
    FMessageHandlers->Lock();
    try {
        int n = FMessageHandlers->Count();
        if (handler->GetInstallAtEnd() || n == 0) {
            FMessageHandlers->Add(handler);
        } else {
            int pos = 0;
            for (int i = n - 1; i >= 0; --i) {
                auto h = Rtl::Supports<IIOPortMessageHandler>(FMessageHandlers->Get(i));
                if (h && !h->GetInstallAtEnd()) {
                    pos = i + 1;
                    break;
                }
            }
            FMessageHandlers->Insert(pos, handler);
        }
    } catch (...) {
        FMessageHandlers->Unlock();
        throw;
    }
    FMessageHandlers->Unlock();
    handler->SetIOPort(AsIOPort());
    return Rtl::Intf<IIOPortMessageHandler>(handler);
}

void TIOPort::UninstallMessageHandler(IIOPortMessageHandler* handler) {
    if (handler) FMessageHandlers->Remove(handler);
}

void TIOPort::Open() {
    if (FErrorLog) FErrorLog->Clear();
    FDefaultWriteStrategy = Rtl::As<IIOPortStategyExecuter>(CreateWriteStrategy("NormalWriteStrategy", 1000));
    DoBeforeOpen();
    if (FBeforeOpen) FBeforeOpen(AsIOPort());
    DoOpen();
}

void TIOPort::Close() { FDefaultWriteStrategy = nullptr; }

void TIOPort::Peek(IIOPortCommand* command, IIOPortReadStrategy* strategy) {
    auto exec = Rtl::As<IIOPortStategyExecuter>(Rtl::Intf<IIOPortReadStrategy>(strategy));
    if (!exec) RaiseError("No read strategy was given to " + GetName() + ".");
    exec->SetPeek(true);
    exec->Execute(AsIOPort(), command);
}

void TIOPort::Read(IIOPortCommand* command, IIOPortReadStrategy* strategy) {
    auto exec = Rtl::As<IIOPortStategyExecuter>(Rtl::Intf<IIOPortReadStrategy>(strategy));
    if (!exec) RaiseError("No read strategy was given to " + GetName() + ".");
    exec->Execute(AsIOPort(), command);
}

Rtl::Intf<IIOPortCommand> TIOPort::Read(IIOPortReadStrategy* strategy) {
    Rtl::Intf<IIOPortCommand> command = Rtl::New<TIOPortCommand>();
    Read(command.get(), strategy);
    return command;
}

void TIOPort::Write(IIOPortCommand* command, IIOPortWriteStrategy* strategy) {
    Rtl::Intf<IIOPortStategyExecuter> exec;
    if (strategy)
        exec = Rtl::As<IIOPortStategyExecuter>(Rtl::Intf<IIOPortWriteStrategy>(strategy));
    else
        exec = FDefaultWriteStrategy;
    if (!exec)
        RaiseErrorFmt("The I/O port %s has no default write strategy: open the port before writing without a "
                      "strategy.",
                      {GetName()});
    exec->Execute(AsIOPort(), command);
}

Rtl::Intf<IIOPortCommand> TIOPort::Write(std::initializer_list<std::uint8_t> bytes, IIOPortWriteStrategy* strategy) {
    auto command = FCommandBuilder->CreateCommand();
    command->Add(bytes);
    Write(command.get(), strategy);
    return command;
}

Rtl::Intf<IIOPortCommand> TIOPort::Write(const std::string& text, IIOPortWriteStrategy* strategy) {
    auto command = FCommandBuilder->CreateCommand();
    command->Add(text);
    Write(command.get(), strategy);
    return command;
}

Rtl::Intf<IIOPortCommand> TIOPort::Write(std::uint8_t value, IIOPortWriteStrategy* strategy) {
    auto command = FCommandBuilder->CreateCommand();
    command->Add(value);
    Write(command.get(), strategy);
    return command;
}

// ---- Message handlers

void TIOPortMessageHandler::ProcessData(const void* data, int count, bool& done, int& used, bool& rollback) {
    done = true;
    used = 0;
    rollback = true;
}

std::string TIOPortMessageHandler::GetHandlerType() {
    std::lock_guard<std::mutex> g(FLock);
    return FHandlerType;
}

void TIOPortMessageHandler::SetHandlerType(const std::string& value) {
    std::lock_guard<std::mutex> g(FLock);
    FHandlerType = value;
}

Rtl::Intf<IIOPort> TIOPortMessageHandler::GetIOPort() {
    std::lock_guard<std::mutex> g(FLock);
    return FPort;
}

void TIOPortMessageHandler::SetIOPort(IIOPort* value) {
    Rtl::Intf<IIOPort> keep(value);
    std::lock_guard<std::mutex> g(FLock);
    FPort.swap(keep);
}

TWaitMessageHandler::~TWaitMessageHandler() {
    if (FEvent) Core::CloseHandle(FEvent);
}

void TWaitMessageHandler::AfterConstruction() {
    FEvent = Core::CreateEvent(false, false);
    inherited::AfterConstruction();
}

void TWaitMessageHandler::Terminate() {
    TIOPortMessageHandler::Terminate();
    Core::SetEvent(FEvent);
}

void TWaitMessageHandler::WaitFor(int timeout, bool& timedOut) {
    std::uint32_t r = Core::WaitForSingleObject(FEvent, timeout < 0 ? Core::INFINITE : std::uint32_t(timeout));
    timedOut = r == Core::WAIT_TIMEOUT;
}

void TWaitMessageHandler::WaitFor(int timeout) {
    bool timedOut = false;
    WaitFor(timeout, timedOut);
    if (timedOut) RaisePortError<EWaitHandlerTimeout>(9069, "Timed out while waiting for returned data on the IOPort!");
}

void TWaitMessageHandler::NotifyTargetFound(bool value) {
    FFoundTarget = value;
    if (value && FOnFoundTarget) FOnFoundTarget(static_cast<IWaitMessageHandler*>(this));
}

bool TCharMessageHandler::CanHandleData(const void* data, int count) {
    if (!data || count < 1) return false;
    if (FHandleAnyData) return true;
    std::lock_guard<std::mutex> g(FLock);
    return FAcceptedBytes.Contains(*static_cast<const std::uint8_t*>(data));
}

void TCharMessageHandler::ProcessData(const void* data, int count, bool& done, int& used, bool& rollback) {
    if (CanHandleData(data, count)) {
        done = true;
        used = 1;
        rollback = false;
        FReturnByte = *static_cast<const std::uint8_t*>(data);
        NotifyTargetFound(true);
        Terminate();
        return;
    }
    done = false;
    used = 0;
    rollback = false;
    RaisePortError<EIOPort>(9072, "Received unexpected data in TCharMessageHandler's ProcessData method!");
}

TByteSet TCharMessageHandler::GetAcceptedBytes() {
    std::lock_guard<std::mutex> g(FLock);
    return FAcceptedBytes;
}

void TCharMessageHandler::SetAcceptedBytes(const TByteSet& value) {
    std::lock_guard<std::mutex> g(FLock);
    FAcceptedBytes = value;
}

void TWaitForStringHandler::AfterConstruction() {
    FResultString.clear();
    inherited::AfterConstruction();
}

namespace {
bool Matches(char target, std::uint8_t byte) { return target == '?' || std::uint8_t(target) == byte; }
} // namespace

bool TWaitForStringHandler::CanHandleData(const void* data, int count) {
    if (!data) return false;
    std::lock_guard<std::mutex> g(FLock);
    if (FTarget.empty())
        RaiseError("TWaitForStringHandler has no target string: set the target before installing the handler.");
    auto* p = static_cast<const std::uint8_t*>(data);
    bool last = false;
    for (int i = 0; i < count && std::size_t(i) < FTarget.size(); ++i) {
        last = Matches(FTarget[i], p[i]);
        if (!last) break;
    }
    return last;
}

void TWaitForStringHandler::ProcessData(const void* data, int count, bool& done, int& used, bool& rollback) {
    done = false;
    used = 0;
    rollback = false;
    if (!data) return;
    bool found = false;
    {
        std::lock_guard<std::mutex> g(FLock);
        if (FTarget.empty())
            RaiseError("TWaitForStringHandler has no target string: set the target before installing the handler.");
        std::size_t k = FResultString.size(); // 0-based next target position
        if (k >= FTarget.size())
            RaiseErrorFmt("TWaitForStringHandler was offered %d byte(s) after its target \"%s\" was complete.",
                          {count, FTarget});
        auto* p = static_cast<const std::uint8_t*>(data);
        int i = 0;
        bool last = false;
        while (i < count && k + std::size_t(i) < FTarget.size()) {
            last = Matches(FTarget[k + i], p[i]);
            ++i;
            if (!last) break;
        }
        if (i == 0 || !last) {
            done = true;
            used = 0;
            rollback = true;
            return;
        }
        FResultString.append(reinterpret_cast<const char*>(p), std::size_t(i));
        found = BaseRuntime::QblStrings::StringsMatch(FResultString, FTarget, '?');
        used = i;
        done = found;
    }
    NotifyTargetFound(found);
    if (found) Terminate();
}

void TWaitForStringHandler::GetRolledbackData(TRollbackMethod receiver) {
    std::string data;
    {
        std::lock_guard<std::mutex> g(FLock);
        data.swap(FResultString);
    }
    if (receiver && !data.empty()) receiver(data.data(), int(data.size()));
}

void TWaitForStringHandler::WaitFor(int timeout) {
    bool timedOut = false;
    TWaitMessageHandler::WaitFor(timeout, timedOut);
    if (timedOut)
        RaisePortError<EWaitHandlerTimeout>(
            9070, "Timed out while waiting for expected string \"%s\" on the IOPort. Returned data at this point: \"%s\"",
            {GetTarget(), GetResultString()});
}

std::string TWaitForStringHandler::GetTarget() {
    std::lock_guard<std::mutex> g(FLock);
    return FTarget;
}

void TWaitForStringHandler::SetTarget(const std::string& value) {
    std::lock_guard<std::mutex> g(FLock);
    FTarget = value;
}

std::string TWaitForStringHandler::GetResultString() {
    std::lock_guard<std::mutex> g(FLock);
    return FResultString;
}

// ---- TIOPortThread

Rtl::Intf<IIOPort> TIOPortThread::GetIOPort() {
    std::lock_guard<std::mutex> g(FPortLock);
    return FIOPort;
}

void TIOPortThread::SetIOPort(IIOPort* value) {
    Rtl::Intf<IIOPort> keep(value);
    std::lock_guard<std::mutex> g(FPortLock);
    FIOPort.swap(keep);
}

// ---- Registration of the built-in handlers (called when the library loads and unloads, see intIOPort.cpp)

void RegisterBuiltInHandlers() {
    IOPortFactory->RegisterMessageHandler("MH_NULLHANDLER", &TCharMessageHandler::StaticClass());
    IOPortFactory->RegisterMessageHandler("MH_WAITFORSTRINGHANDLER", &TWaitForStringHandler::StaticClass());
}

void UnregisterBuiltInHandlers() {
    IOPortFactory->UnregisterMessageHandler("MH_WAITFORSTRINGHANDLER");
    IOPortFactory->UnregisterMessageHandler("MH_NULLHANDLER");
}

} // namespace DeviceModel
