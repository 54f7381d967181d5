/*
 * Keeps the application's identity and run state, and a sorted registry of object types searched
 * by binary search. An application starts in asShutdown, Initialize moves it to asRunning, and
 * Shutdown drops the GUI services and moves it back. The registry depends on insertion and lookup
 * using the same case-insensitive comparison.
 */
#include "ui/shell/intViApplication.h"

#include "foundation/framework/logs/intNelkoLogService.h"
#include "foundation/framework/services/intService.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/BuildInfo.h"
#include "platform/sys/TextCase.h"

#include <algorithm>

namespace BaseViews {

TBaseViApplication::TBaseViApplication()
    : FTitle(Sys::ProductName()), FName(Sys::ProductName()), FVersion(Sys::BuildVersion()) {}

TBaseViApplication::~TBaseViApplication() {
    // An object that was never initialized, or was already shut down, skips this step.
    if (FState != asShutdown) {
        try {
            // Overrides in descendants no longer run during base destruction, and the qualified
            // call makes that explicit. An exception must not leave a destructor, hence the
            // catch-all.
            TBaseViApplication::Shutdown();
        } catch (...) {
        }
    }
}

Rtl::Intf<BaseRuntime::IPublisher> TBaseViApplication::GetViPublisher() {
    throw Rtl::EAssertionFailed("The GetViPublisher method must be overridden by a descendant class!");
}

void TBaseViApplication::SetVersion(const std::string& value) {
    if (value == FVersion) return;
    FVersion = value;
    Rtl::Intf<BaseRuntime::INelkoEventLog> log;
    try {
        Rtl::Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
        if (nelko) log = nelko->GetEventLog();
    } catch (const std::exception&) {
        // A controller without an application event log: nothing to write to.
    }
    // The log stays null when the lookup fails, and the new version is kept all the same.
    if (log) log->Add(BaseRuntime::atLog, "Application", "Version: " + value, "", 0);
}

void TBaseViApplication::Shutdown() {
    FGUIServices = nullptr;
    FState = asShutdown;
}

TLegacyViApplication::TLegacyViApplication() : FPublisher(BaseRuntime::CreatePublisher()) {}

void TLegacyViApplication::Shutdown() {
    // The base goes first, so the publisher is still held while the state changes. It is created
    // only in the constructor, so GetViPublisher returns null from here on.
    TBaseViApplication::Shutdown();
    FPublisher = nullptr;
}

std::int32_t TObjectClassList::AddObjectClass(const std::string& objectType, Rtl::TClass objectClass,
                                              bool userCanCreate) {
    // upper_bound puts a duplicate key after its equals. Adding "B" to a, b, c returns 2, while
    // IndexOfKey("B") still finds the earlier entry at 1.
    auto at = std::upper_bound(FItems.begin(), FItems.end(), objectType, [](const std::string& key, const auto& rec) {
        return Sys::AnsiCompareText(key, rec.ObjectType) < 0;
    });
    at = FItems.insert(at, TObjectClassRec{objectType, objectClass, userCanCreate});
    return static_cast<std::int32_t>(at - FItems.begin());
}

std::int32_t TObjectClassList::IndexOfKey(const std::string& objectType) const {
    auto at = std::lower_bound(FItems.begin(), FItems.end(), objectType, [](const auto& rec, const std::string& key) {
        return Sys::AnsiCompareText(rec.ObjectType, key) < 0;
    });
    // lower_bound may stop at a larger neighbour: with Form and Table stored, "Query" lands on
    // Table at 1, so equality must be checked before the index is returned.
    if (at == FItems.end() || Sys::AnsiCompareText(at->ObjectType, objectType) != 0) return -1;
    return static_cast<std::int32_t>(at - FItems.begin());
}

const TObjectClassRec& TObjectClassList::At(std::int32_t index) const {
    // The check is done on the signed value, because the cast below would turn -1 into a huge
    // position.
    if (index < 0 || index >= Count())
        throw Rtl::EListError(Rtl::Format("List index out of bounds (%d)", static_cast<long long>(index)));
    return FItems[static_cast<std::size_t>(index)];
}

} // namespace BaseViews
