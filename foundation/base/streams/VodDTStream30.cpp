/*
 * Stores a tree of objects in a binary stream and rebuilds it, replacing class names by word-sized
 * ids that a class list at the end explains. Saving writes a header, a placeholder offset, the
 * objects and then the list, which fills up while the objects are written, and finally patches the
 * offset. Loading checks the header, follows the offset to read the list first, and returns to the
 * objects. The calls that take a stream or a file name swap the shared stream for their duration
 * and put the old one back on failure too; the others work on the stream already set.
 */
#include "foundation/base/streams/VodDTStream30.h"

#include "foundation/base/streams/QblStream.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"

namespace BaseRuntime {

using namespace Rtl;

namespace {
constexpr const char* kVodDTStreamUnit = "VodDTStream30";
TClassRegistrar regClasslist(TClasslist::StaticClass());
} // namespace

// ---- TClasslist

void TClasslist::SaveToStream(IQblStreamWriter* writer, TObject*) {
    // The order, count first and then name and packed word of each entry, is the one
    // LoadFromStream reads. The casts keep the bits, so a version from 0x8000 up makes the number
    // negative here and comes back unchanged.
    writer->WriteInteger(Count(), "", false);
    for (const auto& e : FEntries) {
        VodStream30::WriteString(writer, e.Name);
        writer->WriteInteger(static_cast<std::int32_t>(e.Packed), "", false);
    }
}

void TClasslist::LoadFromStream(IQblStreamReader* reader, TObject*, std::uint16_t) {
    FEntries.clear();
    const std::int32_t count = reader->ReadInteger("", 0);
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name = VodStream30::ReadString(reader);
        const auto packed = static_cast<std::uint32_t>(reader->ReadInteger("", 0));
        FEntries.push_back({std::move(name), packed});
    }
}

std::uint16_t TClasslist::Add(const std::string& name, std::uint16_t version) {
    // A name already listed keeps its id and the version it was first added with; the new version
    // is ignored. IndexofClassName counts from one, hence the subtraction.
    if (int i = IndexofClassName(name)) return GetClassId(i - 1);
    if (Count() >= MaxClasses)
        throw Exception("Exceeded max. number of classes in the classlist (" + std::to_string(MaxClasses) + ")!");
    // Ids start at 1 and follow the order of adding. The id sits in the low half and the version
    // in the high half: id 3 with version 2 packs to 0x00020003.
    const auto id = static_cast<std::uint16_t>(Count() + 1);
    FEntries.push_back({name, static_cast<std::uint32_t>(id) | (static_cast<std::uint32_t>(version) << 16)});
    return id;
}

int TClasslist::IndexOfClassId(std::uint16_t id) const {
    // Searches rather than computing id - 1, because a list read from a stream brings its own ids.
    // The result counts from zero, unlike that of IndexofClassName.
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if ((FEntries[i].Packed & 0xFFFF) == id) return static_cast<int>(i);
    return -1;
}

int TClasslist::IndexofClassName(const std::string& name) const {
    // Counts from one so that 0 can mean not found; callers subtract one before indexing. The
    // comparison ignores case.
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (SameText(FEntries[i].Name, name)) return static_cast<int>(i) + 1;
    return 0;
}

std::uint16_t TClasslist::GetClassId(int index) {
    if (index < 0 || index >= Count()) throw Exception("Index out of bounds in GetClassId " + std::to_string(index));
    return static_cast<std::uint16_t>(FEntries[static_cast<std::size_t>(index)].Packed & 0xFFFF);
}

std::uint16_t TClasslist::GetVersion(int index) {
    if (index < 0 || index >= Count()) throw Exception("Index out of bounds in GetVersion " + std::to_string(index));
    return static_cast<std::uint16_t>(FEntries[static_cast<std::size_t>(index)].Packed >> 16);
}

void TClasslist::FindClassname(std::uint16_t id, std::uint16_t& version, std::string& name) {
    const int i = IndexOfClassId(id);
    if (i < 0) throw Exception("Could not find class in classlist with id = " + std::to_string(id));
    version = GetVersion(i);
    name = FEntries[static_cast<std::size_t>(i)].Name;
}

TClass TClasslist::GetClass(std::uint16_t id, std::uint16_t& version, std::string& name) {
    FindClassname(id, version, name);
    // Objects recorded as TBaseList are created as TVodRootList. name keeps the recorded form, so
    // that messages show what the stream holds.
    const std::string lookup = SameText(name, "TBaseList") ? std::string("TVodRootList") : name;
    return Rtl::GetClass(lookup);
}

TClass TClasslist::FindClass(std::uint16_t id, std::uint16_t& version) {
    std::string name;
    // Two failures differ: an id that is not listed raises a plain Exception from FindClassname,
    // while a listed class that is not registered raises EClassNotFound, to which
    // InternalCreateFromStream adds a hint.
    TClass cls = GetClass(id, version, name);
    if (!cls)
        throw EClassNotFound("Could not find class in classlist with id = " + std::to_string(id) + " (" + name + ")");
    return cls;
}

// ---- TVodStreamFiler

void TVodStreamFiler::Constructed() {
    TVodBaseStreamFiler::Constructed();
    FClasslist = New<TClasslist>();
    // The list is also handed to WriteObject as a streamable interface; with counting off,
    // releasing such an interface does not destroy it, and the destructor frees it.
    FClasslist->SetEnableRefCount(false);
}

TVodStreamFiler::~TVodStreamFiler() {
    if (FClasslist) FClasslist->Free();
}

TClass TVodStreamFiler::GetClassPrim(TObject*, std::uint16_t& version) {
    // Reads the word that WriteObject put before the object. The null id stands for no object and
    // gives a null class.
    const std::uint16_t id = ReadWord("", 0);
    if (id == NullClassId) {
        version = 0;
        return nullptr;
    }
    return FClasslist->FindClass(id, version);
}

void TVodStreamFiler::WriteObject(IQblStreamable* obj, TObject* owner, const std::string& name) {
    // The id goes before the object's data. Add enters a class at its first use, which is why the
    // list is complete only after the last object is written.
    if (obj)
        WriteWord(FClasslist->Add(std::string(obj->GetAsObject()->ClassName()), obj->GetClassVersion()), name);
    else
        WriteWord(NullClassId, name);
    TVodBaseStreamFiler::WriteObject(obj, owner, name);
}

void TVodStreamFiler::SaveToStream(IQblStreamable* obj) {
    FClasslist->Clear();
    // The stored offset is relative to this position, so the data may begin anywhere in the
    // stream: a start of 100 and a list at 500 store 400.
    const std::int64_t start = FStream->Position();
    WriteInteger(VodStreamMagic, "", false);
    VodStream30::WriteString(this, FDocSignature);
    VodStream30::WriteString(this, FDocVersion);
    const std::int64_t offsetField = FStream->Position();
    WriteInteger(0, "", false);
    WriteObject(obj, nullptr, "");
    const std::int64_t listStart = FStream->Position();
    // The class list registers itself before it is written, so its own entry is the last one.
    WriteObject(FClasslist, nullptr, "");
    const std::int64_t end = FStream->Position();
    FStream->SetPosition(offsetField);
    WriteInteger(static_cast<std::int32_t>(listStart - start), "", false);
    FStream->SetPosition(end);
}

void TVodStreamFiler::SaveToStream(TStream* stream, IQblStreamable* obj) {
    TStream* saved = FStream;
    FStream = stream;
    try {
        SaveToStream(obj);
    } catch (...) {
        FStream = saved;
        throw;
    }
    FStream = saved;
}

bool TVodStreamFiler::SaveToFile(const std::string& fileName, IQblStreamable* obj) {
    // Creating the file first truncates an existing one even if the save then fails. The content
    // is built in memory and copied once; failure is reported by exception, never by a false
    // result.
    TFileStream file(fileName, fmCreate);
    FFileName = fileName;
    TMemoryStream buffer;
    try {
        SaveToStream(&buffer, obj);
    } catch (...) {
        buffer.SaveToStream(&file); // a failed save leaves what was written
        throw;
    }
    buffer.SaveToStream(&file);
    return true;
}

bool TVodStreamFiler::InternalCreateFromStream(Intf<IQblStreamable>& obj, TObject* owner, bool create) {
    FClasslist->Clear();
    const std::int64_t start = FStream->Position();
    std::uint8_t magic[4];
    // Too short a stream or another magic is answered with false, so that the caller can tell
    // foreign data; later problems raise. The position is not put back in that case.
    if (FStream->Read(magic, 4) != 4) return false;
    if ((magic[0] | (magic[1] << 8) | (magic[2] << 16) | (static_cast<std::uint32_t>(magic[3]) << 24)) !=
        static_cast<std::uint32_t>(VodStreamMagic))
        return false;
    FDepth = 0;
    try {
        const std::string signature = VodStream30::ReadString(this);
        if (signature != FDocSignature) {
            if (!FDocSignature.empty())
                throw EVodStream("Don't know how to read from stream  (unknown user signature: " + signature + ")");
            throw EVodStream("Internal error: don't know how to read from the stream. It contains a \"" + signature +
                             "\" signature while the Filer's DocSignature property is blank. (hint: ensure the owner "
                             "of the Filer is setting the DocSignature property)");
        }
        const std::string version = VodStream30::ReadString(this);
        if (version > FDocVersion) {
            if (!FDocVersion.empty())
                throw EVodStream("Don't know how to read from stream (unknown version: " + version + ")");
            throw EVodStream("Internal error: don't know how to read from the stream. It is a \"" + version +
                             "\" version while the Filer's DocVersion property is blank. (hint: ensure the owner of "
                             "the Filer is setting the DocVersion property)");
        }
        const std::int32_t offset = ReadInteger("", 0);
        const std::int64_t afterOffset = FStream->Position();
        // The list has to begin after the offset field and not beyond the end of the stream.
        if (offset < static_cast<std::int32_t>(afterOffset - start) || start + offset > FStream->Size())
            throw EVodStream("The class list offset of the stream is out of range: " + std::to_string(offset));
        // The ids of the objects mean nothing until the list is loaded, so it is read first and
        // the stream then goes back to the objects. Its end is kept as the final position, because
        // the list lies behind them.
        FStream->SetPosition(start + offset);
        ReadWord("", 0); // the class list's own id
        FClasslist->LoadFromStream(this, nullptr, 0);
        const std::int64_t end = FStream->Position();
        FStream->SetPosition(afterOffset);
        if (create) {
            obj = ReadObject(owner, "", nullptr);
        } else {
            if (!obj) throw EVodStream("Tried to load stream into unassigned interface!");
            const std::uint16_t id = ReadWord("", 0);
            const std::string own(obj->GetAsObject()->ClassName());
            const int index = FClasslist->IndexofClassName(own);
            const int stored = FClasslist->IndexOfClassId(id);
            // index counts from one and stored from zero. The test for 0 is needed on its own:
            // when both lookups fail, index - 1 and stored are both -1 and would match.
            if (index == 0 || stored != index - 1) {
                const std::string recorded = stored >= 0 ? FClasslist->Names(stored) : std::to_string(id);
                throw EVodStream("Tried to load a " + own + " when stream contains a " + recorded);
            }
            const std::uint16_t version = FClasslist->GetVersion(stored);
            if (obj->GetClassVersion() < version)
                throw EVodStream("Version of \"" + obj->GetClassId() +
                                 "\" being read is newer than this software knows how to support.");
            ReadObjectPrim(obj.get(), owner, version);
        }
        FStream->SetPosition(end);
    } catch (EClassNotFound& e) {
        e.SetMessage(e.Message() + "\r\n\r\nRemember to register all classes!");
        throw;
    }
    return true;
}

TObject* TVodStreamFiler::InternalCreateFromStream(TObject* obj, TObject* owner, bool create) {
    if (create) {
        Intf<IQblStreamable> created;
        InternalCreateFromStream(created, owner, true);
        // Null when the magic did not match. Detach hands the object to the caller; otherwise the
        // interface going out of scope would release it.
        return created ? created.Detach()->GetAsObject() : nullptr;
    }
    Intf<IQblStreamable> target = obj ? obj->GetInterface<IQblStreamable>() : Intf<IQblStreamable>();
    if (!target)
        throw EVodStream("The object (" + std::string(obj ? obj->ClassName() : "nil") +
                         ") passed to InternalCreateFromStream doesn't implement the IQblStreamable interface!");
    InternalCreateFromStream(target, owner, false);
    return obj;
}

bool TVodStreamFiler::LoadFromFileEx(const std::string& fileName, Intf<IQblStreamable>& obj, bool create,
                                     TObject* owner) {
    FFileName = fileName;
    TMemoryStream buffer;
    {
        // The block closes the file once its content is in memory, before any object is created.
        // While it is open, others may read but not write it.
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        buffer.LoadFromStream(&file);
    }
    TStream* saved = FStream;
    // Has to be undone before buffer goes out of scope, or the filer would keep a pointer to a
    // destroyed stream.
    FStream = &buffer;
    try {
        bool result = InternalCreateFromStream(obj, owner, create);
        FStream = saved;
        return result;
    } catch (...) {
        FStream = saved;
        throw;
    }
}

Intf<IQblStreamable> TVodStreamFiler::LoadIntfFromFile(const std::string& fileName, TObject* owner) {
    Intf<IQblStreamable> result;
    if (!LoadFromFileEx(fileName, result, true, owner)) return {};
    return result;
}

TObject* TVodStreamFiler::LoadObjectFromFile(const std::string& fileName, TObject* owner) {
    Intf<IQblStreamable> result = LoadIntfFromFile(fileName, owner);
    return result ? result.Detach()->GetAsObject() : nullptr;
}

bool TVodStreamFiler::LoadFromFile(const std::string& fileName, IQblStreamable* obj, TObject* owner) {
    if (!obj) throw EVodStream("The object (nil) passed to LoadFromFile doesn't implement the IQblStreamable interface!");
    Intf<IQblStreamable> target(obj);
    return LoadFromFileEx(fileName, target, false, owner);
}

bool TVodStreamFiler::LoadFromStream(TStream* stream, IQblStreamable* obj, TObject* owner) {
    TStream* saved = FStream;
    FStream = stream;
    try {
        Intf<IQblStreamable> target(obj);
        bool result = InternalCreateFromStream(target, owner, false);
        FStream = saved;
        return result;
    } catch (...) {
        FStream = saved;
        throw;
    }
}

TObject* TVodStreamFiler::CreateFromStreamEx(TStream* stream, TObject* owner) {
    TStream* saved = FStream;
    FStream = stream;
    try {
        TObject* result = InternalCreateFromStream(static_cast<TObject*>(nullptr), owner, true);
        FStream = saved;
        return result;
    } catch (...) {
        FStream = saved;
        throw;
    }
}

Intf<IQblStreamable> TVodStreamFiler::CreateIntfFromStream(TObject* owner) {
    Intf<IQblStreamable> result;
    InternalCreateFromStream(result, owner, true);
    return result;
}

TObject* TVodStreamFiler::CreateFromStream(TObject* owner) {
    return InternalCreateFromStream(static_cast<TObject*>(nullptr), owner, true);
}

TObject* TVodStreamFiler::ReadClass(TObject* owner) {
    // Reads one object at the current position without a header, so the class list has to be
    // loaded already.
    Intf<IQblStreamable> obj = ReadObject(owner, "", nullptr);
    return obj ? obj.Detach()->GetAsObject() : nullptr;
}

TObject* TVodStreamFiler::ReadClasslist(TObject* owner) {
    std::uint16_t version = 0;
    // The id is resolved through the list already loaded. Version 0 is passed on below whatever
    // was recorded, as InternalCreateFromStream does when it loads the list.
    TClass cls = GetClassPrim(owner, version);
    if (!cls) return nullptr;
    Intf<IQblStreamable> obj = CreateObject(cls);
    ReadObjectPrim(obj.get(), owner, 0);
    return obj.Detach()->GetAsObject();
}

Intf<IQblStreamable> TVodStreamFiler::LoadFromStream(TStream*, TObject*) {
    Assert(false, "NOT IMPLEMENTED!", kVodDTStreamUnit);
    return {};
}

Intf<IQblStreamable> TVodStreamFiler::LoadFromString(const std::string&, TObject*) {
    Assert(false, "NOT IMPLEMENTED!", kVodDTStreamUnit);
    return {};
}

bool TVodStreamFiler::LoadFromString(const std::string&, IQblStreamable*, TObject*) {
    Assert(false, "NOT IMPLEMENTED!", kVodDTStreamUnit);
    return false;
}

bool TVodStreamFiler::SaveToString(std::string&, IQblStreamable*) {
    Assert(false, "NOT IMPLEMENTED!", kVodDTStreamUnit);
    return false;
}

// ---- TVodObjectFiler

TObject* TVodObjectFiler::LoadFromFile(const std::string&, TObject*) {
    // Descendants do the work; reaching this version trips the assertion instead of passing for a
    // failed load.
    Assert(false, "Do nothing in the ancestor", kVodDTStreamUnit);
    return nullptr;
}

bool TVodObjectFiler::SaveToFile(const std::string&, TObject*) {
    Assert(false, "Do nothing in the ancestor", kVodDTStreamUnit);
    return false;
}

} // namespace BaseRuntime
