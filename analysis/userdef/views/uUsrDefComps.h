#pragma once
// The user-defined analysis's editable grid: an object source that serves each user-defined column as a value of
// the sample row (read and written through the samples, in the channel of the analysis's ratio numerator), and a
// sample table broker that keeps one grid column per user-defined column and follows the analysis's column
// changes. A user column's grid column is keyed and captioned by the column's name, under which its values are
// kept, so a rename moves column and values together.

#include "analysis/userdef/intUsrDefAnalysis.h"
#include "ui/shell/samples/uEMTableBroker.h"

#include <string>
#include <vector>

namespace UserDefViews {

class TUserDefinedObjSource : public BaseViews::TSelectedEMListObjectSource {
    TN_CLASS(TUserDefinedObjSource, BaseViews::TSelectedEMListObjectSource)
public:
    using BaseViews::TSelectedEMListObjectSource::TSelectedEMListObjectSource;
    Rtl::Intf<UserDefModel::IUserDefinedAnalysis> GetAnalysis() const { return FAnalysis; }
    void SetAnalysis(UserDefModel::IUserDefinedAnalysis* analysis);
    // The user columns' names become the source's calculated properties.
    void SyncColumns();

    bool GetCalcValue(int row, const std::string& property, Rtl::Variant& value) override;

protected:
    bool DoUpdateCalcValue(Rtl::TObject* sender, int row, const Rtl::Variant& value, const std::string& property) override;

private:
    std::int32_t Channel();
    Rtl::Intf<UserDefModel::IUserDefinedAnalysis> FAnalysis;
};

class TUsrDefTblBroker : public BaseViews::TDxSampleAwareTblBroker {
    TN_CLASS(TUsrDefTblBroker, BaseViews::TDxSampleAwareTblBroker)
public:
    using BaseViews::TDxSampleAwareTblBroker::TDxSampleAwareTblBroker;
    void BeforeDestruction() override;

    Rtl::Intf<UserDefModel::IUserDefinedAnalysis> GetAnalysis() const { return FAnalysis; }
    void SetAnalysis(UserDefModel::IUserDefinedAnalysis* analysis);
    // The fixed columns of the form (the map's first lines, not the user columns').
    int GetReadOnlyColumnCount();
    // A plain text grid column for the user column: its map entry is the column's name.
    void addGUIcolumn(UserDefModel::IUserDefinedColumn* column);
    // Every user column's grid column goes; the fixed columns stay.
    void ClearTable();
    void handleAnalysisMods(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                            BaseStore::TModificationType type);

protected:
    void DoRebuildColumnMap() override;

private:
    std::vector<std::string> UserColumnNames();
    bool IsUserEntry(const std::string& line) const;
    void Watch(bool on);
    Rtl::Intf<UserDefModel::IUserDefinedAnalysis> FAnalysis;
    // The map entries this broker made, by the name they hold, in grid order.
    std::vector<std::string> FUserEntries;
};

} // namespace UserDefViews
