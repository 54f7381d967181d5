#pragma once
// The conversion of a carousel experiment into a plate experiment (alias "VKT_TN_CONVERT"): the plate side of
// the carousel family's conversion base (target class, version text, model extension, the carousel's block type
// and the automatic measuring mode), a navigator tool on carousel experiment nodes, and the converter the
// conversion manager uses for "TNExperiment" to "VKTExperiment".

#include "instrument/carousel/impTNConversion.h"
#include "model/intObjectConversionManager.h"
#include "ui/shell/intZDApplication.h"
#include "ui/shell/intZDNavigator.h"

#include <string>

namespace FamilyConversion {

class TVKTTNconversionService : public TNModel::TTNConversionService,
                                public BaseViews::IZDNavTool,
                                public BaseViews::IZDNavToolList,
                                public BaseViews::IZDNavToolService {
    TN_CLASS(TVKTTNconversionService, TNModel::TTNConversionService, BaseViews::IZDNavTool, BaseViews::IZDNavToolList,
             BaseViews::IZDNavToolService)
    TN_FORWARD_IINTERFACE(TNModel::TTNConversionService)
public:
    // The base's hooks.
    std::string GetTargetClassName() override { return "VKTExperiment"; }
    // The application's name and version; without an application object the program's name and build version.
    std::string GetTargetSWVersion() override;
    Rtl::Intf<BaseStore::IExpModelExtension> GetTargetModelExtension() override;
    // The base's, then a plate format measures in the automatic mode.
    void FixupDetectionFormat(BaseModel::IEMExperiment* experiment) override;
    // The plate program list takes the carousel's block type "TNS4" (8 x 4), made once per model.
    void PrepareTarget(BaseModel::IEMExperiment* experiment) override;
    // The base's, then the application object when there is one.
    void NeedServices() override;

    // IZDNavTool
    std::string GetCaption() override { return "Create TN7 from TN4"; }
    // Converts the node's carousel experiment and has the application open the new one; refused with
    // EEMException without an application object.
    void Execute(BaseViews::IEMTreeNode* node) override;
    bool ShowsDialog() override { return TTNConversionService::ShowsDialog(); }
    bool AppliesTo(BaseViews::IEMTreeNode* node) override;
    bool GetEnabled() override;
    // IZDNavToolList: no entries; the tool is its own item.
    std::int32_t GetCount() override { return 0; }
    Rtl::Intf<BaseViews::IZDNavTool> GetItem(std::int32_t) override;
    // IZDNavToolService
    Rtl::Intf<BaseViews::IZDNavToolList> GetTools() override;

    Rtl::Intf<BaseViews::IEMApplication> Application() { return FApplication; }

protected:
    void DoLoaded() override;
    void DoUnloading() override;

private:
    Rtl::Intf<BaseViews::IEMApplication> FApplication;
};

class TVKTTNObjectConveter : public BaseModel::TObjectConverter {
    TN_CLASS(TVKTTNObjectConveter, BaseModel::TObjectConverter)
public:
    // A carousel experiment through the loaded conversion service; anything else EEMException 1226.
    void Convert(Rtl::IInterface* source, const std::string& targetClassId, Rtl::Intf<Rtl::IInterface>& target) override;
};

} // namespace FamilyConversion
