#pragma once
// Stored standard curves for the user: one picked in the navigator, or found by the standard-curve query and picked
// from its results (older data objects converted to current curves), and an analysis's curve saved as a copy into a
// folder the user chooses. The expected failures answer false with a message.

#include "analysis/quantification/quant/intStdCurve.h"
#include "persistence/intZDDatabase.h"
#include "ui/shell/intZDApplication.h"

#include <string>

namespace QuantViews {

inline constexpr const char* StdCurveObjectClass = "Standard Curve";
inline constexpr const char* NoApplicationText = "Application Error, Cannot Import";
inline constexpr const char* NoQueryToolText = "Unable to run a query";
inline constexpr const char* BadQueryText = "Unable to find Standard Curves. Please update the Query Metadata.";
inline constexpr const char* NoCurvesText =
    "No Standard Curves with relevant channel/concentrations settings or analysis type are available.";
inline constexpr std::int32_t NoParentFolderError = 7015;

// Picked in the navigator.
bool OpenStdCurve(Rtl::Intf<QuantModel::IStdCurve>& curve, std::string& message);
// Found by the query and picked from its results.
bool OpenStdCurve(Rtl::Intf<QuantModel::IStdCurve>& curve, std::string& message, bool usedCC,
                  BaseModel::IChannel* numerator, BaseModel::IChannel* denominator, bool linearOnly, double minConc,
                  double maxConc);
// The same, colour compensation used when one is given.
bool OpenStdCurve(Rtl::Intf<QuantModel::IStdCurve>& curve, std::string& message, BaseModel::IChannel* numerator,
                  BaseModel::IChannel* denominator, Rtl::IInterface* colorComp, bool linearOnly, double minConc,
                  double maxConc);
// One result picked by the user; legacy data objects come back converted.
bool GetUserSelection(Rtl::Intf<QuantModel::IStdCurve>& curve, std::string& message, BaseStore::IQueryResults* results,
                      BaseViews::IEMApplication* application);
// A copy of the curve into the folder the user picks; a stored curve of the name there is replaced.
bool SaveQuantStdCurve(QuantModel::IStdCurve* curve, std::string& message);
// The node itself when it is a folder, else its nearest ancestor that is.
Rtl::Intf<BaseViews::IEMTreeNode> FindParentFolderNode(BaseViews::IEMTreeNode* node);

} // namespace QuantViews
