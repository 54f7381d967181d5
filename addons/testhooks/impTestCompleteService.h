#pragma once
// The service that makes the framework load a test-hook package for the application's base classes
// ("TestComplete"). It has no behaviour of its own: the package is what counts.

#include "foundation/framework/services/uService.h"

namespace TestHooks {

class TTestCompleteService : public BaseRuntime::TService {
    TN_CLASS(TTestCompleteService, BaseRuntime::TService)
public:
    TTestCompleteService() = default;
};

} // namespace TestHooks
