#include "persistence/uZDXMLFiler.h"

#include "foundation/base/objects/intCollection.h"
#include "foundation/base/streams/QblXMLWriter.h"
#include "persistence/impZDXMLDocHandler_TC.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

using namespace BaseRuntime;
using Rtl::Intf;
using Rtl::TClass;
using Rtl::TObject;

namespace BaseStore {

namespace {

const char* const Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int AlphabetValue(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

[[noreturn]] void Assertion(const std::string& text) { throw Rtl::EAssertionFailed(text); }

} // namespace

namespace uZDXMLFiler {

std::string Base64Encode(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0, n = bytes.size();
    for (; i + 3 <= n; i += 3) {
        unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += Alphabet[v >> 18];
        out += Alphabet[(v >> 12) & 63];
        out += Alphabet[(v >> 6) & 63];
        out += Alphabet[v & 63];
    }
    if (n - i == 1) {
        unsigned v = p[i] << 16;
        out += Alphabet[v >> 18];
        out += Alphabet[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        unsigned v = (p[i] << 16) | (p[i + 1] << 8);
        out += Alphabet[v >> 18];
        out += Alphabet[(v >> 12) & 63];
        out += Alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string Base64Decode(const std::string& text) {
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (unsigned char c : text) {
        int v = AlphabetValue(c);
        if (v < 0) continue;
        acc = (acc << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    return out;
}

} // namespace uZDXMLFiler

// ---- Writer

void TEMXMLObjectWriter::WriteStream(Rtl::TStream* stream, const std::string& name) {
    std::string bytes;
    if (stream) {
        stream->SetPosition(0);
        char block[12288];
        for (;;) {
            std::int32_t n = stream->Read(block, sizeof block);
            if (n <= 0) break;
            bytes.append(block, static_cast<std::size_t>(n));
        }
    }
    WriteString(uZDXMLFiler::Base64Encode(bytes), name);
}

// ---- Reader

void TZDXMLReader::Constructed() {
    TQblXMLStreamReader::Constructed();
    // What TQblXMLStreamWriter writes for Booleans.
    SetBooleanStrings("0", "1");
}

Intf<IXMLNode> TZDXMLReader::FindNextListElement() {
    if (!FNextListElement)
        Assertion("GetNamedOrNextElement: next node is unassigned! Ensure that ReadStartList and ReadEndList calls "
                  "always are paired!");
    Intf<IXMLNode> node = FNextListElement;
    FNextListElement = node->NextSibling();
    return node;
}

Intf<IXMLNode> TZDXMLReader::GetNextElementNode() {
    const int index = ElementIndex();
    IncElementIndex();
    int i = 0;
    Intf<IXMLNode> c;
    if (FPositionParent.get() == FParent.get() && FPositionNode && FPositionIndex <= index) {
        i = FPositionIndex;
        c = FPositionNode;
    } else {
        c = FParent ? FParent->FirstChild() : nullptr;
    }
    for (; c; c = c->NextSibling(), ++i) {
        if (i == index) {
            FPositionParent = FParent;
            FPositionNode = c;
            FPositionIndex = i;
            return c;
        }
    }
    return nullptr;
}

Intf<IXMLNode> TZDXMLReader::GetNamedOrNextElement(const std::string& name) {
    if (FInList) return FindNextListElement();
    if (FUseNamedProperties) {
        if (name.empty()) Assertion("Property name is not assigned!");
        return GetElementByName(name);
    }
    return GetNextElementNode();
}

Intf<IXMLNode> TZDXMLReader::GetElementByName(const std::string& name) {
    return FParent ? FParent->GetChildByName(name) : nullptr;
}

Intf<IXMLNode> TZDXMLReader::FindObjectElement(IQblStreamable*, const std::string& name) {
    if (FInList) return FindNextListElement();
    return GetNamedOrNextElement(name);
}

TClass TZDXMLReader::GetClassPrim(IXMLNode*, TObject*, bool&, std::string&) {
    throw EZDOverrideGetClassPrim(NelkoFmt, "Class \"%s\" needs to override GetClassPrim and not call inherited.",
                                  {std::string(ClassName())}, 1809, NelkoES_Warning);
}

TClass TZDXMLReader::ReadClassPrim(IXMLNode* node, TObject* owner, bool& isNull, std::string& className) {
    return GetClassPrim(node, owner, isNull, className);
}

void TZDXMLReader::ReadObjectPrim(Intf<IQblStreamable>& obj, TObject* owner, IQblStreamable* defaultValue,
                                  const std::string& name, bool create) {
    Intf<IXMLNode> node = FindObjectElement(obj.get(), name);
    if (!node) {
        if (!FUseDefaults) throw EQblXMLFiler("Unable to find object named \"" + name + "\"!");
        obj = defaultValue;
        return;
    }
    bool isNull = false;
    bool created = false;
    if (create) {
        std::string className;
        TClass cls = ReadClassPrim(node.get(), owner, isNull, className);
        if (isNull) {
            obj = nullptr;
        } else {
            obj = CreateObject(className, cls);
            if (!obj)
                throw EQblXMLFiler("The CreateObject method returned a NIL result for class \"" + className + "\"!");
            created = true;
        }
    }
    if (obj) {
        const int version = node->GetAttributeAsInteger("version", 1);
        if (obj->GetClassVersion() < version) {
            std::string classId = obj->GetClassId();
            if (created) obj = nullptr;
            throw EQblXMLFiler("Version of \"" + classId +
                               "\" being read is newer than this software knows how to support.");
        }
        Intf<IQblStreamReader> child = CreateChildReader();
        auto* reader = dynamic_cast<TZDXMLReader*>(child.get());
        reader->SetParentElement(node.get());
        const auto stored = static_cast<std::uint16_t>(version);
        try {
            obj->BeforeLoad(reader, owner, stored);
            obj->LoadFromStream(reader, owner, stored);
            obj->AfterLoad(reader, owner, stored);
        } catch (...) {
            if (created) obj = nullptr;
            throw;
        }
        ReleaseChildReader(child);
    } else if (!isNull) {
        throw EQblXMLFiler("Program attempted to read object into unassigned variable!");
    }
}

void TZDXMLReader::ReadCollectionPrim(Intf<ICollection>& collection, TObject* owner, ICollection* defaultValue,
                                      const std::string& name, bool create) {
    if (FInList) Assertion("Cannot currently have a list inside a list.");
    Intf<IXMLNode> node = FindObjectElement(nullptr, name);
    if (!node) {
        if (!FUseDefaults) throw EQblXMLFiler("Unable to find collection named \"" + name + "\"!");
        collection = defaultValue;
        return;
    }
    if (create) {
        bool isNull = false;
        std::string className;
        TClass cls = ReadClassPrim(node.get(), owner, isNull, className);
        if (isNull) {
            collection = nullptr;
            return;
        }
        Intf<IQblStreamable> obj = CreateObject(className, cls);
        collection = Rtl::Supports<ICollection>(obj);
        if (!collection) throw EQblXMLFiler("The CreateObject method returned a NIL result!");
    }
    if (!collection) throw EQblXMLFiler("Program attempted to read object into unassigned variable!");
    Intf<IQblStreamable> streamable = Rtl::Supports<IQblStreamable>(collection);
    Intf<IXMLNode> savedParent = FParent;
    collection->BeginUpdate();
    auto restore = [&] {
        collection->EndUpdate();
        FInList = false;
        FParent = savedParent;
        FNextListElement = nullptr;
    };
    try {
        if (!create) collection->Clear();
        FInList = true;
        FParent = node;
        FNextListElement = node->FirstChild();
        if (streamable) streamable->BeforeLoad(this, owner, 0);
        while (FNextListElement) {
            try {
                Intf<IQblStreamable> item = ReadObject(owner, std::string(), nullptr);
                collection->Add(item.get());
            } catch (const Rtl::Exception&) {
                if ((FOptions & qsoTolerantCollections) == 0 || !FErrorLog) throw;
                FErrorLog->AddException(std::current_exception());
            }
        }
        if (streamable) streamable->AfterLoad(this, owner, 0);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

bool TZDXMLReader::ReadString(std::string& value, const std::string& name, const std::string& defaultValue) {
    bool found;
    if (!FInList && FUseNamedProperties) {
        // By name, as GetNamedOrNextElement finds it, without a node made for the element.
        if (name.empty()) Assertion("Property name is not assigned!");
        found = FParent && FParent->GetChildValueByName(name, value);
    } else {
        Intf<IXMLNode> node = GetNamedOrNextElement(name);
        found = node != nullptr;
        if (found) value = node->GetValueAsString();
    }
    if (found) return true;
    if (!FUseDefaults) throw EQblXMLFiler("Unsuccessful call to ReadString, Name = \"" + name + "\"!");
    value = defaultValue;
    return false;
}

std::int32_t TZDXMLReader::ReadStartList(const std::string& name) {
    if (FInList) Assertion("Cannot currently have a list inside a list.");
    Intf<IXMLNode> node = GetNamedOrNextElement(name);
    if (!node) return -1;
    const std::int32_t count = node->GetAttributeAsInteger("count", -1);
    std::int32_t check;
    if (!Rtl::TryStrToInt(node->GetAttributeAsString("count", ""), check)) return -1;
    FParent = node;
    FInList = true;
    FNextListElement = node->FirstChild();
    return count;
}

void TZDXMLReader::ReadEndList() {
    if (!FInList) return;
    FInList = false;
    FParent = FParent->Parent();
    FNextListElement = nullptr;
}

void TZDXMLReader::ReadListItem(std::string& name, std::string& value) {
    Intf<IXMLNode> node = GetNamedOrNextElement("item");
    if (!node) throw EQblXMLFiler("Unsuccessful call to ReadListItem!");
    if (node->GetIsValid()) {
        value = node->GetValueAsString();
        name = node->GetAttributeAsString("name", "");
    } else {
        value.clear();
        name.clear();
    }
}

void TZDXMLReader::ReadStrings(Rtl::TStrings* list, const std::string& name) {
    try {
        if (ReadStartList(name) >= 0 && list) {
            list->Clear();
            for (Intf<IXMLNode> c = FParent->FirstChild(); c; c = c->NextSibling()) list->Add(c->GetValueAsString());
        }
    } catch (...) {
        ReadEndList();
        throw;
    }
    ReadEndList();
}

// ---- Object reader

Intf<IQblStreamable> TEMXMLObjectReader::CreateObject(const std::string& className, TClass cls) {
    Intf<Rtl::IInterface> obj;
    if (const TSimpleClassCreator& simple = uZDXML::ThreadSimpleCreator()) obj = simple(className);
    if (!obj) {
        if (TClassCreator& creator = uZDXML::ClassCreator()) obj = creator(cls, className, nullptr);
    }
    return obj ? Rtl::Supports<IQblStreamable>(obj) : Intf<IQblStreamable>();
}

TClass TEMXMLObjectReader::GetClassPrim(IXMLNode* node, TObject*, bool& isNull, std::string& className) {
    className = node->GetAttributeAsString("class", "");
    const std::string null = node->GetAttributeAsString("null", "");
    isNull = null == "True";
    if (className.empty() && null.empty())
        throw EObjectClassNotFound("Unable to identify the class of the object named \"" + node->GetTagName() + "\"!");
    return nullptr;
}

void TEMXMLObjectReader::ReadStream(Rtl::TStream* stream, const std::string& name) {
    std::string text = ReadString(name, std::string());
    stream->SetSize(0);
    stream->SetPosition(0);
    std::string bytes = uZDXMLFiler::Base64Decode(text);
    if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// ---- Filer

TZDXMLFiler::TZDXMLFiler()
    : TQblXMLBaseFiler(&TEMXMLObjectWriter::StaticClass(), &TEMXMLObjectReader::StaticClass()) {}

void TZDXMLFiler::PrepareTextWriter(TQblXMLWriter* writer) {
    writer->IndentString = "\t";
    writer->Compact = (FOptions & qsoCompact) != 0;
}

void TZDXMLFiler::InternalReadObject(IQblStreamReader* reader, Intf<IQblStreamable>& obj, const std::string& name,
                                     bool create, TObject* owner) {
    auto* zd = dynamic_cast<TZDXMLReader*>(reader);
    if (!zd) throw EQblXMLFiler("Internal error: the StreamReader must be a descendent of TZDXMLReader!");
    Intf<IXMLDocument> doc(Rtl::New<TXMLDocument_TC>(CurrentStream()));
    if (OptionsAreSet(qsoNoDocElement)) {
        zd->SetParentElement(doc->GetDocument().get());
    } else {
        Intf<IXMLNode> root = doc->FindRootElement();
        if (!root) throw EQblXMLFiler("Unable to find the root element in an XML object stream!");
        ValidateUserSignature(root->GetAttributeAsString(DocSignatureName, ""));
        ValidateFileVersion(root->GetAttributeAsString(DocVersionName, ""));
        zd->SetParentElement(root.get());
    }
    const std::string key = name.empty() ? RootElementName : name;
    if (create) {
        obj = zd->ReadObject(owner, key, nullptr);
    } else {
        if (!obj) throw EQblXMLFiler("Tried to load stream into unassigned interface!");
        zd->ReadObject(obj.get(), owner, key);
    }
}

} // namespace BaseStore
