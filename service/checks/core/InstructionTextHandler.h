#pragma once
// Unit InstructionTextHandler: the instruction lines a check shows to the technician, read once from
// DiagnosticChecks.xml in the check files' folder (CheckFiles.h): per check an element whose "id" is the check
// number, with one child per instruction ("id", "text"), and the common element of id "0000" that the
// instrument check base takes its module-initialisation lines from.

#include "service/checks/core/CheckFiles.h"

#include "platform/rtl/Classes.h"

#include <string>

namespace CheckCore {

class TInstructionTextHandler : public Rtl::TComponent {
    TN_CLASS(TInstructionTextHandler, Rtl::TComponent)
public:
    // Loads the file and finds the check's and the common element. A file that is missing or not well-formed
    // raises Rtl::Exception "Unable to load xml diagnostic check file DiagnosticChecks.xml!"; an "id" that is
    // not a number raises the platform's conversion error.
    TInstructionTextHandler(Rtl::TComponent* owner, int checkNumber);
    // The "text" of the first instruction with that number in the common element (isBaseInstruction) or the
    // check's element; empty when there is no such element or instruction.
    std::string GetInstruction(int id, bool isBaseInstruction);

private:
    _xmlNode* FXmlNodeCheck = nullptr;
    _xmlNode* FXmlNodeBaseCheck = nullptr;
    TXmlDocument FXmlDoc;
};

} // namespace CheckCore
