// The fixture the check suites share: the status package loaded per suite, the C locale, a rig over the plate
// simulator with the suite's instructions, and one check at a time, observed as its form observes it, with every
// value it published recorded as "name=value".
#pragma once

#include "service/checks/core/VktCheckBase.h"
#include "service/checks/objects/testsupport/CheckRig.h"

#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CheckTestKit {

class TCheckObjectTest : public ::testing::Test {
protected:
    // waitMs bounds every Until of the suite (the rig waits as long).
    explicit TCheckObjectTest(const char* instructions, int waitMs = 30000)
        : Rig(instructions, [waitMs](const std::function<bool()>& done) { return Core::pumpUntil(done, waitMs); }),
          FWaitMs(waitMs) {
        std::setlocale(LC_ALL, "C");
        Observer = Mediator.Observers()->Add();
        Observer->OnBOValueUpdate = MediatorKit::TUpdateValueEvent::Bind<&TCheckObjectTest::ValueUpdate>(this);
    }
    static void SetUpTestSuite() { TCheckRig::LoadStatusPackage(); }
    static void TearDownTestSuite() { TCheckRig::UnloadStatusPackage(); }
    void TearDown() override { Free(); }

    // The check detached and gone.
    void Free() {
        if (Check) Check->Detach(Mediator.Observers());
        Check.reset();
    }
    // The check gone with what it published.
    void Drop() {
        Free();
        Values.clear();
    }
    void Connect(std::vector<std::string> args = {}) { ASSERT_TRUE(Rig.Connect(std::move(args))); }
    // The check made, named and observed as its form does it (one made before is replaced).
    template <class T>
    T& Make(int number) {
        auto made = std::make_unique<T>(number);
        T& check = *made;
        check.SetName("Probe");
        check.Attach(Mediator.Observers());
        Check = std::move(made);
        return check;
    }
    bool Until(const std::function<bool()>& done) const { return Core::pumpUntil(done, FWaitMs); }
    // Until the check is finished and its worker has left the check body; then what the body published (also
    // after its result: a trace, an instruction) has arrived.
    bool Settled(const CheckCore::TVktCheckBase& check) {
        const bool ended = Until([&] { return check.CheckState() == CheckCore::idsFinished && check.Suspended(); });
        Core::processPending();
        return ended;
    }
    // Settled, with its result reported.
    bool Finished(const CheckCore::TVktCheckBase& check) {
        return Settled(check) && Count("CheckDone=" + std::string(check.CheckPassed() ? "True" : "False")) > 0;
    }
    std::size_t Count(const std::string& entry) const { return std::size_t(std::count(Values.begin(), Values.end(), entry)); }
    // Until the entry was published n times.
    bool Seen(const std::string& entry, std::size_t n = 1) { return Until([&] { return Count(entry) >= n; }); }
    // Until the check waits for its n-th selection.
    bool Selecting(std::size_t n) { return Until([&] { return Count("EnableSelection=True") >= n; }); }
    // The values published under one name, in order.
    std::vector<std::string> Published(const std::string& name) const {
        std::vector<std::string> r;
        for (const std::string& v : Values)
            if (v.rfind(name + "=", 0) == 0) r.push_back(v.substr(name.size() + 1));
        return r;
    }
    std::vector<std::string> Commands(const std::string& prefix = "") const { return Rig.Commands(prefix); }
    // The commands sent since the given count of them.
    std::vector<std::string> Since(std::size_t before, const std::string& prefix) const {
        const std::vector<std::string> all = Commands(prefix);
        return std::vector<std::string>(all.begin() + std::ptrdiff_t(std::min(before, all.size())), all.end());
    }
    void Say(const std::string& setting) { ASSERT_TRUE(Rig.Say(setting)); }

    ServiceTestKit::TFacadeScope Facade;
    TCheckRig Rig;
    MediatorKit::TModelGUIMediator Mediator;
    MediatorKit::TObserverItem* Observer = nullptr;
    std::vector<std::string> Values;
    std::unique_ptr<CheckCore::TVktCheckBase> Check;

private:
    void ValueUpdate(const std::string& name, Rtl::Variant& value) { Values.push_back(name + "=" + value.AsString()); }
    int FWaitMs;
};

} // namespace CheckTestKit
