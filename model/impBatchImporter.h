/*
 * Declares the service that imports whole directories, on top of a batch processor base it shares
 * activity state and progress reports with. Execute sets the private fields for one run and
 * FileFound reads them; Import takes its folder and duplicate rule as arguments but still follows
 * FConvert.
 */
#pragma once
// Batch import ("BatchImport"): object files of a directory tree stored under a folder and its sub-folders.

#include "model/impBatchCommon.h"
#include "model/intBatchImporter.h"

#include <exception>

namespace BaseModel {

class TEMBatchImporter : public TEMBatchProcessor, public IBatchImporter {
    TN_CLASS(TEMBatchImporter, TEMBatchProcessor, IBatchImporter)
    TN_FORWARD_ISERVICE(TEMBatchProcessor)
    TN_FORWARD_IBATCHPROCESSOR(TEMBatchProcessor)
public:
    void AfterConstruction() override;
    std::string GetDisplayName() override { return "Batch Import"; }
    std::string GetName() override { return "BatchImport"; }
    void Execute(const std::string& aDirectory, const std::vector<std::string>& aPatterns, BaseStore::IFolder* aFolder,
                 bool aRecursive, TDuplicateFlag aDuplicates, bool aConvert,
                 Rtl::Intf<BaseRuntime::IQblInterfaceList>& aObjects) override;
    // One file into one folder; false with the reason in aMessage.
    bool Import(const std::string& aFileName, BaseStore::IFolder* aFolder, std::string& aMessage,
                TDuplicateFlag aDuplicates, Rtl::Intf<BaseRuntime::IQblInterfaceList>& aObjects);
    void handleImportException(const std::exception_ptr& e);
    void Terminate() override { TEMBatchProcessor::Terminate(); }
    bool GetAllowDeletion() override { return TEMBatchProcessor::GetAllowDeletion(); }

private:
    bool NameTaken(BaseStore::IFolder* folder, const std::string& name, const std::string& category);
    void FileFound(const std::string& file);

    bool FConvert = false;
    Rtl::Intf<BaseStore::IFolder> FTargetFolder;
    // Ends in a slash, as the prefix test in FileFound needs.
    std::string FBaseDirectory;
    TDuplicateFlag FDuplicates = dfFail;
    // Filled by Import through FileFound, then handed to the caller and released when Execute
    // ends.
    Rtl::Intf<BaseRuntime::IQblInterfaceList> FUnsaved;
    // Not owned: points at a vector local to Import while that runs.
    std::vector<std::string>* FErrorTexts = nullptr;
};

} // namespace BaseModel
