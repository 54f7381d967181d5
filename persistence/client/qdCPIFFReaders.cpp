// The request building blocks and the readers of the objects inside replies.

#include "foundation/util/xml/tcXML.h"
#include "persistence/client/qdCPIFF.h"
#include "persistence/client/qdArchive.h"
#include "persistence/client/qdCookie.h"
#include "persistence/client/qdData.h"
#include "persistence/client/qdObjects.h"
#include "persistence/client/qdTag.h"
#include "persistence/client/qdTagOld.h"
#include "platform/rtl/SysUtils.h"

using namespace BaseRuntime;

namespace BaseStore::qdCPIFF {
namespace {

// Rewinds first, because a chunk remembers how far it was read, and leaves the chunk at its end.
// Call it on group chunks only: most readers make sure of that with IsGroup, IFFToTagText with its
// own test.
std::vector<Intf<ItcIFF>> Children(ItcIFF* chunk)
{
    std::vector<Intf<ItcIFF>> parts;
    chunk->Rewind();
    while (!chunk->GetEOT())
        parts.push_back(chunk->GetNextChunk());
    return parts;
}

// Takes the part's data as one string, which is why RawLink can use the part's bytes and size in
// its place. Chunks that hold several strings, such as LOCK and VER, are read with GetNextLPString
// instead.
std::string TextOf(ItcIFF* chunk)
{
    chunk->Rewind();
    return chunk->GetNextUPString();
}

// The rewind makes the result independent of earlier reads of the same chunk; QuadOf and TextOf do
// the same.
char CharOf(ItcIFF* chunk)
{
    chunk->Rewind();
    return chunk->GetNextChar();
}

// Reads eight bytes. RawLink leaves a shorter revision part to this call, so that a short part has
// the same outcome on both paths.
std::int64_t QuadOf(ItcIFF* chunk)
{
    chunk->Rewind();
    return chunk->GetNextQuad();
}

Intf<ItcIFF> TextChunk(const std::string& header, const std::string& text)
{
    auto chunk = CotcIFF::CreateInstance(header);
    chunk->SetNextString(text);
    return chunk;
}

// The order of the tests matters: null is ruled out before the chunk is asked anything. The header
// of a group is eight characters, the group kind and the four-character type, so the padding
// belongs to the comparison: "FORMNTT " matches, "FORMNTT" does not.
bool IsGroup(ItcIFF* chunk, const char* header)
{
    return chunk && !chunk->GetIsEmpty() && !chunk->GetIsSimple() && chunk->GetHeader() == header;
}

// The question mark stands for a type without a letter. It must not reach a request: TagXMLToIFF
// tests for it, and TagEntryToIFF rejects ttInvalid beforehand.
char TagTypeLetter(TqdTagType type)
{
    switch (type) {
    case ttString: return 'T';
    case ttNumeric: return 'N';
    case ttDateTime: return 'Z';
    default: return '?';
    }
}

// The inverse of TagTypeLetter; keep the two in step. A letter outside the three gives ttInvalid
// and no error.
TqdTagType TagTypeOfLetter(char c)
{
    return c == 'T' ? ttString : c == 'N' ? ttNumeric : c == 'Z' ? ttDateTime : ttInvalid;
}

// Fills the entry's path from the "node" elements of a path text; false when a node has no tag name.
bool ReadPathNodes(IxmlReader* parent, TqdTagEntry& entry, const char* element)
{
    // The element name is a parameter because the two formats differ: IFFToTagEntry looks for
    // "node", IFFToTagEntryOld for "tag".
    auto nodes = parent->FindByTag(element);
    for (std::int32_t i = 0; i < nodes->GetSize(); ++i) {
        auto node = nodes->GetReaders(i);
        TqdTagPathElement step;
        // The tag name is the one part a step can't do without. On failure the steps read before
        // this one stay in the entry's path, so the caller must heed the return value.
        auto tag = node->FindUnique("TagName");
        if (!tag->GetIsValid())
            return false;
        step.TagName = tag->GetValue();
        // The match type follows from what is present. A name alone keeps the initial type, an
        // attribute name raises it to pmTagAttrName, and a value on top of that to pmAll. A value
        // without an attribute name is not looked at.
        if (auto attr = node->FindUnique("AttrName"); attr->GetIsValid()) {
            step.AttrName = attr->GetValue();
            step.MatchType = pmTagAttrName;
            if (auto value = node->FindUnique("AttrValue"); value->GetIsValid()) {
                step.AttrValue = value->GetValue();
                step.MatchType = pmAll;
            }
        }
        entry.Path.push_back(step);
    }
    return true;
}

// The content is put between the tags unchanged, so it must already be XML. Letter 'N' gives the
// type "numeric", and a letter outside the three gives "invalid" instead of a failure.
std::string EntryElement(const std::string& id, char typeLetter, const std::string& content)
{
    const char* type = typeLetter == 'N' ? "numeric" : typeLetter == 'T' ? "text" : typeLetter == 'Z' ? "date/time" : "invalid";
    const std::string names[] = {"id", "type"};
    const std::string values[] = {id, type};
    return tcXML::OpenTag("xmc:entry", names, values) + content + tcXML::CloseTag("xmc:entry");
}

} // namespace

std::string FeatureText(TqdServerFeature feature)
{
    // Indexed by the value of the enum, so the texts must stay in the order of TqdServerFeature,
    // and a new feature needs its text here and a higher limit below.
    static const char* const Texts[] = {"notification",
                                        "AME locks",
                                        "fatal errors",
                                        "archiving",
                                        "diff queries",
                                        "status",
                                        "statistics",
                                        "asynchronous search updates",
                                        "XMC metadata bound to the XML root",
                                        "XMC metadata descriptors using IxmlPath",
                                        "object archive removal",
                                        "count entity links",
                                        "echo command",
                                        "shared memory communication (old style)",
                                        "session heartbeat",
                                        "shared memory communication"};
    // Sixteen texts, so 15 is the last valid index; from 16 on the result is an empty string
    // instead of a read past the table.
    return feature < 16 ? Texts[feature] : std::string();
}

Intf<ItcIFF> DataToIFF(IqdData* data)
{
    auto form = CotcIFF::CreateInstance("FORMDATA");
    if (!data || !data->GetIsValid())
        return form;
    // Indexed by the data type, so the letters must follow the order of the enum. IFFToData and
    // RawLink hold the reverse mapping and have to change with it.
    static const char Letters[] = {'N', 'T', 'B', 'X'};
    auto type = CotcIFF::CreateInstance("DTYP");
    type->SetNextChar(Letters[data->GetDataType()]);
    // The type goes first because IFFToData gives up when DTYP is not the first part.
    form->SetNextChunk(type.get());
    // Data of type dtNone gets no second part. The readers count on this: a lone DTYP is read back
    // as dtNone. XML travels as TEXT, and the letter 'X' tells it from plain text.
    if (data->GetDataType() == dtText || data->GetDataType() == dtXML)
        form->SetNextChunk(TextChunk("TEXT", data->GetAsText()).get());
    else if (data->GetDataType() == dtBinary)
        form->SetNextChunk(TextChunk("BODY", data->GetAsText()).get());
    return form;
}

namespace {
// Writes the ID, then the revision, which is the order the link readers expect. An empty ID or a
// revision of -1 means the object has none, and that part is left out. The caller gives the
// header, since entities use NTID and links LNID.
void AppendObjectHead(ItcIFF* form, IqdObject* object, const char* idHeader)
{
    if (!object->GetID().empty())
        form->SetNextChunk(TextChunk(idHeader, object->GetID()).get());
    if (object->GetRevision() != -1) {
        auto rev = CotcIFF::CreateInstance("xREV");
        rev->SetNextQuad(object->GetRevision());
        form->SetNextChunk(rev.get());
    }
}
} // namespace

// A type other than dependent or independent is left out, not sent as an unknown letter. The
// entity reader goes by headers, so it can take the result with parts missing.
Intf<ItcIFF> EntityToIFF(IqdEntity* entity)
{
    auto form = CotcIFF::CreateInstance("FORMNTT ");
    if (!entity)
        return form;
    AppendObjectHead(form.get(), entity, "NTID");
    if (entity->GetEntityType() == etDependent || entity->GetEntityType() == etIndependent) {
        auto type = CotcIFF::CreateInstance("ETYP");
        type->SetNextChar(entity->GetEntityType() == etDependent ? 'D' : 'I');
        form->SetNextChunk(type.get());
    }
    // The data object is used without a null test: an entity without content is expected to hold
    // one of type dtInvalid.
    if (entity->GetData()->GetDataType() != dtInvalid)
        form->SetNextChunk(DataToIFF(entity->GetData().get()).get());
    return form;
}

// With ID, revision and type all set, the parts come out as LNID, xREV, LTYP, NTID, NTID and
// perhaps FORMDATA, just the order IFFToLink demands. A link that lacks one of the first three
// still makes a request chunk, but IFFToLink would read it as a blank link.
Intf<ItcIFF> LinkToIFF(IqdLink* link)
{
    auto form = CotcIFF::CreateInstance("FORMLINK");
    if (!link)
        return form;
    AppendObjectHead(form.get(), link, "LNID");
    if (link->GetLinkType() == ltGeneric || link->GetLinkType() == ltOwnership) {
        auto type = CotcIFF::CreateInstance("LTYP");
        type->SetNextChar(link->GetLinkType() == ltGeneric ? 'G' : 'O');
        form->SetNextChunk(type.get());
    }
    // Entity A must come before entity B: both parts have the same header, and the readers take
    // the first as A.
    form->SetNextChunk(TextChunk("NTID", link->GetEntityA()).get());
    form->SetNextChunk(TextChunk("NTID", link->GetEntityB()).get());
    if (link->GetData()->GetDataType() != dtInvalid)
        form->SetNextChunk(DataToIFF(link->GetData().get()).get());
    return form;
}

Intf<ItcIFF> LinkKindsToIFF(TqdEntityLinkTypes kinds)
{
    if (kinds.Empty() || kinds == TqdEntityLinkTypes{elEntityA, elEntityB, elGeneric, elParent, elChild})
        return nullptr;
    // Indexed by the link kind, so the letters must follow the enum from elEntityA to elChild,
    // without gaps.
    static const char Letters[] = {'A', 'B', 'G', 'P', 'C'};
    std::string text;
    // Walks the kinds in enum order, so the text doesn't depend on how the set was built: a set of
    // elChild and elEntityB gives "BC".
    for (int k = elEntityA; k <= elChild; ++k)
        if (kinds.Contains(static_cast<TqdEntityLinkType>(k)))
            text += Letters[k];
    return TextChunk("ELTS", text);
}

Intf<ItcIFF> TagXMLToIFF(const std::string& xml)
{
    // Filled in the order XCID, TTYP, PATH that IFFToTagEntry requires, and returned as it stands
    // at the first thing missing. A valid tag with an ID but no usable type, for example, gives a
    // group with XCID alone.
    auto form = CotcIFF::CreateInstance("FORMXDM1");
    auto tag = CoqdTag::CreateInstance(xml);
    if (!tag->GetIsValid() || tag->GetID().empty())
        return form;
    form->SetNextChunk(TextChunk("XCID", tag->GetID()).get());
    const char letter = TagTypeLetter(tag->GetTagType());
    if (letter == '?')
        return form;
    form->SetNextChunk(TextChunk("TTYP", std::string(1, letter)).get());
    // The same text is parsed a second time, now as a path, because the tag object above is used
    // for the ID and type only.
    auto path = CoxmlPath::CreateInstance(xml);
    if (path->GetIsValid())
        form->SetNextChunk(TextChunk("PATH", path->GetAsXML()).get());
    return form;
}

Intf<ItcIFF> TagEntryToIFF(const TqdTagEntry& entry)
{
    auto form = CotcIFF::CreateInstance("FORMXDM1");
    if (!entry.Valid || entry.TagType == ttInvalid)
        return form;
    form->SetNextChunk(TextChunk("XCID", entry.ID).get());
    form->SetNextChunk(TextChunk("TTYP", std::string(1, TagTypeLetter(entry.TagType))).get());
    std::string tags;
    // Only the first step can be marked as rooted; the later ones are relative to the step before
    // them.
    for (std::size_t i = 0; i < entry.Path.size(); ++i)
        tags += qdTagOld::TagPathElementToXML(entry.Path[i], i == 0 && entry.Rooted);
    // CoxmlPath turns the joined steps into its own XML form, so PATH has the same form here as in
    // TagXMLToIFF.
    form->SetNextChunk(TextChunk("PATH", CoxmlPath::CreateInstance(tags)->GetAsXML()).get());
    return form;
}

// ---- Readers

Intf<IqdData> IFFToData(ItcIFF* chunk)
{
    auto data = CoqdData::CreateInstance();
    // Cleared at once, so that the early returns below hand back an empty object and not null.
    data->Clear();
    if (!IsGroup(chunk, "FORMDATA"))
        return data;
    auto parts = Children(chunk);
    if (parts.empty() || parts[0]->GetHeader() != "DTYP")
        return data;
    const char letter = CharOf(parts[0].get());
    const TqdDataType type = letter == 'N'   ? dtNone
                             : letter == 'T' ? dtText
                             : letter == 'B' ? dtBinary
                             : letter == 'X' ? dtXML
                                             : dtInvalid;
    // A lone DTYP means no content, whatever its letter says: 'T' without a second part gives
    // dtNone, not an empty text.
    if (parts.size() == 1) {
        data->Reset(dtNone);
        return data;
    }
    ItcIFF* content = parts[1].get();
    const std::string header = content->GetHeader();
    // These two headers mark compressed content, which needs another read call. In both cases the
    // data type comes from the DTYP letter, not from the content's header, so 'X' with TEXT gives
    // XML.
    if (header == "TXTZ" || header == "BDYZ") {
        content->Rewind();
        data->SetText(type, content->GetNextZIP0String());
    } else if (header == "TEXT" || header == "BODY")
        data->SetText(type, TextOf(content));
    else
        data->Clear();
    return data;
}

// Goes by the headers and accepts the parts in any order; a part that occurs twice overwrites the
// earlier value. An unknown part throws, so a new kind of part must be added here before replies
// may contain it.
Intf<IqdEntity> IFFToEntity(ItcIFF* chunk)
{
    if (!IsGroup(chunk, "FORMNTT "))
        return CoqdEntity::CreateInstance();
    std::string id;
    std::int64_t revision = -1;
    TqdEntityType type = etInvalid;
    Intf<IqdData> data;
    TqdLock lock;
    // A reply may hold a selection of the parts. The flags let the entity tell a part that was
    // absent from one that was present with an empty or default value.
    bool hasID = false, hasRevision = false, hasType = false, hasData = false, hasLock = false;
    for (const auto& part : Children(chunk)) {
        const std::string header = part->GetHeader();
        if (header == "NTID") {
            id = TextOf(part.get());
            hasID = true;
        } else if (header == "xREV") {
            revision = QuadOf(part.get());
            hasRevision = true;
        } else if (header == "ETYP") {
            const char c = CharOf(part.get());
            // An unknown letter gives etInvalid, yet the type still counts as present.
            type = c == 'D' ? etDependent : c == 'I' ? etIndependent : etInvalid;
            hasType = true;
        } else if (header == "FORMDATA") {
            data = IFFToData(part.get());
            hasData = true;
        } else if (header == "LOCK") {
            lock = IFFToLock(part.get());
            hasLock = true;
        } else
            throw Rtl::EConvertError("Protocol error in IFFToEntity: Unrecognized chunk \"" + header + "\" encountered.");
    }
    // The flags are passed in another order than they are declared: type and data come before
    // revision. They are all bool, so a mix-up would compile without complaint.
    return CoqdEntity::CreateInstance(id, type, data.get(), revision, lock, hasID, hasType, hasData, hasRevision,
                                      hasLock);
}

Intf<IqdEntity> IFFToArchivedEntity(ItcIFF* chunk)
{
    auto entity = CoqdEntity::CreateInstance();
    if (!IsGroup(chunk, "FORMNTT "))
        return entity;
    // Both xREV and a FORMARCH part write to the same change log entry. Where both carry a
    // revision, the later part in the chunk wins.
    for (const auto& part : Children(chunk)) {
        const std::string header = part->GetHeader();
        if (header == "NTID")
            entity->SetID(TextOf(part.get()));
        else if (header == "xREV")
            entity->GetChangeLogEntry()->SetRevision(QuadOf(part.get()));
        else if (header == "ETYP") {
            const char c = CharOf(part.get());
            entity->SetEntityType(c == 'D' ? etDependent : c == 'I' ? etIndependent : etInvalid);
        } else if (header == "FORMDATA")
            entity->SetData(IFFToData(part.get()).get());
        else if (header == "FORMARCH")
            IFFToChangeLogEntry(part.get(), entity->GetChangeLogEntry().get());
        else
            throw Rtl::EConvertError("Protocol error in IFFToArchivedEntity: Unrecognized chunk \"" + header +
                                     "\" encountered.");
    }
    return entity;
}

namespace {

// A folder's reply holds a link record per entry: the usual record is read straight from its bytes, without a
// chunk object per part. Anything else (another order, a compressed or a missing part, a part too short, a
// damaged size) is left to the part-by-part reader, which gives it the same result it always did.
struct TRawPart {
    // Four characters for a simple part, eight for a group, the same form that GetHeader gives for
    // chunk objects.
    std::string Header;
    // Points into the memory of the chunk and owns nothing, so the block must be held while parts
    // are in use. For a group it points at the four-character type, which the caller has to skip.
    const char* Data;
    // The length without the eight bytes of header and size and without the padding byte; for a
    // group it includes the four type bytes.
    std::size_t Size;
};

// Sizes are stored with the highest byte first: the bytes 0, 0, 1, 2 give 258. The cast to
// unsigned char keeps bytes from 128 up from turning negative. The caller must make sure that four
// bytes are there.
std::uint32_t BE32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

// The parts of a group chunk's data; false when a part does not fit.
bool RawParts(const char* data, std::size_t size, std::vector<TRawPart>& parts)
{
    std::size_t at = 0;
    while (at < size) {
        // The loop condition keeps this subtraction from wrapping, and the test in turn allows the
        // size field to be read.
        if (size - at < 8)
            return false;
        const std::size_t n = BE32(data + at + 4);
        // Compares with what is left instead of adding to the position, so a huge size can't
        // overflow and slip through.
        if (n > size - at - 8)
            return false;
        std::string header(data + at, 4);
        // Groups carry their type in the first four data bytes; adding it to the header gives the
        // eight-character form, such as FORMDATA. Less than four bytes can't hold a type.
        if (header == "FORM" || header == "LIST" || header == "CAT " || header == "PROP") {
            if (n < 4)
                return false;
            header.append(data + at + 8, 4);
        }
        parts.push_back({std::move(header), data + at + 8, n});
        // Parts of odd length are followed by a padding byte: a part of 5 bytes moves the position
        // by 8 + 5 + 1 = 14.
        at += 8 + n + (n & 1);
    }
    // If the last part has an odd size and its padding byte is missing, the position ends one past
    // the size. That gives false, and the chunk goes to the part-by-part reader.
    return at == size;
}

// Either reads the whole record or declines it: read is false and the result null until everything
// has been checked. Declining is not an error, so any doubtful layout can simply return here. What
// it does accept must give the same link as IFFToLinkByParts.
Intf<IqdLink> RawLink(ItcIFF* chunk, bool& read)
{
    read = false;
    // Held until the end of the function, because the parts below point into this memory; the
    // strings given to the link are built from it before it is released.
    Intf<ItcMemoryBlock> bytes = chunk->GetChunk();
    // Twelve bytes are the least a group needs: kind, size and type, four each.
    if (!bytes || bytes->GetSize() < 12)
        return nullptr;
    const char* raw = static_cast<const char*>(bytes->GetRawPointer());
    const std::size_t total = static_cast<std::size_t>(bytes->GetSize());
    if (std::string(raw, 4) != "FORM" || std::string(raw + 8, 4) != "LINK")
        return nullptr;
    const std::size_t size = BE32(raw + 4);
    // The size counts the type "LINK", hence at least 4, but not the eight bytes before it, hence
    // the comparison with total - 8.
    if (size < 4 || size > total - 8)
        return nullptr;
    std::vector<TRawPart> parts;
    parts.reserve(6);
    // Starts after the type, so its four bytes are taken off the size as well. A size of 4 thus
    // gives no parts, and the record is declined.
    if (!RawParts(raw + 12, size - 4, parts) || parts.size() < 5 || parts.size() > 6)
        return nullptr;
    static const char* const Order[] = {"LNID", "xREV", "LTYP", "NTID", "NTID"};
    for (int i = 0; i < 5; ++i)
        if (parts[static_cast<std::size_t>(i)].Header != Order[i])
            return nullptr;
    // The revision takes eight bytes and the type one; these are read directly below, without a
    // further length test.
    if (parts[1].Size < 8 || parts[2].Size < 1)
        return nullptr;
    Intf<IqdData> data;
    if (parts.size() == 6) {
        std::vector<TRawPart> dataParts;
        // The data begins with the type "DATA", which is skipped. The subtraction can't wrap,
        // because RawParts has already refused groups of less than four bytes.
        if (parts[5].Header != "FORMDATA" || !RawParts(parts[5].Data + 4, parts[5].Size - 4, dataParts) ||
            dataParts.empty() || dataParts.size() > 2 || dataParts[0].Header != "DTYP" || dataParts[0].Size < 1)
            return nullptr;
        // Compressed content, TXTZ or BDYZ, is declined here, since only the chunk object unpacks
        // it.
        if (dataParts.size() == 2 && dataParts[1].Header != "TEXT" && dataParts[1].Header != "BODY")
            return nullptr;
        const char letter = dataParts[0].Data[0];
        const TqdDataType type = letter == 'N'   ? dtNone
                                 : letter == 'T' ? dtText
                                 : letter == 'B' ? dtBinary
                                 : letter == 'X' ? dtXML
                                                 : dtInvalid;
        data = CoqdData::CreateInstance();
        data->Clear();
        // The same rule as in IFFToData: DTYP alone means dtNone whatever the letter.
        if (dataParts.size() == 1)
            data->Reset(dtNone);
        else
            data->SetText(type, std::string(dataParts[1].Data, dataParts[1].Size));
    }
    // Put together unsigned, highest byte first, and converted at the end; eight bytes of 255 give
    // -1.
    std::uint64_t revision = 0;
    for (int i = 0; i < 8; ++i)
        revision = (revision << 8) | static_cast<unsigned char>(parts[1].Data[i]);
    const char c = parts[2].Data[0];
    auto link = CoqdLink::CreateInstance(std::string(parts[0].Data, parts[0].Size),
                                         std::string(parts[3].Data, parts[3].Size),
                                         std::string(parts[4].Data, parts[4].Size),
                                         c == 'G' ? ltGeneric : c == 'O' ? ltOwnership : ltInvalid, data.get(),
                                         static_cast<std::int64_t>(revision));
    // Without a FORMDATA part the link was created from null data; its own data object is then
    // cleared, just as IFFToLinkByParts does.
    if (!data)
        link->GetData()->Clear();
    read = true;
    return link;
}

} // namespace

// Tries the direct reading first and falls back when it declines. A chunk that is not a link group
// also goes to the second reader, which turns it into a blank link.
Intf<IqdLink> IFFToLink(ItcIFF* chunk)
{
    if (IsGroup(chunk, "FORMLINK")) {
        bool read = false;
        Intf<IqdLink> link = RawLink(chunk, read);
        if (read)
            return link;
    }
    return IFFToLinkByParts(chunk);
}

// The reference for how a link record is understood. A change to the order or the letters must be
// made in RawLink too, or the result would depend on which path a record takes.
Intf<IqdLink> IFFToLinkByParts(ItcIFF* chunk)
{
    if (!IsGroup(chunk, "FORMLINK"))
        return CoqdLink::CreateInstance();
    auto parts = Children(chunk);
    static const char* const Order[] = {"LNID", "xREV", "LTYP", "NTID", "NTID"};
    // Five parts without data, six with. Any other number or order gives a blank link, since the
    // two NTID parts have meaning by position alone.
    if (parts.size() < 5 || parts.size() > 6)
        return CoqdLink::CreateInstance();
    for (int i = 0; i < 5; ++i)
        if (parts[static_cast<std::size_t>(i)]->GetHeader() != Order[i])
            return CoqdLink::CreateInstance();
    if (parts.size() == 6 && parts[5]->GetHeader() != "FORMDATA")
        return CoqdLink::CreateInstance();
    const char c = CharOf(parts[2].get());
    auto data = parts.size() == 6 ? IFFToData(parts[5].get()) : Intf<IqdData>();
    auto link = CoqdLink::CreateInstance(TextOf(parts[0].get()), TextOf(parts[3].get()), TextOf(parts[4].get()),
                                         c == 'G' ? ltGeneric : c == 'O' ? ltOwnership : ltInvalid, data.get(),
                                         QuadOf(parts[1].get()));
    if (!data)
        link->GetData()->Clear();
    return link;
}

Intf<IqdLink> IFFToArchivedLink(ItcIFF* chunk)
{
    auto link = CoqdLink::CreateInstance();
    if (!IsGroup(chunk, "FORMLINK"))
        return link;
    auto parts = Children(chunk);
    static const char* const Order[] = {"LNID", "xREV", "LTYP", "NTID", "NTID"};
    // Declared outside the loop because the second loop goes on where this one stops.
    std::size_t i = 0;
    for (; i < 5 && i < parts.size(); ++i) {
        ItcIFF* part = parts[i].get();
        // Returns the link as filled so far: with LNID, xREV and then FORMDATA, it has an ID and a
        // revision, but no type, ends or data.
        if (part->GetHeader() != Order[i])
            return link;
        switch (i) {
        case 0: link->SetID(TextOf(part)); break;
        case 1: link->GetChangeLogEntry()->SetRevision(QuadOf(part)); break;
        case 2: {
            const char c = CharOf(part);
            link->SetLinkType(c == 'G' ? ltGeneric : c == 'O' ? ltOwnership : ltInvalid);
            break;
        }
        case 3: link->SetEntityA(TextOf(part)); break;
        default: link->SetEntityB(TextOf(part)); break;
        }
    }
    // After the five fixed parts, data and archive details may come in either order, and other
    // headers are skipped. IFFToArchivedEntity throws in that case.
    for (; i < parts.size(); ++i) {
        if (parts[i]->GetHeader() == "FORMDATA")
            link->SetData(IFFToData(parts[i].get()).get());
        else if (parts[i]->GetHeader() == "FORMARCH")
            IFFToChangeLogEntry(parts[i].get(), link->GetChangeLogEntry().get());
    }
    return link;
}

TqdLock IFFToLock(ItcIFF* chunk)
{
    TqdLock lock;
    if (!chunk || chunk->GetIsEmpty() || chunk->GetHeader() != "LOCK")
        return lock;
    chunk->Rewind();
    // The fields are strings one after another without headers, so they must be read in this
    // order: kind, object, session, modes.
    const std::string kind = chunk->GetNextLPString();
    lock.LockType = kind == "E" ? rltEntity : kind == "L" ? rltLink : rltInvalid;
    if (lock.LockType == rltInvalid)
        return lock;
    lock.ObjectID = chunk->GetNextLPString();
    lock.SessionID = chunk->GetNextLPString();
    // The modes may be missing; the lock state then stays as it was initialised.
    if (!chunk->GetEOT()) {
        // One string can name several modes: "AM" includes both advisory and mutex. The 'E' here
        // means exclusive and has nothing to do with the 'E' for entity in the lock kind.
        const std::string modes = chunk->GetNextLPString();
        if (modes.find('A') != std::string::npos)
            lock.LockState.Include(lsAdvisory);
        if (modes.find('M') != std::string::npos)
            lock.LockState.Include(lsMutex);
        if (modes.find('E') != std::string::npos)
            lock.LockState.Include(lsExclusive);
    }
    return lock;
}

void IFFToChangeLogEntry(ItcIFF* chunk, IqdChangeLogEntry* entry)
{
    if (!IsGroup(chunk, "FORMARCH") || !entry)
        return;
    // Parts with other headers are skipped. The object ID is taken from NTID or LNID, so one
    // reader serves the archives of both entities and links.
    for (const auto& part : Children(chunk)) {
        const std::string header = part->GetHeader();
        if (header == "xREV")
            entry->SetRevision(QuadOf(part.get()));
        else if (header == "NTID" || header == "LNID")
            entry->SetObjectID(TextOf(part.get()));
        else if (header == "AACT") {
            const char c = CharOf(part.get());
            entry->SetArchiveAction(c == 'C' ? aaCreate : c == 'U' ? aaUpdate : c == 'D' ? aaDelete : aaInvalid);
        } else if (header == "AWHN") {
            // The try block covers the time alone, so the parts after a bad one are still read.
            try {
                entry->GetWhenArchived()->SetAsISO8601(TextOf(part.get()));
            } catch (const std::exception&) {
                // An unreadable time leaves the entry without one.
            }
        } else if (header == "FORMDATA")
            entry->SetData(IFFToData(part.get()).get());
    }
}

Intf<IqdCookie> IFFToCookie(ItcIFF* chunk)
{
    if (!IsGroup(chunk, "FORMKK  "))
        return CoqdCookie::CreateInstance();
    std::string key, session, value;
    // Flags and not tests for empty strings, so that a cookie with an empty value still counts as
    // complete.
    bool hasKey = false, hasValue = false;
    for (const auto& part : Children(chunk)) {
        const std::string header = part->GetHeader();
        if (header == "KKID") {
            key = TextOf(part.get());
            hasKey = true;
        } else if (header == "SNID")
            session = TextOf(part.get());
        else if (header == "KKVL") {
            value = TextOf(part.get());
            hasValue = true;
        } else
            throw Rtl::EConvertError("Protocol error in IFFToCookie: Unrecognized chunk \"" + header + "\" encountered.");
    }
    // The session comes first in the call, although the key is the part that identifies a usable
    // record here; all three are strings, so the compiler won't notice a swap.
    return hasKey && hasValue ? CoqdCookie::CreateInstance(session, key, value) : CoqdCookie::CreateInstance();
}

TqdTagEntry IFFToTagEntry(ItcIFF* chunk)
{
    TqdTagEntry entry;
    if (!IsGroup(chunk, "FORMXDM1"))
        return entry;
    // The parts must come as XCID, TTYP, PATH. At the first mismatch the entry is returned with
    // what it has, and Valid is not set until the last step.
    auto parts = Children(chunk);
    if (parts.size() < 1 || parts[0]->GetHeader() != "XCID")
        return entry;
    entry.ID = TextOf(parts[0].get());
    if (parts.size() < 2 || parts[1]->GetHeader() != "TTYP")
        return entry;
    entry.TagType = TagTypeOfLetter(CharOf(parts[1].get()));
    if (parts.size() < 3 || parts[2]->GetHeader() != "PATH")
        return entry;
    const std::string text = TextOf(parts[2].get());
    auto path = CoxmlPath::CreateInstance(text);
    if (!path->GetIsValid())
        return entry;
    // The path object tells whether the path starts at the root; the steps themselves are taken
    // from a second parse of the same text below.
    entry.Rooted = path->GetAlignment() == xpaRoot;
    auto doc = CoxmlRoot::CreateInstance(text, true);
    // A mere warning from the parser is enough to reject the path.
    if (auto error = doc->GetError(); error && error->GetSeverity() >= esWarning)
        return entry;
    entry.Valid = ReadPathNodes(doc->GetReader().get(), entry, "node");
    return entry;
}

TqdTagEntry IFFToTagEntryOld(ItcIFF* chunk)
{
    TqdTagEntry entry;
    if (!IsGroup(chunk, "FORMXDMC"))
        return entry;
    auto parts = Children(chunk);
    if (parts.size() < 1 || parts[0]->GetHeader() != "XCID")
        return entry;
    entry.ID = TextOf(parts[0].get());
    if (parts.size() < 2 || parts[1]->GetHeader() != "TTYP")
        return entry;
    entry.TagType = TagTypeOfLetter(CharOf(parts[1].get()));
    // From the third part on, each TAG part holds its own small XML text. A group with none of
    // them gives a valid entry with an empty path.
    for (std::size_t i = 2; i < parts.size(); ++i) {
        if (parts[i]->GetHeader() != "TAG ")
            return entry;
        auto doc = CoxmlRoot::CreateInstance(TextOf(parts[i].get()), true);
        if (auto error = doc->GetError(); error && error->GetSeverity() >= esWarning)
            return entry;
        auto tag = doc->GetReader()->FindUnique("tag");
        if (!tag->GetIsValid())
            return entry;
        // Compared without regard to case. One rooted part marks the whole entry, and later parts
        // do not take the mark back.
        if (Rtl::LowerCase(tag->GetAttributes()->GetValue("root")) == "true")
            entry.Rooted = true;
        // The steps are gathered in a separate entry first, so a part that fails halfway adds
        // nothing to the path; those of earlier parts remain.
        TqdTagEntry one;
        auto tags = doc->GetReader();
        if (!ReadPathNodes(tags.get(), one, "tag"))
            return entry;
        entry.Path.insert(entry.Path.end(), one.Path.begin(), one.Path.end());
    }
    entry.Valid = true;
    return entry;
}

// Builds the text without going through a TqdTagEntry, so the path's match types and validity are
// not examined.
std::string IFFToTagText(ItcIFF* chunk)
{
    if (!chunk || chunk->GetIsEmpty() || chunk->GetIsSimple())
        return {};
    auto parts = Children(chunk);
    if (parts.size() < 2 || parts[0]->GetHeader() != "XCID" || parts[1]->GetHeader() != "TTYP")
        return {};
    const std::string id = TextOf(parts[0].get());
    const char letter = CharOf(parts[1].get());
    if (chunk->GetHeader() == "FORMXDM1") {
        if (parts.size() < 3 || parts[2]->GetHeader() != "PATH")
            return {};
        // The PATH text is already in the form needed and is passed on as it came.
        return EntryElement(id, letter, TextOf(parts[2].get()));
    }
    if (chunk->GetHeader() != "FORMXDMC")
        return {};
    std::string tags;
    for (std::size_t i = 2; i < parts.size(); ++i) {
        if (parts[i]->GetHeader() != "TAG ")
            return {};
        tags += TextOf(parts[i].get());
    }
    // The older format has no ready path, so its TAG texts are joined and converted by CoxmlPath,
    // as TagEntryToIFF does with its steps.
    return EntryElement(id, letter, CoxmlPath::CreateInstance(tags)->GetAsXML());
}

TqdVersion IFFToVersion(ItcIFF* chunk)
{
    TqdVersion version;
    if (!chunk || chunk->GetIsEmpty() || !chunk->GetIsSimple() || chunk->GetHeader() != "VER ")
        return version;
    chunk->Rewind();
    // The order of the pointers is the order of the strings in the chunk, which carry no names of
    // their own.
    std::string* fields[] = {&version.Organisation, &version.Facility, &version.UnitName, &version.Version};
    for (auto* field : fields) {
        // Tested before each read, so a short chunk ends the loop: with two strings, Organisation
        // and Facility are set and the other two stay untouched.
        if (chunk->GetEOT())
            break;
        *field = chunk->GetNextLPString();
    }
    return version;
}

} // namespace BaseStore::qdCPIFF
