#pragma once
// Helpers of the tests of entities, links, archive records and the object factories: a test group on one
// fresh store database with operational parameters and both factories wired as the business rules wire them,
// and a check that the tables hold no orphans.

#include "objectserver/testsupport/StoreTestSupport.h"
#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdmObjects.h"
#include "objectserver/store/xdmUnboundData.h"
#include "objectserver/store/xdpOP.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace StoreTest {

inline Rtl::Intf<Vantor4::IxdmUnboundData> Text(const std::string& text,
                                                Vantor4::TxdmLDataType type = Vantor4::dtText) {
    return Vantor4::CoxdmUnboundData::CreateInstance(type, text);
}

inline std::string Message(const Rtl::Intf<BaseRuntime::ItcError>& error) {
    return error ? error->GetIdentifier() + ": " + error->GetMessage() + " [" + error->GetID() + "]"
                 : "<none>";
}

// Every reference between the store's rows that does not lead anywhere, and every row nothing refers to, as
// readable lines; empty when the tables are consistent.
std::vector<std::string> Orphans(Vantor4::ItcDatabase* db);

// A test group on one store database; every test starts from empty object tables.
class StoreObjectsTest : public StoreDatabaseTest {
protected:
    void SetUp() override {
        Db()->ExecuteScript(
            {"delete from link", "delete from entity", "delete from archive", "delete from data"});
        FParameters = Vantor4::CoxdpOP::CreateInstance();
        FParameters->SetDatabase(Db());
        WireFactories();
    }
    void TearDown() override { UnwireFactories(); }

    void WireFactories() {
        FEntities = Vantor4::CoxdmEntityFactory::CreateInstance(FParameters->EntityParameters().get());
        FLinks = Vantor4::CoxdmLinkFactory::CreateInstance(FParameters->LinkParameters().get());
        FParameters->SetEntityFactory(FEntities.get());
        FParameters->SetLinkFactory(FLinks.get());
    }
    // The parameters and the factories refer to each other; the business rules part them when they go.
    void UnwireFactories() {
        if (!FParameters) return;
        FParameters->SetEntityFactory(nullptr);
        FParameters->SetLinkFactory(nullptr);
        FEntities = nullptr;
        FLinks = nullptr;
    }

    Vantor4::IxdpDataOperationalParameters* DataParams() {
        return FParameters->XMCParameters()->DataParameters().get();
    }

    // A new live entity; the test fails when it cannot be made.
    Rtl::Intf<Vantor4::IxdmEntity> NewEntity(const std::string& id, bool independent = true,
                                             Vantor4::IxdmUnboundData* data = nullptr) {
        Rtl::Intf<Vantor4::IxdmEntity> entity;
        Rtl::Intf<BaseRuntime::ItcError> error;
        FEntities->Create(entity, id, error, nullptr, false, data, independent);
        EXPECT_TRUE(entity) << Message(error);
        return entity;
    }
    Rtl::Intf<Vantor4::IxdmLink> NewLink(const std::string& id, const std::string& a, const std::string& b,
                                         bool directional = true) {
        Rtl::Intf<Vantor4::IxdmLink> link;
        Rtl::Intf<BaseRuntime::ItcError> error;
        FLinks->Create(link, id, error, nullptr, false, nullptr, directional, b, a);
        EXPECT_TRUE(link) << Message(error);
        return link;
    }

    int Rows(const std::string& sql, const Vantor4::TtcNames& names = {},
             const Vantor4::TtcValues& values = {}) {
        return Count(Db(), sql, names, values);
    }

    Rtl::Intf<Vantor4::IxdpBusinessRulesOperationalParameters> FParameters;
    Rtl::Intf<Vantor4::IxdmEntityFactory> FEntities;
    Rtl::Intf<Vantor4::IxdmLinkFactory> FLinks;
};

} // namespace StoreTest
