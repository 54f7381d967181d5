/*
 * Tests the operational parameters object that the business rules, entities, links and data share.
 * What is set through one view has to be seen through the others: the database, data store,
 * factories, caching flag and change callback are set on op and read back through the entity, link
 * or XMC parameters. The tests also cover the data store that comes with the database, and
 * clearing by null.
 */
#include "objectserver/store/xdpOP.h"
#include "objectserver/testsupport/StoreTestSupport.h"
#include "objectserver/store/xdmObjects.h"
#include "objectserver/store/xdpData.h"

#include <gtest/gtest.h>

using namespace Vantor4;
using Rtl::Intf;

namespace {
// Counts its calls and ignores its arguments, which is why the test below can call the handler
// with null data.
struct TListener {
    int Calls = 0;
    void Changed(IxdpData*, bool, Intf<BaseRuntime::ItcError>&) { ++Calls; }
};

// Two interface pointers to one object may differ in value, so views are compared by what
// QueryInterface returns for IInterface. The reference gained by the query is released at once:
// the result is good for comparing addresses and doesn't keep the object alive. The caller must
// hold the object.
Rtl::IInterface* Identity(Rtl::IInterface* i) {
    void* p = nullptr;
    i->QueryInterface(Rtl::IInterface::IID, &p);
    static_cast<Rtl::IInterface*>(p)->_Release();
    return static_cast<Rtl::IInterface*>(p);
}
} // namespace

class xdpOPTest : public StoreTest::StoreDatabaseTest {};

TEST_F(xdpOPTest, EveryViewIsTheSameObject) {
    Intf<IxdpBusinessRulesOperationalParameters> op = CoxdpOP::CreateInstance();
    EXPECT_FALSE(op->Database());
    EXPECT_FALSE(op->IsDataCachingEnabled());
    Rtl::IInterface* self = Identity(op.get());
    EXPECT_EQ(self, Identity(op->EntityParameters().get()));
    EXPECT_EQ(self, Identity(op->LinkParameters().get()));
    EXPECT_EQ(self, Identity(op->XMCParameters().get()));
    EXPECT_EQ(self, Identity(op->XMCParameters()->DataParameters().get()));
    EXPECT_EQ(self, Identity(op->LinkParameters()->DataParameters().get()));
    EXPECT_EQ(self, Identity(op->EntityParameters()->DataParameters().get()));
    EXPECT_TRUE(Rtl::Supports<IxdpDataOperationalParameters>(op));
}

TEST_F(xdpOPTest, TheDatabaseBringsATextRowsStoreWhenThereIsNone) {
    Intf<IxdpBusinessRulesOperationalParameters> op = CoxdpOP::CreateInstance();
    op->SetDatabase(Db());
    Intf<IxdpDataOperationalParameters> data = op->XMCParameters()->DataParameters();
    EXPECT_EQ(Db(), data->Database().get());
    ASSERT_TRUE(data->DataStore());
    EXPECT_EQ(dsmTextRows, data->DataStore()->DataStoreMethod());
    EXPECT_TRUE(data->DataStore()->IsEnabled());
    // A store in place stays when the database changes.
    Intf<IxdmDataStore> store = data->DataStore();
    op->SetDatabase(Db());
    EXPECT_EQ(store.get(), data->DataStore().get());
    // No store: a new text rows store on the current database.
    op->SetDataStore(nullptr);
    // The local store still holds the old object, so its address can't be used again for the new
    // one and the two pointers must differ.
    EXPECT_NE(store.get(), data->DataStore().get());
    EXPECT_EQ(dsmTextRows, data->DataStore()->DataStoreMethod());
    EXPECT_TRUE(data->DataStore()->IsEnabled());
}

TEST_F(xdpOPTest, FactoriesCachingAndCallback) {
    Intf<IxdpBusinessRulesOperationalParameters> op = CoxdpOP::CreateInstance();
    // The factories are built on views of op and then set on op, so links can reach the entity
    // factory and entities the link factory through the parameters they already have.
    Intf<IxdmEntityFactory> entities = CoxdmEntityFactory::CreateInstance(op->EntityParameters().get());
    Intf<IxdmLinkFactory> links = CoxdmLinkFactory::CreateInstance(op->LinkParameters().get());
    op->SetEntityFactory(entities.get());
    op->SetLinkFactory(links.get());
    EXPECT_EQ(entities.get(), op->LinkParameters()->EntityFactory().get());
    EXPECT_EQ(links.get(), op->EntityParameters()->LinkFactory().get());
    op->SetDataCaching(true);
    EXPECT_TRUE(op->IsDataCachingEnabled());
    EXPECT_TRUE(op->XMCParameters()->DataParameters()->IsDataCachingEnabled());
    TListener listener;
    // The handler is bound to the address of a local, so listener has to outlive the calls made
    // through it. The callback is taken off op again before the test ends.
    op->SetOnDataChanged(TxdpDataChangedEvent::Bind<&TListener::Changed>(&listener));
    TxdpDataChangedEvent handler = op->XMCParameters()->DataParameters()->OnDataChanged();
    ASSERT_TRUE(handler);
    Intf<BaseRuntime::ItcError> error;
    handler(nullptr, false, error);
    EXPECT_EQ(1, listener.Calls);
    // The business rules clear what they set when they go.
    op->SetOnDataChanged(nullptr);
    op->SetEntityFactory(nullptr);
    op->SetLinkFactory(nullptr);
    EXPECT_FALSE(op->XMCParameters()->DataParameters()->OnDataChanged());
    EXPECT_FALSE(op->LinkParameters()->EntityFactory());
}
