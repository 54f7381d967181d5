#pragma once
// The logs of the operation software: log items (plain texts, application events and, in the error handler's
// unit, error entries), the logs that keep them in memory, append them to their file and publish them, the
// application event log, and the log service that owns the logs by name.

#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <map>
#include <string>

namespace Rtl {
class TStrings;
}

namespace BaseRuntime {

class TQblXMLWriter;
struct INelkoLog;

// The name under which the controller asks the log service for the application event log, and the class the
// log is made of.
inline constexpr const char* ApplicationEventLogName = "Application Event Log";
inline constexpr const char* NelkoEventLogClassname = "TNelkoEventLog";

struct INelkoLogItem : Rtl::IInterface {
    TN_INTERFACE(INelkoLogItem, "{6A1D3E70-4B28-4C95-9E0F-2D7B5A1C8E01}");
    // The item's record element, written through the writer at its current indentation.
    virtual void WriteToXML(TQblXMLWriter* writer) = 0;
    virtual std::string GetAsLogFileString() = 0;
    virtual std::string GetAsString() = 0;
    // The time added as date-time text, ": " and the verbose text.
    virtual std::string GetAsVerboseString() = 0;
    virtual double GetTimeAdded() = 0;
    // The time added as date-time text, ": " and GetAsString.
    virtual std::string GetAsTimeString() = 0;
};

struct INelkoAppEvent : INelkoLogItem {
    TN_INTERFACE(INelkoAppEvent, "{6A1D3E71-4B28-4C95-9E0F-2D7B5A1C8E01}");
    virtual TEventAlertType GetAlertType() = 0;
    virtual std::string GetAlertTypeString() = 0;
    virtual std::string GetCategory() = 0;
    virtual std::string GetDescription() = 0;
    virtual std::int32_t GetEventType() = 0;
    virtual std::string GetSource() = 0;
    virtual std::string GetUsername() = 0;
    virtual void SetAlertType(TEventAlertType value) = 0;
    virtual void SetCategory(const std::string& value) = 0;
    virtual void SetDescription(const std::string& value) = 0;
    virtual void SetEventType(std::int32_t value) = 0;
    virtual void SetSource(const std::string& value) = 0;
    virtual void SetUsername(const std::string& value) = 0;
};

// May refuse an item for the log's file by clearing aIncludeItem.
using TFilterFileItemMethod = Rtl::TMethod<void(INelkoLog* aSender, INelkoLogItem* aItem, bool& aIncludeItem)>;

struct INelkoLog : Rtl::IInterface {
    TN_INTERFACE(INelkoLog, "{6A1D3E72-4B28-4C95-9E0F-2D7B5A1C8E01}");
    // A new item of the log's item class holding the text, added.
    virtual Rtl::Intf<INelkoLogItem> Add(const std::string& text) = 0;
    // The index in the item list, -1 when the log keeps no list.
    virtual int Add(INelkoLogItem* item) = 0;
    // Moves the file aside when it has reached the maximum size.
    virtual void ArchiveLogFileIfNeeded() = 0;
    // Empties the item list; the file stays.
    virtual void Clear() = 0;
    virtual void DeleteLogFile() = 0;
    virtual void DeleteLogFile(const std::string& fileName) = 0;
    // Reads the records of the file (the log's own when the name is empty).
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual void SaveToStrings(Rtl::TStrings* strings) = 0;
    virtual void SaveToVerboseStrings(Rtl::TStrings* strings) = 0;
    virtual bool GetAutoSave() = 0;
    virtual void SetAutoSave(bool value) = 0;
    virtual int GetCount() = 0;
    virtual std::string GetFileExt() = 0;
    virtual void SetFileExt(const std::string& value) = 0;
    virtual std::string GetFilename() = 0;
    virtual void SetFilename(const std::string& value) = 0;
    virtual std::string GetFilePath() = 0;
    virtual void SetFilePath(const std::string& value) = 0;
    virtual Rtl::Intf<INelkoLogItem> GetItems(int index) = 0;
    virtual std::string GetJustName() = 0;
    virtual void SetJustName(const std::string& value) = 0;
    virtual std::int32_t GetMaxFileSize() = 0;
    virtual void SetMaxFileSize(std::int32_t value) = 0;
    virtual std::string GetName() = 0;
    virtual TFilterFileItemMethod GetOnFilterFileItem() = 0;
    virtual void SetOnFilterFileItem(TFilterFileItemMethod value) = 0;
    virtual bool GetPublishLogItems() = 0;
    virtual void SetPublishLogItems(bool value) = 0;
    virtual bool GetUseInMemoryList() = 0;
    virtual void SetUseInMemoryList(bool value) = 0;
    virtual bool GetUseXMLWhenSaving() = 0;
    virtual void SetUseXMLWhenSaving(bool value) = 0;
    virtual std::string GetXMLRootElementName() = 0;
    virtual void SetXMLRootElementName(const std::string& value) = 0;
};

struct INelkoEventLog : INelkoLog {
    TN_INTERFACE(INelkoEventLog, "{6A1D3E73-4B28-4C95-9E0F-2D7B5A1C8E01}");
    using INelkoLog::Add;
    // A new application event with the five values, added; returns it.
    virtual Rtl::Intf<INelkoAppEvent> Add(TEventAlertType alertType, const std::string& source,
                                          const std::string& description, const std::string& category,
                                          std::int32_t eventType) = 0;
    // A new event of the class (which must implement INelkoAppEvent; a plain application event without
    // class) with the five values, not added.
    virtual Rtl::Intf<INelkoAppEvent> CreateEvent(TEventAlertType alertType, const std::string& source,
                                                  const std::string& description, const std::string& category,
                                                  std::int32_t eventType, Rtl::TClass itemClass) = 0;
};

// Published for every item added to a log that publishes its items: author "NelkoLogService", article name =
// the log's name.
struct INelkoLogArticle : IPubArticle {
    TN_INTERFACE(INelkoLogArticle, "{6A1D3E74-4B28-4C95-9E0F-2D7B5A1C8E01}");
    virtual Rtl::Intf<INelkoLog> GetLog() = 0;
    virtual Rtl::Intf<INelkoLogItem> GetLogItem() = 0;
};

struct ILogService : IService {
    TN_INTERFACE(ILogService, "{6A1D3E75-4B28-4C95-9E0F-2D7B5A1C8E01}");
    // A new log of the class (registered by name, descending from TNelkoLog; TNelkoLog when empty).
    virtual Rtl::Intf<INelkoLog> CreateLog(const std::string& name, const std::string& className) = 0;
    // The index the log had, -1 when there was none.
    virtual int DeleteLog(const std::string& name) = 0;
    virtual int IndexOf(const std::string& name) = 0;
    // The log of that name, made by CreateLog when there is none.
    virtual Rtl::Intf<INelkoLog> RequestLog(const std::string& name, const std::string& className) = 0;
    virtual Rtl::Intf<INelkoLog> GetLogByName(const std::string& name) = 0;
    virtual int GetLogCount() = 0;
    virtual Rtl::Intf<INelkoLog> GetLogs(int index) = 0;
};

// ---- Log items

// A record read back from a log file: the text of each child element of the record, by element name (the
// first of each name).
using TLogRecordFields = std::map<std::string, std::string>;

class TNelkoLogItem : public TNelkoIntfRoot, public INelkoLogItem {
    TN_CLASS(TNelkoLogItem, TNelkoIntfRoot, INelkoLogItem)
    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    TNelkoLogItem();

    void WriteToXML(TQblXMLWriter* writer) override;
    std::string GetAsLogFileString() override { return GetAsVerboseString(); }
    std::string GetAsString() override { return {}; }
    std::string GetAsVerboseString() override;
    double GetTimeAdded() override { return FTimeAdded; }
    std::string GetAsTimeString() override;

    virtual std::string GetDescription() { return FDescription; }
    void SetTimeAdded(double value) { FTimeAdded = value; }
    const std::string& ElementName() const { return FElementName; }

    // The time as the records write it: "yyyy.mm.dd hh:nn:ss:zz", the milliseconds with at least two digits.
    static std::string RecordTimeText(double time);
    // The date-time text of the verbose forms.
    static std::string TimeText(double time);

protected:
    virtual std::string DoGetAsVerboseString() { return GetAsString(); }
    // The child elements of the record, in order (the time first).
    virtual void DoWriteToXML(TQblXMLWriter* writer);
    // One child element on a line of its own; CR LF in the value makes it a CDATA section. An empty value is
    // left out, or written as an empty-element tag when it is not to be left out.
    static void WriteField(TQblXMLWriter* writer, const std::string& name, const std::string& value,
                           bool omitIfEmpty);

    std::string FDescription;
    double FTimeAdded = 0;
    std::string FElementName = "NelkoLogItem";
};

// A plain text.
class TStringLogItem : public TNelkoLogItem {
    TN_CLASS(TStringLogItem, TNelkoLogItem)
public:
    TStringLogItem() = default;
    explicit TStringLogItem(const std::string& text) : FText(text) {}

    std::string GetAsString() override { return FText; }
    std::string GetAsLogFileString() override;

protected:
    void DoWriteToXML(TQblXMLWriter* writer) override;

private:
    std::string FText;
};

// An application event: alert type, category, source, user and event type beside the description.
class TNelkoAppEvent : public TNelkoLogItem, public INelkoAppEvent {
    TN_CLASS(TNelkoAppEvent, TNelkoLogItem, INelkoAppEvent)
    TN_FORWARD_IINTERFACE(TNelkoLogItem)
public:
    // The user is the controller's user of the moment.
    TNelkoAppEvent();

    void WriteToXML(TQblXMLWriter* writer) override { TNelkoLogItem::WriteToXML(writer); }
    std::string GetAsLogFileString() override { return TNelkoLogItem::GetAsLogFileString(); }
    std::string GetAsString() override { return TNelkoLogItem::GetAsString(); }
    std::string GetAsVerboseString() override { return TNelkoLogItem::GetAsVerboseString(); }
    double GetTimeAdded() override { return TNelkoLogItem::GetTimeAdded(); }
    std::string GetAsTimeString() override { return TNelkoLogItem::GetAsTimeString(); }

    TEventAlertType GetAlertType() override { return FAlertType; }
    std::string GetAlertTypeString() override { return NelkoEventAlertTypeStrings[FAlertType]; }
    std::string GetCategory() override { return FCategory; }
    std::string GetDescription() override { return TNelkoLogItem::GetDescription(); }
    std::int32_t GetEventType() override { return FEventType; }
    std::string GetSource() override { return FSource; }
    std::string GetUsername() override { return FUsername; }
    void SetAlertType(TEventAlertType value) override { FAlertType = value; }
    void SetCategory(const std::string& value) override { FCategory = value; }
    void SetDescription(const std::string& value) override { FDescription = value; }
    void SetEventType(std::int32_t value) override { FEventType = value; }
    void SetSource(const std::string& value) override { FSource = value; }
    void SetUsername(const std::string& value) override { FUsername = value; }

    // Fills the event from a record read back from a file.
    virtual void ReadFromRecord(const TLogRecordFields& fields);

protected:
    void DoWriteToXML(TQblXMLWriter* writer) override;

    TEventAlertType FAlertType = atLog;
    std::string FCategory;
    std::string FSource;
    std::string FUsername;
    std::int32_t FEventType = 0;
};

class TNelkoLogArticle : public TPubArticle, public INelkoLogArticle {
    TN_CLASS(TNelkoLogArticle, TPubArticle, INelkoLogArticle)
    TN_FORWARD_IINTERFACE(TPubArticle)
public:
    TNelkoLogArticle() = default;
    TNelkoLogArticle(const std::string& author, const std::string& articleName, INelkoLog* log,
                     INelkoLogItem* item)
        : TPubArticle(author, articleName), FLog(log), FItem(item) {}

    void ChangeArticleType(std::uint32_t articleType) override { TPubArticle::ChangeArticleType(articleType); }
    std::string GetAuthor() override { return TPubArticle::GetAuthor(); }
    std::string GetName() override { return TPubArticle::GetName(); }
    std::uint32_t GetArticleType() override { return TPubArticle::GetArticleType(); }
    Rtl::Intf<INelkoLog> GetLog() override { return FLog; }
    Rtl::Intf<INelkoLogItem> GetLogItem() override { return FItem; }

private:
    Rtl::Intf<INelkoLog> FLog;
    Rtl::Intf<INelkoLogItem> FItem;
};

} // namespace BaseRuntime
