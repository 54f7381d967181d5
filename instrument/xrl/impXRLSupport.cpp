#include "instrument/xrl/impXRLSupport.h"

#include "platform/core/Format.h"

namespace DeviceModel::impXRLSupport {

TStringCommandMap::TStringCommandMap() {
    SetCaseSensitive(true);
    SetDuplicates(Rtl::dupError);
    SetSorted(true);
}

// The slot holds the code itself, not an object.
std::int32_t TStringCommandMap::CodeOf(Rtl::TObject* aSlot) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(aSlot));
}

void TStringCommandMap::AddCommand(const std::string& aCommand, std::int32_t aCode) {
    int index = -1;
    if (Find(aCommand, index))
        throw EInvalidStringCommand(Core::Format("String command \"%s\" already exists in the map (mapped to command %d)!",
                                                 {aCommand, CodeOf(GetObject(index))}));
    for (int i = 0; i < Count(); ++i) {
        if (CodeOf(GetObject(i)) != aCode) continue;
        if (Strings(i) != aCommand)
            throw EInvalidStringCommand(
                Core::Format("Attempted to map string command \"%s\" to a command (%d) that has already been mapped to "
                             "a different string (\"%s\")!",
                             {aCommand, aCode, Strings(i)}));
        throw EInvalidStringCommand(Core::Format("String command \"%s\" already exists in the map (mapped to command %d)!",
                                                 {aCommand, aCode}));
    }
    AddObject(aCommand, reinterpret_cast<Rtl::TObject*>(static_cast<std::intptr_t>(aCode)));
}

std::int32_t TStringCommandMap::GetCommands(const std::string& aCommand) const {
    int index = -1;
    if (!Find(aCommand, index))
        throw EInvalidStringCommand(Core::Format("Attempted to lookup an invalid command (\"%s\")!", {aCommand}));
    return CodeOf(GetObject(index));
}

} // namespace DeviceModel::impXRLSupport
