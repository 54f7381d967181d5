#pragma once
// Turns an older stored curve ("StandardCurveDataObject" or "QuantStdCurve") into a "StdCurve": one positive,
// included standard per stored pair with its sample name and position, the stored method, and the source facts
// in the new curve's external-standard record (the technician is not carried over).

#include "model/intObjectConversionManager.h"

namespace QuantModel {

class TStdCurveConverter : public BaseModel::TObjectConverter {
    TN_CLASS(TStdCurveConverter, BaseModel::TObjectConverter)
public:
    // EEMException 7129 for another target class, 7128 for a source without an older curve.
    void Convert(Rtl::IInterface* source, const std::string& targetClassId, Rtl::Intf<Rtl::IInterface>& target) override;
};

} // namespace QuantModel
