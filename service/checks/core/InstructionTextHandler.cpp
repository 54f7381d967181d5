/*
 * Picks out the common element and the element of one check when constructed, then answers each
 * lookup by walking the children of one of them. Both node pointers lead into the document the
 * object owns, so they hold only as long as it does.
 */
#include "service/checks/core/InstructionTextHandler.h"

#include "platform/rtl/Exceptions.h"

namespace CheckCore {

namespace {
constexpr char kInstructionFile[] = "DiagnosticChecks.xml";
}

TInstructionTextHandler::TInstructionTextHandler(Rtl::TComponent* owner, int checkNumber) : Rtl::TComponent(owner) {
    FXmlDoc = LoadXmlDocument(CheckFilePath(kInstructionFile));
    _xmlNode* root = XmlRoot(FXmlDoc.get());
    if (!root) throw Rtl::Exception(std::string("Unable to load xml diagnostic check file ") + kInstructionFile + "!");
    for (_xmlNode* check : XmlElements(root)) {
        const Rtl::Variant id = XmlAttribute(check, "id");
        // Compared as text, because as a number "0000" could not be told from "0".
        if (id.IsString() && id.AsString() == "0000") FXmlNodeBaseCheck = check;
        if (id.AsInteger() == checkNumber) FXmlNodeCheck = check;
        // Ids after this point are not converted any more.
        if (FXmlNodeBaseCheck && FXmlNodeCheck) break;
    }
}

std::string TInstructionTextHandler::GetInstruction(int id, bool isBaseInstruction) {
    _xmlNode* element = isBaseInstruction ? FXmlNodeBaseCheck : FXmlNodeCheck;
    for (_xmlNode* instruction : XmlElements(element))
        if (XmlAttribute(instruction, "id").AsInteger() == id) {
            const Rtl::Variant text = XmlAttribute(instruction, "text");
            return text.IsNull() ? std::string() : text.AsString();
        }
    return {};
}

} // namespace CheckCore
