#pragma once
// Helpers of the tests that run the framework's own controller: private folders, the debug output and the boxes
// of the error handler recorded, and the controller of the process.

#include "foundation/framework/controller/uController.h"
#include "foundation/framework/errors/uErrorDialogs.h"
#include "platform/testsupport/TraceCapture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace FrameworkTesting {

// A private folder under the system's temporary folder, removed with everything in it at the end.
class TTempFolder {
public:
    TTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fwtest-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        FPath = pattern;
    }
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    std::string File(const std::string& name) const { return (FPath / name).string(); }
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// Makes a folder the current one for a while.
class TCurrentFolder {
public:
    explicit TCurrentFolder(const std::filesystem::path& folder) : FOld(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~TCurrentFolder() {
        std::error_code ec;
        std::filesystem::current_path(FOld, ec);
    }

private:
    std::filesystem::path FOld;
};

// Collects the debug output while it lives.
using TDebugLines = TnTest::TTraceCapture;

// Records the error handler's boxes and answers as told.
class TRecordingDialogs : public BaseRuntime::ErrorDialogs::TErrorDialogHost {
public:
    struct TBox {
        std::string Caption, Text;
        BaseRuntime::ErrorDialogs::TErrorDialogIcon Icon;
        BaseRuntime::ErrorDialogs::TErrorDialogButtons Buttons;
        bool Beep;
    };
    TRecordingDialogs() : FRegistration(this) {}
    int ShowErrorDialog(const std::string& caption, const std::string& text,
                        BaseRuntime::ErrorDialogs::TErrorDialogIcon icon,
                        BaseRuntime::ErrorDialogs::TErrorDialogButtons buttons, bool beep) override {
        Boxes.push_back({caption, text, icon, buttons, beep});
        return buttons == BaseRuntime::ErrorDialogs::TErrorDialogButtons::YesNo ? YesNoAnswer
                                                                               : BaseRuntime::ErrorDialogs::idOk;
    }
    std::vector<TBox> Boxes;
    int YesNoAnswer = BaseRuntime::ErrorDialogs::idYes;

private:
    BaseRuntime::ErrorDialogs::TErrorDialogHostRegistration FRegistration;
};

// The framework's controller of this process.
inline BaseRuntime::TNelkoController& Controller() {
    auto* controller = dynamic_cast<BaseRuntime::TNelkoController*>(
        Rtl::Supports<BaseRuntime::INelkoIntfRoot>(BaseRuntime::Nelko())->AsObject());
    if (!controller) throw std::runtime_error("the controller of this process is not the framework's");
    return *controller;
}

} // namespace FrameworkTesting
