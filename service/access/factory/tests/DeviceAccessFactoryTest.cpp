// The access factory: one shared object for every request, forgotten when its last reference goes, a fresh
// inactive one after that, and one object when first requests come from several threads at once.

#include "service/access/factory/InstrAccessFactory.h"
#include "service/access/plate/VktDeviceAccess.h"

#include <gtest/gtest.h>

#include <thread>

namespace DeviceAccessFactoryTests {

using namespace DeviceAccessFactory;
using BasicDeviceAccess::IBasicIA;
using VktDeviceAccess::IVktDeviceAccess;

TEST(InstrAccessFactory, EveryRequestSharesOneObjectUntilItsLastReferenceGoes) {
    const int objects = BasicDeviceAccess::gTotalObjects;
    Rtl::Intf<IBasicIA> first = TInstrAccessFactory().GetBasicDeviceAccess();
    Rtl::Intf<IBasicIA> second = TInstrAccessFactory().GetBasicDeviceAccess();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    Rtl::Intf<IVktDeviceAccess> vkt = TInstrAccessFactory().GetVktDeviceAccess();
    EXPECT_EQ(first.get(), Rtl::Supports<IBasicIA>(vkt).get());
    first->SetInstrIPAddress("127.0.0.9");
    EXPECT_EQ("127.0.0.9", Rtl::Supports<IBasicIA>(vkt)->GetInstrIPAddress()); // one connection handler
    const int withOne = BasicDeviceAccess::gTotalObjects;
    EXPECT_GT(withOne, objects);
    first = nullptr;
    second = nullptr;
    EXPECT_EQ(withOne, BasicDeviceAccess::gTotalObjects); // the last reference is still held
    vkt = nullptr;
    EXPECT_EQ(objects, BasicDeviceAccess::gTotalObjects);
    // A fresh object with a fresh handler.
    Rtl::Intf<IBasicIA> fresh = TInstrAccessFactory().GetBasicDeviceAccess();
    EXPECT_FALSE(fresh->IsOnline());
    EXPECT_EQ("", fresh->GetInstrIPAddress());
    EXPECT_TRUE(fresh->IsUnknown());
}

TEST(InstrAccessFactory, FirstRequestsOnSeveralThreadsGetOneObject) {
    for (int round = 0; round < 20; ++round) {
        std::vector<Rtl::Intf<IBasicIA>> got(8);
        std::vector<std::thread> threads;
        for (auto& g : got) threads.emplace_back([&g] { g = TInstrAccessFactory().GetBasicDeviceAccess(); });
        for (auto& t : threads) t.join();
        for (const auto& g : got) EXPECT_EQ(got.front().get(), g.get());
    }
}

} // namespace DeviceAccessFactoryTests
