#pragma once
// A light-weight source of standard samples: name, position, inclusion and whether the sample is a standard.
// Analyses offer such sources in their sample lists so that a standard can take its samples from them.

#include "model/intDUDuvModel.h"

#include <cstdint>
#include <string>

namespace AnalysisModel {

struct IStdSampleSource : Rtl::IInterface {
    TN_INTERFACE(IStdSampleSource, "{2E9C4A17-6B3D-4F08-A1C5-D84E7B9F0362}");
    virtual bool GetIsIncluded() = 0;
    virtual bool GetIsStandard() = 0;
    virtual std::int32_t GetPosition() = 0;
    virtual std::string GetPosAsStr() = 0;
};

class TStandardSampleSource : public BaseModel::TEMNamedObject, public IStdSampleSource {
    TN_CLASS(TStandardSampleSource, BaseModel::TEMNamedObject, IStdSampleSource)
    TN_FORWARD_IINTERFACE(BaseModel::TEMNamedObject)
public:
    TStandardSampleSource() = default;
    TStandardSampleSource(const std::string& name, const std::string& posAsStr, std::int32_t position, bool included,
                          bool isStandard)
        : FSourceName(name), FPosition(position), FPosAsStr(posAsStr), FIncluded(included), FIsStandard(isStandard) {}
    // The construction of the named object empties the name; the source's own is set after it.
    void Constructed() override {
        TEMNamedObject::Constructed();
        FName = FSourceName;
    }
    bool GetIsIncluded() override { return FIncluded; }
    bool GetIsStandard() override { return FIsStandard; }
    std::int32_t GetPosition() override { return FPosition; }
    std::string GetPosAsStr() override { return FPosAsStr; }

private:
    std::string FSourceName;
    std::int32_t FPosition = 0;
    std::string FPosAsStr;
    bool FIncluded = false;
    bool FIsStandard = false;
};

} // namespace AnalysisModel
