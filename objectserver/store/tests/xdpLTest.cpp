/*
 * Checks how the type objects for data, entities and links are found: by number from their
 * factories, and for data and entities also by letter code. A bad number raises ExdmError, while a
 * bad letter gives a null result and reports through an ItcError. The data test goes from number
 * to object to letter and back, so that both routes must end at the same object.
 */
#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdpL.h"

#include <gtest/gtest.h>

using namespace Vantor4;
using BaseRuntime::ItcError;
using Rtl::Intf;

TEST(xdpL, DataTypesByNumberAndLetter) {
    Intf<IxdmLDataFactory> f = CoxdmLDataFactory::CreateInstance();
    EXPECT_EQ(f.get(), CoxdmLDataFactory::CreateInstance().get());
    struct Case {
        TxdmLDataType type;
        const char* code;
        bool none, binary, xml, textual;
    };
    for (const Case c : {Case{dtNone, "N", true, false, false, false}, Case{dtBinary, "B", false, true, false, false},
                         Case{dtText, "T", false, false, false, true}, Case{dtXML, "X", false, false, true, true}}) {
        Intf<IxdmLData> t = f->LData(c.type);
        EXPECT_EQ(c.type, t->DataType());
        EXPECT_EQ(c.code, xdpL::Code(t.get()));
        EXPECT_EQ(c.none, t->IsNone());
        EXPECT_EQ(c.binary, t->IsBinary());
        EXPECT_EQ(c.xml, t->IsXML());
        EXPECT_EQ(c.textual, t->IsTextual());
        EXPECT_EQ(t.get(), f->LData(c.type).get()); // the factory's one object per number
        Intf<ItcError> error;
        // A good lookup sets an error object too, here DECODED, so a caller can't take a non-null
        // error for a failure and has to ask Succeeded.
        Intf<IxdmLData> byCode = xdpL::LDataByCode(c.code, error);
        EXPECT_EQ(t.get(), byCode.get());
        EXPECT_EQ("DECODED", error->GetIdentifier());
        EXPECT_EQ(std::string("code deciphered: ") + c.code, error->GetMessage());
    }
    try {
        // The cast gets a number past the compiler that is none of the four types above.
        // ADD_FAILURE is reached only if LData returns instead of throwing.
        f->LData(static_cast<TxdmLDataType>(4));
        ADD_FAILURE();
    } catch (const ExdmError& e) {
        EXPECT_EQ("BADLDATACODE", e.Error->GetIdentifier());
        EXPECT_EQ("bad LData code: 4", e.Error->GetMessage());
    }
    // Near misses of good codes: "n" and "x" differ in case only, and "TX" is two good letters in
    // one string. The match is on the whole code, case included.
    for (const char* bad : {"x", "", "TX", "n"}) {
        Intf<ItcError> error;
        EXPECT_FALSE(xdpL::LDataByCode(bad, error)) << bad;
        EXPECT_EQ("BADLDATACODE", error->GetIdentifier()) << bad;
        EXPECT_FALSE(Succeeded(error));
    }
}

TEST(xdpL, EntityAndLinkTypes) {
    Intf<IxdmLEntityFactory> ef = CoxdmLEntityFactory::CreateInstance();
    EXPECT_FALSE(ef->LEntity(0)->IsIndependent());
    EXPECT_TRUE(ef->LEntity(1)->IsIndependent());
    EXPECT_EQ("D", xdpL::Code(ef->LEntity(0).get()));
    EXPECT_EQ("I", xdpL::Code(ef->LEntity(1).get()));
    EXPECT_THROW(ef->LEntity(2), ExdmError);
    Intf<IxdpLEntityCodes> ec = Rtl::Supports<IxdpLEntityCodes>(ef);
    Intf<IxdmLEntity> e;
    Intf<ItcError> error;
    ec->LEntityByCode("I", e, error);
    EXPECT_TRUE(e && e->IsIndependent());
    // e still holds the object found for "I", so the null below shows that a failed lookup clears
    // its result and leaves no earlier one behind.
    ec->LEntityByCode("i", e, error);
    EXPECT_FALSE(e);
    EXPECT_EQ("BADLENTITYCODE", error->GetIdentifier());
    EXPECT_EQ("bad LEntity code: i", error->GetMessage());

    Intf<IxdmLLinkFactory> lf = CoxdmLLinkFactory::CreateInstance();
    EXPECT_FALSE(lf->LLink(0)->IsDirectional());
    EXPECT_TRUE(lf->LLink(1)->IsDirectional());
    EXPECT_EQ("G", xdpL::Code(lf->LLink(0).get()));
    EXPECT_EQ("O", xdpL::Code(lf->LLink(1).get()));
    try {
        lf->LLink(7);
        ADD_FAILURE();
    } catch (const ExdmError& x) {
        EXPECT_EQ("bad LLink code: 7", x.Error->GetMessage());
    }
}
