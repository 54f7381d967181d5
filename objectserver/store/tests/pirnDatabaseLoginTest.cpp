/*
 * Tests how a connection is opened by trying a list of credentials one after another. The embedded
 * engine does not check credentials, so a wrapper around it refuses a wrong pair and notes each
 * attempt; the order of those notes is what the tests compare. The candidate lists are settings
 * shared by the whole process, so the fixture resets them before and after each test. Trials
 * against the store run on closed clones, which leaves the group's shared connection open.
 */
#include "objectserver/store/pirnDatabaseLogin.h"
#include "objectserver/testsupport/StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace Vantor4;
using Rtl::Intf;

namespace {

// A connection whose engine accepts one set of credentials only, over the embedded engine (which itself
// does not check them); it records what was tried.
class TCheckingDatabase : public StoreTest::TKindDatabase {
    TN_CLASS(TCheckingDatabase, StoreTest::TKindDatabase)
public:
    TCheckingDatabase(ItcDatabase* inner, std::string user, std::string password)
        : TKindDatabase(inner, dkInterbase), FInner(inner), FUser(std::move(user)), FPassword(std::move(password)) {}
    void SetConnected(bool value) override {
        if (value) {
            // The attempt is noted before the check so that refused pairs show up too. The pair is
            // read from the inner connection, because the base class forwards the setters for user
            // name and password there.
            Tried.push_back(FInner->GetUserName() + "/" + FInner->GetPassword());
            // Throwing here leaves the inner connection closed, since the call that opens it comes
            // after the check.
            if (FInner->GetUserName() != FUser || FInner->GetPassword() != FPassword)
                throw EIBInterBaseError("Your user name and password are not defined.", -902, 335544472);
        }
        FInner->SetConnected(value);
    }
    std::vector<std::string> Tried;

private:
    // A plain pointer is enough: the base class holds a counted reference to the same object, in a
    // private field that cannot be reached from here.
    ItcDatabase* FInner;
    std::string FUser;
    std::string FPassword;
};

class pirnDatabaseLoginTest : public StoreTest::StoreDatabaseTest {
protected:
    void SetUp() override { pirnDatabaseLogin::ResetDatabaseLoginSettings(); }
    void TearDown() override { pirnDatabaseLogin::ResetDatabaseLoginSettings(); }
    Intf<ItcDatabase> Closed() {
        // A clone of an open connection is open itself, so it has to be closed before a login can
        // be tried on it.
        Intf<ItcDatabase> db = Db()->Clone();
        db->SetConnected(false);
        return db;
    }
};

} // namespace

TEST_F(pirnDatabaseLoginTest, TheDefaultsOfTheSettings) {
    const TpirnUsernamePasswords builtIn = pirnDatabaseLogin::BuiltInDatabaseLogins();
    ASSERT_EQ(3u, builtIn.size());
    EXPECT_EQ("sysdba", builtIn[0].UserName);
    EXPECT_TRUE(builtIn[0].IsAdministrator);
    EXPECT_EQ("VantorUser", builtIn[2].UserName);
    EXPECT_FALSE(builtIn[2].IsAdministrator);
    const TpirnUsernamePasswords store = pirnDatabaseLogin::StoreDatabaseLogins();
    ASSERT_EQ(2u, store.size());
    EXPECT_EQ("halvern", store[1].UserName);
    EXPECT_EQ("", store[1].Password);
    EXPECT_EQ(builtIn[0].Password, pirnDatabaseLogin::DefaultDatabasePassword());
    // Both lists are replaced as a whole: one entry now stands where three were, and the other
    // list may be empty.
    pirnDatabaseLogin::SetBuiltInDatabaseLogins({{"a", "b", true}});
    pirnDatabaseLogin::SetStoreDatabaseLogins({});
    EXPECT_EQ(1u, pirnDatabaseLogin::BuiltInDatabaseLogins().size());
    EXPECT_TRUE(pirnDatabaseLogin::StoreDatabaseLogins().empty());
}

TEST_F(pirnDatabaseLoginTest, TheEmbeddedEngineTakesTheFirstCandidate) {
    Intf<ItcDatabase> db = Closed();
    pirnDatabaseLogin::TryDatabaseLogins(db.get(), false, pirnDatabaseLogin::StoreDatabaseLogins());
    EXPECT_TRUE(db->GetConnected());
    EXPECT_EQ(pirnDatabaseLogin::BuiltInDatabaseLogins()[0].UserName, db->GetUserName());
    EXPECT_EQ(pirnDatabaseLogin::BuiltInDatabaseLogins()[0].Password, db->GetPassword());
    // With neither a connection nor candidates the call has to return without an error.
    pirnDatabaseLogin::TryDatabaseLogins(nullptr, false, {});
}

TEST_F(pirnDatabaseLoginTest, CandidatesAreTriedInTurnUntilOneIsAccepted) {
    const TpirnUsernamePasswords further = {{"store", "s1", true}, {"reader", "r1", false}, {"last", "l1", true}};
    // These come before the further candidates, which gives the order one, two, store, reader,
    // last.
    pirnDatabaseLogin::SetBuiltInDatabaseLogins({{"one", "p1", true}, {"two", "p2", false}});
    {
        Intf<ItcDatabase> inner = Closed();
        auto* checking = Rtl::New<TCheckingDatabase>(inner.get(), "reader", "r1");
        Intf<ItcDatabase> db(static_cast<ItcDatabase*>(checking));
        // The fourth pair is accepted, so "last" is not tried any more.
        pirnDatabaseLogin::TryDatabaseLogins(db.get(), false, further);
        EXPECT_TRUE(db->GetConnected());
        EXPECT_EQ((std::vector<std::string>{"one/p1", "two/p2", "store/s1", "reader/r1"}), checking->Tried);
    }
    {
        // Administrators only: the others are passed over.
        Intf<ItcDatabase> inner = Closed();
        auto* checking = Rtl::New<TCheckingDatabase>(inner.get(), "last", "l1");
        Intf<ItcDatabase> db(static_cast<ItcDatabase*>(checking));
        pirnDatabaseLogin::TryDatabaseLogins(db.get(), true, further);
        EXPECT_TRUE(db->GetConnected());
        EXPECT_EQ((std::vector<std::string>{"one/p1", "store/s1", "last/l1"}), checking->Tried);
    }
    {
        // Nobody accepted: the last candidate's failure.
        Intf<ItcDatabase> inner = Closed();
        auto* checking = Rtl::New<TCheckingDatabase>(inner.get(), "nobody", "");
        Intf<ItcDatabase> db(static_cast<ItcDatabase*>(checking));
        EXPECT_THROW(pirnDatabaseLogin::TryDatabaseLogins(db.get(), false, further), EIBInterBaseError);
        // Two built-in and three further candidates make five attempts.
        EXPECT_EQ(5u, checking->Tried.size());
        EXPECT_FALSE(db->GetConnected());
    }
    {
        // The last candidates passed over: no connection and no error.
        Intf<ItcDatabase> inner = Closed();
        auto* checking = Rtl::New<TCheckingDatabase>(inner.get(), "nobody", "");
        Intf<ItcDatabase> db(static_cast<ItcDatabase*>(checking));
        // Only "one" is an administrator. Its refusal is not reported, because the list ends with
        // a candidate that is passed over.
        pirnDatabaseLogin::TryDatabaseLogins(db.get(), true, {{"reader", "r1", false}});
        EXPECT_FALSE(db->GetConnected());
        EXPECT_EQ((std::vector<std::string>{"one/p1"}), checking->Tried);
    }
}

TEST_F(pirnDatabaseLoginTest, AMissingDatabaseFailsWithTheLastCandidatesError) {
    Intf<ItcDatabase> db = StoreTest::NewConnection(Store()->Folder().File("missing.fdb"));
    EXPECT_THROW(pirnDatabaseLogin::TryDatabaseLogins(db.get(), false, pirnDatabaseLogin::StoreDatabaseLogins()),
                 EIBInterBaseError);
    EXPECT_FALSE(db->GetConnected());
    // The credentials tried last stay on the connection object and are not part of any message.
    EXPECT_EQ("halvern", db->GetUserName());
}
