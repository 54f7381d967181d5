#pragma once
// Unit VktFilters: the six excitation and six emission filters of the detection unit as the detection controller
// describes them (wavelength, bandwidth, type, date, six flat-field parameters, and per excitation filter a
// reference-channel factor), the search by wavelength, and the name of the installed filter set from
// VKTFilterTypes.xml in the check files' folder (CheckFiles.h).
//
// These classes are the checks' own; the controller's filter records of the instrument software are another
// family of classes.

#include "platform/rtl/Classes.h"
#include "platform/rtl/TypInfo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace CommandWorkbench {
class TTableResp;
}

namespace CheckCore {

inline constexpr int FilterNotFound = -1;
inline constexpr int NumberOfFlatFieldParams = 6;
// Raised through the framework service's RaiseAlarm when VKTFilterTypes.xml cannot be read.
inline constexpr int FilterTypesFileAlarm = 640002004;

class TVktFilter : public Rtl::TPersistent {
    TN_CLASS(TVktFilter, Rtl::TPersistent)
public:
    static const Rtl::TPropertyTable& PublishedProperties();

    int FlatFieldParamCount() const { return NumberOfFlatFieldParams; }
    const std::string& Name() const { return FFilterName; }
    int Position() const { return FFilterPos; }
    int BandWidth() const { return FFilterBandWidth; }
    int FilterType() const { return FFilterType; }
    int Date() const { return FFilterDate; }
    int WaveLength() const { return FFilterWaveLength; }
    // Number 0 to 5; another raises ERangeError.
    int GetFlatFieldParam(int number) const;

protected:
    explicit TVktFilter(std::string name) : FFilterName(std::move(name)) {}
    void Set(int position, int waveLength, int bandWith, int filterType, int date,
             const std::array<int, NumberOfFlatFieldParams>& params);
    // The common values of a GetEXFilterParameter or GetEMFilterParameter response; typeName: "ExType"/"EmType".
    void Set(int position, const CommandWorkbench::TTableResp& response, const char* typeName);
    void CopyFrom(const TVktFilter& other);

private:
    friend class TVktFilters; // places its filters at their positions
    std::string FFilterName;
    int FFilterPos = -1;
    int FFilterBandWidth = -1;
    int FFilterType = -1;
    int FFilterDate = -1;
    int FFilterWaveLength = -1;
    std::array<int, NumberOfFlatFieldParams> FFlatFieldParam{-1, -1, -1, -1, -1, -1};
};

class TVktExFilter : public TVktFilter {
    TN_CLASS(TVktExFilter, TVktFilter)
public:
    TVktExFilter() : TVktFilter("excitation") {}
    static const Rtl::TPropertyTable& PublishedProperties();

    int RefChannelFactor() const { return FRefChannelFactor; }
    // From the controller's GetEXFilterParameter response.
    void Update(int position, const CommandWorkbench::TTableResp& response, int exRefChannelFactor);
    void Update(int position, int waveLength, int bandWith, int filterType, int date, int refChannelFactor,
                int param0, int param1, int param2, int param3, int param4, int param5);
    void CopyFrom(const TVktExFilter& other);

private:
    int FRefChannelFactor = 0;
};

class TVktEmFilter : public TVktFilter {
    TN_CLASS(TVktEmFilter, TVktFilter)
public:
    TVktEmFilter() : TVktFilter("emission") {}
    // From the controller's GetEMFilterParameter response.
    void Update(int position, const CommandWorkbench::TTableResp& response);
    void Update(int position, int waveLength, int bandWith, int filterType, int date, int param0, int param1,
                int param2, int param3, int param4, int param5);
    using TVktFilter::CopyFrom;
};

class TVktFilters : public Rtl::TPersistent {
    TN_CLASS(TVktFilters, Rtl::TPersistent)
public:
    // Six filters of each kind at positions 0 to 5, every value -1 until updated.
    TVktFilters();
    static const Rtl::TPropertyTable& PublishedProperties();

    int NumberOfExFilters() const { return static_cast<int>(FExFilters.size()); }
    int NumberOfEmFilters() const { return static_cast<int>(FEmFilters.size()); }
    int ExMarkerDetectionFilterPos = -1;
    int EmMarkerDetectionFilterPos = -1;
    int LampIntensityFilterPos = -1;
    int FluorScalingFactor = -1;
    int LampMinIntensity = 0;
    int EepromStructureType = 0;

    void UpdateExFilter(int position, const CommandWorkbench::TTableResp& response, int refChanFactor);
    void UpdateFilter(int position, const CommandWorkbench::TTableResp& response);
    // Position 0 to 5; another raises ERangeError.
    TVktExFilter& GetExFilter(int position) const;
    TVktEmFilter& GetEmFilter(int position) const;
    // Copies the given filter's values (its own Position included) into the stored one at position.
    void SetExFilter(int position, const TVktExFilter& filter);
    void SetEmFilter(int position, const TVktEmFilter& filter);
    bool IsExFilter(int exWaveLength) const { return SearchExPosition(exWaveLength) != FilterNotFound; }
    bool IsEmFilter(int emWaveLength) const { return SearchEmPosition(emWaveLength) != FilterNotFound; }
    // The Position of the first filter in position order with that wavelength; FilterNotFound when none.
    int SearchExPosition(int exWaveLength) const;
    int SearchEmPosition(int emWaveLength) const;
    int GetVktFilterType() const { return 0; }

    // The "name" of the first filter set of VKTFilterTypes.xml whose twelve elements ("ExFilter" for an
    // excitation filter, any other name for an emission filter, each with "pos" and "value") all equal these
    // filters' wavelengths. Empty when the file is missing or no set matches; a file that cannot be read or
    // walked (not well-formed, a set of fewer than twelve elements, a position outside 0 to 5, a value that is
    // no number) raises alarm 640002004 and gives empty text.
    std::string GetFilterSetName() const;

private:
    std::array<std::unique_ptr<TVktExFilter>, 6> FExFilters;
    std::array<std::unique_ptr<TVktEmFilter>, 6> FEmFilters;
};

} // namespace CheckCore
