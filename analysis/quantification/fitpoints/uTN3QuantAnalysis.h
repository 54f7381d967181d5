#pragma once
// The fit-points crossing-point pipeline: background, noise band, crossing points by one of several methods and
// the standard line of the standards' crossing points, assembled by Ttn3_Quantification. The fit-points
// calculator runs it with the first-N-points method over background-corrected curves; the other methods are
// owned and dispatched to but run nowhere else.
//
// One pipeline object serves one thread at a time. The fit-region method copies through one scratch pair of the
// unit, so it must not run in two threads at once.

#include "analysis/framework/intZDAnalysis.h"
#include "analysis/quantification/fitpoints/uTN3Analysis.h"
#include "analysis/quantification/fitpoints/uTN3QuantAnalysisUtil.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FitPointsModel {

// An automatic threshold that cannot be found; Position is the standard's index that caused it, -1 for none.
class ENoThreshold : public AnalysisModel::EBaseAnalysis {
public:
    ENoThreshold(const std::string& message, std::int32_t errorNo, std::int32_t position)
        : EBaseAnalysis(message, errorNo, BaseRuntime::NelkoES_Warning), Position(position) {}
    ENoThreshold(BaseRuntime::TNelkoFmt, const std::string& format, BaseRuntime::TNelkoFormatArgs args,
                 std::int32_t errorNo, std::int32_t position)
        : EBaseAnalysis(BaseRuntime::NelkoFmt, format, args, errorNo, BaseRuntime::NelkoES_Warning),
          Position(position) {}
    const char* ClassName() const override { return "ENoThreshold"; }
    std::int32_t Position;
};

// A step that yields crossing points, one record per sample.
class Ttn3_qcpAnalysis : public Ttn3_TNAnalysis {
    TN_CLASS(Ttn3_qcpAnalysis, Ttn3_TNAnalysis)
public:
    Ttn3_CrossingPoints CrossingPoints;
    virtual bool FindMinError() { return true; }
};

class Ttn3_QuantBaseLine : public Ttn3_TNAnalysis {
    TN_CLASS(Ttn3_QuantBaseLine, Ttn3_TNAnalysis)
public:
    void Calc() override;
    Ttn3_QVBackground Background = bgNone;
    double ScaleValue = 100.0;
};

class Ttn3_QuantReshapeData : public Ttn3_TNAnalysis {
    TN_CLASS(Ttn3_QuantReshapeData, Ttn3_TNAnalysis)
public:
    Ttn3_QuantReshapeData();
    void Calc() override;
    void Clear() override;
    Rtl::Intf<Ttn3_QuantBaseLine> BaseLine;
};

class Ttn3_QuantHorizontalNoiseBand : public Ttn3_TNAnalysis {
    TN_CLASS(Ttn3_QuantHorizontalNoiseBand, Ttn3_TNAnalysis)
public:
    void Calc() override;
    void Clear() override;
    double NoiseBand = 0;
};

class Ttn3_QuantRemoveNoise : public Ttn3_TNAnalysis {
    TN_CLASS(Ttn3_QuantRemoveNoise, Ttn3_TNAnalysis)
public:
    Ttn3_QuantRemoveNoise();
    void Calc() override;
    void Clear() override;
    TQVNoiseBand NoiseMode = nbNone;
    Rtl::Intf<Ttn3_QuantHorizontalNoiseBand> Horizontal;
};

class Ttn3_QuantMakeResults;

// A straight line through log10 of the first N kept points of each sample; the crossing point is where the line
// reaches log10 of the threshold. The lines are fitted once per input (Prepare); the automatic threshold only
// recomputes the crossing points for each threshold it tries.
class Ttn3_QuantFirstNPoints : public Ttn3_qcpAnalysis {
    TN_CLASS(Ttn3_QuantFirstNPoints, Ttn3_qcpAnalysis)
public:
    Ttn3_QuantFirstNPoints() { Initialise(); }
    void Initialise();
    void SetDSIn(BaseRuntime::ItcDataSet* value) override;
    void SetNumFitPoints(std::int32_t n);
    void SetNumSamples(std::int32_t n);
    bool Prepare();
    void Calc() override;
    bool FindMinError() override;
    // Answers false when no grid value gave a valid curve; Width receives the grid's step.
    bool FindMinErrorPrim(std::int32_t steps, double lo, double hi, double& width);

    bool IsLog = true;
    std::int32_t NumFitPoints = 0;
    std::int32_t NumSamples = 0;
    bool Prepared = false;
    bool Valid = false;
    double Threshold = 0;
    BaseRuntime::TtcDoubleArray Intercepts, Slopes;
    std::vector<bool> IsStandard;
    std::int32_t LastCycle = 0;
    Ttn3_QuantMakeResults* Results = nullptr; // the pipeline's results step, owned by the pipeline
};

// The threshold-crossing method: the last crossing of each curve with T stays.
class Ttn3_QuantThreshold : public Ttn3_qcpAnalysis {
    TN_CLASS(Ttn3_QuantThreshold, Ttn3_qcpAnalysis)
public:
    void Calc() override;
    void Clear() override;
    double Threshold = 0;
    bool Flag = true; // carried, not used by the calculation
};

// A line through the points between two levels; the crossing point is where it reaches the lower level.
class Ttn3_QuantFitRegion : public Ttn3_qcpAnalysis {
    TN_CLASS(Ttn3_QuantFitRegion, Ttn3_qcpAnalysis)
public:
    void Calc() override;
    void Clear() override;
    double GetYPosition(std::int32_t index) const { return index == 1 ? FY1 : FY2; }
    void SetYPosition(std::int32_t index, double value) { (index == 1 ? FY1 : FY2) = value; }
    bool IsLog = true;

private:
    double FY1 = 0, FY2 = 0;
};

class Ttn3_QuantFirstDerivative : public Ttn3_qcpAnalysis {
    TN_CLASS(Ttn3_QuantFirstDerivative, Ttn3_qcpAnalysis)
public:
    void Calc() override {}
};

class Ttn3_QuantSecondDerivative;

class Ttn3_QuantFindCrossingPoints : public Ttn3_qcpAnalysis {
    TN_CLASS(Ttn3_QuantFindCrossingPoints, Ttn3_qcpAnalysis)
public:
    Ttn3_QuantFindCrossingPoints();
    ~Ttn3_QuantFindCrossingPoints() override;
    void Calc() override;
    void Clear() override;
    Ttn3_QVMethod Method = amFirstN;
    Rtl::Intf<Ttn3_QuantThreshold> ThresholdStep;
    Rtl::Intf<Ttn3_QuantFirstNPoints> FirstN;
    Rtl::Intf<Ttn3_QuantFitRegion> FitRegion;
    Rtl::Intf<Ttn3_QuantSecondDerivative> SecondDerivative;
    Rtl::Intf<Ttn3_QuantFirstDerivative> FirstDerivative;
    Ttn3_QuantMakeResults* Results = nullptr;
};

// The standard line of the standards' crossing points (or of an external curve) and its fit error, fitted by
// "NoStdCurveCalc" on the standard-curve library.
class Ttn3_QuantMakeResults : public Ttn3_qcpAnalysis {
    TN_CLASS(Ttn3_QuantMakeResults, Ttn3_qcpAnalysis)
public:
    void Calc() override { CalcStdLine(); }
    virtual void CalcStdLine();
    std::int32_t NumSamples = 0;
    std::vector<bool> ActiveSamples, SampleIsStandard;
    std::vector<double> SampleConcentration;
    Rtl::Intf<BaseRuntime::ItcVecFloatPair> ExternalCurve;
    double FitError = 0;
    bool StdLineValid = false;
    std::vector<double> KnownConcentrations, KnownCrossingPoints;
};

class Ttn3_Quantification : public Ttn3_TNAnalysis {
    TN_CLASS(Ttn3_Quantification, Ttn3_TNAnalysis)
public:
    Ttn3_Quantification();
    void Calc() override;
    void Clear() override;

    void SetMethod(Ttn3_QVMethod m);
    void SetBackground(Ttn3_QVBackground b);
    void SetNumFitPoints(std::int32_t n) { FFindCrossingPoints->FirstN->SetNumFitPoints(n); }
    void SetNumSamples(std::int32_t n) { FMakeResults->NumSamples = n; }
    void SetActiveSamples(const std::vector<bool>& v) { FMakeResults->ActiveSamples = v; }
    void SetSampleIsStandard(const std::vector<bool>& v) { FMakeResults->SampleIsStandard = v; }
    void SetSampleConcentration(const std::vector<double>& v) { FMakeResults->SampleConcentration = v; }
    void SetNoiseBandYPosition(double x);
    void SetThreshold(double x) { FFindCrossingPoints->FirstN->Threshold = x; }
    void SetExternalData(BaseRuntime::ItcVecFloatPair* pair) { FMakeResults->ExternalCurve = pair; }
    // The other methods' levels, which the pipeline's own settings do not reach.
    void SetCrossingThreshold(double x) { FFindCrossingPoints->ThresholdStep->Threshold = x; }
    void SetRegion(double y1, double y2);

    BaseRuntime::TtcDoubleArray GetCrossingPoint();
    Rtl::Intf<BaseRuntime::ItcDataSet> GetFPDSPostNoiseBand() { return FRemoveNoise->GetDSOut(); }
    double GetThreshold() { return FFindCrossingPoints->FirstN->Threshold; }
    Rtl::Intf<BaseRuntime::ItcDataSet> GetDataBaseline() { return FReshapeData->GetDSOut(); }
    std::vector<bool> GetIsCPHigh();
    std::vector<bool> GetIsCPLow();
    std::vector<bool> GetIsCPValid();
    Ttn3_QVMethod GetMethod() const { return FFindCrossingPoints->Method; }
    Ttn3_QVBackground GetBackground() const { return FReshapeData->BaseLine->Background; }
    double GetNoiseBandYPosition() const { return FRemoveNoise->Horizontal->NoiseBand; }
    std::int32_t GetNumFitPoints() const { return FFindCrossingPoints->FirstN->NumFitPoints; }
    std::int32_t GetNumSamples() const { return FMakeResults->NumSamples; }
    const std::vector<bool>& GetActiveSamples() const { return FMakeResults->ActiveSamples; }
    const std::vector<bool>& GetSampleIsStandard() const { return FMakeResults->SampleIsStandard; }
    const std::vector<double>& GetSampleConcentration() const { return FMakeResults->SampleConcentration; }
    const Rtl::Intf<BaseRuntime::ItcVecFloatPair>& GetExternalData() const { return FMakeResults->ExternalCurve; }
    // The fit error and validity of the last standard line.
    double GetFitError() const { return FMakeResults->FitError; }
    bool GetStdLineValid() const { return FMakeResults->StdLineValid; }
    const Ttn3_CrossingPoints& GetCrossingPoints() const { return FMakeResults->CrossingPoints; }

    bool AutoThreshold = false;
    std::int32_t LastCycle = 0;

private:
    bool HasSufficientData();
    std::vector<bool> StatusArray(bool (*test)(const Ttn3_cpStatuses&));

    Rtl::Intf<Ttn3_QuantReshapeData> FReshapeData;
    Rtl::Intf<Ttn3_QuantRemoveNoise> FRemoveNoise;
    Rtl::Intf<Ttn3_QuantFindCrossingPoints> FFindCrossingPoints;
    Rtl::Intf<Ttn3_QuantMakeResults> FMakeResults;
};

// The least-squares line y = a + b x of the fit-points method; false when the points cannot determine it.
bool FitPointsLine(std::span<const double> x, std::span<const double> y, double& a, double& b);

} // namespace FitPointsModel
