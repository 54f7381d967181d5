#pragma once
// The navigator's import and export tools (class alias "KORAL_ImpExpNavTool"): a service on the import/export
// registry that offers an import command (the registered file importers in an open dialog that starts in the
// user's import directory), an export command (the main window's GUI service exports the selected object) and
// one command per object migrator of the registry.
//
// The navigator asks a tool `AppliesTo` (whether the command can run for the selected node) and `GetEnabled`
// (whether the command is offered at all); the tools answer them with `IsEnabled` and `IsVisible`.

#include "foundation/framework/impexp/impImpExpRegistry.h"
#include "foundation/framework/impexp/intImpExp.h"
#include "persistence/intZDUserProperty.h"
#include "persistence/uZDSystem.h"
#include "platform/rtl/Classes.h"
#include "ui/shell/intZDApplication.h"
#include "ui/shell/intZDGUIService.h"
#include "ui/shell/intZDNavigator.h"
#include "ui/shell/uZDDialogs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Rtl {
class TStrings;
}

namespace BaseAppViews {

// The import dialog: the shell's open dialog that keeps every file the user chose.
class TZDImportOpenDialog : public BaseViews::TZDOpenDialog {
    TN_CLASS(TZDImportOpenDialog, BaseViews::TZDOpenDialog)
public:
    using BaseViews::TZDOpenDialog::TZDOpenDialog;
    // The chosen files, the first one also in FileName.
    std::vector<std::string> Files;
    // Ends the open dialog confirmed with these files chosen (code that drives the dialog: tests, automation).
    void AcceptFiles(const std::vector<std::string>& files, int filterIndex);

protected:
    void TakeValues(QDialog* dialog) override;
};

// A navigator tool of the import/export registry.
class TNavTool : public Rtl::TInterfacedObject, public BaseViews::IZDNavTool {
    TN_CLASS(TNavTool, Rtl::TInterfacedObject, BaseViews::IZDNavTool)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TNavTool(BaseRuntime::IImpExpRegistry* registry = nullptr) : FRegistry(registry) {}
    Rtl::Intf<BaseRuntime::IImpExpRegistry> GetRegistry() { return FRegistry; }
    // Whether the command can be run for the node; whether it is offered at all.
    virtual bool IsEnabled(BaseViews::IEMTreeNode* node) = 0;
    virtual bool IsVisible(BaseViews::IEMTreeNode* node) = 0;
    bool ShowsDialog() override { return true; }
    bool AppliesTo(BaseViews::IEMTreeNode* node) override { return IsEnabled(node); }
    bool GetEnabled() override { return IsVisible(nullptr); }

protected:
    Rtl::Intf<BaseRuntime::IImpExpRegistry> FRegistry;
};

class TImportTool : public TNavTool {
    TN_CLASS(TImportTool, TNavTool)
public:
    explicit TImportTool(BaseRuntime::IImpExpRegistry* registry = nullptr);
    ~TImportTool() override;

    std::string GetCaption() override { return "Import"; }
    void Execute(BaseViews::IEMTreeNode* node) override;
    bool IsEnabled(BaseViews::IEMTreeNode* node) override;
    bool IsVisible(BaseViews::IEMTreeNode* node) override { return IsEnabled(node); }

    // The open dialog's filter of the registry's importer lines ("name=ext1,ext2"): one pair per importer but
    // those whose name holds "SAM"; filterIndex gets the 1-based index of the default importer's pair.
    static std::string MakeImportFilter(const Rtl::TStrings* importers, std::int32_t defaultIndex,
                                        std::int32_t& filterIndex);
    // The extension list "ext1,ext2" as the file dialog's pattern "*.ext1 *.ext2" (empty without extensions).
    static std::string MakeExtensionPattern(const std::string& extensions);

    TZDImportOpenDialog* Dialog() { return FDialog; }
    std::string ImportDirectory() const { return FImportDirectory; }
    Rtl::Intf<BaseStore::IZDUserProperty> UserPreferences() { return FUserPreferences; }
    Rtl::Intf<BaseViews::IEMApplication> FindApplication();

    // Publisher articles of "QAAS" and changes of the held preferences.
    void HandleQAASArticles(BaseRuntime::IPubArticle* article);
    void HandlePreferencesModified(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                                   BaseStore::TModificationType type);

private:
    void DropPreferences();
    bool SameLoginContext(BaseRuntime::IQALoginContext* context);

    Rtl::Intf<BaseViews::IEMApplication> FApplication;
    TZDImportOpenDialog* FDialog = nullptr;
    std::string FImportDirectory;
    Rtl::Intf<BaseStore::IZDUserProperty> FUserPreferences;
    bool FSubscribed = false;
};

class TExportTool : public TNavTool {
    TN_CLASS(TExportTool, TNavTool)
public:
    using TNavTool::TNavTool;
    std::string GetCaption() override { return "Export"; }
    void Execute(BaseViews::IEMTreeNode* node) override;
    // EEMException 1245 when there is no GUI service to ask.
    bool IsEnabled(BaseViews::IEMTreeNode* node) override;
    bool IsVisible(BaseViews::IEMTreeNode* node) override;
    Rtl::Intf<BaseViews::IZD_GUIService> GUIService() { return FGUIService; }

private:
    Rtl::Intf<BaseViews::IZD_GUIService> FGUIService;
};

class TMigratorTool : public Rtl::TInterfacedObject, public BaseViews::IZDNavTool {
    TN_CLASS(TMigratorTool, Rtl::TInterfacedObject, BaseViews::IZDNavTool)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TMigratorTool(BaseRuntime::IObjectMigrator* migrator = nullptr) : FMigrator(migrator) {}
    std::string GetCaption() override { return FMigrator ? FMigrator->GetDisplayName() : std::string(); }
    void Execute(BaseViews::IEMTreeNode*) override {
        if (FMigrator) FMigrator->ShowModal();
    }
    bool ShowsDialog() override { return true; }
    bool IsEnabled(BaseViews::IEMTreeNode*) { return true; }
    bool IsVisible(BaseViews::IEMTreeNode*) { return true; }
    bool AppliesTo(BaseViews::IEMTreeNode* node) override { return IsEnabled(node); }
    bool GetEnabled() override { return IsVisible(nullptr); }
    Rtl::Intf<BaseRuntime::IObjectMigrator> GetMigrator() { return FMigrator; }

private:
    Rtl::Intf<BaseRuntime::IObjectMigrator> FMigrator;
};

class TZDImpExpNavTool : public BaseRuntime::TImpExpAwareService,
                         public BaseViews::IZDNavToolList,
                         public BaseViews::IZDNavToolService {
    TN_CLASS(TZDImpExpNavTool, BaseRuntime::TImpExpAwareService, BaseViews::IZDNavToolList,
             BaseViews::IZDNavToolService)
    TN_FORWARD_ISERVICE(BaseRuntime::TImpExpAwareService)
public:
    TZDImpExpNavTool() = default;
    // IZDNavToolList
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FTools.size()); }
    Rtl::Intf<BaseViews::IZDNavTool> GetItem(std::int32_t index) override;
    // IZDNavToolService
    Rtl::Intf<BaseViews::IZDNavToolList> GetTools() override;

    // "ART_SVC_ANNOUNCEMENT" of "ServiceManager": the held registry going or coming back.
    void HandleServiceAnnouncements(BaseRuntime::IPubArticle* article);
    // Import, export, then a tool per migrator; only while the list is empty and a registry is held.
    void MakeTools();
    void ClearTools();

protected:
    void DoAllServicesLoaded() override;
    void DoUnloading() override;

private:
    std::vector<Rtl::Intf<BaseViews::IZDNavTool>> FTools;
    bool FSubscribed = false;
};

} // namespace BaseAppViews
