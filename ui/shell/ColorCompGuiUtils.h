#pragma once
// Storing a colour-compensation calibration into a folder of the database through the save dialog, and fetching
// one again, either picked in the navigator or found by a query for instrument, chemistry and calibration date.
// The expected failures answer false with an error text.

#include "model/intDUDuvModel.h"

#include <string>

namespace BaseViews::ColorCompGuiUtils {

bool SaveColorCompCalibration(BaseModel::IExternalCC* cc, std::string& errorText, const std::string& proposedName);

bool OpenColorComp(const std::string& instrument, const std::string& chemistry, double calibrationDate, bool select,
                   Rtl::Intf<BaseModel::IExternalCC>& cc, std::string& errorText);

} // namespace BaseViews::ColorCompGuiUtils
