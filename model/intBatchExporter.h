#pragma once
// Batch export: stored objects of folders (or single objects) written to files of a directory tree, one file per
// object through the import/export registry's file exporters.

#include "foundation/framework/system/intSchema.h"
#include "model/intBatchCommon.h"
#include "persistence/uZDSystem.h"

#include <vector>

namespace BaseModel {

enum TExportState { esNotStarted, esRunning, esDone, esAborted };

struct IBatchExporter : IBatchProcessor {
    TN_INTERFACE(IBatchExporter, "{33120F72-F52A-4547-8ED7-667CB06E9608}");
    virtual bool GetCanReset() = 0;
    virtual std::int32_t GetFilesDirSearched() = 0;
    virtual std::int32_t GetFilesExported() = 0;
    virtual std::int32_t GetFilesFailed() = 0;
    virtual std::int32_t GetFilesTotal() = 0;
    virtual bool GetMultipleOutputFiles() = 0;
    virtual std::vector<std::string> GetObjectNames() = 0;
    virtual TBatchNotifyEvent GetOnExportDone() = 0;
    virtual TBatchNotifyEvent GetOnReset() = 0;
    virtual bool GetScanSubFolders() = 0;
    // Folder-system paths ("/" between names) of the folders or objects to export.
    virtual std::vector<std::string>& GetSourceFolders() = 0;
    // (The run state; GetState of the same object is the service's.)
    virtual TExportState GetExportState() = 0;
    virtual std::vector<std::string> GetSteps() = 0;
    virtual void SetCanReset(bool value) = 0;
    virtual void SetOnExportDone(TBatchNotifyEvent value) = 0;
    virtual void SetOnReset(TBatchNotifyEvent value) = 0;
    virtual void SetScanSubFolders(bool value) = 0;
    virtual void SetExportState(TExportState value) = 0;
    virtual std::int32_t CountObjects() = 0;
    virtual void GetExportDescription(std::vector<std::string>& lines) = 0;
    virtual bool Execute() = 0;
    virtual bool ReadyToExport() = 0;
    virtual bool ReadyToExport(std::string& reason) = 0;
    virtual void Reset() = 0;
};

struct IObjectBatchExporter : IBatchExporter {
    TN_INTERFACE(IObjectBatchExporter, "{53409FB2-C3D9-4F98-B6C4-2AEAC2ACEC21}");
    virtual double GetDateFrom() = 0;
    virtual double GetDateTo() = 0;
    virtual BaseStore::TDateType GetDateType() = 0;
    virtual bool GetDeleteAfterExport() = 0;
    virtual bool GetDeleteEmptyFolders() = 0;
    virtual TDuplicateFlag GetDuplicates() = 0;
    virtual bool GetIgnoreDBPolicyAllowDeletion() = 0;
    virtual Rtl::Intf<BaseRuntime::IObjectClassList> GetObjectTypes() = 0;
    virtual std::string GetOutputPath() = 0;
    // Line i: exporter name "=" file extension (without dot) for the i-th object type.
    virtual std::vector<std::string>& GetSelectedExportTypes() = 0;
    virtual void SetDateFrom(double value) = 0;
    virtual void SetDateTo(double value) = 0;
    virtual void SetDateType(BaseStore::TDateType value) = 0;
    virtual void SetDeleteAfterExport(bool value) = 0;
    virtual void SetDeleteEmptyFolders(bool value) = 0;
    virtual void SetDuplicates(TDuplicateFlag value) = 0;
    virtual void SetIgnoreDBPolicyAllowDeletion(bool value) = 0;
    virtual void SetObjectTypes(BaseRuntime::IObjectClassList* value) = 0;
    virtual void SetOutputPath(const std::string& value) = 0;
};

} // namespace BaseModel
