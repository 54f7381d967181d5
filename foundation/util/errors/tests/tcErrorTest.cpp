#include "foundation/util/errors/tcError.h"
#include "foundation/util/errors/tcLog.h"
#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/memory/tcMemoryBlock.h"
#include "foundation/util/xml/tcXML.h"
#include "foundation/util/xml/xmlError.h"
#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

Intf<ItcError> BadXml(const std::string& id = "") {
    return CotcError::CreateInstance("OQTS", "XML", "BADXML", esError, "XML failed to parse", id);
}

// A log that keeps its lines, to see what the global log was given.
class TMemoryLog : public Rtl::TInterfacedObject, public ItcLog {
    TN_CLASS(TMemoryLog, Rtl::TInterfacedObject, ItcLog)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void LogError(Rtl::IInterface* error) override {
        auto f = Rtl::Supports<IerrFormat>(error);
        Lines.push_back(f ? f->AsText() : "");
    }
    void LogMessage(const std::string& text) override { Lines.push_back(text); }
    std::vector<std::string> Lines;
};

} // namespace

TEST(ErrorRecords, HoldTheirValuesUnchanged) {
    auto e = CotcError::CreateInstance(" o ", "", "Id", esFatal, "", "x");
    EXPECT_EQ(e->GetOrg(), " o ");
    EXPECT_EQ(e->GetFacility(), "");
    EXPECT_EQ(e->GetIdentifier(), "Id");
    EXPECT_EQ(e->GetSeverity(), esFatal);
    EXPECT_EQ(e->GetMessage(), "");
    EXPECT_EQ(e->GetID(), "x");
    // Every interface of the record answers every other.
    auto f = e->GetFormat();
    ASSERT_TRUE(f);
    EXPECT_TRUE(Rtl::Supports<ItcCustomError>(f));
    EXPECT_TRUE(Rtl::Supports<ItcTextError>(f));
    EXPECT_TRUE(Rtl::Supports<ItcError>(f));
    EXPECT_TRUE(Rtl::Supports<IerrFormat>(Rtl::Supports<ItcCustomError>(e)));
    EXPECT_EQ(std::string(E_SEVERITY_CHARS, 5), "SIWEF");
}

TEST(ErrorRecords, TextForms) {
    auto f = BadXml()->GetFormat();
    EXPECT_EQ(f->AsText(), "OQTS- XML-E-BADXML, XML failed to parse");
    EXPECT_EQ(f->AsUserText(), "ERROR: XML failed to parse");

    const struct {
        const char* org;
        const char* facility;
        TerrSeverity severity;
        const char* message;
        const char* id;
        const char* text;
        const char* user;
    } cases[] = {
        {"OQTS", "tcData", esSuccess, "", "", "OQTS-tcDa-S-ID", "SUCCESS: "},
        {"Organisation", "F", esInformational, "m", "", "Orga-   F-I-ID, m", "INFORMATIONAL: m"},
        {"", "", esWarning, "", "42", "    -    -W-ID; ID=\"42\"", "WARNING: ; ID=\"42\""},
        {"OQTS", "XML", esFatal, "boom", "r1", "OQTS- XML-F-ID, boom; ID=\"r1\"", "FATAL: boom; ID=\"r1\""},
    };
    for (const auto& c : cases) {
        auto e = CotcError::CreateInstance(c.org, c.facility, "ID", c.severity, c.message, c.id);
        EXPECT_EQ(e->GetFormat()->AsText(), c.text);
        EXPECT_EQ(e->GetFormat()->AsUserText(), c.user);
    }
}

TEST(ErrorRecords, XmlForm) {
    EXPECT_EQ(BadXml()->GetFormat()->AsXML(),
              "<error severity=\"error\"><org>OQTS</org><facility>XML</facility><identifier>BADXML</identifier>"
              "<message>XML failed to parse</message></error>");
    EXPECT_EQ(BadXml("7")->GetFormat()->AsXML(),
              "<error severity=\"error\"><org>OQTS</org><facility>XML</facility><identifier>BADXML</identifier>"
              "<message>XML failed to parse</message>; ID=\"7\"</error>");
    // No message: neither message element nor ID; empty values give empty elements; long values stay whole.
    auto e = CotcError::CreateInstance("Organisation", "", "OK", esSuccess, "", "7");
    EXPECT_EQ(e->GetFormat()->AsXML(),
              "<error severity=\"success\"><org>Organisation</org><facility/><identifier>OK</identifier></error>");
    auto esc = CotcError::CreateInstance("O", "F", "I", esWarning, "a<b & \"c\"", "");
    EXPECT_EQ(esc->GetFormat()->AsXML(),
              "<error severity=\"warning\"><org>O</org><facility>F</facility><identifier>I</identifier>"
              "<message>a&lt;b &amp; &quot;c&quot;</message></error>");
}

TEST(ErrorRecords, XmlReaderFactory) {
    EXPECT_EQ(CoxmlError::CreateInstance(W_XML_Empty, "", "")->GetFormat()->AsText(),
              "OQTS- XML-W-UNINITIALIZED, uninitialized");
    const struct {
        TerrXML code;
        const char* identifier;
        TerrSeverity severity;
        const char* message;
    } rows[] = {
        {E_XML_MalformedPath, "MALFORMEDPATH", esError, "failed to parse path; malformed path"},
        {E_XML_ParseFailure, "BADXML", esError, "XML failed to parse"},
        {W_XML_Empty, "UNINITIALIZED", esWarning, "uninitialized"},
        {S_XML_Parsed, "XMLOK", esSuccess, "XML parsed successfully"},
        {exUnknown, "INTERNALERROR", esWarning, "unknown error value"},
        {static_cast<TerrXML>(77), "INTERNALERROR", esWarning, "unknown error value"},
    };
    for (const auto& r : rows) {
        auto e = CoxmlError::CreateInstance(r.code, "", "");
        EXPECT_EQ(e->GetOrg(), "OQTS");
        EXPECT_EQ(e->GetFacility(), "XML");
        EXPECT_EQ(e->GetIdentifier(), r.identifier);
        EXPECT_EQ(e->GetSeverity(), r.severity);
        EXPECT_EQ(e->GetMessage(), r.message);
    }
    auto withSource = CoxmlError::CreateInstance(E_XML_ParseFailure, "at 3:4", "doc");
    EXPECT_EQ(withSource->GetMessage(), "XML failed to parse: at 3:4");
    EXPECT_EQ(withSource->GetID(), "doc");
}

TEST(ErrorRecords, ExceptionCarriesTheRecordAndLogsIt) {
    Intf<TMemoryLog> memory(Rtl::New<TMemoryLog>());
    Intf<ItcLog> previous = tcLog::Log();
    tcLog::Log(memory.get());
    try {
        throw EtcError(BadXml("req-9").get());
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "OQTS- XML-E-BADXML, XML failed to parse; ID=\"req-9\"");
        EXPECT_STREQ(e.ClassName(), "EtcError");
        auto& et = dynamic_cast<const EtcError&>(e);
        EXPECT_EQ(et.ID, "req-9");
        ASSERT_TRUE(et.Error);
        EXPECT_EQ(et.Error->GetIdentifier(), "BADXML");
    }
    tcLog::Log(previous.get());
    ASSERT_EQ(memory->Lines.size(), 1u);
    EXPECT_EQ(memory->Lines[0], "OQTS- XML-E-BADXML, XML failed to parse; ID=\"req-9\"");
}

TEST(ErrorRecords, SeverityNames) {
    EXPECT_EQ(tcError::SeverityName(esInformational), "informational");
    EXPECT_EQ(tcError::SeverityName(static_cast<TerrSeverity>(9)), "[invalid TerrSeverity enumerated value; ord=9]");
}

namespace {
struct TRecord {
    std::string Org, Facility, Identifier;
    TerrSeverity Severity;
    std::string Message, ID;
};
void ExpectSame(ItcError* e, const TRecord& r, const std::string& form) {
    ASSERT_NE(e, nullptr) << form;
    EXPECT_EQ(e->GetOrg(), r.Org) << form;
    EXPECT_EQ(e->GetFacility(), r.Facility) << form;
    EXPECT_EQ(e->GetIdentifier(), r.Identifier) << form;
    EXPECT_EQ(e->GetSeverity(), r.Severity) << form;
    EXPECT_EQ(e->GetMessage(), r.Message) << form;
    EXPECT_EQ(e->GetID(), r.ID) << form;
}
Intf<ItcError> Make(const TRecord& r) {
    return CotcError::CreateInstance(r.Org, r.Facility, r.Identifier, r.Severity, r.Message, r.ID);
}
} // namespace

TEST(ErrorRecords, IffFormBytes) {
    auto chunk = BadXml()->GetFormat()->AsIFF();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->GetHeader(), "EMSG");
    const std::string data = std::string("\x04OQTS\x03XML\x06" "BADXML" "E\x13XML failed to parse", 37);
    const std::string bytes = chunk->GetChunk()->GetAsString();
    EXPECT_EQ(bytes, std::string("EMSG\0\0\0\x25", 8) + data + std::string(1, '\0')); // odd size: a pad byte
    // Empty fields are zero-length strings, never left out.
    auto empty = CotcError::CreateInstance("", "", "", esSuccess, "", "")->GetFormat()->AsIFF();
    EXPECT_EQ(empty->GetChunk()->GetAsString(), std::string("EMSG\0\0\0\x05\0\0\0S\0\0", 14));
    // The ID travels at the end of the last string.
    auto withId = BadXml("r1")->GetFormat()->AsIFF();
    withId->Rewind();
    for (int i = 0; i < 3; ++i) withId->GetNextLPString();
    EXPECT_EQ(withId->GetNextChar(), 'E');
    EXPECT_EQ(withId->GetNextLPString(), "XML failed to parse; ID=\"r1\"");
}

TEST(ErrorRecords, FormsRoundTrip) {
    const TRecord all[] = {
        {"OQTS", "XML", "BADXML", esError, "XML failed to parse", ""},
        {"OQTS", "tcDa", "OK", esSuccess, "", ""},
        {"OQTS", "SRV", "NOOBJ", esWarning, "object <7> & \"friends\"", "req-42"},
        {"O", "F", "I", esFatal, "a, b, c", "id with blanks"},
        {"OQTS", "XML", "X", esInformational, "", "only-id"},
        {"OQTS", "DB", "UTF", esError, "\xC3\xA4rger \xE2\x82\xAC", "\xC3\xBC"},
    };
    for (const TRecord& r : all) {
        auto e = Make(r);
        auto f = e->GetFormat();
        // IFF: everything.
        auto chunk = f->AsIFF();
        ExpectSame(CotcError::CreateFromIFF(chunk.get()).get(), r, "IFF");
        auto fromBlock = CotcIFF::CreateInstance(chunk->GetChunk().get()); // as a receiver gets it
        ExpectSame(CotcError::CreateFromIFF(fromBlock.get()).get(), r, "IFF block");
        // Text: everything, for organisations and facilities of up to four characters.
        ExpectSame(CotcError::CreateFromText(f->AsText()).get(), r, "text " + f->AsText());
        EXPECT_EQ(CotcError::CreateFromText(f->AsText())->GetFormat()->AsText(), f->AsText());
        // XML: everything it carries (the ID rides on the message).
        TRecord viaXml = r;
        if (r.Message.empty()) viaXml.ID.clear();
        ExpectSame(CotcError::CreateFromXML(f->AsXML()).get(), viaXml, "XML " + f->AsXML());
        EXPECT_EQ(CotcError::CreateFromXML(f->AsXML())->GetFormat()->AsXML(), f->AsXML());
    }
}

TEST(ErrorRecords, IdCannotBreakTheXmlForm) {
    auto e = CotcError::CreateInstance("O", "F", "I", esError, "m", "</error><x>&");
    const std::string xml = e->GetFormat()->AsXML();
    EXPECT_EQ(xml, "<error severity=\"error\"><org>O</org><facility>F</facility><identifier>I</identifier>"
                   "<message>m</message>; ID=\"&lt;/error&gt;&lt;x&gt;&amp;\"</error>");
    auto back = CotcError::CreateFromXML(xml);
    EXPECT_EQ(back->GetID(), "</error><x>&");
    // Embedded in a larger document, the element is read through its reader.
    auto doc = CoxmlRoot::CreateInstance("<reply>" + xml + "</reply>");
    EXPECT_EQ(CotcError::CreateFromXML(doc->FindByTag("error")->GetReaders(0).get())->GetID(), "</error><x>&");
}

TEST(ErrorRecords, WhatIsNoFormIsRefused) {
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[] { CotcError::CreateFromText("short"); }, "CotcError.CreateFromText: not an error record text."},
        {[] { CotcError::CreateFromText("OQTS- XML-Q-X"); }, "CotcError.CreateFromText: unknown severity letter."},
        {[] { CotcError::CreateFromXML("<other/>"); }, "CotcError.CreateFromXML: no error element."},
        {[] { CotcError::CreateFromXML(""); }, "CotcError.CreateFromXML: no error element."},
        {[] { CotcError::CreateFromXML("<error severity='bad'/>"); },
         "CotcError.CreateFromXML: unknown severity \"bad\"."},
        {[] { CotcError::CreateFromIFF(CotcIFF::CreateInstance("DATA").get()); },
         "CotcError.CreateFromIFF: not an EMSG chunk."},
        {[] { CotcError::CreateFromIFF(nullptr); }, "CotcError.CreateFromIFF: not an EMSG chunk."},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const Rtl::EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_THROW(CotcError::CreateFromXML("<error"), Rtl::EConvertError);
    // A damaged chunk raises the chunk's own errors.
    auto cut = CotcIFF::CreateInstance("EMSG");
    cut->SetNextLPString("OQTS");
    EXPECT_THROW(CotcError::CreateFromIFF(cut.get()), Rtl::Exception);
}
