#pragma once
// The single-colour group as its pairings, display rows and settings views see it.

#include "analysis/relquant/transfer/impZDRelQuantScAnalysis.h"
