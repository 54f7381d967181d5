#include "foundation/util/memory/tcThreadUtil.h"

#include "platform/core/ReadWriteLock.h"

namespace BaseRuntime {

TtcCustomThreadedValue::TtcCustomThreadedValue() : FSync(std::make_unique<Core::TMultiReadExclusiveWriteSynchronizer>()) {}

TtcCustomThreadedValue::~TtcCustomThreadedValue() = default;

void TtcCustomThreadedValue::BeginRead() { FSync->BeginRead(); }
void TtcCustomThreadedValue::EndRead() { FSync->EndRead(); }
bool TtcCustomThreadedValue::BeginWrite() { return FSync->BeginWrite(); }
void TtcCustomThreadedValue::EndWrite() { FSync->EndWrite(); }

void TtcCustomThreadedValue::ClearAssigned(bool aLock) {
    Write(aLock, [this] { FAssigned = false; });
}

void TtcThreadedBoolean::SetValue(bool aValue, bool aLock) {
    Write(aLock, [&] {
        FValue = aValue;
        FAssigned = true;
    });
}

bool TtcThreadedBoolean::GetValue(bool aLock) {
    return Read(aLock, [this] { return FValue; });
}

namespace {
// Integers wrap around as the platform's do when overflow checks are off.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
} // namespace

void TtcThreadedInteger::Decrement(std::int32_t aBy, bool aLock) {
    Write(aLock, [&] { FValue = Wrap(std::int64_t(FValue) - aBy); });
}

void TtcThreadedInteger::Increment(std::int32_t aBy, bool aLock) {
    Write(aLock, [&] { FValue = Wrap(std::int64_t(FValue) + aBy); });
}

void TtcThreadedInteger::SetValue(std::int32_t aValue, bool aLock) {
    Write(aLock, [&] {
        FValue = aValue;
        FAssigned = true;
    });
}

std::int32_t TtcThreadedInteger::GetValue(bool aLock) {
    return Read(aLock, [this] { return FValue; });
}

Rtl::Intf<ItcThreadedBoolean> CotcThreadedBoolean::CreateInstance() { return CreateInstance(false); }

Rtl::Intf<ItcThreadedBoolean> CotcThreadedBoolean::CreateInstance(bool aValue) {
    return Rtl::Intf<ItcThreadedBoolean>(Rtl::New<TtcThreadedBoolean>(aValue));
}

Rtl::Intf<ItcThreadedInteger> CotcThreadedInteger::CreateInstance() { return CreateInstance(0); }

Rtl::Intf<ItcThreadedInteger> CotcThreadedInteger::CreateInstance(std::int32_t aValue) {
    return Rtl::Intf<ItcThreadedInteger>(Rtl::New<TtcThreadedInteger>(aValue));
}

} // namespace BaseRuntime
