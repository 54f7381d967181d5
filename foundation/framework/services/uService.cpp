/*
 * Runs a service's life cycle by calling a protected hook for each step and then setting the
 * state, with rules of its own for steps that fail. Version data is read from the module's file on
 * first request and kept in fields. The main-form service builds on this: it puts its own close
 * and destroy handlers on a form, passes events on to the saved ones, and frees the form when the
 * service ends if it is the application's main form.
 */
#include "foundation/framework/services/uService.h"

#include "foundation/base/strings/QblWin95.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "platform/rtl/Variant.h"

#include <sys/stat.h>

#include <ctime>

namespace BaseRuntime {

using namespace Rtl;

namespace {

constexpr const char* NotAvailable = "N/A";
constexpr const char* CannotRead = "Cannot read file.";

// The file's modification time in local time; 0 when it cannot be read.
double FileModificationDate(const std::string& fileName) {
    struct stat st {};
    if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0) return 0;
    std::tm local{};
    if (!localtime_r(&st.st_mtime, &local)) return 0;
    // The C library counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, 0);
}

std::string VersionEntry(const std::string& fileName, const char* entry) {
    std::string value;
    // An empty file name and a failed lookup end in the same text.
    if (!fileName.empty() && QblWin95::GetFileVersionData(fileName, entry, value)) return value;
    return CannotRead;
}

} // namespace

// ---- TService

Intf<IVodConfigFolder> TService::GetConfiguration() {
    // Without a service manager the result is empty, so callers must test it before use.
    Intf<IServiceManager> manager = Nelko()->GetServiceManager();
    if (!manager) return {};
    return manager->LookupServiceConfiguration(FServiceName);
}

double TService::GetVersionDate() {
    // A date that cannot be read is not remembered: the file is asked again next time.
    if (FVersionDate == 0 && FHandle) FVersionDate = FileModificationDate(GetModuleFileName(FHandle));
    return FVersionDate;
}

// Whatever text is found, the fallbacks included, fills the field and is returned from then on.
std::string TService::GetVersionDescription() {
    if (FVersionDescription.empty())
        FVersionDescription = FHandle ? VersionEntry(GetModuleFileName(FHandle), "FileDescription") : NotAvailable;
    return FVersionDescription;
}

std::string TService::GetVersionNumber() {
    if (FVersionNumber.empty())
        FVersionNumber = FHandle ? VersionEntry(GetModuleFileName(FHandle), "FileVersion") : NotAvailable;
    return FVersionNumber;
}

std::string TService::GetVersionPackageName() {
    if (FPackageName.empty()) FPackageName = FHandle ? GetModuleFileName(FHandle) : NotAvailable;
    return FPackageName;
}

void TService::StartUp() {
    // The hook comes first: if it throws, the state stays as it was.
    DoStartup();
    FState = zvStarted;
}

void TService::Loaded() {
    DoLoaded();
    FState = zvLoaded;
}

void TService::AllServicesLoaded() { DoAllServicesLoaded(); }

void TService::Unloading() {
    try {
        DoUnloading();
    } catch (...) {
        // The service counts as no longer loaded even when its hook fails, so Shutdown can follow
        // from the usual state.
        FState = zvStarted;
        throw;
    }
    FState = zvStarted;
}

void TService::Shutdown() {
    try {
        DoShutdown();
    } catch (Rtl::Exception& e) {
        FState = zvStopped;
        // Changes the caught exception itself, so the plain rethrow keeps its actual type along
        // with the longer message.
        e.SetMessage(e.Message() + "\nService: " + FServiceName + " (class " + std::string(ClassName()) + ")");
        throw;
    } catch (...) {
        FState = zvStopped;
        throw;
    }
    FState = zvStopped;
}

Intf<IErrorHandler> TService::GetErrorHandler() { return Nelko()->GetErrorHandler(); }

Intf<IPublisher> TService::GetPublisher() { return Nelko()->GetPublisher(); }

// ---- TMainFormService

TMainFormService::~TMainFormService() {
    // Must come first, because unregistering clears the pointer it needs. A form that is not freed
    // here gets its own handlers back and no longer points at this service.
    DestroyMainForm();
    UnRegisterMainForm();
}

void TMainFormService::RegisterMainForm(TCustomForm* form) {
    // Also matters when the same form is registered twice: otherwise the service would save its
    // own handler as the old one and call itself without end.
    UnRegisterMainForm();
    FMainForm = form;
    if (form) {
        FOldOnDestroy = form->OnDestroy;
        form->OnDestroy = TNotifyMethod::Bind<&TMainFormService::HandleMainFormDestroy>(this);
        FOldOnClose = form->OnClose;
        form->OnClose = TCloseEvent::Bind<&TMainFormService::HandleMainFormClose>(this);
    }
    FClosed = false;
}

void TMainFormService::UnRegisterMainForm() {
    if (FMainForm) {
        FMainForm->OnClose = FOldOnClose;
        FMainForm->OnDestroy = FOldOnDestroy;
        FOldOnClose = nullptr;
        FOldOnDestroy = nullptr;
        FMainForm = nullptr;
    }
    FClosed = false;
}

void TMainFormService::HandleMainFormClose(TObject* sender, TCloseAction& action) {
    FClosed = true;
    if (FOldOnClose) FOldOnClose(sender, action);
}

void TMainFormService::HandleMainFormDestroy(TObject* sender) {
    // The guard unregisters when the function is left, even by an exception. It must not happen
    // earlier, since unregistering clears the saved handler called below.
    struct TUnregister {
        TMainFormService* Service;
        ~TUnregister() { Service->UnRegisterMainForm(); }
    } unregister{this};
    if (FOldOnDestroy) FOldOnDestroy(sender);
}

void TMainFormService::DestroyMainForm() {
    if (!FMainForm || Application()->MainForm() != FMainForm) return;
    // Kept in a local because the destroy handler clears the field while the form is being freed.
    TCustomForm* form = FMainForm;
    form->Free(); // its destroy handler unregisters it
    FMainForm = nullptr;
}

// The form goes before the base hook runs. If unloading has already freed it, the field is null
// and this does nothing more.
void TMainFormService::DoShutdown() {
    DestroyMainForm();
    TService::DoShutdown();
}

void TMainFormService::DoUnloading() {
    DestroyMainForm();
    TService::DoUnloading();
}

} // namespace BaseRuntime
