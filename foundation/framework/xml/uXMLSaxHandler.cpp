/*
 * Lets code react to parser callbacks by assigning events instead of deriving a handler class.
 * Each method calls its event if one is set and otherwise falls back to TSAXHandlerBase, never
 * both. The base versions do nothing, except that ResolveEntity returns null and FatalError
 * raises. Warning, Error and FatalError share OnSAXError and tell it the severity.
 */
#include "foundation/framework/xml/uXMLSaxHandler.h"

namespace BaseRuntime {

// A returned source passes to the parser, which frees it, so the event must give a new object each
// time. Null makes the parser look for the file itself.
TSAXInputSource* TXMLSAXHandler::ResolveEntity(const std::string& publicId, const std::string& systemId) {
    if (OnResolveEntity) return OnResolveEntity(publicId, systemId);
    return TSAXHandlerBase::ResolveEntity(publicId, systemId);
}

void TXMLSAXHandler::DocumentType(const std::string& name, const std::string& publicId, const std::string& systemId) {
    if (OnDocumentType) OnDocumentType(name, publicId, systemId);
    else TSAXHandlerBase::DocumentType(name, publicId, systemId);
}

void TXMLSAXHandler::NotationDeclaration(const std::string& name, const std::string& publicId,
                                         const std::string& systemId) {
    if (OnNotationDeclaration) OnNotationDeclaration(name, publicId, systemId);
    else TSAXHandlerBase::NotationDeclaration(name, publicId, systemId);
}

void TXMLSAXHandler::UnparsedEntityDeclaration(const std::string& name, const std::string& publicId,
                                               const std::string& systemId, const std::string& notationName) {
    if (OnUnparsedEntityDeclaration) OnUnparsedEntityDeclaration(name, publicId, systemId, notationName);
    else TSAXHandlerBase::UnparsedEntityDeclaration(name, publicId, systemId, notationName);
}

void TXMLSAXHandler::StartDocument() {
    if (OnStartDocument) OnStartDocument();
    else TSAXHandlerBase::StartDocument();
}

void TXMLSAXHandler::EndDocument() {
    if (OnEndDocument) OnEndDocument();
    else TSAXHandlerBase::EndDocument();
}

// The parser drops its reference to the attributes after this call; an event that keeps the list
// needs its own reference.
void TXMLSAXHandler::StartElement(const std::string& name, ISAXAttributeList* attributes) {
    if (OnStartElement) OnStartElement(name, attributes);
    else TSAXHandlerBase::StartElement(name, attributes);
}

void TXMLSAXHandler::EndElement(const std::string& name) {
    if (OnEndElement) OnEndElement(name);
    else TSAXHandlerBase::EndElement(name);
}

// One run of text may arrive in several calls, so the event should append, not overwrite.
void TXMLSAXHandler::Characters(const std::string& text) {
    if (OnCharacters) OnCharacters(text);
    else TSAXHandlerBase::Characters(text);
}

void TXMLSAXHandler::IgnorableWhiteSpace(const std::string& text) {
    if (OnIgnorableWhiteSpace) OnIgnorableWhiteSpace(text);
    else TSAXHandlerBase::IgnorableWhiteSpace(text);
}

void TXMLSAXHandler::ProcessingInstruction(const std::string& target, const std::string& data) {
    if (OnProcessingInstruction) OnProcessingInstruction(target, data);
    else TSAXHandlerBase::ProcessingInstruction(target, data);
}

void TXMLSAXHandler::Comment(const std::string& text) {
    if (OnComment) OnComment(text);
    else TSAXHandlerBase::Comment(text);
}

void TXMLSAXHandler::Warning(const ESAXParseException& e) {
    if (OnSAXError) OnSAXError(sesWarning, e);
    else TSAXHandlerBase::Warning(e);
}

void TXMLSAXHandler::Error(const ESAXParseException& e) {
    if (OnSAXError) OnSAXError(sesError, e);
    else TSAXHandlerBase::Error(e);
}

// With OnSAXError set nothing is raised here: unless the event itself throws, the parse stops and
// its caller sees a normal return.
void TXMLSAXHandler::FatalError(const ESAXParseException& e) {
    if (OnSAXError) OnSAXError(sesFatal, e);
    else TSAXHandlerBase::FatalError(e);
}

} // namespace BaseRuntime
