#pragma once
// The class-list binary document: a magic number, the document signature and version, the root object, and at
// the end a class list that maps the 16-bit class ids used in the document to class names and versions.

#include "foundation/base/objects/VodRoot30.h"
#include "foundation/base/streams/VodStream30.h"

#include <string>
#include <vector>

namespace BaseRuntime {

inline constexpr std::int32_t VodStreamMagic = 19990908;
inline constexpr std::uint16_t NullClassId = 65535;

// Class names with their ids (from 1, in the order first written) and the version of the first object written.
class TClasslist : public TVodRoot {
    TN_CLASS(TClasslist, TVodRoot)
public:
    static constexpr int MaxClasses = 65534;

    void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // The id of the name (an existing name, compared without case, keeps its id).
    virtual std::uint16_t Add(const std::string& name, std::uint16_t version);
    // The registered class of the id; raises when the id or the class is unknown.
    virtual Rtl::TClass FindClass(std::uint16_t id, std::uint16_t& version);
    // The registered class of the id, or null; raises for an unknown id.
    virtual Rtl::TClass GetClass(std::uint16_t id, std::uint16_t& version, std::string& name);
    virtual void FindClassname(std::uint16_t id, std::uint16_t& version, std::string& name);
    using TVodRoot::GetClassId;
    virtual std::uint16_t GetClassId(int index);
    virtual std::uint16_t GetVersion(int index);
    void Clear() { FEntries.clear(); }
    int Count() const { return static_cast<int>(FEntries.size()); }
    const std::string& Names(int index) const { return FEntries.at(static_cast<std::size_t>(index)).Name; }
    int IndexOfClassId(std::uint16_t id) const;
    // index + 1, 0 when absent.
    int IndexofClassName(const std::string& name) const;

private:
    struct TEntry {
        std::string Name;
        std::uint32_t Packed; // low 16 bits the id, high 16 bits the version
    };
    std::vector<TEntry> FEntries;
};

struct IVodStreamFiler : IQblObjectFiler {
    TN_INTERFACE(IVodStreamFiler, "{E55FE681-82E7-11D3-96F1-00104B2EE61C}");
    virtual TClasslist* GetClasslist() = 0;
    virtual void SetClasslist(TClasslist* list) = 0;
};

class TVodStreamFiler : public TVodBaseStreamFiler, public IVodStreamFiler {
    TN_CLASS(TVodStreamFiler, TVodBaseStreamFiler, IVodStreamFiler, IQblObjectFiler)
    TN_FORWARD_IINTERFACE(TVodBaseStreamFiler)
public:
    ~TVodStreamFiler() override;
    void Constructed() override;

    TClasslist* GetClasslist() override { return FClasslist; }
    void SetClasslist(TClasslist* list) override { FClasslist = list; }
    const std::string& FileName() const { return FFileName; }
    virtual void SetFileName(const std::string& name) { FFileName = name; }

    // Reading and writing objects with their class ids.
    Rtl::TClass GetClassPrim(Rtl::TObject* owner, std::uint16_t& version) override;
    using TVodBaseStreamFiler::WriteObject;
    void WriteObject(IQblStreamable* obj, Rtl::TObject* owner, const std::string& name) override;

    // IQblObjectFiler
    std::string GetDocSignature() override { return FDocSignature; }
    std::string GetDocVersion() override { return FDocVersion; }
    void SetDocSignature(const std::string& value) override { FDocSignature = value; }
    void SetDocVersion(const std::string& value) override { FDocVersion = value; }
    Rtl::Intf<IQblStreamErrorLog> GetErrorLog() override { return {}; }
    TQblStreamOptions GetOptions() override { return FFilerOptions; }
    void SetOptions(TQblStreamOptions options) override { FFilerOptions = options; }
    bool OptionsAreSet(TQblStreamOptions options) override { return (FFilerOptions & options) == options; }
    bool GetUseDefaults() override { return FUseDefaults; }
    void SetUseDefaults(bool value) override { FUseDefaults = value; }
    Rtl::Intf<IQblStreamable> LoadFromFile(const std::string& fileName, Rtl::TObject* owner) override {
        return LoadIntfFromFile(fileName, owner);
    }
    bool LoadFromFile(const std::string& fileName, IQblStreamable* obj, Rtl::TObject* owner) override;
    bool LoadFromStream(Rtl::TStream* stream, IQblStreamable* obj, Rtl::TObject* owner) override;
    // Not supported: the assertion "NOT IMPLEMENTED!".
    Rtl::Intf<IQblStreamable> LoadFromStream(Rtl::TStream* stream, Rtl::TObject* owner) override;
    Rtl::Intf<IQblStreamable> LoadFromString(const std::string& text, Rtl::TObject* owner) override;
    bool LoadFromString(const std::string& text, IQblStreamable* obj, Rtl::TObject* owner) override;
    bool SaveToFile(const std::string& fileName, IQblStreamable* obj) override;
    void SaveToStream(Rtl::TStream* stream, IQblStreamable* obj) override;
    bool SaveToString(std::string& text, IQblStreamable* obj) override;

    virtual bool InternalCreateFromStream(Rtl::Intf<IQblStreamable>& obj, Rtl::TObject* owner, bool create);
    virtual Rtl::TObject* InternalCreateFromStream(Rtl::TObject* obj, Rtl::TObject* owner, bool create);
    virtual bool LoadFromFileEx(const std::string& fileName, Rtl::Intf<IQblStreamable>& obj, bool create,
                                Rtl::TObject* owner);
    virtual Rtl::TObject* CreateFromStreamEx(Rtl::TStream* stream, Rtl::TObject* owner);
    Rtl::Intf<IQblStreamable> LoadIntfFromFile(const std::string& fileName, Rtl::TObject* owner);
    // The created object as a plain object with one reference taken for the caller, or null.
    Rtl::TObject* LoadObjectFromFile(const std::string& fileName, Rtl::TObject* owner);
    Rtl::Intf<IQblStreamable> CreateIntfFromStream(Rtl::TObject* owner);
    Rtl::TObject* CreateFromStream(Rtl::TObject* owner);
    // Reads one object and returns it with one reference taken for the caller.
    Rtl::TObject* ReadClass(Rtl::TObject* owner);
    // Reads a class id, creates an instance of that class and lets it load itself with version 0.
    virtual Rtl::TObject* ReadClasslist(Rtl::TObject* owner);
    virtual void SaveToStream(IQblStreamable* obj);

private:
    TClasslist* FClasslist = nullptr;
    std::string FFileName, FDocSignature, FDocVersion;
    TQblStreamOptions FFilerOptions = 0;
};

// A base for filers that carry a file name; its file operations are meant to be overridden.
class TVodObjectFiler : public TVodBaseStreamFiler {
    TN_CLASS(TVodObjectFiler, TVodBaseStreamFiler)
public:
    const std::string& FileName() const { return FFileName; }
    virtual void SetFileName(const std::string& name) { FFileName = name; }
    virtual Rtl::TObject* LoadFromFile(const std::string& fileName, Rtl::TObject* owner);
    virtual bool SaveToFile(const std::string& fileName, Rtl::TObject* obj);

private:
    std::string FFileName;
};

} // namespace BaseRuntime
