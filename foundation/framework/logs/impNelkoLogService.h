#pragma once
// The logs and the log service (class alias "NelkoLogService"). A log keeps its items in memory, appends each
// new one to its file (a text file, or an XML document into which every record is inserted before the closing
// root tag), publishes it, can read its file back, and moves its file aside once it has grown to its maximum
// size. The application event log is a log of application events and error entries.

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/logs/intNelkoLogService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "foundation/framework/system/QblIntfStringlist.h"
#include "platform/rtl/Owned.h"

#include <mutex>
#include <vector>

namespace BaseRuntime {

class TNelkoLog : public TNelkoIntfRoot, public INelkoLog {
    TN_CLASS(TNelkoLog, TNelkoIntfRoot, INelkoLog)
    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    // The file is the program's path with the extension ".NelkoLog" until set otherwise.
    TNelkoLog();
    explicit TNelkoLog(const std::string& name);
    ~TNelkoLog() override;

    Rtl::Intf<INelkoLogItem> Add(const std::string& text) override;
    int Add(INelkoLogItem* item) override;
    void ArchiveLogFileIfNeeded() override;
    void Clear() override;
    void DeleteLogFile() override;
    void DeleteLogFile(const std::string& fileName) override;
    void LoadFromFile(const std::string& fileName) override;
    void SaveToStrings(Rtl::TStrings* strings) override;
    void SaveToVerboseStrings(Rtl::TStrings* strings) override;
    bool GetAutoSave() override { return FAutoSave; }
    void SetAutoSave(bool value) override { FAutoSave = value; }
    int GetCount() override;
    std::string GetFileExt() override { return FFileExt; }
    void SetFileExt(const std::string& value) override;
    std::string GetFilename() override;
    void SetFilename(const std::string& value) override;
    std::string GetFilePath() override { return FFilePath; }
    void SetFilePath(const std::string& value) override;
    Rtl::Intf<INelkoLogItem> GetItems(int index) override;
    std::string GetJustName() override { return FJustName; }
    void SetJustName(const std::string& value) override;
    std::int32_t GetMaxFileSize() override { return FMaxFileSize; }
    void SetMaxFileSize(std::int32_t value) override { FMaxFileSize = value; }
    std::string GetName() override { return FName; }
    TFilterFileItemMethod GetOnFilterFileItem() override { return FOnFilterFileItem; }
    void SetOnFilterFileItem(TFilterFileItemMethod value) override { FOnFilterFileItem = value; }
    bool GetPublishLogItems() override { return FPublishLogItems; }
    void SetPublishLogItems(bool value) override { FPublishLogItems = value; }
    bool GetUseInMemoryList() override { return FUseInMemoryList; }
    void SetUseInMemoryList(bool value) override { FUseInMemoryList = value; }
    bool GetUseXMLWhenSaving() override { return FUseXMLWhenSaving; }
    void SetUseXMLWhenSaving(bool value) override { FUseXMLWhenSaving = value; }
    std::string GetXMLRootElementName() override { return FXMLRootElementName; }
    void SetXMLRootElementName(const std::string& value) override { FXMLRootElementName = value; }

    // Logs made by class name get their name here.
    void SetName(const std::string& value) { FName = value; }
    // The class of the items Add(text) makes.
    virtual Rtl::TClass GetLogItemClass();

protected:
    // The new item Add(text) adds.
    virtual Rtl::Intf<INelkoLogItem> CreateTextItem(const std::string& text);
    // The local time that names archives (a test may stand in another clock).
    virtual double CurrentTime();
    void AppendToFile(INelkoLogItem* item);

private:
    void AppendToXMLFile(INelkoLogItem* item, const std::string& fileName);
    // A cached tail belongs to the file it was read from.
    void ForgetTail();

    std::string FName;
    std::recursive_mutex FLock; // the item list's lock: serialises every file operation of the log
    std::vector<Rtl::Intf<INelkoLogItem>> FItems;
    std::string FFilePath;
    std::string FJustName;
    std::string FFileExt;
    bool FAutoSave = false;
    bool FUseInMemoryList = false;
    bool FPublishLogItems = true;
    bool FUseXMLWhenSaving = false;
    std::string FXMLRootElementName;
    std::int32_t FMaxFileSize = 0;
    TFilterFileItemMethod FOnFilterFileItem;
    TQblXMLWriter* FWriter = nullptr; // made on the first XML append and kept
    std::string FTail; // the closing text of the XML file, cached after the first append
    bool FTailKnown = false;
};

class TNelkoEventLog : public TNelkoLog, public INelkoEventLog {
    TN_CLASS(TNelkoEventLog, TNelkoLog, INelkoEventLog)
    TN_FORWARD_IINTERFACE(TNelkoLog)
public:
    TNelkoEventLog() = default;
    explicit TNelkoEventLog(const std::string& name) : TNelkoLog(name) {}

    Rtl::TClass GetLogItemClass() override;

    // INelkoLog, through the log.
    Rtl::Intf<INelkoLogItem> Add(const std::string& text) override { return TNelkoLog::Add(text); }
    int Add(INelkoLogItem* item) override { return TNelkoLog::Add(item); }
    void ArchiveLogFileIfNeeded() override { TNelkoLog::ArchiveLogFileIfNeeded(); }
    void Clear() override { TNelkoLog::Clear(); }
    void DeleteLogFile() override { TNelkoLog::DeleteLogFile(); }
    void DeleteLogFile(const std::string& fileName) override { TNelkoLog::DeleteLogFile(fileName); }
    void LoadFromFile(const std::string& fileName) override { TNelkoLog::LoadFromFile(fileName); }
    void SaveToStrings(Rtl::TStrings* strings) override { TNelkoLog::SaveToStrings(strings); }
    void SaveToVerboseStrings(Rtl::TStrings* strings) override { TNelkoLog::SaveToVerboseStrings(strings); }
    bool GetAutoSave() override { return TNelkoLog::GetAutoSave(); }
    void SetAutoSave(bool value) override { TNelkoLog::SetAutoSave(value); }
    int GetCount() override { return TNelkoLog::GetCount(); }
    std::string GetFileExt() override { return TNelkoLog::GetFileExt(); }
    void SetFileExt(const std::string& value) override { TNelkoLog::SetFileExt(value); }
    std::string GetFilename() override { return TNelkoLog::GetFilename(); }
    void SetFilename(const std::string& value) override { TNelkoLog::SetFilename(value); }
    std::string GetFilePath() override { return TNelkoLog::GetFilePath(); }
    void SetFilePath(const std::string& value) override { TNelkoLog::SetFilePath(value); }
    Rtl::Intf<INelkoLogItem> GetItems(int index) override { return TNelkoLog::GetItems(index); }
    std::string GetJustName() override { return TNelkoLog::GetJustName(); }
    void SetJustName(const std::string& value) override { TNelkoLog::SetJustName(value); }
    std::int32_t GetMaxFileSize() override { return TNelkoLog::GetMaxFileSize(); }
    void SetMaxFileSize(std::int32_t value) override { TNelkoLog::SetMaxFileSize(value); }
    std::string GetName() override { return TNelkoLog::GetName(); }
    TFilterFileItemMethod GetOnFilterFileItem() override { return TNelkoLog::GetOnFilterFileItem(); }
    void SetOnFilterFileItem(TFilterFileItemMethod value) override { TNelkoLog::SetOnFilterFileItem(value); }
    bool GetPublishLogItems() override { return TNelkoLog::GetPublishLogItems(); }
    void SetPublishLogItems(bool value) override { TNelkoLog::SetPublishLogItems(value); }
    bool GetUseInMemoryList() override { return TNelkoLog::GetUseInMemoryList(); }
    void SetUseInMemoryList(bool value) override { TNelkoLog::SetUseInMemoryList(value); }
    bool GetUseXMLWhenSaving() override { return TNelkoLog::GetUseXMLWhenSaving(); }
    void SetUseXMLWhenSaving(bool value) override { TNelkoLog::SetUseXMLWhenSaving(value); }
    std::string GetXMLRootElementName() override { return TNelkoLog::GetXMLRootElementName(); }
    void SetXMLRootElementName(const std::string& value) override { TNelkoLog::SetXMLRootElementName(value); }

    Rtl::Intf<INelkoAppEvent> Add(TEventAlertType alertType, const std::string& source,
                                  const std::string& description, const std::string& category,
                                  std::int32_t eventType) override;
    Rtl::Intf<INelkoAppEvent> CreateEvent(TEventAlertType alertType, const std::string& source,
                                          const std::string& description, const std::string& category,
                                          std::int32_t eventType, Rtl::TClass itemClass) override;

protected:
    Rtl::Intf<INelkoLogItem> CreateTextItem(const std::string& text) override;
};

class TLogService : public TService, public ILogService {
    TN_CLASS(TLogService, TService, ILogService)
    TN_FORWARD_ISERVICE(TService)
public:
    TLogService();
    ~TLogService() override;

    void AfterConstruction() override;

    Rtl::Intf<INelkoLog> CreateLog(const std::string& name, const std::string& className) override;
    int DeleteLog(const std::string& name) override;
    int IndexOf(const std::string& name) override;
    Rtl::Intf<INelkoLog> RequestLog(const std::string& name, const std::string& className) override;
    Rtl::Intf<INelkoLog> GetLogByName(const std::string& name) override;
    int GetLogCount() override;
    Rtl::Intf<INelkoLog> GetLogs(int index) override;

protected:
    // Every log archives its file when it has reached its maximum size.
    void DoShutdown() override;

private:
    Rtl::TOwned<TQblIntfStringlist> FLogs;
};

} // namespace BaseRuntime
