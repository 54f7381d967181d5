#pragma once
// Batch export ("BatchExport"): the traversal, filter, counters and run state of TBatchExporter, and the object
// exporter that writes each stored object with the registry's file exporter into a mirrored directory tree.

#include "model/impBatchCommon.h"
#include "model/intBatchExporter.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDFolders.h"

#include <functional>

namespace BaseModel {

using TIncludeObjectMethod = std::function<bool(BaseStore::IObjectEntry* entry)>;

// The folder visitor of a run: objects through the filter, then the object and folder handlers.
class TExporterFolderVisitor : public Rtl::TInterfacedObject, public BaseStore::IFolderVisitor {
    TN_CLASS(TExporterFolderVisitor, Rtl::TInterfacedObject, BaseStore::IFolderVisitor)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void VisitObject(BaseStore::IObjectEntry* aEntry, bool& aContinue) override;
    void VisitFolder(BaseStore::ISubFolderEntry* aEntry, bool& aContinue) override;
    virtual void DoVisitObject(BaseStore::IObjectEntry* aEntry) {}
    TIncludeObjectMethod OnIncludeObject;
    std::function<void(BaseStore::IObjectEntry*, bool&)> OnProcessObject;
    std::function<void(BaseStore::ISubFolderEntry*, bool&)> OnProcessFolder;
};

class TCountFolderVisitor : public TExporterFolderVisitor {
    TN_CLASS(TCountFolderVisitor, TExporterFolderVisitor)
public:
    void DoVisitObject(BaseStore::IObjectEntry* aEntry) override;
    std::int32_t Count = 0;
    std::vector<std::string> ObjectNames;
};

class TBatchExporter : public TEMBatchProcessor, public IBatchExporter {
    TN_CLASS(TBatchExporter, TEMBatchProcessor, IBatchExporter)
    TN_FORWARD_ISERVICE(TEMBatchProcessor)
    TN_FORWARD_IBATCHPROCESSOR(TEMBatchProcessor)
public:
    void Terminate() override;
    bool GetAllowDeletion() override { return TEMBatchProcessor::GetAllowDeletion(); }
    bool GetCanReset() override { return FCanReset; }
    std::int32_t GetFilesDirSearched() override { return FFilesDirSearched; }
    std::int32_t GetFilesExported() override { return FFilesExported; }
    std::int32_t GetFilesFailed() override { return FFilesFailed; }
    std::int32_t GetFilesTotal() override { return FFilesTotal; }
    bool GetMultipleOutputFiles() override;
    std::vector<std::string> GetObjectNames() override { return FObjectNames; }
    TBatchNotifyEvent GetOnExportDone() override { return FOnExportDone; }
    TBatchNotifyEvent GetOnReset() override { return FOnReset; }
    bool GetScanSubFolders() override { return FScanSubFolders; }
    std::vector<std::string>& GetSourceFolders() override { return FSourceFolders; }
    TExportState GetExportState() override { return FState; }
    std::vector<std::string> GetSteps() override { return FSteps; }
    void SetCanReset(bool value) override;
    void SetOnExportDone(TBatchNotifyEvent value) override { FOnExportDone = std::move(value); }
    void SetOnReset(TBatchNotifyEvent value) override { FOnReset = std::move(value); }
    void SetScanSubFolders(bool value) override { FScanSubFolders = value; }
    void SetExportState(TExportState value) override { FState = value; }
    std::int32_t CountObjects() override;
    void GetExportDescription(std::vector<std::string>& lines) override;
    bool Execute() override;
    bool ReadyToExport() override {
        std::string reason;
        return ReadyToExport(reason);
    }
    bool ReadyToExport(std::string& reason) override;
    void Reset() override;

protected:
    void DoLoaded() override;
    virtual void AfterExport(TExporterFolderVisitor* aVisitor, bool aSucceeded) {}
    virtual void BeforeExport(TExporterFolderVisitor* aVisitor);
    virtual void BeforeDirectProcessObject(const std::string& aPath) {}
    virtual void BeforeVisitSourceFolder(const std::string& aPath);
    virtual bool DoIncludeObject(BaseStore::IObjectEntry* aEntry) { return false; }
    virtual void DoReset();
    virtual void DoGetExportDescription(std::vector<std::string>& lines);
    virtual void DoProcessFolder(BaseStore::ISubFolderEntry* aEntry) {}
    virtual void DoProcessObject(BaseStore::IObjectEntry* aEntry) {}

    Rtl::Intf<BaseStore::IFolderEntry> GetEntry(const std::string& path);
    bool IncludeObject(BaseStore::IObjectEntry* aEntry);
    void HandleProcessFolder(BaseStore::ISubFolderEntry* aEntry, bool& aContinue);
    void HandleProcessObject(BaseStore::IObjectEntry* aEntry, bool& aContinue);

    std::vector<std::string> FSteps;
    bool FScanSubFolders = true;
    std::vector<std::string> FSourceFolders;
    std::vector<std::string> FObjectNames;
    Rtl::Intf<BaseStore::IFolder> FBaseFolder;
    bool FCanReset = false;
    TBatchNotifyEvent FOnExportDone, FOnReset;
    std::vector<std::string> FIncludedUIDs;
    TExportState FState = esNotStarted;
    std::int32_t FFilesTotal = 0, FFilesExported = 0, FFilesFailed = 0, FFilesDirSearched = 0;
};

class TObjectBatchExporter : public TBatchExporter, public IObjectBatchExporter {
    TN_CLASS(TObjectBatchExporter, TBatchExporter, IObjectBatchExporter)
    TN_FORWARD_ISERVICE(TBatchExporter)
    TN_FORWARD_IBATCHPROCESSOR(TBatchExporter)
public:
    std::string GetDisplayName() override { return "Batch Export"; }
    std::string GetName() override { return "BatchExport"; }
    bool GetAllowDeletion() override;
    void Terminate() override { TBatchExporter::Terminate(); }
    bool GetMultipleOutputFiles() override { return true; }
    // IBatchExporter, answered once for both copies.
    bool GetCanReset() override { return TBatchExporter::GetCanReset(); }
    std::int32_t GetFilesDirSearched() override { return TBatchExporter::GetFilesDirSearched(); }
    std::int32_t GetFilesExported() override { return TBatchExporter::GetFilesExported(); }
    std::int32_t GetFilesFailed() override { return TBatchExporter::GetFilesFailed(); }
    std::int32_t GetFilesTotal() override { return TBatchExporter::GetFilesTotal(); }
    std::vector<std::string> GetObjectNames() override { return TBatchExporter::GetObjectNames(); }
    TBatchNotifyEvent GetOnExportDone() override { return TBatchExporter::GetOnExportDone(); }
    TBatchNotifyEvent GetOnReset() override { return TBatchExporter::GetOnReset(); }
    bool GetScanSubFolders() override { return TBatchExporter::GetScanSubFolders(); }
    std::vector<std::string>& GetSourceFolders() override { return TBatchExporter::GetSourceFolders(); }
    TExportState GetExportState() override { return TBatchExporter::GetExportState(); }
    std::vector<std::string> GetSteps() override { return TBatchExporter::GetSteps(); }
    void SetCanReset(bool v) override { TBatchExporter::SetCanReset(v); }
    void SetOnExportDone(TBatchNotifyEvent v) override { TBatchExporter::SetOnExportDone(std::move(v)); }
    void SetOnReset(TBatchNotifyEvent v) override { TBatchExporter::SetOnReset(std::move(v)); }
    void SetScanSubFolders(bool v) override { TBatchExporter::SetScanSubFolders(v); }
    void SetExportState(TExportState v) override { TBatchExporter::SetExportState(v); }
    std::int32_t CountObjects() override { return TBatchExporter::CountObjects(); }
    void GetExportDescription(std::vector<std::string>& l) override { TBatchExporter::GetExportDescription(l); }
    bool Execute() override { return TBatchExporter::Execute(); }
    bool ReadyToExport() override { return TBatchExporter::ReadyToExport(); }
    bool ReadyToExport(std::string& reason) override;
    void Reset() override { TBatchExporter::Reset(); }
    // IObjectBatchExporter
    double GetDateFrom() override { return FDateFrom; }
    double GetDateTo() override { return FDateTo; }
    BaseStore::TDateType GetDateType() override { return FDateType; }
    bool GetDeleteAfterExport() override { return FDeleteAfterExport; }
    bool GetDeleteEmptyFolders() override { return FDeleteEmptyFolders; }
    TDuplicateFlag GetDuplicates() override { return FDuplicates; }
    bool GetIgnoreDBPolicyAllowDeletion() override { return FIgnoreDBPolicyAllowDeletion; }
    Rtl::Intf<BaseRuntime::IObjectClassList> GetObjectTypes() override { return FObjectTypes; }
    std::string GetOutputPath() override { return FOutputPath; }
    std::vector<std::string>& GetSelectedExportTypes() override { return FSelectedExportTypes; }
    void SetDateFrom(double v) override { FDateFrom = v; }
    void SetDateTo(double v) override { FDateTo = v; }
    void SetDateType(BaseStore::TDateType v) override { FDateType = v; }
    void SetDeleteAfterExport(bool v) override { FDeleteAfterExport = v; }
    void SetDeleteEmptyFolders(bool v) override { FDeleteEmptyFolders = v; }
    void SetDuplicates(TDuplicateFlag v) override { FDuplicates = v; }
    void SetIgnoreDBPolicyAllowDeletion(bool v) override { FIgnoreDBPolicyAllowDeletion = v; }
    void SetObjectTypes(BaseRuntime::IObjectClassList* v) override { FObjectTypes = v; }
    void SetOutputPath(const std::string& value) override;

protected:
    void DoLoaded() override;
    void AfterExport(TExporterFolderVisitor* aVisitor, bool aSucceeded) override;
    void BeforeExport(TExporterFolderVisitor* aVisitor) override;
    void BeforeDirectProcessObject(const std::string& aPath) override;
    void BeforeVisitSourceFolder(const std::string& aPath) override;
    bool DoIncludeObject(BaseStore::IObjectEntry* aEntry) override;
    void DoReset() override;
    void DoGetExportDescription(std::vector<std::string>& lines) override;
    void DoProcessFolder(BaseStore::ISubFolderEntry* aEntry) override;
    void DoProcessObject(BaseStore::IObjectEntry* aEntry) override;

private:
    struct TExportedEntity {
        std::string ProgressName;
        Rtl::Intf<BaseStore::IObjectEntry> Entry;
    };
    // The output directory of a folder-system path; each folder name made a file name, so ".." stays a name.
    std::string FilePathOf(const std::string& folderPath);
    std::string RelativePathOf(BaseStore::IFolder* folder);
    std::string FileNameOf(const std::string& objectName);
    void RemoveEmptyFolders(BaseStore::IFolder* folder);

    double FDateFrom = 1.0, FDateTo = 1.0;
    BaseStore::TDateType FDateType = BaseStore::dtModified;
    bool FIgnoreDBPolicyAllowDeletion = false;
    Rtl::Intf<BaseRuntime::IObjectClassList> FObjectTypes;
    std::string FOutputPath;
    bool FDeleteAfterExport = false, FDeleteEmptyFolders = false;
    TDuplicateFlag FDuplicates = dfFail;
    std::string FCurrentDirectory;
    std::vector<TExportedEntity> FExported;
    std::vector<std::string> FSelectedExportTypes;
};

} // namespace BaseModel
