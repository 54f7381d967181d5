#include "platform/rtl/Forms.h"

#include <cstdio>

namespace Rtl {

TCustomForm::~TCustomForm() {
    if (Application()->FMainForm == this) Application()->FMainForm = nullptr;
}

void TCustomForm::Close() {
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    switch (action) {
    case caNone:
        break;
    case caHide:
    case caMinimize:
        Hide();
        break;
    case caFree:
        Free();
        break;
    }
}

void TCustomForm::BeforeDestruction() {
    TComponent::BeforeDestruction();
    if (FDestroyed) return;
    FDestroyed = true;
    if (OnDestroy) OnDestroy(this);
}

void TApplication::HandleException(TObject* sender, std::exception_ptr e) {
    if (!e) e = std::current_exception();
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const EAbort&) {
        return;
    } catch (...) {
    }
    if (OnException)
        OnException(sender, e);
    else
        ShowException(e);
}

std::string TApplication::ExceptionMessage(const std::exception_ptr& e) {
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const Exception& ex) {
        return ex.Message();
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "Unknown exception";
    }
}

void TApplication::ShowException(const std::exception_ptr& e) {
    std::string message = ExceptionMessage(e);
    if (ShowExceptionProc) {
        ShowExceptionProc(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.c_str());
}

TApplication* Application() {
    // Never freed: forms and handlers may reach it until the very end of the program.
    static TApplication* app = New<TApplication>();
    return app;
}

} // namespace Rtl
