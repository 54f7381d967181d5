/*
 * Loads streamable objects from a parsed XML tree and builds such a tree from objects. The filer
 * parses the stream and gives the reader a parent node; the reader then resolves each value, list
 * or object request to an element or attribute at or below that node. A nested object is handled
 * by a child reader or child writer standing on the object's own element, so its position does not
 * disturb the outer one. Lists are the exception: they switch the state of the reader or writer
 * itself, so start, items and end must follow in that order and lists cannot nest within one
 * instance.
 */
#include "foundation/base/streams/QblMSXMLFiler.h"

#include "foundation/base/objects/QblExceptions.h"
#include "foundation/base/objects/intCollection.h"
#include "foundation/base/streams/DomSupport.h"
#include "foundation/base/streams/QblXMLWriter.h"
#include "foundation/base/streams/StreamTexts.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

#include <libxml/tree.h>

namespace BaseRuntime {

using namespace Rtl;
using namespace DomSupport;

namespace {
constexpr const char* UnitName = "QblMSXMLFiler";
constexpr const char* NestedListMessage =
    "Cannot currently have a list inside a list. See TODO's for component ReadingList for the few places which "
    "need to change to support this feature.";

// The pointer lives only as long as the string. Temporaries may be passed because they last until
// the end of the full expression and the libxml2 calls used here copy their text.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
} // namespace

// ---- unit routines

namespace QblMSXMLFiler {

_xmlNode* ChildNodeByName(_xmlNode* node, const std::string& name) {
    // Whitespace between elements is passed over, so the indentation of the document has no effect
    // on the lookup.
    for (xmlNode* c = FirstChild(node); c; c = NextSibling(c))
        if (NodeName(c) == name) return c;
    return nullptr;
}

_xmlNode* FindMSXMLRootElement(const TXMLDOMDocument& document) {
    if (!document.Handle()) return nullptr;
    // Comments, processing instructions and a document type may stand before the root, so the
    // first child is not necessarily the element.
    for (xmlNode* c = document.Handle()->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

std::string GetAttrValue(_xmlNode* node, const std::string& name) { return AttrValue(node, name.c_str()); }

std::string DocumentToText(_xmlDoc* document) {
    auto* writer = New<TQblXMLWriter>();
    std::string text;
    try {
        // The declaration is left to FormatTree, which is asked for it below. A null document
        // skips that call and gives whatever the writer holds after start and close.
        writer->WriteDeclaration = false;
        writer->StartXML();
        if (document) FormatTree(*writer, reinterpret_cast<xmlNode*>(document), true, 1 << 30);
        writer->CloseXML();
        text = writer->GetXMLText();
    } catch (...) {
        // The writer is freed by hand on both paths; an exception from formatting would otherwise
        // leak it.
        writer->Free();
        throw;
    }
    writer->Free();
    return text;
}

} // namespace QblMSXMLFiler

using namespace QblMSXMLFiler;

// ---- TMSXMLStreamReader

void TMSXMLStreamReader::Constructed() {
    TQblXMLStreamReader::Constructed();
    // Set after the inherited step so that these texts are the ones that stay. TQblXMLObjectReader
    // replaces them in the same way.
    SetBooleanStrings("False", "True");
}

// There is one FNextListNode and one FInList per reader, so a second list would overwrite the
// position in the first.
void TMSXMLStreamReader::AssertNotInList() { Assert(!FInList, NestedListMessage, UnitName); }

_xmlNode* TMSXMLStreamReader::FindNextListElement() {
    xmlNode* node = FNextListNode;
    if (!node) return nullptr;
    FNextListNode = NextSibling(node); // moved on first, so that a tolerant caller does not meet it again
    if (node->type == XML_COMMENT_NODE) throw EQblXMLFiler("Comments are not allowed in the XML!");
    return node;
}

_xmlNode* TMSXMLStreamReader::GetNextElementNode() {
    const int index = ElementIndex();
    // The index moves before the search, so a lookup that finds nothing still uses up its
    // position.
    IncElementIndex();
    // Reading in order walks on from the element found last, so that long runs of values stay linear.
    int i = 0;
    xmlNode* c = FirstChild(FParentNode);
    // The remembered node serves only for the same parent and for an index at or after its own.
    // With node 4 remembered, index 5 takes one step; index 2 starts again at the first child.
    if (FPositionParent == FParentNode && FPositionNode && FPositionIndex <= index) {
        i = FPositionIndex;
        c = FPositionNode;
    }
    for (; c; c = NextSibling(c), ++i) {
        if (i == index) {
            FPositionParent = FParentNode;
            FPositionNode = c;
            FPositionIndex = i;
            return c;
        }
    }
    return nullptr;
}

_xmlNode* TMSXMLStreamReader::GetNamedOrNextElement(const std::string& name) {
    // Inside a list the name is ignored: elements come strictly in document order.
    if (FInList) return FindNextListElement();
    // In named mode a value written without a key (as lists of objects write their members) has no name to be
    // found by: it is taken by position, as the positional mode takes every value.
    if (FUseNamedProperties && !name.empty()) return GetElementByName(name);
    return GetNextElementNode();
}

_xmlNode* TMSXMLStreamReader::GetElementByName(const std::string& name) {
    for (xmlNode* c = FirstChild(FParentNode); c; c = NextSibling(c)) {
        bool found = false;
        // An absent attribute also gives an empty text, so without the found flag an empty key
        // would match an element that has no name at all. The flag is set by the call on the left,
        // hence its place at the end.
        if (c->type == XML_ELEMENT_NODE && AttrValue(c, "name", &found) == name && found) return c;
    }
    return nullptr;
}

// The object plays no part here; the attribute-based reader overrides this to search by its class
// id when there is no name.
_xmlNode* TMSXMLStreamReader::FindObjectElement(IQblStreamable*, const std::string& name) {
    if (FInList) return FindNextListElement();
    return GetNamedOrNextElement(name);
}

// Reached only when an object or collection is to be created. Loading into an existing one never
// asks for the class, so a reader without an override can still do that.
TClass TMSXMLStreamReader::GetClassPrim(_xmlNode*, TObject*, bool&, std::string&) {
    QblExceptions::AbstractError("GetClassPrim");
}

TClass TMSXMLStreamReader::ReadClassPrim(_xmlNode* node, TObject* owner, bool& isNull, std::string& className) {
    return GetClassPrim(node, owner, isNull, className);
}

// Finds the element, creates the object if asked, checks the stored version and lets the object
// load itself through a child reader. A missing element gives the default value when defaults are
// allowed and raises otherwise; an element marked null gives null without an error.
void TMSXMLStreamReader::ReadObjectPrim(Intf<IQblStreamable>& obj, TObject* owner, IQblStreamable* defaultValue,
                                        const std::string& name, bool create) {
    xmlNode* node = FindObjectElement(obj.get(), name);
    if (!node) {
        if (!FUseDefaults) throw EQblXMLFiler("Unable to find object named \"" + name + "\"!");
        obj = defaultValue;
        return;
    }
    bool isNull = false;
    bool created = false;
    if (create) {
        std::string className;
        TClass cls = ReadClassPrim(node, owner, isNull, className);
        if (isNull) {
            obj = nullptr;
        } else {
            obj = CreateObject(className, cls);
            if (!obj) throw EQblXMLFiler("The CreateObject method returned a NIL result!");
            created = true;
        }
    }
    if (obj) {
        // A missing or non-numeric version counts as 1, which fits the writer below leaving
        // version 1 out. So "3" gives 3, "abc" gives 1 and "70000" raises, since the load methods
        // take 16 bits.
        int version = 1;
        const std::string text = AttrValue(node, "version");
        std::int32_t v;
        if (!text.empty() && TryStrToInt(text, v)) {
            if (v < 0 || v > 65535) {
                // An object created here is given up before raising, so that the caller does not
                // receive one that was never loaded. An object the caller passed in stays.
                if (created) obj = nullptr;
                throw ERangeError(Messages::RangeError);
            }
            version = v;
        }
        // Older data is accepted and the stored version is passed on: a class at version 2 loads
        // versions 1 and 2 and refuses 3.
        if (obj->GetClassVersion() < version) {
            // Copied first, because giving up the reference may destroy the object the message
            // still has to name.
            std::string classId = obj->GetClassId();
            if (created) obj = nullptr;
            throw EQblXMLFiler("Version of \"" + classId +
                               "\" being read is newer than this software knows how to support.");
        }
        Intf<IQblStreamReader> child = CreateChildReader();
        auto* reader = dynamic_cast<TMSXMLStreamReader*>(child.get());
        reader->SetParentNode(node);
        const auto stored = static_cast<std::uint16_t>(version);
        obj->BeforeLoad(reader, owner, stored);
        obj->LoadFromStream(reader, owner, stored);
        obj->AfterLoad(reader, owner, stored);
    } else if (!isNull) {
        // Only possible when create is false and the caller passed null: with create, either the
        // object exists or isNull is set.
        throw EQblXMLFiler("Program attempted to read object into unassigned variable!");
    }
}

void TMSXMLStreamReader::ReadCollectionPrim(Intf<ICollection>& collection, TObject* owner, ICollection* defaultValue,
                                            const std::string& name, bool create) {
    // Must precede the lookup, which inside a list would consume the next element.
    AssertNotInList();
    xmlNode* node = FindObjectElement(nullptr, name);
    if (!node) {
        if (!FUseDefaults) throw EQblXMLFiler("Unable to find collection named \"" + name + "\"!");
        collection = defaultValue;
        return;
    }
    if (create) {
        bool isNull = false;
        std::string className;
        TClass cls = ReadClassPrim(node, owner, isNull, className);
        if (isNull) {
            collection = nullptr;
            return;
        }
        Intf<IQblStreamable> obj = CreateObject(className, cls);
        // An object that does not provide ICollection ends in the same exception as a null result.
        collection = Supports<ICollection>(obj);
        if (!collection) throw EQblXMLFiler("The CreateObject method returned a NIL result!");
    }
    if (!collection) throw EQblXMLFiler("Program attempted to read object into unassigned variable!");
    Intf<IQblStreamable> streamable = Supports<IQblStreamable>(collection);
    xmlNode* savedParent = FParentNode;
    collection->BeginUpdate();
    try {
        // A collection passed in is emptied so that it ends up with the stream's members alone; a
        // newly created one keeps what its constructor put there.
        if (!create) collection->Clear();
        // From here until the state is restored, element lookups on this reader deliver the
        // members. The previous parent is kept in savedParent, and both exits put it back.
        FInList = true;
        FParentNode = node;
        FNextListNode = FirstChild(node);
        // The hooks get version 0, as no version is read for a collection. The list state is
        // already set, so an element read made by BeforeLoad would take the first member.
        if (streamable) streamable->BeforeLoad(this, owner, 0);
        // The loop relies on the lookup moving FNextListNode before anything can fail; otherwise a
        // bad member would be met again without end.
        while (FNextListNode) {
            try {
                Intf<IQblStreamable> item = ReadObject(owner, std::string(), nullptr);
                collection->Add(item.get());
            } catch (const Rtl::Exception&) {
                // A bad member is logged and skipped only if the option is set and there is a log
                // to receive it. Otherwise it ends the whole read, while members added earlier
                // stay in the collection.
                if ((FOptions & qsoTolerantCollections) == 0 || !FErrorLog) throw;
                FErrorLog->AddException(std::current_exception());
            }
        }
        if (streamable) streamable->AfterLoad(this, owner, 0);
    } catch (...) {
        // Balances BeginUpdate on failure too, so the collection does not remain in its updating
        // state.
        collection->EndUpdate();
        FInList = false;
        FParentNode = savedParent;
        throw;
    }
    collection->EndUpdate();
    FInList = false;
    FParentNode = savedParent;
}

bool TMSXMLStreamReader::ReadString(std::string& value, const std::string& name, const std::string& defaultValue) {
    xmlNode* node = GetNamedOrNextElement(name);
    if (!node) {
        if (!FUseDefaults) throw EQblXMLFiler("Unsuccessful call to ReadString, Name = \"" + name + "\"!");
        value = defaultValue;
        return false;
    }
    value.clear();
    // The parser may split a value into several nodes: text "ab" followed by a CDATA section "cd"
    // gives "abcd". An element without content gives an empty string and true, not the default.
    for (xmlNode* c = node->children; c; c = c->next) value += NodeValue(c);
    return true;
}

double TMSXMLStreamReader::ReadDateTime(const std::string& name, double defaultValue) {
    std::string text;
    if (!GetString(name, text)) return defaultValue;
    // Empty text stands for 0, as WriteDate writes it. Text that cannot be read as a date gives
    // the default if defaults are allowed, otherwise 0.
    if (text.empty()) return 0;
    if (auto v = StreamTexts::TryStreamTextToDateTime(text)) return *v;
    return FUseDefaults ? defaultValue : 0;
}

// Returns the stored count, which is not compared with the actual children. The result -1 for a
// missing element or count means that no list was opened.
std::int32_t TMSXMLStreamReader::ReadStartList(const std::string& name) {
    AssertNotInList();
    xmlNode* node = GetNamedOrNextElement(name);
    if (!node) return -1;
    const std::string count = AttrValue(node, "count");
    if (count.empty()) return -1;
    // Converted before the state changes, so a count that raises does not leave the reader inside
    // a list.
    const std::int32_t result = StreamTexts::StrToInt(count);
    FParentNode = node;
    FInList = true;
    FNextListNode = FirstChild(node);
    return result;
}

void TMSXMLStreamReader::ReadEndList() {
    // Lets a caller pair this with a ReadStartList that opened nothing, as ReadStrings does.
    if (!FInList) return;
    FInList = false;
    // The list was found among the children of the former parent, so its parent node is the one to
    // return to.
    FParentNode = FParentNode->parent;
    FNextListNode = nullptr;
}

void TMSXMLStreamReader::ReadListItem(std::string& name, std::string& value) {
    xmlNode* node = GetNamedOrNextElement("item");
    if (!node) throw EQblXMLFiler("Unsuccessful call to ReadListItem!");
    if (node->children) {
        value = NodeValue(node->children);
        name = AttrValue(node, "name");
    } else {
        value.clear();
        name.clear();
    }
}

void TMSXMLStreamReader::ReadStrings(TStrings* list, const std::string& name) {
    // A negative stored count opens the list although the result is below 0; FInList covers that
    // case. The strings come from the children, not from the count, and a missing list leaves the
    // target unchanged.
    if (ReadStartList(name) >= 0 || FInList) {
        if (list) {
            list->Clear();
            for (xmlNode* c = FirstChild(FParentNode); c; c = NextSibling(c))
                if (c->type == XML_ELEMENT_NODE) list->Add(NodeText(c));
        }
    }
    ReadEndList();
}

// ---- TQblXMLObjectReader

void TQblXMLObjectReader::Constructed() {
    TMSXMLStreamReader::Constructed();
    SetBooleanStrings("0", "1");
}

TClass TQblXMLObjectReader::GetClassPrim(_xmlNode* node, TObject*, bool& isNull, std::string& className) {
    // The marker is compared with the fixed text "True", not with this reader's Boolean texts "0"
    // and "1". A null element needs no registered class, since it returns before the lookup.
    isNull = AttrValue(node, "null") == "True";
    className = AttrValue(node, "class");
    if (isNull) return nullptr;
    TClass cls = className.empty() ? nullptr : Rtl::GetClass(className);
    if (!cls) {
        if (FErrorLog && !className.empty()) FErrorLog->AddError("Class \"" + className + "\" is not registered");
        throw EObjectClassNotFound("Unable to identify the class of the object named \"" + AttrValue(node, "name") +
                                   "\"!");
    }
    return cls;
}

// ---- TMSXMLFiler

TMSXMLFiler::TMSXMLFiler()
    : TQblXMLBaseFiler(&TQblXMLStreamWriter::StaticClass(), &TQblXMLObjectReader::StaticClass()) {}

std::unique_ptr<TXMLDOMDocument> TMSXMLFiler::CreateDOM(TStream* stream) {
    auto doc = std::make_unique<TXMLDOMDocument>();
    if (!doc->Load(stream)) RaiseXMLDOMParseError(doc->ParseError());
    return doc;
}

void TMSXMLFiler::InternalReadObject(IQblStreamReader* reader, Intf<IQblStreamable>& obj, const std::string& name,
                                     bool create, TObject* owner) {
    auto* domReader = dynamic_cast<TMSXMLStreamReader*>(reader);
    if (!domReader) throw EQblXMLFiler("Internal error: the StreamReader must be a descendent of TMSXMLStreamReader!");
    // The reader keeps bare pointers into this document, which is freed when the method ends, so
    // the reader must not be used on it afterwards.
    std::unique_ptr<TXMLDOMDocument> doc = CreateDOM(CurrentStream());
    if (OptionsAreSet(qsoNoDocElement)) {
        // The root object element is the document's own element: its parent, the document, holds it.
        domReader->SetParentNode(reinterpret_cast<xmlNode*>(doc->Handle()));
    } else {
        xmlNode* root = FindMSXMLRootElement(*doc);
        if (!root) throw EQblXMLFiler("Unable to find the root element in an QblXMLFile object stream!");
        ValidateUserSignature(AttrValue(root, DocSignatureName.c_str()));
        // Must come before the Boolean texts are chosen, because this call sets LegacyBooleans for
        // the document at hand.
        ValidateFileVersion(AttrValue(root, DocVersionName.c_str()));
        if (LegacyBooleans) domReader->SetBooleanStrings("0", "1");
        domReader->SetParentNode(root);
    }
    const std::string key = name.empty() ? RootElementName : name;
    if (create) {
        obj = domReader->ReadObject(owner, key, nullptr);
    } else {
        if (!obj) throw EQblXMLFiler("Tried to load stream into unassigned interface!");
        domReader->ReadObject(obj.get(), owner, key);
    }
}

void TMSXMLFiler::ValidateFileVersion(const std::string& version) {
    // A filer expecting version "2" also takes "1" and bypasses the inherited check; the flag then
    // makes the reader use "0" and "1". For other combinations the flag is cleared, so it does not
    // carry over from an earlier document.
    if (FDocVersion == "2" && version == "1") {
        LegacyBooleans = true;
        return;
    }
    LegacyBooleans = false;
    TQblXMLBaseFiler::ValidateFileVersion(version);
}

// ---- TMSXMLStreamWriter

void TMSXMLStreamWriter::Constructed() {
    TQblXMLBaseStreamWriter::Constructed();
    SetBooleanStrings("False", "True");
}

void TMSXMLStreamWriter::AddAttribute(const std::string& name, const std::string& value) {
    // An attribute that already exists under this name is replaced, so the last value written
    // stays.
    xmlSetProp(FCurrentNode, X(ToDom(name)), X(ToDom(value)));
}

void TMSXMLStreamWriter::AddAttributes(const TStringArray& names, const TStringArray& values) {
    if (names.size() != values.size()) throw ERangeError(Messages::RangeError);
    for (std::size_t i = 0; i < names.size(); ++i) AddAttribute(names[i], values[i]);
}

_xmlNode* TMSXMLStreamWriter::AddNode(const std::string& name, const TStringArray& attrNames,
                                      const TStringArray& attrValues, const std::string& text, bool omitIfEmpty) {
    // The attributes are dropped together with the element; null tells the caller that nothing was
    // added.
    if (text.empty() && omitIfEmpty) return nullptr;
    // Checked before the node is created, so a mismatch leaves neither a partial element nor a
    // node to free.
    if (attrNames.size() != attrValues.size()) throw ERangeError(Messages::RangeError);
    xmlNode* node = xmlNewDocNode(FDocument, nullptr, X(ToDom(name)), nullptr);
    for (std::size_t i = 0; i < attrNames.size(); ++i) xmlSetProp(node, X(ToDom(attrNames[i])), X(ToDom(attrValues[i])));
    // Added as a separate text node because xmlNewDocText takes the text literally, whereas the
    // content argument of xmlNewDocNode treats "&" as the start of an entity reference.
    if (!text.empty()) xmlAddChild(node, xmlNewDocText(FDocument, X(ToDom(text))));
    // Without a current node the new element becomes the document's root. The current node itself
    // does not move here; OpenGroup and StartChild do that.
    if (FCurrentNode)
        xmlAddChild(FCurrentNode, node);
    else
        xmlDocSetRootElement(FDocument, node);
    return node;
}

void TMSXMLStreamWriter::CloseGroup() {
    // The root's parent is the document, not an element, so one close too many leaves the root
    // current.
    if (FCurrentNode && FCurrentNode->parent && FCurrentNode->parent->type == XML_ELEMENT_NODE)
        FCurrentNode = FCurrentNode->parent;
}

void TMSXMLStreamWriter::OpenGroup(const std::string& name, const std::vector<std::string>& attrNames,
                                   const std::vector<std::string>& attrValues) {
    FCurrentNode = AddNode(name, attrNames, attrValues, std::string(), false);
}

void TMSXMLStreamWriter::WriteDate(double value, const std::string& name) {
    std::string text;
    // The first ten characters are the date, 4 + 1 + 2 + 1 + 2 for "yyyy.mm.dd"; the time is cut
    // off.
    if (value != 0) text = StreamTexts::DateTimeToStreamText(value).substr(0, 10);
    WriteString(text, name);
}

void TMSXMLStreamWriter::WriteEndCollection() { WriteEndList(); }

void TMSXMLStreamWriter::WriteEndList() {
    // Clearing the saved node makes a second call do nothing.
    if (FSavedNode) {
        FCurrentNode = FSavedNode;
        FSavedNode = nullptr;
    }
}

void TMSXMLStreamWriter::WriteStringlist(TStrings* list, const std::string& name) {
    // A null list is written like an empty one, with count 0, so the two cannot be told apart when
    // read.
    const int count = list ? list->Count() : 0;
    WriteStartList(count, name);
    for (int i = 0; i < count; ++i) WriteListItem(list->Strings(i), std::string());
    WriteEndList();
}

// ---- TAttrBasedMSXMLWriter

void TAttrBasedMSXMLWriter::WriteString(const std::string& value, const std::string& name) {
    // Simple values share the attributes of the object's element, so each needs its own name.
    // "prop" is also what ReadString looks for when no name is given.
    AddAttribute(name.empty() ? std::string("prop") : name, value);
}

void TAttrBasedMSXMLWriter::WriteListItem(const std::string& value, const std::string& name) {
    // The name becomes the element's name, which ReadListItem turns back. Empty values are written
    // too, so that the elements still agree with the list's count.
    AddNode(name.empty() ? std::string("item") : name, {}, {}, value, false);
}

void TAttrBasedMSXMLWriter::StartChild(const std::string& elementName, const TStringArray& names,
                                       const TStringArray& values) {
    // There is one place to remember the way back, so a list or collection must be ended before
    // the next one starts on this writer.
    FSavedNode = FCurrentNode;
    FCurrentNode = AddNode(elementName, names, values, std::string(), false);
}

void TAttrBasedMSXMLWriter::WriteStartList(std::int32_t count, const std::string& name) {
    TStringArray names, values;
    // Names and values are added in pairs because AddNode raises on unequal lengths. For 3 items
    // under "Lines" the element gets ObjNm "Lines" and count "3".
    if (!name.empty()) names.push_back("ObjNm"), values.push_back(name);
    names.push_back("count");
    values.push_back(IntToStr(count));
    StartChild("list", names, values);
}

void TAttrBasedMSXMLWriter::WriteStartCollection(ICollection* collection, const std::string& name) {
    Intf<IQblStreamable> s = Supports<IQblStreamable>(collection);
    TStringArray names, values;
    if (!name.empty()) names.push_back("ObjNm"), values.push_back(name);
    // No count is written: ReadCollectionPrim walks the children to the end and does not need one.
    StartChild(s ? s->GetClassId() : std::string("Collection"), names, values);
}

void TAttrBasedMSXMLWriter::WriteObject(IQblStreamable* obj, TObject* owner, const std::string& name) {
    TStringArray names, values;
    if (obj) {
        const std::string version = IntToStr(obj->GetClassVersion());
        // Version 1 is left out because the reader assumes it when the attribute is missing.
        if (version != "1") names.push_back("version"), values.push_back(version);
    }
    if (!name.empty()) names.push_back("ObjNm"), values.push_back(name);
    xmlNode* element = AddNode(obj ? obj->GetClassId() : std::string("obj"), names, values, std::string(), false);
    if (!obj) return;
    // Creates the same class as this writer, so a descendant's overrides also apply to nested
    // objects.
    TObject* instance = ClassType().Create();
    auto* child = dynamic_cast<TAttrBasedMSXMLWriter*>(instance);
    // The reference owns the child from here on and releases it at the end of the method, also
    // when saving raises.
    Intf<IQblStreamWriter> hold(child);
    child->SetErrorLog(FErrorLog.get());
    child->SetOptions(FOptions);
    child->SetUseNamedProperties(FUseNamedProperties);
    child->SetDocument(FDocument);
    // The child starts on the object's element with its own saved node, so an object inside a list
    // can write lists of its own while this writer stays on the list.
    child->SetNode(element);
    child->SetCurrentObject(obj);
    obj->SaveToStream(child, owner);
    // Called on this writer once the object has written its content, so an override can still add
    // to the element through the child.
    DoAfterSaveToStream(child, obj, owner);
}

// ---- TAttrBasedMSXMLReader

_xmlNode* TAttrBasedMSXMLReader::GetElementByName(const std::string& name) {
    for (xmlNode* c = FirstChild(FParentNode); c; c = NextSibling(c)) {
        bool found = false;
        if (c->type == XML_ELEMENT_NODE && AttrValue(c, "ObjNm", &found) == name && found) return c;
    }
    return nullptr;
}

_xmlNode* TAttrBasedMSXMLReader::FindObjectElement(IQblStreamable* obj, const std::string& name) {
    const std::string classId = obj ? obj->GetClassId() : std::string();
    // A list takes precedence over everything else, then a name, then the class id. With none of
    // these, only a reader standing on the root element can go on: it takes the first child as the
    // object.
    if (FInList) return FindNextListElement();
    if (!name.empty()) return GetNamedOrNextElement(name);
    if (!classId.empty()) return ChildNodeByName(FParentNode, classId);
    if (FParentNode && FParentNode->parent && FParentNode->parent->type == XML_DOCUMENT_NODE)
        return FirstChild(FParentNode);
    throw EQblXMLFiler("Unable to find element!");
}

TClass TAttrBasedMSXMLReader::GetClassPrim(_xmlNode* node, TObject*, bool& isNull, std::string& className) {
    className = NodeName(node);
    // Compared with the reader's current Boolean text, so it follows the filer's switch to "0" and
    // "1" for old documents.
    isNull = AttrValue(node, "null") == BooleanTrueString();
    if (className.empty() && !isNull)
        throw EObjectClassNotFound("Unable to identify the class of the object named \"" + AttrValue(node, "ObjNm") +
                                   "\"!");
    // No class is looked up: the element's name is the class name, and CreateObject has to work
    // from that alone.
    return nullptr;
}

bool TAttrBasedMSXMLReader::ReadString(std::string& value, const std::string& name, const std::string& defaultValue) {
    const std::string key = name.empty() ? std::string("prop") : name;
    bool found = false;
    // Values are attributes of the parent element, so the order of reading does not matter and the
    // element index does not move. A present but empty attribute counts as found and does not give
    // the default.
    std::string text = AttrValue(FParentNode, key.c_str(), &found);
    if (!found) {
        if (!FUseDefaults) throw EQblXMLFiler("Unsuccessful call to ReadString, Name = \"" + name + "\"!");
        value = defaultValue;
        return false;
    }
    value = text;
    return true;
}

void TAttrBasedMSXMLReader::ReadListItem(std::string& name, std::string& value) {
    xmlNode* node = GetNamedOrNextElement("item");
    if (!node) throw EQblXMLFiler("Unsuccessful call to ReadListItem!");
    const std::string element = NodeName(node);
    value = node->children ? NodeValue(node->children) : std::string();
    // Reverses WriteListItem: value "5" written under "Qty" is an element Qty and returns that
    // name, while a plain "item" may carry its name in an attribute.
    name = element == "item" ? AttrValue(node, "name") : element;
}

std::int32_t TAttrBasedMSXMLReader::ReadStartList(const std::string& name) {
    AssertNotInList();
    // Neither branch goes by position, even when named properties are off: an unnamed list is the
    // first "list" child, a named one is found by ObjNm.
    xmlNode* node = name.empty() ? ChildNodeByName(FParentNode, "list") : GetElementByName(name);
    if (!node) return -1;
    const std::string count = AttrValue(node, "count");
    if (count.empty()) return -1;
    const std::int32_t result = StreamTexts::StrToInt(count);
    FParentNode = node;
    FInList = true;
    FNextListNode = FirstChild(node);
    return result;
}

} // namespace BaseRuntime
