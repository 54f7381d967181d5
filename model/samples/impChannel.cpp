/*
 * Models fluorescence channels, the detection formats built from them, a list of formats with its
 * default, and a ratio between two channels of a format. A format keeps its default channel and
 * denominator, and a ratio its two sides, both as a reference and as an index, and the Sync and
 * Derive methods rebuild one from the other. Setters store a value and then call Modified; the
 * DoModified overrides and the ratio's OnFormatModified react to such reports and repair
 * references, indexes and default names. A format's indexes count its whole list, while a ratio's
 * count active channels alone. When loading or assigning, the items have to be in place before the
 * indexes or names that point at them are resolved.
 */
#include "model/samples/impChannel.h"

#include "model/intDUDuvModelSvc.h"
#include "foundation/base/objects/QblExceptions.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace BaseModel {

using BaseRuntime::IIntfPersistent;
using BaseRuntime::IQblStreamReader;
using BaseRuntime::IQblStreamWriter;
using BaseRuntime::NelkoES_Warning;
using BaseRuntime::NelkoFmt;
using Rtl::Intf;

namespace {

// Set while a template's object is read.
constexpr BaseRuntime::TQblStreamOptions TemplateReadingOption = 16;

// The whole text as a decimal integer, 0 when it is not one.
std::uint32_t WavelengthOf(const std::string& text) {
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars accepts a leading minus but no plus, so the plus is skipped by hand. A lone
    // plus leaves nothing to parse and gives 0.
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    // The number has to use up the text: "470" gives 470, while "470 " or "470nm" stops short of
    // last and gives 0.
    if (ec != std::errc() || end != last || first == last) return 0;
    // Parsing in 64 bits lets a value outside the int32 range be refused rather than wrapped. A
    // negative one that fits is kept as its unsigned pattern, -1 as 4294967295, and
    // GetWaveLengthsDescription casts it back to -1.
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    // Text made of blanks alone leaves here with an empty result; without this, npos would go to
    // substr as the start and throw std::out_of_range.
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Compares the objects behind two interface references, since pointers to different interfaces of
// one object need not be equal. Null on either side gives false, also when both are null, so an
// unset default channel or denominator matches no target.
bool SameObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    if (!a || !b) return false;
    Intf<BaseRuntime::IVodRoot> x = Rtl::Supports<BaseRuntime::IVodRoot>(a);
    Intf<BaseRuntime::IVodRoot> y = Rtl::Supports<BaseRuntime::IVodRoot>(b);
    return x && y && x->GetObject() == y->GetObject();
}

Intf<IEMExpModelService> Model() { return intDUDuvModelSvc::ExpModel(); }

TWavelengthArray ReadWavelengths(IQblStreamReader* reader, const std::string& name, const TWavelengthArray& current) {
    // The reader works on integer arrays, so the present wavelengths are converted to serve as its
    // default and the result is converted back.
    BaseRuntime::TIntegerDynArray defaults(current.begin(), current.end());
    BaseRuntime::TIntegerDynArray read = reader->ReadIntegerArray(name, defaults);
    return TWavelengthArray(read.begin(), read.end());
}

} // namespace

// ---- The older channel table

TLegacyChannelEntry LegacyChannelEntry(TEMChRatioElementLegacy element, std::int32_t channelCount) {
    if (element == creOne) return {"None", 0};
    // Three layouts share the function: fewer than 3 channels, exactly 3, and more. Element creF2
    // is therefore 640 in a layout of 3, 560 in one of 6, and in one of 2 it ends at the last line
    // as "F2" with emission 2.
    const int column = channelCount < 3 ? 0 : channelCount == 3 ? 1 : 2;
    if (element == creBackF1) {
        static const TLegacyChannelEntry back[3] = {{"Back F1", 1}, {"Back 530", 530}, {"Back 530", 530}};
        return back[column];
    }
    const int n = static_cast<int>(element); // creF1 .. creF12 are 1 .. 12
    if (n < 1 || n > 12) throw Rtl::ERangeError("Range check error");
    static const TLegacyChannelEntry three[3] = {{"530", 530}, {"640", 640}, {"705", 705}};
    static const TLegacyChannelEntry more[6] = {{"530", 530}, {"560", 560}, {"610", 610},
                                                {"640", 640}, {"670", 670}, {"705", 705}};
    // Elements past the end of a column fall through to the generic entry: element 4 in a layout
    // of 3 becomes "F4" with emission 4, element 7 in a larger one "F7" with emission 7.
    if (column == 1 && n <= 3) return three[n - 1];
    if (column == 2 && n <= 6) return more[n - 1];
    return {"F" + std::to_string(n), static_cast<std::uint32_t>(n)};
}

// ---- TChannel

const Rtl::TPropertyTable& TChannel::PublishedProperties() {
    // Built once, on first use, and shared by the instances, because each accessor gets its object
    // as an argument. Writes go through the setters, so a change made by property name is compared
    // and reported like a direct call.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TChannel>()
            .Property("Active", [](TChannel& c) { return c.GetActive(); }, [](TChannel& c, bool v) { c.SetActive(v); })
            .ReadOnly("Description", [](TChannel& c) { return c.GetDescription(); })
            .Property("EmissionWL", [](TChannel& c) { return c.GetEmissionWL(); },
                      [](TChannel& c, std::uint32_t v) { c.SetEmissionWL(v); })
            .Property("ExcitationWL", [](TChannel& c) { return c.GetExcitationWL(); },
                      [](TChannel& c, std::uint32_t v) { c.SetExcitationWL(v); })
            .Property("WaveLengthsDescription", [](TChannel& c) { return c.GetWaveLengthsDescription(); },
                      [](TChannel& c, const std::string& v) { c.SetWaveLengthsDescription(v); })
            .Build();
    return table;
}

std::string TChannel::GetWaveLengthsDescription() {
    // Excitation comes first and emission second, so 470 and 530 give "470-530". The text searches
    // in TChannelList compare with exactly this form, and SetWaveLengthsDescription reads it back.
    return std::to_string(static_cast<std::int32_t>(FExcitationWL)) + "-" +
           std::to_string(static_cast<std::int32_t>(FEmissionWL));
}

void TChannel::SetActive(bool value) {
    // An equal value returns early, so it sends no report. The field is stored before Modified is
    // called because the handlers read the new state: a format counts its active channels when it
    // hears of "Active". That property name is compared as text in the handlers and has to stay
    // the same there.
    if (value == FActive) return;
    FActive = value;
    Modified(AsEMRoot(), "Active", mtUpdate);
}

void TChannel::SetEmissionWL(std::uint32_t value) {
    if (value == FEmissionWL) return;
    FEmissionWL = value;
    Modified(AsEMRoot(), "EmissionWL", mtUpdate);
}

void TChannel::SetExcitationWL(std::uint32_t value) {
    if (value == FExcitationWL) return;
    FExcitationWL = value;
    Modified(AsEMRoot(), "ExcitationWL", mtUpdate);
}

void TChannel::SetWaveLengthsDescription(const std::string& text) {
    // The first dash divides excitation from emission: "470-530" sets 470 and 530, and text
    // without a dash sets both to 0. Each side goes through its own setter, so one call can send
    // two reports, and at the first of them the channel still has its old emission.
    const auto dash = text.find('-');
    if (dash == std::string::npos) {
        SetExcitationWL(0);
        SetEmissionWL(0);
        return;
    }
    SetExcitationWL(WavelengthOf(text.substr(0, dash)));
    SetEmissionWL(WavelengthOf(text.substr(dash + 1)));
}

void TChannel::DoClear(bool notify, bool deep) {
    TEMNamedObject::DoClear(notify, deep);
    // The fields are written directly, so no report is sent for each of them. A cleared channel
    // counts as active.
    FActive = true;
    FEmissionWL = 0;
    FExcitationWL = 0;
}

void TChannel::Assign(Rtl::TPersistent* source) {
    TEMNamedObject::Assign(source);
    // A source that is null or of another class gives null here, and then just the base part is
    // assigned.
    if (auto* src = dynamic_cast<TChannel*>(source)) {
        FActive = src->FActive;
        FEmissionWL = src->FEmissionWL;
        FExcitationWL = src->FExcitationWL;
    }
}

bool TChannel::Equals(IIntfPersistent* other) {
    // Both wavelengths decide; name and active flag are left out. TChannelList::Equals compares
    // its items through this, so lists can be equal although different channels are active.
    Intf<IChannel> c = other ? Rtl::Supports<IChannel>(other) : nullptr;
    return c && c->GetEmissionWL() == FEmissionWL && c->GetExcitationWL() == FExcitationWL;
}

bool TChannel::EquivalentTo(IIntfPersistent* other) { return Equals(other); }

void TChannel::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    writer->WriteBoolean(FActive, "Active");
    // Wavelengths are stored as signed 32 bit integers. The casts here and in LoadFromStream undo
    // each other, so values above INT32_MAX survive the round trip.
    writer->WriteInteger(static_cast<std::int32_t>(FEmissionWL), "EmissionWL");
    writer->WriteInteger(static_cast<std::int32_t>(FExcitationWL), "ExcitationWL");
}

void TChannel::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    // The present value of each field is handed over as the default of its read. The fields are
    // set without the setters, so loading sends no report per property.
    FActive = reader->ReadBoolean("Active", FActive);
    FEmissionWL = static_cast<std::uint32_t>(reader->ReadInteger("EmissionWL", static_cast<std::int32_t>(FEmissionWL)));
    FExcitationWL =
        static_cast<std::uint32_t>(reader->ReadInteger("ExcitationWL", static_cast<std::int32_t>(FExcitationWL)));
}

// ---- TChannelList

const Rtl::TPropertyTable& TChannelList::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TChannelList>()
            .Property("ActiveChannelsAsString", [](TChannelList& l) { return l.GetActiveChannelsAsString(); },
                      [](TChannelList& l, const std::string& v) { l.SetActiveChannelsAsString(v); })
            .ReadOnly("ActiveCount", [](TChannelList& l) { return l.GetActiveCount(); })
            .Build();
    return table;
}

Intf<IChannel> TChannelList::GetChannelItems(std::int32_t index) {
    Intf<IEMRoot> item = GetItems(index);
    // Null stands for an empty slot as well as for an item that is no channel, which is why the
    // loops below test the result before they use it.
    return item ? Rtl::Supports<IChannel>(item) : nullptr;
}

void TChannelList::SetChannelItems(std::int32_t index, IChannel* channel) {
    // The temporary references live until the end of the full expression, so the raw pointer from
    // get() stays valid while SetItems runs.
    SetItems(index, channel ? Rtl::As<IEMRoot>(Intf<IChannel>(channel)).get() : nullptr);
}

std::int32_t TChannelList::IndexOfChannel(IChannel* channel) {
    if (!channel) return -1;
    // Counts the whole list, inactive channels included, whereas ActiveIndexOf counts active ones
    // alone. With the first of three channels inactive, the third has index 2 here and 1 there.
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (SameObject(GetChannelItems(i).get(), channel)) return i;
    return -1;
}

std::int32_t TChannelList::GetActiveCount() {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IChannel> c = GetChannelItems(i); c && c->GetActive()) ++n;
    return n;
}

Intf<IChannel> TChannelList::GetActiveItems(std::int32_t index) {
    // The condition reaches ++n for active channels alone, so n numbers them from 0. A negative
    // index matches nothing and ends in the exception, as does one at or past the active count.
    std::int32_t n = -1;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IChannel> c = GetChannelItems(i);
        if (c && c->GetActive() && ++n == index) return c;
    }
    throw EEMException(NelkoFmt, "List index out of bounds (%d)", {index}, 1080, NelkoES_Warning);
}

std::int32_t TChannelList::ActiveIndexOf(IChannel* channel) {
    // Inactive channels are skipped before the comparison, so the result for one is -1 even when
    // it is in the list. The ratio's Derive methods rely on this to let go of a channel that was
    // switched off.
    std::int32_t n = -1;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IChannel> c = GetChannelItems(i);
        if (!c || !c->GetActive()) continue;
        ++n;
        if (SameObject(c.get(), channel)) return n;
    }
    return -1;
}

std::int32_t TChannelList::ActiveIndexOfFilter(std::uint32_t emissionWL, std::uint32_t excitationWL) {
    // Both wavelengths have to match, and the first active match wins when channels repeat. The
    // parameters take emission first, the reverse of the order in the description text.
    std::int32_t n = -1;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IChannel> c = GetChannelItems(i);
        if (!c || !c->GetActive()) continue;
        ++n;
        if (c->GetEmissionWL() == emissionWL && c->GetExcitationWL() == excitationWL) return n;
    }
    return -1;
}

std::int32_t TChannelList::ActiveIndexOfFilter(const std::string& text) {
    std::int32_t n = -1;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IChannel> c = GetChannelItems(i);
        if (!c || !c->GetActive()) continue;
        ++n;
        // A plain text comparison: "470-530" finds its channel, "470 - 530" does not.
        if (c->GetWaveLengthsDescription() == text) return n;
    }
    return -1;
}

std::int32_t TChannelList::IndexOfFilter(std::uint32_t emissionWL, std::uint32_t excitationWL) {
    // Inactive channels match too and the result counts the whole list, so it must not be used
    // where a result of ActiveIndexOfFilter is expected.
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IChannel> c = GetChannelItems(i);
            c && c->GetEmissionWL() == emissionWL && c->GetExcitationWL() == excitationWL)
            return i;
    return -1;
}

std::int32_t TChannelList::IndexOfFilter(const std::string& text) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IChannel> c = GetChannelItems(i); c && c->GetWaveLengthsDescription() == text) return i;
    return -1;
}

void TChannelList::AddActiveNames(Rtl::TStrings* strings) {
    // The names are appended in list order to whatever strings already holds, so into an empty
    // list the name at position n belongs to GetActiveItems(n).
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IChannel> c = GetChannelItems(i); c && c->GetActive())
            strings->Add(Rtl::As<IEMNamedObject>(c)->GetName());
}

Intf<IChannel> TChannelList::AddNewChannel(const std::string& name) {
    // Name and defaults are set before Add, so the insert report finds them in place. Wavelengths
    // are left to the caller, whose setters then act on a channel that is already in the list.
    Intf<IEMRoot> obj = Model()->CreateObject(GetChannelClass(), AsEMRoot(), std::string());
    Intf<IChannel> channel = Rtl::As<IChannel>(obj);
    Rtl::As<IEMNamedObject>(obj)->SetName(name);
    obj->ApplyDefault();
    Add(obj.get(), true);
    return channel;
}

Intf<IChannel> TChannelList::AddLegacyChannel(TEMChRatioElementLegacy element, std::int32_t channelCount) {
    // The entry supplies name and emission, while excitation is 470 throughout. With 3 channels
    // creF2 becomes a channel named "640" whose description is "470-640".
    const TLegacyChannelEntry entry = LegacyChannelEntry(element, channelCount);
    Intf<IChannel> channel = AddNewChannel(entry.Name);
    channel->SetEmissionWL(entry.EmissionWL);
    channel->SetExcitationWL(470);
    channel->SetActive(true);
    return channel;
}

Intf<IChannel> TChannelList::AddLegacyChannel(std::int32_t element, std::int32_t channelCount) {
    // The number is checked before the cast, so one outside the enumeration is refused instead of
    // becoming an enumerator that does not exist.
    if (element < creOne || element > creBackF1) throw Rtl::ERangeError("Range check error");
    return AddLegacyChannel(static_cast<TEMChRatioElementLegacy>(element), channelCount);
}

Intf<IChannel> TChannelList::GetLegacyChannel(TEMChRatioElementLegacy element, std::int32_t channelCount) {
    if (element == creOne || element == creBackF1) return nullptr;
    // The search goes by emission alone; excitation, name and active flag play no part.
    // channelCount has to be the one the channels were made with: for creF2 a count of 3 looks for
    // 640 and a count of 6 for 560.
    const std::uint32_t wl = LegacyChannelEntry(element, channelCount).EmissionWL;
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IChannel> c = GetChannelItems(i); c && c->GetEmissionWL() == wl) return c;
    return nullptr;
}

bool TChannelList::IsSubset(IChannelList* other) {
    // The question is whether the active channels of other are found, by wavelengths, among the
    // active ones here. With 470-530 and 470-640 active here and 470-640 alone in other the answer
    // is true, and with the roles exchanged false. A null other, or one with nothing active,
    // counts as contained.
    if (!other) return true;
    Intf<IEMList> list = Rtl::Supports<IEMList>(Intf<IChannelList>(other));
    const std::int32_t n = list ? list->GetCount() : 0;
    for (std::int32_t i = 0; i < n; ++i) {
        Intf<IChannel> c = other->GetChannelItems(i);
        if (!c || !c->GetActive()) continue;
        if (ActiveIndexOfFilter(c->GetEmissionWL(), c->GetExcitationWL()) < 0) return false;
    }
    return true;
}

std::string TChannelList::GetActiveChannelsAsString() {
    std::string inner;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IChannel> c = GetChannelItems(i);
        if (!c || !c->GetActive()) continue;
        // A description holds at least its dash, so an empty inner means that nothing was added
        // yet and no comma is due. Two active channels give "[470-530,470-640]" and none gives
        // "[]".
        inner = inner.empty() ? c->GetWaveLengthsDescription() : inner + "," + c->GetWaveLengthsDescription();
    }
    return "[" + inner + "]";
}

std::string TChannelList::FilteredChannelsAsString(const std::vector<bool>& flags) {
    // flags needs one entry per active channel, in list order. Another length gives an empty
    // string, which differs from the "[]" returned when no flag is set.
    if (static_cast<std::int32_t>(flags.size()) != GetActiveCount()) return {};
    std::string inner;
    std::size_t k = 0;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IChannel> c = GetChannelItems(i);
        if (!c || !c->GetActive()) continue;
        // k moves on for each active channel, chosen or not, and the size check above keeps it in
        // range. With two active channels, flags of false and true write the second one alone.
        if (flags[k++])
            inner = inner.empty() ? c->GetWaveLengthsDescription() : inner + "," + c->GetWaveLengthsDescription();
    }
    return "[" + inner + "]";
}

void TChannelList::ClearChannels() {
    // The qualified call runs the TEMList version and no override, so a TDetectionFormat keeps its
    // name, active flag and available wavelengths. The clear report sent next is the one on which
    // a format drops its default and denominator and a ratio its two sides.
    TEMList::DoClear(true, false);
    Modified(AsEMRoot(), std::string(), mtClear);
}

void TChannelList::SetActiveChannelsAsString(const std::string& text) {
    // Text equal to the present state keeps the channel objects and so the references to them.
    // Other text discards the whole list first, inactive channels included, and text without the
    // brackets then leaves it empty.
    if (text == GetActiveChannelsAsString()) return;
    ClearChannels();
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return;
    const std::string inner = text.substr(1, text.size() - 2);
    std::size_t start = 0;
    // start may equal the size, as for "[]" or after a trailing comma; substr then gives an empty
    // part, which is skipped. "[470-530, 470-640]" gives "470-530" and, once trimmed, "470-640",
    // and each part serves both as the name and as the wavelengths of its channel.
    while (start <= inner.size()) {
        const std::size_t comma = inner.find(',', start);
        const std::string part = Trimmed(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!part.empty()) AddNewChannel(part)->SetWaveLengthsDescription(part);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

void TChannelList::Assign(Rtl::TPersistent* source) {
    auto* src = dynamic_cast<TChannelList*>(source);
    if (!src) {
        TEMList::Assign(source);
        return;
    }
    // Calls TEMRoot directly and passes over TEMList::Assign, because the items are rebuilt one by
    // one below.
    TEMRoot::Assign(source);
    ClearChannels();
    for (std::int32_t i = 0; i < src->GetCount(); ++i) {
        Intf<IEMRoot> from = src->GetItems(i);
        // The copy gets the class of its source item, so a derived channel stays derived. An empty
        // source slot becomes a new object of GetChannelClass, which keeps count and positions
        // equal; TDetectionFormat::Assign depends on that when it copies indexes.
        Intf<IEMRoot> obj = Model()->CreateObject(from ? &from->GetObject()->ClassType() : GetChannelClass(),
                                                  AsEMRoot(), std::string());
        if (from) obj->AssignIntf(from.get());
        Add(obj.get(), true);
    }
}

bool TChannelList::Equals(IIntfPersistent* other) {
    Intf<IChannelList> list = other ? Rtl::Supports<IChannelList>(other) : nullptr;
    Intf<IEMList> items = other ? Rtl::Supports<IEMList>(other) : nullptr;
    if (!list || !items || items->GetCount() != GetCount()) return false;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IIntfPersistent> a = Rtl::Supports<IIntfPersistent>(GetItems(i));
        Intf<IIntfPersistent> b = Rtl::Supports<IIntfPersistent>(items->GetItems(i));
        // Items are compared position by position, so the same channels in another order are not
        // equal. Two empty slots match each other, but an empty slot does not match an item.
        if (!a || !b) {
            if (a.get() != b.get()) return false;
            continue;
        }
        if (!a->Equals(b.get())) return false;
    }
    return true;
}

// ---- TDetectionFormat

const Rtl::TPropertyTable& TDetectionFormat::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TDetectionFormat>()
            .Property("Active", [](TDetectionFormat& f) { return f.GetActive(); },
                      [](TDetectionFormat& f, bool v) { f.SetActive(v); })
            .Property("ActiveDefaultChannelIndex", [](TDetectionFormat& f) { return f.GetActiveDefaultChannelIndex(); },
                      [](TDetectionFormat& f, std::int32_t v) { f.SetActiveDefaultChannelIndex(v); })
            .Property("ActiveDenominatorIndex", [](TDetectionFormat& f) { return f.GetActiveDenominatorIndex(); },
                      [](TDetectionFormat& f, std::int32_t v) { f.SetActiveDenominatorIndex(v); })
            .Property("DefaultChannelIndex", [](TDetectionFormat& f) { return f.GetDefaultChannelIndex(); },
                      [](TDetectionFormat& f, std::int32_t v) { f.SetDefaultChannelIndex(v); })
            .Property("DenominatorIndex", [](TDetectionFormat& f) { return f.GetDenominatorIndex(); },
                      [](TDetectionFormat& f, std::int32_t v) { f.SetDenominatorIndex(v); })
            .Property("Name", [](TDetectionFormat& f) { return f.GetName(); },
                      [](TDetectionFormat& f, const std::string& v) { f.SetName(v); })
            .Property("ReadOnly", [](TDetectionFormat& f) { return f.GetReadOnly(); },
                      [](TDetectionFormat& f, bool v) { f.SetReadOnly(v); })
            .Build();
    return table;
}

void TDetectionFormat::AssignAvailableWavelengths(const TWavelengthArray& excitation, const TWavelengthArray& emission) {
    FExcitationWLAvail = excitation;
    FEmissionWLAvail = emission;
}

bool TDetectionFormat::FiltersCompatible(const TWavelengthArray& excitation, const TWavelengthArray& emission) {
    // The arrays are compared in order and with their repeats: 530, 640 against 640, 530 is not
    // compatible.
    return excitation == FExcitationWLAvail && emission == FEmissionWLAvail;
}

std::int32_t TDetectionFormat::ActivePositionOf(IChannel* channel) {
    if (!channel) return -1;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IChannel> c = GetChannelItems(i);
        if (!c || !c->GetActive()) continue;
        ++n;
        if (SameObject(c.get(), channel)) return n - 1;
    }
    return n - 1;
}

void TDetectionFormat::SyncDefaultChannel() {
    // The index leads here and the reference follows. This suits a moment when the index was just
    // set; after items have moved the old index may point at another channel, and
    // SyncDefaultChannelIndex is the one to call. An index outside the list ends as -1 with no
    // reference.
    if (FDefaultChannelIndex >= 0 && FDefaultChannelIndex < GetCount()) {
        FDefaultChannel = GetChannelItems(FDefaultChannelIndex);
    } else {
        FDefaultChannel = nullptr;
        FDefaultChannelIndex = -1;
    }
}

void TDetectionFormat::SyncDenominator() {
    if (FDenominatorIndex >= 0 && FDenominatorIndex < GetCount()) {
        FDenominator = GetChannelItems(FDenominatorIndex);
    } else {
        FDenominator = nullptr;
        FDenominatorIndex = -1;
    }
}

void TDetectionFormat::SyncDefaultChannelIndex() {
    // The reference leads here. After an insert at the front the same channel is found one place
    // further on, so index 1 becomes 2. A channel that is no longer in the list clears the
    // reference as well as the index.
    if (FDefaultChannel) {
        FDefaultChannelIndex = IndexOfChannel(FDefaultChannel.get());
        if (FDefaultChannelIndex == -1) FDefaultChannel = nullptr;
    } else {
        FDefaultChannelIndex = -1;
    }
}

void TDetectionFormat::SyncDenominatorIndex() {
    if (FDenominator) {
        FDenominatorIndex = IndexOfChannel(FDenominator.get());
        if (FDenominatorIndex == -1) FDenominator = nullptr;
    } else {
        FDenominatorIndex = -1;
    }
}

void TDetectionFormat::SetDefaultChannelIndex(std::int32_t index) {
    if (index == FDefaultChannelIndex) return;
    // The range runs from -1 for none to GetCount() - 1, so an empty list accepts -1 alone. The
    // check comes before the store, which leaves the old pair in place when an index is refused.
    // An inactive channel is a valid choice here.
    if (index < -1 || index > GetCount() - 1)
        throw EEMException(NelkoFmt, "Internal error: invalid channel index (%d)!", {index}, 1081, NelkoES_Warning);
    FDefaultChannelIndex = index;
    SyncDefaultChannel();
    Modified(AsEMRoot(), "DefChannelNdx", mtUpdate);
}

void TDetectionFormat::SetDenominatorIndex(std::int32_t index) {
    if (index == FDenominatorIndex) return;
    if (index < -1 || index > GetCount() - 1)
        throw EEMException(NelkoFmt, "Internal error: invalid denominator channel index (%d)!", {index}, 1082,
                           NelkoES_Warning);
    FDenominatorIndex = index;
    SyncDenominator();
    Modified(AsEMRoot(), "DenominatorNdx", mtUpdate);
}

void TDetectionFormat::SetActiveDefaultChannelIndex(std::int32_t index) {
    // Takes a position among the active channels: with the middle one of three inactive, 1 means
    // the third, whose list index is 2. None has to be handled apart because GetActiveItems throws
    // on -1, as it does on a position past the active count.
    if (index == -1) {
        SetDefaultChannelIndex(-1);
        return;
    }
    SetDefaultChannel(GetActiveItems(index).get());
}

void TDetectionFormat::SetActiveDenominatorIndex(std::int32_t index) {
    if (index == -1) {
        SetDenominatorIndex(-1);
        return;
    }
    SetDenominator(GetActiveItems(index).get());
}

void TDetectionFormat::SetActive(bool value) {
    if (value == FActive) return;
    FActive = value;
    Modified(AsEMRoot(), "Active", mtUpdate);
}

void TDetectionFormat::SetName(const std::string& value) {
    if (value == FName) return;
    FName = value;
    Modified(AsEMRoot(), "name", mtUpdate);
}

void TDetectionFormat::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    Modified(AsEMRoot(), "ReadOnly", mtUpdate);
}

void TDetectionFormat::DoClear(bool notify, bool deep) {
    TChannelList::DoClear(notify, deep);
    // The fields are reset after the base call, so whatever a report changed on the way is
    // overwritten.
    FActive = true;
    FDefaultChannel = nullptr;
    FDenominator = nullptr;
    FDefaultChannelIndex = -1;
    FDenominatorIndex = -1;
    FEmissionWLAvail.clear();
    FExcitationWLAvail.clear();
    FName.clear();
}

void TDetectionFormat::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TChannelList::DoModified(target, propertyName, type);
    // Only the format's own changes and its channels' count here.
    const bool aChannel = target && Rtl::Supports<IChannel>(target);
    if ((type == mtInsert || type == mtDeleted) && !aChannel) return;
    if (type == mtClear && !SameObject(target, AsEMRoot())) return;
    switch (type) {
    case mtInsert:
        // The first channel of a format without a default becomes the default. In other cases the
        // references stay and their indexes are looked up again, since an insert in front of them
        // shifts their positions.
        if (GetCount() == 1 && FDefaultChannelIndex == -1) {
            SetDefaultChannelIndex(0);
        } else {
            SyncDefaultChannelIndex();
            SyncDenominatorIndex();
        }
        break;
    case mtUpdate: {
        if (propertyName != "Active") break;
        Intf<IChannel> channel = target ? Rtl::Supports<IChannel>(target) : nullptr;
        // The format reports its own active flag under the same property name, so the target has
        // to be a channel, and one held by this list.
        if (!channel || IndexOfChannel(channel.get()) < 0) break;
        // A channel switched on fills an unset default when it is the only active one. If three
        // channels are off and the default is -1, switching on the second brings the active count
        // to 1 and makes it the default.
        if (FDefaultChannelIndex == -1 && channel->GetActive() && GetActiveCount() == 1) {
            SetDefaultChannel(channel.get());
        } else if (!channel->GetActive()) {
            if (SameObject(channel.get(), FDefaultChannel.get())) {
                // The default passes to the first channel still active; with none left, first
                // stays -1 and the default is unset. The denominator gets no such substitute.
                std::int32_t first = -1;
                for (std::int32_t i = 0; i < GetCount() && first < 0; ++i)
                    if (Intf<IChannel> c = GetChannelItems(i); c && c->GetActive()) first = i;
                SetDefaultChannelIndex(first);
            }
            if (SameObject(channel.get(), FDenominator.get())) SetDenominatorIndex(-1);
        }
        SyncDefaultChannelIndex();
        SyncDenominatorIndex();
        break;
    }
    case mtDeleted:
        if (target && SameObject(target, FDefaultChannel.get())) {
            // Written directly because SetDefaultChannelIndex returns early on an equal index: if
            // the default was already at 0, it would keep the reference to the removed channel
            // instead of taking the one now at 0.
            FDefaultChannelIndex = GetCount() > 0 ? 0 : -1;
            SyncDefaultChannel();
        } else {
            SyncDefaultChannelIndex();
        }
        // The denominator follows too, also when the default went: its reference must not outlive its channel.
        if (target && SameObject(target, FDenominator.get())) {
            FDenominatorIndex = -1;
            FDenominator = nullptr;
        } else {
            SyncDenominatorIndex();
        }
        break;
    case mtClear:
        FDefaultChannelIndex = -1;
        FDefaultChannel = nullptr;
        FDenominatorIndex = -1;
        FDenominator = nullptr;
        break;
    case mtTemplateApplied:
    case mtRefresh:
        SyncDefaultChannelIndex();
        SyncDenominatorIndex();
        break;
    default: break;
    }
}

bool TDetectionFormat::Equals(IIntfPersistent* other) {
    if (!TChannelList::Equals(other)) return false;
    Intf<IDetectionFormat> f = Rtl::Supports<IDetectionFormat>(other);
    // The active positions are compared beside the list indexes because TChannel::Equals leaves
    // the active flag out, so channels switched differently can show up through them. The read
    // only flag is not part of the comparison.
    return f && f->GetActive() == FActive && f->GetActiveDefaultChannelIndex() == GetActiveDefaultChannelIndex() &&
           f->GetActiveDenominatorIndex() == GetActiveDenominatorIndex() &&
           f->GetDefaultChannelIndex() == FDefaultChannelIndex && f->GetDenominatorIndex() == FDenominatorIndex &&
           f->GetName() == FName && FiltersCompatible(f->GetExcitationWLAvail(), f->GetEmissionWLAvail());
}

bool TDetectionFormat::EquivalentTo(IIntfPersistent* other) {
    Intf<IDetectionFormat> f = other ? Rtl::Supports<IDetectionFormat>(other) : nullptr;
    return f && f->GetName() == FName && TChannelList::EquivalentTo(other);
}

void TDetectionFormat::Assign(Rtl::TPersistent* source) {
    TChannelList::Assign(source);
    auto* src = dynamic_cast<TDetectionFormat*>(source);
    if (!src) return;
    FActive = src->FActive;
    FExcitationWLAvail = src->FExcitationWLAvail;
    FEmissionWLAvail = src->FEmissionWLAvail;
    FName = src->FName;
    // The base call has put the copied channels in place, and its inserts may already have picked
    // a default, which is overwritten here. The source's indexes fit because the copies keep their
    // order. Syncing then finds this format's own channels, where copied references would point
    // into the source.
    FDefaultChannelIndex = src->FDefaultChannelIndex;
    SyncDefaultChannel();
    FDenominatorIndex = src->FDenominatorIndex;
    SyncDenominator();
}

void TDetectionFormat::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChannelList::SaveToStream(writer, owner);
    writer->WriteString(FName, "name");
    writer->WriteBoolean(FActive, "Active");
    // Just the positions are stored, so they have a meaning only together with the channels the
    // base call wrote before them; LoadFromStream keeps the same order.
    writer->WriteInteger(FDefaultChannelIndex, "DefChannelNdx");
    writer->WriteInteger(FDenominatorIndex, "DenominatorNdx");
    writer->WriteBoolean(FReadOnly, "ReadOnly");
    writer->WriteIntegerArray(BaseRuntime::TIntegerDynArray(FEmissionWLAvail.begin(), FEmissionWLAvail.end()),
                              "EmissionWLAvail");
    writer->WriteIntegerArray(BaseRuntime::TIntegerDynArray(FExcitationWLAvail.begin(), FExcitationWLAvail.end()),
                              "ExcitationWLAvail");
}

void TDetectionFormat::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChannelList::LoadFromStream(reader, owner, version);
    FName = reader->ReadString("name", FName);
    FActive = reader->ReadBoolean("Active", FActive);
    FReadOnly = reader->ReadBoolean("ReadOnly", FReadOnly);
    // The references of a list read anew: derived from the indexes read below.
    FDefaultChannel = nullptr;
    FDenominator = nullptr;
    // The old index is kept as the default of the read, and the field is then set to -2, which the
    // setter does not accept as an index. Any valid value therefore differs from it, the early
    // return is avoided, and the cleared reference is built again. An index that does not fit the
    // loaded channels makes the setter throw.
    const std::int32_t defaultIndex = FDefaultChannelIndex;
    FDefaultChannelIndex = -2;
    if (GetCount() > 0)
        SetDefaultChannelIndex(reader->ReadInteger("DefChannelNdx", defaultIndex));
    else
        SetDefaultChannelIndex(-1);
    // A stored -1 becomes 0 when there are channels, so a loaded format that has channels also has
    // a default. The reference is set by the sync that follows.
    if (FDefaultChannelIndex == -1 && GetCount() > 0) FDefaultChannelIndex = 0;
    SyncDefaultChannel();
    const std::int32_t denominatorIndex = FDenominatorIndex;
    // The same detour through -2 as for the default channel, but a stored -1 stays: a format may
    // have no denominator.
    FDenominatorIndex = -2;
    SetDenominatorIndex(reader->ReadInteger("DenominatorNdx", denominatorIndex));
    SyncDenominator();
    FEmissionWLAvail = ReadWavelengths(reader, "EmissionWLAvail", FEmissionWLAvail);
    FExcitationWLAvail = ReadWavelengths(reader, "ExcitationWLAvail", FExcitationWLAvail);
    // With both arrays empty, the wavelengths are gathered from the channels, inactive ones
    // included. The sets sort them and drop repeats, so emissions 640, 530 and 530 become 530 and
    // 640. If one array has entries, both are left as read.
    if (FEmissionWLAvail.empty() && FExcitationWLAvail.empty()) {
        std::set<std::uint32_t> em, ex;
        for (std::int32_t i = 0; i < GetCount(); ++i)
            if (Intf<IChannel> c = GetChannelItems(i)) {
                em.insert(c->GetEmissionWL());
                ex.insert(c->GetExcitationWL());
            }
        FEmissionWLAvail.assign(em.begin(), em.end());
        FExcitationWLAvail.assign(ex.begin(), ex.end());
    }
}

// ---- TDetectionFormatList

const Rtl::TPropertyTable& TDetectionFormatList::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TDetectionFormatList>()
            .ReadOnly("ActiveCount", [](TDetectionFormatList& l) { return l.GetActiveCount(); })
            .Property("DefaultFormatName", [](TDetectionFormatList& l) { return l.GetDefaultFormatName(); },
                      [](TDetectionFormatList& l, const std::string& v) { l.SetDefaultFormatName(v); })
            .Property("DetectionFormatClassName", [](TDetectionFormatList& l) { return l.GetDetectionFormatClassName(); },
                      [](TDetectionFormatList& l, const std::string& v) { l.SetDetectionFormatClassName(v); })
            .Build();
    return table;
}

Intf<IDetectionFormat> TDetectionFormatList::GetFormatItems(std::int32_t index) {
    Intf<IEMRoot> item = GetItems(index);
    return item ? Rtl::Supports<IDetectionFormat>(item) : nullptr;
}

void TDetectionFormatList::SetFormatItems(std::int32_t index, IDetectionFormat* format) {
    SetItems(index, format ? Rtl::As<IEMRoot>(Intf<IDetectionFormat>(format)).get() : nullptr);
}

Intf<IDetectionFormat> TDetectionFormatList::CreateFormat(bool withOwner) {
    // The class is looked up by FDetectionFormatClassName, so this list can hold a derived format
    // class. A format made without an owner is given the parent notification in Add.
    return Rtl::As<IDetectionFormat>(
        Model()->CreateObject(FDetectionFormatClassName, withOwner ? AsEMRoot() : nullptr, std::string()));
}

Intf<IDetectionFormat> TDetectionFormatList::AddNewFormat(const std::string& name) {
    Intf<IDetectionFormat> format = CreateFormat(true);
    // The name is set before Add because the insert branch of DoModified may take it as the
    // default format name.
    format->SetName(name);
    Add(Rtl::As<IEMRoot>(format).get(), true);
    return format;
}

Intf<IDetectionFormat> TDetectionFormatList::AddLegacyFormat(const std::string& name, std::int32_t channelCount) {
    Intf<IDetectionFormat> format = AddNewFormat(name);
    Intf<IChannelList> channels = Rtl::As<IChannelList>(format);
    TWavelengthArray emission;
    // Channels are made in element order, and emission collects the same numbers in step. A count
    // of 3 gives 530, 640 and 705, a count of 2 the generic 1 and 2, and a count of 0 a format
    // without channels.
    for (std::int32_t n = 1; n <= channelCount; ++n) {
        channels->AddLegacyChannel(static_cast<TEMChRatioElementLegacy>(creF1 + (n - 1)), channelCount);
        emission.push_back(LegacyChannelEntry(static_cast<TEMChRatioElementLegacy>(creF1 + (n - 1)), channelCount)
                               .EmissionWL);
    }
    format->AssignAvailableWavelengths({470}, emission);
    return format;
}

std::int32_t TDetectionFormatList::Add(IEMRoot* item, bool notify) {
    if (!item) throw Rtl::EAssertionFailed("Tried to add nil to detection format list.");
    // An item without an owner is given this list's handler, and that before the base Add runs, so
    // the handler is set by the time the insert is reported.
    if (!item->GetOwner()) item->SetupParentNotification(ParentHandler());
    return TEMList::Add(item, notify);
}

std::int32_t TDetectionFormatList::GetActiveCount() {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IDetectionFormat> f = GetFormatItems(i); f && f->GetActive()) ++n;
    return n;
}

bool TDetectionFormatList::HasEquivalentFormat(IDetectionFormat* format) {
    Intf<IIntfPersistent> other = format ? Rtl::Supports<IIntfPersistent>(Intf<IDetectionFormat>(format)) : nullptr;
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMRoot> item = GetItems(i); item && item->EquivalentTo(other.get())) return true;
    return false;
}

std::string TDetectionFormatList::UniqueName(const std::string& base) {
    // Numbering starts at 1 and fills gaps: with "Format 1" and "Format 3" taken the result is
    // "Format 2". The base text alone is not tried. The loop ends because a list of n formats can
    // block at most n numbers.
    for (std::int32_t n = 1;; ++n) {
        const std::string name = base + " " + std::to_string(n);
        bool taken = false;
        for (std::int32_t i = 0; i < GetCount() && !taken; ++i)
            if (Intf<IDetectionFormat> f = GetFormatItems(i); f && f->GetName() == name) taken = true;
        if (!taken) return name;
    }
}

void TDetectionFormatList::SetDefaultFormat(IDetectionFormat* format) {
    // Reference and name are set together and no report is sent; SetDefaultFormatName is the way
    // that reports.
    FDefaultFormat = format;
    FDefaultFormatName = format ? format->GetName() : std::string();
}

void TDetectionFormatList::SetDefaultFormatName(const std::string& name) {
    if (name == FDefaultFormatName) return;
    FDefaultFormatName = name;
    // The sync may replace the name just stored: one that no format carries gives way to the name
    // of the first format. Passing an empty name is therefore how DoModified asks for that
    // fallback.
    SyncDefaultFormat();
    Modified(AsEMRoot(), "DefFormatName", mtUpdate);
}

void TDetectionFormatList::SyncDefaultFormat() {
    if (GetCount() == 0) {
        FDefaultFormat = nullptr;
        FDefaultFormatName.clear();
        return;
    }
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IDetectionFormat> f = GetFormatItems(i); f && f->GetName() == FDefaultFormatName) {
            FDefaultFormat = f;
            return;
        }
    // No format carries the name, so the first item is taken, active or not, and its name replaces
    // the unmatched one. Where names repeat, the loop above has settled on the first of them.
    FDefaultFormat = GetFormatItems(0);
    FDefaultFormatName = FDefaultFormat ? FDefaultFormat->GetName() : std::string();
}

void TDetectionFormatList::SyncDefaultFormatName() {
    // The reference leads here, so a default format that was renamed passes its new name on. One
    // that is unset or no longer in the list clears both fields, without the substitute that
    // SyncDefaultFormat would pick.
    bool present = false;
    for (std::int32_t i = 0; i < GetCount() && !present; ++i)
        present = SameObject(GetFormatItems(i).get(), FDefaultFormat.get());
    if (!present) {
        FDefaultFormatName.clear();
        FDefaultFormat = nullptr;
    } else {
        FDefaultFormatName = FDefaultFormat->GetName();
    }
}

void TDetectionFormatList::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMList::DoModified(target, propertyName, type);
    // Only the list's own changes and its formats' count here: reports of the formats' channels pass by.
    const bool aFormat = target && !SameObject(target, AsEMRoot()) && Rtl::Supports<IDetectionFormat>(target);
    if ((type == mtInsert || type == mtDeleted || type == mtUpdate) && !aFormat) return;
    if (type == mtClear && !SameObject(target, AsEMRoot())) return;
    switch (type) {
    case mtInsert: {
        // A lone active format becomes the default when no name is set. Otherwise the reference
        // decides, so a list without a default stays without one when a further format is added.
        Intf<IDetectionFormat> only = GetCount() == 1 ? GetFormatItems(0) : nullptr;
        if (only && FDefaultFormatName.empty() && only->GetActive())
            SetDefaultFormatName(only->GetName());
        else
            SyncDefaultFormatName();
        break;
    }
    case mtUpdate: {
        if (propertyName != "Active") break;
        Intf<IDetectionFormat> format = target ? Rtl::Supports<IDetectionFormat>(target) : nullptr;
        if (!format || SameObject(target, AsEMRoot())) break;
        // The only active format fills an unset default, by the same scheme as for the channels of
        // a format.
        if (FDefaultFormatName.empty() && format->GetActive() && GetActiveCount() == 1) {
            SetDefaultFormat(format.get());
        } else if (!format->GetActive() && SameObject(format.get(), FDefaultFormat.get())) {
            // The default was switched off, so the first format still active takes over by name.
            // If none is active, first stays empty and SyncDefaultFormat falls back on the first
            // item.
            std::string first;
            for (std::int32_t i = 0; i < GetCount() && first.empty(); ++i)
                if (Intf<IDetectionFormat> f = GetFormatItems(i); f && f->GetActive()) first = f->GetName();
            SetDefaultFormatName(first);
        }
        break;
    }
    case mtDeleted:
        if (target && SameObject(target, FDefaultFormat.get())) {
            // With the name already empty SetDefaultFormatName would return early and keep the
            // reference to the removed format, so the sync is called directly. Both ways lead to
            // the first format in the list, or to none when it is empty.
            if (FDefaultFormatName.empty())
                SyncDefaultFormat();
            else
                SetDefaultFormatName(std::string());
        } else {
            SyncDefaultFormatName();
        }
        break;
    case mtClear: SetDefaultFormatName(std::string()); break;
    case mtTemplateApplied:
    case mtRefresh: SyncDefaultFormatName(); break;
    default: break;
    }
}

void TDetectionFormatList::DoClear(bool notify, bool deep) {
    TEMList::DoClear(notify, deep);
    FDefaultFormatName.clear();
    SyncDefaultFormat();
}

void TDetectionFormatList::Assign(Rtl::TPersistent* source) {
    auto* src = dynamic_cast<TDetectionFormatList*>(source);
    if (!src) {
        TEMList::Assign(source);
        return;
    }
    BeginUpdate();
    try {
        TEMRoot::Assign(source);
        Clear(true, false);
        for (std::int32_t i = 0; i < src->GetCount(); ++i) {
            Intf<IEMRoot> from = src->GetItems(i);
            Intf<IEMRoot> copy = Model()->CreateObject(from ? &from->GetObject()->ClassType()
                                                            : Rtl::GetClass(FDetectionFormatClassName),
                                                       AsEMRoot(), std::string());
            if (from) copy->AssignIntf(from.get());
            Add(copy.get(), true);
        }
        // Set after the items, because the inserts can choose a default themselves and because the
        // name has to be resolved among the copies, not among the source's formats.
        FDefaultFormatName = src->FDefaultFormatName;
        SyncDefaultFormat();
    } catch (...) {
        // BeginUpdate needs its EndUpdate on the failing path too, so the update is closed before
        // the exception goes on.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TDetectionFormatList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMList::SaveToStream(writer, owner);
    writer->WriteString(FDefaultFormatName, "DefFormatName");
}

void TDetectionFormatList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMList::LoadFromStream(reader, owner, version);
    // Data before version 2 holds the default as an index, which is turned into a name here: index
    // 1 becomes the name of the second format. An index out of range leaves the name as it was,
    // and the sync below resolves it.
    if (version >= 2) {
        FDefaultFormatName = reader->ReadString("DefFormatName", FDefaultFormatName);
    } else {
        const std::int32_t index = reader->ReadInteger("DefFormatNdx", 0);
        if (index >= 0 && index < GetCount())
            if (Intf<IDetectionFormat> f = GetFormatItems(index)) FDefaultFormatName = f->GetName();
    }
    SyncDefaultFormat();
}

// ---- TDTFormatContainer

void TDTFormatContainer::Constructed() {
    TEMPersistent::Constructed();
    // The container makes its list itself and is the list's owner. The methods below work on this
    // one object and do not exchange it.
    FDetectionFormats = Rtl::As<IDetectionFormatList>(Model()->CreateObject("DetectionFormats", AsEMRoot(), ""));
}

void TDTFormatContainer::Assign(Rtl::TPersistent* source) {
    TEMPersistent::Assign(source);
    // The contents are copied into this container's own list; taking over the source's reference
    // would make both containers share one list.
    if (auto* src = dynamic_cast<TDTFormatContainer*>(source); src && FDetectionFormats && src->FDetectionFormats)
        Rtl::As<IEMRoot>(FDetectionFormats)->AssignIntf(Rtl::As<IEMRoot>(src->FDetectionFormats).get());
}

void TDTFormatContainer::ClearModified() {
    TEMPersistent::ClearModified();
    if (FDetectionFormats) Rtl::As<IEMRoot>(FDetectionFormats)->ClearModified();
}

void TDTFormatContainer::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    // A shallow clear leaves the formats alone; a deep one is passed on to the list.
    if (deep && FDetectionFormats) Rtl::As<IEMRoot>(FDetectionFormats)->Clear(notify, deep);
}

void TDTFormatContainer::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::As<BaseRuntime::IQblStreamable>(FDetectionFormats).get(), owner, "DetectionFormats");
}

void TDTFormatContainer::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    // Reads into the list made in Constructed, under the name that SaveToStream wrote, so
    // references held to that list stay good.
    reader->ReadObject(Rtl::As<BaseRuntime::IQblStreamable>(FDetectionFormats).get(), owner, "DetectionFormats");
}

// ---- TChannelRatio

const Rtl::TPropertyTable& TChannelRatio::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TChannelRatio>()
            .Property("DenominatorIndex", [](TChannelRatio& r) { return r.GetDenominatorIndex(); },
                      [](TChannelRatio& r, std::int32_t v) { r.SetDenominatorIndex(v); })
            .Property("DenominatorIsBackOne", [](TChannelRatio& r) { return r.GetDenominatorIsBackOne(); },
                      [](TChannelRatio& r, bool v) { r.SetDenominatorIsBackOne(v); })
            .Property("NumeratorIndex", [](TChannelRatio& r) { return r.GetNumeratorIndex(); },
                      [](TChannelRatio& r, std::int32_t v) { r.SetNumeratorIndex(v); })
            .Property("UseChannelNames", [](TChannelRatio& r) { return r.GetUseChannelNames(); },
                      [](TChannelRatio& r, bool v) { r.SetUseChannelNames(v); })
            .Property("UseReciprocal", [](TChannelRatio& r) { return r.GetUseReciprocal(); },
                      [](TChannelRatio& r, bool v) { r.SetUseReciprocal(v); })
            .Build();
    return table;
}

TN_PUBLISH_MODIFICATION_HANDLER(TChannelRatio, OnFormatModified);

TChannelRatio::~TChannelRatio() = default;

void TChannelRatio::BeforeDestruction() {
    // The handler is removed while the object is still whole. A format can outlive the ratio, and
    // its next report would otherwise call into a destroyed object.
    StopListening();
    TEMRoot::BeforeDestruction();
}

double TChannelRatio::CalcFloRatio(std::int32_t numeratorIndex, std::int32_t denominatorIndex, bool useReciprocal,
                                   bool backOne, const TFloatMatrix& fluor, std::int32_t index) {
    // Rows of fluor are acquisitions and columns are channels; F reads the row given by index.
    auto F = [&](std::int32_t c) { return fluor.at(static_cast<std::size_t>(index)).at(static_cast<std::size_t>(c)); };
    auto divisionError = [&]() {
        const std::string channel = backOne ? std::string("Back one") : std::to_string(denominatorIndex);
        return EChannelDivideByZero(NelkoFmt,
                                    "A fluorescence value in channel %s was equal to 0, causing a divide by zero error!",
                                    {channel}, 1003, NelkoES_Warning);
    };
    // The numerator plays no part in this case: a denominator value of 4 gives 0.25, and no
    // denominator gives 1.0.
    if (useReciprocal) {
        if (denominatorIndex < 0) return 1.0;
        const double d = F(denominatorIndex);
        if (d == 0.0) throw divisionError();
        return 1.0 / d;
    }
    // With one side unset the other side's value is returned as it is, and with both unset 1.0. A
    // denominator alone is not inverted here, as that is the case of useReciprocal above.
    if (numeratorIndex < 0) return denominatorIndex >= 0 ? F(denominatorIndex) : 1.0;
    if (denominatorIndex < 0) return F(numeratorIndex);
    double denominator;
    if (backOne) {
        // The mean is taken over rows 1 to 5, so at least 6 rows are needed; row 0 is left out.
        // Denominator values 90, 100, 100, 110 and 100 add up to 500 and give 100, so a numerator
        // of 250 gives 2.5.
        if (fluor.size() < 6)
            throw EEMException("Attempted to calculate fluorescence data for back one, but data did not contain "
                               "sufficient number of acquisitions!",
                               1084, NelkoES_Warning);
        double sum = 0;
        for (std::size_t a = 1; a <= 5; ++a) sum += fluor[a].at(static_cast<std::size_t>(denominatorIndex));
        denominator = sum / 5;
    } else {
        denominator = F(denominatorIndex);
    }
    const double numerator = F(numeratorIndex);
    constexpr double tolerance = 1e-12;
    // The numerator is tested first, so zero over zero gives the numerator back and no exception.
    // A denominator near zero is an error just when there is something to divide.
    if (std::fabs(numerator) <= tolerance) return numerator;
    if (std::fabs(denominator) <= tolerance) throw divisionError();
    return numerator / denominator;
}

void TChannelRatio::Listen(IDetectionFormat* format) {
    if (!format) return;
    Rtl::As<IEMRoot>(Intf<IDetectionFormat>(format))
        ->AddModifiedHandler(TModificationEvent::Bind<&TChannelRatio::OnFormatModified>(this));
    FListening = true;
}

void TChannelRatio::StopListening() {
    // The handler is taken off the format held at this moment, so this has to run before
    // FDetectionFormat is replaced or cleared. FListening turns a repeated call into one that does
    // nothing to the format.
    if (FListening && FDetectionFormat)
        Rtl::As<IEMRoot>(FDetectionFormat)
            ->RemoveModifiedHandler(TModificationEvent::Bind<&TChannelRatio::OnFormatModified>(this));
    FListening = false;
}

void TChannelRatio::RequireFormat() {
    if (!FDetectionFormat) throw BaseRuntime::ENullObject("DetectionFormat must be assigned before performing this operation!");
}

std::int32_t TChannelRatio::ActiveCount() {
    return FDetectionFormat ? Rtl::As<IChannelList>(FDetectionFormat)->GetActiveCount() : 0;
}

void TChannelRatio::DeriveNumerator() {
    // The index leads and counts active channels alone. One that does not fit the format's active
    // channels, or has no format to refer to, is reset to -1 together with the reference.
    if (FNumeratorIndex == -1) {
        FNumerator = nullptr;
    } else if (FDetectionFormat && FNumeratorIndex >= 0 && FNumeratorIndex < ActiveCount()) {
        FNumerator = Rtl::As<IChannelList>(FDetectionFormat)->GetActiveItems(FNumeratorIndex);
    } else {
        FNumerator = nullptr;
        FNumeratorIndex = -1;
    }
}

void TChannelRatio::DeriveDenominator() {
    if (FDenominatorIndex == -1) {
        FDenominator = nullptr;
    } else if (FDetectionFormat && FDenominatorIndex >= 0 && FDenominatorIndex < ActiveCount()) {
        FDenominator = Rtl::As<IChannelList>(FDetectionFormat)->GetActiveItems(FDenominatorIndex);
    } else {
        FDenominator = nullptr;
        FDenominatorIndex = -1;
    }
}

void TChannelRatio::DeriveNumeratorIndex() {
    if (FNumerator && FDetectionFormat) {
        // The reference leads, for use after the format's channels changed. If the numerator is at
        // 2 and an active channel before it is switched off, the index becomes 1. The field is
        // written directly, so this shift sends no report.
        FNumeratorIndex = Rtl::As<IChannelList>(FDetectionFormat)->ActiveIndexOf(FNumerator.get());
        if (FNumeratorIndex == -1) FNumerator = nullptr;
    } else if (FNumerator) {
        FNumerator = nullptr;
    } else {
        FNumeratorIndex = -1;
    }
}

void TChannelRatio::DeriveDenominatorIndex() {
    if (FDenominator && FDetectionFormat) {
        FDenominatorIndex = Rtl::As<IChannelList>(FDetectionFormat)->ActiveIndexOf(FDenominator.get());
        if (FDenominatorIndex == -1) FDenominator = nullptr;
    } else if (FDenominator) {
        FDenominator = nullptr;
    } else {
        FDenominatorIndex = -1;
    }
}

void TChannelRatio::SetNumeratorIndex(std::int32_t index) {
    if (index == FNumeratorIndex) return;
    // Unsetting with -1 needs no format and skips the checks. Other values need a format and have
    // to lie below its active count, and they are checked before the field changes.
    if (index != -1) {
        RequireFormat();
        if (index < -1 || index > ActiveCount() - 1)
            throw EEMException(NelkoFmt, "Internal error: invalid numerator index (%d)!", {index}, 1086,
                               NelkoES_Warning);
    }
    FNumeratorIndex = index;
    DeriveNumerator();
    Modified(AsEMRoot(), "NumeratorIndex", mtUpdate);
}

void TChannelRatio::SetDenominatorIndex(std::int32_t index) {
    if (index == FDenominatorIndex) return;
    if (index != -1) {
        RequireFormat();
        if (index < -1 || index > ActiveCount() - 1)
            throw EEMException(NelkoFmt, "Internal error: invalid denominator channel index (%d)!", {index}, 1085,
                               NelkoES_Warning);
    }
    FDenominatorIndex = index;
    DeriveDenominator();
    Modified(AsEMRoot(), "DenominatorIndex", mtUpdate);
}

void TChannelRatio::SetNumerator(IChannel* channel) {
    if (!channel) {
        SetNumeratorIndex(-1);
        return;
    }
    RequireFormat();
    // A channel that is not active in the format has position -1 there, so passing one unsets the
    // numerator instead of raising an error.
    SetNumeratorIndex(Rtl::As<IChannelList>(FDetectionFormat)->ActiveIndexOf(channel));
}

void TChannelRatio::SetDenominator(IChannel* channel) {
    if (!channel) {
        SetDenominatorIndex(-1);
        return;
    }
    RequireFormat();
    SetDenominatorIndex(Rtl::As<IChannelList>(FDetectionFormat)->ActiveIndexOf(channel));
}

void TChannelRatio::SetDenominatorIsBackOne(bool value) {
    if (value == FDenominatorIsBackOne) return;
    FDenominatorIsBackOne = value;
    Modified(AsEMRoot(), "DenomIsBackOne", mtUpdate);
}

void TChannelRatio::SetUseReciprocal(bool value) {
    if (value == FUseReciprocal) return;
    FUseReciprocal = value;
    Modified(AsEMRoot(), "UseReciprocal", mtUpdate);
}

void TChannelRatio::AssignNumerator(IChannelRatio* other) {
    if (!other) return;
    // The position is taken over, not the channel, and it is checked against this ratio's own
    // format: position 3 from the other ratio throws if three channels are active here. The
    // reciprocal flag travels with the numerator, the back one flag with the denominator.
    SetNumeratorIndex(other->GetNumeratorIndex());
    SetUseReciprocal(other->GetUseReciprocal());
}

void TChannelRatio::AssignDenominator(IChannelRatio* other) {
    if (!other) return;
    SetDenominatorIndex(other->GetDenominatorIndex());
    SetDenominatorIsBackOne(other->GetDenominatorIsBackOne());
}

std::string TChannelRatio::DisplayText(IChannel* channel) {
    if (!channel) return {};
    return FUseChannelNames ? Rtl::As<IEMNamedObject>(Intf<IChannel>(channel))->GetName()
                            : channel->GetWaveLengthsDescription();
}

std::string TChannelRatio::NumeratorAsString() { return FUseReciprocal ? "None" : DisplayText(FNumerator.get()); }

std::string TChannelRatio::DenominatorAsString() {
    // The channel is tested before the back one flag, so "Back 1" appears only when a denominator
    // is set.
    if (!FDenominator) return {};
    if (FDenominatorIsBackOne) return "Back 1";
    return DisplayText(FDenominator.get());
}

std::string TChannelRatio::AsString() {
    const std::string n = NumeratorAsString(), d = DenominatorAsString();
    // The slash appears only when both sides have text: "470-530/470-640", or one side alone. A
    // reciprocal ratio has "None" as its numerator text and reads "None/470-640".
    std::string result = !n.empty() && !d.empty() ? n + "/" + d : !n.empty() ? n : d;
    if (result.size() > 65535) result.resize(65535);
    return result;
}

void TChannelRatio::Initialize(IDetectionFormat* format, bool useFormatDefaults, bool notify) {
    // The present channels are held in local references, because their wavelengths are needed
    // after the format has been exchanged.
    Intf<IChannel> numerator, denominator;
    if (!useFormatDefaults) {
        numerator = FNumerator;
        denominator = FDenominator;
    }
    // The handler has to come off the old format before the field is overwritten, since
    // StopListening finds that format through the field.
    StopListening();
    FDetectionFormat = format;
    Listen(format);
    std::int32_t n = -1, d = -1;
    if (FDetectionFormat) {
        if (useFormatDefaults) {
            n = FDetectionFormat->GetActiveDefaultChannelIndex();
            d = FDetectionFormat->GetActiveDenominatorIndex();
        } else {
            Intf<IChannelList> list = Rtl::As<IChannelList>(FDetectionFormat);
            // The new format has channel objects of its own, so the old choice is carried over by
            // wavelengths. A pair with no active match there gives -1 and leaves that side unset.
            n = numerator ? list->ActiveIndexOfFilter(numerator->GetEmissionWL(), numerator->GetExcitationWL()) : -1;
            d = denominator ? list->ActiveIndexOfFilter(denominator->GetEmissionWL(), denominator->GetExcitationWL())
                            : -1;
        }
    }
    if (notify) {
        // Resetting the pairs first makes the setters see a change for an index other than -1, so
        // they resolve it in the new format and report it even if the old format had the same
        // position. The other branch sets the same state without reports.
        FNumeratorIndex = -1;
        FNumerator = nullptr;
        FDenominatorIndex = -1;
        FDenominator = nullptr;
        SetNumeratorIndex(n);
        SetDenominatorIndex(d);
    } else {
        FNumeratorIndex = n;
        FDenominatorIndex = d;
        DeriveNumerator();
        DeriveDenominator();
    }
}

void TChannelRatio::OnFormatModified(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                                     TModificationType type) {
    switch (type) {
    case mtInsert:
    case mtTemplateApplied:
    case mtRefresh:
        DeriveNumeratorIndex();
        DeriveDenominatorIndex();
        break;
    case mtUpdate: {
        if (propertyName != "Active") break;
        Intf<IChannel> channel = target ? Rtl::Supports<IChannel>(target) : nullptr;
        if (!channel) break;
        if (!channel->GetActive()) {
            // The setters run before the Derive calls on purpose: a Derive call would find the
            // channel inactive and reset the pair silently, and the setter would then see no
            // change and send no report. The Derive calls afterwards correct positions that moved.
            if (SameObject(channel.get(), FNumerator.get())) SetNumeratorIndex(-1);
            if (SameObject(channel.get(), FDenominator.get())) SetDenominatorIndex(-1);
        }
        DeriveNumeratorIndex();
        DeriveDenominatorIndex();
        break;
    }
    case mtDeleted:
        if (target && SameObject(target, FNumerator.get())) {
            SetNumeratorIndex(-1);
            break;
        }
        DeriveNumeratorIndex();
        if (target && SameObject(target, FDenominator.get()))
            SetDenominatorIndex(-1);
        else
            DeriveDenominatorIndex();
        break;
    case mtClear:
        // Clear reports about other objects can arrive here as well; the sides are dropped when
        // the format itself was cleared.
        if (!SameObject(target, FDetectionFormat.get())) break;
        SetNumeratorIndex(-1);
        SetDenominatorIndex(-1);
        break;
    default: break;
    }
}

void TChannelRatio::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    // The handler is removed while FDetectionFormat is still set; after the next line there would
    // be no format to remove it from.
    StopListening();
    FDetectionFormat = nullptr;
    FNumerator = nullptr;
    FDenominator = nullptr;
    FNumeratorIndex = -1;
    FDenominatorIndex = -1;
    FDenominatorIsBackOne = false;
    FUseChannelNames = false;
    FUseReciprocal = false;
}

void TChannelRatio::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    auto* src = dynamic_cast<TChannelRatio*>(source);
    if (!src) return;
    StopListening();
    // The format is taken over before the indexes, since the Derive calls look up the channels in
    // it and would reset the indexes without it.
    FDetectionFormat = src->FDetectionFormat;
    FDenominatorIndex = src->FDenominatorIndex;
    DeriveDenominator();
    FDenominatorIsBackOne = src->FDenominatorIsBackOne;
    FNumeratorIndex = src->FNumeratorIndex;
    DeriveNumerator();
    FUseChannelNames = src->FUseChannelNames;
    FUseReciprocal = src->FUseReciprocal;
}

bool TChannelRatio::EquivalentTo(IIntfPersistent* other) {
    if (!TEMRoot::EquivalentTo(other)) return false;
    Intf<IChannelRatio> r = Rtl::Supports<IChannelRatio>(other);
    // Compares the display texts, so ratios on different formats can be equivalent. Each side
    // builds its text with its own name or wavelength setting.
    return r && r->NumeratorAsString() == NumeratorAsString() && r->DenominatorAsString() == DenominatorAsString();
}

void TChannelRatio::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    // The channels are stored by wavelengths and not by position, so a load can find them in a
    // format whose channels are arranged differently. An unset side is written as 0 and 0.
    writer->WriteCardinal(FNumerator ? FNumerator->GetEmissionWL() : 0, "NumeratorEWL");
    writer->WriteCardinal(FNumerator ? FNumerator->GetExcitationWL() : 0, "NumeratorXWL");
    writer->WriteCardinal(FDenominator ? FDenominator->GetEmissionWL() : 0, "DenominatorEWL");
    writer->WriteCardinal(FDenominator ? FDenominator->GetExcitationWL() : 0, "DenominatorXWL");
    writer->WriteBoolean(FDenominatorIsBackOne, "DenomIsBackOne");
    writer->WriteBoolean(FUseReciprocal, "UseReciprocal");
}

void TChannelRatio::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // The owner handed to the load binds the ratio when it is a detection format.
    if (auto* ownerObj = dynamic_cast<TDetectionFormat*>(owner))
        Initialize(static_cast<IDetectionFormat*>(ownerObj), false, true);
    const bool templateReading = reader->OptionsAreSet(TemplateReadingOption);
    // Outside a template the ratio needs a format by now, from the owner or from before, and
    // RequireFormat throws without one. While a template is read, a ratio without a format is
    // given an empty one to be filled below.
    if (!templateReading || FDetectionFormat) {
        RequireFormat();
    } else {
        Intf<IEMRoot> made = Model()->CreateObject(&TDetectionFormat::StaticClass(), AsEMRoot(), std::string());
        FDetectionFormat = Rtl::As<IDetectionFormat>(made);
    }
    Intf<IChannelList> list = Rtl::As<IChannelList>(FDetectionFormat);
    auto readSide = [&](const char* emKey, const char* exKey, const Intf<IChannel>& current) {
        // If a side is set already, its wavelengths serve as the defaults of the read. They are
        // then looked up among the active channels of the format.
        const std::uint32_t e = reader->ReadCardinal(emKey, current ? current->GetEmissionWL() : 0);
        const std::uint32_t x = reader->ReadCardinal(exKey, current ? current->GetExcitationWL() : 0);
        std::int32_t index = list->ActiveIndexOfFilter(e, x);
        // In a template a channel that is not found is added, provided both wavelengths are set:
        // emission 530 and excitation 470 give the name "Template530470". In other loads the side
        // stays at -1.
        if (index == -1 && e != 0 && x != 0 && templateReading) {
            Intf<IChannel> added = list->AddNewChannel("Template" + std::to_string(e) + std::to_string(x));
            added->SetEmissionWL(e);
            added->SetExcitationWL(x);
            index = list->ActiveIndexOf(added.get());
        }
        return index;
    };
    // The index is stored first and the reference derived from it, without the setters, so no
    // change is reported for the sides here.
    FNumeratorIndex = readSide("NumeratorEWL", "NumeratorXWL", FNumerator);
    DeriveNumerator();
    FDenominatorIndex = readSide("DenominatorEWL", "DenominatorXWL", FDenominator);
    DeriveDenominator();
    FDenominatorIsBackOne = reader->ReadBoolean("DenomIsBackOne", FDenominatorIsBackOne);
    FUseReciprocal = reader->ReadBoolean("UseReciprocal", FUseReciprocal);
}

namespace {
// These constants register the classes as a side effect of their construction during static
// initialization, so nothing has to refer to them by name.
const Rtl::TClassRegistrar RegisterChannelClass(TChannel::StaticClass());
const Rtl::TClassRegistrar RegisterChannelListClass(TChannelList::StaticClass());
const Rtl::TClassRegistrar RegisterDetectionFormatClass(TDetectionFormat::StaticClass());
const Rtl::TClassRegistrar RegisterDetectionFormatListClass(TDetectionFormatList::StaticClass());
const Rtl::TClassRegistrar RegisterFormatContainerClass(TDTFormatContainer::StaticClass());
const Rtl::TClassRegistrar RegisterChannelRatioClass(TChannelRatio::StaticClass());
// The id "DetectionFormats" is also the text that TDTFormatContainer::Constructed passes to
// CreateObject, so the two have to be changed together.
const TModelClassIdsRegistrar ChannelClassIds({
    {"DTFormatContainer", "Detection Formats Container", "Other", &TDTFormatContainer::StaticClass()},
    {"DetectionFormats", "Detection Format List", "Other", &TDetectionFormatList::StaticClass()},
    {"DetectionFormat", "Detection Format", "Other", &TDetectionFormat::StaticClass()},
    {"Channel", "Channel", "Other", &TChannel::StaticClass()},
    {"ChannelList", "ChannelList", "Other", &TChannelList::StaticClass()},
    {"ChannelRatio", "ChannelRatio", "Other", &TChannelRatio::StaticClass()},
});
} // namespace

} // namespace BaseModel
