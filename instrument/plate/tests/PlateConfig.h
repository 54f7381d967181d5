#pragma once
// The plate model extension's configuration folder of the tests, filled from a data file of "path/name=value"
// lines (folders separated by "/", "#" starts a comment line).

#include "foundation/framework/config/intConfiguration.h"
#include "platform/testsupport/TestData.h"

#include <fstream>
#include <string>

namespace PlateConfig {

inline void Fill(BaseRuntime::IVodConfigFolder* root, const std::string& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string path = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        Rtl::Intf<BaseRuntime::IVodConfigFolder> folder(root);
        std::size_t slash;
        while ((slash = path.find('/')) != std::string::npos) {
            const std::string name = path.substr(0, slash);
            Rtl::Intf<BaseRuntime::IVodConfigFolder> sub = folder->GetFolderByName(name);
            folder = sub ? sub : folder->CreateFolder(name);
            path = path.substr(slash + 1);
        }
        folder->SetValueByName(path, value);
    }
}

inline std::string DataFile() { return TnTest::DataPath(__FILE__, "plate_model_config.txt"); }

} // namespace PlateConfig
