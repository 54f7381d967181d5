#pragma once
// Helpers of the store's tests: a private temporary folder, and a fresh store database made in one with the
// embedded engine for each test group.

#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/store/xdmSchema.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace StoreTest {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "storetest-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        FPath = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return (FPath / name).string(); }
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// A connection of the embedded engine to a new database file in the folder.
inline Rtl::Intf<Vantor4::ItcDatabase> NewConnection(const std::string& fileName) {
    Rtl::Intf<Vantor4::ItcDatabase> db(static_cast<Vantor4::ItcDatabase*>(Rtl::New<Vantor4::TtcIBDatabase>(true)));
    db->SetDatabaseName(fileName);
    return db;
}

// One store database per test group: made fresh in its own temporary folder when the group starts and
// deleted with the folder when it ends. Tests may run in parallel processes; each has its own file.
class StoreDatabase {
public:
    StoreDatabase() : FFolder(std::make_unique<TempFolder>()) {
        FDatabase = NewConnection(FFolder->File("store.fdb"));
        // A throw-away database need not wait for the disk.
        Vantor4::xdmSchema::CreateStoreDatabase(FDatabase.get(), false);
    }
    ~StoreDatabase() {
        FDatabase = nullptr; // disconnects before the folder goes
    }
    Vantor4::ItcDatabase* Database() const { return FDatabase.get(); }
    const TempFolder& Folder() const { return *FFolder; }
    std::string FileName() const { return FFolder->File("store.fdb"); }

private:
    std::unique_ptr<TempFolder> FFolder;
    Rtl::Intf<Vantor4::ItcDatabase> FDatabase;
};

// A test group sharing one fresh store database.
class StoreDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FStore = new StoreDatabase(); }
    static void TearDownTestSuite() {
        delete FStore;
        FStore = nullptr;
    }
    static Vantor4::ItcDatabase* Db() { return FStore->Database(); }
    static StoreDatabase* Store() { return FStore; }

private:
    static inline StoreDatabase* FStore = nullptr;
};

} // namespace StoreTest
