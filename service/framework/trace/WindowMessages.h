#pragma once
// Registered window messages and window handles between the processes of one user: a message bus.
//
// A receiver (`TBusWindow`) is a datagram socket named by its 32-bit handle in a 0700 folder under
// $XDG_RUNTIME_DIR; a message posted to the handle is read by the receiver's own thread and posted onto the
// process's main loop, where the window's HandleMessage runs. A handle whose socket no longer answers is no
// longer a window. Registered message numbers are a stable hash of the name into 0xC000..0xFFFF, so every
// process computes the same number for the same name.

#include "platform/core/MessageTarget.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace TraceKit {

using THwnd = std::uint32_t;

std::uint32_t RegisterWindowMessage(std::string_view name);

// The bus folder: $XDG_RUNTIME_DIR/tn-winbus, else a folder of the user's in the temporary folder; tests move
// it (empty goes back to the default).
std::string BusFolder();
void SetBusFolder(const std::string& folder);

// Whether a receiver listens under the handle (0 never is one).
bool IsWindow(THwnd handle);
// Sends without waiting; false when no receiver takes it.
bool PostBusMessage(THwnd handle, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

class TBusWindow : public Core::TMessageTarget {
public:
    TBusWindow();
    ~TBusWindow() override;
    // The handle other processes post to.
    THwnd BusHandle() const { return FBusHandle; }

private:
    void Receive();
    THwnd FBusHandle = 0;
    int FSocket = -1;
    int FStop[2] = {-1, -1};
    std::string FPath;
    std::thread FReader;
};

} // namespace TraceKit
