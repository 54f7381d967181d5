/*
 * Declares pure interfaces only, so the state lives in the classes that implement them. A format
 * list hands out formats, and a format offers its default channel and its denominator as channels
 * or as indices. A channel ratio is initialised from a format and picks a numerator and a
 * denominator channel, which it applies to a matrix of fluorescence values. Results come back as
 * counted Intf references, while arguments are plain pointers, so an implementation that keeps an
 * argument must take its own reference.
 */
#pragma once
// Detection channels, channel lists, detection formats, format lists and channel ratios as the model sees them.
// As with the sample list, an interface here carries the object's own operations; the list operations of a
// channel list or format list are those of IEMList of the same object, and a channel's or format's name is that
// of IEMNamedObject of the same object.

#include "model/intDUDuvModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

using namespace BaseStore;

using TWavelengthArray = std::vector<std::uint32_t>;

// A ratio's denominator was 0.
TN_DECLARE_NELKO_EXCEPTION(EChannelDivideByZero, EEMException, 1003);

// Channels of the older data, by filter element.
enum TEMChRatioElementLegacy : std::uint8_t {
    // The values follow from the order: creOne is 0, creF1 to creF12 are 1 to 12 and creBackF1 is
    // 13, held in one byte. A new entry in the middle would shift all later numbers, and with them
    // the meaning of numbers passed as plain integers.
    creOne,
    creF1,
    creF2,
    creF3,
    creF4,
    creF5,
    creF6,
    creF7,
    creF8,
    creF9,
    creF10,
    creF11,
    creF12,
    creBackF1
};

// One detection channel, described by an emission and an excitation wavelength and an active flag.
// Both wavelengths are unsigned, so a negative value cannot be expressed and would wrap to a large
// one.
struct IChannel : Rtl::IInterface {
    TN_INTERFACE(IChannel, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EB0}");
    virtual bool GetActive() = 0;
    virtual std::string GetDescription() = 0;
    virtual std::string GetWaveLengthsDescription() = 0;
    virtual std::uint32_t GetEmissionWL() = 0;
    virtual void SetEmissionWL(std::uint32_t value) = 0;
    virtual std::uint32_t GetExcitationWL() = 0;
    virtual void SetActive(bool value) = 0;
    virtual void SetExcitationWL(std::uint32_t value) = 0;
    virtual void SetWaveLengthsDescription(const std::string& text) = 0;
};

// The channels of a format, addressed in two ways: by position in the whole list and by position
// among the active channels. The two kinds of index are both plain integers, so the compiler does
// not notice when one is passed for the other.
struct IChannelList : Rtl::IInterface {
    TN_INTERFACE(IChannelList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EB1}");
    virtual std::int32_t ActiveIndexOf(IChannel* channel) = 0;
    // Emission comes first here and in IndexOfFilter, while the wavelength arrays of
    // IDetectionFormat are passed with excitation first. Both arguments have the same type, so
    // swapped values compile without a warning.
    virtual std::int32_t ActiveIndexOfFilter(std::uint32_t emissionWL, std::uint32_t excitationWL) = 0;
    virtual std::int32_t ActiveIndexOfFilter(const std::string& text) = 0;
    virtual void AddActiveNames(Rtl::TStrings* strings) = 0;
    virtual Rtl::Intf<IChannel> AddLegacyChannel(TEMChRatioElementLegacy element, std::int32_t channelCount) = 0;
    // Takes the element as a number. C++ does not convert an integer to an enumeration by itself,
    // so a caller that holds a plain number lands here, while a TEMChRatioElementLegacy value
    // picks the overload above.
    virtual Rtl::Intf<IChannel> AddLegacyChannel(std::int32_t element, std::int32_t channelCount) = 0;
    virtual Rtl::Intf<IChannel> AddNewChannel(const std::string& name) = 0;
    virtual std::string FilteredChannelsAsString(const std::vector<bool>& flags) = 0;
    virtual Rtl::Intf<IChannel> GetLegacyChannel(TEMChRatioElementLegacy element, std::int32_t channelCount) = 0;
    virtual std::int32_t IndexOfFilter(std::uint32_t emissionWL, std::uint32_t excitationWL) = 0;
    virtual std::int32_t IndexOfFilter(const std::string& text) = 0;
    virtual bool IsSubset(IChannelList* other) = 0;
    virtual std::string GetActiveChannelsAsString() = 0;
    virtual void SetActiveChannelsAsString(const std::string& text) = 0;
    virtual std::int32_t GetActiveCount() = 0;
    // The index counts active channels, so it belongs with GetActiveCount and the ActiveIndexOf
    // methods, not with GetChannelItems.
    virtual Rtl::Intf<IChannel> GetActiveItems(std::int32_t index) = 0;
    // (IEMList::GetItems of the same object answers the model object; C++ cannot overload by result.)
    virtual Rtl::Intf<IChannel> GetChannelItems(std::int32_t index) = 0;
    virtual void SetChannelItems(std::int32_t index, IChannel* channel) = 0;
};

// A named set of detection settings. The default channel and the denominator can each be read and
// set in three ways: as a channel, as an index, and as an index among the active channels.
struct IDetectionFormat : Rtl::IInterface {
    TN_INTERFACE(IDetectionFormat, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E90}");
    // Excitation comes first and emission second, the reverse of the filter look-ups in
    // IChannelList. FiltersCompatible takes the same order.
    virtual void AssignAvailableWavelengths(const TWavelengthArray& excitation, const TWavelengthArray& emission) = 0;
    virtual bool FiltersCompatible(const TWavelengthArray& excitation, const TWavelengthArray& emission) = 0;
    virtual bool GetActive() = 0;
    virtual Rtl::Intf<IChannel> GetDefaultChannel() = 0;
    virtual std::int32_t GetDefaultChannelIndex() = 0;
    virtual std::int32_t GetActiveDefaultChannelIndex() = 0;
    virtual std::int32_t GetActiveDenominatorIndex() = 0;
    virtual std::int32_t GetDenominatorIndex() = 0;
    virtual Rtl::Intf<IChannel> GetDenominator() = 0;
    virtual void SetActive(bool value) = 0;
    // The array is returned by value, so changing the result leaves the format as it was; new
    // wavelengths go in through AssignAvailableWavelengths.
    virtual TWavelengthArray GetEmissionWLAvail() = 0;
    virtual TWavelengthArray GetExcitationWLAvail() = 0;
    virtual std::string GetName() = 0;
    virtual bool GetReadOnly() = 0;
    virtual void SetDefaultChannel(IChannel* channel) = 0;
    virtual void SetDefaultChannelIndex(std::int32_t index) = 0;
    virtual void SetActiveDefaultChannelIndex(std::int32_t index) = 0;
    virtual void SetActiveDenominatorIndex(std::int32_t index) = 0;
    virtual void SetDenominatorIndex(std::int32_t index) = 0;
    virtual void SetDenominator(IChannel* channel) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetReadOnly(bool value) = 0;
};

// The formats of one owner. The default format can be reached as an object or by its name, and the
// class name of the formats is kept as text.
struct IDetectionFormatList : Rtl::IInterface {
    TN_INTERFACE(IDetectionFormatList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EB2}");
    virtual Rtl::Intf<IDetectionFormat> AddLegacyFormat(const std::string& name, std::int32_t channelCount) = 0;
    virtual Rtl::Intf<IDetectionFormat> AddNewFormat(const std::string& name) = 0;
    virtual Rtl::Intf<IDetectionFormat> CreateFormat(bool withOwner) = 0;
    virtual std::int32_t GetActiveCount() = 0;
    virtual Rtl::Intf<IDetectionFormat> GetDefaultFormat() = 0;
    virtual std::string GetDefaultFormatName() = 0;
    virtual std::string GetDetectionFormatClassName() = 0;
    // Named apart from IEMList::GetItems for the same reason as GetChannelItems: the result type
    // differs.
    virtual Rtl::Intf<IDetectionFormat> GetFormatItems(std::int32_t index) = 0;
    virtual bool HasEquivalentFormat(IDetectionFormat* format) = 0;
    virtual void SetDefaultFormat(IDetectionFormat* format) = 0;
    virtual void SetDefaultFormatName(const std::string& name) = 0;
    virtual void SetDetectionFormatClassName(const std::string& name) = 0;
    virtual void SetFormatItems(std::int32_t index, IDetectionFormat* format) = 0;
    virtual std::string UniqueName(const std::string& base) = 0;
};

// Lets code ask an object of unknown class for its detection formats through an interface query
// instead of a cast to a concrete class.
struct ZDTFormatContainer : Rtl::IInterface {
    TN_INTERFACE(ZDTFormatContainer, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EB3}");
    virtual Rtl::Intf<IDetectionFormatList> GetDetectionFormats() = 0;
};

// A quotient of two channels of one detection format. Numerator and denominator can each be given
// as a channel or as an index, and a back-one flag and a reciprocal flag modify the ratio.
struct IChannelRatio : Rtl::IInterface {
    TN_INTERFACE(IChannelRatio, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EB4}");
    virtual void AssignDenominator(IChannelRatio* other) = 0;
    virtual void AssignNumerator(IChannelRatio* other) = 0;
    virtual std::string AsString() = 0;
    virtual std::string DenominatorAsString() = 0;
    virtual std::string NumeratorAsString() = 0;
    virtual double CalcFloRatio(const TFloatMatrix& fluor, std::int32_t index) = 0;
    // The two flags sit side by side and have the same type, so their order needs care at the
    // call: useFormatDefaults first, then notify.
    virtual void Initialize(IDetectionFormat* format, bool useFormatDefaults, bool notify) = 0;
    virtual Rtl::Intf<IChannel> GetDenominator() = 0;
    virtual void SetDenominator(IChannel* channel) = 0;
    virtual std::int32_t GetDenominatorIndex() = 0;
    virtual void SetDenominatorIndex(std::int32_t index) = 0;
    virtual bool GetDenominatorIsBackOne() = 0;
    virtual void SetDenominatorIsBackOne(bool value) = 0;
    virtual Rtl::Intf<IDetectionFormat> GetDetectionFormat() = 0;
    virtual Rtl::Intf<IChannel> GetNumerator() = 0;
    virtual void SetNumerator(IChannel* channel) = 0;
    virtual std::int32_t GetNumeratorIndex() = 0;
    virtual void SetNumeratorIndex(std::int32_t index) = 0;
    virtual bool GetUseChannelNames() = 0;
    virtual void SetUseChannelNames(bool value) = 0;
    virtual bool GetUseReciprocal() = 0;
    virtual void SetUseReciprocal(bool value) = 0;
};

} // namespace BaseModel
