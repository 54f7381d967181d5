#pragma once
// The service that makes the framework load a test-hook package for the user-interface classes
// ("TestCompleteBaseViews"). It has no behaviour of its own: the package is what counts.

#include "foundation/framework/services/uService.h"

namespace TestHooks {

class TTestCompleteBaseViewsService : public BaseRuntime::TService {
    TN_CLASS(TTestCompleteBaseViewsService, BaseRuntime::TService)
public:
    TTestCompleteBaseViewsService() = default;
};

} // namespace TestHooks
