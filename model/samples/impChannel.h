/*
 * Holds filter pairs as channels, groups them into formats, and picks two channels of a format as
 * the numerator and denominator of a ratio. A format is itself a channel list with a name and two
 * marked channels, and a format list marks one of its formats as the default. Marked items are
 * stored twice, as an interface reference and as an index or name, so the Sync and Derive methods
 * exist to bring one half back in line with the other. A ratio is bound to one format and receives
 * its modification reports through OnFormatModified. Channel positions come in two kinds, over the
 * whole list and over the active channels alone, and must not be mixed.
 */
#pragma once
// Detection channels (an excitation and an emission filter), channel lists, detection formats with their default
// channel and default denominator, format lists with their default format, the container that stores a format
// list on its own, and the channel ratio that an analysis reads its fluorescence through.

#include "model/impDUDuvModel.h"
#include "model/intChannel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

// The older channel table: the channel's name and emission wavelength for an element and a channel count.
struct TLegacyChannelEntry {
    std::string Name;
    std::uint32_t EmissionWL;
};
TLegacyChannelEntry LegacyChannelEntry(TEMChRatioElementLegacy element, std::int32_t channelCount);

// A new channel starts active with both wavelengths at 0, so it describes no usable filter pair
// until a setter, Assign or a load fills it in.
class TChannel : public TEMNamedObject, public IChannel {
    TN_CLASS(TChannel, TEMNamedObject, IChannel)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    // Active, Description (read only), EmissionWL, ExcitationWL, WaveLengthsDescription.
    static const Rtl::TPropertyTable& PublishedProperties();

    bool GetActive() override { return FActive; }
    // The description is the object's name under another title; nothing is stored separately, so
    // renaming the channel changes both.
    std::string GetDescription() override { return GetName(); }
    // No field holds this text, so it has to be produced from the channel's other state on
    // request.
    std::string GetWaveLengthsDescription() override;
    std::uint32_t GetEmissionWL() override { return FEmissionWL; }
    void SetEmissionWL(std::uint32_t value) override;
    std::uint32_t GetExcitationWL() override { return FExcitationWL; }
    void SetActive(bool value) override;
    void SetExcitationWL(std::uint32_t value) override;
    void SetWaveLengthsDescription(const std::string& text) override;

    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    bool FActive = true;
    std::uint32_t FEmissionWL = 0;
    std::uint32_t FExcitationWL = 0;
};

// GetChannelItems numbers all channels, while GetActiveItems and the ActiveIndexOf methods number
// the active ones alone. With channels 0, 1 and 2 where only 1 is inactive, channel 2 has list
// index 2 but active index 1.
class TChannelList : public TEMList, public IChannelList {
    TN_CLASS(TChannelList, TEMList, IChannelList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    // ActiveChannelsAsString, ActiveCount (read only).
    static const Rtl::TPropertyTable& PublishedProperties();
    // The class of new channels.
    virtual Rtl::TClass GetChannelClass() { return &TChannel::StaticClass(); }

    std::int32_t ActiveIndexOf(IChannel* channel) override;
    // Emission comes before excitation here. Both are plain 32-bit numbers, so swapped arguments
    // still compile and simply look for a different filter.
    std::int32_t ActiveIndexOfFilter(std::uint32_t emissionWL, std::uint32_t excitationWL) override;
    std::int32_t ActiveIndexOfFilter(const std::string& text) override;
    void AddActiveNames(Rtl::TStrings* strings) override;
    Rtl::Intf<IChannel> AddLegacyChannel(TEMChRatioElementLegacy element, std::int32_t channelCount) override;
    // An argument of the enumeration type selects the overload above, and a plain 32-bit integer
    // selects this one, so no cast is needed at the call.
    Rtl::Intf<IChannel> AddLegacyChannel(std::int32_t element, std::int32_t channelCount) override;
    Rtl::Intf<IChannel> AddNewChannel(const std::string& name) override;
    std::string FilteredChannelsAsString(const std::vector<bool>& flags) override;
    Rtl::Intf<IChannel> GetLegacyChannel(TEMChRatioElementLegacy element, std::int32_t channelCount) override;
    // Uses the same argument order as ActiveIndexOfFilter, emission first, but the result is a
    // position in the whole list and can't be passed to GetActiveItems.
    std::int32_t IndexOfFilter(std::uint32_t emissionWL, std::uint32_t excitationWL) override;
    std::int32_t IndexOfFilter(const std::string& text) override;
    bool IsSubset(IChannelList* other) override;
    std::string GetActiveChannelsAsString() override;
    void SetActiveChannelsAsString(const std::string& text) override;
    std::int32_t GetActiveCount() override;
    Rtl::Intf<IChannel> GetActiveItems(std::int32_t index) override;
    Rtl::Intf<IChannel> GetChannelItems(std::int32_t index) override;
    void SetChannelItems(std::int32_t index, IChannel* channel) override;

    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;

protected:
    // The channel's list index by identity (-1 when absent or nil).
    std::int32_t IndexOfChannel(IChannel* channel);
    // Empties the list of channels (reported as a clear), leaving the object's own fields alone.
    void ClearChannels();
};

// The class base is a list and not TEMNamedObject, so the format keeps its own name field and
// implements the naming interface itself.
class TDetectionFormat : public TChannelList, public IDetectionFormat, public IEMNamedObject {
    TN_CLASS(TDetectionFormat, TChannelList, IDetectionFormat, IEMNamedObject)
    TN_EMROOT_FORWARDS_ONLY(TChannelList)
public:
    // The interface bases declare these methods again, next to the ones inherited through
    // TChannelList. Each forward leads back to the TChannelList implementation, so a single
    // reference count serves the object whichever interface a caller holds.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return TChannelList::QueryInterface(iid, obj); }
    std::int32_t _AddRef() override { return TChannelList::_AddRef(); }
    std::int32_t _Release() override { return TChannelList::_Release(); }
    void AssignTo(Rtl::TPersistent* dest) override { TChannelList::AssignTo(dest); }
    void AssignIntf(BaseRuntime::IIntfPersistent* source) override { TChannelList::AssignIntf(source); }
    void AssignIntfTo(Rtl::TPersistent* dest) override { TChannelList::AssignIntfTo(dest); }
    Rtl::Intf<BaseRuntime::IIntfPersistent> Clone(bool copy) override { return TChannelList::Clone(copy); }
    // Not a plain forward like its neighbours: a format has its own implementation, since two
    // formats can hold the same channels and still differ in name, default channel or denominator.
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* obj) override { return obj == this; }
    // Declaring overloads of SameInstance in this class hides the inherited ones of that name; the
    // using declaration that follows makes them visible again.
    bool SameInstance(BaseRuntime::IIntfPersistent* other) override { return TChannelList::SameInstance(other); }
    using BaseRuntime::TIntfPersistent::SameInstance;
    void ApplyTemplate(IEMTemplate* t) override { TChannelList::ApplyTemplate(t); }
    bool CanApplyTemplate(IEMTemplate* t, Rtl::TStrings* r) override { return TChannelList::CanApplyTemplate(t, r); }
    void ClearModified() override { TChannelList::ClearModified(); }
    void Finalize() override { TChannelList::Finalize(); }

    // Active, ActiveDefaultChannelIndex, ActiveDenominatorIndex, DefaultChannelIndex, DenominatorIndex, Name,
    // ReadOnly.
    static const Rtl::TPropertyTable& PublishedProperties();

    // IDetectionFormat
    void AssignAvailableWavelengths(const TWavelengthArray& excitation, const TWavelengthArray& emission) override;
    // Excitation comes first here and in AssignAvailableWavelengths, the reverse of the channel
    // lookups by filter. Both arrays have the same type, so the compiler doesn't notice a swap.
    bool FiltersCompatible(const TWavelengthArray& excitation, const TWavelengthArray& emission) override;
    bool GetActive() override { return FActive; }
    Rtl::Intf<IChannel> GetDefaultChannel() override { return FDefaultChannel; }
    std::int32_t GetDefaultChannelIndex() override { return FDefaultChannelIndex; }
    // Worked out on each call from the held reference and not stored, so it needs no update when a
    // channel is switched on or off. With no default channel set, ActivePositionOf receives a null
    // pointer.
    std::int32_t GetActiveDefaultChannelIndex() override { return ActivePositionOf(FDefaultChannel.get()); }
    std::int32_t GetActiveDenominatorIndex() override { return ActivePositionOf(FDenominator.get()); }
    std::int32_t GetDenominatorIndex() override { return FDenominatorIndex; }
    Rtl::Intf<IChannel> GetDenominator() override { return FDenominator; }
    void SetActive(bool value) override;
    TWavelengthArray GetEmissionWLAvail() override { return FEmissionWLAvail; }
    TWavelengthArray GetExcitationWLAvail() override { return FExcitationWLAvail; }
    std::string GetName() override { return FName; }
    bool GetReadOnly() override { return FReadOnly; }
    // Goes through the list index, and IndexOfChannel compares by identity. A nil channel, or an
    // equal copy that is not in this list, therefore ends up as SetDefaultChannelIndex(-1).
    void SetDefaultChannel(IChannel* channel) override { SetDefaultChannelIndex(IndexOfChannel(channel)); }
    void SetDefaultChannelIndex(std::int32_t index) override;
    // Takes a position among the active channels, not a list index. If channel 0 is inactive and
    // channels 1 and 2 are active, position 0 stands for list index 1.
    void SetActiveDefaultChannelIndex(std::int32_t index) override;
    void SetActiveDenominatorIndex(std::int32_t index) override;
    void SetDenominatorIndex(std::int32_t index) override;
    // Same route as SetDefaultChannel: a channel that isn't in this list by identity becomes index
    // -1.
    void SetDenominator(IChannel* channel) override { SetDenominatorIndex(IndexOfChannel(channel)); }
    void SetName(const std::string& value) override;
    void SetReadOnly(bool value) override;

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;

private:
    std::int32_t ActivePositionOf(IChannel* channel);
    void SyncDefaultChannel();
    void SyncDenominator();
    void SyncDefaultChannelIndex();
    void SyncDenominatorIndex();

    bool FActive = true;
    // Names the same channel as FDefaultChannelIndex, so the two must change together. If the
    // default is at index 2 and channel 0 is removed, this reference is still right but the index
    // has to drop to 1.
    Rtl::Intf<IChannel> FDefaultChannel;
    Rtl::Intf<IChannel> FDenominator;
    // A position in the whole list, with -1 for no channel, matching what IndexOfChannel returns
    // for nil or an absent channel.
    std::int32_t FDefaultChannelIndex = -1;
    std::int32_t FDenominatorIndex = -1;
    TWavelengthArray FEmissionWLAvail;
    TWavelengthArray FExcitationWLAvail;
    std::string FName;
    bool FReadOnly = false;
};

// The default format is remembered by reference and by name, not by index, so reordering the list
// affects neither half.
class TDetectionFormatList : public TEMList, public IDetectionFormatList {
    TN_CLASS(TDetectionFormatList, TEMList, IDetectionFormatList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    // LoadFromStream is handed a version number, so a change to the stored layout needs a new
    // value here for old and new streams to be told apart.
    static std::uint16_t StaticClassVersion() { return 2; }
    // ActiveCount, DefaultFormatName, DetectionFormatClassName.
    static const Rtl::TPropertyTable& PublishedProperties();

    Rtl::Intf<IDetectionFormat> AddLegacyFormat(const std::string& name, std::int32_t channelCount) override;
    Rtl::Intf<IDetectionFormat> AddNewFormat(const std::string& name) override;
    Rtl::Intf<IDetectionFormat> CreateFormat(bool withOwner) override;
    std::int32_t GetActiveCount() override;
    Rtl::Intf<IDetectionFormat> GetDefaultFormat() override { return FDefaultFormat; }
    // Returns the stored name without asking FDefaultFormat, so after the default format is
    // renamed this stays on the old name until FDefaultFormatName is updated.
    std::string GetDefaultFormatName() override { return FDefaultFormatName; }
    std::string GetDetectionFormatClassName() override { return FDetectionFormatClassName; }
    Rtl::Intf<IDetectionFormat> GetFormatItems(std::int32_t index) override;
    bool HasEquivalentFormat(IDetectionFormat* format) override;
    void SetDefaultFormat(IDetectionFormat* format) override;
    void SetDefaultFormatName(const std::string& name) override;
    // Only records the name; formats already in the list keep the class they have.
    void SetDetectionFormatClassName(const std::string& name) override { FDetectionFormatClassName = name; }
    void SetFormatItems(std::int32_t index, IDetectionFormat* format) override;
    std::string UniqueName(const std::string& base) override;

    // C++ takes a default argument from the static type of the pointer, so the default for notify
    // has to agree with the base declaration for calls through either type to mean the same.
    std::int32_t Add(IEMRoot* item, bool notify = true) override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;

private:
    void SyncDefaultFormat();
    void SyncDefaultFormatName();

    Rtl::Intf<IDetectionFormat> FDefaultFormat;
    std::string FDefaultFormatName;
    std::string FDetectionFormatClassName;
};

class TDTFormatContainer : public TEMPersistent, public ZDTFormatContainer {
    TN_CLASS(TDTFormatContainer, TEMPersistent, ZDTFormatContainer)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    void Constructed() override;
    // Hands out the held list itself. There is no setter, so callers change the contents through
    // this reference.
    Rtl::Intf<IDetectionFormatList> GetDetectionFormats() override { return FDetectionFormats; }

    void Assign(Rtl::TPersistent* source) override;
    void ClearModified() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    Rtl::Intf<IDetectionFormatList> FDetectionFormats;
};

// The numerator and denominator indices count active channels of the format. If active channels A,
// B and C have C as numerator, its index is 2; once A is deactivated, the same channel has index
// 1, so channel and index must be brought back in line after such a change.
class TChannelRatio : public TEMRoot, public IChannelRatio {
    TN_CLASS(TChannelRatio, TEMRoot, IChannelRatio)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    // DenominatorIndex, DenominatorIsBackOne, NumeratorIndex, UseChannelNames, UseReciprocal.
    static const Rtl::TPropertyTable& PublishedProperties();
    ~TChannelRatio() override;
    // The bound format reports to a handler on this object, so listening has to end before the
    // ratio is gone; otherwise a later report would call into a destroyed object.
    void BeforeDestruction() override;

    // The value of a ratio for acquisition `index` of a matrix [acquisition][channel].
    static double CalcFloRatio(std::int32_t numeratorIndex, std::int32_t denominatorIndex, bool useReciprocal,
                               bool backOne, const TFloatMatrix& fluor, std::int32_t index);

    void AssignDenominator(IChannelRatio* other) override;
    void AssignNumerator(IChannelRatio* other) override;
    std::string AsString() override;
    std::string DenominatorAsString() override;
    std::string NumeratorAsString() override;
    // The index argument selects the acquisition, while the channel columns come from the stored
    // indices. With numerator index 0, denominator index 2 and index 5, the readings concerned are
    // fluor[5][0] and fluor[5][2], so the matrix columns must follow the order of the active
    // channels. An unset index is passed on as -1.
    double CalcFloRatio(const TFloatMatrix& fluor, std::int32_t index) override {
        return CalcFloRatio(FNumeratorIndex, FDenominatorIndex, FUseReciprocal, FDenominatorIsBackOne, fluor, index);
    }
    // The format arrives as an argument here because the class has no separate setter for it.
    void Initialize(IDetectionFormat* format, bool useFormatDefaults, bool notify) override;
    Rtl::Intf<IChannel> GetDenominator() override { return FDenominator; }
    void SetDenominator(IChannel* channel) override;
    std::int32_t GetDenominatorIndex() override { return FDenominatorIndex; }
    void SetDenominatorIndex(std::int32_t index) override;
    bool GetDenominatorIsBackOne() override { return FDenominatorIsBackOne; }
    void SetDenominatorIsBackOne(bool value) override;
    Rtl::Intf<IDetectionFormat> GetDetectionFormat() override { return FDetectionFormat; }
    Rtl::Intf<IChannel> GetNumerator() override { return FNumerator; }
    void SetNumerator(IChannel* channel) override;
    std::int32_t GetNumeratorIndex() override { return FNumeratorIndex; }
    void SetNumeratorIndex(std::int32_t index) override;
    bool GetUseChannelNames() override { return FUseChannelNames; }
    // Stores the flag and nothing more. It is not among the inputs of CalcFloRatio, so it can't
    // change a computed value.
    void SetUseChannelNames(bool value) override { FUseChannelNames = value; }
    bool GetUseReciprocal() override { return FUseReciprocal; }
    void SetUseReciprocal(bool value) override;

    void Assign(Rtl::TPersistent* source) override;
    // Only equivalence is redefined for ratios; Equals stays as inherited from TEMRoot.
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // The handler of the bound format's modification reports.
    void OnFormatModified(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                          TModificationType type);

protected:
    void DoClear(bool notify, bool deep) override;

private:
    void Listen(IDetectionFormat* format);
    // Takes no argument, so it depends on FDetectionFormat still naming the format that was
    // listened to; call it before that field is replaced or emptied.
    void StopListening();
    void RequireFormat();
    std::string DisplayText(IChannel* channel);
    // Index to channel and channel to index (see the format's active channels).
    void DeriveNumerator();
    void DeriveDenominator();
    void DeriveNumeratorIndex();
    void DeriveDenominatorIndex();
    std::int32_t ActiveCount();

    Rtl::Intf<IChannel> FDenominator;
    // Starts at -1, meaning no channel, in step with the empty FDenominator; the numerator pair
    // starts the same way.
    std::int32_t FDenominatorIndex = -1;
    bool FDenominatorIsBackOne = false;
    Rtl::Intf<IDetectionFormat> FDetectionFormat;
    // Records whether the handler is attached, so that attaching and detaching can stay paired.
    bool FListening = false;
    Rtl::Intf<IChannel> FNumerator;
    std::int32_t FNumeratorIndex = -1;
    bool FUseChannelNames = false;
    bool FUseReciprocal = false;
};

} // namespace BaseModel
