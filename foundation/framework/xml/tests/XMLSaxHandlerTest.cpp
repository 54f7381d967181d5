#include "foundation/framework/xml/uXMLSaxHandler.h"

#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

namespace XMLSaxHandlerTests {

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

TSAXInputSource* SourceOf(const std::string& text) {
    Rtl::TStringStream stream(text);
    return Rtl::New<TSAXInputSource>(static_cast<Rtl::TStream*>(&stream));
}

void Parse(TXMLSAXHandler* handler, const std::string& text) {
    Intf<TSAXNativeParser> parser(Rtl::New<TSAXNativeParser>(handler, handler, handler, handler));
    TSAXInputSourcePtr source(SourceOf(text));
    parser->Parse(source.get());
}

const char* Document = "<?xml version=\"1.0\"?><!DOCTYPE r [<!NOTATION n SYSTEM \"v\"><!ENTITY u SYSTEM \"u.gif\" NDATA n>"
                       "<!ENTITY x SYSTEM \"x.txt\">]><r a=\"1\">&x;t<!--c--><e/></r>";

} // namespace

TEST(XMLSaxHandler, EveryCallbackGoesToItsEvent) {
    Intf<TXMLSAXHandler> h(Rtl::New<TXMLSAXHandler>());
    std::vector<std::string> log;
    h->OnStartDocument = [&] { log.push_back("startdoc"); };
    h->OnEndDocument = [&] { log.push_back("enddoc"); };
    h->OnStartElement = [&](const std::string& name, ISAXAttributeList* a) {
        log.push_back("start " + name + " " + std::to_string(a->Length()));
    };
    h->OnEndElement = [&](const std::string& name) { log.push_back("end " + name); };
    h->OnCharacters = [&](const std::string& text) { log.push_back("chars " + text); };
    h->OnComment = [&](const std::string& text) { log.push_back("comment " + text); };
    h->OnProcessingInstruction = [&](const std::string& t, const std::string& d) { log.push_back("pi " + t + " " + d); };
    h->OnDocumentType = [&](const std::string& n, const std::string&, const std::string&) { log.push_back("dtd " + n); };
    h->OnNotationDeclaration = [&](const std::string& n, const std::string&, const std::string& s) {
        log.push_back("notation " + n + " " + s);
    };
    h->OnUnparsedEntityDeclaration = [&](const std::string& n, const std::string&, const std::string& s,
                                         const std::string& notation) {
        log.push_back("unparsed " + n + " " + s + " " + notation);
    };
    h->OnResolveEntity = [&](const std::string&, const std::string& systemId) {
        log.push_back("resolve " + systemId);
        return SourceOf("resolved");
    };
    Parse(h.get(), Document);
    EXPECT_EQ(log, (std::vector<std::string>{"startdoc", "pi xml version=\"1.0\"", "dtd r", "notation n v",
                                             "unparsed u u.gif n", "resolve x.txt", "start r 1", "chars resolved",
                                             "chars t", "comment c", "start e 0", "end e", "end r",
                                             "enddoc"}));
    // Ignorable white space is never reported by the parser; the event is there for other parsers.
    std::string white;
    h->OnIgnorableWhiteSpace = [&](const std::string& text) { white = text; };
    h->IgnorableWhiteSpace("  ");
    EXPECT_EQ(white, "  ");
}

TEST(XMLSaxHandler, WithoutEventsItIsTheDefaultHandler) {
    Intf<TXMLSAXHandler> h(Rtl::New<TXMLSAXHandler>());
    EXPECT_NO_THROW(Parse(h.get(), "<r a=\"1\">t<!--c--><?p d?><e/></r>"));
    EXPECT_EQ(h->ResolveEntity("p", "s"), nullptr);
    EXPECT_NO_THROW(h->Warning(ESAXParseException("w", "", "", 1, 1)));
    EXPECT_NO_THROW(h->Error(ESAXParseException("e", "", "", 1, 1)));
    try {
        Parse(h.get(), "<r>\n<a></r>");
        ADD_FAILURE();
    } catch (const ESAXParseException& e) {
        EXPECT_EQ(e.GetMessage(), "Mismatched closing tag: \"r\" - should be r/a\r\nLine: 2 Column: 7");
        EXPECT_TRUE(e.InnerException()); // wrapped as the default handler does
    }
    // No resolver event: an external entity of a document without a file cannot be loaded.
    try {
        Parse(h.get(), "<!DOCTYPE r [<!ENTITY x SYSTEM \"x.txt\">]><r/>");
        ADD_FAILURE();
    } catch (const ESAXParseException& e) {
        EXPECT_EQ(e.Message(), "Cannot load URI - x.txt");
    }
}

TEST(XMLSaxHandler, OnSAXErrorTakesErrorsWithTheirSeverity) {
    Intf<TXMLSAXHandler> h(Rtl::New<TXMLSAXHandler>());
    std::vector<std::string> log;
    h->SetOnSAXError([&](TSAXErrorSeverity severity, const ESAXParseException& e) {
        log.push_back(std::to_string(severity) + " " + e.Message() + " " + std::to_string(e.LineNumber));
    });
    h->SetOnEndDocument([&] { log.push_back("enddoc"); });
    EXPECT_NO_THROW(Parse(h.get(), "<r><a></r>"));
    h->Warning(ESAXParseException("w", "", "", 5, 1));
    h->Error(ESAXParseException("e", "", "", 6, 1));
    EXPECT_EQ(log, (std::vector<std::string>{std::to_string(sesFatal) + " Mismatched closing tag: \"r\" - should be r/a 1",
                                             std::to_string(sesWarning) + " w 5", std::to_string(sesError) + " e 6"}));
}

TEST(XMLSaxHandler, AResolverEventGivingNoSourceGivesTheParserNone) {
    Intf<TXMLSAXHandler> h(Rtl::New<TXMLSAXHandler>());
    int asked = 0;
    h->SetOnResolveEntity([&](const std::string&, const std::string&) -> TSAXInputSource* {
        ++asked;
        return nullptr;
    });
    EXPECT_EQ(h->ResolveEntity("p", "s"), nullptr);
    EXPECT_THROW(Parse(h.get(), "<!DOCTYPE r [<!ENTITY x SYSTEM \"x.txt\">]><r/>"), ESAXParseException);
    EXPECT_EQ(asked, 2);
}

TEST(XMLSaxHandler, TheInterfaceReadsAndReplacesTheEvents) {
    Intf<TXMLSAXHandler> h(Rtl::New<TXMLSAXHandler>());
    Intf<IXMLSAXHandler> i = Rtl::Supports<IXMLSAXHandler>(static_cast<ISAXDocumentHandler*>(h.get()));
    ASSERT_TRUE(i);
    EXPECT_FALSE(i->GetOnCharacters());
    EXPECT_FALSE(i->GetOnStartElement());
    std::string seen;
    i->SetOnCharacters([&](const std::string& t) { seen += "1" + t; });
    i->SetOnComment([&](const std::string& t) { seen += "2" + t; });
    i->SetOnEndElement([&](const std::string& t) { seen += "3" + t; });
    i->SetOnStartElement([&](const std::string& t, ISAXAttributeList*) { seen += "4" + t; });
    i->SetOnProcessingInstruction([&](const std::string& t, const std::string&) { seen += "5" + t; });
    i->SetOnStartDocument([&] { seen += "6"; });
    i->SetOnEndDocument([&] { seen += "7"; });
    i->SetOnDocumentType([&](const std::string& n, const std::string&, const std::string&) { seen += "8" + n; });
    i->SetOnNotationDeclaration([&](const std::string& n, const std::string&, const std::string&) { seen += "9" + n; });
    i->SetOnUnparsedEntityDeclaration(
        [&](const std::string& n, const std::string&, const std::string&, const std::string&) { seen += "0" + n; });
    i->SetOnIgnorableWhiteSpace([&](const std::string& t) { seen += "w" + t; });
    EXPECT_TRUE(i->GetOnCharacters() && i->GetOnComment() && i->GetOnEndElement() && i->GetOnStartElement() &&
                i->GetOnProcessingInstruction() && i->GetOnStartDocument() && i->GetOnEndDocument() &&
                i->GetOnDocumentType() && i->GetOnNotationDeclaration() && i->GetOnUnparsedEntityDeclaration() &&
                i->GetOnIgnorableWhiteSpace());
    EXPECT_FALSE(i->GetOnSAXError());
    EXPECT_FALSE(i->GetOnResolveEntity());
    Parse(h.get(), "<!DOCTYPE d [<!NOTATION n SYSTEM 's'><!ENTITY u SYSTEM 'f' NDATA n>]><?p?><a>x<!--c--></a>");
    EXPECT_EQ(seen, "68d9n0u5p4a1x2c3a7");
    i->GetOnCharacters()("y");
    EXPECT_EQ(seen, "68d9n0u5p4a1x2c3a71y");
}

} // namespace XMLSaxHandlerTests
