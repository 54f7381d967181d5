#pragma once
// The few parts of the platform's form classes that libraries below the user interface rely on: a form with its
// close and destroy events, and the application object with its main form and its handling of exceptions that
// nobody caught. The user-interface layer derives its windows from TCustomForm and installs how exceptions are
// shown; without that they go to the standard error stream.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Method.h"

#include <exception>
#include <functional>
#include <string>

namespace Rtl {

// What closing a form does after its close event: nothing, hide it, free it, or minimise it.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = TMethod<void(TObject* sender, TCloseAction& action)>;
using TNotifyMethod = TMethod<void(TObject* sender)>;

class TCustomForm : public TComponent {
    TN_CLASS(TCustomForm, TComponent)
public:
    explicit TCustomForm(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TCustomForm() override;

    // Asks the close event what to do (caHide unless it says otherwise) and does it; caFree frees the form.
    virtual void Close();
    bool Visible() const { return FVisible; }
    virtual void Show() { FVisible = true; }
    virtual void Hide() { FVisible = false; }

    // Runs OnDestroy (once) before the form goes.
    void BeforeDestruction() override;

    TCloseEvent OnClose;
    TNotifyMethod OnDestroy;

private:
    bool FVisible = false;
    bool FDestroyed = false;
};

using TExceptionEvent = TMethod<void(TObject* sender, const std::exception_ptr& e)>;

class TApplication : public TComponent {
    TN_CLASS(TApplication, TComponent)
public:
    TApplication() = default;

    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* form) { FMainForm = form; }

    // For an exception that nobody caught (the one being handled when e is empty): OnException when assigned,
    // else ShowException. EAbort is silent.
    void HandleException(TObject* sender, std::exception_ptr e = nullptr);
    // Shows the exception's message the way the program installed (ShowExceptionProc), else on standard error.
    void ShowException(const std::exception_ptr& e);

    TExceptionEvent OnException;
    std::function<void(const std::string& message)> ShowExceptionProc;

    // The text ShowException shows for an exception: its message, or a description for foreign objects.
    static std::string ExceptionMessage(const std::exception_ptr& e);

private:
    friend class TCustomForm;
    TCustomForm* FMainForm = nullptr;
};

// The program's one application object.
TApplication* Application();

} // namespace Rtl
