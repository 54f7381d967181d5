#pragma once
// The framework's facade as its package registers it, for the tests of the service packages: it keeps every
// trace entry, alarm and error that reaches it, one line each:
//   "app|<text>|<source>|<level>", "instr|<text>|<source>|<level>",
//   "alarm|<number>|<actions>|<source>|<parameter count>|<text>", "error|..." (the same fields),
// where <actions> is the action set's byte in decimal. Settings sections set through it are kept while the scope
// lives. Register it for a test with a TFacadeScope; the framework's
// own facade, when a suite links it, steps aside while the scope lives.

#include "platform/rtl/Object.h"

#include <string>
#include <vector>

namespace ServiceTestKit {

class TFacadeScope {
public:
    TFacadeScope(); // registers "TApplicationFrameworkService" and clears what an earlier scope kept
    ~TFacadeScope();
    TFacadeScope(const TFacadeScope&) = delete;
    TFacadeScope& operator=(const TFacadeScope&) = delete;
    // Every line kept so far, and those that begin with a prefix.
    std::vector<std::string> Lines() const;
    std::vector<std::string> Lines(const std::string& prefix) const;
    void Clear();

private:
    // Declared before the registrar: set aside before the probe comes, back after it went.
    struct TRealAside {
        TRealAside();
        ~TRealAside();
        Rtl::TClass Real = nullptr;
    } FAside;
    Rtl::TClassRegistrar FRegistrar;
};

} // namespace ServiceTestKit
