#pragma once
// A reference-counted object whose owner may take over its end of life: when the last reference goes, the
// owner hears of it first (and may keep the object, for example in a pool, by taking a new reference), and
// the object destroys itself only when asked to and still unreferenced afterwards.

#include "platform/rtl/Method.h"
#include "platform/rtl/Object.h"

#include <atomic>
#include <cstdint>

namespace Vantor4 {

// Raised when the count of a child falls to 0; the sender is the child.
using TtcChildReleaseEvent = Rtl::TMethod<void(Rtl::TObject* sender)>;

class TtcInterfacedChild : public Rtl::TObject, public Rtl::IInterface {
    TN_CLASS(TtcInterfacedChild, Rtl::TObject)
public:
    TtcInterfacedChild() = default;

    // Answers from the class's interface tables; E_NOINTERFACE otherwise.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override;
    // At 0 or below: OnRelease first (also when it fails, the object is then freed when FreeOnRelease is set
    // and the count is still 0, and the failure propagates), then the object is freed when FreeOnRelease is
    // set and nobody took a new reference. Returns the new count.
    std::int32_t _Release() override;

    std::int32_t RefCount() const { return FRefCount.load(); }

    bool FreeOnRelease = false;
    TtcChildReleaseEvent OnRelease;

private:
    std::atomic<std::int32_t> FRefCount{0};
};

} // namespace Vantor4
