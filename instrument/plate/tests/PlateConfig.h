#pragma once
// The plate model extension's configuration folder of the tests: the folder "VKT_Experiment_Model" of the test
// configuration file data/PlateModel.sxc, read by the framework's configuration and copied into the service's
// folder of the test framework.

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/config/uVodConfig.h"
#include "platform/testsupport/TestData.h"

#include <stdexcept>
#include <string>

namespace PlateConfig {

inline void CopyFolder(BaseRuntime::IVodConfigFolder* from, BaseRuntime::IVodConfigFolder* to) {
    for (int i = 0; i < from->GetValueCount(); ++i) to->SetValueByName(from->GetValueNames(i), from->GetValues(i));
    for (int i = 0; i < from->GetFolderCount(); ++i) {
        Rtl::Intf<BaseRuntime::IVodConfigFolder> source = from->GetFolders(i);
        Rtl::Intf<BaseRuntime::IVodConfigFolder> target = to->GetFolderByName(source->GetName());
        if (!target) target = to->CreateFolder(source->GetName());
        CopyFolder(source.get(), target.get());
    }
}

// Fills the folder with the service's folder of the test configuration file.
inline void Fill(BaseRuntime::IVodConfigFolder* target) {
    Rtl::Intf<BaseRuntime::IVodConfiguration> config(Rtl::New<BaseRuntime::TVodConfiguration>());
    config->LoadFromFile(TnTest::DataPath(__FILE__, "PlateModel.sxc"));
    Rtl::Intf<BaseRuntime::IVodConfigFolder> folder = config->GetRoot()->GetFolderByName("VKT_Experiment_Model");
    if (!folder) throw std::runtime_error("PlateModel.sxc has no folder VKT_Experiment_Model");
    CopyFolder(folder.get(), target);
}

} // namespace PlateConfig
