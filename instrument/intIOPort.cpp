/*
 * Turns a registered type name into a live port or message handler. One static object builds the
 * factory and has the built-in units add their names while the library loads, then undoes both in
 * reverse order at unload. Creation finds the class by name, makes an object through the class
 * reference, asks it for the wanted interface and stores the name on it. An unknown name or an
 * object without the interface ends in a numbered exception, so a caller does not get a null
 * result.
 */
#include "instrument/intIOPort.h"

#include "platform/rtl/Classes.h"

namespace DeviceModel {

// Null until UnitLife is constructed and again after it is destroyed, so static objects in other
// files may not rely on it.
TIOPortFactory* IOPortFactory = nullptr;

// The units that register names with the factory (impIOPort.cpp, impAproIOPort.cpp).
void RegisterBuiltInHandlers();
void UnregisterBuiltInHandlers();
void RegisterAproPortTypes();
void UnregisterAproPortTypes();

namespace {

// The factory exists before any unit registers with it and goes after all of them removed their names; one
// object orders both, as the order of static objects across files is not fixed.
struct TUnitLife {
    // The registering functions take no argument and reach the factory through the global pointer,
    // which must therefore be set first.
    TUnitLife() {
        IOPortFactory = new TIOPortFactory;
        RegisterBuiltInHandlers();
        RegisterAproPortTypes();
    }
    // Names go before the factory that holds them; the pointer is cleared last so that it does not
    // dangle.
    ~TUnitLife() {
        UnregisterAproPortTypes();
        UnregisterBuiltInHandlers();
        delete IOPortFactory;
        IOPortFactory = nullptr;
    }
} UnitLife;

} // namespace

void RaiseError(const std::string& message) { throw EIOPort(message, 0, BaseRuntime::NelkoES_Warning); }

void RaiseErrorFmt(const std::string& message, BaseRuntime::TNelkoFormatArgs args) {
    throw EIOPort(BaseRuntime::NelkoFmt, message, args, 0, BaseRuntime::NelkoES_Warning);
}

TIOCommandData MakeCommandArray(std::initializer_list<std::uint8_t> bytes) {
    return std::make_shared<std::vector<std::uint8_t>>(bytes);
}

TIOCommandData MakeCommandArray(const std::vector<std::uint8_t>& bytes) {
    return std::make_shared<std::vector<std::uint8_t>>(bytes);
}

// ---- TNamedClassList

void TNamedClassList::Register(const std::string& name, Rtl::TClass cls) { FItems.emplace_back(name, cls); }

// Removes the first match only. With "A" and "a" both registered, one call removes the earlier and
// uncovers the later. An unknown name changes nothing.
void TNamedClassList::Unregister(const std::string& name) {
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (Rtl::SameText(it->first, name)) {
            FItems.erase(it);
            return;
        }
}

Rtl::TClass TNamedClassList::Find(const std::string& name) const {
    for (const auto& item : FItems)
        if (Rtl::SameText(item.first, name)) return item.second;
    return nullptr;
}

// ---- TIOPortFactory

TIOPortFactory::TIOPortFactory() : FPortTypes(new TIOPortTypeList), FHandlerTypes(new TMsgHandlerTypeList) {}

TIOPortFactory::~TIOPortFactory() {
    delete FHandlerTypes;
    delete FPortTypes;
}

void TIOPortFactory::RegisterIOPort(const std::string& name, Rtl::TClass cls) { FPortTypes->Register(name, cls); }
void TIOPortFactory::UnregisterIOPort(const std::string& name) { FPortTypes->Unregister(name); }
void TIOPortFactory::RegisterMessageHandler(const std::string& name, Rtl::TClass cls) {
    FHandlerTypes->Register(name, cls);
}
void TIOPortFactory::UnregisterMessageHandler(const std::string& name) { FHandlerTypes->Unregister(name); }

namespace {
template <class I>
Rtl::Intf<I> CreateByClass(Rtl::TClass cls) {
    Rtl::TObject* obj = cls->Create();
    if (!obj) return {};
    Rtl::Intf<I> result = obj->GetInterface<I>();
    // An object that answers IInterface is left to its reference count. Only one that answers no
    // interface is freed by hand, since freeing a counted object here as well could destroy it
    // twice.
    if (!result && !obj->GetInterface<Rtl::IInterface>()) obj->Free();
    return result;
}
} // namespace

Rtl::Intf<IIOPort> TIOPortFactory::CreateIOPort(const std::string& name) {
    Rtl::TClass cls = FPortTypes->Find(name);
    if (!cls) RaisePortError<EIOPortFactory>(9006, "The I/O Port Factory does not know of port type \"%s\"!", {name});
    Rtl::Intf<IIOPort> port = CreateByClass<IIOPort>(cls);
    if (!port)
        RaisePortError<EIOPortFactory>(
            9005, "The implementation for the \"%s\" I/O Port(%s class) does not implement the IIOPort interface!",
            {name, std::string(cls->ClassName())});
    // The port gets the caller's spelling, not the registered one: a type registered as "Abc" and
    // requested as "ABC" reports "ABC".
    port->SetPortType(name);
    return port;
}

// Works as CreateIOPort does, on the separate handler list. The new handler belongs to no port
// yet; installing it is the caller's step.
Rtl::Intf<IIOPortMessageHandler> TIOPortFactory::CreateMessageHandler(const std::string& name) {
    Rtl::TClass cls = FHandlerTypes->Find(name);
    if (!cls)
        RaisePortError<EIOPortFactory>(9008, "The I/O Port Factory does not know of message handler type \"%s\"!",
                                       {name});
    Rtl::Intf<IIOPortMessageHandler> handler = CreateByClass<IIOPortMessageHandler>(cls);
    if (!handler)
        RaisePortError<EIOPortFactory>(9007,
                                       "The implementation for the \"%s\" I/O Port Message Handler (%s class) does "
                                       "not implement the IIOPortMessageHandler interface!",
                                       {name, std::string(cls->ClassName())});
    handler->SetHandlerType(name);
    return handler;
}

} // namespace DeviceModel
