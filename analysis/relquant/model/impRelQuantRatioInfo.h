#pragma once
// The spread of the ratios behind one relative-quantification result: one list of ratios (one target), or the
// ratios and mean ratio per target of a result that combines several targets, with their arithmetic and
// geometric means and a pooled error. Plain counted objects, never streamed.

#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "platform/rtl/Classes.h"

#include <string>
#include <vector>

namespace RelQuantModel {

struct IConcRatioInfo : Rtl::IInterface {
    TN_INTERFACE(IConcRatioInfo, "{27D3BC6C-D7D4-40B5-B11A-81C84AF389A2}");
    virtual Rtl::Intf<BaseModel::IDoubleList> GetRatios() = 0;
    virtual void AddTargetRatio(double ratio) = 0;
};

struct ITargetConcRatioInfo : Rtl::IInterface {
    TN_INTERFACE(ITargetConcRatioInfo, "{821D0D30-F39C-4959-A5E5-2EA7E509411C}");
    virtual double GetMeanRatio() = 0;
    virtual Rtl::Intf<BaseModel::IDoubleList> GetRatios() = 0;
    virtual std::string GetTarget() = 0;
    virtual void SetMeanRatio(double value) = 0;
};

struct IMeanConcRatioInfo : Rtl::IInterface {
    TN_INTERFACE(IMeanConcRatioInfo, "{B76A8951-30F9-4DF2-9DBB-232ADB14513A}");
    virtual double GetMeanRatio() = 0;
    virtual double GetGeoMeanRatio() = 0;
    virtual std::int32_t GetTargetCount() = 0;
    virtual Rtl::Intf<ITargetConcRatioInfo> GetTargetInfo(std::int32_t index) = 0;
    virtual void AddTargetRatio(const std::string& target, double ratio) = 0;
    // EBaseAnalysis 7180 (Warning) when the target has a mean ratio already; the first one stays.
    virtual void AddTargetMeanRatio(const std::string& target, double meanRatio) = 0;
    virtual void Calculate() = 0;
    virtual std::int32_t IndexOfTarget(const std::string& target) = 0;
};

class TBaseConcRatioInfo : public Rtl::TInterfacedObject, public IBaseConcRatioInfo {
    TN_CLASS(TBaseConcRatioInfo, Rtl::TInterfacedObject, IBaseConcRatioInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Every descendant replaces both: here they fail with an assertion naming the class.
    void Clear() override;
    double GetError() override;
    bool GetHasError() override { return false; }
};

class TConcRatioInfo : public TBaseConcRatioInfo, public IConcRatioInfo {
    TN_CLASS(TConcRatioInfo, TBaseConcRatioInfo, IConcRatioInfo)
    TN_FORWARD_IINTERFACE(TBaseConcRatioInfo)
public:
    TConcRatioInfo();
    Rtl::Intf<BaseModel::IDoubleList> GetRatios() override { return FRatios; }
    void AddTargetRatio(double ratio) override { FRatios->AddDouble(ratio); }
    // The sample standard deviation (divisor n - 1) from two ratios on; 0 below.
    double GetError() override;
    bool GetHasError() override { return FRatios->GetCount() >= 2; }
    void Clear() override { FRatios->Clear(); }

private:
    Rtl::Intf<BaseModel::IDoubleList> FRatios;
};

class TTargetConcRatioInfo : public Rtl::TInterfacedObject, public ITargetConcRatioInfo {
    TN_CLASS(TTargetConcRatioInfo, Rtl::TInterfacedObject, ITargetConcRatioInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TTargetConcRatioInfo(std::string target = {});
    double GetMeanRatio() override { return FMeanRatio; }
    Rtl::Intf<BaseModel::IDoubleList> GetRatios() override { return FRatios; }
    std::string GetTarget() override { return FTarget; }
    void SetMeanRatio(double value) override { FMeanRatio = value; }

private:
    double FMeanRatio = 0;
    Rtl::Intf<BaseModel::IDoubleList> FRatios;
    std::string FTarget;
};

class TMeanConcRatioInfo : public TBaseConcRatioInfo, public IMeanConcRatioInfo {
    TN_CLASS(TMeanConcRatioInfo, TBaseConcRatioInfo, IMeanConcRatioInfo)
    TN_FORWARD_IINTERFACE(TBaseConcRatioInfo)
public:
    TMeanConcRatioInfo() = default;
    double GetMeanRatio() override { return FMeanRatio; }
    double GetGeoMeanRatio() override { return FGeoMeanRatio; }
    double GetError() override { return FError; }
    bool GetHasError() override { return FHasError; }
    std::int32_t GetTargetCount() override { return static_cast<std::int32_t>(FTargetInfos.size()); }
    Rtl::Intf<ITargetConcRatioInfo> GetTargetInfo(std::int32_t index) override;
    void AddTargetRatio(const std::string& target, double ratio) override;
    void AddTargetMeanRatio(const std::string& target, double meanRatio) override;
    // Means over the targets' mean ratios, then the error pooled from every ratio's deviation from its own
    // target's mean. Defined for positive mean ratios only (the caller's to ensure).
    void Calculate() override;
    // By the whole name, ASCII case-insensitive as the system's string lists look names up; -1 when absent.
    std::int32_t IndexOfTarget(const std::string& target) override;
    // Empties every target's ratios; the targets, their mean ratios and the derived values stay.
    void Clear() override;

private:
    Rtl::Intf<ITargetConcRatioInfo> FindOrCreateTargetInfo(const std::string& target);
    bool FHasError = false;
    std::vector<Rtl::Intf<ITargetConcRatioInfo>> FTargetInfos;
    double FGeoMeanRatio = 0;
    double FMeanRatio = 0;
    double FError = 0;
};

} // namespace RelQuantModel
