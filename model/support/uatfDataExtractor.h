#pragma once
// The data extractor over one imported ATF file set: the legacy sample records, fluorescence data sets of a
// channel or channel ratio against cycle, temperature or time within a time window (optionally
// colour-compensated through the temperature polynomials of a colour-compensation record), the temperature data
// set and the plain-English summary of the run.

#include "model/support/intTNS3ATFUtil.h"
#include "platform/rtl/Classes.h"

#include <array>

namespace BaseModelSupport {

class TatfDataExtractor : public Rtl::TInterfacedObject, public IatfDataExtractor {
    TN_CLASS(TatfDataExtractor, Rtl::TInterfacedObject, IatfDataExtractor)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Rtl::Intf<BaseRuntime::ItcDataSet> CreateDataSet(Ttn3CreateDataSetOrder order, IAbtCC* cc, long double fromTime,
                                                      long double toTime, Ttn3YAxis yAxis, bool useCC,
                                                      bool applyGains) override;
    Rtl::Intf<BaseRuntime::ItcDataSet> CreateTemperatureDataSet() override;
    Rtl::Intf<IatfData> GetData() override { return FData; }
    bool GetGotF() override;
    bool GetIsValid() override;
    std::string GetDescription() override;
    std::int32_t GetSampleCount() override;
    Rtl::Intf<Itn3Samples> GetSamples() override;
    void SetData(IatfData* data) override { FData = data; }

    // The first acquisition at or after the time, and the last at or before it; -1 without a valid set.
    std::int32_t FirstAcquisitionAtOrAfter(long double time);
    std::int32_t LastAcquisitionAtOrBefore(long double time);

    // The four coefficients of one polynomial (highest power first) and its value at T, in extended precision.
    using TCoefficients = std::array<long double, 4>;
    static long double PolynomialValue(const TCoefficients& c, long double t);
    // A colour-compensation record's sets A, F, J, C, each three channels of coefficients.
    struct TCalibration {
        std::array<std::array<TCoefficients, 3>, 4> Sets{};
    };
    static TCalibration CalibrationOf(IAbtCC* cc);
    // The inverse mixing matrix of the dyes and the background at temperature T (ratio empty: 1.0 each).
    struct TMixing {
        bool Invertible = false;
        double Inverse[3][3] = {};
        double Background[3] = {};
    };
    // The bits of the temperature and the gain ratios: equal keys give equal matrices (and NaN keys order too).
    using TMixingKey = std::array<std::uint64_t, 4>;
    static TMixing Mixing(const TCalibration& calibration, const double* ratio, long double t);
    // Raw minus background through the inverse; the raw values themselves when the matrix was not invertible.
    static std::array<double, 3> Apply(const TMixing& mixing, const std::array<double, 3>& raw);
    // The compensated channel values of raw ones at temperature T (ratio empty: 1.0 each); the raw values when
    // the mixing matrix cannot be inverted.
    static std::array<double, 3> Compensate(const TCalibration& calibration, const std::array<double, 3>& raw,
                                            const double* ratio, long double t);

private:
    Rtl::Intf<IatfData> FData;
};

class CoatfDataExtractor {
public:
    static Rtl::Intf<IatfDataExtractor> CreateInstance();
};

} // namespace BaseModelSupport
