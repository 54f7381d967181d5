// The configuration file (".sxc"), written byte for byte and read back into the same tree; the imports from INI
// files and from the settings store; the object stream form of the tree.
//
// Text: the file says UTF-8 and is UTF-8. Value texts and attribute values are written as ASCII: markup
// characters as entities, control characters and the characters from "~" to code 255 as two-digit hexadecimal
// character references (so "ä" is &#xE4;); characters beyond code 255 are written as they are (UTF-8), since the
// reader takes only two-digit references. A file that is not UTF-8 at all was written in the Western code page
// of the original platform and is read as such.

#include "foundation/framework/config/uVodConfig.h"

#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/streams/QblXMLWriter.h"
#include "foundation/base/strings/QblStrings.h"
#include "foundation/framework/xml/uXMLUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sys/TextCase.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace BaseRuntime {

using namespace Rtl;

namespace {

// ---- Text helpers

// The characters 0x80 to 0x9F of the Western code page; the rest of it is Latin-1.
const char32_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Cp1252Char(unsigned char b) { return b >= 0x80 && b <= 0x9F ? Cp1252High[b - 0x80] : b; }

bool IsInvalidByte(const Sys::Utf8Char& c) { return c.Code >= 0xDC80 && c.Code <= 0xDCFF; }

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Sys::Utf8Char c = Sys::DecodeUtf8(text, i);
        if (IsInvalidByte(c) || c.Length == 0) return false;
        i += c.Length;
    }
    return true;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (unsigned char b : text) Sys::AppendUtf8(out, Cp1252Char(b));
    return out;
}

// Text as it comes from a file: UTF-8 (a byte-order mark dropped), or else the Western code page.
std::string FileText(std::string text) {
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return IsUtf8(text) ? text : Cp1252ToUtf8(text);
}

const std::size_t MaxCommentLength = 65535;

// Joined by CR LF; a join with an empty text is the other text; cut after 65,535 characters.
std::string JoinComment(const std::string& a, const std::string& b) {
    std::string joined = a.empty() ? b : b.empty() ? a : a + "\r\n" + b;
    if (joined.size() > MaxCommentLength) {
        std::size_t cut = MaxCommentLength;
        while (cut > 0 && (static_cast<unsigned char>(joined[cut]) & 0xC0) == 0x80) --cut; // whole characters
        joined.resize(cut);
    }
    return joined;
}

std::string ReadWholeStream(TStream* stream) {
    stream->SetPosition(0);
    const std::int64_t size = stream->Size();
    std::string text;
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size));
        stream->ReadBuffer(text.data(), size);
    }
    return text;
}

std::string ReadWholeFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    return ReadWholeStream(&file);
}

bool FileExists(const std::string& fileName) {
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// ---- Writing

// A comment goes out as it is; only "-->" would end it early, so it gets a blank.
std::string CommentText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t p = text.find("-->"); p != std::string::npos; p = text.find("-->", p + 3)) {
        out.append(text, from, p + 2 - from);
        out += ' ';
        from = p + 2;
    }
    out.append(text, from, std::string::npos);
    return out;
}

// A CDATA section cannot hold "]]>": such a value is written as two sections that read back as one text.
std::string CDataText(const std::string& text) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t p = text.find("]]>"); p != std::string::npos; p = text.find("]]>", from)) {
        out += text.substr(from, p + 2 - from) + "]]><![CDATA[";
        from = p + 2;
    }
    return out + text.substr(from);
}

// Names are written as they are; a name the reader could not take back as an element name is refused before
// anything is written, so a save never produces a file that cannot be loaded.
void CheckElementName(const std::string& name) {
    bool valid = !name.empty() && name[0] != '!' && name[0] != '?' && name[0] != '/';
    for (char c : name)
        if (static_cast<unsigned char>(c) <= 32 || std::strchr("<>/=\"'&", c)) valid = false;
    if (!valid)
        throw EQblConfiguration("Unable to save the configuration: \"" + name + "\" cannot be written as a name");
}

void CheckNames(IVodConfigFolder* folder) {
    std::vector<Intf<IVodConfigFolder>> pending{Intf<IVodConfigFolder>(folder)};
    while (!pending.empty()) {
        const Intf<IVodConfigFolder> f = pending.back();
        pending.pop_back();
        CheckElementName(f->GetName());
        for (int i = 0; i < f->GetValueCount(); ++i) CheckElementName(f->GetValueNames(i));
        for (int i = 0; i < f->GetFolderCount(); ++i) pending.push_back(f->GetFolders(i));
    }
}

void WriteFolder(TQblXMLWriter* w, IVodConfigFolder* f) {
    const std::string name = f->GetName();
    if (!f->GetComment().empty()) w->WritelnComment(CommentText(f->GetComment()), false);
    const std::string duplicates = f->GetDuplicates() == dupAccept ? std::string() : uVodConfig::DuplicatesName(f->GetDuplicates());
    if (f->GetValueCount() == 0 && f->GetFolderCount() == 0) {
        TStringArray names{"Folder"}, values{"True"};
        if (!duplicates.empty()) {
            names.push_back("Duplicates");
            values.push_back(duplicates);
        }
        w->WritelnEmptyElement(name, names, values);
        return;
    }
    if (duplicates.empty()) w->WritelnOpenElement(name);
    else w->WritelnOpenElement(name, {"Duplicates"}, {duplicates});
    w->Indent();
    for (int i = 0; i < f->GetValueCount(); ++i) {
        const std::string comment = f->GetComments(i);
        if (!comment.empty()) w->WritelnComment(CommentText(comment), false);
        const std::string valueName = f->GetValueNames(i);
        const std::string value = f->GetValues(i);
        if (value.empty()) w->Writeln("<" + valueName + " />", false, true);
        else if (value.find("\r\n") != std::string::npos)
            w->Writeln("<" + valueName + "><![CDATA[" + CDataText(value) + "]]></" + valueName + ">", false, true);
        else w->Writeln("<" + valueName + ">" + uVodConfig::EscapeConfigText(value) + "</" + valueName + ">", false, true);
    }
    for (int i = 0; i < f->GetFolderCount(); ++i) WriteFolder(w, f->GetFolders(i).get());
    if (!f->GetOrphanComment().empty()) w->WritelnComment(CommentText(f->GetOrphanComment()), false);
    w->Outdent();
    w->WritelnCloseElement();
}

// ---- Reading

// The value of an attribute, its name matched exactly.
std::string AttributeValue(const TXMLElement* e, std::string_view name) {
    const TAttributeList* list = e->Attributes();
    for (int i = 0; i < list->Count(); ++i) {
        const std::string line = list->Get(i);
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == '=')
            return line.substr(name.size() + 1);
    }
    return {};
}

bool IsMarkerComment(const std::string& text) {
    const std::string trimmed = Trim(text);
    return Sys::AnsiSameText(trimmed, "Configuration File") || Sys::AnsiSameText(trimmed, "(Empty Folder)");
}

class TReader {
public:
    explicit TReader(IVodConfigFolder* root) : FRoot(root) {}

    void Children(const TXMLElement* parent, IVodConfigFolder* current, const TXMLElement* valueElement, int depth) {
        for (int i = 0; i < parent->GetElementCount(); ++i) {
            const TXMLElement* n = parent->GetElements(i);
            switch (n->ElementType()) {
            case xtComment:
                if (!IsMarkerComment(n->Value())) FPending = JoinComment(FPending, n->Value());
                break;
            case xtText:
                // Text counts only inside a value element; text directly in a folder or outside the document
                // element belongs to nothing.
                if (valueElement && current) {
                    const std::string& name = valueElement->Name();
                    current->SetValueByName(name, n->Value());
                    current->SetCommentByName(name, JoinComment(FPending, AttributeValue(valueElement, "Comment")));
                    FPending.clear();
                }
                break;
            case xtElement: Element(n, current, depth); break;
            default: break;
            }
        }
    }

private:
    static bool IsFolderElement(const TXMLElement* e) {
        const int count = e->GetElementCount();
        if (count == 0 && AttributeValue(e, "Folder") == "True") return true;
        if (count == 1 && e->GetElements(0)->ElementType() == xtComment &&
            Sys::AnsiSameText(Trim(e->GetElements(0)->Value()), "(Empty Folder)"))
            return true;
        for (int i = 0; i < count; ++i)
            if (e->GetElements(i)->ElementType() == xtElement) return true;
        return false;
    }

    void Element(const TXMLElement* e, IVodConfigFolder* current, int depth) {
        // The document element is the root folder whatever its form.
        if (!current || IsFolderElement(e)) {
            Intf<IVodConfigFolder> folder;
            if (!current) {
                folder = FRoot;
                folder->SetName(e->Name());
            } else {
                if (depth >= TVodConfiguration::MaxFolderDepth)
                    throw EQblConfiguration("The configuration nests folders deeper than " +
                                            std::to_string(TVodConfiguration::MaxFolderDepth) + " levels");
                const bool exists = current->IndexOfFolderName(e->Name()) >= 0;
                if (exists && current->GetDuplicates() == dupError)
                    throw EQblConfiguration("A folder named \"" + e->Name() + "\" already exists in the configuration!");
                if (exists && current->GetDuplicates() == dupIgnore) {
                    FPending.clear(); // the element is passed over with everything inside it
                    return;
                }
                folder = current->CreateFolder(e->Name());
            }
            TDuplicates mode;
            const std::string duplicates = AttributeValue(e, "Duplicates");
            if (!duplicates.empty() && uVodConfig::DuplicatesFromName(duplicates, mode)) folder->SetDuplicates(mode);
            folder->SetComment(JoinComment(FPending, AttributeValue(e, "Comment")));
            FPending.clear();
            Children(e, folder.get(), nullptr, depth + 1);
            Orphan(folder.get());
            return;
        }
        if (e->GetElementCount() == 0) {
            if (current->IndexOfValueName(e->Name()) < 0) {
                const int index = current->AddValue(e->Name(), "");
                current->SetComments(index, JoinComment(FPending, AttributeValue(e, "Comment")));
                FPending.clear();
            }
            return; // an existing value: the comment stays pending
        }
        Children(e, current, e, depth);
        Orphan(current);
    }

    void Orphan(IVodConfigFolder* folder) {
        if (FPending.empty()) return;
        folder->SetOrphanComment(FPending);
        FPending.clear();
    }

    IVodConfigFolder* FRoot;
    std::string FPending;
};

TXMLDoc ParseText(const std::string& text, const std::string& systemId) {
    TStringStream stream(FileText(text));
    TSAXInputSourcePtr source(New<TSAXInputSource>(static_cast<TStream*>(&stream)));
    source->SystemId = systemId;
    return uXMLUtils::LoadXMLDocFromInputSource(source.get());
}

// ---- Registry import

std::string DottedName(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '.';
    return uXMLUtils::MakeValidXMLElementTag(name);
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string ValueText(Settings::TSettingsStore& store, const std::string& name) {
    switch (store.GetDataType(name)) {
    case Settings::rdString:
    case Settings::rdExpandString: return store.ReadString(name);
    case Settings::rdInteger: return std::to_string(store.ReadInteger(name));
    case Settings::rdBinary: return HexBytes(store.ReadBinaryData(name));
    case Settings::rdMultiString: {
        std::vector<std::uint8_t> bytes;
        for (const std::string& s : store.ReadMultiString(name)) {
            bytes.insert(bytes.end(), s.begin(), s.end());
            bytes.push_back(0);
        }
        bytes.push_back(0);
        return HexBytes(bytes);
    }
    default: return {};
    }
}

void ImportKey(Settings::TSettingsStore& store, const std::string& path, IVodConfigFolder* folder) {
    if (!store.OpenKeyReadOnly("\\" + path)) return;
    for (const std::string& name : store.GetKeyNames()) {
        const std::string sub = path.empty() ? name : path + "\\" + name;
        if (!store.OpenKeyReadOnly("\\" + sub)) continue; // gone meanwhile
        const Intf<IVodConfigFolder> child = folder->CreateFolder(DottedName(name));
        for (const std::string& valueName : store.GetValueNames())
            child->AddValue(DottedName(valueName), ValueText(store, valueName));
        ImportKey(store, sub, child.get());
    }
}

} // namespace

// ---- Escaping

std::string uVodConfig::EscapeConfigText(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Sys::Utf8Char c = Sys::DecodeUtf8(text, i);
        const std::size_t length = c.Length ? c.Length : 1;
        // A byte that is not UTF-8 stands for its character of the Western code page.
        const char32_t u = IsInvalidByte(c) ? Cp1252Char(static_cast<unsigned char>(text[i])) : c.Code;
        if (u == 9 || u == 10 || u == 13) out += static_cast<char>(u);
        else if (u == '<') out += "&lt;";
        else if (u == '>') out += "&gt;";
        else if (u == '&') out += "&amp;";
        else if (u == '"') out += "&quot;";
        else if (u == '\'') out += "&apos;";
        else if (u < 32 || (u >= 126 && u <= 255)) {
            out += "&#x";
            out += hex[(u >> 4) & 15];
            out += hex[u & 15];
            out += ';';
        } else if (u < 126) out += static_cast<char>(u);
        else if (IsInvalidByte(c)) Sys::AppendUtf8(out, u);
        else out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

// ---- TVodConfiguration: the file

void TVodConfiguration::SaveToStream(TStream* stream) {
    if (!FRoot) Clear();
    CheckNames(FRoot.get());
    TQblXMLWriter* writer = New<TQblXMLWriter>();
    try {
        writer->IndentString = "\t";
        writer->HeaderComment = "Configuration File";
        stream->SetSize(0);
        stream->SetPosition(0);
        writer->SetXMLStream(stream);
        writer->StartXML();
        WriteFolder(writer, FRoot.get());
        writer->CloseXML(); // leaves the stream at its start
    } catch (...) {
        writer->Free();
        throw;
    }
    writer->Free();
}

void TVodConfiguration::SaveToStrings(TStrings* strings) {
    TMemoryStream* stream = New<TMemoryStream>();
    try {
        SaveToStream(stream);
        strings->LoadFromStream(stream);
    } catch (...) {
        stream->Free();
        throw;
    }
    stream->Free();
}

void TVodConfiguration::SaveToFile(const std::string& fileName) {
    namespace fs = std::filesystem;
    struct stat st {};
    const bool exists = ::stat(fileName.c_str(), &st) == 0;
    if (exists && !(st.st_mode & S_IWUSR)) {
        // The read-only attribute of the original platform is the owner's missing write permission.
        if (::chmod(fileName.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
            throw EReadOnlyConfig("Unable to save \"" + fileName +
                                  "\". The file is read-only and could not be made writable!");
        st.st_mode |= S_IWUSR;
    }
    // Written beside the file and put in its place only when complete, so a failed write keeps the old file.
    std::error_code ec;
    fs::path target = fs::path(fileName);
    if (exists) {
        const fs::path real = fs::canonical(target, ec);
        if (!ec) target = real;
    }
    const std::string temp = target.string() + ".tmp" + std::to_string(::getpid());
    try {
        {
            TFileStream file(temp, fmCreate);
            SaveToStream(&file);
            if (::fsync(file.Handle()) != 0) RaiseLastOSError();
        }
        if (exists) ::chmod(temp.c_str(), st.st_mode & 07777);
        if (::rename(temp.c_str(), target.c_str()) != 0) RaiseLastOSError();
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

void TVodConfiguration::LoadFromText(std::string text, const std::string& systemId) {
    InConfigUpdate(this, [&] {
        const TXMLDoc doc = ParseText(text, systemId);
        Clear();
        TReader reader(FRoot.get());
        reader.Children(doc->Document, nullptr, nullptr, 0);
    });
}

void TVodConfiguration::LoadFromFile(const std::string& fileName) {
    if (!FileExists(fileName)) throw EQblConfiguration("Unable to find the configuration file (" + fileName + ")");
    const std::string text = ReadWholeFile(fileName);
    InConfigUpdate(this, [&] {
        TXMLDoc doc;
        try {
            doc = ParseText(text, fileName);
        } catch (const ESAXParseException& e) {
            throw ESAXParseException("XML parse error in " + fileName + ": \r\n" + e.ESAXException::GetMessage(),
                                     e.PublicId, e.SystemId, e.LineNumber, e.ColumnNumber, std::current_exception());
        }
        Clear();
        TReader reader(FRoot.get());
        reader.Children(doc->Document, nullptr, nullptr, 0);
    });
}

void TVodConfiguration::LoadFromStream(TStream* stream) { LoadFromText(ReadWholeStream(stream), ""); }

void TVodConfiguration::LoadFromStrings(TStrings* strings) {
    TMemoryStream* stream = New<TMemoryStream>();
    try {
        strings->SaveToStream(stream);
        LoadFromStream(stream);
    } catch (...) {
        stream->Free();
        throw;
    }
    stream->Free();
}

// ---- Imports

void TVodConfiguration::ImportIniFile(const std::string& fileName) {
    InConfigUpdate(this, [&] {
        Clear();
        FRoot->SetName(uXMLUtils::MakeValidXMLElementTag(QblStrings::JustName(fileName)));
        if (!FileExists(fileName)) return;
        const std::string text = FileText(ReadWholeFile(fileName));
        Intf<IVodConfigFolder> section;
        std::vector<std::pair<std::string, Intf<IVodConfigFolder>>> sections;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find_first_of("\r\n", pos);
            if (end == std::string::npos) end = text.size();
            const std::string line = Trim(std::string_view(text).substr(pos, end - pos));
            pos = end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
            if (line.empty() || line[0] == ';') continue;
            if (line[0] == '[') {
                const std::size_t close = line.find(']');
                const std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
                // A section that appears twice is one section.
                section = nullptr;
                for (const auto& [known, folder] : sections)
                    if (Sys::AnsiSameText(known, name)) section = folder;
                if (!section) {
                    section = FRoot->CreateFolder(uXMLUtils::MakeValidXMLElementTag(name));
                    sections.emplace_back(name, section);
                }
                continue;
            }
            const std::size_t eq = line.find('=');
            if (!section || eq == std::string::npos) continue;
            section->AddValue(uXMLUtils::MakeValidXMLElementTag(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
        }
    });
}

void TVodConfiguration::ImportRegistry(std::uint32_t rootKey, const std::string& keyPath) {
    InConfigUpdate(this, [&] {
        Clear();
        FRoot->SetName(DottedName(keyPath));
        Settings::TRootKey scope;
        if (!Settings::RootKeyFromHandle(rootKey, scope)) return;
        Settings::TSettingsStore store(scope);
        std::string path = keyPath;
        while (!path.empty() && path.front() == '\\') path.erase(0, 1);
        if (!store.OpenKeyReadOnly("\\" + path)) return;
        ImportKey(store, path, FRoot.get());
    });
}

// ---- The object stream form

void TVodConfigFolder::SaveToStream(IQblStreamWriter* writer, TObject* owner) {
    writer->WriteString(FName, "Name");
    writer->WriteString(FComment, "Comment");
    const Intf<TQblInterfaceList> folders(New<TQblInterfaceList>());
    for (const auto& f : FFolders) folders->AddInterface(f.get());
    writer->WriteObject(static_cast<IQblStreamable*>(folders.get()), this, "Folders");
    writer->WriteObject(static_cast<IQblStreamable*>(FValues.get()), this, "Values");
}

void TVodConfigFolder::LoadFromStream(IQblStreamReader* reader, TObject* owner, std::uint16_t version) {
    FName = reader->ReadString("Name", FName);
    FComment = reader->ReadString("Comment", FComment);
    if (auto* configuration = dynamic_cast<TVodConfiguration*>(owner)) {
        SetOwner(configuration);
        SetParent(nullptr);
    } else if (auto* parent = dynamic_cast<TVodConfigFolder*>(owner)) {
        SetParent(parent);
        SetOwner(parent->OwnerConfiguration());
    }
    const Intf<TQblInterfaceList> folders(New<TQblInterfaceList>());
    reader->ReadObject(static_cast<IQblStreamable*>(folders.get()), this, "Folders");
    FFolders.clear();
    for (int i = 0; i < folders->Count(); ++i)
        if (Intf<IVodConfigFolder> f = Supports<IVodConfigFolder>(folders->GetInterfaces(i))) {
            f->SetParent(this);
            FFolders.push_back(f);
        }
    reader->ReadObject(static_cast<IQblStreamable*>(FValues.get()), this, "Values");
}

void TVodConfiguration::SaveToStream(IQblStreamWriter* writer, TObject* owner) {
    if (!FRoot) Clear();
    writer->WriteString(FPathDelimiter, "PathDelimiter");
    writer->WriteObject(dynamic_cast<IQblStreamable*>(FRoot.get()), this, "Root");
}

void TVodConfiguration::LoadFromStream(IQblStreamReader* reader, TObject* owner, std::uint16_t version) {
    InConfigUpdate(this, [&] {
        FPathDelimiter = reader->ReadString("PathDelimiter", FPathDelimiter);
        Clear();
        reader->ReadObject(dynamic_cast<IQblStreamable*>(FRoot.get()), this, "Root");
    });
}

} // namespace BaseRuntime
