#pragma once
// Piece-wise text routines of the controller's replies: a piece is the text between separators, numbered from 1.

#include "instrument/controller/IaBuildPolicy.h"
#include <string>

namespace TN_IA_NAMESPACE {

namespace IaStrings {
// 0 for an empty text, else the number of separators + 1.
int GetNrOfStrConcated(const std::string& text, const std::string& separator);
std::string GetLeftSubString(const std::string& text, const std::string& separator);
// Piece n; empty when n < 1 or there are fewer pieces.
std::string GetNthSubString(const std::string& text, const std::string& separator, int n);
// The first integer in the text ("V12.5" 12, "abc-7x" -7); raises EConvertError when there is none.
int StrToIntSave(const std::string& text);
} // namespace IaStrings

namespace IacAnalyzer {
// Removes the first n pieces with their separators; the text becomes empty when it has fewer separators.
void TrimLeftSubStrings(std::string& text, const std::string& separator, int n);
void CutLeftSubString(std::string& text, const std::string& separator, std::string& left);
} // namespace IacAnalyzer

} // namespace TN_IA_NAMESPACE
