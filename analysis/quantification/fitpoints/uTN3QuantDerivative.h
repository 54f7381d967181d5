/*
 * Keeps the smoothed curves, derivatives and background lines of a run in Ttn3_Quant2DStats, which
 * the derivative cache holds by a counted reference beside a list of result records.
 * Ttn3_QuantSecondDerivative in turn holds the cache and evaluates one sample index at a time,
 * with a Ttn3_Quant2DScale handed in by reference. The spline class stands apart from the cache:
 * it takes one curve as plain x and y arrays and returns a number. The cache and the analysis each
 * have their own Prepared flag, and both flags start out false.
 */
#pragma once
// The second-derivative-maximum method of the fit-points pipeline: a cache of smoothed curves and their
// derivatives over a linear background, a saturation figure from a logistic fit, a two-line model joined by a
// quintic blend, and the per-sample evaluation that combines them.

#include "analysis/quantification/fitpoints/uTN3QuantAnalysis.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FitPointsModel {

// Two straight lines joined between two knots.
struct TquantD2SplineData {
    double Slope1 = 0, Intercept1 = 0, Slope2 = 0, Intercept2 = 0, Knot1 = 0, Knot2 = 0;
};

// Parallel vectors: the outer index is the sample in each of them, and X, Y, F, D1 and D2 have a
// second index for the point. PooledDeviation is the exception, a single figure for the whole set.
class Ttn3_Quant2DStats : public Rtl::TInterfacedObject {
    TN_CLASS(Ttn3_Quant2DStats, Rtl::TInterfacedObject)
public:
    void SetNumSamples(std::int32_t n);
    void SetNumPoints(std::int32_t sample, std::int32_t n);
    void Flush();

    std::vector<std::int32_t> BgFirst, BgLast;
    std::vector<double> BgIntercept, BgSlope, BgDeviation;
    std::vector<BaseRuntime::TtcDoubleArray> X, Y, F, D1, D2;
    std::vector<std::int32_t> NumPoints;
    double PooledDeviation = 0;
};

struct TquantDerivativeRecord {
    // A fresh record says that the reaction is unknown and that there is no cache error, so cseOK
    // alone doesn't show that a sample was examined.
    TquantF2ReactionStatus Reaction = rsUnknown;
    TquantF2CacheStatErr Cache = cseOK;
    std::string Message;
    std::int32_t PeakPosition = 0;
};

class Ttn3_QuantDerivativeCache : public Rtl::TInterfacedObject {
    TN_CLASS(Ttn3_QuantDerivativeCache, Rtl::TInterfacedObject)
public:
    Ttn3_QuantDerivativeCache();
    // Swaps the held data set and nothing else. Stats, Records and Prepared keep what they had
    // from the former samples until another call changes them.
    void SetSamples(BaseRuntime::ItcDataSet* samples) { FSamples = samples; }
    void FlushCache();
    void Prepare();
    // Positions of the last sample examined.
    void CalculateMinMax(std::int32_t i);
    bool CheckSanity(std::int32_t i, Ttn3_CrossingPoint& cp);
    void CheckSignificance(std::int32_t i, Ttn3_CrossingPoint& cp);
    bool CheckCompleteReaction(std::int32_t i, bool strict, Ttn3_CrossingPoint& cp);
    bool CheckIncompleteReaction(std::int32_t i, Ttn3_CrossingPoint& cp);
    // values[s..] and s, past the rise or fall at the start of a derivative.
    static BaseRuntime::TtcDoubleArray TrimInitialGarbage(const BaseRuntime::TtcDoubleArray& values,
                                                          std::int32_t& offset);

    Rtl::Intf<Ttn3_Quant2DStats> Stats;
    std::vector<TquantDerivativeRecord> Records;
    bool Prepared = false;
    // One set of positions for the whole cache, not one per sample, so they have to be read before
    // another sample is examined.
    std::int32_t MinF = 0, MaxF = 0, MaxD1 = 0, MinD2 = 0, MaxD2 = 0;
    // Constant members that aren't static take away the implicit copy assignment of the class.
    const std::int32_t PolyOrder = 2, EdgeMargin = 4, Window = 9;

private:
    bool Estimate(std::int32_t s, bool smooth);
    void FindBackground();
    void FitBackground(std::int32_t s);
    void AdjustLinearBackground();
    void PrepareStatistics();
    Rtl::Intf<BaseRuntime::ItcDataSet> FSamples;
};

class Ttn3_Quant2DScale : public Rtl::TInterfacedObject {
    TN_CLASS(Ttn3_Quant2DScale, Rtl::TInterfacedObject)
public:
    void Calc(BaseRuntime::ItcDataSet* samples);
    BaseRuntime::TtcFloatMatrix Y;
    BaseRuntime::TtcDoubleArray Saturation, SignalToNoise;
};

class Ttn3_Quant2DSpline : public Rtl::TInterfacedObject {
    TN_CLASS(Ttn3_Quant2DSpline, Rtl::TInterfacedObject)
public:
    double Calc(const BaseRuntime::TtcDoubleArray& x, const BaseRuntime::TtcDoubleArray& y, bool fourier);
    double Calc2(const BaseRuntime::TtcDoubleArray& x, const BaseRuntime::TtcDoubleArray& y, double start);
    double C2Fit(const TquantD2SplineData& p, double x) const;
    double Err(const TquantD2SplineData& p) const;
    // Static, so it depends on the parameters passed in alone and not on Data or the kept curve.
    static double D2Max(const TquantD2SplineData& p);

    std::int32_t N = 0;
    BaseRuntime::TtcDoubleArray X, Y, Weights, Smoothed;
    bool Fourier = false;
    TquantD2SplineData Data;

private:
    void Keep(const BaseRuntime::TtcDoubleArray& x, const BaseRuntime::TtcDoubleArray& y);
    TquantD2SplineData StartEstimate(double knot1);
    double Fit(const TquantD2SplineData& start, bool forward);
};

class Ttn3_QuantSecondDerivative : public Ttn3_qcpAnalysis {
    TN_CLASS(Ttn3_QuantSecondDerivative, Ttn3_qcpAnalysis)
public:
    Ttn3_QuantSecondDerivative();
    void SetDSIn(BaseRuntime::ItcDataSet* value) override;
    void Calc() override;
    void Clear() override;
    Rtl::Intf<Ttn3_QuantDerivativeCache> Cache;
    double Value = 0;
    bool Prepared = false;

private:
    void Evaluate(std::int32_t s, Ttn3_Quant2DScale& scale);
};

} // namespace FitPointsModel
