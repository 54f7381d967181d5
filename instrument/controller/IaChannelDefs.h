#pragma once
// The date-time text forms of the controller's channels.

#include "instrument/controller/IaBuildPolicy.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RtlTypes.h"

#include <string>

namespace TN_IA_NAMESPACE {

TN_DECLARE_EXCEPTION(ELANDateTimeError, Rtl::Exception);

namespace IaChannelDefs {
// "dd.mm.yyyy_hh:nn:ss", whatever the locale's separators.
std::string FormatLANDateTime(Rtl::TDateTime value);
// Reads the fixed positions of that form; the separators are not examined.
Rtl::TDateTime ExtractLANDateTime(const std::string& text);
// "dd.mm.yy_hh.nn.ss_w", w the day of the week from 0 = Sunday.
std::string FormatSetLANDateTime(Rtl::TDateTime value);
} // namespace IaChannelDefs

} // namespace TN_IA_NAMESPACE
