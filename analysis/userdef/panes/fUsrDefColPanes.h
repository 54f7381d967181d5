#pragma once
// The two modal dialogs of the user-defined analysis pane: one adds a column of a registered type under a header
// caption the user types, the other deletes the columns the user ticks. Both keep the analysis they work on and
// the analysis service (for the registry of column types), and change the analysis only when the user confirms.

#include "analysis/userdef/intUsrDefAnalysis.h"
#include "app/basepanes/fBaseModalDlg.h"
#include "platform/ui/uikit/TreeList.h"

#include <string>
#include <vector>

namespace UiKit {
class TEdit;
class TLabel;
class TPanel;
} // namespace UiKit

namespace ViewKit {
class TCUIComboBox;
}

namespace UserDefPanes {

class TUsrDefBaseColPane : public BasePanes::TBaseModalDlg {
    TN_CLASS(TUsrDefBaseColPane, BasePanes::TBaseModalDlg)
public:
    explicit TUsrDefBaseColPane(Rtl::TComponent* owner = nullptr);

    // Makes a dialog of that class owned by the main window, hands it the analysis, initialises it and shows it
    // modally; the dialog goes afterwards. The modal result.
    template <class D>
    static int Execute(UserDefModel::IUserDefinedAnalysis* analysis) {
        Rtl::TOwned<D> dialog(Rtl::New<D>(MainWindow()));
        dialog->SetAnalysis(analysis);
        dialog->Initialize();
        return dialog->ShowModal();
    }

    Rtl::Intf<UserDefModel::IUserDefinedAnalysis> GetAnalysis() const { return FAnalysis; }
    void SetAnalysis(UserDefModel::IUserDefinedAnalysis* analysis) { FAnalysis = analysis; }
    virtual void Initialize() {}
    // Looked up once by its interface, then kept.
    Rtl::Intf<UserDefModel::IUserDefinedAnalysisService> GetAnalysisService();

    UiKit::TPanel* pnlClient = nullptr;

private:
    static Rtl::TComponent* MainWindow();
    Rtl::Intf<UserDefModel::IUserDefinedAnalysis> FAnalysis;
    Rtl::Intf<UserDefModel::IUserDefinedAnalysisService> FService;
};

class TUsrDefAddColPane : public TUsrDefBaseColPane {
    TN_CLASS(TUsrDefAddColPane, TUsrDefBaseColPane)
public:
    static constexpr const char* InvalidNameText = "Column name is not valid.";
    static constexpr const char* NoTypeText = "A type needs to be selected.";

    explicit TUsrDefAddColPane(Rtl::TComponent* owner = nullptr);
    void Initialize() override;
    bool CanClickOK(std::string& reason) override;
    bool DoApplyChanges() override;

    UiKit::TLabel* lblName = nullptr;
    UiKit::TEdit* editName = nullptr;
    UiKit::TLabel* lblType = nullptr;
    ViewKit::TCUIComboBox* cbType = nullptr;
};

class TUsrDefDelColPane : public TUsrDefBaseColPane, private UiKit::ITreeListData {
    TN_CLASS(TUsrDefDelColPane, TUsrDefBaseColPane)
public:
    explicit TUsrDefDelColPane(Rtl::TComponent* owner = nullptr);
    void Initialize() override;
    bool DoApplyChanges() override;

    // The grid's columns: the tick, the header caption and the column type.
    enum { tlcDelete, tlcName, tlcTypeDesc };
    UiKit::TTreeList* tlColumns = nullptr;

private:
    struct TRow {
        bool Delete = false;
        std::string Name, Type;
    };
    int RowCount() override { return static_cast<int>(FRows.size()); }
    std::string CellText(int row, int column) override;
    bool SetCellText(int row, int column, const std::string& text) override;
    std::vector<TRow> FRows;
};

} // namespace UserDefPanes
