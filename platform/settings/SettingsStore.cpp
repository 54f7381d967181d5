/*
 * Keeps a tree of named keys with typed values in memory and stores it as settings.xml, one file
 * per root key. A TSettingsStore call resolves its key to a list of names, picks the shared
 * StoreFile through FileOf, and passes a lambda to Read or Modify. Both first reload the tree if
 * the file has changed on disk; Modify then edits a copy, writes it out and adopts it. Threads are
 * kept apart by a mutex per StoreFile, writing processes by a lock file next to the settings.
 * Failures to read, parse or write surface as ESettingsError.
 */
#include "platform/settings/SettingsStore.h"

#include "platform/sys/TextCase.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Settings {

namespace {

// ---- The tree held in memory

struct Value {
    // One named value. Type decides which of Text, Int, Bytes and List carries the data; the rest
    // keep their defaults.
    std::string Name;
    TDataType Type = rdUnknown;
    std::string TypeName; // as the file named it, for types this store does not know
    std::string Text;     // strings, and the raw text of unknown types
    std::int32_t Int = 0;
    std::vector<std::uint8_t> Bytes;
    std::vector<std::string> List;
};

// A node of the tree. Children sit behind unique_ptr, so a Key pointer stays valid when its
// parent's vector grows, and the type can contain itself. Values are held directly, so a pointer
// from FindValue is lost as soon as Values gains or loses an entry.
struct Key {
    std::string Name;
    std::vector<Value> Values;
    std::vector<std::unique_ptr<Key>> Keys;

    // Linear search in file order. If two children compare equal under AnsiSameText, the first one
    // wins and the later one can't be reached by name. Returns null when there is no match.
    Key* FindKey(std::string_view name) {
        for (auto& k : Keys)
            if (Sys::AnsiSameText(k->Name, name)) return k.get();
        return nullptr;
    }
    Value* FindValue(std::string_view name) {
        for (auto& v : Values)
            if (Sys::AnsiSameText(v.Name, name)) return &v;
        return nullptr;
    }
};

// Follows path down from root, one name per level; an empty path yields root itself. With create
// false a missing level gives null and the tree is untouched. With create true the missing levels
// are added with the caller's spelling and the result is not null.
Key* Walk(Key& root, const std::vector<std::string>& path, bool create) {
    Key* k = &root;
    for (const std::string& name : path) {
        Key* next = k->FindKey(name);
        if (!next) {
            if (!create) return nullptr;
            auto added = std::make_unique<Key>();
            added->Name = name;
            // Take the raw pointer before the move below empties added; the node itself stays
            // where it is on the heap.
            next = added.get();
            k->Keys.push_back(std::move(added));
        }
        k = next;
    }
    return k;
}

// ---- Text forms

const char HexDigits[] = "0123456789ABCDEF";

// Two upper-case digits per byte, high half first: 0x4A gives 4 and 10, so "4A".
std::string ToHex(const std::uint8_t* data, std::size_t size) {
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += HexDigits[data[i] >> 4];
        out += HexDigits[data[i] & 15];
    }
    return out;
}

// Returns 0 to 15, or -1 for a character that is no hex digit. Lower case is accepted too,
// although ToHex writes upper case.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reverses ToHex, ignoring spaces and line breaks, so "4a 0F" yields the bytes 74 and 15. Returns
// false for an odd number of digits or a foreign character; out may then hold the bytes decoded so
// far. Empty text is valid and gives no bytes.
bool FromHex(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    // The cast to unsigned char matters where char is signed: bytes from 0x80 up would otherwise
    // be negative, count as blanks and be dropped instead of failing in HexValue.
    std::string compact;
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32) compact += c;
    if (compact.size() % 2) return false;
    for (std::size_t i = 0; i < compact.size(); i += 2) {
        const int hi = HexValue(compact[i]), lo = HexValue(compact[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

// True when the text can stand in an XML file as it is: valid UTF-8 of characters that XML allows.
bool XmlSafe(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Sys::Utf8Char c = Sys::DecodeUtf8(text, i);
        const char32_t u = c.Code;
        const bool allowed = u == 9 || u == 10 || u == 13 || (u >= 0x20 && u <= 0xD7FF) ||
                             (u >= 0xE000 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0x10FFFF);
        if (!allowed) return false;
        // Step at least one byte, so that a decoded length of zero can't hang the loop.
        i += c.Length ? c.Length : 1;
    }
    return true;
}

// Escapes for element content or, with attribute set, for a double-quoted attribute. Tab and line
// feed need character references in attributes because a parser normalizes the literal ones to
// spaces; in content they survive as they are. Bytes of multi-byte UTF-8 characters pass through
// unchanged.
std::string EscapeText(std::string_view text, bool attribute) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\r': out += "&#13;"; break; // a parser would turn a bare CR into LF
        case '\t': out += attribute ? "&#9;" : "\t"; break;
        case '\n': out += attribute ? "&#10;" : "\n"; break;
        default: out += c;
        }
    }
    return out;
}

// name="..." or, for a name XML cannot hold, name-hex="...".
std::string NameAttribute(const std::string& name) {
    if (XmlSafe(name)) return "name=\"" + EscapeText(name, true) + "\"";
    return "name-hex=\"" + ToHex(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()) + "\"";
}

// Text content, hex-encoded (with encoding="hex" on the element) when XML cannot hold it.
void AppendTextElement(std::string& out, const char* element, const std::string& attributes,
                       const std::string& text) {
    // attributes goes straight after the element name, so a non-empty one has to begin with its
    // own space.
    out += '<';
    out += element;
    out += attributes;
    if (XmlSafe(text)) {
        out += '>';
        out += EscapeText(text, false);
    } else {
        out += " encoding=\"hex\">";
        out += ToHex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    out += "</";
    out += element;
    out += ">\n";
}

// The names here must match those ReadKey compares with. Null means a type this store does not
// know, for which WriteKey falls back on the name kept from the file.
const char* TypeNameOf(const Value& v) {
    switch (v.Type) {
    case rdString: return "string";
    case rdExpandString: return "expandstring";
    case rdInteger: return "integer";
    case rdBinary: return "binary";
    case rdMultiString: return "multistring";
    default: return nullptr;
    }
}

// Writes the contents of key, values first and then subkeys, but not its own name: the caller
// writes the enclosing element. Depth 1 indents by two spaces. The recursion goes as deep as the
// keys are nested.
void WriteKey(std::string& out, const Key& key, int depth) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    for (const Value& v : key.Values) {
        const char* typeName = TypeNameOf(v);
        const std::string attributes =
            " " + NameAttribute(v.Name) + " type=\"" + EscapeText(typeName ? typeName : v.TypeName, true) + "\"";
        out += indent;
        switch (v.Type) {
        case rdInteger:
            out += "<value" + attributes + ">" + std::to_string(v.Int) + "</value>\n";
            break;
        case rdBinary:
            out += "<value" + attributes + ">" + ToHex(v.Bytes.data(), v.Bytes.size()) + "</value>\n";
            break;
        case rdMultiString:
            // The line breaks and indentation put between items are harmless, because ReadKey
            // picks out the item elements and skips the text between them. An empty list becomes a
            // value element without items.
            out += "<value" + attributes + ">\n";
            for (const std::string& item : v.List) {
                out += indent + "  ";
                AppendTextElement(out, "item", "", item);
            }
            out += indent + "</value>\n";
            break;
        // Strings, and values of unknown type, whose raw text goes back under the original type
        // name. No white space is added around the text, since it would be read back as part of
        // it.
        default:
            AppendTextElement(out, "value", attributes, v.Text);
        }
    }
    for (const auto& k : key.Keys) {
        out += indent + "<key " + NameAttribute(k->Name);
        if (k->Values.empty() && k->Keys.empty()) {
            out += "/>\n";
            continue;
        }
        out += ">\n";
        WriteKey(out, *k, depth + 1);
        out += indent + "</key>\n";
    }
}

// ---- Reading the file

std::string Attribute(xmlNode* node, const char* name) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!v) return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

bool HasAttribute(xmlNode* node, const char* name) {
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// The text of the node and its descendants, with entities already resolved, so no unescaping is
// needed here.
std::string Content(xmlNode* node) {
    xmlChar* v = xmlNodeGetContent(node);
    if (!v) return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

// The type test comes first because the children of an element also include text and comment
// nodes. The name comparison is case-sensitive.
bool IsElement(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

[[noreturn]] void Damaged(const std::string& fileName, const std::string& reason) {
    throw ESettingsError("The settings file \"" + fileName + "\" is damaged: " + reason);
}

// Reverses NameAttribute. name-hex takes precedence when present, and bad digits in it make the
// whole file count as damaged.
std::string ReadName(xmlNode* node, const std::string& fileName) {
    if (HasAttribute(node, "name-hex")) {
        std::vector<std::uint8_t> bytes;
        if (!FromHex(Attribute(node, "name-hex"), bytes)) Damaged(fileName, "bad hexadecimal name");
        return std::string(bytes.begin(), bytes.end());
    }
    return Attribute(node, "name");
}

// Reverses AppendTextElement: content is taken as it stands unless the element says
// encoding="hex".
std::string ReadText(xmlNode* node, const std::string& fileName) {
    std::string text = Content(node);
    if (Attribute(node, "encoding") == "hex") {
        std::vector<std::uint8_t> bytes;
        if (!FromHex(text, bytes)) Damaged(fileName, "bad hexadecimal text");
        return std::string(bytes.begin(), bytes.end());
    }
    return text;
}

// Fills key from the children of element, keeping their order. Elements other than key and value
// are skipped, so they are gone after the next save. Any damage throws; Refresh parses into a
// fresh tree, so a half-read key never replaces the current one.
void ReadKey(xmlNode* element, Key& key, const std::string& fileName) {
    for (xmlNode* n = element->children; n; n = n->next) {
        if (IsElement(n, "key")) {
            auto sub = std::make_unique<Key>();
            sub->Name = ReadName(n, fileName);
            ReadKey(n, *sub, fileName);
            key.Keys.push_back(std::move(sub));
        } else if (IsElement(n, "value")) {
            Value v;
            v.Name = ReadName(n, fileName);
            v.TypeName = Attribute(n, "type");
            if (v.TypeName == "string") {
                v.Type = rdString;
                v.Text = ReadText(n, fileName);
            } else if (v.TypeName == "expandstring") {
                v.Type = rdExpandString;
                v.Text = ReadText(n, fileName);
            } else if (v.TypeName == "integer") {
                v.Type = rdInteger;
                const std::string text = Content(n);
                char* end = nullptr;
                // strtoll reports overflow through errno but doesn't clear it on success, so an
                // old error would otherwise look like one of ours.
                errno = 0;
                const long long number = std::strtoll(text.c_str(), &end, 10);
                // The whole text must be a number: "12 " fails because end stops at the space. The
                // range test is still needed after strtoll, since 2147483648 fits a long long but
                // not the 32-bit Int.
                if (text.empty() || *end != '\0' || errno != 0 || number < INT32_MIN || number > INT32_MAX)
                    Damaged(fileName, "bad integer \"" + text + "\"");
                v.Int = static_cast<std::int32_t>(number);
            } else if (v.TypeName == "binary") {
                v.Type = rdBinary;
                if (!FromHex(Content(n), v.Bytes)) Damaged(fileName, "bad binary data");
            } else if (v.TypeName == "multistring") {
                v.Type = rdMultiString;
                for (xmlNode* item = n->children; item; item = item->next)
                    if (IsElement(item, "item")) v.List.push_back(ReadText(item, fileName));
            } else {
                // Keep the text and TypeName, so that saving some other value does not lose this
                // one.
                v.Type = rdUnknown;
                v.Text = Content(n);
            }
            key.Values.push_back(std::move(v));
        }
    }
}

// ---- One file, shared by every store of the process that uses it

struct FileIdentity {
    // A snapshot for telling whether the file on disk is still the one that was loaded. A
    // replacement by rename normally shows in Ino, an edit in place in Size or MTimeNs; one
    // differing field is enough to force a reload.
    bool Exists = false;
    dev_t Dev = 0;
    ino_t Ino = 0;
    off_t Size = 0;
    long long MTimeNs = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// If stat fails, the fields keep their defaults, which is the identity of a file that does not
// exist.
FileIdentity Identify(const std::string& fileName) {
    FileIdentity id;
    struct stat st {};
    if (::stat(fileName.c_str(), &st) == 0) {
        id.Exists = true;
        id.Dev = st.st_dev;
        id.Ino = st.st_ino;
        id.Size = st.st_size;
        id.MTimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    return id;
}

std::string ErrnoText(int code) { return std::strerror(code); }

// Creates the folder and its missing parents, open to the owner alone. For "/a/b" the prefixes are
// "", "/a" and "/a/b"; the empty one before the leading slash is skipped. EEXIST is accepted,
// which also covers another process creating the same folder at that moment.
void MakeFolders(const std::string& folder) {
    std::string path;
    std::size_t pos = 0;
    while (pos <= folder.size()) {
        const std::size_t next = folder.find('/', pos);
        path = folder.substr(0, next == std::string::npos ? folder.size() : next);
        if (!path.empty() && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            throw ESettingsError("Cannot create the settings folder \"" + path + "\": " + ErrnoText(errno));
        if (next == std::string::npos) break;
        pos = next + 1;
    }
}

// Owns the cached tree of one settings file. FMutex guards the cache and is held for the whole of
// Read and Modify, including the callback, so a callback must not call back into the same
// StoreFile: the mutex is not recursive.
class StoreFile {
public:
    explicit StoreFile(std::string folder) : FFolder(std::move(folder)), FFileName(FFolder + "/settings.xml") {}

    template <class F>
    auto Read(F&& fn) {
        // The lock file isn't taken for reading. Save replaces the file by rename, so a reader
        // opens either the complete old file or the complete new one.
        std::lock_guard lock(FMutex);
        Refresh();
        // The lock ends with this return, so fn should hand back copies and not pointers into the
        // tree.
        return fn(FRoot);
    }

    // fn returns true when it changed the tree; only then is the file written.
    template <class F>
    void Modify(F&& fn) {
        std::lock_guard lock(FMutex);
        // The folder has to exist before the lock file can be created in it. This happens even if
        // fn then changes nothing.
        MakeFolders(FFolder);
        // The lock is on a separate file because Save replaces settings.xml: a lock on that file
        // would stay with the old inode, and the next process would lock the new one without
        // waiting.
        const std::string lockName = FFileName + ".lock";
        const int fd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) throw ESettingsError("Cannot lock the settings file \"" + FFileName + "\": " + ErrnoText(errno));
        // Releases the lock and the descriptor on each way out, including exceptions from fn,
        // Refresh or Save.
        struct Unlock {
            int Fd;
            ~Unlock() {
                ::flock(Fd, LOCK_UN);
                ::close(Fd);
            }
        } unlock{fd};
        // Waits until other processes are done. A signal may interrupt the wait, in which case it
        // is taken up again.
        while (::flock(fd, LOCK_EX) != 0)
            if (errno != EINTR)
                throw ESettingsError("Cannot lock the settings file \"" + FFileName + "\": " + ErrnoText(errno));
        // Must come after the lock is taken: another process may have saved while this one waited,
        // and its changes would be overwritten if the edit began from the old tree.
        Refresh();
        // Work on a copy, so that a failed write leaves the tree as the file has it.
        Key copy = Copy(FRoot);
        // When fn returns false or throws, the copy is dropped, and the cache and the file stay as
        // they were.
        if (!fn(copy)) return;
        Save(copy);
        FRoot = std::move(copy);
        // Note the identity of the file just written while the lock is still held, so the next
        // Refresh does not parse our own output again.
        FIdentity = Identify(FFileName);
    }

private:
    // A deep copy made by hand, since the unique_ptr children leave Key without a copy
    // constructor.
    static Key Copy(const Key& k) {
        Key c;
        c.Name = k.Name;
        c.Values = k.Values;
        for (const auto& sub : k.Keys) c.Keys.push_back(std::make_unique<Key>(Copy(*sub)));
        return c;
    }

    // Brings FRoot up to date; the caller holds FMutex. A file that does not exist gives an empty
    // tree. The members are assigned after Load succeeds, so a damaged file throws, leaves the
    // earlier tree in place and is tried again on the next call.
    void Refresh() {
        // Taken before the file is read. If it is replaced in between, the stored identity is
        // older than the tree, and the next call reloads; the other way round the change could go
        // unnoticed.
        const FileIdentity id = Identify(FFileName);
        if (FLoaded && id == FIdentity) return;
        Key root;
        if (id.Exists) Load(root);
        FRoot = std::move(root);
        FIdentity = id;
        FLoaded = true;
    }

    void Load(Key& root) {
        std::string data;
        {
            const int fd = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                // The file disappeared after Identify saw it; treat it as empty.
                if (errno == ENOENT) return;
                throw ESettingsError("Cannot read the settings file \"" + FFileName + "\": " + ErrnoText(errno));
            }
            char buffer[8192];
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    // Save the code first, because close may overwrite errno.
                    const int code = errno;
                    ::close(fd);
                    throw ESettingsError("Cannot read the settings file \"" + FFileName + "\": " + ErrnoText(code));
                }
                if (n == 0) break;
                data.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(fd);
        }
        if (data.empty()) return; // a file created but never written
        static std::once_flag init;
        std::call_once(init, [] { xmlInitParser(); }); // libxml2's global set-up, before threads share it
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        if (!ctxt) throw ESettingsError("Out of memory while reading the settings file \"" + FFileName + "\"");
        xmlDocPtr doc = xmlCtxtReadMemory(ctxt, data.data(), static_cast<int>(data.size()), FFileName.c_str(),
                                          nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        std::string reason;
        if (!doc) {
            // The error record belongs to the context, so its message is copied into reason before
            // the context is freed.
            const xmlError* e = xmlCtxtGetLastError(ctxt);
            reason = e && e->message ? e->message : "not an XML document";
            while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
        }
        xmlFreeParserCtxt(ctxt);
        if (!doc) Damaged(FFileName, reason);
        // ReadKey can throw on bad data, and the document must be freed then as well.
        struct FreeDoc {
            xmlDocPtr Doc;
            ~FreeDoc() { xmlFreeDoc(Doc); }
        } freeDoc{doc};
        xmlNode* top = xmlDocGetRootElement(doc);
        if (!top || !IsElement(top, "settings")) Damaged(FFileName, "the root element is not \"settings\"");
        ReadKey(top, root, FFileName);
    }

    // Writes the tree to a temporary file in the same folder, flushes it and renames it over the
    // settings file. Within one folder the rename is atomic, so a failure before it leaves the old
    // settings intact. Modify calls this with the lock held.
    void Save(const Key& root) {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1\">\n";
        WriteKey(text, root, 1);
        text += "</settings>\n";
        // The process id keeps the name apart from those of other processes. O_TRUNC below clears
        // what an earlier run with the same id may have left.
        const std::string temp = FFileName + ".tmp" + std::to_string(::getpid());
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) throw ESettingsError("Cannot write the settings file \"" + temp + "\": " + ErrnoText(errno));
        // write may accept just part of the data, so continue from done until all of it is out.
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int code = errno;
                ::close(fd);
                ::unlink(temp.c_str());
                throw ESettingsError("Cannot write the settings file \"" + temp + "\": " + ErrnoText(code));
            }
            done += static_cast<std::size_t>(n);
        }
        if (::fsync(fd) != 0 || ::close(fd) != 0) {
            const int code = errno;
            ::unlink(temp.c_str());
            throw ESettingsError("Cannot write the settings file \"" + temp + "\": " + ErrnoText(code));
        }
        if (::rename(temp.c_str(), FFileName.c_str()) != 0) {
            const int code = errno;
            ::unlink(temp.c_str());
            throw ESettingsError("Cannot replace the settings file \"" + FFileName + "\": " + ErrnoText(code));
        }
    }

    std::mutex FMutex;
    std::string FFolder;
    std::string FFileName;
    Key FRoot;
    FileIdentity FIdentity;
    bool FLoaded = false;
};

// ---- Process-wide configuration

std::mutex ConfigMutex;
// Guarded by ConfigMutex, like FolderOverride. Empty means not yet determined, and ProgramName
// then fills it in.
std::string ProgramNameValue;
std::string FolderOverride[2];

// The last part of the executable's path, so "/usr/bin/tool" gives "tool". readlink adds no
// terminating zero, which is why the string is built from the returned length. The fixed name
// serves when the link can't be read.
std::string DefaultProgramName() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        std::string path(buffer, static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (!name.empty()) return name;
    }
    return "thermion";
}

// The folder above the program's own, following the XDG base directory rules. Relative paths in
// the XDG variables are ignored. XDG_CONFIG_DIRS is a list, of which the first entry counts:
// "/opt/cfg:/etc/xdg" gives "/opt/cfg".
std::string DefaultBase(TRootKey root) {
    if (root == TRootKey::CurrentUser) {
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
        if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config";
        return "/tmp";
    }
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS"); dirs && *dirs == '/') {
        std::string first(dirs);
        const std::size_t colon = first.find(':');
        if (colon != std::string::npos) first.resize(colon);
        if (!first.empty()) return first;
    }
    return "/etc/xdg";
}

// Guards the map below. It is held just for the lookup, not while a file is read or written.
std::mutex FilesMutex;
std::map<std::string, std::unique_ptr<StoreFile>>& Files() {
    static std::map<std::string, std::unique_ptr<StoreFile>> files;
    return files;
}

// Finds or creates the shared StoreFile of the folder now in force. Entries are not removed from
// the map and sit behind unique_ptr, so the reference stays good after the lock is released. The
// folder is looked up on each call, so SetFolder also affects stores that already exist.
StoreFile& FileOf(TRootKey root) {
    // Folder takes ConfigMutex and lets it go before FilesMutex is locked, so the two are not held
    // together here.
    const std::string folder = Folder(root);
    std::lock_guard lock(FilesMutex);
    auto& slot = Files()[folder];
    if (!slot) slot = std::make_unique<StoreFile>(folder);
    return *slot;
}

std::string Join(const std::vector<std::string>& path) {
    std::string s;
    for (const std::string& name : path) {
        if (!s.empty()) s += '\\';
        s += name;
    }
    return s;
}

// Empty names are dropped, so leading, trailing and doubled backslashes don't matter: "\A\\B\"
// gives A and B. Empty text gives an empty list, which stands for the root.
std::vector<std::string> Split(std::string_view path) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        const std::size_t next = path.find('\\', pos);
        const std::string_view name = path.substr(pos, next == std::string_view::npos ? path.npos : next - pos);
        if (!name.empty()) names.emplace_back(name);
        if (next == std::string_view::npos) break;
        pos = next + 1;
    }
    return names;
}

// Length in bytes including a terminating zero, which is counted although it is not stored.
std::int32_t TextSize(const std::string& s) { return static_cast<std::int32_t>(s.size() + 1); }

} // namespace

// Returns false for other handles and then leaves root unchanged.
bool RootKeyFromHandle(std::uint32_t handle, TRootKey& root) {
    if (handle == HKEY_CURRENT_USER) root = TRootKey::CurrentUser;
    else if (handle == HKEY_LOCAL_MACHINE) root = TRootKey::LocalMachine;
    else return false;
    return true;
}

// An empty name brings back the one derived from the executable on the next call of ProgramName.
void SetProgramName(std::string name) {
    std::lock_guard lock(ConfigMutex);
    ProgramNameValue = std::move(name);
}

std::string ProgramName() {
    std::lock_guard lock(ConfigMutex);
    if (ProgramNameValue.empty()) ProgramNameValue = DefaultProgramName();
    return ProgramNameValue;
}

// Trailing slashes are cut, so "/a/b/" and "/a/b" lead to the same StoreFile; a lone "/" is kept.
// An empty folder removes the override.
void SetFolder(TRootKey root, std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::lock_guard lock(ConfigMutex);
    FolderOverride[root == TRootKey::CurrentUser ? 0 : 1] = std::move(folder);
}

// An override is used as it is, without the program name appended.
std::string Folder(TRootKey root) {
    {
        std::lock_guard lock(ConfigMutex);
        const std::string& set = FolderOverride[root == TRootKey::CurrentUser ? 0 : 1];
        if (!set.empty()) return set;
    }
    // Outside the block above on purpose: ProgramName locks ConfigMutex itself and would deadlock
    // if it were still held.
    return DefaultBase(root) + "/" + ProgramName();
}

std::string StoreFileName(TRootKey root) { return Folder(root) + "/settings.xml"; }

// ---- TSettingsStore

TSettingsStore::TSettingsStore(TRootKey root) : FRoot(root) {}

// The current path belongs to the old root, so it is closed along with the switch.
void TSettingsStore::SetRootKey(TRootKey root) {
    FRoot = root;
    CloseKey();
}

std::vector<std::string> TSettingsStore::CurrentKey() const { return Split(FCurrentPath); }

// A key with a leading backslash starts at the root, any other at the current key. With X\Y open,
// "Z" gives X, Y, Z and "\Z" gives just Z. An empty key means the current one.
std::vector<std::string> TSettingsStore::Resolve(std::string_view key) const {
    std::vector<std::string> path;
    if (key.empty() || key.front() != '\\') path = CurrentKey();
    for (std::string& name : Split(key)) path.push_back(std::move(name));
    return path;
}

// Makes key current and writable, creating it first if canCreate is set. On failure the key that
// was open stays open, with its read-only state.
bool TSettingsStore::OpenKey(std::string_view key, bool canCreate) {
    const std::vector<std::string> path = Resolve(key);
    std::vector<std::string> actual;
    // Walks like Walk but collects the names as stored, so that FCurrentPath takes the tree's
    // spelling and not the caller's. It can run twice, hence the clear.
    auto names = [&](Key& root) {
        actual.clear();
        Key* k = &root;
        for (const std::string& name : path) {
            k = k->FindKey(name);
            if (!k) return false;
            actual.push_back(k->Name);
        }
        return true;
    };
    StoreFile& file = FileOf(FRoot);
    bool found = file.Read(names);
    if (!found && canCreate) {
        file.Modify([&](Key& root) {
            // Check again under the lock, as another process may have created the key since the
            // read; then there is nothing to save.
            const bool existed = Walk(root, path, false) != nullptr;
            Walk(root, path, true);
            return !existed;
        });
        found = file.Read(names);
    }
    if (!found) return false;
    FCurrentPath = Join(actual);
    FReadOnly = false;
    return true;
}

bool TSettingsStore::OpenKeyReadOnly(std::string_view key) {
    if (!OpenKey(key, false)) return false;
    // Has to follow OpenKey, which clears the flag.
    FReadOnly = true;
    return true;
}

void TSettingsStore::CloseKey() {
    FCurrentPath.clear();
    FReadOnly = false;
}

bool TSettingsStore::KeyExists(std::string_view key) {
    const std::vector<std::string> path = Resolve(key);
    return FileOf(FRoot).Read([&](Key& root) { return Walk(root, path, false) != nullptr; });
}

// Creates missing parents too, but does not open the key. An existing key causes no write and also
// returns true.
bool TSettingsStore::CreateKey(std::string_view key) {
    if (FReadOnly) throw ESettingsError("Failed to create key " + std::string(key));
    const std::vector<std::string> path = Resolve(key);
    FileOf(FRoot).Modify([&](Key& root) {
        const bool existed = Walk(root, path, false) != nullptr;
        Walk(root, path, true);
        return !existed;
    });
    return KeyExists(key);
}

// Removes the key with everything below it. An empty key deletes the current one, and the root
// can't be deleted. FCurrentPath is left alone, so it may then name a key that no longer exists.
bool TSettingsStore::DeleteKey(std::string_view key) {
    if (FReadOnly) throw ESettingsError("Failed to delete key " + std::string(key));
    const std::vector<std::string> path = Resolve(key);
    if (path.empty()) return false;
    bool deleted = false;
    FileOf(FRoot).Modify([&](Key& root) {
        std::vector<std::string> parentPath(path.begin(), path.end() - 1);
        Key* parent = Walk(root, parentPath, false);
        if (!parent) return false;
        for (auto it = parent->Keys.begin(); it != parent->Keys.end(); ++it)
            if (Sys::AnsiSameText((*it)->Name, path.back())) {
                // erase invalidates the iterator, so leave the loop at once.
                parent->Keys.erase(it);
                deleted = true;
                return true;
            }
        return false;
    });
    return deleted;
}

// Gives an empty list, not an error, when the current key has been deleted in the meantime.
std::vector<std::string> TSettingsStore::GetKeyNames() {
    const std::vector<std::string> path = CurrentKey();
    return FileOf(FRoot).Read([&](Key& root) {
        std::vector<std::string> names;
        if (Key* k = Walk(root, path, false))
            for (const auto& sub : k->Keys) names.push_back(sub->Name);
        return names;
    });
}

std::vector<std::string> TSettingsStore::GetValueNames() {
    const std::vector<std::string> path = CurrentKey();
    return FileOf(FRoot).Read([&](Key& root) {
        std::vector<std::string> names;
        if (Key* k = Walk(root, path, false))
            for (const Value& v : k->Values) names.push_back(v.Name);
        return names;
    });
}

bool TSettingsStore::HasSubKeys() { return !GetKeyNames().empty(); }

bool TSettingsStore::ValueExists(std::string_view name) {
    TValueInfo info;
    return GetDataInfo(name, info);
}

bool TSettingsStore::DeleteValue(std::string_view name) {
    CheckWritable(name);
    const std::vector<std::string> path = CurrentKey();
    bool deleted = false;
    FileOf(FRoot).Modify([&](Key& root) {
        Key* k = Walk(root, path, false);
        if (!k) return false;
        for (auto it = k->Values.begin(); it != k->Values.end(); ++it)
            if (Sys::AnsiSameText(it->Name, name)) {
                k->Values.erase(it);
                deleted = true;
                return true;
            }
        return false;
    });
    return deleted;
}

// rdUnknown can mean a missing value as well as one of a foreign type; ValueExists tells them
// apart.
TDataType TSettingsStore::GetDataType(std::string_view name) {
    TValueInfo info;
    return GetDataInfo(name, info) ? info.DataType : rdUnknown;
}

// Fills info and returns true, or leaves it untouched and returns false if the key or value is
// missing. Sizes are in bytes, not the length of the text in the file.
bool TSettingsStore::GetDataInfo(std::string_view name, TValueInfo& info) {
    const std::vector<std::string> path = CurrentKey();
    return FileOf(FRoot).Read([&](Key& root) {
        Key* k = Walk(root, path, false);
        Value* v = k ? k->FindValue(name) : nullptr;
        if (!v) return false;
        info.DataType = v->Type;
        switch (v->Type) {
        case rdString:
        case rdExpandString: info.DataSize = TextSize(v->Text); break;
        case rdInteger: info.DataSize = 4; break;
        case rdBinary: info.DataSize = static_cast<std::int32_t>(v->Bytes.size()); break;
        case rdMultiString: {
            // Starts at 1 for the zero that closes the list: "a" and "bc" give 1 + 2 + 3 = 6, and
            // an empty list gives 1.
            std::int32_t size = 1;
            for (const std::string& s : v->List) size += TextSize(s);
            info.DataSize = size;
            break;
        }
        default: info.DataSize = static_cast<std::int32_t>(v->Text.size());
        }
        return true;
    });
}

void TSettingsStore::CheckWritable(std::string_view name) const {
    if (FReadOnly) throw ESettingsError("Failed to set data for '" + std::string(name) + "'");
}

namespace {
// Reads a copy of the named value of the key at path; false when either is missing.
bool ReadValue(StoreFile& file, const std::vector<std::string>& path, std::string_view name, Value& out) {
    return file.Read([&](Key& root) {
        Key* k = Walk(root, path, false);
        Value* v = k ? k->FindValue(name) : nullptr;
        if (!v) return false;
        // Copy the value while the lock is held; v points into the tree, which another thread may
        // replace afterwards.
        out = *v;
        return true;
    });
}

// Replaces the named value or appends a new one. A key that has been deleted since it was opened
// is not created again; the exception leaves the file unwritten. The file is saved even when the
// new value equals the old one.
void WriteValue(StoreFile& file, const std::vector<std::string>& path, std::string_view name, Value value) {
    file.Modify([&](Key& root) {
        Key* k = Walk(root, path, false);
        if (!k) throw ESettingsError("Failed to set data for '" + std::string(name) + "'");
        value.Name = std::string(name);
        if (Value* present = k->FindValue(name)) {
            // An existing value keeps its stored spelling and its place in the list.
            value.Name = present->Name;
            *present = std::move(value);
        } else {
            k->Values.push_back(std::move(value));
        }
        return true;
    });
}

[[noreturn]] void GetFailed(std::string_view name) {
    throw ESettingsError("Failed to get data for '" + std::string(name) + "'");
}
[[noreturn]] void WrongType(std::string_view name) {
    throw ESettingsError("Invalid data type for '" + std::string(name) + "'");
}
} // namespace

// Unlike the other typed reads, a missing value gives an empty string and no exception. Expandable
// strings come back as stored, with no variables filled in.
std::string TSettingsStore::ReadString(std::string_view name) {
    Value v;
    if (!ReadValue(FileOf(FRoot), CurrentKey(), name, v)) return {};
    if (v.Type != rdString && v.Type != rdExpandString) WrongType(name);
    return v.Text;
}

void TSettingsStore::WriteString(std::string_view name, std::string_view value) {
    CheckWritable(name);
    Value v;
    v.Type = rdString;
    v.Text = std::string(value);
    WriteValue(FileOf(FRoot), CurrentKey(), name, std::move(v));
}

void TSettingsStore::WriteExpandString(std::string_view name, std::string_view value) {
    CheckWritable(name);
    Value v;
    v.Type = rdExpandString;
    v.Text = std::string(value);
    WriteValue(FileOf(FRoot), CurrentKey(), name, std::move(v));
}

// Throws both for a missing value and for one of another type; numeric strings are not converted.
std::int32_t TSettingsStore::ReadInteger(std::string_view name) {
    Value v;
    if (!ReadValue(FileOf(FRoot), CurrentKey(), name, v)) GetFailed(name);
    if (v.Type != rdInteger) WrongType(name);
    return v.Int;
}

void TSettingsStore::WriteInteger(std::string_view name, std::int32_t value) {
    CheckWritable(name);
    Value v;
    v.Type = rdInteger;
    v.Int = value;
    WriteValue(FileOf(FRoot), CurrentKey(), name, std::move(v));
}

// Booleans are stored as integers, so any non-zero number reads as true, and a missing value
// throws as in ReadInteger.
bool TSettingsStore::ReadBool(std::string_view name) { return ReadInteger(name) != 0; }

void TSettingsStore::WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

std::vector<std::uint8_t> TSettingsStore::ReadBinaryData(std::string_view name) {
    Value v;
    if (!ReadValue(FileOf(FRoot), CurrentKey(), name, v)) GetFailed(name);
    if (v.Type != rdBinary) WrongType(name);
    return v.Bytes;
}

void TSettingsStore::WriteBinaryData(std::string_view name, const void* data, std::size_t size) {
    CheckWritable(name);
    Value v;
    v.Type = rdBinary;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // With size 0, data may be null and is not touched; the value is then stored with no bytes.
    if (size) v.Bytes.assign(bytes, bytes + size);
    WriteValue(FileOf(FRoot), CurrentKey(), name, std::move(v));
}

std::vector<std::string> TSettingsStore::ReadMultiString(std::string_view name) {
    Value v;
    if (!ReadValue(FileOf(FRoot), CurrentKey(), name, v)) GetFailed(name);
    if (v.Type != rdMultiString) WrongType(name);
    return v.List;
}

void TSettingsStore::WriteMultiString(std::string_view name, const std::vector<std::string>& value) {
    CheckWritable(name);
    Value v;
    v.Type = rdMultiString;
    v.List = value;
    WriteValue(FileOf(FRoot), CurrentKey(), name, std::move(v));
}

} // namespace Settings
