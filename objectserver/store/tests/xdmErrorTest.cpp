/*
 * Checks the fixed table behind the store's error codes: the severity, facility, identifier and
 * text a code turns into, and how a detail and an ID are joined to that text. Records come from
 * CoxdmError::CreateInstance and are read back through ItcError. The last test follows such
 * records into the log and into ExdmError, which carries them to whoever catches it.
 */
#include "objectserver/store/xdmError.h"
#include "objectserver/testsupport/StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace Vantor4;
using BaseRuntime::ItcError;
using Rtl::Intf;

TEST(xdmError, SeveritiesFollowTheCodeRanges) {
    // 86 is the last row. The severity ranges follow one another without a gap, so a row inserted
    // in the middle shifts the codes behind it and the limits below have to move along.
    for (unsigned code = 0; code <= 86; ++code) {
        Intf<ItcError> e = CoxdmError::CreateInstance(code);
        const int s = e->GetSeverity();
        if (code <= 4)
            EXPECT_EQ(BaseRuntime::esFatal, s) << code;
        else if (code <= 38)
            EXPECT_EQ(BaseRuntime::esError, s) << code;
        else if (code <= 47)
            EXPECT_EQ(BaseRuntime::esWarning, s) << code;
        else if (code <= 57)
            EXPECT_EQ(BaseRuntime::esInformational, s) << code;
        else
            EXPECT_EQ(BaseRuntime::esSuccess, s) << code;
        EXPECT_EQ("OQTS", e->GetOrg());
        EXPECT_TRUE(e->GetFacility() == "XDM " || e->GetFacility() == "XDP ") << code;
        // Informational codes from 48 on already count as success, while severe ends at 38.
        // Warnings belong to neither group: code 40 gives false for both Succeeded and IsSevere.
        EXPECT_EQ(code >= 48, Succeeded(e)) << code;
        EXPECT_EQ(code <= 38, IsSevere(e.get())) << code;
    }
}

TEST(xdmError, RowsOfTheTable) {
    struct Case {
        unsigned code;
        const char* facility;
        const char* identifier;
        const char* text;
    };
    const Case cases[] = {
        {0, "XDM ", "INSANE", "sanity check failed; can't recover"},
        {3, "XDP ", "BADRANGE", "range violation"},
        {5, "XDM ", "BADCONFIG", "bad configuration data"},
        {9, "XDM ", "BADCONFIG", "problem connecting to database"},
        {12, "XDM ", "OBJECTNOTENABLED", "object not enabled"},
        {21, "XDP ", "BADRANGE", "range violation"},
        {35, "XDP ", "R/O DATASTORE", "datastore is read only"},
        {36, "XDP ", "SQLFAIL", "SQL failure"},
        {40, "XDP ", "DATAREAD", "data read warning"},
        {47, "XDP ", "XMCFOUNDBADXML", "XMC encounted bad XML data; cache entry skipped"},
        {54, "XDP ", "NOARCHIVE", "no archive record to operate on"},
        {61, "XDM ", "CONFIGOK", "configuration successful"},
        {67, "XDP ", "DATAREAD", "data read"},
        {86, "XDP ", "UNITTESTOK", "unit test passed"},
    };
    for (const Case& c : cases) {
        Intf<ItcError> e = CoxdmError::CreateInstance(c.code);
        EXPECT_EQ(c.facility, e->GetFacility()) << c.code;
        EXPECT_EQ(c.identifier, e->GetIdentifier()) << c.code;
        EXPECT_EQ(c.text, e->GetMessage()) << c.code;
        EXPECT_EQ("", e->GetID()) << c.code;
        // The row can also be read without building a record, and both ways have to agree on the
        // identifier.
        EXPECT_STREQ(c.identifier, XDMErrorRow(c.code).Identifier);
    }
}

TEST(xdmError, DetailAndIdentifier) {
    // The message is the table text, a colon and the detail. The ID stays out of GetMessage and
    // shows up, quoted, at the end of the formatted line.
    Intf<ItcError> e = CoxdmError::CreateInstance(E_XDP_DataRead, "No such ID", "42");
    EXPECT_EQ("data read: No such ID", e->GetMessage());
    EXPECT_EQ("42", e->GetID());
    EXPECT_EQ("OQTS-XDP -E-DATAREAD, data read: No such ID; ID=\"42\"", e->GetFormat()->AsText());
    // An empty detail drops the colon as well, so the bare table text remains.
    Intf<ItcError> plain = CoxdmError::CreateInstance(E_XDP_DataRead, "", "42");
    EXPECT_EQ("data read", plain->GetMessage());
}

TEST(xdmError, CodesOutsideTheTable) {
    // 87 is the first code past the table. Codes out there get the same substitute contents, and
    // the detail and ID handed in are dropped, so the record doesn't tell which code was asked
    // for.
    for (unsigned code : {87u, 88u, 200u, 255u, 100000u}) {
        Intf<ItcError> e = CoxdmError::CreateInstance(code, "detail", "id");
        EXPECT_EQ("???", e->GetFacility());
        EXPECT_EQ("INTERNALERROR", e->GetIdentifier());
        EXPECT_EQ(BaseRuntime::esError, e->GetSeverity());
        EXPECT_EQ("unknown error value", e->GetMessage());
        EXPECT_EQ("", e->GetID());
    }
}

TEST(xdmError, LoggingAndTheException) {
    // The capture has to exist before the first logging call, because the text checked at the end
    // is gathered from here on.
    StoreTest::CapturedLog log;
    xdmError::LogError(E_XDP_WriteFail, "disk full", "7");
    try {
        throw ExdmError(E_XDP_BadLDataCode, "4");
    } catch (const BaseRuntime::EtcError& e) {
        // Caught as the base class, the exception still answers with its own class name.
        EXPECT_STREQ("ExdmError", e.ClassName());
        EXPECT_EQ("OQTS-XDP -E-BADLDATACODE, bad LData code: 4", e.Message());
        EXPECT_EQ("BADLDATACODE", e.Error->GetIdentifier());
    }
    Intf<ItcError> record = CoxdmError::CreateInstance(E_XDM_BadConfig, "broken", "conf");
    // Built from an existing record, the exception refers to that same record instead of a copy
    // and takes over its ID. Its line is expected in the log below although nothing is thrown
    // here.
    ExdmError fromRecord(record.get());
    EXPECT_EQ(record.get(), fromRecord.Error.get());
    EXPECT_EQ("conf", fromRecord.ID);
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("OQTS-XDP -E-WRITEFAIL, failed to write data: disk full; ID=\"7\"")) << text;
    EXPECT_NE(std::string::npos, text.find("OQTS-XDP -E-BADLDATACODE, bad LData code: 4")) << text;
    EXPECT_NE(std::string::npos, text.find("OQTS-XDM -E-BADCONFIG, bad configuration data: broken; ID=\"conf\""))
        << text;
}
