#pragma once
// Batch import: a directory of object files read by the registry's file importers into a folder of the store.

#include "foundation/base/objects/QblDataList.h"
#include "model/intBatchCommon.h"
#include "persistence/intZDDatabase.h"

#include <vector>

namespace BaseModel {

struct IBatchImporter : IBatchProcessor {
    TN_INTERFACE(IBatchImporter, "{FABDBF52-B921-4771-9294-F98552EDCA83}");
    // Every file below the directory that matches a pattern ("*.xml"), into the folder; sub-directories become
    // sub-folders when recursive. aObjects receives the objects left unsaved because their name was taken
    // (dfIgnore).
    virtual void Execute(const std::string& aDirectory, const std::vector<std::string>& aPatterns,
                         BaseStore::IFolder* aFolder, bool aRecursive, TDuplicateFlag aDuplicates, bool aConvert,
                         Rtl::Intf<BaseRuntime::IQblInterfaceList>& aObjects) = 0;
};

} // namespace BaseModel
