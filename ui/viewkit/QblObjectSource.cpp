// Object sources and table brokers without widgets.

#include "ui/viewkit/QblObjectSource.h"

#include "foundation/base/objects/QblTypInfo.h"
#include "foundation/framework/properties/intQblProperty.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace ViewKit {

// ---- TQblCursor

void TQblCursor::SetCurrentRow(int row) {
    // The row is stored without a range check; readers such as GetCursorObject test it against the
    // row count. The cursor's name travels as the data, so a listener can tell which cursor moved.
    if (row == FRow) return;
    FRow = row;
    FSource->SourceChanged(nullptr, sckCursorMoved, row, -1, Rtl::Variant(FName));
}

// ---- TQblObjectSource

TQblObjectSource::TQblObjectSource(Rtl::TComponent* owner) : Rtl::TComponent(owner) {}

TQblObjectSource::~TQblObjectSource() {
    std::vector<IQblSourceNotifiee*> notifiees;
    // The list is emptied first, so a notifiee that calls RemoveNotifiee from SourceFreed cannot
    // disturb this loop.
    notifiees.swap(FNotifiees);
    for (IQblSourceNotifiee* n : notifiees) n->SourceFreed(this);
}

void TQblObjectSource::SetActiveState(TActiveState state) {
    if (state == FActiveState) return;
    FActiveState = state;
    ActiveStateChanged();
}

void TQblObjectSource::SetActive(bool value) {
    if (value == Active()) return;
    if (value) {
        SetActiveState(asStarting);
        // Readiness is evaluated between asStarting and asRunning, so it is settled before the
        // state becomes running and before Refresh makes listeners read values.
        SetIsReady(EvaluateReady());
        SetActiveState(asRunning);
        Refresh();
    } else {
        SetActiveState(asStopping);
        SetActiveState(asInactive);
        Refresh();
    }
}

void TQblObjectSource::SetIsReady(bool value) {
    if (value == FReady) return;
    FReady = value;
    SourceChanged(nullptr, sckReadyChanged, -1, -1);
}

void TQblObjectSource::BeginUpdate() { ++FUpdateCount; }

void TQblObjectSource::EndUpdate() {
    // Calls nest: after two BeginUpdate calls only the second EndUpdate reports. A surplus
    // EndUpdate is ignored, so the count never goes below zero.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) DoOnEndUpdate();
}

void TQblObjectSource::DoOnEndUpdate() {
    if (FChangedWhileUpdating) {
        // Cleared before the notification, so changes made by a listener in a new update are
        // recorded afresh.
        FChangedWhileUpdating = false;
        SourceChanged(nullptr, sckContent, -1, -1);
    }
}

void TQblObjectSource::Refresh() { SourceChanged(nullptr, sckContent, -1, -1); }

void TQblObjectSource::SetPropertyNames(const std::vector<std::string>& names) {
    FPropertyNames = names;
    SourceChanged(nullptr, sckStructure, -1, -1);
}

int TQblObjectSource::IndexOfPropertyName(const std::string& name) const {
    // Names match without regard to case and the first match wins. An unknown name gives -1, which
    // GetValueByName and UpdateValue pass on to the handlers as the column.
    for (std::size_t i = 0; i < FPropertyNames.size(); ++i)
        if (Rtl::SameText(FPropertyNames[i], name)) return static_cast<int>(i);
    return -1;
}

Rtl::Variant TQblObjectSource::GetValues(int row, int column) {
    // Reading a column out of range gives an empty value, whereas UpdateValue raises EListError
    // for the same index.
    if (column < 0 || column >= PropertyCount()) return {};
    return GetValueByName(row, FPropertyNames[static_cast<std::size_t>(column)]);
}

bool TQblObjectSource::IsCalculated(const std::string& property) const {
    return std::any_of(CalculatedProperties.begin(), CalculatedProperties.end(),
                       [&](const std::string& c) { return Rtl::SameText(c, property); });
}

// Gets the raw value from the calculation handler or from DoGetValue, then has it translated for
// display. A row out of range gives an empty value without calling either. A calculated property
// without a handler enters the translation empty.
Rtl::Variant TQblObjectSource::GetValueByName(int row, const std::string& property) {
    if (row < 0 || row >= GetRowCount()) return {};
    Rtl::Variant value;
    if (IsCalculated(property))
        GetCalcValue(row, property, value);
    else
        value = DoGetValue(row, property);
    TranslateValue(row, IndexOfPropertyName(property), value, tdToDisplay);
    return value;
}

bool TQblObjectSource::ValidateUpdate(int row, const std::string& property, const Rtl::Variant& value) {
    // Without a handler every update is accepted.
    return !OnValidateUpdate || OnValidateUpdate(this, row, IndexOfPropertyName(property), value);
}

bool TQblObjectSource::GetCalcValue(int row, const std::string& property, Rtl::Variant& value) {
    return OnGetCalcValue && OnGetCalcValue(this, row, property, value);
}

bool TQblObjectSource::DoUpdateCalcValue(Rtl::TObject* sender, int row, const Rtl::Variant& value,
                                         const std::string& property) {
    return OnUpdateCalcValue && OnUpdateCalcValue(this, sender, row, value, property);
}

void TQblObjectSource::TranslateValue(int row, int propertyIndex, Rtl::Variant& value,
                                      TQblTranslateDirection direction) {
    if (OnTranslateValue) OnTranslateValue(this, row, propertyIndex, value, direction);
}

void TQblObjectSource::UpdateValue(Rtl::TObject* sender, int row, int column, const Rtl::Variant& value) {
    if (column < 0 || column >= PropertyCount())
        throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, column));
    UpdateValue(sender, row, FPropertyNames[static_cast<std::size_t>(column)], value);
}

// Translates the value to the source's form, validates it, then writes it between Modifying and
// the final notification. The property may be absent from the property names: the column is then
// -1, which listeners receive in place of an index.
void TQblObjectSource::UpdateValue(Rtl::TObject* sender, int row, const std::string& property, const Rtl::Variant& value) {
    if (row < 0 || row >= GetRowCount()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, row));
    const int column = IndexOfPropertyName(property);
    Rtl::Variant stored = value;
    TranslateValue(row, column, stored, tdToSource);
    // Validation sees the translated value. A refusal returns without an exception and before
    // Modifying, so listeners hear nothing.
    if (!ValidateUpdate(row, property, stored)) return;
    Modifying(sender, row, property);
    try {
        // The scope lasts only for the write and NotifyChange; it has ended when SourceChanged
        // goes out below.
        TCommandScope scope(this, sckValue, row, column);
        if (IsCalculated(property))
            DoUpdateCalcValue(sender, row, stored, property);
        else
            DoUpdateValue(row, property, stored);
        NotifyChange(sender, row, stored, property);
    } catch (...) {
        // Balances the Modifying call above when the write or NotifyChange throws. SourceChanged
        // stands outside the try, so a listener's exception does not cancel a write already done.
        CancelModifying(sender, row, property);
        throw;
    }
    SourceChanged(sender, sckValue, row, column);
}

int TQblObjectSource::AddRow() {
    int row;
    {
        // Two commands are opened because the insertion can be described in two ways: with no row
        // (-1), or with the index after the last row, which is 3 when there are three rows.
        TCommandScope scope(this, sckRowInserted, -1, -1);
        TCommandScope scope2(this, sckRowInserted, GetRowCount(), -1);
        row = DoAddRow();
        // The row is initialised before listeners hear of it, so they read its starting values. A
        // negative index means no row was added, and nothing is initialised or reported.
        if (row >= 0) InitRow(row, RowObject(row).get());
    }
    if (row >= 0) SourceChanged(nullptr, sckRowInserted, row, -1);
    return row;
}

int TQblObjectSource::InsertRow(int row) {
    int at;
    {
        TCommandScope scope(this, sckRowInserted, row, -1);
        // DoInsertRow decides the final position; initialisation and the notification use its
        // result, not the requested row.
        at = DoInsertRow(row);
        if (at >= 0) InitRow(at, RowObject(at).get());
    }
    if (at >= 0) SourceChanged(nullptr, sckRowInserted, at, -1);
    return at;
}

void TQblObjectSource::DeleteRow(int row) {
    {
        TCommandScope scope(this, sckRowDeleted, row, -1);
        DoDeleteRow(row);
    }
    // Sent once the row is gone, so the index names its former place and later rows have already
    // moved up.
    SourceChanged(nullptr, sckRowDeleted, row, -1);
}

void TQblObjectSource::MoveRow(int from, int to) {
    {
        // The target row is passed in the column's place.
        TCommandScope scope(this, sckRowMoved, from, to);
        DoMoveRow(from, to);
    }
    // Reported as a general content change without rows, so listeners read everything again.
    SourceChanged(nullptr, sckContent, -1, -1);
}

TQblCursor* TQblObjectSource::CursorByName(const std::string& name) {
    for (auto& c : FCursors)
        if (Rtl::SameText(c->Name(), name)) return c.get();
    // An unknown name creates the cursor, so the result is never null. The cursors are held by
    // pointer, so addresses handed out earlier stay valid when the list grows.
    FCursors.push_back(std::make_unique<TQblCursor>(this, name));
    return FCursors.back().get();
}

void TQblObjectSource::AddNotifiee(IQblSourceNotifiee* n) {
    // Null and repeated registrations are ignored, so a notifiee is told once per change and a
    // single RemoveNotifiee is enough.
    if (n && std::find(FNotifiees.begin(), FNotifiees.end(), n) == FNotifiees.end()) FNotifiees.push_back(n);
}

void TQblObjectSource::RemoveNotifiee(IQblSourceNotifiee* n) {
    FNotifiees.erase(std::remove(FNotifiees.begin(), FNotifiees.end(), n), FNotifiees.end());
}

void TQblObjectSource::SourceChanged(Rtl::TObject* sender, int kind, int row, int column, const Rtl::Variant& data) {
    // During an update only cursor moves go out at once. Other changes just set the flag, losing
    // their kind and row, and EndUpdate reports them together as one sckContent.
    if (FUpdateCount > 0 && kind != sckCursorMoved) {
        FChangedWhileUpdating = true;
        return;
    }
    // A listener may add or remove notifiees while it is called. The copy keeps the loop valid,
    // and the search in the live list skips those removed meanwhile, which may already be
    // destroyed.
    std::vector<IQblSourceNotifiee*> notifiees = FNotifiees;
    for (IQblSourceNotifiee* n : notifiees)
        if (std::find(FNotifiees.begin(), FNotifiees.end(), n) != FNotifiees.end())
            n->SourceChanged(this, kind, row, column, data);
    if (OnSourceChanged) OnSourceChanged(this, kind, row, column);
}

bool TQblObjectSource::IsActiveCommand(int kind, int row, int column) const {
    // All three values must match exactly: -1 is no wildcard and matches only a command opened
    // with -1.
    for (const TActiveCommand& c : FCommands)
        if (c.Kind == kind && c.Row == row && c.Column == column) return true;
    return false;
}

// ---- Meta data

Rtl::Intf<IQblMetaClassSource> TQblMetaDataSource::GetClasses(int index) {
    if (index < 0 || index >= GetClassCount()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    return FClasses[static_cast<std::size_t>(index)];
}

Rtl::Intf<IQblMetaClassSource> TQblMetaDataSource::FindClass(const std::string& name) {
    for (auto& c : FClasses)
        if (Rtl::SameText(c->GetName(), name)) return c;
    return nullptr;
}

TQblMDObjectSource::~TQblMDObjectSource() = default;

void TQblMDObjectSource::SetMetaData(TQblMetaDataSource* metaData) { FMetaData = metaData; }

Rtl::Intf<IQblMetaClassSource> TQblMDObjectSource::MetaClass() {
    return FMetaData ? FMetaData->FindClass(MetaClassName) : nullptr;
}

void TQblMDObjectSource::SetMetaClassName(const std::string& value) {
    if (value == MetaClassName) return;
    MetaClassName = value;
    DoMetaClassNameChange();
}

void TQblMDObjectSource::DoMetaClassNameChange() {
    Rtl::Intf<IQblMetaClassSource> cls = MetaClass();
    // The names are looked up in the meta data set at this moment, so SetMetaData has to come
    // before the class name. An unknown class or missing meta data leaves the source without
    // properties.
    SetPropertyNames(cls ? cls->GetPropertyNames() : std::vector<std::string>());
}

Rtl::Intf<Rtl::IInterface> TQblMDObjectSource::CreateObject() {
    Rtl::Intf<IQblMetaClassSource> cls = MetaClass();
    return cls ? cls->CreateObject() : nullptr;
}

// ---- Property access

namespace PropertyAccessor {

// A property object offered by the object itself comes first; published properties of the
// underlying object are the fallback. A null object, or one that is not property-aware, reads as
// empty.
Rtl::Variant Read(Rtl::IInterface* object, const std::string& property) {
    if (!object) return {};
    if (auto aware = Rtl::Supports<BaseRuntime::IQblPropertyAware>(object)) {
        if (auto prop = aware->GetPropByName(property)) return prop->GetAsVariant();
        if (Rtl::TObject* self = aware->GetSelf()) return BaseRuntime::QblTypInfo::GetSafePropValue(self, property, true);
    }
    return {};
}

void Write(Rtl::IInterface* object, const std::string& property, const Rtl::Variant& value) {
    // A null object is passed over silently, while an object that offers no way to the property
    // raises EConvertError at the end.
    if (!object) return;
    if (auto aware = Rtl::Supports<BaseRuntime::IQblPropertyAware>(object)) {
        if (auto prop = aware->GetPropByName(property)) {
            prop->SetAsVariant(value);
            return;
        }
        if (Rtl::TObject* self = aware->GetSelf()) {
            BaseRuntime::QblTypInfo::SetPropValue(self, property, value);
            return;
        }
    }
    throw Rtl::EConvertError("The object has no property " + property);
}

} // namespace PropertyAccessor

// Leaves the master's notifiee list, so that the master does not call a destroyed detail source.
TQblBasePAObjectSource::~TQblBasePAObjectSource() { SetMasterSource(nullptr); }

Rtl::Intf<Rtl::IInterface> TQblBasePAObjectSource::GetCursorObject(const std::string& cursorName) {
    int row = CursorByName(cursorName)->CurrentRow();
    if (row < 0 || row >= GetRowCount()) return nullptr;
    return GetWorkObject(row);
}

void TQblBasePAObjectSource::SetMasterSource(IQblMasterSource* master) {
    if (master == FMasterSource.get()) return;
    if (FMasterSource)
        if (TQblObjectSource* old = FMasterSource->GetMasterObjectSource()) old->RemoveNotifiee(this);
    FMasterSource = master;
    if (FMasterSource) {
        if (TQblObjectSource* now = FMasterSource->GetMasterObjectSource()) now->AddNotifiee(this);
        FollowMaster();
    }
}

void TQblBasePAObjectSource::SetMasterPropertyName(const std::string& value) {
    if (value == FMasterPropertyName) return;
    FMasterPropertyName = value;
    FollowMaster();
}

void TQblBasePAObjectSource::SetMasterCursorName(const std::string& value) {
    if (value == FMasterCursorName) return;
    FMasterCursorName = value;
    FollowMaster();
}

void TQblBasePAObjectSource::FollowMaster() {
    // Master, property and cursor can be set in any order; until all three are there, the data
    // object stays as it is.
    if (!FMasterSource || FMasterPropertyName.empty() || FMasterCursorName.empty()) return;
    Rtl::Intf<Rtl::IInterface> row = FMasterSource->GetCursorObject(FMasterCursorName);
    // Stays null when the master's cursor stands on no row, so the detail's data object is cleared
    // too.
    Rtl::Intf<Rtl::IInterface> detail;
    if (row) detail = PropertyAccessor::Read(row.get(), FMasterPropertyName).AsInterface();
    SetDataObject(detail);
}

void TQblBasePAObjectSource::SourceChanged(TQblObjectSource* sender, int kind, int row, int column,
                                           const Rtl::Variant& data) {
    if (!FMasterSource || sender != FMasterSource->GetMasterObjectSource()) return;
    if (kind == sckCursorMoved) {
        // The data of a cursor move is the cursor's name; moves of the master's other cursors are
        // ignored.
        if (Rtl::SameText(data.AsString(), FMasterCursorName)) FollowMaster();
    } else if (kind != sckValue && kind != sckReadyChanged) {
        FollowMaster();
    }
}

void TQblBasePAObjectSource::SourceFreed(TQblObjectSource* sender) {
    if (FMasterSource && sender == FMasterSource->GetMasterObjectSource()) {
        // The master is being destroyed and has already emptied its list, so there is no
        // RemoveNotifiee here.
        FMasterSource.Detach();
    }
}

void TQblBasePAObjectSource::SetDataObject(const Rtl::Intf<Rtl::IInterface>& value) {
    // Compared by reference: setting the same object again after changing its contents reports
    // nothing, and Refresh has to be called for that.
    if (value == FDataObject) return;
    FDataObject = value;
    Refresh();
}

Rtl::Variant TQblBasePAObjectSource::DoGetValue(int row, const std::string& property) {
    return PropertyAccessor::Read(GetWorkObject(row).get(), property);
}

void TQblBasePAObjectSource::DoUpdateValue(int row, const std::string& property, const Rtl::Variant& value) {
    PropertyAccessor::Write(GetWorkObject(row).get(), property, value);
}

// ---- TQblTableBroker

TQblTableBroker::~TQblTableBroker() {
    if (FSource) FSource->RemoveNotifiee(this);
}

void TQblTableBroker::SetObjectSource(TQblObjectSource* source) {
    if (source == FSource) return;
    if (FSource) FSource->RemoveNotifiee(this);
    FSource = source;
    if (FSource) FSource->AddNotifiee(this);
    // The column map is filled before DisplayTable, since cells find their property through it.
    RebuildColumnMap();
    DisplayTable();
}

void TQblTableBroker::SourceFreed(TQblObjectSource* sender) {
    if (sender != FSource) return;
    // Cleared before the table is displayed, so CellValue returns empty values for bound columns
    // instead of calling the dying source.
    FSource = nullptr;
    DisplayTable();
}

void TQblTableBroker::RebuildColumnMap() {
    UpdateColumnMap();
    DoRebuildColumnMap();
}

void TQblTableBroker::UpdateColumnMap() {
    FColumnNames.clear();
    FColumnProps.clear();
    for (const std::string& line : Columns) {
        // Text before the first '=' is the column name, the rest the property: "Client=Name" gives
        // "Client" and "Name". A line "Sum" without '=' gives an empty property, which marks a
        // calculated column. Both lists grow together, so one index serves both.
        auto eq = line.find('=');
        FColumnNames.push_back(eq == std::string::npos ? line : line.substr(0, eq));
        FColumnProps.push_back(eq == std::string::npos ? std::string() : line.substr(eq + 1));
    }
}

std::string TQblTableBroker::PropNameFromColIndex(int column) const {
    if (column < 0 || column >= ColumnCount()) return {};
    return FColumnProps[static_cast<std::size_t>(column)];
}

int TQblTableBroker::SourceColumn(int column) const {
    std::string prop = PropNameFromColIndex(column);
    // The result is -1 for a calculated column, a missing source and a property the source does
    // not list alike.
    return prop.empty() || !FSource ? -1 : FSource->IndexOfPropertyName(prop);
}

int TQblTableBroker::ColIndexFromPropName(const std::string& property) const {
    for (int i = 0; i < ColumnCount(); ++i)
        if (Rtl::SameText(FColumnProps[static_cast<std::size_t>(i)], property)) return i;
    return -1;
}

Rtl::Variant TQblTableBroker::CellValue(int row, int column) {
    Rtl::Variant value;
    bool handled = false;
    std::string prop = PropNameFromColIndex(column);
    // A column without a property has its value from GetCalculatedValue and needs no source; the
    // value stays empty if that call does not fill it.
    if (prop.empty()) {
        GetCalculatedValue(row, column, value, handled);
        return value;
    }
    return FSource ? FSource->GetValueByName(row, prop) : Rtl::Variant();
}

void TQblTableBroker::CheckIsReady(const std::string& caller) {
    // The missing source is tested first because the next test uses it. The caller's name opens
    // the message, as in "Print: the object source is not ready".
    if (!FSource) throw EQblTableBroker(caller + ": the table has no object source");
    if (!FSource->IsReady()) throw EQblTableBroker(caller + ": the object source is not ready");
}

void TQblTableBroker::SourceChanged(TQblObjectSource* sender, int kind, int row, int column, const Rtl::Variant& data) {
    HandleSourceChanges(sender, kind, row, column, data);
}

void TQblTableBroker::HandleSourceChanges(TQblObjectSource* sender, int kind, int row, int column,
                                          const Rtl::Variant& data) {
    switch (kind) {
    // The source and the table number their columns independently, so the index is converted
    // through the property name.
    case sckValue: {
        // The source's column to the table's.
        std::string prop = column >= 0 && FSource && column < FSource->PropertyCount()
                               ? FSource->PropertyNames()[static_cast<std::size_t>(column)]
                               : std::string();
        int c = ColIndexFromPropName(prop);
        if (c >= 0)
            DisplayCell(row, c);
        else
            DisplayRow(row);
        break;
    }
    case sckRow: DisplayRow(row); break;
    case sckCursorMoved:
    case sckReadyChanged: break;
    case sckStructure:
        // The map is built anew before the display, which relies on it.
        RebuildColumnMap();
        DisplayTable();
        break;
    // Insertions, deletions and general content changes shift or replace rows, so the whole table
    // is displayed again.
    default: DisplayTable(); break;
    }
}

} // namespace ViewKit
