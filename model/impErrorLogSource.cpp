/*
 * Turns log files on disk into list items and keeps the list of selected entries in step with
 * their selection flags. Control runs through notifications: setting a file's SelectedFlag raises
 * a change, DoModified receives it, asks the file for its entries and thereby triggers the
 * one-time read, then adds or removes them. The order therefore matters: the selected-entries list
 * must exist before the files are filled in, and a file needs its name before it is selected.
 * Entries are cached per file, so that deselecting takes out the same objects that selecting put
 * in.
 */
#include "model/impErrorLogSource.h"

#include "foundation/base/strings/FileSupport.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "model/uModelClassIds.h"
#include "model/uZDutils.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fnmatch.h>
#include <sys/stat.h>

namespace BaseModel {

using Rtl::Intf;
using namespace BaseRuntime;
namespace fs = std::filesystem;

namespace {

// Short date and long time, as lists and tables show times.
std::string FormattedTime(Rtl::TDateTime value) { return Rtl::FormatDateTime("c", value); }

// Compares byte by byte in lower case, so App.log sorts before app1.log because '.' (46) is less
// than '1' (49). The unsigned char parameters matter: tolower must not be given a negative value.
bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

// Puts a carriage return before each line feed, so "a\nb" grows from 3 to 4 characters. The
// reserve allows for one break per 16 characters; text with more breaks just makes the string grow
// again.
std::string WithCRLF(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

} // namespace

// ---- TLogItem

const Rtl::TPropertyTable& TLogItem::PublishedProperties() {
    using P = TLogItem;
    // Built on the first call and shared by all objects of the class. The lambdas run at each
    // read, so the values are current although the table is fixed.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .ReadOnly("AlertType", [](P& o) { return o.GetAlertType(); })
            .ReadOnly("AlertTypeText", [](P& o) { return o.GetAlertTypeText(); })
            .ReadOnly("Description", [](P& o) { return o.GetDescription(); })
            .ReadOnly("Details", [](P& o) { return o.GetDetails(); })
            .ReadOnly("ID", [](P& o) { return o.GetID(); })
            .ReadOnly("Severity", [](P& o) { return o.GetSeverity(); })
            .ReadOnly("SeverityText", [](P& o) { return o.GetSeverityText(); })
            .ReadOnly("Timestamp", Rtl::BuiltinTypeInfo(Rtl::btDateTime), [](P& o) { return o.GetTimestamp(); })
            .ReadOnly("FormattedTimestamp", [](P& o) { return o.GetFormattedTimestamp(); })
            .ReadOnly("ErrorType", [](P& o) { return o.GetErrorType(); })
            .Build();
    return table;
}

// An item without an entry is valid: this getter and those below then answer with a neutral
// default such as atLog, 0 or an empty string.
TEventAlertType TLogItem::GetAlertType() { return FErrorLogItem ? FErrorLogItem->GetAlertType() : atLog; }

std::string TLogItem::GetAlertTypeText() { return FErrorLogItem ? FErrorLogItem->GetAlertTypeString() : std::string(); }

// A user message of blanks counts as missing and the prefix takes its place. A message that is
// used keeps its surrounding blanks, since only the test trims.
std::string TLogItem::GetDescription() {
    if (!FErrorLogItem) return {};
    std::string text = FErrorLogItem->GetUserMessage();
    if (Rtl::Trim(text).empty()) text = FErrorLogItem->GetPrefix();
    return text;
}

// The call stack follows on a new line, and only if it holds more than blanks. Line breaks are
// converted in the stack alone; the message is passed on as it is.
std::string TLogItem::GetDetails() {
    if (!FErrorLogItem) return {};
    std::string text = FErrorLogItem->GetErrorMessage();
    const std::string stack = FErrorLogItem->GetCallstack();
    if (!Rtl::Trim(stack).empty()) text += "\r\n" + WithCRLF(stack);
    return text;
}

std::int32_t TLogItem::GetID() { return FErrorLogItem ? FErrorLogItem->GetErrorNo() : 0; }

TNelkoExceptionSeverity TLogItem::GetSeverity() { return FErrorLogItem ? FErrorLogItem->GetSeverity() : NelkoES_Unknown; }

// The conversion to an unsigned type turns a negative severity into a huge number, so one
// comparison catches both ends. Severity 3 gives the fourth string, while 4 or -1 gives the first.
std::string TLogItem::GetSeverityText() {
    const auto severity = static_cast<std::size_t>(GetSeverity());
    return severity < 4 ? NelkoSeverityStrings[severity] : NelkoSeverityStrings[0];
}

Rtl::TDateTime TLogItem::GetTimestamp() { return FErrorLogItem ? FErrorLogItem->GetTimeAdded() : 0; }

std::string TLogItem::GetFormattedTimestamp() { return FormattedTime(GetTimestamp()); }

// Compares by identity: setting the same entry object again raises no change.
void TLogItem::SetErrorLogItem(IErrorLogItemImpl* value) {
    if (value == FErrorLogItem.get()) return;
    FErrorLogItem = value;
    Modified(AsEMRoot(), "ErrorLogItem", mtUpdate);
}

// ---- TLogFileItem

const Rtl::TPropertyTable& TLogFileItem::PublishedProperties() {
    using P = TLogFileItem;
    // Writes through the table go to the ordinary setters, so they raise the same notifications as
    // direct calls. The file size is the exception, as its setter stores the value silently.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("ActiveLogFile", [](P& o) { return o.GetActiveLogFile(); },
                      [](P& o, bool v) { o.SetActiveLogFile(v); })
            .Property("Filename", [](P& o) { return o.GetFilename(); },
                      [](P& o, const std::string& v) { o.SetFilename(v); })
            .Property("Filesize", [](P& o) { return o.GetFilesize(); }, [](P& o, std::int32_t v) { o.SetFilesize(v); })
            .Property("SelectedFlag", [](P& o) { return o.GetSelectedFlag(); },
                      [](P& o, bool v) { o.SetSelectedFlag(v); })
            .Property("Timestamp", Rtl::BuiltinTypeInfo(Rtl::btDateTime), [](P& o) { return o.GetTimestamp(); },
                      [](P& o, double v) { o.SetTimestamp(v); })
            .ReadOnly("BaseName", [](P& o) { return o.GetBaseName(); })
            .ReadOnly("Path", [](P& o) { return o.GetPath(); })
            .ReadOnly("FormattedTimestamp", [](P& o) { return o.GetFormattedTimestamp(); })
            .Build();
    return table;
}

std::string TLogFileItem::GetBaseName() { return fs::path(FFilename).filename().string(); }

// A bare file name has no folder and gives an empty path. Adding the delimiter there would turn it
// into the root folder.
std::string TLogFileItem::GetPath() {
    const std::string folder = fs::path(FFilename).parent_path().string();
    return folder.empty() ? folder : detail::WithTrailingDelimiter(folder);
}

std::string TLogFileItem::GetFormattedTimestamp() { return FormattedTime(FTimestamp); }

// Reads the file through a temporary log object and keeps the wrapped entries for the lifetime of
// this item. Later calls return at once, even if the file has grown since.
void TLogFileItem::ReadLogItems() {
    if (FLogItemsRead) return;
    Intf<INelkoLog> log(static_cast<INelkoLog*>(Rtl::New<TNelkoLog>("TempErrorLogViewer")));
    // These settings have to precede the load. The log serves for reading this one file, so
    // autosave and publishing are switched off and the size limit is raised to the largest 32-bit
    // value.
    log->SetMaxFileSize(INT32_MAX);
    log->SetAutoSave(false);
    log->SetPublishLogItems(false);
    log->SetUseInMemoryList(true);
    log->SetUseXMLWhenSaving(true);
    log->LoadFromFile(FFilename);
    std::vector<Intf<ILogItem>> items;
    for (int i = 0; i < log->GetCount(); ++i) {
        Intf<IErrorLogItemImpl> entry = Rtl::Supports<IErrorLogItemImpl>(log->GetItems(i));
        // Plain log entries and those without the needed interface are left out, so the item count
        // can be lower than the log's own count, and the indexes differ from the log's.
        if (!entry || entry->GetAlertType() == atLog) continue;
        Intf<ILogItem> item = Rtl::As<ILogItem>(Schema()->CreateObject("LogItem", nullptr, ""));
        item->SetErrorLogItem(entry.get());
        items.push_back(item);
    }
    // Stored only after the loop has finished. If loading throws, the flag stays false, no partial
    // list is kept and the next call tries again.
    FLogItems = std::move(items);
    FLogItemsRead = true;
}

// May read the whole file, so the first call can be slow.
std::int32_t TLogFileItem::GetLogItemCount() {
    ReadLogItems();
    return static_cast<std::int32_t>(FLogItems.size());
}

// Valid indexes run from 0 to the count less one; others throw EListError. The file is read first,
// because the range is not known before.
Intf<ILogItem> TLogFileItem::GetLogItems(std::int32_t index) {
    ReadLogItems();
    if (index < 0 || index >= static_cast<std::int32_t>(FLogItems.size()))
        throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    return FLogItems[static_cast<std::size_t>(index)];
}

void TLogFileItem::SetActiveLogFile(bool value) {
    if (value == FActiveLogFile) return;
    FActiveLogFile = value;
    Modified(AsEMRoot(), "ActiveLogFile", mtUpdate);
}

// Does not reset the read flag, so the name has to be set before the entries are first asked for.
void TLogFileItem::SetFilename(const std::string& value) {
    if (value == FFilename) return;
    FFilename = value;
    Modified(AsEMRoot(), "Filename", mtUpdate);
}

// The early return does more than save work: the list adds the entries at each change to true, so
// a repeated true must not raise a second notification.
void TLogFileItem::SetSelectedFlag(bool value) {
    if (value == FSelectedFlag) return;
    FSelectedFlag = value;
    Modified(AsEMRoot(), "SelectedFlag", mtUpdate);
}

void TLogFileItem::SetTimestamp(Rtl::TDateTime value) {
    if (value == FTimestamp) return;
    FTimestamp = value;
    Modified(AsEMRoot(), "Timestamp", mtUpdate);
}

// The active file is left alone. Deselecting comes first, because the list may still have to read
// the entries to remove them and that needs the file. A failed removal raises no exception, and
// the item itself is not taken out of the list here.
void TLogFileItem::Delete() {
    if (FActiveLogFile) return;
    SetSelectedFlag(false);
    std::error_code ignored;
    fs::remove(FFilename, ignored);
    Modified(AsEMRoot(), "ActiveLogFile", mtUpdate);
}

// ---- TLogFileList

void TLogFileList::Constructed() {
    TEMList::Constructed();
    // Must come before Fill, which selects the current file: DoModified returns without adding
    // entries while this list is null.
    FSelectedErrorList = Rtl::As<IEMList>(Schema()->CreateObject(&TEMList::StaticClass(), AsEMRoot(), ""));
    Fill();
}

// Gives null if the element at this index is not a log file item.
Intf<ILogFileItem> TLogFileList::GetItem(std::int32_t index) { return Rtl::Supports<ILogFileItem>(GetItems(index)); }

void TLogFileList::SetItem(std::int32_t index, ILogFileItem* item) {
    Intf<IEMRoot> root = item ? Rtl::As<IEMRoot>(Intf<ILogFileItem>(item)) : nullptr;
    SetItems(index, root.get());
}

void TLogFileList::Fill() {
    Intf<INelkoEventLog> log = Nelko()->GetEventLog();
    if (!log) return;
    // With the name App and the extension .log the mask is App*.log, which matches App.log as well
    // as App_1.log.
    const std::string mask = log->GetJustName() + "*" + log->GetFileExt();
    // The names as the log names its own file, so that the current one compares equal.
    const std::string prefix = log->GetFilePath().empty() ? std::string() : log->GetFilePath() + "/";
    const std::string current = log->GetFilename();
    std::vector<std::string> names;
    // Passing an error code keeps the iteration from throwing: an unreadable folder ends the loop,
    // and with no names found the list stays empty.
    std::error_code ec;
    for (fs::directory_iterator it(prefix.empty() ? "." : log->GetFilePath(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        if (::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        names.push_back(prefix + name);
    }
    if (names.empty()) return;
    // Directory iteration has no defined order, so the names are sorted to give a stable list.
    std::sort(names.begin(), names.end(), LessNoCase);
    BeginUpdate();
    try {
        for (const std::string& name : names) {
            Intf<ILogFileItem> item = Rtl::As<ILogFileItem>(Schema()->CreateObject("LogFileItem", AsEMRoot(), ""));
            item->SetFilename(name);
            struct stat st {};
            // If the file vanished after the scan, the item is still listed, with its size and
            // time left at 0.
            if (::stat(name.c_str(), &st) == 0) {
                // Sizes beyond the 32-bit field are shown as its largest value, not as a wrapped number.
                item->SetFilesize(static_cast<std::int32_t>(std::min<off_t>(st.st_size, INT32_MAX)));
                item->SetTimestamp(detail::UnixTimeToDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
            }
            item->SetActiveLogFile(name == current);
            Add(Rtl::As<IEMRoot>(item).get());
            // Comes after Add and after the name is set, since this change makes the list load the
            // entries. Only the current file is selected, so the others are not read yet.
            item->SetSelectedFlag(name == current);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Lets the base class handle the change first, then reacts to a changed SelectedFlag of a file by
// moving that file's entries in or out of the selected list.
void TLogFileList::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMList::DoModified(target, propertyName, type);
    if (Intf<ILogFileItem> file = target ? Rtl::Supports<ILogFileItem>(target) : nullptr) {
        Core::OutputDebugString("aTarget: is ILogFileItem");
        // The null test covers changes that arrive before Constructed has made the list.
        if (type != mtUpdate || propertyName != "SelectedFlag" || !FSelectedErrorList) return;
        Intf<ISaveCursor> cursor = uZDutils::ChangeCursor(tcGUI::crHourGlass);
        // Brackets the loop so that a file with many entries is handled as one update. Both ways
        // out, normal and by exception, must reach EndUpdate.
        FSelectedErrorList->BeginUpdate();
        try {
            const bool selected = file->GetSelectedFlag();
            const std::int32_t count = file->GetLogItemCount();
            for (std::int32_t i = 0; i < count; ++i) {
                Intf<IEMRoot> entry = Rtl::As<IEMRoot>(file->GetLogItems(i));
                // Removal can work by object because the file item returns the same cached entry
                // objects each time.
                if (selected)
                    FSelectedErrorList->Add(entry.get());
                else
                    FSelectedErrorList->Remove(entry.get());
            }
        } catch (...) {
            FSelectedErrorList->EndUpdate();
            throw;
        }
        FSelectedErrorList->EndUpdate();
    } else if (target && Rtl::Supports<ILogItem>(target)) {
        Core::OutputDebugString("aTarget: is ILogItem");
    }
}

namespace {
const Rtl::TClassRegistrar RegisterLogFileItemClass(TLogFileItem::StaticClass());
const Rtl::TClassRegistrar RegisterLogItemClass(TLogItem::StaticClass());
const Rtl::TClassRegistrar RegisterLogFileListClass(TLogFileList::StaticClass());
// The ids must match the strings given to CreateObject in ReadLogItems and Fill.
const TModelClassIdsRegistrar ErrorLogSourceClassIds({{"LogFileItem", "LogFileItem", "Other", &TLogFileItem::StaticClass()},
                                                      {"LogItem", "LogItem", "Other", &TLogItem::StaticClass()}});
} // namespace

} // namespace BaseModel
