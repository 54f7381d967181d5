// The database administration forms opened through the administration tool service's commands, on Qt's
// offscreen platform, against a Vantor4 in the test's process: the hooks are this package's while it is loaded;
// the administrator sees the logged-in users and may bring the query engine up to date, a user without the right
// sees the status only.
#include "ui/dbadmin/fDbAdminForms.h"

#include "model/support/impToolService.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "platform/ui/uikit/EditControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace DbAdminFormsTests {

using namespace BaseModelSupport;
using Rtl::Intf;

class DbAdminForms : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start();
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        Service = Intf<TVantorToolService>(Rtl::New<TVantorToolService>());
        // The package assigned its two hooks when it loaded; it has no clean-up form.
        ASSERT_TRUE(impVantorToolService::OnCreateDBLoginForm() ==
                    TCreateDBStatusFormMethod::Bind<&DbAdminGUI::fDbAdminForms::CreateLoggedInUsersForm>());
        ASSERT_TRUE(impVantorToolService::OnCreateDBQueryUpdateForm() ==
                    TCreateDBStatusFormMethod::Bind<&DbAdminGUI::fDbAdminForms::CreateQueryUpdateForm>());
        ASSERT_FALSE(impVantorToolService::OnCreateDBCleanupForm());
    }
    void TearDown() override {
        for (auto* form : Forms) form->Free();
        Service = nullptr;
        Store.Stop();
    }
    Intf<ICommandList> Group() { return Service->GetCommands()->GetCommand(0)->GetSubCommands(); }
    template <class T>
    T* Open(std::int32_t index) {
        TUiControl* control = Group()->GetCommand(index)->GetFormFactory()(nullptr, nullptr);
        auto* form = dynamic_cast<T*>(UiKit::TControl::FromWidget(reinterpret_cast<QWidget*>(control)));
        if (form) Forms.push_back(form);
        return form;
    }
    ModelTest::TStoreHarness Store;
    Intf<TVantorToolService> Service;
    std::vector<UiKit::TForm*> Forms;
};

TEST_F(DbAdminForms, TheAdministratorSeesTheUsersAndUpdatesTheQueryEngine) {
    ASSERT_EQ(Group()->GetCount(), 2); // this package offers no clean-up form
    EXPECT_EQ(Group()->GetCommand(0)->GetName(), "View Logged In Users");
    EXPECT_EQ(Group()->GetCommand(1)->GetName(), "Update Query Engine");

    auto* users = Open<DbAdminGUI::TfrmDbLoggedInUsers>(0);
    ASSERT_TRUE(users);
    EXPECT_EQ(users->Caption(), "View Logged In Users");
    users->Show();
    users->UpdateUserInfo();
    const auto& names = users->UserNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "System Admin"), names.end());
    EXPECT_EQ(users->UserList()->Items(), names);

    auto* query = Open<DbAdminGUI::TfrmDbQueryUpdate>(1);
    ASSERT_TRUE(query);
    EXPECT_TRUE(query->MayUpdate());
    EXPECT_TRUE(query->UpdateButton()->Visible());
    query->Show();
    if (query->UpdateButton()->Enabled()) {
        EXPECT_EQ(query->StatusLabel()->Caption().rfind("The query engine is out of date.", 0), 0u);
        query->UpdateButton()->Click();
    }
    EXPECT_EQ(query->StatusLabel()->Caption().rfind("The query engine is up to date.", 0), 0u)
        << query->StatusLabel()->Caption();
    EXPECT_FALSE(query->UpdateButton()->Enabled());
}

TEST_F(DbAdminForms, AUserWithoutTheRightSeesTheStatusOnly) {
    Intf<BaseStore::IEMUser> admin = Rtl::As<BaseStore::ISecurityMgr>(Store.Mgr)->GetActiveUser();
    Store.Context->GetSecurityPolicy()->Revoke("UserUID", Rtl::As<BaseStore::IEMPersistent>(admin)->GetUID(),
                                               "Administration", "DatabaseAdministration", "Execute");
    ASSERT_EQ(Group()->GetCount(), 2);
    EXPECT_EQ(Group()->GetCommand(1)->GetName(), "Query Engine Status");
    auto* query = Open<DbAdminGUI::TfrmDbQueryUpdate>(1);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->Caption(), "Query Engine Status");
    EXPECT_FALSE(query->MayUpdate());
    EXPECT_FALSE(query->UpdateButton()->Visible());
    EXPECT_FALSE(query->UpdateButton()->Enabled());
    EXPECT_FALSE(query->StatusLabel()->Caption().empty());
}

} // namespace DbAdminFormsTests
