#include "instrument/intZDInstrument.h"

namespace DeviceModel::intZDInstrument {

ELidError::ELidError(const std::string& format, BaseRuntime::TNelkoFormatArgs args, std::int32_t errorNo)
    : ERun(BaseRuntime::NelkoFmt, format, args, errorNo, BaseRuntime::NelkoES_Info) {}

ELidOpened::ELidOpened(const std::string& aText)
    : ELidError("The instrument lid was opened during the %s.\r\nThe %s will be aborted!", {aText, aText}, 9154) {}

ELidIsOpen::ELidIsOpen(const std::string& aText)
    : ELidError("Please close the instrument lid before starting the %s.", {aText}, 9155) {}

} // namespace DeviceModel::intZDInstrument
