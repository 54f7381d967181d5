#pragma once
// Opening a stored genotype standard (found by the standard query for a channel ratio and colour-compensation
// setting, then picked by the user) and saving one into a folder through the save dialog. The expected failures
// answer false with an error text; a cancelled dialog answers false without one.

#include "analysis/melting/grouping/intGroupingAnalysis.h"
#include "model/intChannel.h"

#include <string>

namespace MeltGenoPanes {

inline constexpr const char* NoApplicationOpenText = "Application Error, Cannot Open";
inline constexpr const char* NoApplicationSaveText = "Application Error, Cannot Save";
inline constexpr const char* NoStandardsText =
    "No Standards with relevant channel and color compensation setting available.";
inline constexpr const char* StandardsListTitle = "Melt Standards";
inline constexpr const char* StandardsListCaption = "Available Standards";
inline constexpr const char* SaveStandardTitle = "Save Melt Standard";
inline constexpr const char* MeltStandardClass = "Melt Standard";
inline constexpr const char* NoParentFolderText =
    "SaveGenotypeStandard: Unable to find a parent of the selected node for which the ExtObject is a subfolder entry!";
inline constexpr std::int32_t NoParentFolderError = 7059;

bool OpenGenotypeStandard(BaseModel::IChannelRatio* ratio, bool useColorComp,
                          Rtl::Intf<GroupingModel::IGroupingStandard>& standard, std::string& errorText);

// A standard saved over an existing name replaces that entry only once the new one is filed: a refused save
// (rights, the store) leaves the old standard in place and answers false with the store's text.
bool SaveGenotypeStandard(GroupingModel::IGroupingStandard* standard, std::string& errorText);

} // namespace MeltGenoPanes
