#pragma once
// Helpers of the tests that run the framework's own controller: private folders, the debug output and the boxes
// of the error handler recorded, and the controller of the process.

#include "foundation/framework/controller/uController.h"
#include "foundation/framework/errors/uErrorDialogs.h"
#include "platform/core/DebugOutput.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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
class TDebugLines {
public:
    TDebugLines() : FOld(Core::SetDebugOutputHandler([this](std::string_view l) { Lines.emplace_back(l); })) {}
    ~TDebugLines() { Core::SetDebugOutputHandler(FOld); }
    bool Wrote(const std::string& line) const { return std::find(Lines.begin(), Lines.end(), line) != Lines.end(); }
    // The lines that are in the list, in the order they were written.
    std::vector<std::string> Of(std::initializer_list<std::string> wanted) const {
        std::vector<std::string> out;
        for (const std::string& l : Lines)
            if (std::find(wanted.begin(), wanted.end(), l) != wanted.end()) out.push_back(l);
        return out;
    }
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : Lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    std::vector<std::string> Lines;

private:
    Core::TDebugOutputHandler FOld;
};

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
