#include "instrument/plate/intVKTExpModel.h"

#include <cstring>

namespace VKTModel::intVKTExpModel {

void TVKTAcquisition::Assign(BaseRuntime::TEmbeddedObject* aSource) {
    BaseModel::T8ByteFluorAcquisition::Assign(aSource);
    if (const auto* other = dynamic_cast<const TVKTAcquisition*>(aSource)) {
        FIntgrTime = other->FIntgrTime;
        FRefValue = other->FRefValue;
    }
}

void TVKTAcquisition::SaveOwnPart(std::vector<std::uint8_t>& aOut) const {
    const auto time = static_cast<std::uint16_t>(FIntgrTime);
    aOut.push_back(static_cast<std::uint8_t>(time & 0xFF));
    aOut.push_back(static_cast<std::uint8_t>(time >> 8));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &FRefValue, sizeof bits);
    for (int i = 0; i < 8; ++i) aOut.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void TVKTAcquisition::LoadOwnPart(const std::vector<std::uint8_t>& aIn, std::size_t& aOffset) {
    if (aOffset + 10 > aIn.size()) throw Rtl::EReadError("Stream read error");
    FIntgrTime = static_cast<std::int16_t>(aIn[aOffset] | (aIn[aOffset + 1] << 8));
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(aIn[aOffset + 2 + static_cast<std::size_t>(i)]) << (8 * i);
    std::memcpy(&FRefValue, &bits, sizeof bits);
    aOffset += 10;
}

} // namespace VKTModel::intVKTExpModel
