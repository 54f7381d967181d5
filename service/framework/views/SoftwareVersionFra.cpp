/*
 * Lists the loaded packages with two version values for each and marks the rows where these
 * differ, below the version and description of the database. The constructor lays out empty
 * controls; DoActivate fills them from the package loader and starts afresh on each call, so the
 * page shows the loader's state at that moment. The class registers itself when the program's
 * static objects are built, so it can be created without a direct reference from other code.
 */
#include "service/framework/views/SoftwareVersionFra.h"

#include "service/framework/base/PackageLoader.h"

#include "platform/core/Format.h"
#include "platform/ui/uikit/Controls.h"

#include <filesystem>

namespace AppFrameBaseViews {

using namespace CUIControls;

TFraSoftwareVersion* FraSoftwareVersion = nullptr;

namespace {
const Rtl::TClassRegistrar Registrar(TFraSoftwareVersion::StaticClass());
struct TComponentRegistration {
    TComponentRegistration() { UiKit::RegisterComponentClass(UiKit::ComponentClass<TFraSoftwareVersion>()); }
    // Undone when the static objects are destroyed, so the registration does not outlast the code
    // it points to.
    ~TComponentRegistration() { UiKit::UnregisterComponentClass(UiKit::ComponentClass<TFraSoftwareVersion>()); }
} ComponentRegistration;
} // namespace

TFraSoftwareVersion::TFraSoftwareVersion(Rtl::TComponent* owner) : TFraCUIBase(owner) {
    grpDB = Rtl::New<TTntCUIGroupBox>(this);
    grpDB->SetName("grpDB");
    grpDB->SetParent(pnlBack);
    grpDB->SetCaption("DB ");
    grpDB->SetBounds(8, 8, 859, 70);
    lblDBVersion = Rtl::New<TTntCUILabel>(this);
    lblDBVersion->SetName("lblDBVersion");
    lblDBVersion->SetParent(grpDB);
    lblDBVersion->SetBounds(10, 20, 300, 20);
    lblDBDescription = Rtl::New<TTntCUILabel>(this);
    lblDBDescription->SetName("lblDBDescription");
    lblDBDescription->SetParent(grpDB);
    lblDBDescription->SetBounds(10, 42, 800, 20);
    GrdSoftwareVersion = Rtl::New<TTntCUIStringGrid>(this);
    GrdSoftwareVersion->SetName("GrdSoftwareVersion");
    GrdSoftwareVersion->SetParent(pnlBack);
    GrdSoftwareVersion->SetBounds(8, 86, 880, 400);
    GrdSoftwareVersion->SetColCount(4);
    GrdSoftwareVersion->SetFixedCols(0);
    GrdSoftwareVersion->SetDefaultRowHeight(24);
    // The widths add up to 859, which leaves 21 of the grid's 880 pixels.
    const int widths[] = {336, 114, 110, 299};
    for (int c = 0; c < 4; ++c) GrdSoftwareVersion->SetColWidths(c, widths[c]);
}

// Replaces the base behaviour and just keeps the flag; neither hook runs from here, so the grid is
// filled when DoActivate is called itself.
void TFraSoftwareVersion::SetActive(bool value) { FActive = value; }

void TFraSoftwareVersion::DoActivate() {
    TFraCUIBase::DoActivate();
    if (!FLoader) FLoader = AppFrameBase::TPackageLoader::GetInstance();
    const AppFrameBase::TPackageList& packages = FLoader->Packages();
    TTntCUIStringGrid* grid = GrdSoftwareVersion;
    // One extra row, because row 0 is left free and the packages start at row 1.
    grid->SetRowCount(static_cast<int>(packages.size()) + 1);
    lblDBVersion->SetCaption(FLoader->DatabaseVersion);
    lblDBDescription->SetCaption(FLoader->DatabaseDescription);
    // Marks from an earlier activation would otherwise stay on rows that now match or hold another
    // package.
    grid->CellColors()->Clear();
    int row = 1;
    for (const AppFrameBase::TPackageItem* item : packages) {
        grid->SetCells(0, row, std::filesystem::path(item->PackageName).filename().string());
        grid->SetCells(1, row, item->Version);
        grid->SetCells(2, row, item->FileVersion);
        if (item->Version != item->FileVersion) {
            TCellColor* color = grid->CellColors()->Add();
            // The name holds row and column: a mismatch in the third package gives "3;1", its
            // Version cell.
            color->SetName(Core::Format("%d;%d", {row, 1}));
            color->SetColor(MismatchColor);
        }
        ++row;
    }
    if (UiKit::TForm* main = UiKit::TScreen::Instance().MainForm(); main && main->Height() == 1024)
        grid->SetColWidths(3, WideLastColumn);
}

} // namespace AppFrameBaseViews
