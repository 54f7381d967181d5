#pragma once
// The application's event-log files as model objects: a list with one item per log file (the current one and
// those the log archived), each offering its entries, and the list of the entries of the selected files.
// As with the samples' interfaces, the item interfaces derive from the plain interface: the same object answers
// IEMRoot, which spares each class a second copy of the model's operations.

#include "foundation/framework/errors/intErrorHandler.h"
#include "model/intDUDuvModel.h"

#include <cstdint>
#include <string>

namespace BaseModel {

struct ILogItem : Rtl::IInterface {
    TN_INTERFACE(ILogItem, "{3850C8F1-2A29-49FC-B48B-48620B98D040}");
    virtual BaseRuntime::TEventAlertType GetAlertType() = 0;
    virtual std::string GetAlertTypeText() = 0;
    // The entry's user message; its prefix when that is blank.
    virtual std::string GetDescription() = 0;
    // The error message, and the call stack (lines ending CR LF) after a CR LF when there is one.
    virtual std::string GetDetails() = 0;
    virtual std::int32_t GetID() = 0;
    virtual Rtl::Intf<BaseRuntime::IErrorLogItemImpl> GetErrorLogItem() = 0;
    virtual BaseRuntime::TNelkoExceptionSeverity GetSeverity() = 0;
    virtual std::string GetSeverityText() = 0;
    virtual Rtl::TDateTime GetTimestamp() = 0;
    virtual std::string GetFormattedTimestamp() = 0;
    virtual void SetErrorLogItem(BaseRuntime::IErrorLogItemImpl* value) = 0;
};

struct ILogFileItem : Rtl::IInterface {
    TN_INTERFACE(ILogFileItem, "{B6CBD762-0F6A-48E1-9D8C-10AB7CB433FD}");
    // Deselects the item and deletes its file; the active file is never deleted.
    virtual void Delete() = 0;
    virtual std::string GetBaseName() = 0;
    virtual bool GetActiveLogFile() = 0;
    virtual std::string GetFilename() = 0;
    virtual std::int32_t GetFilesize() = 0;
    virtual std::string GetFormattedTimestamp() = 0;
    // The entries are read from the file on first use.
    virtual std::int32_t GetLogItemCount() = 0;
    virtual Rtl::Intf<ILogItem> GetLogItems(std::int32_t index) = 0;
    virtual std::string GetPath() = 0;
    virtual bool GetSelectedFlag() = 0;
    virtual Rtl::TDateTime GetTimestamp() = 0;
    virtual void SetActiveLogFile(bool value) = 0;
    virtual void SetFilename(const std::string& value) = 0;
    virtual void SetFilesize(std::int32_t value) = 0;
    virtual void SetSelectedFlag(bool value) = 0;
    virtual void SetTimestamp(Rtl::TDateTime value) = 0;
};

struct ILogFileList : Rtl::IInterface {
    TN_INTERFACE(ILogFileList, "{EF0F4D83-6432-4618-807E-1D0C5BFEEE94}");
    virtual Rtl::Intf<IEMList> GetSelectedErrorList() = 0;
    virtual Rtl::Intf<ILogFileItem> GetItem(std::int32_t index) = 0;
    virtual void SetItem(std::int32_t index, ILogFileItem* item) = 0;
};

} // namespace BaseModel
