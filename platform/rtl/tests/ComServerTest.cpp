// The program's automation server: start modes from the command line, declared classes, factories registered by
// the implementing package, objects made by class id and name.

#include "platform/rtl/Classes.h"
#include "platform/rtl/ComServer.h"

#include <gtest/gtest.h>

using namespace Rtl;

namespace {
struct IGreeter : IInterface {
    TN_INTERFACE(IGreeter, "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    virtual std::string Greet() = 0;
};
class TGreeter : public TInterfacedObject, public IGreeter {
    TN_CLASS(TGreeter, TInterfacedObject, IGreeter)
    TN_FORWARD_IINTERFACE(TInterfacedObject)
public:
    std::string Greet() override { return "hello"; }
};
constexpr TGUID ClassGreeter = MakeGUID("{11111111-2222-3333-4444-555555555555}");
} // namespace

TEST(ComServer, TheFirstSwitchDecidesTheStartMode) {
    struct Case {
        std::vector<std::string> Args;
        TComStartMode Mode;
    } cases[] = {
        {{}, smStandalone},
        {{"/conf:x.sxc"}, smStandalone},
        {{"/RegServer"}, smRegServer},
        {{"-UNREGSERVER", "/regserver"}, smUnregServer},
        {{"/automation"}, smAutomation},
        {{"-Embedding"}, smAutomation},
        {{"regserver"}, smStandalone},
        {{"/regserverx"}, smStandalone},
    };
    for (const Case& c : cases) {
        TComServer server("VKTDev");
        server.Initialize(c.Args);
        EXPECT_EQ(server.StartMode(), c.Mode);
    }
}

TEST(ComServer, ADeclaredClassIsMadeOnceItsImplementationRegistered) {
    TComServer server("VKTDev");
    EXPECT_EQ(server.TypeLibraryName(), "VKTDev");
    server.DeclareCoClass(ClassGreeter, "Greeter", IGreeter::IID);
    ASSERT_TRUE(server.FindCoClass("greeter"));
    EXPECT_EQ(server.FindCoClass(ClassGreeter)->DefaultInterface, IGreeter::IID);
    try {
        server.CreateComObject(ClassGreeter);
        FAIL();
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.Message(), "Class not registered");
    }
    server.RegisterClassFactory(ClassGreeter, "", [] { return Intf<IInterface>(static_cast<IGreeter*>(New<TGreeter>())); },
                                ciInternal, tmApartment);
    EXPECT_EQ(server.CoClassCount(), 1);
    EXPECT_EQ(server.FindCoClass(ClassGreeter)->ClassName, "Greeter");
    EXPECT_EQ(Supports<IGreeter>(server.CreateComObject(ClassGreeter))->Greet(), "hello");
    EXPECT_EQ(Supports<IGreeter>(server.CreateOleObject("Greeter"))->Greet(), "hello");
    EXPECT_THROW(server.CreateOleObject("Nobody"), EOleSysError);
    server.UnRegisterClassFactory(ClassGreeter);
    EXPECT_THROW(server.CreateComObject(ClassGreeter), EOleSysError);
}
