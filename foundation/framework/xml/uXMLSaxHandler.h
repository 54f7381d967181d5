/*
 * Declares the meeting point of two interfaces. The parser drives the object through the virtual
 * callbacks of the base handler, while the code that wants the events sets them up through
 * IXMLSAXHandler or directly in the public fields. Both routes reach the same fields, so there is
 * one shared state and the last assignment counts. Events belong in place before the parse begins:
 * one assigned midway can see just the callbacks that follow.
 */
#pragma once
// A SAX handler that forwards every callback of the parser to an assignable event, so that code can parse XML
// without deriving a handler class. Where no event is assigned it behaves as the default handler.

#include "foundation/framework/xml/intXMLParser.h"
#include "foundation/framework/xml/uSAXParser.h"

namespace BaseRuntime {

class TXMLSAXHandler : public TSAXHandlerBase, public IXMLSAXHandler {
    TN_CLASS(TXMLSAXHandler, TSAXHandlerBase, IXMLSAXHandler)
    TN_FORWARD_IINTERFACE(TSAXHandlerBase)
public:
    // The parser's callbacks.
    TSAXInputSource* ResolveEntity(const std::string& publicId, const std::string& systemId) override;
    // The arguments are all strings, so the compiler cannot notice a public and a system
    // identifier that have changed places. Keep the order name, publicId, systemId here and in
    // whatever calls this.
    void DocumentType(const std::string& name, const std::string& publicId, const std::string& systemId) override;
    void NotationDeclaration(const std::string& name, const std::string& publicId,
                             const std::string& systemId) override;
    void UnparsedEntityDeclaration(const std::string& name, const std::string& publicId,
                                   const std::string& systemId, const std::string& notationName) override;
    void StartDocument() override;
    void EndDocument() override;
    // An event that needs the attributes after it returns should copy them, as
    // TXMLSimpleDocHandler does: it takes names and values into a list of its own during the call.
    void StartElement(const std::string& name, ISAXAttributeList* attributes) override;
    void EndElement(const std::string& name) override;
    // Text can come in several calls, for instance when plain text stands next to a CDATA section.
    // An event that needs the whole has to join the pieces itself.
    void Characters(const std::string& text) override;
    void IgnorableWhiteSpace(const std::string& text) override;
    void ProcessingInstruction(const std::string& target, const std::string& data) override;
    void Comment(const std::string& text) override;
    // Each calls OnSAXError with its severity when assigned; otherwise the default handler's behaviour.
    void Warning(const ESAXParseException& e) override;
    void Error(const ESAXParseException& e) override;
    void FatalError(const ESAXParseException& e) override;

    // IXMLSAXHandler
    TSAXTextEvent GetOnCharacters() override { return OnCharacters; }
    // The getters return by value, so altering the result leaves the handler as it was; a change
    // has to go back through the setter.
    TSAXTextEvent GetOnComment() override { return OnComment; }
    TSAXDocumentTypeEvent GetOnDocumentType() override { return OnDocumentType; }
    TParamlessEvent GetOnEndDocument() override { return OnEndDocument; }
    TSAXTextEvent GetOnEndElement() override { return OnEndElement; }
    TSAXErrorEvent GetOnSAXError() override { return OnSAXError; }
    TSAXTextEvent GetOnIgnorableWhiteSpace() override { return OnIgnorableWhiteSpace; }
    TSAXNotationDeclarationEvent GetOnNotationDeclaration() override { return OnNotationDeclaration; }
    TSAXProcessingInstructionEvent GetOnProcessingInstruction() override { return OnProcessingInstruction; }
    TResolveEntityEvent GetOnResolveEntity() override { return OnResolveEntity; }
    TParamlessEvent GetOnStartDocument() override { return OnStartDocument; }
    TStartElementEvent GetOnStartElement() override { return OnStartElement; }
    TUnparsedEntityDeclarationEvent GetOnUnparsedEntityDeclaration() override { return OnUnparsedEntityDeclaration; }
    // The setters take their argument by value and move it into the field, which replaces what was
    // assigned before.
    void SetOnCharacters(TSAXTextEvent value) override { OnCharacters = std::move(value); }
    void SetOnComment(TSAXTextEvent value) override { OnComment = std::move(value); }
    void SetOnDocumentType(TSAXDocumentTypeEvent value) override { OnDocumentType = std::move(value); }
    void SetOnEndDocument(TParamlessEvent value) override { OnEndDocument = std::move(value); }
    void SetOnEndElement(TSAXTextEvent value) override { OnEndElement = std::move(value); }
    void SetOnIgnorableWhiteSpace(TSAXTextEvent value) override { OnIgnorableWhiteSpace = std::move(value); }
    void SetOnNotationDeclaration(TSAXNotationDeclarationEvent value) override {
        OnNotationDeclaration = std::move(value);
    }
    void SetOnUnparsedEntityDeclaration(TUnparsedEntityDeclarationEvent value) override {
        OnUnparsedEntityDeclaration = std::move(value);
    }
    void SetOnProcessingInstruction(TSAXProcessingInstructionEvent value) override {
        OnProcessingInstruction = std::move(value);
    }
    void SetOnResolveEntity(TResolveEntityEvent value) override { OnResolveEntity = std::move(value); }
    void SetOnSAXError(TSAXErrorEvent value) override { OnSAXError = std::move(value); }
    void SetOnStartDocument(TParamlessEvent value) override { OnStartDocument = std::move(value); }
    void SetOnStartElement(TStartElementEvent value) override { OnStartElement = std::move(value); }

    // Public on purpose of direct assignment: the setters do nothing beyond storing, so writing a
    // field has the same effect. A check added to a setter would be passed over by code that
    // writes the field.
    TParamlessEvent OnStartDocument;
    TParamlessEvent OnEndDocument;
    TStartElementEvent OnStartElement;
    // Shares its type with the three text events below, but the string that belongs to an end tag
    // is the element's name, not its content.
    TSAXTextEvent OnEndElement;
    TSAXTextEvent OnCharacters;
    TSAXTextEvent OnIgnorableWhiteSpace;
    TSAXTextEvent OnComment;
    TSAXProcessingInstructionEvent OnProcessingInstruction;
    TSAXDocumentTypeEvent OnDocumentType;
    TSAXNotationDeclarationEvent OnNotationDeclaration;
    TUnparsedEntityDeclarationEvent OnUnparsedEntityDeclaration;
    TResolveEntityEvent OnResolveEntity;
    // Serves three severities at once. Assigning it to catch fatal errors also takes warnings and
    // ordinary errors away from the default handling, so the event has to look at the severity.
    TSAXErrorEvent OnSAXError;
};

} // namespace BaseRuntime
