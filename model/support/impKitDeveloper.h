#pragma once
// The kit developer (a placeholder whose accessors fail, and the stored record), the experiment-kit list, and the
// signed contents of the two kit files.

#include "model/support/intKitDeveloper.h"

#include "model/impDUDuvModel.h"

#include <memory>
#include <string>
#include <vector>

namespace Rtl {
class TStringList;
}

namespace BaseModelSupport {

class TBaseKitDeveloper : public BaseModel::TEMPersistent, public IKitDeveloper {
    TN_CLASS(TBaseKitDeveloper, BaseModel::TEMPersistent, IKitDeveloper)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    Rtl::Intf<ICertificate> GetCertificate() override;
    std::string GetExperimentKitPath() override;
    Rtl::TStrings* GetGroupNames() override;
    bool GetHidden() override;
    std::string GetLoginName() override;
    std::string GetPasswordHash() override;
    std::string GetRoleName() override;
    std::string GetUser() override;
    void SetCertificate(ICertificate* value) override;
    void SetExperimentKitPath(const std::string& value) override;
    void SetHidden(bool value) override;
    void SetLoginName(const std::string& value) override;
    void SetPasswordHash(const std::string& value) override;
    void SetRoleName(const std::string& value) override;
    void SetUser(const std::string& value) override;
    std::string DefaultExt() override { return ".ztkb"; }
    std::string DefaultFilename() override { return "KitBuilder"; }
    std::string DefaultFilter() override { return "OrvaneTech Kit Builder|*.ztkb"; }

protected:
    [[noreturn]] void NotValid(const char* property);
};

class TKitDeveloper : public TBaseKitDeveloper {
    TN_CLASS(TKitDeveloper, TBaseKitDeveloper)
public:
    TKitDeveloper();
    ~TKitDeveloper() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    Rtl::Intf<ICertificate> GetCertificate() override { return FCertificate; }
    std::string GetExperimentKitPath() override { return FExperimentKitPath; }
    Rtl::TStrings* GetGroupNames() override;
    bool GetHidden() override { return FHidden; }
    std::string GetLoginName() override { return FLoginName; }
    std::string GetPasswordHash() override { return FPasswordHash; }
    std::string GetRoleName() override { return FRoleName; }
    std::string GetUser() override { return FUser; }
    void SetCertificate(ICertificate* value) override { FCertificate = Rtl::Intf<ICertificate>(value); }
    void SetExperimentKitPath(const std::string& value) override { FExperimentKitPath = value; }
    void SetHidden(bool value) override { FHidden = value; }
    void SetLoginName(const std::string& value) override { FLoginName = value; }
    void SetPasswordHash(const std::string& value) override { FPasswordHash = value; }
    void SetRoleName(const std::string& value) override { FRoleName = value; }
    void SetUser(const std::string& value) override { FUser = value; }

private:
    Rtl::Intf<ICertificate> FCertificate;
    std::string FExperimentKitPath;
    std::unique_ptr<Rtl::TStringList> FGroupNames;
    bool FHidden = false;
    std::string FLoginName;
    std::string FPasswordHash;
    std::string FRoleName;
    std::string FUser;
};

class TEMExperimentKitList : public BaseModel::TEMPersistent, public IEMExperimentKitList {
    TN_CLASS(TEMExperimentKitList, BaseModel::TEMPersistent, IEMExperimentKitList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    std::int32_t GetCount() override { return static_cast<std::int32_t>(FKits.size()); }
    Rtl::Intf<IEMExperimentKit> GetItems(std::int32_t index) override;
    TOnListChange GetOnChange() override { return FOnChange; }
    void SetItems(std::int32_t index, IEMExperimentKit* kit) override;
    void SetOnChange(const TOnListChange& handler) override { FOnChange = handler; }
    std::int32_t Add(IEMExperimentKit* kit) override;
    void Delete(std::int32_t index) override;
    std::int32_t IndexOf(const std::string& name) override;

private:
    void CheckIndex(std::int32_t index) const;
    std::vector<Rtl::Intf<IEMExperimentKit>> FKits;
    TOnListChange FOnChange;
};

class TKitInstallerInfo : public BaseModel::TEMPersistent, public IKitInstallerInfo {
    TN_CLASS(TKitInstallerInfo, BaseModel::TEMPersistent, IKitInstallerInfo)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    Rtl::Intf<IEMExperimentKitList> GetKits() override { return FKits; }
    std::string GetPath() override { return FPath; }
    Rtl::Intf<IKitDeveloper> GetUser() override { return FUser; }
    void SetKits(IEMExperimentKitList* value) override { FKits = Rtl::Intf<IEMExperimentKitList>(value); }
    void SetPath(const std::string& value) override { FPath = value; }
    void SetUser(IKitDeveloper* value) override { FUser = Rtl::Intf<IKitDeveloper>(value); }

private:
    Rtl::Intf<IKitDeveloper> FUser;
    std::string FPath;
    Rtl::Intf<IEMExperimentKitList> FKits;
};

class TKitBuilderInfo : public BaseModel::TEMPersistent, public IKitBuilderInfo {
    TN_CLASS(TKitBuilderInfo, BaseModel::TEMPersistent, IKitBuilderInfo)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    std::string GetPrivateKey() override { return FPrivateKey; }
    Rtl::Intf<IKitDeveloper> GetUser() override;
    void SetPrivateKey(const std::string& value) override { FPrivateKey = value; }
    void SetUser(IKitDeveloper* value) override { FUser = Rtl::Intf<IKitDeveloper>(value); }
    bool HasUser() const { return FUser.get() != nullptr; }

private:
    Rtl::Intf<IKitDeveloper> FUser;
    std::string FPrivateKey;
};

namespace impKitDeveloper {
// New objects of these classes, made by the model service.
Rtl::Intf<IKitDeveloper> NewDeveloper();
Rtl::Intf<IEMExperimentKitList> NewKitList();
Rtl::Intf<IKitInstallerInfo> NewInstallerInfo();
Rtl::Intf<IKitBuilderInfo> NewBuilderInfo();
} // namespace impKitDeveloper

} // namespace BaseModelSupport
