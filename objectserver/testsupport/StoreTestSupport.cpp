#include "objectserver/testsupport/StoreTestSupport.h"

#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/store/xdmSchema.h"

#include <fstream>
#include <sstream>

namespace StoreTest {

Rtl::Intf<Vantor4::ItcDatabase> NewConnection(const std::string& fileName) {
    Rtl::Intf<Vantor4::ItcDatabase> db(static_cast<Vantor4::ItcDatabase*>(Rtl::New<Vantor4::TtcIBDatabase>(true)));
    db->SetDatabaseName(fileName);
    return db;
}

StoreDatabase::StoreDatabase() : FFolder(std::make_unique<TempFolder>()) {
    FDatabase = NewConnection(FFolder->File("store.fdb"));
    // A throw-away database need not wait for the disk.
    Vantor4::xdmSchema::CreateStoreDatabase(FDatabase.get(), false);
}

StoreDatabase::~StoreDatabase() {
    FDatabase = nullptr; // disconnects before the folder goes
}

std::string ReadAll(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Rtl::Intf<Vantor4::ItcDatabase> WithKind(Vantor4::ItcDatabase* inner, std::uint8_t kind) {
    return Rtl::Intf<Vantor4::ItcDatabase>(Rtl::New<TKindDatabase>(inner, kind));
}

int Count(Vantor4::ItcDatabase* db, const std::string& sql, const Vantor4::TtcNames& names,
          const Vantor4::TtcValues& values) {
    return db->Query(sql, names, values)->GetRecordCount();
}

} // namespace StoreTest
