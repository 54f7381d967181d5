#pragma once
// The controller-access units are built twice from these same sources: into the operation software's package
// (libVKTModel.so, namespace VKTModel) and into the service software's own package (libControllerAccess.so,
// namespace ControllerAccess, compile definition TN_IA_SERVICE_BUILD). Each difference between the two builds
// is one flag of TIaBuildPolicy, read with `if constexpr`; those that change a declaration (an operation only
// one build has, a connect that raises instead of returning a text) test TN_IA_SERVICE_BUILD beside it. The namespaces differ so that
// a program holding both packages (a benchmark of both builds) keeps the two apart.

#if defined(TN_IA_SERVICE_BUILD)
#define TN_IA_NAMESPACE ControllerAccess
#else
#define TN_IA_NAMESPACE VKTModel
#endif

namespace TN_IA_NAMESPACE {

struct TIaBuildPolicy {
#if defined(TN_IA_SERVICE_BUILD)
    static constexpr bool Service = true;
#else
    static constexpr bool Service = false;
#endif
    // Public transmissions let socket errors through; the operation build turns them into ENoConnection.
    static constexpr bool SocketErrorsThrough = Service;
    // An unreachable instrument (WinSock 10065) ends the connection attempts; the operation build retries.
    static constexpr bool RetryUnreachable = !Service;
    // The online check's reply time-out in seconds.
    static constexpr int OnlineCheckTimeout = Service ? 4 : 8;
    // A reply that arrives while a timed-out exe-run wait ends stays for a second RecvExeRunMessage.
    static constexpr bool KeepLateExeRunReply = Service;
    // The boot system and support channel fetch the shared library wrapper at every call (wrappers can be
    // released); the operation build keeps the wrapper fetched when it was created.
    static constexpr bool WrapperPerCall = Service;
    // The programming description file's reader hands values out as written after "=" (the loader trims what it
    // needs trimmed); the operation build's reader trims every value.
    static constexpr bool IniValuesAsWritten = Service;
};

} // namespace TN_IA_NAMESPACE
