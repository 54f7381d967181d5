#pragma once
// The services that make the framework load a test-hook package: "TestComplete" for the application's base
// classes, "TestCompleteBaseViews" for the user-interface classes. They have no behaviour of their own: the
// package is what counts.

#include "foundation/framework/services/uService.h"

namespace TestHooks {

class TTestCompleteService : public BaseRuntime::TService {
    TN_CLASS(TTestCompleteService, BaseRuntime::TService)
public:
    TTestCompleteService() = default;
};

class TTestCompleteBaseViewsService : public BaseRuntime::TService {
    TN_CLASS(TTestCompleteBaseViewsService, BaseRuntime::TService)
public:
    TTestCompleteBaseViewsService() = default;
};

} // namespace TestHooks
