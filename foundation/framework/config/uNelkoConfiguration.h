#pragma once
// The configuration the whole operation software shares: one tree bound to the configuration file, reached by
// paths from its root, and a second tree for test settings that no file is bound to.

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/system/uNelkoSystem.h"

#include <string>

namespace BaseRuntime {

class TNelkoConfiguration : public TNelkoIntfRoot, public INelkoConfiguration {
    TN_CLASS(TNelkoConfiguration, TNelkoIntfRoot, INelkoConfiguration)
    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    TNelkoConfiguration();
    ~TNelkoConfiguration() override;
    // Finalizes the shared tree, then the test tree, and drops both.
    void Finalize() override;

    std::string GetFilename() override { return FFilename; }
    std::string GetPathDelimiter() override;
    // The folder at the path (taken from the root: a path that does not begin with the delimiter gets it in
    // front). When create is set a missing path is created and its last folder returned, the root's active
    // subfolder untouched; otherwise the folder found becomes the root's active subfolder, and a path that
    // names nothing fails with EQblConfiguration "Invalid path: <path>".
    Rtl::Intf<IVodConfigFolder> FindFolder(const std::string& path, bool create) override;
    // The same, but none instead of the error, and nothing changed then.
    Rtl::Intf<IVodConfigFolder> GetFolder(const std::string& path, bool create) override;
    Rtl::Intf<IVodConfiguration> GetUnitTestConfig() override { return FUnitTestConfig; }
    // Loads the shared tree from the file; nothing without a file name.
    void Open() override;
    // Writes the shared tree to the file; nothing without a file name.
    void Save() override;
    // Does not load.
    void SetFilename(const std::string& value) override { FFilename = value; }
    void SetPathDelimiter(const std::string& value) override;

private:
    void HandleSaveFolder(Rtl::IInterface* folder);
    std::string RootedPath(const std::string& path);

    std::string FFilename;
    Rtl::Intf<IVodConfiguration> FConfiguration;
    Rtl::Intf<IVodConfiguration> FUnitTestConfig;
};

} // namespace BaseRuntime
