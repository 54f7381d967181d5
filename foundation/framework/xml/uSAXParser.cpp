/*
 * Parses an XML document held in memory and reports it as calls on handler interfaces. Parse
 * obtains an input source from the entity resolver or, failing that, from a file; ParseSource
 * notes its ids, and ParseInput pulls tokens from TXMLParser until toEOF while HandleToken turns
 * them into handler calls. The parser is also the ISAXLocator, so errors built with it carry the
 * tokenizer's current position. The stack of open elements and the entity table belong to the
 * parser and are set up anew by each ParseInput. Parse errors after the first token go through the
 * error handler's FatalError.
 */
#include "foundation/framework/xml/uSAXParser.h"

#include "foundation/framework/xml/uXMLTokenizer.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/TypInfo.h"
#include "platform/sys/TextCase.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace BaseRuntime {

using namespace Rtl;

namespace {

// Rethrowing gives access to the object behind the pointer by its type. ESAXException must be
// caught before its base Rtl::Exception: its GetMessage looks into its own inner exception in
// turn, so a chain of wrappers without text yields the first message found.
std::string MessageOf(const std::exception_ptr& e) {
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const ESAXException& x) {
        return x.GetMessage();
    } catch (const Rtl::Exception& x) {
        return x.Message();
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return {};
    }
}

constexpr std::int64_t BlockSize = 8192;

bool IsRegularFile(const std::string& fileName) {
    struct stat st {};
    return !fileName.empty() && ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// ---- Exceptions

std::string ESAXException::GetMessage() const {
    if (Message().empty() && FInner) return MessageOf(FInner);
    return Message();
}

const char* ESAXException::what() const noexcept {
    // GetMessage returns a temporary, so FWhat holds the text the returned pointer refers to; a
    // later what() on the same object may invalidate it. An exception leaving this noexcept
    // function would end the program, hence the catch.
    try {
        FWhat = GetMessage();
        return FWhat.c_str();
    } catch (...) {
        return Message().c_str();
    }
}

ESAXParseException::ESAXParseException(std::string message, std::string publicId, std::string systemId,
                                       std::int32_t line, std::int32_t column, std::exception_ptr inner)
    : ESAXException(std::move(message), std::move(inner)), PublicId(std::move(publicId)),
      SystemId(std::move(systemId)), LineNumber(line), ColumnNumber(column) {}

ESAXParseException::ESAXParseException(std::string message, ISAXLocator* locator, std::exception_ptr inner)
    : ESAXException(std::move(message), std::move(inner)) {
    // Without a locator the ids stay empty and line and column stay 0.
    if (locator) {
        PublicId = locator->PublicId();
        SystemId = locator->SystemId();
        LineNumber = locator->LineNumber();
        ColumnNumber = locator->ColumnNumber();
    }
}

std::string ESAXParseException::GetMessage() const {
    // The place is added on each call and is not part of Message(). Code that copies an error must
    // take the ESAXException text, as FatalError does, or the place would appear twice.
    return ESAXException::GetMessage() + "\r\nLine: " + std::to_string(LineNumber) +
           " Column: " + std::to_string(ColumnNumber);
}

// ---- TSAXMemoryStream

TSAXMemoryStream::~TSAXMemoryStream() { std::free(FMemory); }

const TPropertyTable& TSAXMemoryStream::PublishedProperties() {
    static const TPropertyTable table = TPropertyTableBuilder<TSAXMemoryStream>()
                                            .Property("Capacity", &TSAXMemoryStream::Capacity,
                                                      &TSAXMemoryStream::SetCapacity)
                                            .Property("GrowthRate", &TSAXMemoryStream::GrowthRate,
                                                      &TSAXMemoryStream::SetGrowthRate)
                                            .Build();
    return table;
}

void TSAXMemoryStream::SetCapacity(std::int64_t value) {
    // Rounds up to whole blocks: 1 gives 8192, 8192 stays, 8193 gives 16384.
    const std::int64_t rounded = value <= 0 ? 0 : (value + BlockSize - 1) / BlockSize * BlockSize;
    if (rounded == FCapacity) return;
    if (rounded == 0) {
        std::free(FMemory);
        FMemory = nullptr;
    } else {
        // The result goes into a local first: when realloc fails the old block is still valid, and
        // memory, capacity and size remain as they were.
        void* p = std::realloc(FMemory, static_cast<std::size_t>(rounded));
        if (!p) throw EStreamError(Messages::MemoryStreamError);
        FMemory = static_cast<unsigned char*>(p);
    }
    FCapacity = rounded;
    if (FSize > FCapacity) FSize = FCapacity;
}

void TSAXMemoryStream::SetGrowthRate(std::int32_t value) {
    // Integer division snaps the rate: 30 gives 100 / 3 = 33, and 60 gives 100 / 1 = 100. The
    // stored rate is 0 or within 1 to 100, so the divisor 100 / FGrowthRate in Write is at least
    // 1.
    if (value <= 0) FGrowthRate = 0;
    else FGrowthRate = 100 / (100 / std::min(value, 100));
}

std::int32_t TSAXMemoryStream::Write(const void* buffer, std::int32_t count) {
    if (FPosition < 0 || count <= 0) return 0;
    const std::int64_t end = FPosition + count;
    if (end > FSize) {
        if (end > FCapacity) {
            // At rate 10 with 8192 bytes full, one more byte needs 8193, adds 8192 / 10 = 819, and
            // SetCapacity rounds 9012 up to 16384.
            const std::int64_t extra = FGrowthRate > 0 ? FCapacity / (100 / FGrowthRate) : 0;
            SetCapacity(end + extra);
        }
        // A position beyond the end leaves a gap, zeroed because realloc does not initialise new
        // memory.
        if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
        FSize = end;
    }
    std::memcpy(FMemory + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition = end;
    return count;
}

void TSAXMemoryStream::SetSize(std::int64_t newSize) {
    if (newSize < 0) newSize = 0;
    const std::int64_t old = FSize;
    SetCapacity(newSize);
    if (newSize > old) std::memset(FMemory + old, 0, static_cast<std::size_t>(newSize - old));
    FSize = newSize;
    if (FPosition > newSize) FPosition = newSize;
}

void TSAXMemoryStream::Clear() {
    SetCapacity(0);
    FSize = 0;
    FPosition = 0;
}

void TSAXMemoryStream::LoadFromStream(Rtl::TStream* stream) {
    stream->SetPosition(0);
    const std::int64_t count = stream->Size();
    // Replaces the old content but leaves FPosition alone unless it lies beyond the new end; a
    // caller that wants to read from the start must rewind.
    SetSize(count);
    if (count > 0) stream->ReadBuffer(FMemory, count);
}

void TSAXMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

// ---- TSAXInputSource

TSAXInputSource::TSAXInputSource(Rtl::TStream* stream) {
    LoadFromStream(stream);
    FPosition = 0;
}

TSAXInputSource::TSAXInputSource(const std::string& fileName) {
    // Only regular files: a device or pipe named as a document would never end.
    if (!IsRegularFile(fileName)) throw ESAXException("Cannot load URI - " + fileName);
    LoadFromFile(fileName);
    FPosition = 0;
}

// ---- TSAXAttributeList

TSAXAttributeList::~TSAXAttributeList() {
    for (TSAXAttribute* a : FItems) a->Free();
}

TSAXAttribute* TSAXAttributeList::Item(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(FItems.size()))
        throw EStringListError(Format(Messages::ListIndexError, index));
    return FItems[static_cast<std::size_t>(index)];
}

// AnsiSameText ignores case, and the first match in insertion order wins. Null becomes atNull in
// AttrTypeByName and an empty string in ValueByName, where it looks the same as an attribute with
// an empty value.
TSAXAttribute* TSAXAttributeList::Find(const std::string& name) const {
    for (TSAXAttribute* a : FItems)
        if (Sys::AnsiSameText(a->Name, name)) return a;
    return nullptr;
}

std::string TSAXAttributeList::Name(std::int32_t index) { return Item(index)->Name; }
TSAXAttributeType TSAXAttributeList::AttrType(std::int32_t index) { return Item(index)->AttrType; }
std::string TSAXAttributeList::Value(std::int32_t index) { return Item(index)->Value; }

TSAXAttributeType TSAXAttributeList::AttrTypeByName(const std::string& name) {
    const TSAXAttribute* a = Find(name);
    return a ? a->AttrType : atNull;
}

std::string TSAXAttributeList::ValueByName(const std::string& name) {
    const TSAXAttribute* a = Find(name);
    return a ? a->Value : std::string();
}

void TSAXAttributeList::Add(TSAXAttribute* attribute) {
    // Ownership passes with the call even when it fails: if the vector cannot grow, the attribute
    // is freed here and the caller must not free it.
    try {
        FItems.push_back(attribute);
    } catch (...) {
        attribute->Free();
        throw;
    }
}

// ---- The default handler

TSAXHandlerBase* DefaultSAXHandler() {
    // Created on first use; this static reference keeps the handler alive however many parsers
    // take and drop it.
    static const Intf<TSAXHandlerBase> handler(New<TSAXHandlerBase>());
    return handler.get();
}

void TSAXHandlerBase::FatalError(const ESAXParseException& e) {
    // Non-null when called from the catch block of ParseInput. The qualified call takes the
    // message without its place, which the new exception adds again in its own GetMessage.
    if (std::exception_ptr handled = std::current_exception())
        throw ESAXParseException(e.ESAXException::GetMessage(), e.PublicId, e.SystemId, e.LineNumber,
                                 e.ColumnNumber, handled);
    throw e;
}

// ---- TSAXCustomParser

TSAXCustomParser::TSAXCustomParser() {
    SetEntityResolver(nullptr);
    SetDTDHandler(nullptr);
    SetDocumentHandler(nullptr);
    SetErrorHandler(nullptr);
}

void TSAXCustomParser::SetEntityResolver(ISAXEntityResolver* resolver) {
    FEntityResolver = resolver ? resolver : static_cast<ISAXEntityResolver*>(DefaultSAXHandler());
}

void TSAXCustomParser::SetDTDHandler(ISAXDTDHandler* handler) {
    FDTDHandler = handler ? handler : static_cast<ISAXDTDHandler*>(DefaultSAXHandler());
}

void TSAXCustomParser::SetDocumentHandler(ISAXDocumentHandler* handler) {
    FDocumentHandler = handler ? handler : static_cast<ISAXDocumentHandler*>(DefaultSAXHandler());
}

void TSAXCustomParser::SetErrorHandler(ISAXErrorHandler* handler) {
    FErrorHandler = handler ? handler : static_cast<ISAXErrorHandler*>(DefaultSAXHandler());
}

void TSAXCustomParser::Parse(const std::string& systemId) {
    // Keeps the resolver alive during the call even if it replaces itself through
    // SetEntityResolver.
    const Intf<ISAXEntityResolver> resolver = FEntityResolver;
    // The returned source is owned here and freed on every way out. Its ids are used as the
    // resolver set them; with an empty SystemId, ReadExternalEntity has no folder to start from
    // and refuses.
    TSAXInputSourcePtr source(resolver->ResolveEntity("", systemId));
    if (!source) {
        source.reset(New<TSAXInputSource>(systemId));
        source->SystemId = systemId; // the document's own name, so errors and entities know where it lies
    }
    ParseSource(source.get());
}

void TSAXCustomParser::ParseSource(TSAXInputSource* source) {
    FPublicId = source->PublicId;
    FSystemId = source->SystemId;
    ParseInput(source);
}

// ---- TSAXNativeParser

TSAXNativeParser::TSAXNativeParser(ISAXDocumentHandler* documentHandler, ISAXDTDHandler* dtdHandler,
                                   ISAXEntityResolver* entityResolver, ISAXErrorHandler* errorHandler) {
    SetDocumentHandler(documentHandler);
    SetDTDHandler(dtdHandler);
    SetEntityResolver(entityResolver);
    SetErrorHandler(errorHandler);
}

std::int32_t TSAXNativeParser::LineNumber() { return FTokenizer ? FTokenizer->LineNumber() : -1; }

std::int32_t TSAXNativeParser::ColumnNumber() { return FTokenizer ? FTokenizer->ColumnNumber() : -1; }

std::string TSAXNativeParser::EntityValue(const std::string& name) const {
    // An unknown name gives an empty string, not an error, so HandleToken reports empty text for
    // it.
    for (const auto& [n, v] : FEntities)
        if (Sys::AnsiSameText(n, name)) return v;
    return {};
}

void TSAXNativeParser::SetEntity(const std::string& name, const std::string& value) {
    for (auto& [n, v] : FEntities)
        if (Sys::AnsiSameText(n, name)) {
            v = value;
            return;
        }
    FEntities.emplace_back(name, value);
}

std::string TSAXNativeParser::ReadExternalEntity(const std::string& systemId) {
    // External entities are read only from regular files in the document's own folder or below it: a document
    // must not make the parser read whatever file it names.
    namespace fs = std::filesystem;
    auto refuse = [&]() -> std::string { throw ESAXParseException("Cannot load URI - " + systemId, this); };
    if (FSystemId.empty() || systemId.empty()) return refuse();
    std::string name = systemId;
    std::replace(name.begin(), name.end(), '\\', '/');
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::absolute(fs::path(FSystemId), ec), ec).parent_path();
    if (ec || folder.empty()) return refuse();
    fs::path target = fs::path(name);
    if (target.is_relative()) target = folder / target;
    // Resolves ".." and symbolic links before the comparison, which then works on where the file
    // lies and not on how its path is spelled.
    target = fs::weakly_canonical(target, ec);
    if (ec) return refuse();
    // With the document in /docs, "sub/a.txt" stays "sub/a.txt" and passes, while "../b.txt"
    // becomes /b.txt, whose relative path starts with ".." and is refused. An empty result means
    // that no relative path exists.
    const fs::path relative = target.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == ".." || !IsRegularFile(target.string())) return refuse();
    TSAXInputSourcePtr source(New<TSAXInputSource>(target.string()));
    return std::string(static_cast<const char*>(source->Memory()), static_cast<std::size_t>(source->Size()));
}

void TSAXNativeParser::HandleToken() {
    TXMLParser& t = *FTokenizer;
    switch (t.Token()) {
    case toElement: {
        const std::string& name = t.Data();
        // An empty tag runs this block and the closing one, so the handler gets StartElement and
        // EndElement in a row.
        if (t.TagType() == ttOpening || t.TagType() == ttEmpty) {
            FOpenElements.push_back(name);
            const Intf<TSAXAttributeList> attributes(New<TSAXAttributeList>());
            for (const auto& [n, v] : t.Params()) attributes->Add(New<TSAXAttribute>(n, v, atCData));
            FDocumentHandler->StartElement(name, attributes.get());
        }
        if (t.TagType() == ttClosing || t.TagType() == ttEmpty) {
            if (FOpenElements.empty())
                throw ESAXParseException("Mismatched closing tag: \"" + name + "\" - should be absent", this);
            // Names must match exactly, case included. The message gives the path of open elements
            // from the outermost, such as a/b.
            if (FOpenElements.back() != name) {
                std::string path;
                for (const std::string& open : FOpenElements) {
                    if (!path.empty()) path += '/';
                    path += open;
                }
                throw ESAXParseException("Mismatched closing tag: \"" + name + "\" - should be " + path, this);
            }
            FOpenElements.pop_back();
            FDocumentHandler->EndElement(name);
        }
        break;
    }
    case toComment: FDocumentHandler->Comment(t.Data()); break;
    case toInstruction: FDocumentHandler->ProcessingInstruction(t.Data(), t.InstructionData()); break;
    // Each token makes its own Characters call, so a handler must join the pieces of text split by
    // references or CDATA.
    case toText:
    case toCData: FDocumentHandler->Characters(t.Data()); break;
    case toEntityRef: {
        const std::string& name = t.Data();
        // "#65" and "#x41" both name "A": 4 * 16 + 1 = 65. Only a lowercase x marks hexadecimal.
        if (!name.empty() && name.front() == '#') {
            std::string_view number(name);
            number.remove_prefix(1);
            bool hex = false;
            if (!number.empty() && number.front() == 'x') {
                hex = true;
                number.remove_prefix(1);
            }
            char32_t code = 0;
            bool valid = !number.empty();
            for (char c : number) {
                int digit = -1;
                if (c >= '0' && c <= '9') digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
                // Tested before the digit is added: code is then at most 0x10FFFF, and 16 times
                // that plus 15 still fits 32 bits, so a long number cannot wrap round to a valid
                // one. The last digit can still exceed the limit, hence the range test after the
                // loop.
                if (digit < 0 || code > 0x10FFFF) {
                    valid = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            }
            // The character the number names, in UTF-8; a number that names no character reports nothing.
            if (valid && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                std::string text;
                Sys::AppendUtf8(text, code);
                FDocumentHandler->Characters(text);
            }
        } else {
            // The stored value goes out as plain text; markup inside it is not tokenized here.
            FDocumentHandler->Characters(EntityValue(name));
        }
        break;
    }
    case toDTD: FDTDHandler->DocumentType(t.Data(), t.PublicId(), t.SystemId()); break;
    case toEntity:
        if (t.HasEntityValue()) {
            SetEntity(t.Data(), t.EntityValue());
        } else if (!t.NotationName().empty()) {
            FDTDHandler->UnparsedEntityDeclaration(t.Data(), t.PublicId(), t.SystemId(), t.NotationName());
        } else {
            const Intf<ISAXEntityResolver> resolver = FEntityResolver;
            // An external entity is loaded when it is declared, not when it is referenced, so one
            // that is refused ends the parse even if unused. The resolver's source is freed once
            // its bytes are copied.
            TSAXInputSourcePtr source(resolver->ResolveEntity(t.PublicId(), t.SystemId()));
            std::string value;
            if (source)
                value.assign(static_cast<const char*>(source->Memory()), static_cast<std::size_t>(source->Size()));
            else
                value = ReadExternalEntity(t.SystemId());
            SetEntity(t.Data(), value);
        }
        break;
    case toNotation: FDTDHandler->NotationDeclaration(t.Data(), t.PublicId(), t.SystemId()); break;
    case toEOF: break;
    }
}

void TSAXNativeParser::ParseInput(TSAXInputSource* source) {
    // The handlers stay alive for the whole parse even when a handler replaces them.
    const Intf<ISAXDocumentHandler> documentHandler = FDocumentHandler;
    const Intf<ISAXDTDHandler> dtdHandler = FDTDHandler;
    const Intf<ISAXErrorHandler> errorHandler = FErrorHandler;
    // Errors built with the parser as locator already carry its ids; those arriving with neither
    // id get the document's.
    auto placed = [&](ESAXParseException& e) {
        if (e.SystemId.empty() && e.PublicId.empty()) {
            e.PublicId = FPublicId;
            e.SystemId = FSystemId;
        }
    };
    documentHandler->SetDocumentLocator(this);
    source->SetPosition(0);
    Rtl::TOwned<TXMLParser> tokenizer;
    try {
        // The constructor already reads the first token, so the loop below looks at Token() before
        // it calls NextToken().
        tokenizer.reset(New<TXMLParser>(static_cast<Rtl::TStream*>(source)));
    } catch (ESAXParseException& e) {
        placed(e);
        throw; // an error in the first token reaches the caller directly
    }
    FTokenizer = tokenizer.get();
    // Declared after tokenizer and so destroyed before it: FTokenizer is cleared before its object
    // is freed, also on an exception. It stands outside the try so that the line and column can
    // still be read while FatalError runs.
    struct Reset {
        TSAXNativeParser* Parser;
        ~Reset() {
            Parser->FTokenizer = nullptr;
            Parser->FOpenElements.clear();
        }
    } reset{this};
    try {
        FOpenElements.clear();
        // Set afresh so that entities declared by one document are not seen in the next.
        FEntities = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
        documentHandler->StartDocument();
        while (FTokenizer->Token() != toEOF) {
            HandleToken();
            FTokenizer->NextToken();
        }
        if (!FOpenElements.empty()) {
            std::string names;
            // Innermost first, the order in which they would have to be closed: with b open inside
            // a, the list is "b, a".
            for (auto it = FOpenElements.rbegin(); it != FOpenElements.rend(); ++it) {
                if (!names.empty()) names += ", ";
                names += *it;
            }
            throw ESAXParseException("Missing closing tag(s): \"" + names + "\"", this);
        }
        // Goes to the handler that received StartDocument, even if a callback has installed
        // another since.
        documentHandler->EndDocument();
    } catch (ESAXParseException& e) {
        placed(e);
        // If FatalError returns instead of raising, the rest of the document is dropped and
        // ParseInput returns normally. Exceptions of other types bypass this handler and reach the
        // caller.
        errorHandler->FatalError(e);
    }
}

} // namespace BaseRuntime
