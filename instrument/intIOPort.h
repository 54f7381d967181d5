/*
 * Defines how callers, ports and their helpers talk to each other without knowing the concrete
 * classes. A command carries the bytes, a strategy passed with a read or write carries the
 * settings of that transfer and its outcome, and message handlers installed in a port take
 * incoming data. Callers get ports and handlers from the factory by name, and strategies from the
 * port itself. Most interfaces derive virtually from one another, so one object can answer several
 * of them. Errors travel as exceptions whose hierarchy decides what a catch clause sees.
 */
#pragma once
// The vocabulary of the strategy-driven I/O ports: shared types, the interfaces of ports, commands, strategies,
// message handlers and error logs, the port layer's exceptions, and the process-wide factory that creates ports
// and message handlers by type name.

#include "instrument/uInstError.h"
#include "platform/rtl/InterfaceList.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/TypInfo.h"

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace BaseRuntime {
struct IQblDispatcherAwareThread;
}

namespace DeviceModel {

// ---- Shared types

// The raw bytes of a command. Shared, not copied: a command hands out its own array.
using TIOCommandData = std::shared_ptr<std::vector<std::uint8_t>>;

// A set of byte values 0..255.
class TByteSet {
public:
    TByteSet() = default;
    // Repeated values fold into one: {13, 10, 13} holds two values.
    TByteSet(std::initializer_list<std::uint8_t> values) {
        for (auto v : values) FBits.set(v);
    }
    // A byte index is always below 256, so neither this test nor the two setters below can run out
    // of range.
    bool Contains(std::uint8_t v) const { return FBits.test(v); }
    void Include(std::uint8_t v) { FBits.set(v); }
    void Exclude(std::uint8_t v) { FBits.reset(v); }
    bool Empty() const { return FBits.none(); }
    // Compares the bits alone, so sets filled in a different order are equal.
    friend bool operator==(const TByteSet&, const TByteSet&) = default;

private:
    std::bitset<256> FBits;
};
using TIOCommandDataSet = TByteSet;

enum TIOCommandCalcType { ctGenerated, ctParsed };
// The strings stand in the order of the enumerators, so a new value needs its name at the same
// place here.
TN_ENUM_TYPEINFO(TIOCommandCalcType, "TIOCommandCalcType", {"ctGenerated", "ctParsed"});

// Declared ahead because the event types below take pointers to these interfaces before they are
// defined.
struct IIOPort;
struct IIOPortCommand;
struct IWaitMessageHandler;

using TOnFoundTargetEvent = Rtl::TMethod<void(IWaitMessageHandler* handler)>;
using TIOPortErrorEvent = Rtl::TMethod<void(int error, const std::string& msg)>;
using TRollbackMethod = Rtl::TMethod<void(const void* data, int count)>;
using TIOPortEvent = Rtl::TMethod<void(IIOPort* port)>;
using TEMMsgReceivedEvent = Rtl::TMethod<void(IIOPortCommand* msg)>;

// ---- Exceptions (severity warning, no user message, time of raising)

#define TN_IOPORT_EXCEPTION(Name, Parent)                                                                  \
    class Name : public Parent {                                                                           \
    public:                                                                                                \
        using inherited = Parent;                                                                          \
        using inherited::inherited;                                                                        \
        const char* ClassName() const override { return #Name; }                                          \
    }
// Derives straight from EInstException, so a catch of EIOPort does not see it.
TN_IOPORT_EXCEPTION(ECommandBuilder, EInstException);
TN_IOPORT_EXCEPTION(EIOPort, EInstException);
// Being an EIOPort, a failed creation is caught by code that handles port errors in general. A
// catch for this class must stand before one for EIOPort.
TN_IOPORT_EXCEPTION(EIOPortFactory, EIOPort);
TN_IOPORT_EXCEPTION(EIOPortExpired, EIOPort);
TN_IOPORT_EXCEPTION(EIOPortNotAccepted, EIOPort);
TN_IOPORT_EXCEPTION(EIOPortNotAcknowledged, EIOPort);
TN_IOPORT_EXCEPTION(EIOPortInBuffFull, EIOPort);
// The parent of the next two: catching this one also covers a port that is already open and an
// invalid port.
TN_IOPORT_EXCEPTION(EIOPortUnableToOpen, EIOPort);
TN_IOPORT_EXCEPTION(EIOPortAlreadyOpen, EIOPortUnableToOpen);
TN_IOPORT_EXCEPTION(EIOPortInvalidPort, EIOPortUnableToOpen);
// A sibling of EIOPortExpired, not a child: code that treats both as a timeout has to catch both,
// or EIOPort.
TN_IOPORT_EXCEPTION(EWaitHandlerTimeout, EIOPort);
#undef TN_IOPORT_EXCEPTION

// Raises E with the formatted message, the number and severity warning.
template <class E>
[[noreturn]] void RaisePortError(std::int32_t errorNo, const std::string& format,
                                 BaseRuntime::TNelkoFormatArgs args = {}) {
    // Without arguments the text skips formatting, so a percent sign in it stays as written. A
    // message that needs formatting must therefore pass at least one argument.
    if (args.size() == 0) throw E(format, errorNo, BaseRuntime::NelkoES_Warning);
    throw E(BaseRuntime::NelkoFmt, format, args, errorNo, BaseRuntime::NelkoES_Warning);
}

// EIOPort with the message as it stands, number 9000.
[[noreturn]] void RaiseError(const std::string& message);
// EIOPort with the message formatted with the arguments, number 9000.
[[noreturn]] void RaiseErrorFmt(const std::string& message, BaseRuntime::TNelkoFormatArgs args);
// A new array holding a copy of the bytes.
TIOCommandData MakeCommandArray(std::initializer_list<std::uint8_t> bytes);
// The result is never null: an empty vector gives a pointer to an empty array. Later changes to
// the source do not reach the copy.
TIOCommandData MakeCommandArray(const std::vector<std::uint8_t>& bytes);

// ---- Interfaces

struct IIOPortCommand : Rtl::IInterface {
    // The identifier is what an object is asked by when code queries it for an interface, so it
    // must be unique and stay unchanged while implementations and callers rely on it.
    TN_INTERFACE(IIOPortCommand, "{CAD38675-5C32-411D-812F-C92F45C77954}");
    virtual void Add(std::uint8_t value) = 0;
    virtual void Add(std::initializer_list<std::uint8_t> values) = 0;
    // The string's length counts, so zero bytes can be part of the data. A plain literal is cut at
    // its first zero byte while it becomes a string: one with the bytes 2, 0, 65 adds only the 2.
    // Use the list overload for such data.
    virtual void Add(const std::string& value) = 0;
    virtual void Add(const TIOCommandData& value) = 0;
    // The untyped pointer says nothing of its size, so count is in bytes and must not exceed what
    // data points to.
    virtual void Add(const void* data, int count) = 0;
    virtual void CalcCommandData() = 0;
    virtual void Clear() = 0;
    virtual void ClearDirty() = 0;
    virtual void ClearRawDataModified() = 0;
    virtual std::uint8_t GetAsCommandAtom() = 0;
    virtual std::string GetAsHexString() = 0;
    virtual std::string GetAsString() = 0;
    virtual TIOCommandCalcType GetCalcType() = 0;
    virtual bool GetCalculated() = 0;
    // The array is shared and not const, so writing through the result alters the command in
    // place, past SetCommandData. Take a copy with MakeCommandArray when the command must stay as
    // it is.
    virtual TIOCommandData GetCommandData() = 0;
    // Carries no length; pair it with GetDataSize. Fetch it again after changing the command,
    // since an array may move its bytes when it grows.
    virtual std::uint8_t* GetData() = 0;
    virtual int GetDataSize() = 0;
    virtual bool GetIsDirty() = 0;
    virtual bool GetRawDataModified() = 0;
    virtual int GetRawDataSize() = 0;
    // Has no setter, unlike the timestamp: the tick count is changed through UpdateTickCount.
    virtual std::int64_t GetTickCount() = 0;
    virtual double GetTimestamp() = 0;
    virtual void LogPortTransfer(IIOPort* port) = 0;
    virtual void Refresh() = 0;
    virtual void SetAsCommandAtom(std::uint8_t value) = 0;
    virtual void SetAsHexString(const std::string& value) = 0;
    virtual void SetAsString(const std::string& value) = 0;
    virtual void SetCalcType(TIOCommandCalcType value) = 0;
    virtual void SetCalculated(bool value) = 0;
    virtual void SetCommandData(const TIOCommandData& value) = 0;
    virtual void SetDataSize(int value) = 0;
    virtual void SetTimestamp(double value) = 0;
    virtual void UpdateTickCount() = 0;
};

struct IIOCommandBuilder : Rtl::IInterface {
    TN_INTERFACE(IIOCommandBuilder, "{F8F2D86D-1C0F-48D4-975A-5D9CB7ECD067}");
    // Results come back as Intf, which holds a reference for the caller. Parameters are plain
    // pointers that hold none, so a caller keeps its own reference at least for the length of the
    // call.
    virtual Rtl::Intf<IIOPortCommand> CreateCommand() = 0;
    // The class passed here serves for this call, while the overload above has only the builder's
    // own setting to go by.
    virtual Rtl::Intf<IIOPortCommand> CreateCommand(Rtl::TClass aClass) = 0;
    virtual Rtl::TClass GetCommandClass() = 0;
    virtual void SetCommandClass(Rtl::TClass value) = 0;
};

struct IIOPortStrategy : Rtl::IInterface {
    TN_INTERFACE(IIOPortStrategy, "{D4648A45-2A12-46B9-8899-9DAE77561C00}");
    virtual int GetTimeout() = 0;
    virtual void SetTimeout(int value) = 0;
};

// Not related by inheritance to the strategy interfaces: whoever runs a strategy has to ask the
// object for this interface, and the object has to answer both.
struct IIOPortStategyExecuter : Rtl::IInterface {
    TN_INTERFACE(IIOPortStategyExecuter, "{E7C95052-9B1F-471B-9500-22ED32A7EB17}");
    virtual void Execute(IIOPort* port, IIOPortCommand* command) = 0;
    virtual bool GetPeek() = 0;
    // Execute has no parameter for peeking, so the flag must be set before the call.
    virtual void SetPeek(bool value) = 0;
};

// The virtual base gives a class that joins a base implementation with a more special interface a
// single IIOPortStrategy part. With plain inheritance the conversion to it would be ambiguous. A
// virtual base cannot be cast back down with static_cast; query for the interface instead.
struct IIOPortWriteStrategy : virtual IIOPortStrategy {
    TN_INTERFACE(IIOPortWriteStrategy, "{8E856682-A2BD-4E08-B6E3-8518EE1353EA}");
    virtual int GetWait() = 0;
    virtual void SetWait(int value) = 0;
};

// Adds no operation. The type alone keeps a write strategy from being passed to a port's Read or
// Peek at compile time.
struct IIOPortReadStrategy : virtual IIOPortStrategy {
    TN_INTERFACE(IIOPortReadStrategy, "{681CDB02-0956-4BA3-AC17-D89313B9B0B8}");
};

struct IExpectedReturnStrategy : virtual IIOPortWriteStrategy {
    TN_INTERFACE(IExpectedReturnStrategy, "{4AA5195E-56CE-45A2-AE81-7DA16C1DF242}");
    virtual std::string GetExpected() = 0;
    virtual bool GetIgnoreTimeOuts() = 0;
    // The returned value and the timeout state have getters only and live in the strategy object.
    // Read them after the write and before the same object serves another one.
    virtual std::string GetReturnedValue() = 0;
    virtual bool GetTimedOut() = 0;
    virtual void SetExpected(const std::string& value) = 0;
    virtual void SetIgnoreTimeOuts(bool value) = 0;
};

struct IUntilCharStrategy : virtual IIOPortWriteStrategy {
    TN_INTERFACE(IUntilCharStrategy, "{6123A371-1F9C-4268-8A87-1BB263543168}");
    // The set travels by value, so changing the result changes nothing in the strategy. To widen
    // {13} to {10, 13}, fetch the set, Include(10) and hand it back through SetAcceptedBytes.
    virtual TByteSet GetAcceptedBytes() = 0;
    virtual bool GetAcceptTimeouts() = 0;
    // A second limit beside the inherited GetTimeout; a caller that tunes timing has both to
    // consider.
    virtual int GetReadTimeout() = 0;
    // Each value from 0 to 255 is a possible byte, so none is free to mean that nothing came. Ask
    // GetTimedOut for that.
    virtual std::uint8_t GetReturnByte() = 0;
    virtual bool GetTimedOut() = 0;
    virtual int GetWriteAttempts() = 0;
    virtual void SetAcceptedBytes(const TByteSet& value) = 0;
    virtual void SetAcceptTimeouts(bool value) = 0;
    virtual void SetReadTimeout(int value) = 0;
    virtual void SetReturnByte(std::uint8_t value) = 0;
    virtual void SetWriteAttempts(int value) = 0;
};

struct IUntilACKStrategy : virtual IUntilCharStrategy {
    TN_INTERFACE(IUntilACKStrategy, "{5FBAC5F1-C567-404A-8A63-2A2639B9EDB3}");
    // Stands beside the inherited count of write attempts, so a caller limiting repetition has two
    // settings to look at.
    virtual int GetRetries() = 0;
    virtual void SetRetries(int value) = 0;
};

struct IFixedSizeReadStrategy : virtual IIOPortReadStrategy {
    TN_INTERFACE(IFixedSizeReadStrategy, "{3D21A332-71AB-410F-8951-051992641482}");
    // The one setting this strategy adds. A caller holding the general read strategy from
    // CreateReadStrategy must query for this interface to reach it.
    virtual int GetLength() = 0;
    virtual void SetLength(int value) = 0;
};

struct IStartEndReadStrategy : virtual IIOPortReadStrategy {
    TN_INTERFACE(IStartEndReadStrategy, "{3953DC08-3CDB-491C-A0BA-0321F7FD7F76}");
    virtual std::string GetEndString() = 0;
    virtual std::string GetStartString() = 0;
    virtual void SetEndString(const std::string& value) = 0;
    virtual void SetStartString(const std::string& value) = 0;
};

// The receiving side of a port. A port is given handlers through InstallMessageHandler, and each
// handler can be asked which port it has.
struct IIOPortMessageHandler : Rtl::IInterface {
    TN_INTERFACE(IIOPortMessageHandler, "{61E6CCC5-2D54-4B11-A6A7-5115F60C5D56}");
    virtual bool CanHandleData(const void* data, int count) = 0;
    // The factory sets this to the name given to CreateMessageHandler, in the caller's spelling.
    // Compare it without regard to case, as the factory does with its own names.
    virtual std::string GetHandlerType() = 0;
    virtual bool GetInstallAtEnd() = 0;
    virtual Rtl::Intf<IIOPort> GetIOPort() = 0;
    // The bytes go to a callback instead of being returned. The receiver gets a plain pointer and
    // a count, so it must copy whatever it keeps beyond the call.
    virtual void GetRolledbackData(TRollbackMethod receiver) = 0;
    virtual bool GetTerminated() = 0;
    // Returns nothing: done, used and rollback carry the answer back through references, so an
    // implementation has to leave each with a meaningful value on every path.
    virtual void ProcessData(const void* data, int count, bool& done, int& used, bool& rollback) = 0;
    virtual void SetHandlerType(const std::string& value) = 0;
    // InstallMessageHandler has no parameter for the position, so this has to be set before
    // installing.
    virtual void SetInstallAtEnd(bool value) = 0;
    virtual void SetIOPort(IIOPort* value) = 0;
};

struct IWaitMessageHandler : virtual IIOPortMessageHandler {
    TN_INTERFACE(IWaitMessageHandler, "{0CD14CD3-B80D-4BA8-90C7-200BBFE73779}");
    virtual bool GetFoundTarget() = 0;
    virtual TOnFoundTargetEvent GetOnFoundTarget() = 0;
    virtual void SetOnFoundTarget(TOnFoundTargetEvent value) = 0;
    // Has no way to return that the time ran out, other than an exception or the state behind
    // GetFoundTarget. The overload below reports it in timedOut, for callers to whom a timeout is
    // an ordinary outcome.
    virtual void WaitFor(int timeout) = 0;
    virtual void WaitFor(int timeout, bool& timedOut) = 0;
};

struct ICharMessageHandler : virtual IWaitMessageHandler {
    TN_INTERFACE(ICharMessageHandler, "{5D520F2C-22F4-4BB1-AF9C-02490EF87975}");
    virtual TByteSet GetAcceptedBytes() = 0;
    virtual void SetAcceptedBytes(const TByteSet& value) = 0;
    virtual std::uint8_t GetReturnByte() = 0;
    virtual void SetReturnByte(std::uint8_t value) = 0;
    // An empty set contains no byte and so cannot stand for all of them; this separate flag says
    // that.
    virtual bool GetHandleAnyData() = 0;
    virtual void SetHandleAnyData(bool value) = 0;
};

struct IWaitForStringHandler : virtual IWaitMessageHandler {
    TN_INTERFACE(IWaitForStringHandler, "{D43EEFDC-414D-4446-AA5E-5E4A55AC2873}");
    virtual std::string GetTarget() = 0;
    virtual void SetTarget(const std::string& value) = 0;
    // Kept apart from the target and without a setter: it is the handler's result, not part of its
    // setup.
    virtual std::string GetResultString() = 0;
};

struct IIOErrorEntry : Rtl::IInterface {
    TN_INTERFACE(IIOErrorEntry, "{E654D05B-BB41-4073-96CF-57641881B9A3}");
    // Names and values are both text, so numbers have to be converted by the caller on the way in
    // and out.
    virtual std::string GetVars(const std::string& name) = 0;
    virtual void SetVars(const std::string& name, const std::string& value) = 0;
};

// The error log: the platform's interface list operations, then its own.
struct IIOErrorLog : Rtl::IInterface {
    TN_INTERFACE(IIOErrorLog, "{462E24DD-1A3B-42FD-AB7F-D770FE6F37A3}");
    // Items come back as plain IInterface; query the result for IIOErrorEntry before using its
    // variables.
    virtual Rtl::Intf<IInterface> Get(int index) = 0;
    virtual int GetCapacity() = 0;
    virtual int GetCount() = 0;
    virtual void Put(int index, IInterface* item) = 0;
    virtual void SetCapacity(int value) = 0;
    virtual void SetCount(int value) = 0;
    virtual void Clear() = 0;
    // Later items move down by one: after deleting index 1 of four, the former 2 and 3 are 1 and
    // 2. A loop that deletes should run from the last index to the first.
    virtual void Delete(int index) = 0;
    virtual void Exchange(int index1, int index2) = 0;
    virtual Rtl::Intf<IInterface> First() = 0;
    virtual int IndexOf(IInterface* item) = 0;
    virtual int Add(IInterface* item) = 0;
    virtual void Insert(int index, IInterface* item) = 0;
    virtual Rtl::Intf<IInterface> Last() = 0;
    virtual int Remove(IInterface* item) = 0;
    // Hold the lock around work that takes several calls. If GetCount gives 5 and another thread
    // then deletes an item, Get(4) is past the end. Each Lock needs its Unlock on every way out,
    // exceptions included.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Returns the new entry already typed, so the caller can fill it through SetVars without a
    // query.
    virtual Rtl::Intf<IIOErrorEntry> AddEntry() = 0;
    virtual TIOPortErrorEvent GetOnChange() = 0;
    virtual void SetOnChange(TIOPortErrorEvent value) = 0;
};

struct IIOPort : Rtl::IInterface {
    TN_INTERFACE(IIOPort, "{E913A690-79E7-4FE9-A36F-671196EF6B26}");
    virtual void Close() = 0;
    // The result has the general type. Settings such as a length or start and end strings need a
    // query for the special interface before the strategy is used.
    virtual Rtl::Intf<IIOPortReadStrategy> CreateReadStrategy(const std::string& name, int timeout) = 0;
    virtual Rtl::Intf<IIOPortWriteStrategy> CreateWriteStrategy(const std::string& name, int timeout) = 0;
    virtual Rtl::Intf<IIOPortMessageHandler> FindMsgHandlerByType(const std::string& handlerType) = 0;
    virtual TIOPortEvent GetBeforeOpen() = 0;
    virtual int GetDefaultTimeout() = 0;
    virtual Rtl::Intf<IIOErrorLog> GetErrorLog() = 0;
    virtual bool GetIsOpen() = 0;
    virtual int GetMessageHandlerCount() = 0;
    virtual Rtl::Intf<IIOPortMessageHandler> GetMessageHandlers(int index) = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetPortType() = 0;
    // The returned reference lets a caller keep the handler for the matching
    // UninstallMessageHandler call.
    virtual Rtl::Intf<IIOPortMessageHandler> InstallMessageHandler(IIOPortMessageHandler* handler) = 0;
    virtual void Open() = 0;
    virtual void Peek(IIOPortCommand* command, IIOPortReadStrategy* strategy) = 0;
    // Takes a command the caller supplies, whereas the overload below returns one. Peek has the
    // same parameters, so the two calls differ in name only and are easily swapped.
    virtual void Read(IIOPortCommand* command, IIOPortReadStrategy* strategy) = 0;
    virtual Rtl::Intf<IIOPortCommand> Read(IIOPortReadStrategy* strategy) = 0;
    // There is one event, not a list: setting it replaces the previous one. Read GetBeforeOpen
    // first if the earlier receiver must still be called.
    virtual void SetBeforeOpen(TIOPortEvent value) = 0;
    virtual void SetDefaultTimeout(int value) = 0;
    virtual void SetName(const std::string& value) = 0;
    // Called by the factory right after creation, before the caller sees the port.
    virtual void SetPortType(const std::string& value) = 0;
    virtual void UninstallMessageHandler(IIOPortMessageHandler* handler) = 0;
    virtual void Write(IIOPortCommand* command, IIOPortWriteStrategy* strategy) = 0;
    // This and the next two take raw content instead of a command and return the command that
    // stands for it, which the caller may ignore.
    virtual Rtl::Intf<IIOPortCommand> Write(std::initializer_list<std::uint8_t> bytes,
                                            IIOPortWriteStrategy* strategy) = 0;
    virtual Rtl::Intf<IIOPortCommand> Write(const std::string& text, IIOPortWriteStrategy* strategy) = 0;
    // A larger integer variable is silently narrowed to a byte: 300 becomes 300 - 256 = 44.
    virtual Rtl::Intf<IIOPortCommand> Write(std::uint8_t value, IIOPortWriteStrategy* strategy) = 0;
};

// ---- The factory

// A registry of names and class references: unsorted, names compared without regard to ASCII case, the
// earliest entry of a name wins.
class TNamedClassList {
public:
    // Checks neither for a name already present nor for a null class; the entry is simply added at
    // the end.
    void Register(const std::string& name, Rtl::TClass cls);
    void Unregister(const std::string& name);
    // Null means the name is unknown. The factory turns that into an exception, so other users of
    // the list have to test for it themselves.
    Rtl::TClass Find(const std::string& name) const;
    // Counts entries, not distinct names: "A" and "a" make two.
    int Count() const { return int(FItems.size()); }

private:
    // The order of the entries decides which duplicate wins, so they must not be sorted or removed
    // by swapping with the last.
    std::vector<std::pair<std::string, Rtl::TClass>> FItems;
};
using TIOPortTypeList = TNamedClassList;
using TMsgHandlerTypeList = TNamedClassList;

// Ports and handlers have separate lists, so one name can serve in both without a clash. The
// factory keeps no reference to what it creates; the returned reference is the caller's.
class TIOPortFactory {
public:
    TIOPortFactory();
    ~TIOPortFactory();
    // The destructor deletes both lists through plain pointers, so a copy would delete them a
    // second time.
    TIOPortFactory(const TIOPortFactory&) = delete;
    TIOPortFactory& operator=(const TIOPortFactory&) = delete;

    // The class is not checked here. One whose objects do not answer IIOPort fails only when
    // CreateIOPort is called.
    void RegisterIOPort(const std::string& name, Rtl::TClass cls);
    void UnregisterIOPort(const std::string& name);
    void RegisterMessageHandler(const std::string& name, Rtl::TClass cls);
    void UnregisterMessageHandler(const std::string& name);
    // EIOPortFactory 9006/9005 (ports), 9008/9007 (handlers).
    Rtl::Intf<IIOPort> CreateIOPort(const std::string& name);
    Rtl::Intf<IIOPortMessageHandler> CreateMessageHandler(const std::string& name);

private:
    // Both lists are owned: made in the constructor and deleted in the destructor. They are never
    // null in between.
    TIOPortTypeList* FPortTypes;
    TMsgHandlerTypeList* FHandlerTypes;
};

// The one factory of the process; made when the library loads, freed when it unloads.
extern TIOPortFactory* IOPortFactory;

} // namespace DeviceModel
