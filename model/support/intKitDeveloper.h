/*
 * Declares the abstract interfaces through which kit content is passed between the kit builder and
 * the kit installer. A developer record carries a certificate and travels inside both info
 * records: the installer's pairs it with a kit list and a path, the builder's with a private key.
 * The list reports changes through a callback. Only contracts and exception types are declared
 * here, so storage and validation belong to the implementing classes.
 */
#pragma once
// The records inside kit files: the kit developer who will own the kits, the experiment-kit list, the signed
// content of an experiment-kit file (kit-installer info) and of a kit-builder info file (kit-builder info), and the
// exceptions of the kit tools.

#include "model/intDUDuvModel.h"
#include "model/support/intExperimentKit.h"
#include "model/support/intSignature.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Rtl {
class TStrings;
}

namespace BaseModelSupport {

// Builder and installer failures form separate branches under EEMException, so a handler for one
// does not catch the other. EKBInvalidData has the same number, 1384, as its base EKitBuilder, so
// only the type tells them apart; the installer's derived types each have their own. Catch derived
// types before their base.
TN_DECLARE_NELKO_EXCEPTION(EKitBuilder, BaseModel::EEMException, 1384);
TN_DECLARE_NELKO_EXCEPTION(EKitInstaller, BaseModel::EEMException, 1380);
TN_DECLARE_NELKO_EXCEPTION(EKBInvalidData, EKitBuilder, 1384);
TN_DECLARE_NELKO_EXCEPTION(EKIInvalidData, EKitInstaller, 1382);
TN_DECLARE_NELKO_EXCEPTION(EKIInvalidCert, EKitInstaller, 1381);
TN_DECLARE_NELKO_EXCEPTION(EKIInvalidFile, EKitInstaller, 1383);

struct IKitDeveloper : Rtl::IInterface {
    TN_INTERFACE(IKitDeveloper, "{DA0BC7C8-8123-4467-BA21-DF67DC0BE115}");
    virtual Rtl::Intf<ICertificate> GetCertificate() = 0;
    virtual std::string GetExperimentKitPath() = 0;
    // A plain pointer, unlike the Rtl::Intf results beside it, so holding it does not keep the
    // list alive.
    virtual Rtl::TStrings* GetGroupNames() = 0;
    virtual bool GetHidden() = 0;
    virtual std::string GetLoginName() = 0;
    virtual std::string GetPasswordHash() = 0;
    virtual std::string GetRoleName() = 0;
    virtual std::string GetUser() = 0;
    virtual void SetCertificate(ICertificate* value) = 0;
    virtual void SetExperimentKitPath(const std::string& value) = 0;
    virtual void SetHidden(bool value) = 0;
    virtual void SetLoginName(const std::string& value) = 0;
    virtual void SetPasswordHash(const std::string& value) = 0;
    virtual void SetRoleName(const std::string& value) = 0;
    virtual void SetUser(const std::string& value) = 0;
    virtual std::string DefaultExt() = 0;
    virtual std::string DefaultFilename() = 0;
    virtual std::string DefaultFilter() = 0;
};

// There is no value for replacement, so a handler cannot be told of a SetItems call as such.
enum TListChangeAction : std::uint8_t { lcaAdd, lcaDelete };

// Declared ahead because the callback type below names the list before its definition.
struct IEMExperimentKitList;
using TOnListChange =
    std::function<void(IEMExperimentKitList* sender, IEMExperimentKit* item, TListChangeAction action)>;

struct IEMExperimentKitList : Rtl::IInterface {
    TN_INTERFACE(IEMExperimentKitList, "{33BD05FB-CA64-4BF1-9302-B36CA67999BE}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IEMExperimentKit> GetItems(std::int32_t index) = 0;
    virtual TOnListChange GetOnChange() = 0;
    virtual void SetItems(std::int32_t index, IEMExperimentKit* kit) = 0;
    // One handler is held, not a chain; to keep an earlier one, fetch it with GetOnChange and call
    // it from the new one.
    virtual void SetOnChange(const TOnListChange& handler) = 0;
    virtual std::int32_t Add(IEMExperimentKit* kit) = 0;
    virtual void Delete(std::int32_t index) = 0;
    // Searches by kit name, whereas the other lookups go by position.
    virtual std::int32_t IndexOf(const std::string& name) = 0;
};

struct IKitInstallerInfo : Rtl::IInterface {
    TN_INTERFACE(IKitInstallerInfo, "{83D0DB90-013E-4669-B742-07260377EA31}");
    virtual Rtl::Intf<IEMExperimentKitList> GetKits() = 0;
    virtual std::string GetPath() = 0;
    virtual Rtl::Intf<IKitDeveloper> GetUser() = 0;
    virtual void SetKits(IEMExperimentKitList* value) = 0;
    virtual void SetPath(const std::string& value) = 0;
    virtual void SetUser(IKitDeveloper* value) = 0;
};

// The private key sits here, beside the developer, because ICertificate exposes only a public key.
struct IKitBuilderInfo : Rtl::IInterface {
    TN_INTERFACE(IKitBuilderInfo, "{B5DBA8AD-7FE6-46EB-9451-A8279FAF8273}");
    virtual std::string GetPrivateKey() = 0;
    virtual Rtl::Intf<IKitDeveloper> GetUser() = 0;
    virtual void SetPrivateKey(const std::string& value) = 0;
    virtual void SetUser(IKitDeveloper* value) = 0;
};

} // namespace BaseModelSupport
