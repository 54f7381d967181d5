#pragma once
// The plate instrument's access interface: the raw transmissions on the controller's channels, for what the
// command workbench's exe-run commands do not cover.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VktDeviceAccess {

TN_DECLARE_EXCEPTION(EDataChannelError, Rtl::Exception);

// The result of a data-channel file transfer.
enum class TDataChannelFileResp {
    dcfNotDef, dcfDone, dcfModified, dcfEqual, dcfLocked, dcfFormatErr, dcfMemoryFull, dcfFatalErr
};

using TOnDestroyed = std::function<void()>;

struct IVktDeviceAccess : Rtl::IInterface {
    TN_INTERFACE(IVktDeviceAccess, "{5F1D12B4-75A3-4D0D-9CFD-3D7B24C36BB9}");
    virtual void TransmitControlMessage(std::uint32_t msgNr, const std::string& text, std::string& reply,
                                        std::int32_t timeout) = 0;
    virtual void SendControlMessage(std::uint32_t msgNr, const std::string& text) = 0;
    virtual void TransmitDataMessage(std::uint32_t msgNr, const std::string& text, std::string& reply,
                                     std::int32_t timeout) = 0;
    virtual void TransmitResourceMessage(std::uint32_t msgNr, const std::string& text, std::string& reply,
                                         std::int32_t timeout) = 0;
    virtual void TransmitExeRunMessage(std::uint32_t msgNr, const std::string& text, std::string& reply,
                                       std::int32_t timeout) = 0;
    virtual std::int32_t SendExeRunMessage(std::uint32_t msgNr, const std::string& text) = 0;

protected:
    ~IVktDeviceAccess() = default;
};

} // namespace VktDeviceAccess
