#pragma once
// A one-to-one map between command strings and integer command codes.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"

#include <cstdint>
#include <string>

namespace DeviceModel::impXRLSupport {

TN_DECLARE_EXCEPTION(EInvalidStringCommand, Rtl::Exception);

// A sorted, case-sensitive string list without duplicates; each entry's object slot holds its code.
class TStringCommandMap : public Rtl::TStringList {
    TN_CLASS(TStringCommandMap, Rtl::TStringList)
public:
    TStringCommandMap();
    // Refuses a string already mapped and a code already mapped to another string; the map stays unchanged.
    void AddCommand(const std::string& aCommand, std::int32_t aCode);
    // The code of the string; a string not mapped is refused.
    std::int32_t GetCommands(const std::string& aCommand) const;
    std::int32_t operator[](const std::string& aCommand) const { return GetCommands(aCommand); }

private:
    static std::int32_t CodeOf(Rtl::TObject* aSlot);
};

} // namespace DeviceModel::impXRLSupport
