/*
 * Keeps named logs and sends each added item to up to three places: a list in memory, a log file
 * and the publisher. TLogService owns the logs by name, creates them on request and archives their
 * files at shutdown. A log writes either flat text or an XML file that stays a complete document
 * after each append, because the new record is written over the closing tag and the tag is put
 * back behind it. The cached closing tag, FTail, belongs to one file, so whatever renames, deletes
 * or archives that file has to clear it. Loading parses the XML into field maps first and then
 * passes the records through the same Add, with saving and publishing switched off.
 */
#include "foundation/framework/logs/impNelkoLogService.h"

#include "foundation/base/objects/QblExceptions.h"
#include "foundation/base/streams/DomSupport.h"
#include "foundation/base/streams/QblXMLWriter.h"
#include "foundation/framework/errors/impErrorHandler.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Packages.h"
#include "platform/rtl/SysUtils.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace BaseRuntime {

using namespace Rtl;
namespace fs = std::filesystem;

namespace {

// These registrars run while the program loads, so CreateLog can later find a log class by its
// name. The service class is registered twice, once under an alias and once under its own name.
Rtl::TClassAliasRegistrar regLogService(TLogService::StaticClass(), "NelkoLogService");
Rtl::TClassRegistrar regLogService2(TLogService::StaticClass());
Rtl::TClassRegistrar regNelkoLog(TNelkoLog::StaticClass());
Rtl::TClassRegistrar regEventLog(TNelkoEventLog::StaticClass());

constexpr const char* kLogLineBreak = "\r\n";

std::string Quoted(const char* pattern, const std::string& value) { return Rtl::Format(pattern, value); }

// True for a regular file only; a folder of that name, or a path that stat cannot reach, counts as
// missing.
bool LogFileExists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens with close-on-exec; raises the system's error.
int OpenOrRaise(const std::string& name, int flags, mode_t mode = 0644) {
    int fd = ::open(name.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0) RaiseLastOSError();
    return fd;
}

// write may accept fewer bytes than asked, so the loop goes on from done until all are out. A call
// interrupted by a signal is repeated; any other failure raises, and the bytes already written
// stay in the file.
void WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseLastOSError();
        }
        done += static_cast<std::size_t>(n);
    }
}

// Closes the descriptor when the scope ends, which also covers the raising paths between open and
// the last write.
struct TFd {
    int Fd;
    ~TFd() {
        if (Fd >= 0) ::close(Fd);
    }
};

// Switches a log's automatic saving and publishing off for a while.
struct TQuietLog {
    INelkoLog* Log;
    bool AutoSave, Publish;
    explicit TQuietLog(INelkoLog* log) : Log(log), AutoSave(log->GetAutoSave()), Publish(log->GetPublishLogItems()) {
        log->SetAutoSave(false);
        log->SetPublishLogItems(false);
    }
    // Puts back the values found at construction, not simply true, so a log that was already quiet
    // stays quiet. Runs on exceptions too.
    ~TQuietLog() {
        Log->SetAutoSave(AutoSave);
        Log->SetPublishLogItems(Publish);
    }
};

// Walks the siblings from node on and goes down into each element, so AppEvent elements are found
// at any depth and land in records in document order.
void CollectRecords(xmlNode* node, std::vector<TLogRecordFields>& records) {
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (std::strcmp(reinterpret_cast<const char*>(n->name), "AppEvent") == 0) {
            TLogRecordFields fields;
            for (xmlNode* c = n->children; c; c = c->next) {
                if (c->type != XML_ELEMENT_NODE) continue;
                std::string name = reinterpret_cast<const char*>(c->name);
                // When a child name repeats within one event, the first one wins.
                if (fields.count(name)) continue;
                // xmlNodeGetContent returns a fresh copy that the caller must release with
                // xmlFree.
                xmlChar* text = xmlNodeGetContent(c);
                fields[name] = text ? DomSupport::FromDom(text) : std::string();
                if (text) xmlFree(text);
            }
            records.push_back(std::move(fields));
        }
        CollectRecords(n->children, records);
    }
}

} // namespace

// ---- TNelkoLog

TNelkoLog::TNelkoLog() {
    // The default log file sits beside the program: for /opt/app/tool it is
    // /opt/app/tool.NelkoLog.
    fs::path program = GetModuleFileName(MainInstance());
    FFilePath = program.parent_path().string();
    FJustName = program.stem().string();
    FFileExt = ".NelkoLog";
}

// The name labels the log in messages and articles; it has no part in the file name.
TNelkoLog::TNelkoLog(const std::string& name) : TNelkoLog() { FName = name; }

TNelkoLog::~TNelkoLog() {
    if (FWriter) FWriter->Free();
}

TClass TNelkoLog::GetLogItemClass() { return &TStringLogItem::StaticClass(); }

Intf<INelkoLogItem> TNelkoLog::CreateTextItem(const std::string& text) {
    return Intf<INelkoLogItem>(static_cast<INelkoLogItem*>(New<TStringLogItem>(text)));
}

double TNelkoLog::CurrentTime() { return Rtl::Now(); }

Intf<INelkoLogItem> TNelkoLog::Add(const std::string& text) {
    Intf<INelkoLogItem> item = CreateTextItem(text);
    Add(item.get());
    return item;
}

// Returns the item's index in the memory list, or -1 when that list is switched off. The three
// targets are independent: an item can be saved or published without being kept.
int TNelkoLog::Add(INelkoLogItem* item) {
    // Holds a reference for the whole call, so the item outlives the filter and the publishing
    // even if nobody else owns it.
    Intf<INelkoLogItem> keep(item);
    int result = -1;
    if (FUseInMemoryList) {
        // The lock covers just the list change; the filter callback and the publisher run after it
        // is released.
        std::lock_guard<std::recursive_mutex> g(FLock);
        FItems.emplace_back(item);
        result = static_cast<int>(FItems.size()) - 1;
    }
    if (FAutoSave) {
        // The filter decides about the file alone. A rejected item stays in the list and is still
        // published.
        bool include = true;
        if (FOnFilterFileItem) FOnFilterFileItem(this, item, include);
        if (include) AppendToFile(item);
    }
    if (FPublishLogItems && NelkoInstalled()) {
        if (Intf<IPublisher> publisher = Nelko()->GetPublisher()) {
            Intf<IPubArticle> article(
                static_cast<IPubArticle*>(static_cast<TPubArticle*>(New<TNelkoLogArticle>("NelkoLogService", FName, this, item))));
            publisher->Publish(article.get());
        }
    }
    return result;
}

void TNelkoLog::AppendToFile(INelkoLogItem* item) {
    // Writes one item at the end of the log file and opens and closes the file on each call, so no
    // descriptor is held between items.
    const std::string fileName = GetFilename();
    if (FJustName.empty() && FFileExt.empty())
        throw Exception(Quoted("Attempted to save the \"%s\" log without first providing a filename!", FName));
    std::lock_guard<std::recursive_mutex> g(FLock);
    // A read-only file gets the owner's write bit added and its other bits kept, for example 0444
    // becomes 0644. A missing file fails stat and passes on to be created below.
    struct stat st {};
    if (::stat(fileName.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
        if (::chmod(fileName.c_str(), st.st_mode | S_IWUSR) != 0)
            throw Exception(Quoted("Unable to set the \"%s\" log file to read/write mode!", fileName));
    }
    if (!FUseXMLWhenSaving) {
        TFd file{OpenOrRaise(fileName, O_WRONLY | O_CREAT | O_APPEND)};
        WriteAll(file.Fd, std::string(60, '-') + kLogLineBreak + item->GetAsLogFileString() + kLogLineBreak);
        return;
    }
    AppendToXMLFile(item, fileName);
}

// Expects FLock to be held, as AppendToFile does, since the writer and the cached tail are shared
// between calls.
void TNelkoLog::AppendToXMLFile(INelkoLogItem* item, const std::string& fileName) {
    if (!FWriter) {
        FWriter = New<TQblXMLWriter>();
        FWriter->IndentString = "  ";
    }
    TQblXMLWriter& w = *FWriter;
    // The writer is reused from item to item, so the header settings are reset before each
    // document or fragment.
    w.CloseXML();
    w.DocTypeName.clear();
    w.HeaderComment.clear();
    w.StylesheetHref.clear();
    if (!LogFileExists(fileName)) {
        w.WriteDeclaration = true;
        w.StartXML();
        // The style sheet's attributes keep the blank in front of the first one, as the declaration does not.
        w.WritelnProcessingInstruction("xml-stylesheet", " href=\"NelkoEventLog.xsl\" type=\"text/xsl\"");
        const std::string root = FXMLRootElementName.empty() ? std::string("NelkoLog") : FXMLRootElementName;
        w.AtLineStart = true;
        w.WritelnOpenElement(root, {"Title"}, {Application()->Title});
        w.SetIndentLevel(1);
        item->WriteToXML(&w);
        w.SetIndentLevel(0);
        w.WritelnCloseElement();
        const std::string text = w.GetXMLText();
        w.CloseXML();
        TFd file{OpenOrRaise(fileName, O_WRONLY | O_CREAT | O_TRUNC)};
        WriteAll(file.Fd, text);
        // The tail of the new file is not known yet; the next append reads it from disk.
        FTail.clear();
        FTailKnown = false;
        return;
    }
    // An existing file gets a bare fragment without declaration, indented one level to sit inside
    // the root. It is built in memory before the file is opened, so an item that fails to write
    // itself leaves the file untouched.
    w.WriteDeclaration = false;
    w.StartXML();
    w.SetIndentLevel(1);
    w.AtLineStart = true;
    item->WriteToXML(&w);
    const std::string record = w.GetXMLText();
    w.CloseXML();

    TFd file{OpenOrRaise(fileName, O_RDWR)};
    const off_t size = ::lseek(file.Fd, 0, SEEK_END);
    if (size < 0) RaiseLastOSError();
    // The tail is read once and then reused, because each append puts the same tail back at the
    // end. A file now shorter than the cached tail must have changed, so it is read again.
    if (!FTailKnown || static_cast<off_t>(FTail.size()) > size) {
        // Looks at no more than the last 128 bytes: for a size of 1000 it reads from 872. The tail
        // runs from the last opening angle bracket to the end, so it includes a line break after
        // the closing tag. With no bracket found, the tail is empty and the record goes at the
        // very end.
        const off_t start = size > 128 ? size - 128 : 0;
        std::string last(static_cast<std::size_t>(size - start), '\0');
        if (!last.empty() && ::pread(file.Fd, last.data(), last.size(), start) != static_cast<ssize_t>(last.size()))
            RaiseLastOSError();
        std::size_t lt = last.rfind('<');
        FTail = lt == std::string::npos ? std::string() : last.substr(lt);
        FTailKnown = true;
    }
    // With a size of 1000 and an 11-byte tail, the record starts at 989 and the tail follows it.
    // The new text is at least as long as what it covers, so no truncation is needed.
    const off_t at = size - static_cast<off_t>(FTail.size());
    if (::lseek(file.Fd, at, SEEK_SET) < 0) RaiseLastOSError();
    WriteAll(file.Fd, record + FTail);
}

void TNelkoLog::ArchiveLogFileIfNeeded() {
    // A limit of zero or less turns archiving off. A file exactly at the limit is archived.
    if (FMaxFileSize <= 0) return;
    std::lock_guard<std::recursive_mutex> g(FLock);
    const std::string fileName = GetFilename();
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (st.st_size < FMaxFileSize) return;
    // The archive's name has no folder: it lands in the process's current folder. Within one minute the name
    // repeats, so a second archiving waits for the next minute.
    std::string archive;
    for (;;) {
        // In this format nn is the minutes, while mm is the month.
        archive = FJustName + "_" + FormatDateTime("yyyymmdd\"_\"hhnn", CurrentTime()) + FFileExt;
        if (!fs::exists(archive)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The error code overload reports a move across file systems as a value, so the copy below can
    // take over instead of an exception ending the call.
    std::error_code ec;
    fs::rename(fileName, archive, ec);
    if (ec == std::errc::cross_device_link) {
        // Another file system: a copy, then the original goes.
        ec.clear();
        fs::copy_file(fileName, archive, ec);
        if (!ec) fs::remove(fileName, ec);
    }
    if (ec) RaiseLastOSError(ec.value());
    // The next append starts a new file, so the old tail must not be used for it.
    FTail.clear();
    FTailKnown = false;
}

// Empties the memory list; the log file stays as it is.
void TNelkoLog::Clear() {
    std::lock_guard<std::recursive_mutex> g(FLock);
    FItems.clear();
}

void TNelkoLog::DeleteLogFile() {
    // The result of unlink is not checked, so deleting a file that is not there passes quietly.
    std::lock_guard<std::recursive_mutex> g(FLock);
    ::unlink(GetFilename().c_str());
    FTail.clear();
    FTailKnown = false;
}

void TNelkoLog::DeleteLogFile(const std::string& fileName) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    ::unlink(fileName.c_str());
    // Deleting some other file leaves the cached tail valid, so it is kept.
    if (fileName == GetFilename()) {
        FTail.clear();
        FTailKnown = false;
    }
}

// Adds the file's records behind the items already in the list; nothing is cleared first. An empty
// name means the log's own file, and loading from another file does not change the log's file
// name.
void TNelkoLog::LoadFromFile(const std::string& fileName) {
    // Without this, Add would append each loaded record to the log file again and publish it as
    // new.
    TQuietLog quiet(this);
    std::string name = fileName.empty() ? GetFilename() : fileName;
    // The second test is needed because a folder alone makes GetFilename return something like
    // /logs/, which is not empty.
    if (name.empty() || (fileName.empty() && FJustName.empty() && FFileExt.empty()))
        throw Exception(Quoted("Attempted to load the \"%s\" log without setting or providing a filename!", FName));
    std::vector<TLogRecordFields> records;
    {
        std::lock_guard<std::recursive_mutex> g(FLock);
        if (!LogFileExists(name))
            throw Exception(Quoted("Unable to load log entries from missing log file \"%s\"!", name));
        if (!FUseXMLWhenSaving) throw Exception("Loading log entries from a flat text file is not currently supported.");
        // The parser goes on after its first error; the first one is the one that says what is wrong.
        struct TFirstError {
            std::string Message;
            int Line = 0;
            bool Seen = false;
            // libxml2 passes back the context given at registration, here the TFirstError.
            // Warnings fall below XML_ERR_ERROR and are ignored.
            static void Handle(void* context, xmlErrorPtr error) {
                auto* self = static_cast<TFirstError*>(context);
                if (self->Seen || !error || error->level < XML_ERR_ERROR) return;
                self->Seen = true;
                self->Message = error->message ? Trim(error->message) : std::string("unknown error");
                self->Line = error->line;
            }
        } first;
        // The handler and its context are saved and put back right after parsing, since first
        // lives on the stack and must not be called once this block is left.
        xmlStructuredErrorFunc oldHandler = xmlStructuredError;
        void* oldContext = xmlStructuredErrorContext;
        xmlSetStructuredErrorFunc(&first, &TFirstError::Handle);
        xmlDocPtr doc = xmlReadFile(name.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING);
        xmlSetStructuredErrorFunc(oldContext, oldHandler);
        // libxml2 can return a document despite errors it recovered from; such a file is refused
        // as well. The failure is reported as a warning, or as debug output without a handler, and
        // the call returns with no records added.
        if (!doc || first.Seen) {
            if (doc) xmlFreeDoc(doc);
            std::string reason = first.Seen ? first.Message : std::string("unknown error");
            int line = first.Line;
            std::string text = "Error parsing log file - " + name + " (" + reason + " Line: " + std::to_string(line) + ")";
            Intf<IErrorHandler> handler = NelkoInstalled() ? Nelko()->GetErrorHandler() : Intf<IErrorHandler>();
            if (handler)
                handler->ErrorOccured(1362, NelkoES_Warning, text, 0);
            else
                Core::OutputDebugString(text);
            return;
        }
        CollectRecords(xmlDocGetRootElement(doc), records);
        xmlFreeDoc(doc);
    }
    for (const TLogRecordFields& fields : records) {
        TErrorLogItem* entry = New<TErrorLogItem>();
        // The reference is taken before the fields are read, so the entry is released if reading
        // raises.
        Intf<INelkoLogItem> item(static_cast<INelkoLogItem*>(static_cast<TNelkoLogItem*>(entry)));
        entry->ReadFromRecord(fields);
        Add(item.get());
    }
}

void TNelkoLog::SaveToStrings(TStrings* strings) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    // EndUpdate has to match BeginUpdate on both paths, hence the catch that calls it and
    // rethrows.
    strings->BeginUpdate();
    try {
        strings->Clear();
        for (auto& item : FItems) strings->Add(item->GetAsTimeString());
    } catch (...) {
        strings->EndUpdate();
        throw;
    }
    strings->EndUpdate();
}

void TNelkoLog::SaveToVerboseStrings(TStrings* strings) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    strings->BeginUpdate();
    try {
        strings->Clear();
        for (auto& item : FItems) strings->Add(item->GetAsVerboseString());
    } catch (...) {
        strings->EndUpdate();
        throw;
    }
    strings->EndUpdate();
}

int TNelkoLog::GetCount() {
    std::lock_guard<std::recursive_mutex> g(FLock);
    return static_cast<int>(FItems.size());
}

std::string TNelkoLog::GetFilename() {
    // Without a folder the name is relative and resolves against the process's current folder.
    if (FFilePath.empty()) return FJustName + FFileExt;
    return FFilePath + "/" + FJustName + FFileExt;
}

void TNelkoLog::SetFilename(const std::string& value) {
    if (value == GetFilename()) return;
    std::lock_guard<std::recursive_mutex> g(FLock);
    std::string normal = value;
    // On POSIX a backslash is an ordinary character to std::filesystem, so without this a
    // Windows-style path would become one long file name.
    for (char& c : normal)
        if (c == '\\') c = '/';
    fs::path p(normal);
    FFilePath = p.parent_path().string();
    FJustName = p.stem().string();
    FFileExt = p.extension().string();
    ForgetTail();
}

void TNelkoLog::ForgetTail() {
    // SetFilename calls this with FLock already held, which works because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> g(FLock);
    FTail.clear();
    FTailKnown = false;
}

void TNelkoLog::SetFileExt(const std::string& value) {
    FFileExt = value;
    ForgetTail();
}

void TNelkoLog::SetFilePath(const std::string& value) {
    FFilePath = value;
    ForgetTail();
}

void TNelkoLog::SetJustName(const std::string& value) {
    FJustName = value;
    ForgetTail();
}

Intf<INelkoLogItem> TNelkoLog::GetItems(int index) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    if (index < 0 || index >= static_cast<int>(FItems.size()))
        throw Rtl::EListError(Rtl::Format(Messages::ListIndexError, index));
    // The caller gets its own reference, so the item stays usable after Clear.
    return FItems[static_cast<std::size_t>(index)];
}

// ---- TNelkoEventLog

TClass TNelkoEventLog::GetLogItemClass() { return &TNelkoAppEvent::StaticClass(); }

// Plain text becomes the description of an event; the other fields keep what the constructor gave
// them.
Intf<INelkoLogItem> TNelkoEventLog::CreateTextItem(const std::string& text) {
    TNelkoAppEvent* event = New<TNelkoAppEvent>();
    event->SetDescription(text);
    return Intf<INelkoLogItem>(static_cast<INelkoLogItem*>(static_cast<TNelkoLogItem*>(event)));
}

Intf<INelkoAppEvent> TNelkoEventLog::Add(TEventAlertType alertType, const std::string& source,
                                         const std::string& description, const std::string& category,
                                         std::int32_t eventType) {
    Intf<INelkoAppEvent> event = CreateEvent(alertType, source, description, category, eventType, nullptr);
    // The qualified call goes to the base class's Add, which stores, saves and publishes the
    // event. The event is returned even when the memory list is off.
    TNelkoLog::Add(static_cast<INelkoLogItem*>(event.get()));
    return event;
}

Intf<INelkoAppEvent> TNelkoEventLog::CreateEvent(TEventAlertType alertType, const std::string& source,
                                                 const std::string& description, const std::string& category,
                                                 std::int32_t eventType, TClass itemClass) {
    // Builds and fills an event without adding it to the log; that is left to the caller. A null
    // itemClass gives a TNelkoAppEvent.
    Intf<INelkoAppEvent> event;
    if (!itemClass) {
        event = Intf<INelkoAppEvent>(static_cast<INelkoAppEvent*>(New<TNelkoAppEvent>()));
    } else {
        // Checked on the class before anything is created, so a wrong class leaves no object
        // behind.
        if (!itemClass->Supports(INelkoAppEvent::IID) || !itemClass->CanCreate())
            throw Exception(Quoted("Called CreateEvent with a log item class (%s) that doesn't implement INelkoAppEvent!",
                                   itemClass->Name));
        TObject* object = itemClass->Create();
        event = object->GetInterface<INelkoAppEvent>();
    }
    event->SetAlertType(alertType);
    event->SetSource(source);
    event->SetDescription(description);
    event->SetCategory(category);
    event->SetEventType(eventType);
    return event;
}

// ---- TLogService

TLogService::TLogService() : FLogs(New<TQblIntfStringlist>()) {
    // In a VCL-style string list the duplicates setting counts only while the list is sorted, so a
    // repeated log name needs both lines to be refused.
    FLogs->SetSorted(true);
    FLogs->SetDuplicates(dupError);
}

TLogService::~TLogService() = default;

void TLogService::AfterConstruction() {
    TService::AfterConstruction();
    FVersionDescription = "Nelko Logging service";
}

Intf<INelkoLog> TLogService::CreateLog(const std::string& name, const std::string& className) {
    Intf<INelkoLog> log;
    if (className.empty()) {
        log = Intf<INelkoLog>(static_cast<INelkoLog*>(New<TNelkoLog>(name)));
    } else {
        TClass cls = FindClass(className);
        if (!cls->InheritsFrom(TNelkoLog::StaticClass()) || !cls->CanCreate())
            throw EInvalidArgument(Quoted("Log classes must descend from %s", "TNelkoLog"));
        TNelkoLog* created = static_cast<TNelkoLog*>(cls->Create());
        log = Intf<INelkoLog>(static_cast<INelkoLog*>(created));
        // Create takes no arguments, so the name is set afterwards and before the log is entered
        // in the list.
        created->SetName(name);
    }
    FLogs->AddInterface(name, log.get());
    return log;
}

// Returns the index the log had, or -1 for an unknown name. The log's file is not deleted.
int TLogService::DeleteLog(const std::string& name) {
    int index = FLogs->IndexOf(name);
    if (index >= 0) FLogs->Delete(index);
    return index;
}

int TLogService::IndexOf(const std::string& name) { return FLogs->IndexOf(name); }

// className matters only when the log has to be created; an existing log is returned whatever its
// class.
Intf<INelkoLog> TLogService::RequestLog(const std::string& name, const std::string& className) {
    if (Intf<INelkoLog> log = GetLogByName(name)) return log;
    return CreateLog(name, className);
}

Intf<INelkoLog> TLogService::GetLogByName(const std::string& name) {
    return Supports<INelkoLog>(FLogs->InterfaceByString(name));
}

int TLogService::GetLogCount() { return FLogs->Count(); }

Intf<INelkoLog> TLogService::GetLogs(int index) { return Supports<INelkoLog>(FLogs->GetInterfaces(index)); }

void TLogService::DoShutdown() {
    TService::DoShutdown();
    // Appending does not check the size, so a file may grow past its limit while the program runs
    // and is moved aside here.
    for (int i = 0; i < FLogs->Count(); ++i)
        if (Intf<INelkoLog> log = GetLogs(i)) log->ArchiveLogFileIfNeeded();
}

} // namespace BaseRuntime
