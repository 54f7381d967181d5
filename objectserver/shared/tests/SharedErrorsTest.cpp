#include "objectserver/shared/haldError.h"
#include "objectserver/shared/pirnError.h"
#include "objectserver/shared/qdError.h"

#include <gtest/gtest.h>

using namespace BaseRuntime;
using namespace Vantor4;

namespace {

struct TRowCase {
    Rtl::Intf<ItcError> Error;
    const char* Facility;
    const char* Identifier;
    TerrSeverity Severity;
    const char* Message;
};

void ExpectRow(const TRowCase& c)
{
    ASSERT_TRUE(c.Error);
    EXPECT_EQ(c.Error->GetOrg(), "OQTS");
    EXPECT_EQ(c.Error->GetFacility(), c.Facility);
    EXPECT_EQ(c.Error->GetIdentifier(), c.Identifier);
    EXPECT_EQ(c.Error->GetSeverity(), c.Severity);
    EXPECT_EQ(c.Error->GetMessage(), c.Message);
}

} // namespace

TEST(SharedErrors, DaemonTableRowsAndTexts)
{
    const TRowCase cases[] = {
        {CohaldError::CreateInstance(E_CPI_NoSuchEntity, "abc"), "CPI ", "BADENTITYID", esError,
         "invalid or missing entity ID: abc"},
        {CohaldError::CreateInstance(E_CPI_NoSuchEntity), "CPI ", "BADENTITYID", esError,
         "invalid or missing entity ID"},
        {CohaldError::CreateInstance(E_CPI_BadRange), "CPI ", "BADRANGE", esError, "range violation"},
        {CohaldError::CreateInstance(E_CPI_BadQuery), "CPI ", "BADQUERY", esError, "bad query"},
        {CohaldError::CreateInstance(F_CPI_UnsupportedThreadClass), "CPI ", "BADTHREADCLASS", esFatal,
         "unsupported thread class"},
        {CohaldError::CreateInstance(I_CPI_LinkUnchanged), "CPI ", "NOCHANGE", esInformational, "link unchanged"},
        {CohaldError::CreateInstance(S_HALD_Success), "HALD", "OK", esSuccess, "success"},
        {CohaldError::CreateInstance(E_HALD_NoConnectionsAllowed), "HALD", "CONNPROHIBITED", esError,
         "no new connections are allowed; please try again later."},
        {CohaldError::CreateInstance(exHaldUnknown), "???", "INTERNALERROR", esWarning, "unknown error value"},
        {CohaldError::CreateInstance(static_cast<TerrHalvern>(200)), "???", "INTERNALERROR", esWarning,
         "unknown error value"},
    };
    for (const auto& c : cases)
        ExpectRow(c);
    EXPECT_EQ(CohaldError::CreateInstance(E_CPI_BadCommand, "XYZW", "id1")->GetID(), "id1");
    EXPECT_EQ(haldError::ErrorToText(E_HALD_BadProtocolRequest, "cl", "0000000A"),
              "OQTS-HALD-E-BADPROTOREQ, unknown protocol requested: cl; ID=\"0000000A\"");
}

TEST(SharedErrors, TransportAndClientTables)
{
    const TRowCase cases[] = {
        {CopirnError::CreateInstance(F_PIRN_ConnectionLost), "PIRN", "CONNECTIONLIST", esFatal, "lost connection"},
        {CopirnError::CreateInstance(E_PIRN_TCPIP_ReadTimeout, "Timout = 3600S"), "PIRN", "TCPIPREADTIMEOUT", esError,
         "TCP/IP read timeout: Timout = 3600S"},
        {CopirnError::CreateInstance(W_PIRN_SharedMemoryRead), "PIRN", "SHMREAD", esWarning,
         "problem reading from shared memory"},
        {CopirnError::CreateInstance(S_PIRN_SharedMemoryWrite), "PIRN", "SHMWRITE", esSuccess, "wrote to shared memory"},
        {CopirnError::CreateInstance(exPirnUnknown), "???", "INTERNALERROR", esWarning, "unknown error value"},
        {CoqdError::CreateInstance(E_DVR_NotConnected, "now"), "DVR ", "NOCONNECTION", esError,
         "not connected to server; connect first: now"},
        {CoqdError::CreateInstance(E_DVR_NotConnected), "DVR ", "NOCONNECTION", esError,
         "not connected to server; connect first"},
        {CoqdError::CreateInstance(S_DVR_UpdateOK), "DVR ", "UPDATEOK", esSuccess, "update successful"},
        {CoqdError::CreateInstance(E_DVR_InternalError), "DVR ", ">>>INTERNALBUG<<<", esError,
         "internal error -- contact programming staff"},
        {CoqdError::CreateInstance(static_cast<TerrDovra>(250)), "???", "INTERNALERROR", esWarning,
         "unknown error value"},
    };
    for (const auto& c : cases)
        ExpectRow(c);
}

TEST(SharedErrors, ClientExceptionCarriesItsRecord)
{
    try {
        throw EqdException(E_DVR_CannotConnect, "host", "x");
    } catch (const Rtl::Exception& e) {
        auto* q = dynamic_cast<const EqdException*>(&e);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->Error->GetIdentifier(), "CANNOTCONNECT");
        EXPECT_EQ(e.Message(), "OQTS-DVR -E-CANNOTCONNECT, unable to connect to server: host; ID=\"x\"");
    }
}
