#pragma once
// The kit builder: reads a kit developer's kit-builder info file, collects experiment kits, a folder path and a
// file location, accepts the build password, and writes the signed experiment-kit file with a kit log in the store.
// The developer's private key is opened only by the build password and lives in memory only, wiped with the builder.

#include "model/support/intKitBuilder.h"

#include "platform/rtl/Classes.h"

#include <string>

namespace BaseModelSupport {

class TKitBuilder : public Rtl::TInterfacedObject, public IKitBuilder {
    TN_CLASS(TKitBuilder, Rtl::TInterfacedObject, IKitBuilder)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TKitBuilder();
    ~TKitBuilder() override;

    bool GetBuilderInfoValid() override { return FBuilderInfoValid; }
    std::string GetDefaultExt() override { return ".tnkit"; }
    std::string GetDefaultFilename() override { return "*.tnkit"; }
    std::string GetDefaultFilter() override { return "Thermion Experiment Kit|*.tnkit"; }
    std::string GetFolderPath() override { return FFolderPath; }
    bool GetFolderPathValid() override { return true; }
    std::string GetFullFolderPath() override { return FKitRoot + "/" + FFolderPath; }
    Rtl::Intf<IEMExperimentKitList> GetKits() override { return FKits; }
    bool GetKitsValid() override { return FKits->GetCount() > 0; }
    std::string GetLocation() override { return FLocation; }
    bool GetLocationNeedOverwrite() override;
    bool GetLocationOverwrite() override { return FLocationOverwrite; }
    bool GetLocationValid() override { return !FLocation.empty(); }
    TOperationTextChangeEvent GetOnOperationTextChange() override { return FOnOperationTextChange; }
    std::string GetOperationText() override;
    bool GetReadyToSave() override;
    Rtl::Intf<IKitDeveloper> GetUser() override { return FUser; }
    void SetBuildPassword(const std::string& password) override;
    void SetFolderPath(const std::string& value) override;
    void SetLocation(const std::string& value) override;
    void SetLocationOverwrite(bool value) override;
    void SetOnOperationTextChange(const TOperationTextChangeEvent& handler) override;
    void LoadBuilderInfoFromStream(Rtl::TStream* stream) override;
    void SaveKitInfoToLocation() override;
    void SaveKitInfoToStream(Rtl::TStream* stream) override;

    // Whether the build password opened the developer's key.
    bool GetKeyOpen() const { return !FPrivateKey.empty(); }

private:
    void OperationTextChanged();
    void KitsChanged(IEMExperimentKitList*, IEMExperimentKit*, TListChangeAction) { OperationTextChanged(); }

    std::string FKitRoot;
    std::string FProtectedKey;
    std::string FPrivateKey;
    bool FBuilderInfoValid = false;
    std::string FBuildPasswordHash;
    bool FPasswordAccepted = false;
    std::string FFolderPath;
    Rtl::Intf<IEMExperimentKitList> FKits;
    std::string FLocation;
    bool FLocationOverwrite = false;
    TOperationTextChangeEvent FOnOperationTextChange;
    Rtl::Intf<IKitDeveloper> FUser;
};

} // namespace BaseModelSupport
