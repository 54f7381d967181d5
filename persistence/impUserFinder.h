#pragma once
// Reading the stored users of one object server while no persistence manager of the application is connected
// (during a login): a connection that opens the server's database directly, and a finder that looks a user up by
// name, login name or operating-system account id, first with a query of the server and, when that gives no
// single answer, by walking the "Users" folder.

#include "persistence/intZDDatabase.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDUser.h"

#include <string>

namespace BaseStore {

struct IVantorConnection : Rtl::IInterface {
    TN_INTERFACE(IVantorConnection, "{7E2D4A90-6C1B-4F3E-8A52-0D9B3C7E1F01}");
    // The "Administration" folder under the root: EObjectNotFound 1814 when the database has none.
    virtual Rtl::Intf<IFolder> GetAdminFolder() = 0;
    // Opened (and connected) on first use; nil when no object-server database service runs.
    virtual Rtl::Intf<IDatabase> GetDatabase() = 0;
    virtual void SetLocation(const std::string& value) = 0;
    virtual void SetServiceName(const std::string& value) = 0;
    virtual void SetServerName(const std::string& value) = 0;
    // The folder and its entries, none of their objects.
    virtual Rtl::Intf<IFolder> LoadFolder(const std::string& id) = 0;
};

struct IUserFinder : Rtl::IInterface {
    TN_INTERFACE(IUserFinder, "{7E2D4A90-6C1B-4F3E-8A52-0D9B3C7E1F02}");
    virtual void SetVantorConnection(IVantorConnection* value) = 0;
    // Nil when none (or for an empty value). Names and login names regardless of case, account ids exactly.
    virtual Rtl::Intf<IEMUser> FindUserByName(const std::string& name) = 0;
    virtual Rtl::Intf<IEMUser> FindUserByLoginName(const std::string& loginName) = 0;
    virtual Rtl::Intf<IEMUser> FindUserBySID(const std::string& sid) = 0;
};

struct IUserVisitor : IFolderVisitor {
    TN_INTERFACE(IUserVisitor, "{7E2D4A90-6C1B-4F3E-8A52-0D9B3C7E1F03}");
    virtual Rtl::Intf<IEMUser> GetUser() = 0;
};

class TVantorConnection : public Rtl::TInterfacedObject, public IVantorConnection {
    TN_CLASS(TVantorConnection, Rtl::TInterfacedObject, IVantorConnection)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TVantorConnection(std::string serviceName, std::string serverName, std::string location);
    // An open database (a persistence manager's) used as it is: never checked, connected or disconnected here.
    explicit TVantorConnection(IDatabase* database);

    Rtl::Intf<IFolder> GetAdminFolder() override;
    Rtl::Intf<IDatabase> GetDatabase() override;
    void SetLocation(const std::string& value) override { FLocation = value; }
    void SetServiceName(const std::string& value) override { FServiceName = value; }
    void SetServerName(const std::string& value) override { FServerName = value; }
    Rtl::Intf<IFolder> LoadFolder(const std::string& id) override;

private:
    std::string FServiceName, FServerName, FLocation;
    Rtl::Intf<IDatabase> FDatabase;
};

class TUserVisitor : public Rtl::TInterfacedObject, public IUserVisitor {
    TN_CLASS(TUserVisitor, Rtl::TInterfacedObject, IUserVisitor)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TUserVisitor(IDatabase* database) : FDatabase(database) {}
    void VisitObject(IObjectEntry* aEntry, bool& aContinue) override;
    void VisitFolder(ISubFolderEntry*, bool&) override {}
    Rtl::Intf<IEMUser> GetUser() override { return FUser; }

protected:
    virtual bool Matches(IEMUser*) { return false; }

private:
    Rtl::Intf<IEMUser> FUser;
    Rtl::Intf<IDatabase> FDatabase;
};

class TUserNameVisitor : public TUserVisitor {
    TN_CLASS(TUserNameVisitor, TUserVisitor)
public:
    TUserNameVisitor(IDatabase* database, std::string value) : TUserVisitor(database), FValue(std::move(value)) {}

protected:
    bool Matches(IEMUser* user) override;

private:
    std::string FValue;
};

class TLoginNameVisitor : public TUserVisitor {
    TN_CLASS(TLoginNameVisitor, TUserVisitor)
public:
    TLoginNameVisitor(IDatabase* database, std::string value) : TUserVisitor(database), FValue(std::move(value)) {}

protected:
    bool Matches(IEMUser* user) override;

private:
    std::string FValue;
};

class TSidVisitor : public TUserVisitor {
    TN_CLASS(TSidVisitor, TUserVisitor)
public:
    TSidVisitor(IDatabase* database, std::string value) : TUserVisitor(database), FValue(std::move(value)) {}

protected:
    bool Matches(IEMUser* user) override;

private:
    std::string FValue;
};

class TUserFinder : public Rtl::TInterfacedObject, public IUserFinder {
    TN_CLASS(TUserFinder, Rtl::TInterfacedObject, IUserFinder)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TUserFinder(IVantorConnection* connection) : FConnection(connection) {}
    void SetVantorConnection(IVantorConnection* value) override { FConnection = value; }
    Rtl::Intf<IEMUser> FindUserByName(const std::string& name) override;
    Rtl::Intf<IEMUser> FindUserByLoginName(const std::string& loginName) override;
    Rtl::Intf<IEMUser> FindUserBySID(const std::string& sid) override;
    // Walks the "Users" folder with the visitor; its user (nil when none matched).
    Rtl::Intf<IEMUser> FindUserInFolderSystem(IUserVisitor* visitor);

private:
    enum class TKey { Name, LoginName, Sid };
    Rtl::Intf<IEMUser> Find(TKey key, const std::string& value, const char* operation);
    Rtl::Intf<IEMUser> FindByQuery(TKey key, const std::string& value);
    Rtl::Intf<IVantorConnection> FConnection;
};

} // namespace BaseStore
