#include "persistence/uZDXML.h"

#include "persistence/uZDXMLFiler.h"
#include "platform/rtl/Streams.h"

#include <algorithm>

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseStore::uZDXML {

namespace {

thread_local TSimpleClassCreator tSimpleCreator;

// Fills the thread's creator slot for one call and empties it on every way out.
class TCreatorSlot {
public:
    explicit TCreatorSlot(const TSimpleClassCreator& creator) { tSimpleCreator = creator; }
    ~TCreatorSlot() { tSimpleCreator = nullptr; }
};

Intf<IQblStreamable> Streamable(Rtl::IInterface* obj) {
    if (!obj) return nullptr;
    Intf<IQblStreamable> s = Rtl::Supports<IQblStreamable>(obj);
    if (!s) throw EQblXMLFiler("The object does not implement IQblStreamable!");
    return s;
}

Intf<IQblObjectFiler> ReadingFiler(bool withDocElement, bool withoutIdentity, bool useDefaults) {
    return CreateXMLFiler(false, withDocElement, withoutIdentity, useDefaults, 1);
}

Intf<Rtl::IInterface> ReadWith(IQblObjectFiler* filer, Rtl::TStream* stream, Rtl::IInterface* obj,
                               Rtl::TObject* owner) {
    if (obj) {
        filer->LoadFromStream(stream, Streamable(obj).get(), owner);
        return Intf<Rtl::IInterface>(obj);
    }
    Intf<IQblStreamable> created = filer->LoadFromStream(stream, owner);
    return Intf<Rtl::IInterface>(created.get());
}

} // namespace

TClassCreator& ClassCreator() {
    static TClassCreator creator;
    return creator;
}

const TSimpleClassCreator& ThreadSimpleCreator() { return tSimpleCreator; }

Intf<IQblObjectFiler> CreateXMLFiler(bool compact, bool withDocElement, bool withoutIdentity, bool useDefaults,
                                     TQblStreamOptions options) {
    auto* filer = Rtl::New<TZDXMLFiler>();
    Intf<IQblObjectFiler> result(filer);
    filer->SetDocSignature(ObjectDataSignature);
    filer->SetDocVersion(ObjectDataVersion);
    TQblStreamOptions o = options != 0 ? options : 1;
    if (compact) o = 3;
    if (!withDocElement) o |= 8;
    if (withoutIdentity) o |= 16;
    filer->SetOptions(o);
    filer->SetUseDefaults(useDefaults);
    return result;
}

void ObjectToXMLStream(Rtl::IInterface* obj, Rtl::TStream* stream, bool compact, bool withDocElement,
                       bool withoutIdentity, TQblStreamOptions options) {
    Intf<IQblObjectFiler> filer = CreateXMLFiler(compact, withDocElement, withoutIdentity, false, options);
    filer->SaveToStream(stream, Streamable(obj).get());
}

std::string ObjectToXMLString(Rtl::IInterface* obj, bool compact, bool withDocElement, bool withoutIdentity,
                              TQblStreamOptions options) {
    // Written into a memory stream, which grows in place, and copied out once at its final size: a string
    // grown by appending copies and touches a large text several times over.
    Rtl::TMemoryStream stream;
    ObjectToXMLStream(obj, &stream, compact, withDocElement, withoutIdentity, options);
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

void ObjectToXMLFile(Rtl::IInterface* obj, const std::string& fileName, bool compact, bool withDocElement,
                     bool withoutIdentity, TQblStreamOptions options) {
    Intf<IQblObjectFiler> filer = CreateXMLFiler(compact, withDocElement, withoutIdentity, false, options);
    filer->SaveToFile(fileName, Streamable(obj).get());
}

Intf<Rtl::IInterface> XMLStreamToObject(Rtl::TStream* stream, Intf<IQblStreamErrorLog>& log, Rtl::IInterface* obj,
                                        Rtl::TObject* owner, bool withDocElement, bool withoutIdentity,
                                        bool useDefaults, const TSimpleClassCreator& creator) {
    log = nullptr;
    TCreatorSlot slot(creator);
    Intf<IQblObjectFiler> filer = ReadingFiler(withDocElement, withoutIdentity, useDefaults);
    log = filer->GetErrorLog();
    return ReadWith(filer.get(), stream, obj, owner);
}

Intf<Rtl::IInterface> XMLStreamToObject(Rtl::TStream* stream, Rtl::IInterface* obj, Rtl::TObject* owner,
                                        bool withDocElement, bool withoutIdentity, bool useDefaults,
                                        const TSimpleClassCreator& creator) {
    Intf<IQblStreamErrorLog> log;
    return XMLStreamToObject(stream, log, obj, owner, withDocElement, withoutIdentity, useDefaults, creator);
}

Intf<Rtl::IInterface> XMLStringToObject(const std::string& text, Intf<IQblStreamErrorLog>& log, Rtl::IInterface* obj,
                                        Rtl::TObject* owner, bool withDocElement, bool withoutIdentity,
                                        bool useDefaults, const TSimpleClassCreator& creator) {
    Rtl::TStringStream stream(text);
    return XMLStreamToObject(&stream, log, obj, owner, withDocElement, withoutIdentity, useDefaults, creator);
}

Intf<Rtl::IInterface> XMLStringToObject(const std::string& text, Rtl::IInterface* obj, Rtl::TObject* owner,
                                        bool withDocElement, bool withoutIdentity, bool useDefaults,
                                        const TSimpleClassCreator& creator) {
    Intf<IQblStreamErrorLog> log;
    return XMLStringToObject(text, log, obj, owner, withDocElement, withoutIdentity, useDefaults, creator);
}

Intf<Rtl::IInterface> XMLFileToObject(const std::string& fileName, Rtl::IInterface* obj, Rtl::TObject* owner,
                                      bool withDocElement, bool withoutIdentity, bool useDefaults) {
    Rtl::TFileStream file(fileName, Rtl::fmOpenRead | Rtl::fmShareDenyWrite);
    return XMLStreamToObject(&file, obj, owner, withDocElement, withoutIdentity, useDefaults);
}

std::string ObjectToObjectData(Rtl::IInterface* obj, TQblStreamOptions options) {
    // The text and its checksum go into one string made at its final size (see ObjectToXMLString).
    Rtl::TMemoryStream stream;
    ObjectToXMLStream(obj, &stream, true, true, false, options);
    const auto size = static_cast<std::size_t>(stream.Size());
    std::string data;
    data.reserve(size + 40); // the checksum text: four 32-bit numbers in decimal
    data.append(static_cast<const char*>(stream.Memory()), size);
    data += uZDSystem::HashString(data);
    return data;
}

bool SplitObjectData(const std::string& data, std::string& xml, std::string& checksum) {
    std::size_t last = data.rfind('>');
    if (last == std::string::npos) return false;
    xml = data.substr(0, last + 1);
    checksum = data.substr(last + 1);
    return true;
}

bool CheckObjectData(const std::string& data) {
    std::string xml, checksum;
    return SplitObjectData(data, xml, checksum) && !checksum.empty() && uZDSystem::HashString(xml) == checksum;
}

Intf<Rtl::IInterface> ObjectDataToObject(const std::string& data, Rtl::IInterface* obj, Rtl::TObject* owner,
                                         const TSimpleClassCreator& creator) {
    if (!CheckObjectData(data))
        throw EKORALException("The object data is damaged (checksum mismatch).", BaseRuntime::NelkoES_Warning);
    std::string xml, checksum;
    SplitObjectData(data, xml, checksum);
    return XMLStringToObject(xml, obj, owner, true, false, true, creator);
}

} // namespace BaseStore::uZDXML
