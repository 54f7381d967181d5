// The object server's chunk commands on arbitrary requests: a logged-in connection over a real session manager
// and a real store in a temporary folder. The first byte picks a command of the table (or a batch); the rest is the
// request's data, so every decoder of records, locks, cookies, tags, queries and archives meets damaged input.
// Nothing may crash or hang, and every request gets a reply.
#include "objectserver/server/haldCPI_IFF.h"
#include "objectserver/testsupport/ConnectionDouble.h"
#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/store/tcXDM.h"
#include "objectserver/store/xdmSchema.h"
#include "foundation/util/memory/tcMemoryBlock.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace BaseRuntime;
using namespace Vantor4;

namespace {

struct TWorld {
    Rtl::Intf<ItcXDMService> Store;
    Rtl::Intf<ItcGLOS> Glos;
    Rtl::Intf<IcpiInterchangeFileFormat> Processor;
    std::vector<std::string> Names;
    ServerTest::TConnectionDouble Connection;
};

TWorld* World = nullptr;

bool IsGroup(const std::string& name) { return name.rfind("FORM", 0) == 0 || name.rfind("LIST", 0) == 0 || name.rfind("CAT ", 0) == 0; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "haldfuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    const std::string file = pattern + "/store.fdb";
    {
        Rtl::Intf<ItcDatabase> db(static_cast<ItcDatabase*>(Rtl::New<TtcIBDatabase>(true)));
        db->SetDatabaseName(file);
        xdmSchema::CreateStoreDatabase(db.get(), false);
    }
    World = new TWorld;
    World->Store = CotcXDM::CreateInstance("<xdmInit version=\"2\"><dbType><ibx>" + file + "</ibx></dbType></xdmInit>");
    World->Glos = CotcGLOS::CreateInstance(World->Store.get());
    auto* processor = Rtl::New<TcpiIFF_Command>(World->Glos.get(), nullptr);
    World->Processor = Rtl::Intf<IcpiInterchangeFileFormat>(static_cast<IcpiInterchangeFileFormat*>(processor));
    // Refused logins wait longer and longer by design, which would stall the run; their decoding is two strings.
    for (const auto& [name, command] : processor->Table())
        if (name != "LI  ")
            World->Names.push_back(name);
    World->Names.push_back("CAT HALD");
    // The store's threads must end before the process's static objects go.
    std::atexit([] {
        delete World;
        World = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // A session that a heartbeat or a logout ended is replaced, so that the commands keep running logged in.
    if (!World->Connection.Session || !World->Connection.Session->IsValid())
        World->Connection.SetSession(World->Glos->NewSession());
    const std::string name = World->Names[data[0] % World->Names.size()];
    std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    if (IsGroup(name))
        body = name.substr(4) + body;
    std::string bytes = name.substr(0, 4);
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((length >> shift) & 0xFF));
    bytes += body;
    if (bytes.size() % 2)
        bytes.push_back('\0');
    Rtl::Intf<ItcIFF> request;
    try {
        request = CotcIFF::CreateInstance(CotcMemoryBlock::CreateInstance(bytes).get());
    } catch (const std::exception&) {
        return 0; // not a chunk the connection's reader would hand on
    }
    Rtl::Intf<ItcIFF> reply;
    World->Processor->ProcessCommand(World->Connection, request.get(), reply);
    if (!reply || reply->GetIsEmpty())
        std::abort();
    return 0;
}
