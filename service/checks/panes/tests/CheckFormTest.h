// The fixture the check form suites share: the status package loaded per suite, the C locale, a rig over the
// plate simulator with the suite's instructions, and the form made by its class name as the checks page makes it.
#pragma once

#include "service/checks/panes/DiagnosticCheckBaseFra.h"

#include "service/checks/objects/testsupport/CheckRig.h"

#include "service/framework/testsupport/FacadeProbe.h"
#include "service/framework/views/CUIMessageDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CheckTestKit {

class TCheckFormTest : public ::testing::Test {
protected:
    // waitMs bounds every Until of the suite (the rig waits as long).
    explicit TCheckFormTest(const char* instructions, int waitMs = 30000);
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void TearDown() override;

    void Connect(std::vector<std::string> args = {}) { ASSERT_TRUE(Rig.Connect(std::move(args))); }
    // The form made by its class name as the checks page makes it, shown and activated (the worker starts).
    template <class T>
    T& Open(const char* className, int number) {
        T* form = dynamic_cast<T*>(OpenForm(className, number));
        EXPECT_NE(nullptr, form) << className;
        return *form;
    }
    bool Until(const std::function<bool()>& done) const { return Within(done, FWaitMs); }
    // The views pumped until done, at most ms milliseconds.
    static bool Within(const std::function<bool()>& done, int ms);
    bool Shows(CUIControls::TTntCUIPanel* panel, const std::string& caption, CUIControls::TColorScheme scheme) const;
    bool Result(const char* result) const;
    std::vector<std::string> Commands(const std::string& prefix = "") const { return Rig.Commands(prefix); }
    void Say(const std::string& setting) { ASSERT_TRUE(Rig.Say(setting)); }
    // A value as the check publishes it, handed to the form directly.
    static void Publish(CheckPanes::TFraDiagnosticCheckBase& form, const char* name, const Rtl::Variant& value);
    // Every message dialog recorded in Dialogs and answered with DialogAnswer once shown.
    void AnswerDialogs();

    ServiceTestKit::TFacadeScope Facade;
    TCheckRig Rig;
    std::unique_ptr<CheckPanes::TFraDiagnosticCheckBase> Form;
    std::vector<std::string> Dialogs;
    ServiceDefinitions::TMsgDlgBtn DialogAnswer = ServiceDefinitions::mbOK;

private:
    CheckPanes::TFraDiagnosticCheckBase* OpenForm(const char* className, int number);
    int FWaitMs;
};

} // namespace CheckTestKit
