#pragma once
// The instrument's reply to "GetFilters": the excitation and emission filter wheels with their flat-field
// parameters, the marker and lamp-intensity references and the fluorescence scaling factor.

#include "platform/rtl/Object.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Rtl {
class TStrings;
}

namespace ServiceDefinitions {

class TFilter : public Rtl::TObject {
    TN_CLASS(TFilter, Rtl::TObject)
public:
    TFilter(int position, int value, const std::array<int, 6>& parameters);
    int GetFlatFieldParameter(int index) const { return FParameters.at(static_cast<std::size_t>(index)); }

    int Position = 0;
    int Value = 0;
    bool MarkerRef = false;
    bool LampIntensityRef = false;

private:
    std::array<int, 6> FParameters;
};

// The filters of one wheel in reply order; the wheel owns them.
class TFilterWheel : public Rtl::TObject {
    TN_CLASS(TFilterWheel, Rtl::TObject)
public:
    TFilterWheel() = default;
    void Insert(int position, int value, const std::array<int, 6>& parameters);
    // Index 0 or more marks the filter there (EListError beyond the wheel); a negative index marks nothing.
    void SetMarkerRefPosition(int index);
    void SetLampIntensityRefPosition(int index);
    int Count() const { return static_cast<int>(FFilters.size()); }
    // EListError beyond the wheel.
    TFilter* Items(int index) const;
    void Clear() { FFilters.clear(); }

private:
    std::vector<std::unique_ptr<TFilter>> FFilters;
};

class TDetection : public Rtl::TObject {
    TN_CLASS(TDetection, Rtl::TObject)
public:
    // An empty reply gives two empty wheels; a faulty one raises Exception "Invalid parameter on GetFilters
    // command received: <reason>".
    TDetection(const std::string& reply, bool withReferences);
    // Outputs unchanged when the wheel is empty.
    void GetExitationFilter(int index, int& position, int& value, bool& markerRef, bool& lampIntensityRef) const;
    void GetEmissionFilter(int index, int& position, int& value, bool& markerRef) const;
    // The number at the index, -1 beyond the end.
    static int GetFilterValue(const Rtl::TStrings& lines, int index);

    TFilterWheel& ExcitationWheel() { return FExcitation; }
    TFilterWheel& EmissionWheel() { return FEmission; }
    // -1 when the reply does not give it, 0 when no reply was parsed.
    int FluorescenceScalingFactor = 0;

private:
    TFilterWheel FExcitation;
    TFilterWheel FEmission;
};

} // namespace ServiceDefinitions
