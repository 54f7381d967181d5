/*
 * Carries out the client commands on entities, links and their locks, with requests and replies
 * both made of nested IFF chunks. A command walks the sub-chunks of its request, mostly through
 * ForEachItem, and a decoder turns a record into fields with flags for what was present. The
 * cpiObjects steps then call the session, log the status and announce a change to the listeners,
 * while cpiRecords writes the records of the reply. Where a step takes an object's gate, it keeps
 * it over the change and the announcement. RegisterEntityCommands ties the chunk names to the
 * handlers.
 */
#include "objectserver/server/haldCPI_Entities.h"

#include "objectserver/shared/pirnNotification.h"
#include "objectserver/shared/pirnUtil.h"
#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdmUnboundData.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <type_traits>

using namespace BaseRuntime;
using Rtl::Intf;

namespace Vantor4 {

using namespace cpiChunks;

namespace {

// Copies the raw bits, so the lock types of the store and those of the notifications must keep the
// same bit positions; a type added to one set or moved in it has to change in the other as well.
TsnrLockState ToNotificationState(TglosLockTypes types) { return TsnrLockState::FromBits(types.Bits()); }

// A record for the case that a store step reported nothing at all, so that no reply is left without a status.
Intf<ItcError> NoStatus(const std::string& id)
{
    return cpi::Log(CohaldError::CreateInstance(E_CPI_UnexpectedException, "No status was reported.", id).get());
}

// Wraps the status of a store step before it is tested or sent: a nil one becomes an
// E_CPI_UnexpectedException record with the id, so the code that follows can log it and reply with
// it without a null check.
Intf<ItcError> OrNoStatus(const Intf<ItcError>& status, const std::string& id)
{
    return status ? status : NoStatus(id);
}

// The separate flag is needed because dtNone is a real answer, given for 'N'. Without it, an
// unknown letter such as 'Q' would look like a record that declares no data.
TxdmLDataType DataTypeOfLetter(char letter, bool& known)
{
    known = true;
    switch (letter) {
    case 'N': return dtNone;
    case 'T': return dtText;
    case 'B': return dtBinary;
    case 'X': return dtXML;
    default: known = false; return dtNone;
    }
}

// The letters must match those that DataTypeOfLetter takes, since a record written with them has
// to decode to the same type. dtNone goes through the default as 'N'.
char LetterOfDataType(TxdmLDataType type)
{
    switch (type) {
    case dtText: return 'T';
    case dtBinary: return 'B';
    case dtXML: return 'X';
    default: return 'N';
    }
}

// Answers false for a null or empty chunk, so the decoders can pass on whatever cpiRecords::Next
// returned, including nil at the end of the parent.
bool HasHeader(ItcIFF* chunk, const char* name) { return chunk && !chunk->GetIsEmpty() && chunk->GetHeader() == name; }

} // namespace

// ---- Decoders

void TcpiDataDecoder::Decode(ItcIFF* chunk)
{
    *this = TcpiDataDecoder{};
    // Another chunk, nil included, leaves the reset state with Present false. Present without
    // Valid thus means a data record that arrived but cannot be used; ForEachRecord refuses that
    // case, whereas an absent record just means no data.
    if (!HasHeader(chunk, IFF_FORMDATA))
        return;
    Present = true;
    try {
        chunk->Rewind();
        Intf<ItcIFF> type = cpiRecords::Next(chunk);
        if (!HasHeader(type.get(), IFF_DTYP))
            return;
        type->Rewind();
        bool known = false;
        const TxdmLDataType dataType = DataTypeOfLetter(type->GetNextChar(), known);
        if (!known)
            return;
        Intf<IxdmUnboundData> data = CoxdmUnboundData::CreateInstance();
        data->SetDataType(dataType);
        // A type other than 'N' has its content in the next chunk, either plain or compressed. The
        // chunk's name decides how the bytes are read, and the DTYP letter alone decides what type
        // they are given.
        if (dataType != dtNone) {
            Intf<ItcIFF> content = cpiRecords::Next(chunk);
            Intf<ItcMemoryBlock> block;
            if (HasHeader(content.get(), IFF_TEXT) || HasHeader(content.get(), IFF_BODY)) {
                content->Rewind();
                block = content->GetNextUPRaw();
            } else if (HasHeader(content.get(), IFF_TXTZ) || HasHeader(content.get(), IFF_BDYZ)) {
                content->Rewind();
                block = content->GetNextZIP0Raw();
            }
            if (block)
                data->SetData(block->CloneReadOnly().get());
        }
        // Set as the last step, so that an exception in the reads above cannot leave a half-built
        // object marked as valid.
        Data = data;
        Valid = true;
    } catch (const std::exception&) {
        // A damaged record (a short "DTYP", a compressed block that does not expand) is no data record.
        Data = nullptr;
        Valid = false;
    }
}

// Takes the sub-chunks in one fixed order: identifier, revision, type, data. `sub` moves on only
// after a match, so a missing part is stepped over, but a part out of place is not searched for.
// With ETYP ahead of xREV, the type is read, xREV then lands in Data.Decode, and both HasRevision
// and Data.Present stay false.
void TcpiEntityDecoder::Decode(ItcIFF* chunk, ItcGLOS* manager)
{
    *this = TcpiEntityDecoder{};
    if (!HasHeader(chunk, IFF_FORMNTT))
        return;
    Valid = true;
    chunk->Rewind();
    Intf<ItcIFF> sub = cpiRecords::Next(chunk);
    if (HasHeader(sub.get(), IFF_NTID)) {
        Identifier = cpiRecords::ReadText(sub.get());
        HasIdentifier = true;
        sub = cpiRecords::Next(chunk);
    }
    if (HasHeader(sub.get(), IFF_xREV)) {
        sub->Rewind();
        Revision = sub->GetNextQuad();
        HasRevision = true;
        sub = cpiRecords::Next(chunk);
    }
    if (HasHeader(sub.get(), IFF_ETYP)) {
        sub->Rewind();
        const char letter = sub->GetNextChar();
        // HasType tells that the chunk was there, not that its letter was known: EntityType stays
        // nil for a letter other than 'D' or 'I', or without a manager. The factory is asked for
        // index 1 on 'I' and for index 0 on 'D'.
        HasType = true;
        if ((letter == 'D' || letter == 'I') && manager) {
            Independent = letter == 'I';
            EntityType = manager->GetLEntityFactory()->LEntity(Independent ? 1 : 0);
        }
        sub = cpiRecords::Next(chunk);
    }
    // `sub` is nil here when the record ended with an earlier part; the data decoder takes that as
    // no data.
    Data.Decode(sub.get());
}

// Steps through the parts as the entity decoder does. The link's own identifier has a chunk name
// of its own, LNID, because NTID names the entities at its two ends here.
void TcpiLinkDecoder::Decode(ItcIFF* chunk, ItcGLOS* manager)
{
    *this = TcpiLinkDecoder{};
    if (!HasHeader(chunk, IFF_FORMLINK))
        return;
    Valid = true;
    chunk->Rewind();
    Intf<ItcIFF> sub = cpiRecords::Next(chunk);
    if (HasHeader(sub.get(), IFF_LNID)) {
        Identifier = Rtl::Trim(cpiRecords::ReadText(sub.get()));
        // A blank identifier counts as none. CreateLink then hands the store an empty string, just
        // as for a record without the chunk, and an update refuses the record.
        HasIdentifier = !Identifier.empty();
        sub = cpiRecords::Next(chunk);
    }
    if (HasHeader(sub.get(), IFF_xREV)) {
        sub->Rewind();
        Revision = sub->GetNextQuad();
        HasRevision = true;
        sub = cpiRecords::Next(chunk);
    }
    if (HasHeader(sub.get(), IFF_LTYP)) {
        sub->Rewind();
        const char letter = sub->GetNextChar();
        HasType = true;
        // 'O' asks the factory for index 1 and 'G' for index 0; LinkTypeLetter writes the same two
        // letters back into a reply.
        if ((letter == 'G' || letter == 'O') && manager) {
            Directional = letter == 'O';
            LinkType = manager->GetLLinkFactory()->LLink(Directional ? 1 : 0);
        }
        sub = cpiRecords::Next(chunk);
    }
    // The ends share one chunk name and are told apart by position: the first NTID is end A, the
    // second end B. An empty first one still uses up its place, so HasEndA is false while the next
    // is read as end B. An update can therefore change end B alone by sending an empty chunk for
    // end A.
    if (HasHeader(sub.get(), IFF_NTID)) {
        EndA = cpiRecords::ReadText(sub.get());
        HasEndA = !EndA.empty();
        sub = cpiRecords::Next(chunk);
    }
    if (HasHeader(sub.get(), IFF_NTID)) {
        EndB = cpiRecords::ReadText(sub.get());
        HasEndB = !EndB.empty();
        sub = cpiRecords::Next(chunk);
    }
    Data.Decode(sub.get());
}

// A lock record holds four strings in the order that LockRecord writes: kind, identifier, owner,
// lock letters. They are collected first and judged afterwards, so a chunk that is cut short still
// yields the parts before the cut and LockObject can name the first one missing.
void TcpiLockDecoder::Decode(ItcIFF* chunk)
{
    *this = TcpiLockDecoder{};
    if (!HasHeader(chunk, IFF_LOCK))
        return;
    Valid = true;
    std::string parts[4];
    int count = 0;
    chunk->Rewind();
    try {
        while (count < 4 && !chunk->GetEOT()) {
            // Read into a local before `count` moves, so a read that throws does not count its
            // slot as filled.
            std::string part = chunk->GetNextLPString();
            parts[count++] = std::move(part);
        }
    } catch (const std::exception&) {
        // A string whose length runs past the chunk is missing, like those after it.
    }
    if (count >= 1 && (parts[0] == "E" || parts[0] == "L")) {
        HasKind = true;
        Kind = parts[0] == "E" ? otEntity : otLink;
    }
    if (count >= 2) {
        Identifier = Rtl::Trim(parts[1]);
        HasIdentifier = !Identifier.empty();
    }
    if (count >= 3) {
        Owner = Rtl::Trim(parts[2]);
        HasOwner = !Owner.empty();
    }
    // An empty fourth string is still complete: `count` is 4 and LockTypes stays empty. LockObject
    // answers the two cases differently, a missing string as a lock state not found and an empty
    // one as an empty set.
    Complete = count == 4;
    if (Complete)
        for (char c : parts[3]) {
            // Unknown letters are passed over and repeated ones change nothing, so "AxA" means the
            // same as "A". An 'E' here is the exclusive lock, not the entity kind of the first
            // string.
            if (c == 'A')
                LockTypes.Include(ltAdvisory);
            else if (c == 'M')
                LockTypes.Include(ltMutex);
            else if (c == 'E')
                LockTypes.Include(ltExclusive);
        }
}

// ---- Record writers

namespace cpiRecords {

// Nil is the answer for a null, empty, simple or fully read chunk alike, and it is what ends the
// loops over sub-chunks. The chunk itself keeps the read position, so a caller that must start at
// the first part rewinds it beforehand.
Intf<ItcIFF> Next(ItcIFF* chunk)
{
    if (!chunk || chunk->GetIsEmpty() || chunk->GetIsSimple() || chunk->GetEOT())
        return nullptr;
    return chunk->GetNextChunk();
}

// Rewinds first, so the same chunk can be read again. The chunk is used without a null test; the
// callers check its header before they come here.
std::string ReadText(ItcIFF* chunk)
{
    chunk->Rewind();
    return chunk->GetNextUPString();
}

// Keeps the low 32 bits of the 64-bit value and reads them as a signed number: 0x100000005 gives 5
// and 0xFFFFFFFF gives -1. The mask works on an unsigned value, so the sign of the quad plays no
// part in it.
std::int32_t ReadRevision32(ItcIFF* chunk)
{
    chunk->Rewind();
    const std::int64_t quad = chunk->GetNextQuad();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(quad) & 0xFFFFFFFFu));
}

Intf<ItcIFF> TextChunk(const std::string& header, const std::string& text)
{
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance(header);
    chunk->SetNextString(text);
    return chunk;
}

Intf<ItcIFF> RevisionChunk(std::int64_t revision)
{
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance(IFF_xREV);
    chunk->SetNextQuad(revision);
    return chunk;
}

Intf<ItcIFF> CharChunk(const std::string& header, char value)
{
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance(header);
    chunk->SetNextChar(value);
    return chunk;
}

// A nil type gives '\0', which is neither of the two letters that TcpiEntityDecoder turns into a
// type. LinkTypeLetter follows the same rule for links.
char EntityTypeLetter(IxdmLEntity* type)
{
    if (!type)
        return '\0';
    return type->IsIndependent() ? 'I' : 'D';
}

char LinkTypeLetter(IxdmLLink* type)
{
    if (!type)
        return '\0';
    return type->IsDirectional() ? 'O' : 'G';
}

// Nil `data`, or data without a type, is written as type 'N' with no content chunk. This also
// guards data->Data() below, which is reached only when a type was found, and so only when `data`
// is not null.
Intf<ItcIFF> DataRecord(IxdmImmutableData* data)
{
    Intf<ItcIFF> record = CotcIFF::CreateInstance(IFF_FORMDATA);
    Intf<IxdmLData> type = data ? data->LData() : nullptr;
    const TxdmLDataType dataType = type ? type->DataType() : dtNone;
    record->SetNextChunk(CharChunk(IFF_DTYP, LetterOfDataType(dataType)).get());
    if (dataType != dtNone) {
        // XML travels in the same kind of content chunk as plain text; the DTYP letter 'X' is what
        // tells a reader the two apart.
        Intf<ImemReadOnly> bytes = data->Data();
        // The stored bytes go into their chunk from the block itself, not through a string copy of them.
        Intf<ItcIFF> content = CotcIFF::CreateInstance(dataType == dtBinary ? IFF_BODY : IFF_TEXT);
        // Bytes that are not a memory block are copied as a string. Nil bytes leave the content
        // chunk empty but present, so a typed record keeps its two-part shape.
        if (Intf<ItcMemoryBlock> block = Rtl::Supports<ItcMemoryBlock>(bytes))
            content->SetNextUPRaw(block.get());
        else if (bytes)
            content->SetNextString(bytes->GetAsString());
        record->SetNextChunk(content.get());
    }
    return record;
}

// Writes the four strings in the order in which TcpiLockDecoder reads them. The last is written
// even when no type is set, because the decoder counts to four; an advisory and an exclusive lock
// together become "AE".
Intf<ItcIFF> LockRecord(const TglosLock& lock)
{
    Intf<ItcIFF> record = CotcIFF::CreateInstance(IFF_LOCK);
    record->SetNextLPString(lock.ObjectKind == glosEntityKind ? "E" : "L");
    record->SetNextLPString(lock.ObjectID);
    record->SetNextLPString(lock.HolderText);
    std::string letters;
    if (lock.LockTypes.Contains(ltAdvisory))
        letters += 'A';
    if (lock.LockTypes.Contains(ltMutex))
        letters += 'M';
    if (lock.LockTypes.Contains(ltExclusive))
        letters += 'E';
    record->SetNextLPString(letters);
    return record;
}

namespace {
// When adminFetchLock finds no lock, nothing is added, so a reader learns that the object is not
// locked from the absence of the chunk and not from an empty lock record.
void AppendLock(Intf<ItcIFF>& record, ItcGLOS* manager, const std::string& id, std::uint8_t kind)
{
    TglosLock lock;
    if (manager->GetAdministration()->adminFetchLock(id, kind, lock))
        record->SetNextChunk(LockRecord(lock).get());
}
} // namespace

// The parts follow the order that TcpiEntityDecoder steps through, so a new part cannot go between
// them unless the decoder changes too. A part that was not asked for is left out, not written
// empty. The lock comes last, behind the data, where that decoder has already stopped.
Intf<ItcIFF> EntityRecord(ItcGLOS* manager, IxdmEntity* entity, TcpiRecordFields fields)
{
    Intf<ItcIFF> record = CotcIFF::CreateInstance(IFF_FORMNTT);
    const std::string id = entity->UUID();
    if (fields.Contains(rfIdentifier))
        record->SetNextChunk(TextChunk(IFF_NTID, id).get());
    if (fields.Contains(rfRevision))
        record->SetNextChunk(RevisionChunk(entity->Revision()).get());
    if (fields.Contains(rfType))
        record->SetNextChunk(CharChunk(IFF_ETYP, EntityTypeLetter(entity->EntityType().get())).get());
    if (fields.Contains(rfData))
        record->SetNextChunk(DataRecord(entity).get());
    if (fields.Contains(rfLock))
        AppendLock(record, manager, id, glosEntityKind);
    return record;
}

namespace {

// A link record is written straight into one byte string, as the chunk objects would write it, and made one
// chunk object at the end: a folder's reply takes a record per link, and a chunk object per part cost more than
// the rest of the reply. Texts beyond what one chunk holds go the chunk objects' way (which refuses them).
constexpr std::size_t DirectLimit = 0x3FFFFFF0;

// Puts the highest byte first, as IFF stores its sizes: 300 goes out as 00 00 01 2C.
void PutBE32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A simple chunk: its identifier, its size, its bytes and a pad byte to an even length.
void PutSimple(std::string& out, const char* id, const char* bytes, std::size_t n)
{
    // The size field leaves out the pad byte: three bytes of content take 4 + 4 + 3 + 1 = 12 bytes
    // in the string, while the field says 3. Exactly four characters of `id` are copied, so it
    // must not be shorter.
    out.append(id, 4);
    PutBE32(out, static_cast<std::uint32_t>(n));
    out.append(bytes, n);
    if (n & 1)
        out.push_back('\0');
}

void PutSimple(std::string& out, const char* id, const std::string& text)
{
    PutSimple(out, id, text.data(), text.size());
}

// Opens a group chunk ("FORMDATA": "FORM", room for the size, "DATA"); CloseGroup writes its size.
std::size_t OpenGroup(std::string& out, const char* header)
{
    // Returns an offset and not a pointer, because the string may move its memory while the
    // group's parts are added. `header` must have eight characters, four for the group and four
    // for its type.
    const std::size_t start = out.size();
    out.append(header, 4);
    out.append(4, '\0');
    out.append(header + 4, 4);
    return start;
}

void CloseGroup(std::string& out, std::size_t start)
{
    // The size counts what follows the size field, hence the 8 taken off. A data record that holds
    // only DTYP is 12 + 10 = 22 bytes long and gets the size 14. Close a group before anything
    // that does not belong to it is appended, or those bytes would be counted in.
    const auto size = static_cast<std::uint32_t>(out.size() - start - 8);
    for (int i = 0; i < 4; ++i)
        out[start + 4 + i] = static_cast<char>((size >> (24 - 8 * i)) & 0xFF);
}

} // namespace

// Gathers the texts first, so that their lengths can be checked and the memory reserved before the
// first byte is written. The parts and their order must stay the same as in LinkRecordByParts: the
// length of the texts alone decides which of the two answers, and a client should see no
// difference.
Intf<ItcIFF> LinkRecord(ItcGLOS* manager, IxdmLink* link, TcpiRecordFields fields)
{
    std::string out;
    const std::string id = link->UUID();
    std::string endA, endB, content;
    char dataLetter = 0;
    bool withContent = false;
    if (fields.Contains(rfEnds)) {
        endA = link->EndA();
        endB = link->EndB();
    }
    if (fields.Contains(rfData)) {
        Intf<IxdmLData> type = link->LData();
        const TxdmLDataType dataType = type ? type->DataType() : dtNone;
        dataLetter = LetterOfDataType(dataType);
        if (dataType != dtNone) {
            // Kept apart from the text itself, so that a typed link with nil or empty bytes still
            // gets a content chunk, of size 0, as DataRecord would write it.
            withContent = true;
            Intf<ImemReadOnly> bytes = link->Data();
            content = bytes ? bytes->GetAsString() : std::string();
        }
    }
    // The longest single text decides. The limit is 1,073,741,808, sixteen below 2 to the power of
    // 30. Nothing has been written so far, so the other way can start afresh from the link.
    if (std::max({id.size(), endA.size(), endB.size(), content.size()}) > DirectLimit)
        return LinkRecordByParts(manager, link, fields);
    // 96 is the fixed cost of a record with its parts except the lock: 12 for the record's group,
    // 8 for LNID, 16 for xREV, 10 for LTYP, 16 for two NTID, 12 for the data group, 10 for DTYP
    // and 8 for the content make 92, and the four texts may need a pad byte each. A lock record
    // can still make the string grow.
    out.reserve(96 + id.size() + endA.size() + endB.size() + content.size());
    const std::size_t record = OpenGroup(out, IFF_FORMLINK);
    if (fields.Contains(rfIdentifier))
        PutSimple(out, IFF_LNID, id);
    if (fields.Contains(rfRevision)) {
        // Widened as a signed number first, so that a negative revision keeps its sign over the
        // eight bytes: -1 becomes eight FF bytes, while 258 ends in 01 02 after six zero bytes.
        const auto revision = static_cast<std::uint64_t>(static_cast<std::int64_t>(link->Revision()));
        char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<char>((revision >> (56 - 8 * i)) & 0xFF);
        PutSimple(out, IFF_xREV, bytes, 8);
    }
    if (fields.Contains(rfType)) {
        const char letter = LinkTypeLetter(link->LinkType().get());
        PutSimple(out, IFF_LTYP, &letter, 1);
    }
    if (fields.Contains(rfEnds)) {
        PutSimple(out, IFF_NTID, endA);
        PutSimple(out, IFF_NTID, endB);
    }
    if (fields.Contains(rfData)) {
        const std::size_t data = OpenGroup(out, IFF_FORMDATA);
        PutSimple(out, IFF_DTYP, &dataLetter, 1);
        if (withContent)
            PutSimple(out, dataLetter == LetterOfDataType(dtBinary) ? IFF_BODY : IFF_TEXT, content);
        // Closed before the lock is added, since the lock is a part of the link record and not of
        // its data.
        CloseGroup(out, data);
    }
    if (fields.Contains(rfLock)) {
        TglosLock lock;
        // LockRecord yields a whole chunk with its own header, so its bytes are copied in as they
        // are. This has to happen before the record's group is closed, because CloseGroup takes
        // the size from the length of the string at that moment.
        if (manager->GetAdministration()->adminFetchLock(id, glosLinkKind, lock)) {
            Intf<ItcIFF> lockRecord = LockRecord(lock);
            Intf<ItcMemoryBlock> chunk = lockRecord->GetChunk();
            out.append(static_cast<const char*>(chunk->GetRawPointer()), static_cast<std::size_t>(chunk->GetSize()));
        }
    }
    CloseGroup(out, record);
    Intf<ItcIFF> result = CotcIFF::CreateInstance();
    result->AssignAnsiString(out);
    result->Seek(0, smFromEnd); // ready for more parts, as a record built part by part is
    return result;
}

// Takes only the identifier, the link and the chosen fields as its start and fetches the ends and
// the data from the link again; nothing that LinkRecord gathered is handed over.
Intf<ItcIFF> LinkRecordByParts(ItcGLOS* manager, IxdmLink* link, TcpiRecordFields fields)
{
    Intf<ItcIFF> record = CotcIFF::CreateInstance(IFF_FORMLINK);
    const std::string id = link->UUID();
    if (fields.Contains(rfIdentifier))
        record->SetNextChunk(TextChunk(IFF_LNID, id).get());
    if (fields.Contains(rfRevision))
        record->SetNextChunk(RevisionChunk(link->Revision()).get());
    if (fields.Contains(rfType))
        record->SetNextChunk(CharChunk(IFF_LTYP, LinkTypeLetter(link->LinkType().get())).get());
    if (fields.Contains(rfEnds)) {
        record->SetNextChunk(TextChunk(IFF_NTID, link->EndA()).get());
        record->SetNextChunk(TextChunk(IFF_NTID, link->EndB()).get());
    }
    if (fields.Contains(rfData))
        record->SetNextChunk(DataRecord(link).get());
    if (fields.Contains(rfLock))
        AppendLock(record, manager, id, glosLinkKind);
    return record;
}

} // namespace cpiRecords

// ---- Shared steps

namespace cpiObjects {

// The answers are appended in the order of the items, and a nil answer adds nothing. `handle`
// should store the identifier in `id` as soon as it has read it, because the catch below uses it
// to name the object that failed.
Intf<ItcIFF> ForEachItem(ItcIFF* request, const std::string& container,
                         const std::function<Intf<ItcIFF>(ItcIFF* item, std::string& id)>& handle)
{
    Intf<ItcIFF> reply = CotcIFF::CreateInstance(container);
    request->Rewind();
    while (Intf<ItcIFF> item = cpiRecords::Next(request)) {
        std::string id;
        Intf<ItcIFF> answer;
        // The try sits inside the loop: an item that throws gets an error record in its place, and
        // the items after it are still handled. Changes made by earlier items stay made.
        try {
            answer = handle(item.get(), id);
        } catch (const std::exception& e) {
            answer = cpi::Reply(cpi::ItemException(e, id).get());
        }
        if (answer)
            reply->SetNextChunk(answer.get());
    }
    return reply;
}

// The factory comes from the session when that has notifications, and is otherwise made with
// NoSession, so a change is announced in both cases. `make` may return nil, and then nothing is
// broadcast. Call it after the change has worked and while a gate that was taken is still held.
void Notify(IhlvConnectionThread& thread, ItcGLOS* manager,
            const std::function<Intf<IpirnNotification>(IpirnNotificationCommands*)>& make)
{
    Intf<IpirnNotificationCommands> factory;
    if (Intf<IglosSession> session = thread.GetSession())
        if (Intf<IglosSessionNotifications> notifications = session->GetNotifications())
            factory = notifications->NewNotificationCommands();
    if (!factory)
        factory = CopirnNotificationCommands::CreateInstance(TglosNotificationQueue::NoSession);
    if (Intf<IpirnNotification> record = make(factory.get()))
        manager->BroadcastNotification(record.get());
}

Intf<ItcError> CreateEntity(IhlvConnectionThread& thread, ItcGLOS* manager, const TcpiEntityDecoder& record,
                            IxdmUnboundData* changeNote, bool archive, Intf<IxdmEntity>& entity)
{
    entity = nullptr;
    // With an identifier from the client, the gate is taken before the store call and kept until
    // the return, which covers the creation and its announcement. Without one there is nothing to
    // hold yet, as the new object's identifier is known only after the call.
    Intf<Rtl::IInterface> gate = record.HasIdentifier ? manager->HoldObject(record.Identifier) : nullptr;
    Intf<ItcError> status;
    // ForEachRecord has already turned away a damaged data record, so nil data from the create
    // commands means that the client sent none.
    thread.GetSession()->CreateEntity(entity, record.HasIdentifier ? record.Identifier : std::string(), status,
                                      changeNote, archive, record.Data.Valid ? record.Data.Data.get() : nullptr,
                                      record.Independent);
    status = OrNoStatus(status, record.Identifier);
    cpi::Log(status.get());
    if (cpi::IsSuccess(status.get()) && entity) {
        // Taken from the new object and not from the record, because the client may have sent no
        // identifier and the listeners need the revision that the object really has.
        const std::string id = entity->UUID();
        const std::int64_t revision = entity->Revision();
        Notify(thread, manager, [&](IpirnNotificationCommands* f) { return f->EntityCreated(id, revision); });
    }
    return status;
}

Intf<ItcError> CreateLink(IhlvConnectionThread& thread, ItcGLOS* manager, const TcpiLinkDecoder& record,
                          IxdmUnboundData* changeNote, bool archive, Intf<IxdmLink>& link)
{
    link = nullptr;
    // The type and the two ends have no default, so the record must bring them, unlike the
    // identifier and the data. The message goes through the four conditions one by one, so a
    // client that left out the second NTID can read that entity B is what was not present.
    if (!record.Valid || !record.HasType || !record.HasEndA || !record.HasEndB) {
        auto part = [](const char* name, bool present) {
            return std::string(name) + (present ? "" : "not ") + "present. ";
        };
        return cpi::Log(cpi::ProtocolError("Link data does not appear to be complete." + part("Header is ", record.Valid) +
                                           part("Link type is ", record.HasType) +
                                           part("Entity A UID is ", record.HasEndA) +
                                           part("Entity B UID is ", record.HasEndB))
                            .get());
    }
    Intf<ItcError> status;
    thread.GetSession()->CreateLink(link, record.HasIdentifier ? record.Identifier : std::string(), status, changeNote,
                                    archive, record.Data.Valid ? record.Data.Data.get() : nullptr, record.Directional,
                                    record.EndB, record.EndA);
    status = OrNoStatus(status, record.Identifier);
    cpi::Log(status.get());
    if (!cpi::IsError(status.get()) && link) {
        const std::string id = link->UUID();
        const std::int64_t revision = link->Revision();
        Notify(thread, manager, [&](IpirnNotificationCommands* f) { return f->LinkCreated(id, revision); });
    }
    return status;
}

namespace {
// Both numbers go into the text, so a client can see how its copy differs: 3 sent against a
// current 5 reads "sent rev=3; actual rev=5".
Intf<ItcError> RevisionMismatch(TerrHalvern code, std::int64_t sent, std::int64_t actual, const std::string& id)
{
    return cpi::Log(CohaldError::CreateInstance(
                        code, "sent rev=" + std::to_string(sent) + "; actual rev=" + std::to_string(actual), id)
                        .get());
}
} // namespace

namespace {
// Checks the record's revision against the object's and makes the change the record asks for. TRecord is the
// entity or the link record, TObject the object it stands for.
template <class TRecord, class TObject>
Intf<ItcError> UpdateObject(IhlvConnectionThread& thread, ItcGLOS* manager, const TRecord& record,
                            IxdmUnboundData* changeNote, bool archive, Intf<TObject>& object)
{
    // Fixed at compile time by the object type. Calls that only one of the two types offers must
    // stay inside `if constexpr`, where the other branch is dropped from the instance; the plain
    // conditional expressions are compiled on both sides for both types.
    constexpr bool entity = std::is_same_v<TObject, IxdmEntity>;
    object = nullptr;
    if (!record.HasIdentifier)
        return cpi::Log(cpi::ProtocolError(entity ? "Manditory NTID chunk (entity ID) not found"
                                                  : "Manditory LNID chunk (link ID) not found")
                            .get());
    if (!record.HasRevision)
        return cpi::Log(cpi::ProtocolError(std::string("Manditory xREV chunk (") + (entity ? "entity" : "link") +
                                           " revision) not found")
                            .get());
    const std::string& id = record.Identifier;
    // The change of an entity and its announcement in one hold of its gate: every client hears them in order (a
    // link's change takes its ends' gates in the store call).
    Intf<Rtl::IInterface> gate = entity ? manager->HoldObject(id) : nullptr;
    Intf<TObject> current;
    Intf<ItcError> read;
    if constexpr (entity)
        thread.GetSession()->ReadEntity(current, id, read);
    else
        thread.GetSession()->ReadLink(current, id, read);
    read = OrNoStatus(read, id);
    if (cpi::IsFailure(read.get()) || !current)
        return cpi::Log(read.get());
    // Keeps a client from overwriting a change that it has not seen. The sent revision has to
    // equal the current one exactly; a higher number is refused just like a lower one.
    const std::int64_t actual = current->Revision();
    if (actual != record.Revision)
        return RevisionMismatch(entity ? E_CPI_EntityRevisionMismatch : E_CPI_LinkRevisionMismatch, record.Revision,
                                actual, id);

    IxdmUnboundData* data = record.Data.Valid ? record.Data.Data.get() : nullptr;
    Intf<ItcError> result;
    // Tells the second block below that the first has already made the change, data included, so
    // the data is not stored twice. For an entity the type alone sets it; for a link the type or
    // either of the ends does.
    bool retyped = record.HasType;
    // An entity record with type and data is stored in a single call. With the type alone it takes
    // SetEntityType, with data alone it falls through to SetData below, and with neither it ends
    // in the unchanged status.
    if constexpr (entity) {
        if (record.HasType && data)
            current->SetEntityTypeAndData(record.EntityType.get(), data, result, changeNote, archive);
        else if (record.HasType)
            current->SetEntityType(record.EntityType.get(), archive, result, changeNote);
    } else if ((retyped = record.HasType || record.HasEndA || record.HasEndB)) {
        // The store takes the ends and the type as a whole; what the record leaves out stays as it is.
        const std::string endA = record.HasEndA ? record.EndA : current->EndA();
        const std::string endB = record.HasEndB ? record.EndB : current->EndB();
        Intf<IxdmLLink> type = record.HasType ? record.LinkType : current->LinkType();
        if (data)
            current->RelinkWithData(endA, endB, result, changeNote, archive, data, type.get());
        else
            current->Relink(endA, endB, result, changeNote, archive, type.get());
    }
    if (!retyped && data)
        current->SetData(data, archive, result, changeNote);
    else if (!retyped)
        result = CohaldError::CreateInstance(entity ? I_CPI_EntityUnchanged : I_CPI_LinkUnchanged, "", id);
    result = OrNoStatus(result, id);
    if (!cpi::IsSuccess(result.get()))
        return cpi::Log(result.get());
    // Read after the change, so the notification and the log line carry the new revision. A client
    // has to send that number with its next update to pass the check above.
    const std::int64_t revision = current->Revision();
    Notify(thread, manager, [&](IpirnNotificationCommands* f) {
        return entity ? f->EntityUpdated(id, revision) : f->LinkUpdated(id, revision);
    });
    cpi::Log(CohaldError::CreateInstance(entity ? S_CPI_EntityUpdated : S_CPI_LinkUpdated,
                                         "revision=" + std::to_string(revision), id)
                 .get());
    // Handed over only at the end, so each early return above leaves the caller with a nil object
    // and a status that says why.
    object = current;
    return result;
}
} // namespace

// The template lives in an unnamed namespace and cannot be called from elsewhere; this function
// and UpdateLink give its two instances a name that can.
Intf<ItcError> UpdateEntity(IhlvConnectionThread& thread, ItcGLOS* manager, const TcpiEntityDecoder& record,
                            IxdmUnboundData* changeNote, bool archive, Intf<IxdmEntity>& entity)
{
    return UpdateObject(thread, manager, record, changeNote, archive, entity);
}

Intf<ItcError> UpdateLink(IhlvConnectionThread& thread, ItcGLOS* manager, const TcpiLinkDecoder& record,
                          IxdmUnboundData* changeNote, bool archive, Intf<IxdmLink>& link)
{
    return UpdateObject(thread, manager, record, changeNote, archive, link);
}

Intf<ItcError> DeleteObject(IhlvConnectionThread& thread, ItcGLOS* manager, TxdmObjectType kind,
                            const std::string& id, IxdmUnboundData* changeNote, bool archive)
{
    Intf<IglosSession> session = thread.GetSession();
    const bool entity = kind == otEntity;
    // An entity's deletion, its announcement and the release of its lock in one hold of its gate (a link's
    // deletion takes its ends' gates as well, in the store call).
    Intf<Rtl::IInterface> gate = entity ? manager->HoldObject(id) : nullptr;
    Intf<IxdmEntity> e;
    Intf<IxdmLink> l;
    Intf<ItcError> fetched;
    // A read that throws is turned into a status here, so this step looks the same to the caller
    // as a read that reports its failure.
    try {
        if (entity)
            session->ReadEntity(e, id, fetched);
        else
            session->ReadLink(l, id, fetched);
    } catch (const std::exception& ex) {
        return cpi::ItemException(ex, id);
    }
    fetched = OrNoStatus(fetched, id);
    cpi::Log(fetched.get());
    // The object is tested as well as the status, because the deletion is called on the object
    // itself.
    if (!cpi::IsSuccess(fetched.get()) || (entity ? !e : !l))
        return fetched;

    Intf<ItcError> deleted;
    if (entity)
        e->Delete(archive, changeNote, deleted);
    else
        l->Delete(archive, changeNote, deleted);
    deleted = OrNoStatus(deleted, id);
    cpi::Log(deleted.get());
    if (cpi::IsError(deleted.get()))
        return deleted;

    // The listeners hear of the deletion first and of the released lock afterwards. From here on
    // the code works with the `id` parameter, since the object behind `e` or `l` has been deleted.
    Notify(thread, manager, [&](IpirnNotificationCommands* f) {
        return entity ? f->EntityDeleted(id) : f->LinkDeleted(id);
    });
    // The deletion does not depend on this step. If the unlock reports no success, the second
    // announcement is left out, and the result is still the status of the deletion.
    Intf<ItcError> released = entity ? session->UnlockEntity(id, ltExclusive) : session->UnlockLink(id, ltExclusive);
    if (cpi::IsSuccess(released.get())) {
        // Asked for after the unlock, so what is sent is the state that remains on the object and
        // not the one before.
        const TsnrLockState state =
            ToNotificationState(entity ? session->GetEntityLockState(id) : session->GetLinkLockState(id));
        Notify(thread, manager, [&](IpirnNotificationCommands* f) {
            return entity ? f->EntityUnlocked(id, state) : f->LinkUnlocked(id, state);
        });
    }
    return deleted;
}

} // namespace cpiObjects

// ---- The commands

namespace {

using cpiObjects::ForEachItem;
using cpiObjects::Notify;
using TCommand = TCustomIFFCPICommand;

// "LLST": every lock held in the server, entity locks first.
Intf<ItcIFF> ListLocks(TCommand& self, IhlvConnectionThread&, IglosSession*, ItcIFF*)
{
    Intf<ItcIFF> reply = CotcIFF::CreateInstance(pirnHeaders::IFF_CATLOCK);
    for (const TglosLock& lock : self.Manager()->GetAdministration()->ListLocks())
        reply->SetNextChunk(cpiRecords::LockRecord(lock).get());
    return reply;
}

// Locks or unlocks one object for the session and, when that worked, tells the listeners.
Intf<ItcIFF> ChangeLock(TCommand& self, IhlvConnectionThread& thread, IglosSession* session, bool entity, bool lock,
                        TglosLockType type, const std::string& id)
{
    // The lock change and its announcement in one hold of the object's gate.
    Intf<Rtl::IInterface> gate = self.Manager()->HoldObject(id);
    Intf<ItcError> status = entity ? (lock ? session->LockEntity(id, type) : session->UnlockEntity(id, type))
                                   : (lock ? session->LockLink(id, type) : session->UnlockLink(id, type));
    status = OrNoStatus(status, id);
    if (cpi::IsSuccess(status.get())) {
        // Read after the change and under the same gate, so that the state announced is the one
        // this change led to.
        const TsnrLockState state =
            ToNotificationState(entity ? session->GetEntityLockState(id) : session->GetLinkLockState(id));
        Notify(thread, self.Manager(), [&](IpirnNotificationCommands* f) {
            if (entity)
                return lock ? f->EntityLocked(id, state) : f->EntityUnlocked(id, state);
            return lock ? f->LinkLocked(id, state) : f->LinkUnlocked(id, state);
        });
    }
    // The status goes back to the client whether or not the change worked; only the announcement
    // depends on success.
    return cpi::LoggedReply(status.get());
}

// "FORMOLCK" / "FORMOULK": one lock type on an entity or link, named by a lock record.
template <bool Lock>
Intf<ItcIFF> LockObject(TCommand& self, IhlvConnectionThread& thread, IglosSession* session, ItcIFF* request)
{
    return ForEachItem(request, pirnHeaders::IFF_CATEMSG, [&](ItcIFF* item, std::string& id) {
        if (!HasHeader(item, IFF_LOCK))
            return cpi::Reply(cpi::UnexpectedChunk(item).get());
        TcpiLockDecoder record;
        record.Decode(item);
        // Set ahead of the checks, so that an exception further on is reported with the identifier
        // of its object.
        id = record.Identifier;
        auto refuse = [](const std::string& detail) { return cpi::LoggedReply(cpi::ProtocolError(detail).get()); };
        // The checks follow the order of the strings in the record, so the client is told of the
        // first part that is missing.
        if (!record.HasKind)
            return refuse("Object type not found.");
        if (!record.HasIdentifier)
            return refuse("Object ID not found.");
        if (!record.Complete)
            return refuse("lock state not found.");
        // Taking away the lowest set bit leaves nothing when just one type is set: 4 & 3 is 0 and
        // passes, 5 & 4 is 4 and is refused. An empty set needs its own test, because it would
        // give 0 as well.
        const std::uint32_t bits = record.LockTypes.Bits();
        if (bits == 0 || (bits & (bits - 1)) != 0)
            return refuse(std::string("A single lock type is required. ") +
                          (bits == 0 ? "An empty set is" : "Multiple elements are") + " not accepted.");
        // One bit is certain at this point, and the decoder sets no types but these three, so what
        // is neither advisory nor mutex must be exclusive.
        const TglosLockType type = record.LockTypes.Contains(ltAdvisory) ? ltAdvisory
                                   : record.LockTypes.Contains(ltMutex) ? ltMutex
                                                                        : ltExclusive;
        return ChangeLock(self, thread, session, record.Kind == otEntity, Lock, type, id);
    });
}

// "FORMELCK", "FORMEULK", "FORMLLCK", "FORMLULK": the exclusive lock on each object named by its identifier.
template <TxdmObjectType Kind, bool Lock>
Intf<ItcIFF> ExclusiveLock(TCommand& self, IhlvConnectionThread& thread, IglosSession* session, ItcIFF* request)
{
    // Kind and Lock are template arguments, so four commands share this body while each instance
    // keeps the plain signature that the command table takes.
    const bool entity = Kind == otEntity;
    return ForEachItem(request, pirnHeaders::IFF_CATEMSG, [&](ItcIFF* item, std::string& id) {
        Intf<ItcError> failure;
        if (!cpi::HeaderCheck(item, entity ? IFF_NTID : IFF_LNID, failure))
            return cpi::LoggedReply(failure.get());
        id = cpiRecords::ReadText(item);
        return ChangeLock(self, thread, session, entity, Lock, ltExclusive, id);
    });
}

// ---- Create and update, of entities and links alike

Intf<ItcError> Create(IhlvConnectionThread& thread, ItcGLOS* manager, const TcpiEntityDecoder& record,
                      Intf<IxdmEntity>& entity)
{
    // These overloads of Create and Record let the templates below reach the entity or the link
    // function through the type of their arguments. The commands pass no change note and `false`
    // for archiving.
    return cpiObjects::CreateEntity(thread, manager, record, nullptr, false, entity);
}
Intf<ItcError> Create(IhlvConnectionThread& thread, ItcGLOS* manager, const TcpiLinkDecoder& record,
                      Intf<IxdmLink>& link)
{
    return cpiObjects::CreateLink(thread, manager, record, nullptr, false, link);
}
Intf<ItcIFF> Record(ItcGLOS* manager, IxdmEntity* entity, TcpiRecordFields fields)
{
    return cpiRecords::EntityRecord(manager, entity, fields);
}
Intf<ItcIFF> Record(ItcGLOS* manager, IxdmLink* link, TcpiRecordFields fields)
{
    return cpiRecords::LinkRecord(manager, link, fields);
}

// Each record of Request, decoded (checked by name when Form is given); Handle answers one whose data is sound.
template <class TRecord>
Intf<ItcIFF> ForEachRecord(TCommand& self, ItcIFF* request, const char* container, const char* form,
                           const std::function<Intf<ItcIFF>(const TRecord&)>& handle)
{
    return ForEachItem(request, container, [&](ItcIFF* item, std::string& id) {
        if (form && !HasHeader(item, form))
            return cpi::Reply(cpi::UnexpectedChunk(item).get());
        TRecord record;
        record.Decode(item, self.Manager());
        id = record.Identifier;
        // A data record that came but did not decode is refused before the handler runs. The
        // cpiObjects steps take Valid false as no data, so without this test a damaged record
        // would create an object with no content instead of an error.
        if (record.Data.Present && !record.Data.Valid)
            return cpi::Reply(cpi::MalformedData().get());
        return handle(record);
    });
}

// "FORMENE1" / "FORMLNE1" answer each record with the new object's identifier and revision, "FORMENEW" /
// "FORMLNEW" with its identifier.
template <class TRecord, class TObject>
Intf<ItcIFF> CreateObject(TCommand& self, IhlvConnectionThread& thread, IglosSession*, ItcIFF* request)
{
    constexpr bool entity = std::is_same_v<TObject, IxdmEntity>;
    const bool wantsRecord = request->GetHeader() == (entity ? "FORMENE1" : "FORMLNE1");
    // Link records are taken whatever their name.
    return ForEachRecord<TRecord>(
        self, request, entity ? pirnHeaders::IFF_CATNTID : pirnHeaders::IFF_CATLNID, entity ? IFF_FORMNTT : nullptr,
        [&](const TRecord& record) {
            Intf<TObject> object;
            Intf<ItcError> status = Create(thread, self.Manager(), record, object);
            if (cpi::IsError(status.get()) || !object)
                return cpi::Reply(status.get());
            if (wantsRecord)
                return Record(self.Manager(), object.get(), TcpiRecordFields{rfIdentifier, rfRevision});
            return cpiRecords::TextChunk(entity ? IFF_NTID : IFF_LNID, object->UUID());
        });
}

// "FORMEUPD" / "FORMLUPD": each record answers with the object's new revision.
template <class TRecord, class TObject>
Intf<ItcIFF> UpdateObject(TCommand& self, IhlvConnectionThread& thread, IglosSession*, ItcIFF* request)
{
    constexpr bool entity = std::is_same_v<TObject, IxdmEntity>;
    return ForEachRecord<TRecord>(
        self, request, pirnHeaders::IFF_CATEMSG, entity ? IFF_FORMNTT : IFF_FORMLINK, [&](const TRecord& record) {
            Intf<TObject> object;
            // The qualified name is needed, because inside this function the plain one finds the
            // command template and not the shared step.
            Intf<ItcError> status = cpiObjects::UpdateObject(thread, self.Manager(), record, nullptr, false, object);
            if (!cpi::IsSuccess(status.get()) || !object)
                return cpi::Reply(status.get());
            // The object has been changed by now, so this is the revision that the client must
            // send with its next update.
            return cpiRecords::RevisionChunk(object->Revision());
        });
}

// ---- Read

// One entity read for a reply: the record with the chosen parts, or the failed read's record.
Intf<ItcIFF> ReadEntityRecord(ItcGLOS* manager, IglosSession* session, const std::string& id,
                              TcpiRecordFields fields)
{
    Intf<IxdmEntity> entity;
    Intf<ItcError> status;
    session->ReadEntity(entity, id, status);
    status = OrNoStatus(status, id);
    cpi::Log(status.get());
    // A status short of a failure does not stop the read: if the entity came with it, the client
    // gets the record, and the status is in the log only.
    if (cpi::IsFailure(status.get()) || !entity)
        return cpi::Reply(status.get());
    return cpiRecords::EntityRecord(manager, entity.get(), fields);
}

// The entity records of the "NTID" sub-chunks of Request, with the chosen parts.
Intf<ItcIFF> ReadEntities(ItcGLOS* manager, IglosSession* session, ItcIFF* request, TcpiRecordFields fields)
{
    // A wrong chunk or a failed read puts its error record among the entity records, so one
    // missing entity does not cost the client the others.
    return ForEachItem(request, pirnHeaders::IFF_CATNTT, [&](ItcIFF* item, std::string& id) {
        Intf<ItcError> failure;
        if (!cpi::HeaderCheck(item, IFF_NTID, failure))
            return cpi::LoggedReply(failure.get());
        id = cpiRecords::ReadText(item);
        return ReadEntityRecord(manager, session, id, fields);
    });
}

Intf<ItcIFF> ReadEntity(TCommand& self, IhlvConnectionThread&, IglosSession* session, ItcIFF* request)
{
    return ReadEntities(self.Manager(), session, request, cpiAllFields);
}

Intf<ItcIFF> ReadLink(TCommand& self, IhlvConnectionThread&, IglosSession* session, ItcIFF* request)
{
    return ForEachItem(request, pirnHeaders::IFF_CATLINK, [&](ItcIFF* item, std::string& id) {
        Intf<ItcError> failure;
        if (!cpi::HeaderCheck(item, IFF_LNID, failure))
            return cpi::LoggedReply(failure.get());
        id = cpiRecords::ReadText(item);
        Intf<IxdmLink> link;
        Intf<ItcError> status;
        session->ReadLink(link, id, status);
        status = OrNoStatus(status, id);
        cpi::Log(status.get());
        // Follows the rule of ReadEntityRecord: a failure or a nil link is answered with the
        // status, anything else with the link's record.
        if (cpi::IsFailure(status.get()) || !link)
            return cpi::Reply(status.get());
        return cpiRecords::LinkRecord(self.Manager(), link.get(), cpiAllFields);
    });
}

// The parts that a "PROPERD?" chunk names.
TcpiRecordFields FieldsOf(ItcIFF* prop)
{
    // The sub-chunks count by name and their content is not read. Unknown names are passed over,
    // repeated ones change nothing, and an empty list gives an empty set.
    TcpiRecordFields fields;
    prop->Rewind();
    while (Intf<ItcIFF> name = cpiRecords::Next(prop)) {
        const std::string header = name->GetHeader();
        if (header == IFF_NTID)
            fields.Include(rfIdentifier);
        else if (header == IFF_xREV)
            fields.Include(rfRevision);
        else if (header == IFF_ETYP)
            fields.Include(rfType);
        else if (header == IFF_DATA)
            fields.Include(rfData);
        else if (header == IFF_LOCK)
            fields.Include(rfLock);
    }
    return fields;
}

// "LISTERD?": "PROPERD?" chunks choose the parts of the records that the following "FORMERD?" reads answer.
Intf<ItcIFF> ReadComplexEntity(TCommand& self, IhlvConnectionThread&, IglosSession* session, ItcIFF* request)
{
    Intf<ItcIFF> reply = CotcIFF::CreateInstance(pirnHeaders::IFF_CATNTT);
    TcpiRecordFields fields;
    while (Intf<ItcIFF> part = cpiRecords::Next(request)) {
        // A property chunk replaces the whole set and stays in force for the reads behind it until
        // the next one comes. A read ahead of the first property chunk works with the default set
        // declared above the loop.
        if (HasHeader(part.get(), IFF_PROPERD)) {
            fields = FieldsOf(part.get());
            continue;
        }
        Intf<ItcError> failure;
        // A chunk that is neither of the two kinds ends the command: its error is the whole reply,
        // and the records gathered before it are not sent.
        if (!cpi::HeaderCheck(part.get(), IFF_FORMERD, failure))
            return cpi::LoggedReply(failure.get());
        Intf<ItcIFF> answers = ReadEntities(self.Manager(), session, part.get(), fields);
        // ReadEntities answers in a container of its own. Its parts are put into the one reply, so
        // the client gets a single flat list however many read chunks it sent.
        answers->Rewind();
        while (Intf<ItcIFF> answer = cpiRecords::Next(answers.get()))
            reply->SetNextChunk(answer.get());
    }
    return reply;
}

Intf<ItcIFF> ReadEntityExists(TCommand&, IhlvConnectionThread&, IglosSession* session, ItcIFF* request)
{
    return ForEachItem(request, pirnHeaders::IFF_CATEMSG, [&](ItcIFF* item, std::string& id) {
        Intf<ItcError> failure;
        if (!cpi::HeaderCheck(item, IFF_NTID, failure))
            return cpi::LoggedReply(failure.get());
        id = cpiRecords::ReadText(item);
        // Asks for presence alone and reads no entity. Both outcomes are sent as a status record
        // with the identifier, and the client tells them apart by the code.
        const bool present = session->IsEntityPresent(id);
        return cpi::LoggedReply(
            CohaldError::CreateInstance(present ? S_CPI_EntityExists : E_CPI_NoSuchEntity, "", id).get());
    });
}

// ---- Delete

template <TxdmObjectType Kind>
Intf<ItcIFF> DeleteObject(TCommand& self, IhlvConnectionThread& thread, IglosSession*, ItcIFF* request)
{
    const char* idName = Kind == otEntity ? IFF_NTID : IFF_LNID;
    return ForEachItem(request, pirnHeaders::IFF_CATEMSG, [&](ItcIFF* item, std::string& id) {
        Intf<ItcError> failure;
        if (!cpi::HeaderCheck(item, idName, failure))
            return cpi::LoggedReply(failure.get());
        id = cpiRecords::ReadText(item);
        // The shared step logs the statuses of its read and its deletion itself, which is why the
        // answer takes Reply here and not LoggedReply.
        return cpi::Reply(cpiObjects::DeleteObject(thread, self.Manager(), Kind, id, nullptr, false).get());
    });
}

// ---- Links of an entity: "NTID", then optionally "ELTS" with the letters of the selection (A, B, C, G, P).

// The status of a read (its own record when it gave none) is logged; the reply when it is no success, else nil.
Intf<ItcIFF> FailedReply(const Intf<ItcError>& status, const std::string& id)
{
    // Nil means that the caller may go on; a reply has to be returned at once. Success is required
    // here, which makes this stricter than the failure test in the single reads.
    Intf<ItcError> reported = OrNoStatus(status, id);
    cpi::Log(reported.get());
    return cpi::IsSuccess(reported.get()) ? nullptr : cpi::Reply(reported.get());
}

// The reply to a request for the links of an entity that does not exist.
Intf<ItcIFF> EntityNotFound(const std::string& id)
{
    return cpi::LoggedReply(CohaldError::CreateInstance(E_CPI_BadRange, "Entity not found.", id).get());
}

// The store's listing and counting of an entity's links look the entity up first and report a missing one
// with this record (the look-up logs it as the entity check does), so the command need not look it up again.
bool NamesMissingEntity(ItcError* status, const std::string& id)
{
    // Severity and identifier of the object are compared first and the code last. The comparison
    // with `id` keeps a record about some other object from being taken for the missing entity.
    if (!status || status->GetSeverity() != esError || status->GetID() != id)
        return false;
    const TxdmErrorRow& row = XDMErrorRow(E_XDP_BadEntityID);
    return status->GetIdentifier() == row.Identifier && status->GetFacility() == row.Facility;
}

using TEntityLinksAnswer = Intf<ItcIFF> (*)(TCommand& self, IglosSession* session, ItcIFF* entityChunk,
                                            const std::string& id, std::uint8_t selection);

// The listing and the counting command differ in the `Answer` step alone; the request is taken
// apart here for both. As a template argument, `Answer` needs no captured state, and the instance
// has the signature that the table takes.
template <TEntityLinksAnswer Answer>
Intf<ItcIFF> EntityLinks(TCommand& self, IhlvConnectionThread&, IglosSession* session, ItcIFF* request)
{
    Intf<ItcIFF> entityChunk = cpiRecords::Next(request);
    Intf<ItcError> failure;
    if (!cpi::HeaderCheck(entityChunk.get(), IFF_NTID, failure))
        return cpi::LoggedReply(failure.get());
    const std::string id = cpiRecords::ReadText(entityChunk.get());
    // Without a selection chunk this stays 0 and is passed on as 0; what that selects is up to the
    // session's call.
    std::uint8_t selection = 0;
    if (Intf<ItcIFF> selectionChunk = cpiRecords::Next(request)) {
        if (!cpi::HeaderCheck(selectionChunk.get(), IFF_ELTS, failure)) {
            // A missing entity is the answer before a malformed selection.
            if (!session->IsEntityPresent(id))
                return EntityNotFound(id);
            return cpi::LoggedReply(failure.get());
        }
        const std::string letters = cpiRecords::ReadText(selectionChunk.get());
        // The place of a letter in this string is its bit number: A is 1, B 2, C 4, G 8 and P 16,
        // so "AG" and "GA" both give 9. Unknown letters are ignored. Do not reorder the string,
        // since the session's calls take the resulting bits.
        const char* names = "ABCGP";
        for (int bit = 0; bit < 5; ++bit)
            if (letters.find(names[bit]) != std::string::npos)
                selection |= static_cast<std::uint8_t>(1u << bit);
    }
    // The answer's store step looks the entity up itself; a missing one is answered as "Entity not found.".
    return Answer(self, session, entityChunk.get(), id, selection);
}

Intf<ItcIFF> ListEntityLinks(TCommand& self, IglosSession* session, ItcIFF* entityChunk, const std::string& id,
                             std::uint8_t selection)
{
    TxdmLinkArray links;
    Intf<ItcError> status;
    session->ReadEntityLinks(links, id, status, selection);
    // Tested ahead of the general failure, because a missing entity has a fixed reply of its own
    // and the store's record would otherwise go out in its place.
    if (NamesMissingEntity(status.get(), id))
        return EntityNotFound(id);
    if (Intf<ItcIFF> failed = FailedReply(status, id))
        return failed;
    std::vector<Intf<ItcIFF>> records;
    records.reserve(links.size());
    // Adds up the sizes of the parts, so that the reply's memory can be reserved in one step. An
    // entity chunk of 44 bytes and two records of 200 each ask for 444.
    std::int64_t size = entityChunk ? entityChunk->GetChunkSize() : 0;
    for (const Intf<IxdmLink>& link : links)
        if (link) {
            records.push_back(cpiRecords::LinkRecord(self.Manager(), link.get(), cpiAllFields));
            size += records.back()->GetChunkSize();
        }
    // The records hold their own bytes by now, so the links can be let go before the reply takes
    // its memory.
    links.clear();
    Intf<ItcIFF> reply = CotcIFF::CreateInstance(IFF_LISTLINK);
    pirnUtil::ReserveChunk(reply.get(), size);
    // The client's own NTID chunk goes back as the first part, so the list names the entity that
    // it belongs to; the link records follow it.
    reply->SetNextChunk(entityChunk);
    for (const Intf<ItcIFF>& record : records)
        reply->SetNextChunk(record.get());
    return reply;
}

Intf<ItcIFF> CountEntityLinks(TCommand&, IglosSession* session, ItcIFF*, const std::string& id,
                              std::uint8_t selection)
{
    std::int32_t count = 0;
    Intf<ItcError> status;
    session->CountEntityLinks(count, id, status, selection);
    // The same order of tests as in ListEntityLinks, so both commands answer a missing entity
    // alike. The count is written only after both tests have passed.
    if (NamesMissingEntity(status.get(), id))
        return EntityNotFound(id);
    if (Intf<ItcIFF> failed = FailedReply(status, id))
        return failed;
    Intf<ItcIFF> reply = CotcIFF::CreateInstance(IFF_CNT);
    reply->SetNextLong(count);
    return reply;
}

} // namespace

void RegisterEntityCommands(TcpiCommandTable& table, ItcGLOS* manager)
{
    // Each pair of create names shares one handler, and both of its entries are given the whole
    // pair. CreateObject tells the two apart by the request's header.
    const std::vector<std::string> createEntity{"FORMENE1", "FORMENEW"}, createLink{"FORMLNE1", "FORMLNEW"};
    // The template arguments fix the kind of object and the direction of a lock change, so one
    // handler body can stand behind several names. A new command needs a handler with the same
    // four parameters as ListLocks and an entry in this list.
    AddCommands(table, manager, {
        SessionCommand("LLST", "TiccListLocks", ListLocks),
        SessionCommand("FORMOLCK", "TiccLockObject", LockObject<true>),
        SessionCommand("FORMOULK", "TiccUnlockObject", LockObject<false>),
        SessionCommand("FORMENE1", "TiccCreateEntity", CreateObject<TcpiEntityDecoder, IxdmEntity>, createEntity),
        SessionCommand("FORMENEW", "TiccCreateEntity", CreateObject<TcpiEntityDecoder, IxdmEntity>, createEntity),
        SessionCommand("FORMEDEL", "TiccDeleteEntity", DeleteObject<otEntity>),
        SessionCommand("FORMNTT?", "TiccReadEntityExists", ReadEntityExists),
        SessionCommand("FORMELCK", "TiccLockEntity", ExclusiveLock<otEntity, true>),
        SessionCommand("FORMEULK", "TiccUnlockEntity", ExclusiveLock<otEntity, false>),
        SessionCommand(IFF_FORMERD, "TiccReadEntity", ReadEntity),
        SessionCommand("LISTERD?", "TiccReadComplexEntity", ReadComplexEntity),
        SessionCommand("FORMEUPD", "TiccUpdateEntity", UpdateObject<TcpiEntityDecoder, IxdmEntity>),
        SessionCommand("FORMLNE1", "TiccCreateLink", CreateObject<TcpiLinkDecoder, IxdmLink>, createLink),
        SessionCommand("FORMLNEW", "TiccCreateLink", CreateObject<TcpiLinkDecoder, IxdmLink>, createLink),
        SessionCommand("FORMLDEL", "TiccDeleteLink", DeleteObject<otLink>),
        SessionCommand("FORMELNK", "TiccReadEntityLink", EntityLinks<ListEntityLinks>),
        SessionCommand("FORMELCN", "TiccReadEntityLinkCount", EntityLinks<CountEntityLinks>),
        SessionCommand("FORMLRD?", "TiccReadLink", ReadLink),
        SessionCommand("FORMLLCK", "TiccLockLink", ExclusiveLock<otLink, true>),
        SessionCommand("FORMLULK", "TiccUnlockLink", ExclusiveLock<otLink, false>),
        SessionCommand("FORMLUPD", "TiccUpdateLink", UpdateObject<TcpiLinkDecoder, IxdmLink>),
    });
}

} // namespace Vantor4
