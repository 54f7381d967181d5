/*
 * Builds request chunks, runs them through the command table and takes the replies apart, so that
 * a test can state in a few lines what is sent and what comes back. CommandTest sets up store,
 * manager, table, session and connection in that order, since the later ones depend on the
 * earlier, and drops them in reverse. Run picks the command by the request's header and calls
 * Execute itself; NewEntity and NewLink go through Run and return identifiers that begin with the
 * test's name.
 */
#pragma once
// What the tests of the entity and archive commands share: a connection double that only carries a session,
// a session manager over a fresh store per test group, the command table of both families, and small builders
// and readers of chunks.

#include "objectserver/server/haldCPI_Entities.h"
#include "objectserver/testsupport/ConnectionDouble.h"
#include "objectserver/shared/pirnNotification.h"
#include "objectserver/testsupport/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace EntityCommandsTest {

using TConnection = ServerTest::TConnectionDouble;

using Chunk = Rtl::Intf<BaseRuntime::ItcIFF>;

inline Chunk Text(const std::string& header, const std::string& text)
{
    return Vantor4::cpiRecords::TextChunk(header, text);
}
inline Chunk Char(const std::string& header, char value) { return Vantor4::cpiRecords::CharChunk(header, value); }
inline Chunk Rev(std::int64_t revision) { return Vantor4::cpiRecords::RevisionChunk(revision); }
// Parts are appended in the order given, and readers address them by that position. The name joins
// the group kind and its type, so a trailing blank counts, as in "FORMNTT "; an empty list gives a
// group without parts.
inline Chunk Form(const std::string& name, std::initializer_list<Chunk> parts)
{
    Chunk chunk = BaseRuntime::CotcIFF::CreateInstance(name);
    for (const Chunk& part : parts)
        chunk->SetNextChunk(part.get());
    return chunk;
}
// Type 'N' gives a DTYP chunk alone and drops the content. Type 'B' puts the content under BODY,
// other letters such as 'T' and 'X' under TEXT, even when it is empty.
inline Chunk Data(char type, const std::string& content)
{
    if (type == 'N')
        return Form("FORMDATA", {Char("DTYP", 'N')});
    return Form("FORMDATA", {Char("DTYP", type), Text(type == 'B' ? "BODY" : "TEXT", content)});
}
// Writes the strings one after another with their lengths and no check on their number, so a test
// can leave out the last field to get an incomplete lock.
inline Chunk Lock(const std::vector<std::string>& parts)
{
    Chunk chunk = BaseRuntime::CotcIFF::CreateInstance("LOCK");
    for (const std::string& part : parts)
        chunk->SetNextLPString(part);
    return chunk;
}

// The sub-chunks of a group chunk.
inline std::vector<Chunk> Parts(const Chunk& chunk)
{
    std::vector<Chunk> parts;
    // Reading moves the chunk's position, so the readers here rewind first and the same chunk can
    // be read again.
    chunk->Rewind();
    while (!chunk->GetEOT())
        parts.push_back(chunk->GetNextChunk());
    return parts;
}
inline std::vector<std::string> Names(const Chunk& chunk)
{
    std::vector<std::string> names;
    for (const Chunk& part : Parts(chunk))
        names.push_back(part->GetHeader());
    return names;
}
inline std::string TextOf(const Chunk& chunk)
{
    chunk->Rewind();
    return chunk->GetNextUPString();
}
inline std::int64_t QuadOf(const Chunk& chunk)
{
    chunk->Rewind();
    return chunk->GetNextQuad();
}
inline char CharOf(const Chunk& chunk)
{
    chunk->Rewind();
    return chunk->GetNextChar();
}
inline Rtl::Intf<BaseRuntime::ItcError> Error(const Chunk& chunk)
{
    EXPECT_EQ(chunk->GetHeader(), "EMSG");
    return BaseRuntime::CotcError::CreateFromIFF(chunk.get());
}
inline std::string Identifier(const Chunk& chunk) { return Error(chunk)->GetIdentifier(); }
inline std::string Message(const Chunk& chunk) { return Error(chunk)->GetMessage(); }

// A session manager over the test group's store, both command families and a logged-in connection.
class CommandTest : public StoreTest::StoreDatabaseTest {
protected:
    void SetUp() override
    {
        // The qualified call reaches the fixture's Store() method, which the member of the same
        // name hides in this class.
        Store = Vantor4::CotcXDM::CreateInstance("<xdmInit version=\"2\"><dbType><ibx>" +
                                                 StoreDatabaseTest::Store()->FileName() + "</ibx></dbType></xdmInit>");
        // "DBCONNECT" is the status of a successful connection. The assertion ends SetUp here,
        // before a manager is built on a store that did not open.
        ASSERT_EQ(Store->Status()->GetIdentifier(), "DBCONNECT") << Store->Status()->GetMessage();
        Glos = Vantor4::CotcGLOS::CreateInstance(Store.get());
        Vantor4::RegisterEntityCommands(Table, Glos.get());
        Vantor4::RegisterArchiveCommands(Table, Glos.get());
        Session = Glos->NewSession();
        Connection.SetSession(Session);
        // The tests of a group share the store, so the test's name keeps equal short names such as
        // "E1" apart.
        Prefix = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override
    {
        // The connection is a member that outlives TearDown, so it must let go of the session
        // here. The table is emptied while the manager is alive, because its commands were
        // registered with a bare pointer to it.
        Connection.SetSession(nullptr);
        Session = nullptr;
        Table.clear();
        Glos = nullptr;
        Store = nullptr;
    }

    Chunk Run(Vantor4::IhlvConnectionThread& connection, const Chunk& request)
    {
        Chunk reply;
        auto command = Table.find(request->GetHeader());
        EXPECT_NE(command, Table.end()) << request->GetHeader();
        if (command != Table.end())
            command->second->Execute(connection, request.get(), reply);
        EXPECT_TRUE(reply) << request->GetHeader();
        return reply;
    }
    Chunk Run(const Chunk& request) { return Run(Connection, request); }

    // A new entity made by "FORMENEW"; its identifier.
    std::string NewEntity(const std::string& name, char type = 'I', const std::string& text = "")
    {
        // An empty text asks for type 'N', so an entity made with the default has no content chunk
        // at all.
        const std::string id = Prefix + "." + name;
        Chunk reply = Run(Form("FORMENEW", {Form("FORMNTT ", {Text("NTID", id), Char("ETYP", type),
                                                              Data(text.empty() ? 'N' : 'T', text)})}));
        auto parts = Parts(reply);
        EXPECT_EQ(parts.size(), 1u);
        if (parts.size() == 1) {
            // The streamed Message is evaluated only when the header differs, so a good reply does
            // not run into the "EMSG" check in Error.
            EXPECT_EQ(parts[0]->GetHeader(), "NTID") << Message(parts[0]);
        }
        return id;
    }
    std::string NewLink(const std::string& name, const std::string& endA, const std::string& endB, char type = 'O')
    {
        const std::string id = Prefix + "." + name;
        Chunk reply = Run(Form("FORMLNEW", {Form("FORMLINK", {Text("LNID", id), Char("LTYP", type),
                                                              Text("NTID", endA), Text("NTID", endB)})}));
        auto parts = Parts(reply);
        EXPECT_EQ(parts.size(), 1u);
        if (parts.size() == 1) {
            EXPECT_EQ(parts[0]->GetHeader(), "LNID") << Message(parts[0]);
        }
        return id;
    }

    // The records queued on a listening session since its last fetch.
    static std::vector<Rtl::Intf<Vantor4::IpirnNotification>> Fetch(Vantor4::IglosSession* listener)
    {
        // Fetching takes the records off the queue, so a call whose result is ignored serves to
        // discard earlier notices.
        std::vector<Rtl::Intf<Vantor4::IpirnNotification>> records;
        for (const Chunk& text : Parts(listener->GetNotifications()->FetchNotifications()))
            records.push_back(Vantor4::CopirnNotification::CreateInstance(text.get()));
        return records;
    }

    Rtl::Intf<Vantor4::ItcXDMService> Store;
    Rtl::Intf<Vantor4::ItcGLOS> Glos;
    Vantor4::TcpiCommandTable Table;
    Rtl::Intf<Vantor4::IglosSession> Session;
    TConnection Connection;
    std::string Prefix;
};

} // namespace EntityCommandsTest
