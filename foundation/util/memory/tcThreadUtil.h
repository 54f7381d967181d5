#pragma once
// A Boolean or an integer guarded by a multi-reader, exclusive-writer lock of its own, remembering whether a
// value has been set since it was created or cleared. Every operation takes the lock itself when asked to
// (aLock) or trusts the caller to hold it, so that several operations can be combined under one lock.

#include "platform/rtl/Classes.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Core {
class TMultiReadExclusiveWriteSynchronizer;
}

namespace BaseRuntime {

// The platform's reader/writer lock as an interface.
struct IReadWriteSync : Rtl::IInterface {
    TN_INTERFACE(IReadWriteSync, "{74706CB0-B06E-4C00-B150-26AE49BDFA12}");
    virtual void BeginRead() = 0;
    virtual void EndRead() = 0;
    // True when no other writer got in between asking and getting the lock.
    virtual bool BeginWrite() = 0;
    virtual void EndWrite() = 0;
};

struct ItcCustomThreadedValue : IReadWriteSync {
    TN_INTERFACE(ItcCustomThreadedValue, "{781472C5-8D3B-4618-980B-9A13B5B09BAD}");
    // Not assigned any more; the value stays.
    virtual void Clear(bool aLock) = 0;
    // BeginWrite and EndWrite.
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;
    // Read without the lock.
    virtual bool GetAssigned() = 0;
};

struct ItcThreadedBoolean : ItcCustomThreadedValue {
    TN_INTERFACE(ItcThreadedBoolean, "{FB54F127-995E-452C-8FDA-D92047DB5285}");
    virtual void SetValue(bool aValue, bool aLock) = 0;
    virtual bool GetValue(bool aLock) = 0;
};

struct ItcThreadedInteger : ItcCustomThreadedValue {
    TN_INTERFACE(ItcThreadedInteger, "{1F743592-D5F1-41D8-82FE-6A97E8284F85}");
    // Change the value without making it assigned; 32-bit wrap-around.
    virtual void Decrement(std::int32_t aBy, bool aLock) = 0;
    virtual void Increment(std::int32_t aBy, bool aLock) = 0;
    virtual void SetValue(std::int32_t aValue, bool aLock) = 0;
    virtual std::int32_t GetValue(bool aLock) = 0;
};

class TtcCustomThreadedValue : public Rtl::TInterfacedObject {
    TN_CLASS(TtcCustomThreadedValue, Rtl::TInterfacedObject)
public:
    TtcCustomThreadedValue();
    ~TtcCustomThreadedValue() override;

    void BeginRead();
    void EndRead();
    bool BeginWrite();
    void EndWrite();
    void ClearAssigned(bool aLock);
    bool GetAssignedFlag() const { return FAssigned.load(); }

protected:
    // Runs the change under the writing side when asked to, releasing it also when the change raises.
    template <class F>
    auto Write(bool aLock, F&& change) {
        if (!aLock) return change();
        BeginWrite();
        struct TRelease {
            TtcCustomThreadedValue* Self;
            ~TRelease() { Self->EndWrite(); }
        } release{this};
        return change();
    }
    template <class F>
    auto Read(bool aLock, F&& read) {
        if (!aLock) return read();
        BeginRead();
        struct TRelease {
            TtcCustomThreadedValue* Self;
            ~TRelease() { Self->EndRead(); }
        } release{this};
        return read();
    }

    std::atomic<bool> FAssigned{false};

private:
    std::unique_ptr<Core::TMultiReadExclusiveWriteSynchronizer> FSync;
};

class TtcThreadedBoolean : public TtcCustomThreadedValue, public ItcThreadedBoolean {
    TN_CLASS(TtcThreadedBoolean, TtcCustomThreadedValue, ItcThreadedBoolean, ItcCustomThreadedValue, IReadWriteSync)
    TN_FORWARD_IINTERFACE(TtcCustomThreadedValue)
public:
    explicit TtcThreadedBoolean(bool value = false) : FValue(value) {}

    void BeginRead() override { TtcCustomThreadedValue::BeginRead(); }
    void EndRead() override { TtcCustomThreadedValue::EndRead(); }
    bool BeginWrite() override { return TtcCustomThreadedValue::BeginWrite(); }
    void EndWrite() override { TtcCustomThreadedValue::EndWrite(); }
    void Clear(bool aLock) override { ClearAssigned(aLock); }
    bool Lock() override { return BeginWrite(); }
    void Unlock() override { EndWrite(); }
    bool GetAssigned() override { return GetAssignedFlag(); }
    void SetValue(bool aValue, bool aLock) override;
    bool GetValue(bool aLock) override;

private:
    bool FValue;
};

class TtcThreadedInteger : public TtcCustomThreadedValue, public ItcThreadedInteger {
    TN_CLASS(TtcThreadedInteger, TtcCustomThreadedValue, ItcThreadedInteger, ItcCustomThreadedValue, IReadWriteSync)
    TN_FORWARD_IINTERFACE(TtcCustomThreadedValue)
public:
    explicit TtcThreadedInteger(std::int32_t value = 0) : FValue(value) {}

    void BeginRead() override { TtcCustomThreadedValue::BeginRead(); }
    void EndRead() override { TtcCustomThreadedValue::EndRead(); }
    bool BeginWrite() override { return TtcCustomThreadedValue::BeginWrite(); }
    void EndWrite() override { TtcCustomThreadedValue::EndWrite(); }
    void Clear(bool aLock) override { ClearAssigned(aLock); }
    bool Lock() override { return BeginWrite(); }
    void Unlock() override { EndWrite(); }
    bool GetAssigned() override { return GetAssignedFlag(); }
    void Decrement(std::int32_t aBy, bool aLock) override;
    void Increment(std::int32_t aBy, bool aLock) override;
    void SetValue(std::int32_t aValue, bool aLock) override;
    std::int32_t GetValue(bool aLock) override;

private:
    std::int32_t FValue;
};

// Assigned is False after every factory call, whatever the initial value.
struct CotcThreadedBoolean {
    static Rtl::Intf<ItcThreadedBoolean> CreateInstance();
    static Rtl::Intf<ItcThreadedBoolean> CreateInstance(bool aValue);
};

struct CotcThreadedInteger {
    static Rtl::Intf<ItcThreadedInteger> CreateInstance();
    static Rtl::Intf<ItcThreadedInteger> CreateInstance(std::int32_t aValue);
};

} // namespace BaseRuntime
