// Minimal processors and an empty account set, so that the daemon links and runs until the real command
// processors and accounts take their place: chunk "ECHO" is answered with the request, every other chunk and
// every command line with "bad command"; no login succeeds.

#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/haldCPI.h"

using namespace BaseRuntime;

namespace Vantor4 {

namespace {
// Looks at nothing but the request's header, so the connection thread is left unnamed and no
// account is ever consulted.
class TPendingChunkProcessor : public Rtl::TInterfacedObject, public IcpiInterchangeFileFormat {
    TN_CLASS(TPendingChunkProcessor, Rtl::TInterfacedObject, IcpiInterchangeFileFormat)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void ProcessCommand(IhlvConnectionThread&, ItcIFF* request, Rtl::Intf<ItcIFF>& reply) override
    {
        // A null or empty request gives an empty name and so takes the error branch; Clone is
        // reached only when the name was read from the request itself.
        const std::string name = request && !request->GetIsEmpty() ? request->GetHeader() : std::string();
        if (name == "ECHO")
            reply = request->Clone();
        else
            reply = cpi::Reply(CohaldError::CreateInstance(E_CPI_BadCommand, name).get());
    }
};

class TPendingCommandLineProcessor : public Rtl::TInterfacedObject, public IcpiCommandLineInterface {
    TN_CLASS(TPendingCommandLineProcessor, Rtl::TInterfacedObject, IcpiCommandLineInterface)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void ProcessCommand(IhlvConnectionThread&, const std::string& line, Rtl::Intf<ItcError>& record) override
    {
        // The whole command line goes where the chunk processor passes the header, so the record
        // shows what was refused.
        record = CohaldError::CreateInstance(E_CPI_BadCommand, line);
    }
};
} // namespace

// Both arguments are ignored. The cast picks the interface part of an object with two bases, which
// is the pointer that the Intf holds.
Rtl::Intf<IcpiInterchangeFileFormat> CoCPI_InterchangeFileFormat::CreateInstance(ItcGLOS*,
                                                                                std::shared_ptr<ThaldAccounts>)
{
    return Rtl::Intf<IcpiInterchangeFileFormat>(
        static_cast<IcpiInterchangeFileFormat*>(Rtl::New<TPendingChunkProcessor>()));
}

Rtl::Intf<IcpiCommandLineInterface> CoCPI_CommandLineInterface::CreateInstance(ItcGLOS*,
                                                                              std::shared_ptr<ThaldAccounts>)
{
    return Rtl::Intf<IcpiCommandLineInterface>(
        static_cast<IcpiCommandLineInterface*>(Rtl::New<TPendingCommandLineProcessor>()));
}

// The argument is not read: whatever is configured, the result is a default-constructed object and
// not null.
std::shared_ptr<ThaldAccounts> ThaldAccounts::FromConfiguration(const std::string&)
{
    return std::make_shared<ThaldAccounts>();
}

bool ThaldAccounts::Verify(const std::string&, const std::string&) const { return false; }

std::string ThaldAccounts::HashPassword(const std::string&, int) { return {}; }

// The first failure and the tenth give the same delay, because RecordFailure below keeps no count
// and RecordSuccess has nothing to reset.
std::chrono::milliseconds ThaldAccounts::FailureDelay(const std::string&) { return FBaseDelay; }

void ThaldAccounts::RecordFailure(const std::string&) {}

void ThaldAccounts::RecordSuccess(const std::string&) {}

} // namespace Vantor4
