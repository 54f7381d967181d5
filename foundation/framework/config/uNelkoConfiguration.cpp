/*
 * Holds two configuration trees and ties the first to a file name, which Open reads and Save
 * writes. Callers reach folders by paths that RootedPath makes absolute, so the active subfolder
 * left by an earlier search does not affect the next one. A save asked of any folder in the shared
 * tree comes back through HandleSaveFolder and writes the whole tree. After Finalize both trees
 * are gone: GetFolder then gives none, FindFolder fails, and Open and Save do nothing.
 */
#include "foundation/framework/config/uNelkoConfiguration.h"

#include "foundation/framework/config/uVodConfig.h"

namespace BaseRuntime {

using namespace Rtl;

namespace {
const TClassRegistrar RegisterNelkoConfiguration(TNelkoConfiguration::StaticClass());
} // namespace

TNelkoConfiguration::TNelkoConfiguration() {
    auto* shared = New<TVodConfiguration>();
    FConfiguration = Intf<IVodConfiguration>(static_cast<IVodConfiguration*>(shared));
    shared->SetOnSaveFolder(TIntfNotifyEvent::Bind<&TNelkoConfiguration::HandleSaveFolder>(this));
    shared->SetSaveReadOnlyFiles(true);
    FUnitTestConfig = Intf<IVodConfiguration>(static_cast<IVodConfiguration*>(New<TVodConfiguration>()));
}

// Calling Finalize again after an explicit call does nothing, since both tree pointers are empty
// by then.
TNelkoConfiguration::~TNelkoConfiguration() { TNelkoConfiguration::Finalize(); }

void TNelkoConfiguration::Finalize() {
    if (FConfiguration) {
        // The tree may outlive this object in a folder someone holds: it must not call back here.
        if (auto* shared = dynamic_cast<TVodConfiguration*>(FConfiguration.get())) shared->SetOnSaveFolder(nullptr);
        FConfiguration->Finalize();
        FConfiguration = nullptr;
    }
    if (FUnitTestConfig) {
        FUnitTestConfig->Finalize();
        FUnitTestConfig = nullptr;
    }
}

// The folder that asked is ignored, because the file holds the tree as a whole.
void TNelkoConfiguration::HandleSaveFolder(IInterface*) { Save(); }

std::string TNelkoConfiguration::GetPathDelimiter() {
    return FConfiguration ? FConfiguration->GetPathDelimiter() : std::string("\\");
}

void TNelkoConfiguration::SetPathDelimiter(const std::string& value) {
    if (FConfiguration) FConfiguration->SetPathDelimiter(value);
}

// With the backslash as delimiter, A\B becomes \A\B, and an empty path becomes the delimiter
// alone, which names the root.
std::string TNelkoConfiguration::RootedPath(const std::string& path) {
    // The path's first character is compared with the whole delimiter text.
    const std::string delimiter = GetPathDelimiter();
    if (path.empty() || std::string(1, path[0]) != delimiter) return delimiter + path;
    return path;
}

Intf<IVodConfigFolder> TNelkoConfiguration::FindFolder(const std::string& path, bool create) {
    const std::string rooted = RootedPath(path);
    const Intf<IVodConfigFolder> root = FConfiguration ? FConfiguration->GetRoot() : Intf<IVodConfigFolder>();
    if (!root) throw EQblConfiguration("Invalid path: " + rooted);
    // With create set, a path that exists still takes the search below, and so becomes the active
    // subfolder.
    if (create && !root->FolderPathExists(rooted)) return root->ForceFolderPath(rooted);
    root->SetFolderPath(rooted);
    return root->GetActiveSubFolder();
}

Intf<IVodConfigFolder> TNelkoConfiguration::GetFolder(const std::string& path, bool create) {
    const std::string rooted = RootedPath(path);
    const Intf<IVodConfigFolder> root = FConfiguration ? FConfiguration->GetRoot() : Intf<IVodConfigFolder>();
    if (!root) return {};
    if (root->FolderPathExists(rooted)) {
        root->SetFolderPath(rooted);
        return root->GetActiveSubFolder();
    }
    if (create) return root->ForceFolderPath(rooted);
    return {};
}

void TNelkoConfiguration::Open() {
    if (!FFilename.empty() && FConfiguration) FConfiguration->LoadFromFile(FFilename);
}

void TNelkoConfiguration::Save() {
    if (!FFilename.empty() && FConfiguration) FConfiguration->SaveToFile(FFilename);
}

} // namespace BaseRuntime
