#pragma once
// The contracts of the framework's event (SAX version 1) XML parser: the parser, the locator it offers while it
// parses, the attribute list of an element, and the four handlers it calls (document, DTD, entity resolver,
// error); the event types of the event-forwarding handler and its interface.

#include "platform/rtl/Interface.h"

#include <cstdint>
#include <functional>
#include <string>

namespace BaseRuntime {

class ESAXParseException;
class TSAXInputSource;

enum TSAXAttributeType { atCData, atId, atIdref, atIdrefs, atNMToken, atNMTokens, atEntity, atEntities, atNotation, atNull };

enum TSAXErrorSeverity { sesWarning, sesError, sesFatal };

struct ISAXLocator : Rtl::IInterface {
    TN_INTERFACE(ISAXLocator, "{4C6B1D70-2E31-4A4F-8E0B-6B2C8D1F4A01}");
    virtual std::string PublicId() = 0;
    virtual std::string SystemId() = 0;
    virtual std::int32_t LineNumber() = 0;
    virtual std::int32_t ColumnNumber() = 0;
};

struct ISAXEntityResolver : Rtl::IInterface {
    TN_INTERFACE(ISAXEntityResolver, "{4C6B1D70-2E31-4A4F-8E0B-6B2C8D1F4A02}");
    // A new input source for the entity, which then belongs to the parser (it frees it after use); null when the
    // resolver does not resolve it.
    virtual TSAXInputSource* ResolveEntity(const std::string& publicId, const std::string& systemId) = 0;
};

struct ISAXAttributeList : Rtl::IInterface {
    TN_INTERFACE(ISAXAttributeList, "{4C6B1D70-2E31-4A4F-8E0B-6B2C8D1F4A03}");
    virtual std::int32_t Length() = 0;
    virtual std::string Name(std::int32_t index) = 0;
    virtual TSAXAttributeType AttrType(std::int32_t index) = 0;
    // atNull when there is no attribute of that name (names compare without regard to case).
    virtual TSAXAttributeType AttrTypeByName(const std::string& name) = 0;
    virtual std::string Value(std::int32_t index) = 0;
    // Empty when there is no attribute of that name.
    virtual std::string ValueByName(const std::string& name) = 0;
};

struct ISAXDocumentHandler : Rtl::IInterface {
    TN_INTERFACE(ISAXDocumentHandler, "{4C6B1D70-2E31-4A4F-8E0B-6B2C8D1F4A04}");
    virtual void SetDocumentLocator(ISAXLocator* locator) = 0;
    virtual void StartDocument() = 0;
    virtual void EndDocument() = 0;
    virtual void StartElement(const std::string& name, ISAXAttributeList* attributes) = 0;
    virtual void EndElement(const std::string& name) = 0;
    virtual void Characters(const std::string& text) = 0;
    virtual void IgnorableWhiteSpace(const std::string& text) = 0;
    virtual void ProcessingInstruction(const std::string& target, const std::string& data) = 0;
    virtual void Comment(const std::string& text) = 0;
};

struct ISAXErrorHandler : Rtl::IInterface {
    TN_INTERFACE(ISAXErrorHandler, "{4C6B1D70-2E31-4A4F-8E0B-6B2C8D1F4A05}");
    virtual void Warning(const ESAXParseException& e) = 0;
    virtual void Error(const ESAXParseException& e) = 0;
    virtual void FatalError(const ESAXParseException& e) = 0;
};

struct ISAXDTDHandler : Rtl::IInterface {
    TN_INTERFACE(ISAXDTDHandler, "{4C6B1D70-2E31-4A4F-8E0B-6B2C8D1F4A06}");
    virtual void DocumentType(const std::string& name, const std::string& publicId, const std::string& systemId) = 0;
    virtual void NotationDeclaration(const std::string& name, const std::string& publicId,
                                     const std::string& systemId) = 0;
    virtual void UnparsedEntityDeclaration(const std::string& name, const std::string& publicId,
                                           const std::string& systemId, const std::string& notationName) = 0;
};

struct ISAXParser : Rtl::IInterface {
    TN_INTERFACE(ISAXParser, "{4C6B1D70-2E31-4A4F-8E0B-6B2C8D1F4A07}");
    virtual Rtl::Intf<ISAXEntityResolver> GetEntityResolver() = 0;
    // Null installs the shared default handler, so a parser never calls a missing handler (the same below).
    virtual void SetEntityResolver(ISAXEntityResolver* resolver) = 0;
    virtual Rtl::Intf<ISAXDTDHandler> GetDTDHandler() = 0;
    virtual void SetDTDHandler(ISAXDTDHandler* handler) = 0;
    virtual Rtl::Intf<ISAXDocumentHandler> GetDocumentHandler() = 0;
    virtual void SetDocumentHandler(ISAXDocumentHandler* handler) = 0;
    virtual Rtl::Intf<ISAXErrorHandler> GetErrorHandler() = 0;
    virtual void SetErrorHandler(ISAXErrorHandler* handler) = 0;
    // Parses the document that the entity resolver gives for the system id, or else the file it names.
    virtual void Parse(const std::string& systemId) = 0;
    // Parses the source (the caller keeps it); the same as ParseSource.
    virtual void Parse(TSAXInputSource* source) = 0;
    virtual void ParseSource(TSAXInputSource* source) = 0;
};

// ---- Events of the event-forwarding handler

using TParamlessEvent = std::function<void()>;
using TStartElementEvent = std::function<void(const std::string& aName, ISAXAttributeList* anAttributes)>;
using TSAXTextEvent = std::function<void(const std::string& aText)>;
using TSAXProcessingInstructionEvent = std::function<void(const std::string& aTarget, const std::string& aData)>;
using TSAXDocumentTypeEvent =
    std::function<void(const std::string& aName, const std::string& aPublicId, const std::string& aSystemId)>;
using TSAXNotationDeclarationEvent =
    std::function<void(const std::string& aName, const std::string& aPublicId, const std::string& aSystemId)>;
using TUnparsedEntityDeclarationEvent =
    std::function<void(const std::string& aName, const std::string& aPublicId, const std::string& aSystemId,
                       const std::string& aNotationName)>;
// Returns a new input source that then belongs to the parser, or null.
using TResolveEntityEvent =
    std::function<TSAXInputSource*(const std::string& aPublicId, const std::string& aSystemId)>;
using TSAXErrorEvent = std::function<void(TSAXErrorSeverity aSeverity, const ESAXParseException& aParseError)>;

struct IXMLSAXHandler : Rtl::IInterface {
    TN_INTERFACE(IXMLSAXHandler, "{4C6B1D70-2E31-4A4F-8E0B-6B2C8D1F4A08}");
    virtual TSAXTextEvent GetOnCharacters() = 0;
    virtual TSAXTextEvent GetOnComment() = 0;
    virtual TSAXDocumentTypeEvent GetOnDocumentType() = 0;
    virtual TParamlessEvent GetOnEndDocument() = 0;
    virtual TSAXTextEvent GetOnEndElement() = 0;
    virtual TSAXErrorEvent GetOnSAXError() = 0;
    virtual TSAXTextEvent GetOnIgnorableWhiteSpace() = 0;
    virtual TSAXNotationDeclarationEvent GetOnNotationDeclaration() = 0;
    virtual TSAXProcessingInstructionEvent GetOnProcessingInstruction() = 0;
    virtual TResolveEntityEvent GetOnResolveEntity() = 0;
    virtual TParamlessEvent GetOnStartDocument() = 0;
    virtual TStartElementEvent GetOnStartElement() = 0;
    virtual TUnparsedEntityDeclarationEvent GetOnUnparsedEntityDeclaration() = 0;
    virtual void SetOnCharacters(TSAXTextEvent value) = 0;
    virtual void SetOnComment(TSAXTextEvent value) = 0;
    virtual void SetOnDocumentType(TSAXDocumentTypeEvent value) = 0;
    virtual void SetOnEndDocument(TParamlessEvent value) = 0;
    virtual void SetOnEndElement(TSAXTextEvent value) = 0;
    virtual void SetOnIgnorableWhiteSpace(TSAXTextEvent value) = 0;
    virtual void SetOnNotationDeclaration(TSAXNotationDeclarationEvent value) = 0;
    virtual void SetOnUnparsedEntityDeclaration(TUnparsedEntityDeclarationEvent value) = 0;
    virtual void SetOnProcessingInstruction(TSAXProcessingInstructionEvent value) = 0;
    virtual void SetOnResolveEntity(TResolveEntityEvent value) = 0;
    virtual void SetOnSAXError(TSAXErrorEvent value) = 0;
    virtual void SetOnStartDocument(TParamlessEvent value) = 0;
    virtual void SetOnStartElement(TStartElementEvent value) = 0;
};

} // namespace BaseRuntime
