#pragma once
// The framework's event XML parser: exceptions with the place of the error, the memory streams that hold a
// whole input, the attribute list handed to the document handler, the default handler from which handlers are
// derived, and the native parser that drives a document handler from the tokens of uXMLTokenizer.

#include "foundation/framework/xml/intXMLParser.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Rtl {
struct TPropertyTable;
}

namespace BaseRuntime {

class TXMLParser;

// An error of the parser, possibly wrapping the exception that caused it. what() is GetMessage().
class ESAXException : public Rtl::Exception {
public:
    explicit ESAXException(std::string message) : Rtl::Exception(std::move(message)) {}
    explicit ESAXException(std::exception_ptr inner) : Rtl::Exception(std::string()), FInner(std::move(inner)) {}
    ESAXException(std::string message, std::exception_ptr inner)
        : Rtl::Exception(std::move(message)), FInner(std::move(inner)) {}
    const char* ClassName() const override { return "ESAXException"; }
    // The own message, or the inner exception's when the own one is empty.
    virtual std::string GetMessage() const;
    const std::exception_ptr& InnerException() const { return FInner; }
    const char* what() const noexcept override;

private:
    std::exception_ptr FInner;
    mutable std::string FWhat;
};

// A parse error with its place: GetMessage() is the message, CR LF and "Line: <l> Column: <c>".
class ESAXParseException : public ESAXException {
public:
    ESAXParseException(std::string message, std::string publicId, std::string systemId, std::int32_t line,
                       std::int32_t column, std::exception_ptr inner = nullptr);
    ESAXParseException(std::string message, ISAXLocator* locator, std::exception_ptr inner = nullptr);
    const char* ClassName() const override { return "ESAXParseException"; }
    std::string GetMessage() const override;

    std::string PublicId;
    std::string SystemId;
    std::int32_t LineNumber = 0;
    std::int32_t ColumnNumber = 0;
};

// A stream over a memory block: data pointer, size and position (the platform's memory stream).
class TSAXCustomMemoryStream : public Rtl::TCustomMemoryStream {
    TN_CLASS(TSAXCustomMemoryStream, Rtl::TCustomMemoryStream)
};

// A growable memory stream. Capacity is kept in whole 8,192-byte blocks; a write past the capacity grows it to
// the size needed plus the capacity divided by (100 div GrowthRate).
class TSAXMemoryStream : public TSAXCustomMemoryStream {
    TN_CLASS(TSAXMemoryStream, TSAXCustomMemoryStream)
public:
    TSAXMemoryStream() = default;
    ~TSAXMemoryStream() override;
    static const Rtl::TPropertyTable& PublishedProperties();

    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // Sets capacity and size; a position beyond the new size moves to the end.
    void SetSize(std::int64_t newSize) override;
    std::int64_t Capacity() const { return FCapacity; }
    // Rounded up to whole blocks; 0 frees the block. EStreamError with the memory-stream message when the
    // memory cannot be had.
    void SetCapacity(std::int64_t value);
    std::int32_t GrowthRate() const { return FGrowthRate; }
    // Limited to 100 and kept as 100 div (100 div rate); 0 or less means no extra growth.
    void SetGrowthRate(std::int32_t value);
    void Clear();
    // Copies the whole source from its start.
    void LoadFromStream(Rtl::TStream* stream);
    void LoadFromFile(const std::string& fileName);

private:
    std::int64_t FCapacity = 0;
    std::int32_t FGrowthRate = 10;
};

// The whole input of a parse in memory, at position 0, with its public and system ids (empty unless set).
class TSAXInputSource : public TSAXMemoryStream {
    TN_CLASS(TSAXInputSource, TSAXMemoryStream)
public:
    TSAXInputSource() = default;
    // Copies the whole stream.
    explicit TSAXInputSource(Rtl::TStream* stream);
    // Reads the whole file; ESAXException "Cannot load URI - <name>" when it does not exist or is no regular
    // file.
    explicit TSAXInputSource(const std::string& fileName);

    std::string PublicId;
    std::string SystemId;
};

// An input source owned by its holder (objects of the model are freed, not deleted).
using TSAXInputSourcePtr = Rtl::TOwned<TSAXInputSource>;

class TSAXAttribute : public Rtl::TObject {
    TN_CLASS(TSAXAttribute, Rtl::TObject)
public:
    TSAXAttribute() = default;
    TSAXAttribute(std::string name, std::string value, TSAXAttributeType type = atCData)
        : Name(std::move(name)), Value(std::move(value)), AttrType(type) {}
    std::string Name;
    std::string Value;
    TSAXAttributeType AttrType = atCData;
};

class TSAXAttributeList : public Rtl::TInterfacedObject, public ISAXAttributeList {
    TN_CLASS(TSAXAttributeList, Rtl::TInterfacedObject, ISAXAttributeList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    ~TSAXAttributeList() override;
    std::int32_t Length() override { return static_cast<std::int32_t>(FItems.size()); }
    std::string Name(std::int32_t index) override;
    TSAXAttributeType AttrType(std::int32_t index) override;
    TSAXAttributeType AttrTypeByName(const std::string& name) override;
    std::string Value(std::int32_t index) override;
    std::string ValueByName(const std::string& name) override;
    // Appends; the list owns the attribute.
    void Add(TSAXAttribute* attribute);

private:
    TSAXAttribute* Item(std::int32_t index) const;
    TSAXAttribute* Find(const std::string& name) const;
    std::vector<TSAXAttribute*> FItems;
};

// The part every parser shares: its handlers (never missing: none installs the default handler), its ids, and
// Parse by system id.
class TSAXCustomParser : public Rtl::TInterfacedObject, public ISAXLocator, public ISAXParser {
    TN_CLASS(TSAXCustomParser, Rtl::TInterfacedObject, ISAXLocator, ISAXParser)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TSAXCustomParser();

    std::string PublicId() override { return FPublicId; }
    std::string SystemId() override { return FSystemId; }
    std::int32_t LineNumber() override { return -1; }
    std::int32_t ColumnNumber() override { return -1; }

    Rtl::Intf<ISAXEntityResolver> GetEntityResolver() override { return FEntityResolver; }
    void SetEntityResolver(ISAXEntityResolver* resolver) override;
    Rtl::Intf<ISAXDTDHandler> GetDTDHandler() override { return FDTDHandler; }
    void SetDTDHandler(ISAXDTDHandler* handler) override;
    Rtl::Intf<ISAXDocumentHandler> GetDocumentHandler() override { return FDocumentHandler; }
    void SetDocumentHandler(ISAXDocumentHandler* handler) override;
    Rtl::Intf<ISAXErrorHandler> GetErrorHandler() override { return FErrorHandler; }
    void SetErrorHandler(ISAXErrorHandler* handler) override;
    void Parse(const std::string& systemId) override;
    void Parse(TSAXInputSource* source) override { ParseSource(source); }
    void ParseSource(TSAXInputSource* source) override;

protected:
    virtual void ParseInput(TSAXInputSource* source) = 0;

    Rtl::Intf<ISAXEntityResolver> FEntityResolver;
    Rtl::Intf<ISAXDTDHandler> FDTDHandler;
    Rtl::Intf<ISAXDocumentHandler> FDocumentHandler;
    Rtl::Intf<ISAXErrorHandler> FErrorHandler;
    std::string FPublicId;
    std::string FSystemId;
};

// The default handler: every operation does nothing, ResolveEntity gives none, FatalError raises. Handlers of
// other units derive from it and override what they need.
class TSAXHandlerBase : public Rtl::TInterfacedObject,
                        public ISAXErrorHandler,
                        public ISAXDocumentHandler,
                        public ISAXDTDHandler,
                        public ISAXEntityResolver {
    TN_CLASS(TSAXHandlerBase, Rtl::TInterfacedObject, ISAXErrorHandler, ISAXDocumentHandler, ISAXDTDHandler,
             ISAXEntityResolver)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TSAXInputSource* ResolveEntity(const std::string& publicId, const std::string& systemId) override {
        return nullptr;
    }
    void DocumentType(const std::string& name, const std::string& publicId, const std::string& systemId) override {}
    void NotationDeclaration(const std::string& name, const std::string& publicId,
                             const std::string& systemId) override {}
    void UnparsedEntityDeclaration(const std::string& name, const std::string& publicId,
                                   const std::string& systemId, const std::string& notationName) override {}
    void SetDocumentLocator(ISAXLocator* locator) override {}
    void StartDocument() override {}
    void EndDocument() override {}
    void StartElement(const std::string& name, ISAXAttributeList* attributes) override {}
    void EndElement(const std::string& name) override {}
    void Characters(const std::string& text) override {}
    void IgnorableWhiteSpace(const std::string& text) override {}
    void ProcessingInstruction(const std::string& target, const std::string& data) override {}
    void Comment(const std::string& text) override {}
    void Warning(const ESAXParseException& e) override {}
    void Error(const ESAXParseException& e) override {}
    // While an exception is being handled (the parser calls it from its handler): raises a new
    // ESAXParseException with e's message, ids, line and column and the exception being handled as inner
    // exception. At any other time: raises e itself.
    void FatalError(const ESAXParseException& e) override;
};

// The one default handler of the program.
TSAXHandlerBase* DefaultSAXHandler();

class TSAXNativeParser : public TSAXCustomParser {
    TN_CLASS(TSAXNativeParser, TSAXCustomParser)
public:
    TSAXNativeParser(ISAXDocumentHandler* documentHandler = nullptr, ISAXDTDHandler* dtdHandler = nullptr,
                     ISAXEntityResolver* entityResolver = nullptr, ISAXErrorHandler* errorHandler = nullptr);

    // The tokenizer's while a document is parsed; -1 otherwise.
    std::int32_t LineNumber() override;
    std::int32_t ColumnNumber() override;

protected:
    void ParseInput(TSAXInputSource* source) override;

private:
    void HandleToken();
    std::string EntityValue(const std::string& name) const;
    void SetEntity(const std::string& name, const std::string& value);
    std::string ReadExternalEntity(const std::string& systemId);

    TXMLParser* FTokenizer = nullptr;
    std::vector<std::string> FOpenElements;
    std::vector<std::pair<std::string, std::string>> FEntities;
};

} // namespace BaseRuntime
