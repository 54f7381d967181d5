#pragma once
// What the scanning calculators share: positions looked up in a results' lists, the readiness texts, and the
// calculators' warnings.

#include "model/samples/impCalculator.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ScanModel::Support {

// How near two curves, axes, levels or windows must be to count as the same.
constexpr double Tolerance = 0.001;

// The index of the value, -1 when absent.
inline std::int32_t IndexIn(const std::vector<std::int32_t>& list, std::int32_t value) {
    const auto at = std::find(list.begin(), list.end(), value);
    return at == list.end() ? -1 : static_cast<std::int32_t>(at - list.begin());
}

// Each position's first index in the list, for lookups in lists of a plate's length.
inline std::unordered_map<std::int32_t, std::int32_t> FirstIndexes(const std::vector<std::int32_t>& list) {
    std::unordered_map<std::int32_t, std::int32_t> r;
    r.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) r.emplace(list[i], static_cast<std::int32_t>(i));
    return r;
}

// The results' error texts by position: a position's text, empty when it has none.
class TErrorTexts {
public:
    explicit TErrorTexts(BaseModel::ICalcResults* results) {
        Rtl::Intf<BaseModel::ISampleResults> sample = Rtl::Supports<BaseModel::ISampleResults>(results);
        if (!sample) return;
        FPositions = sample->GetPositions();
        const std::vector<std::int32_t> errorPositions = sample->GetErrorPositions();
        const std::vector<std::string> errors = sample->GetErrors();
        for (std::size_t i = errorPositions.size(); i-- > 0;)
            if (i < errors.size()) FTexts[errorPositions[i]] = errors[i];
    }
    // The results' own positions.
    const std::vector<std::int32_t>& Positions() const { return FPositions; }
    std::string For(std::int32_t position) const {
        const auto at = FTexts.find(position);
        return at == FTexts.end() ? std::string() : at->second;
    }

private:
    std::vector<std::int32_t> FPositions;
    std::unordered_map<std::int32_t, std::string> FTexts;
};

// A reason appended on a line of its own.
inline void AddReason(std::string& message, const char* text) {
    if (!message.empty()) message += "\r\n ";
    message += text;
}

[[noreturn]] inline void CalcWarning(const std::string& message, std::int32_t number, const std::string& user = {}) {
    throw BaseModel::ECalcException(message, number, BaseRuntime::NelkoES_Warning, user);
}

template <class I> Rtl::Intf<I> NewAlgorithm(const char* alias) {
    Rtl::Intf<I> algorithm = Rtl::Supports<I>(BaseModel::CreateAlgorithm(alias));
    if (!algorithm)
        throw BaseModel::EEMException(std::string(alias) + " class doesn't implement its algorithm interface", 1115);
    return algorithm;
}

template <class T> Rtl::Intf<BaseModel::ICalcOutput> OutputOf(T* output) {
    return Rtl::Intf<BaseModel::ICalcOutput>(static_cast<BaseModel::ICalcOutput*>(static_cast<BaseModel::TCalcOutput*>(output)));
}
template <class T> Rtl::Intf<BaseModel::ICalcResults> ResultsOf(T* results) {
    return Rtl::Intf<BaseModel::ICalcResults>(static_cast<BaseModel::ICalcResults*>(static_cast<BaseModel::TSampleResults*>(results)));
}
template <class T> Rtl::Intf<BaseModel::ICalcInput> InputOf(T* input) {
    return Rtl::Intf<BaseModel::ICalcInput>(static_cast<BaseModel::ICalcInput*>(static_cast<BaseModel::TCalcInput*>(input)));
}

} // namespace ScanModel::Support
