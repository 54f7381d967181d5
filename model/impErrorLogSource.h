#pragma once
// The event-log files of the application as model objects (see intErrorLogSource.h): TLogFileList finds the
// current log file and the files the log archived beside it, TLogFileItem reads a file's entries on first use,
// TLogItem shows one entry. Selecting a file item puts its entries into the list's selected-entries list.

#include "model/impDUDuvModel.h"
#include "model/intErrorLogSource.h"

#include <vector>

namespace BaseModel {

class TLogItem : public TEMRoot, public ILogItem {
    TN_CLASS(TLogItem, TEMRoot, ILogItem)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    // AlertType, AlertTypeText, Description, Details, ID, Severity, SeverityText, Timestamp, FormattedTimestamp,
    // ErrorType (read only).
    static const Rtl::TPropertyTable& PublishedProperties();

    BaseRuntime::TEventAlertType GetAlertType() override;
    std::string GetAlertTypeText() override;
    std::string GetDescription() override;
    std::string GetDetails() override;
    std::int32_t GetID() override;
    Rtl::Intf<BaseRuntime::IErrorLogItemImpl> GetErrorLogItem() override { return FErrorLogItem; }
    BaseRuntime::TNelkoExceptionSeverity GetSeverity() override;
    std::string GetSeverityText() override;
    Rtl::TDateTime GetTimestamp() override;
    std::string GetFormattedTimestamp() override;
    void SetErrorLogItem(BaseRuntime::IErrorLogItemImpl* value) override;
    std::string GetErrorType() { return GetAlertTypeText(); }

private:
    Rtl::Intf<BaseRuntime::IErrorLogItemImpl> FErrorLogItem;
};

class TLogFileItem : public TEMRoot, public ILogFileItem {
    TN_CLASS(TLogFileItem, TEMRoot, ILogFileItem)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    // ActiveLogFile, Filename, Filesize, SelectedFlag, Timestamp; BaseName, Path, FormattedTimestamp (read only).
    static const Rtl::TPropertyTable& PublishedProperties();

    void Delete() override;
    std::string GetBaseName() override;
    bool GetActiveLogFile() override { return FActiveLogFile; }
    std::string GetFilename() override { return FFilename; }
    std::int32_t GetFilesize() override { return FFilesize; }
    std::string GetFormattedTimestamp() override;
    std::int32_t GetLogItemCount() override;
    Rtl::Intf<ILogItem> GetLogItems(std::int32_t index) override;
    std::string GetPath() override;
    bool GetSelectedFlag() override { return FSelectedFlag; }
    Rtl::TDateTime GetTimestamp() override { return FTimestamp; }
    void SetActiveLogFile(bool value) override;
    void SetFilename(const std::string& value) override;
    void SetFilesize(std::int32_t value) override { FFilesize = value; }
    void SetSelectedFlag(bool value) override;
    void SetTimestamp(Rtl::TDateTime value) override;

private:
    void ReadLogItems();

    // The file's entries in file order, read on first use.
    std::vector<Rtl::Intf<ILogItem>> FLogItems;
    bool FLogItemsRead = false;
    bool FActiveLogFile = false;
    std::string FFilename;
    std::int32_t FFilesize = 0;
    bool FSelectedFlag = false;
    Rtl::TDateTime FTimestamp = 0;
};

class TLogFileList : public TEMList, public ILogFileList {
    TN_CLASS(TLogFileList, TEMList, ILogFileList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    void Constructed() override;

    Rtl::Intf<IEMList> GetSelectedErrorList() override { return FSelectedErrorList; }
    Rtl::Intf<ILogFileItem> GetItem(std::int32_t index) override;
    void SetItem(std::int32_t index, ILogFileItem* item) override;

protected:
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;

private:
    void Fill();

    Rtl::Intf<IEMList> FSelectedErrorList;
};

} // namespace BaseModel
