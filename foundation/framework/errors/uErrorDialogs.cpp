#include "foundation/framework/errors/uErrorDialogs.h"

#include <atomic>
#include <cstdio>

namespace BaseRuntime::ErrorDialogs {

namespace {
std::atomic<TErrorDialogHost*> g_host{nullptr};

const char* IconWord(TErrorDialogIcon icon) {
    switch (icon) {
    case TErrorDialogIcon::Information:
        return "information";
    case TErrorDialogIcon::Warning:
        return "warning";
    case TErrorDialogIcon::Error:
        return "error";
    }
    return "";
}
} // namespace

int THeadlessErrorDialogHost::ShowErrorDialog(const std::string& caption, const std::string& text,
                                              TErrorDialogIcon icon, TErrorDialogButtons buttons, bool beep) {
    const int answer = DefaultAnswer(buttons);
    std::string line = "[" + caption + ", " + IconWord(icon) + (beep ? ", beep" : "") + "] " + text + " -> " +
                       (answer == idYes ? "Yes" : "OK");
    if (FLog)
        FLog(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
    return answer;
}

TErrorDialogHost& ErrorDialogHost() {
    static THeadlessErrorDialogHost headless;
    TErrorDialogHost* host = g_host.load();
    return host ? *host : headless;
}

TErrorDialogHost* SetErrorDialogHost(TErrorDialogHost* host) { return g_host.exchange(host); }

} // namespace BaseRuntime::ErrorDialogs
