#include "objectserver/store/xdmUnboundData.h"
#include "objectserver/store/xdpL.h"

#include <gtest/gtest.h>

using namespace Vantor4;
using Rtl::Intf;

TEST(xdmUnboundData, NewValuesAreEmpty) {
    Intf<IxdmUnboundData> v = CoxdmUnboundData::CreateInstance();
    EXPECT_EQ(dtNone, v->DataType());
    EXPECT_TRUE(v->Data()->GetIsEmpty());
    EXPECT_EQ("", v->Text());
    EXPECT_TRUE(v->LData()->IsNone());
}

TEST(xdmUnboundData, TypesAndContents) {
    Intf<IxdmUnboundData> t = CoxdmUnboundData::CreateInstance(dtText, "abc");
    EXPECT_EQ(dtText, t->DataType());
    EXPECT_EQ("abc", t->Text());
    Intf<IxdmUnboundData> n = CoxdmUnboundData::CreateInstance(dtNone, "abc");
    EXPECT_EQ(dtNone, n->DataType());
    EXPECT_EQ("", n->Text());
    // Another type keeps the content; none clears it.
    t->SetDataType(dtXML);
    EXPECT_EQ("abc", t->Text());
    EXPECT_TRUE(t->LData()->IsXML());
    t->SetDataType(dtNone);
    EXPECT_EQ("", t->Text());
    t->SetText("xyz");
    t->SetLData(xdpL::LData(dtBinary).get());
    EXPECT_EQ(dtBinary, t->DataType());
    EXPECT_EQ("xyz", t->Text());
    t->SetLData(nullptr);
    EXPECT_EQ(dtNone, t->DataType());
    EXPECT_EQ("", t->Text());
    t->SetText("q");
    t->SetDataType(dtText);
    t->SetLData(xdpL::LData(dtNone).get());
    EXPECT_EQ("", t->Text());
}

TEST(xdmUnboundData, ContentIsACopyNobodyElseChanges) {
    Intf<BaseRuntime::ItcMemoryBlock> block = BaseRuntime::CotcMemoryBlock::CreateInstance(std::string("\0\1\2", 3));
    Intf<IxdmUnboundData> v = CoxdmUnboundData::CreateInstance(dtBinary, Rtl::Supports<BaseRuntime::ImemReadOnly>(block).get());
    static_cast<std::uint8_t*>(block->GetRawPointer())[0] = 9;
    EXPECT_EQ(std::string("\0\1\2", 3), v->Text());
    EXPECT_TRUE(v->Data()->CloneReadOnly());
    v->SetData(nullptr);
    EXPECT_TRUE(v->Data()->GetIsEmpty());
    EXPECT_EQ(dtBinary, v->DataType());
}
