/*
 * Holds the same figures in two shapes. The results interface carries them as arrays over all
 * samples, which are read and replaced as a whole. The output interfaces carry them as one record
 * per sample, which AddData takes in and GetBasicFluorData hands out by index.
 */
#pragma once
// The basic fluorescence calculator's results and output: per sample of one channel and program its initial,
// terminal, minimum and maximum fluorescence, their range, a noise figure and the first derivative of the
// fluorescence over temperature.

#include "model/samples/intCalculator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BasicFluorModel {

using TDoubleArray = std::vector<double>;
using TDoubleMatrix = std::vector<std::vector<double>>;

// Beside the sample-results interface of the same object.
struct IBasicFluorResults : Rtl::IInterface {
    TN_INTERFACE(IBasicFluorResults, "{2F6A8C1D-3B5E-4D70-9A12-7E4C6B8D0F01}");
    // Rows are vectors of their own and so may differ in length. A derivative value belongs to the
    // temperature at the same row and position in GetDerivativeTemps.
    virtual TDoubleMatrix GetDerivativeCurves() = 0;
    virtual TDoubleMatrix GetDerivativeTemps() = 0;
    virtual TDoubleArray GetFluorRanges() = 0;
    virtual TDoubleArray GetInitialFluors() = 0;
    virtual TDoubleArray GetMaxFluors() = 0;
    virtual TDoubleArray GetMinFluors() = 0;
    virtual TDoubleArray GetNoises() = 0;
    virtual TDoubleArray GetTerminalFluors() = 0;
    // The getters return copies, so a change to a returned array reaches the results through a
    // setter, not by itself.
    virtual void SetDerivativeCurves(const TDoubleMatrix& value) = 0;
    virtual void SetDerivativeTemps(const TDoubleMatrix& value) = 0;
    virtual void SetFluorRanges(const TDoubleArray& value) = 0;
    virtual void SetInitialFluors(const TDoubleArray& value) = 0;
    virtual void SetMaxFluors(const TDoubleArray& value) = 0;
    virtual void SetMinFluors(const TDoubleArray& value) = 0;
    virtual void SetNoises(const TDoubleArray& value) = 0;
    virtual void SetTerminalFluors(const TDoubleArray& value) = 0;
};

struct IBasicFluorData : BaseModel::IBaseOutputData {
    TN_INTERFACE(IBasicFluorData, "{2F6A8C1D-3B5E-4D70-9A12-7E4C6B8D0F02}");
    virtual TDoubleArray GetDerivativeCurve() = 0;
    virtual TDoubleArray GetDerivativeTemps() = 0;
    virtual double GetFluorRange() = 0;
    virtual double GetInitialFluor() = 0;
    virtual double GetMaxFluor() = 0;
    virtual double GetMinFluor() = 0;
    virtual double GetNoise() = 0;
    virtual double GetTerminalFluor() = 0;
};

struct IBasicFluorOutput : Rtl::IInterface {
    TN_INTERFACE(IBasicFluorOutput, "{2F6A8C1D-3B5E-4D70-9A12-7E4C6B8D0F03}");
    virtual Rtl::Intf<IBasicFluorData> GetBasicFluorData(std::int32_t index) = 0;
    virtual std::int32_t GetCount() = 0;
};

// The write side of the output, kept apart from IBasicFluorOutput so that a reader of that
// interface cannot add records.
struct IBasicFluorOutputImpl : Rtl::IInterface {
    TN_INTERFACE(IBasicFluorOutputImpl, "{2F6A8C1D-3B5E-4D70-9A12-7E4C6B8D0F04}");
    // Six doubles stand in a row here, in the order range, initial, maximum, minimum, noise,
    // terminal. The compiler accepts them swapped, so check the order at the call.
    virtual void AddData(const TDoubleArray& derivativeCurve, const TDoubleArray& derivativeTemps, double fluorRange,
                         double initialFluor, double maxFluor, double minFluor, double noise, double terminalFluor,
                         std::int32_t position, bool hasData, const std::string& error) = 0;
};

} // namespace BasicFluorModel
