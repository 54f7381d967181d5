// The user-defined analysis's grid: its object source and table broker.

#include "analysis/userdef/views/uUsrDefComps.h"

#include "platform/ui/uikit/TreeList.h"

#include <algorithm>

namespace UserDefViews {

using UserDefModel::IUserDefinedAnalysis;
using UserDefModel::IUserDefinedColumn;
using UserDefModel::IUserDefinedColumns;
using UserDefModel::IUserDefinedSample;
using Rtl::Intf;

namespace {
const Rtl::TClassRegistrar RegisterComps[] = {
    Rtl::TClassRegistrar(TUserDefinedObjSource::StaticClass()),
    Rtl::TClassRegistrar(TUsrDefTblBroker::StaticClass()),
};

// Names come in the analysis's column order. A null analysis or a null column list gives an empty
// vector, so callers need no check of their own.
std::vector<std::string> NamesOf(IUserDefinedAnalysis* analysis) {
    std::vector<std::string> names;
    Intf<IUserDefinedColumns> columns = analysis ? analysis->GetColumns() : nullptr;
    for (std::int32_t i = 0; columns && i < columns->GetCount(); ++i) names.push_back(columns->GetItems(i)->GetName());
    return names;
}
} // namespace

// ---- TUserDefinedObjSource

void TUserDefinedObjSource::SetAnalysis(IUserDefinedAnalysis* analysis) {
    // Setting the same analysis again does not refresh the names; later column changes arrive
    // through the broker, which calls SyncColumns on each rebuild with a grid.
    if (analysis == FAnalysis.get()) return;
    FAnalysis = Intf<IUserDefinedAnalysis>(analysis);
    SyncColumns();
}

void TUserDefinedObjSource::SyncColumns() { CalculatedProperties = NamesOf(FAnalysis.get()); }

// Asked afresh for every read and write, so cells follow a change of the ratio's numerator.
// Without an analysis or a ratio it falls back to channel 0.
std::int32_t TUserDefinedObjSource::Channel() {
    Intf<BaseModel::IChannelRatio> ratio = FAnalysis ? FAnalysis->GetChannelRatio() : nullptr;
    return ratio ? ratio->GetNumeratorIndex() : 0;
}

// The property is the user column's name and goes to the sample unchecked. Rows without an object,
// or whose object is no user-defined sample, are left to the base class.
bool TUserDefinedObjSource::GetCalcValue(int row, const std::string& property, Rtl::Variant& value) {
    Intf<Rtl::IInterface> object = GetWorkObject(row);
    if (Intf<IUserDefinedSample> sample = object ? Rtl::Supports<IUserDefinedSample>(object) : nullptr) {
        value = Rtl::Variant(sample->GetData(property, Channel()));
        return true;
    }
    return BaseViews::TSelectedEMListObjectSource::GetCalcValue(row, property, value);
}

// The counterpart of GetCalcValue, using the same row lookup, name and channel, so a value typed
// in is the one read back. Whatever the variant holds is stored as text.
bool TUserDefinedObjSource::DoUpdateCalcValue(Rtl::TObject* sender, int row, const Rtl::Variant& value,
                                              const std::string& property) {
    Intf<Rtl::IInterface> object = GetWorkObject(row);
    if (Intf<IUserDefinedSample> sample = object ? Rtl::Supports<IUserDefinedSample>(object) : nullptr) {
        // An emptied cell removes the stored value.
        sample->SetData(property, Channel(), Rtl::VarToStr(value));
        return true;
    }
    return BaseViews::TSelectedEMListObjectSource::DoUpdateCalcValue(sender, row, value, property);
}

// ---- TUsrDefTblBroker

void TUsrDefTblBroker::BeforeDestruction() {
    BaseViews::TDxSampleAwareTblBroker::BeforeDestruction();
    // Removes the handler bound to this broker; an analysis that outlives it would otherwise call
    // into a destroyed object.
    SetAnalysis(nullptr);
}

void TUsrDefTblBroker::Watch(bool on) {
    Intf<BaseStore::IEMRoot> root = FAnalysis ? Rtl::Supports<BaseStore::IEMRoot>(FAnalysis) : nullptr;
    if (!root) return;
    // The handler is bound anew on each call, so removal depends on two bindings of the same
    // method and object comparing equal.
    const auto handler = BaseStore::TModificationEvent::Bind<&TUsrDefTblBroker::handleAnalysisMods>(this);
    if (on) root->AddModifiedHandler(handler);
    else root->RemoveModifiedHandler(handler);
}

void TUsrDefTblBroker::SetAnalysis(IUserDefinedAnalysis* analysis) {
    if (analysis == FAnalysis.get()) return;
    // Must come before the assignment, since Watch works on the current FAnalysis: first the old
    // analysis is left, then the new one joined.
    Watch(false);
    FAnalysis = Intf<IUserDefinedAnalysis>(analysis);
    Watch(true);
}

std::vector<std::string> TUsrDefTblBroker::UserColumnNames() { return NamesOf(FAnalysis.get()); }

bool TUsrDefTblBroker::IsUserEntry(const std::string& line) const {
    return std::find(FUserEntries.begin(), FUserEntries.end(), line) != FUserEntries.end();
}

// Counts the map lines this broker did not add. With the two fixed lines and "Lot=Lot" in Columns,
// and "Lot=Lot" in FUserEntries, the result is 2.
int TUsrDefTblBroker::GetReadOnlyColumnCount() {
    if (!TreeList()) return 0;
    return static_cast<int>(std::count_if(Columns.begin(), Columns.end(),
                                          [this](const std::string& line) { return !IsUserEntry(line); }));
}

void TUsrDefTblBroker::addGUIcolumn(IUserDefinedColumn* column) {
    if (!column) return;
    const std::string name = column->GetName();
    // The name stands on both sides because it is both the grid column's key and the property
    // passed to the sample. The same line goes into both lists, as IsUserEntry compares whole
    // lines; the rebuild is left to the caller.
    const std::string line = name + "=" + name;
    FUserEntries.push_back(line);
    Columns.push_back(line);
}

void TUsrDefTblBroker::ClearTable() {
    if (!TreeList()) return;
    // FUserEntries has to be cleared after this step, because IsUserEntry looks the lines up
    // there.
    Columns.erase(std::remove_if(Columns.begin(), Columns.end(), [this](const std::string& l) { return IsUserEntry(l); }),
                  Columns.end());
    FUserEntries.clear();
    // The grid loses the columns without the map taking the analysis's columns again.
    UpdateColumnMap();
    BaseViews::TDxSampleAwareTblBroker::DoRebuildColumnMap();
    Refresh();
}

void TUsrDefTblBroker::DoRebuildColumnMap() {
    if (TreeList()) {
        // Matched by position: the k-th user entry belongs to the k-th user column.
        Intf<IUserDefinedColumns> columns = FAnalysis ? FAnalysis->GetColumns() : nullptr;
        // Only adds what is lacking: with one entry and three columns, k runs over 1 and 2.
        // Entries of deleted columns are taken out in handleAnalysisMods.
        for (std::size_t k = FUserEntries.size(); columns && k < static_cast<std::size_t>(columns->GetCount()); ++k)
            addGUIcolumn(columns->GetItems(static_cast<std::int32_t>(k)).get());
        UpdateColumnMap();
        // The source learns the new names before the base class rebuilds the grid columns that
        // will ask for them.
        if (auto* source = dynamic_cast<TUserDefinedObjSource*>(ObjectSource())) source->SyncColumns();
    }
    BaseViews::TDxSampleAwareTblBroker::DoRebuildColumnMap();
    // The fixed columns are read-only, the user columns editable text.
    if (UiKit::TTreeList* grid = TreeList())
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            UiKit::TTreeListColumn& column = grid->Column(i);
            // Puts the map line together again from its two halves: "Lot=Lot" is found among the
            // user entries and becomes editable, "dlcSampleName=Name" is not. Grid columns beyond
            // the map count as fixed.
            const bool user = i < ColumnCount() && IsUserEntry(ColumnName(i) + "=" + PropNameFromColIndex(i));
            column.ReadOnly = !user;
            if (user) column.Editor = UiKit::ekText;
        }
}

void TUsrDefTblBroker::handleAnalysisMods(Rtl::TObject*, BaseStore::IEMRoot* changed, const std::string& propertyName,
                                          BaseStore::TModificationType type) {
    if (!TreeList() || !FAnalysis) return;
    const std::vector<std::string> names = UserColumnNames();
    Intf<IUserDefinedColumns> columns = FAnalysis->GetColumns();
    if (propertyName == "Columns" && type == BaseStore::mtInsert) {
        // Goes through all columns instead of relying on the changed object; those already mapped
        // are skipped, so a repeated event adds nothing twice.
        for (std::int32_t i = 0; i < columns->GetCount(); ++i) {
            Intf<IUserDefinedColumn> column = columns->GetItems(i);
            if (!IsUserEntry(column->GetName() + "=" + column->GetName())) addGUIcolumn(column.get());
        }
        RebuildColumnMap();
    } else if (propertyName == "Columns" && type == BaseStore::mtDeleted) {
        // Runs backwards so that erasing entry k does not move the ones still to be visited. With
        // entries 1, 2, 3 and remaining columns 1 and 3, only k = 1 is erased.
        for (std::size_t k = FUserEntries.size(); k-- > 0;) {
            const std::string line = FUserEntries[k];
            const std::string name = line.substr(0, line.find('='));
            if (std::find(names.begin(), names.end(), name) != names.end()) continue;
            Columns.erase(std::remove(Columns.begin(), Columns.end(), line), Columns.end());
            FUserEntries.erase(FUserEntries.begin() + static_cast<std::ptrdiff_t>(k));
        }
        RebuildColumnMap();
    } else if (propertyName == "name" && changed) {
        Intf<IUserDefinedColumn> column = Rtl::Supports<IUserDefinedColumn>(Intf<BaseStore::IEMRoot>(changed));
        // Other objects can report a "name" change too; anything that is not one of this
        // analysis's columns gives -1 and is ignored.
        const std::int32_t index = column ? columns->IndexOfColumn(column.get()) : -1;
        if (index < 0 || static_cast<std::size_t>(index) >= FUserEntries.size()) return;
        // The values moved with the name: the entry holds the new name, and so does the caption.
        const std::string old = FUserEntries[static_cast<std::size_t>(index)];
        const std::string line = column->GetName() + "=" + column->GetName();
        // Replacing the line where it stands keeps the column's place in the grid, and keeps entry
        // k matched to column k.
        std::replace(Columns.begin(), Columns.end(), old, line);
        FUserEntries[static_cast<std::size_t>(index)] = line;
        RebuildColumnMap();
    }
}

} // namespace UserDefViews
