/*
 * Delegates acquisition queries to the attached store, then puts compensated fluorescence in place
 * of the store's when a compensation object is attached. The store is reached only after a check
 * that one is held, so it must be set before the first query. For cycle and temperature queries
 * the store decides which sample rows come back and in what order. The compensated cube is reduced
 * to those rows, which keeps all outputs aligned by row.
 */
#include "model/samples/impAcqProvider.h"

#include "model/samples/impZDSample.h"

using namespace BaseRuntime;

namespace BaseModel {

// The message carries the object's runtime class name. Queries run this check before calling
// GetStore(), because they use its result without testing for null.
void TAcquisitionProvider::CheckAcquisitionStore(const std::string& operationName) {
    if (!FStore)
        throw EEMException(NelkoFmt, "Called %s.%s with no acquistion store",
                           {std::string(ClassName()), operationName}, 1087, NelkoES_Warning);
}

Rtl::Intf<IAcquisitionStore> TAcquisitionProvider::GetStore() {
    if (!FStore) return nullptr;
    return Rtl::As<IAcquisitionStore>(FStore);
}

std::uint32_t TAcquisitionProvider::GetLastAcqTime() {
    CheckAcquisitionStore("GetLastAcqTime");
    return GetStore()->GetLastAcqTime();
}

std::vector<std::int32_t> TAcquisitionProvider::CalcAcqPrograms() {
    CheckAcquisitionStore("CalcAcqPrograms");
    return GetStore()->CalcAcqPrograms();
}

void TAcquisitionProvider::CreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor,
                                                  TFloatCube& temp, TAcqTimeCube& time) {
    fluor.clear();
    temp.clear();
    time.clear();
    CheckAcquisitionStore("CreateAcqusitionCubes");
    TAcqCubeSet storeTypes = types;
    // The store is not asked for fluorescence that would be replaced anyway. With a compensation
    // and types {fluor, temp}, the store gets {temp} and fluor comes from GetCompensated.
    if (FCC) storeTypes.Exclude(aqtFluor);
    GetStore()->CreateAcquisitionCubes(program, storeTypes, fluor, temp, time);
    if (FCC && types.Contains(aqtFluor)) fluor = FCC->GetCompensated(program);
}

// Row k of the result is compensated row sampleNos[k], so sampleNos {4, 0} gives compensated rows
// 4 and 0 in that order. Compensated row 0 sets the acquisition and channel counts for the whole
// result. Longer rows are cut to that size and shorter ones raise the error.
TFloatCube TAcquisitionProvider::GetSampleNosFluor(const TFloatCube& compensated, const TSampleNoArray& sampleNos) {
    if (compensated.empty()) {
        if (sampleNos.empty()) return {};
        throw EEMException(NelkoFmt,
                           "Color compensation object has no fluoresence information when the acquisition store does.",
                           {}, 1088, NelkoES_Warning);
    }
    const std::size_t acqs = compensated[0].size();
    const std::size_t channels = acqs ? compensated[0][0].size() : 0;
    TFloatCube result;
    BaseStore::ShapeCube(result, sampleNos.size(), acqs, channels);
    for (std::size_t k = 0; k < sampleNos.size(); ++k) {
        const std::size_t s = sampleNos[k];
        for (std::size_t i = 0; i < acqs; ++i)
            for (std::size_t j = 0; j < channels; ++j) {
                if (s >= compensated.size() || i >= compensated[s].size() || j >= compensated[s][i].size())
                    throw EEMException(NelkoFmt, "Compensated data missing for position %d",
                                       {static_cast<std::int32_t>(s)}, 1089, NelkoES_Warning);
                result[k][i][j] = compensated[s][i][j];
            }
    }
    return result;
}

void TAcquisitionProvider::GetFluorCycles(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor,
                                          TFloatCube& cycles, TSampleNoArray& sampleNos) {
    fluor.clear();
    cycles.clear();
    sampleNos.clear();
    CheckAcquisitionStore("GetFluorCycles");
    GetStore()->GetFluorCycles(program, positions, fluor, cycles, sampleNos);
    if (FCC) {
        // The store's values are dropped first. If the compensation then throws, fluor stays empty
        // while cycles and sampleNos keep the store's answer.
        fluor.clear();
        fluor = GetSampleNosFluor(FCC->GetCompensated(program), sampleNos);
    }
}

// The outputs are emptied before the conversion, so a conversion that throws leaves no earlier
// results in them.
void TAcquisitionProvider::GetFluorCycles(std::int32_t program, ISampleList* samples, TFloatCube& fluor,
                                          TFloatCube& cycles, TSampleNoArray& sampleNos) {
    fluor.clear();
    cycles.clear();
    sampleNos.clear();
    Rtl::Intf<ISamplePosList> positions = Rtl::As<ISamplePosList>(Rtl::Intf<ISampleList>(samples));
    GetFluorCycles(program, positions.get(), fluor, cycles, sampleNos);
}

void TAcquisitionProvider::GetFluorTemp(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor,
                                        TFloatCube& temp, TSampleNoArray& sampleNos) {
    fluor.clear();
    temp.clear();
    sampleNos.clear();
    // A missing store is reported as the other reading operations report it.
    CheckAcquisitionStore("GetFluorTemp");
    GetStore()->GetFluorTemp(program, positions, fluor, temp, sampleNos, -1);
    if (FCC) {
        fluor.clear();
        fluor = GetSampleNosFluor(FCC->GetCompensated(program), sampleNos);
    }
}

void TAcquisitionProvider::GetFluorTemp(std::int32_t program, ISampleList* samples, TFloatCube& fluor,
                                        TFloatCube& temp, TSampleNoArray& sampleNos) {
    fluor.clear();
    temp.clear();
    sampleNos.clear();
    Rtl::Intf<ISamplePosList> positions = Rtl::As<ISamplePosList>(Rtl::Intf<ISampleList>(samples));
    GetFluorTemp(program, positions.get(), fluor, temp, sampleNos);
}

// Does nothing without a store. The same store must stay attached until StopReading, because each
// call goes to the store held at that moment.
void TAcquisitionProvider::StartReading() {
    if (FStore) FStore->StartReading();
}

void TAcquisitionProvider::StopReading() {
    if (FStore) FStore->StopReading();
}

} // namespace BaseModel
