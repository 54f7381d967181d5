#pragma once
// Object sources: rows of named properties that grids, reports and charts show, with the changes they announce
// to the parts that show them; meta data that says which classes of row objects exist and what they hold; and
// the sources that read rows from objects through a property accessor. No widgets here.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Variant.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ViewKit {

// Kinds of change a source announces.
enum TSourceChangeKind : int {
    sckContent = 0,
    sckStructure = 1,
    sckRowInserted = 2,
    sckRowMoved = 3,
    sckRowDeleted = 4,
    sckAllRowsDeleted = 5,
    sckValue = 6,
    sckCursorMoved = 7,
    sckRowCount = 8,
    sckRow = 9,
    sckReadyChanged = 10,
    sckOther = 11
};

enum TActiveState : int { asInactive = 0, asStarting = 1, asRunning = 2, asStopping = 3 };

// Which way a value goes through a source's translation: out of the row object to what shows it, or back.
enum TQblTranslateDirection : int { tdToDisplay = 0, tdToSource = 1 };

class TQblObjectSource;

// The events a form gives a source (each optional).
// A change the source announced, after its listeners heard it.
using TQblSourceChangedEvent = std::function<void(TQblObjectSource* sender, int kind, int row, int column)>;
// A value on its way (the property's index in the source, -1 for a calculated one that it does not list).
using TQblTranslateValueEvent = std::function<void(TQblObjectSource* sender, int row, int propertyIndex,
                                                   Rtl::Variant& value, TQblTranslateDirection direction)>;
// Whether an edited value may be stored (after its translation).
using TQblValidateUpdateEvent =
    std::function<bool(TQblObjectSource* sender, int row, int propertyIndex, const Rtl::Variant& value)>;
// A value the row object does not publish; true when the event knew the property.
using TQblGetCalcValueEvent =
    std::function<bool(TQblObjectSource* sender, int row, const std::string& property, Rtl::Variant& value)>;
// Stores such a value; true when the event knew the property.
using TQblUpdateCalcValueEvent = std::function<bool(TQblObjectSource* sender, Rtl::TObject* editor, int row,
                                                    const Rtl::Variant& value, const std::string& property)>;

// What listens to a source.
class IQblSourceNotifiee {
public:
    virtual void SourceChanged(TQblObjectSource* sender, int kind, int row, int column, const Rtl::Variant& data) = 0;
    // The source goes: forget it.
    virtual void SourceFreed(TQblObjectSource* sender) {}

protected:
    ~IQblSourceNotifiee() = default;
};

struct IQblObjectSource : Rtl::IInterface {
    TN_INTERFACE(IQblObjectSource, "{6E0B3C11-9A52-4F7D-8C21-5B7D0E9A4C01}");
    virtual TQblObjectSource* GetSourceObject() = 0;
};

// A source that gives its own hints over a table's cells (a broker asks for them with SetSupplyHints).
struct IQblHintSource : Rtl::IInterface {
    TN_INTERFACE(IQblHintSource, "{C88D5F19-CAEB-45A9-A2FA-7A520A3C8F30}");
    virtual std::string GetHintByPropertyName(int row, const std::string& propertyName) = 0;
};

// A named current row of a source (-1 when none).
class TQblCursor {
public:
    TQblCursor(TQblObjectSource* source, std::string name) : FSource(source), FName(std::move(name)) {}
    const std::string& Name() const { return FName; }
    int CurrentRow() const { return FRow; }
    void SetCurrentRow(int row);

private:
    TQblObjectSource* FSource;
    std::string FName;
    int FRow = -1;
};

class TQblObjectSource : public Rtl::TComponent, public IQblObjectSource {
    TN_CLASS(TQblObjectSource, Rtl::TComponent, IQblObjectSource)
    TN_FORWARD_IINTERFACE(Rtl::TComponent)
public:
    explicit TQblObjectSource(Rtl::TComponent* owner = nullptr);
    ~TQblObjectSource() override;
    TQblObjectSource* GetSourceObject() override { return this; }

    // Running state
    bool Active() const { return FActiveState == asRunning; }
    void SetActive(bool value);
    TActiveState ActiveState() const { return FActiveState; }
    bool IsReady() const { return FReady; }
    void SetIsReady(bool value);
    virtual bool EvaluateReady() { return true; }

    // Update brackets: changes inside announce one content change at the end.
    bool IsUpdating() const { return FUpdateCount > 0; }
    void BeginUpdate();
    void EndUpdate();
    void Refresh();

    // Properties (columns)
    const std::vector<std::string>& PropertyNames() const { return FPropertyNames; }
    void SetPropertyNames(const std::vector<std::string>& names);
    int PropertyCount() const { return static_cast<int>(FPropertyNames.size()); }
    // Case-insensitive; -1 when absent.
    int IndexOfPropertyName(const std::string& name) const;
    // Properties computed by GetCalcValue rather than read from the row.
    std::vector<std::string> CalculatedProperties;

    // Rows and values
    virtual int GetRowCount() { return 0; }
    // A value as it is shown: read (a calculated one through GetCalcValue), then translated towards the display.
    Rtl::Variant GetValues(int row, int column);
    Rtl::Variant GetValueByName(int row, const std::string& property);
    // Stores an edited value: translation towards the source, validation, Modifying, the store (a calculated
    // property through DoUpdateCalcValue), NotifyChange and a value change; a failure cancels the modification
    // and goes to the caller. A refused value changes nothing.
    void UpdateValue(Rtl::TObject* sender, int row, int column, const Rtl::Variant& value);
    void UpdateValue(Rtl::TObject* sender, int row, const std::string& property, const Rtl::Variant& value);
    // The validate-update event's answer; true without one.
    virtual bool ValidateUpdate(int row, const std::string& property, const Rtl::Variant& value);
    // A calculated value; true when the property was known (the get-calc-value event's answer here).
    virtual bool GetCalcValue(int row, const std::string& property, Rtl::Variant& value);

    TQblSourceChangedEvent OnSourceChanged;
    TQblTranslateValueEvent OnTranslateValue;
    TQblValidateUpdateEvent OnValidateUpdate;
    TQblGetCalcValueEvent OnGetCalcValue;
    TQblUpdateCalcValueEvent OnUpdateCalcValue;

    // Edits
    virtual void Modifying(Rtl::TObject* sender, int row, const std::string& property) {}
    virtual void NotifyChange(Rtl::TObject* sender, int row, const Rtl::Variant& value, const std::string& property) {}
    virtual void CancelModifying(Rtl::TObject* sender, int row, const std::string& property) {}

    // Row commands: the source carries them out and announces them.
    int AddRow();
    int InsertRow(int row);
    void DeleteRow(int row);
    void MoveRow(int from, int to);

    // Cursors
    TQblCursor* CursorByName(const std::string& name);

    // Listeners
    void AddNotifiee(IQblSourceNotifiee* n);
    void RemoveNotifiee(IQblSourceNotifiee* n);
    virtual void SourceChanged(Rtl::TObject* sender, int kind, int row, int column, const Rtl::Variant& data = {});
    // Whether the source itself is carrying out that command right now.
    bool IsActiveCommand(int kind, int row, int column) const;
    // The object behind a row (reports draw its chart), or nil.
    Rtl::Intf<Rtl::IInterface> GetRowObject(int row) { return RowObject(row); }

protected:
    virtual void ActiveStateChanged() {}
    virtual void DoOnEndUpdate();
    virtual Rtl::Variant DoGetValue(int row, const std::string& property) { return {}; }
    virtual void DoUpdateValue(int row, const std::string& property, const Rtl::Variant& value) {}
    // Stores a value of a calculated property; true when the property was known (the update-calc-value event's
    // answer here).
    virtual bool DoUpdateCalcValue(Rtl::TObject* sender, int row, const Rtl::Variant& value, const std::string& property);
    // Runs the translate-value event.
    virtual void TranslateValue(int row, int propertyIndex, Rtl::Variant& value, TQblTranslateDirection direction);
    virtual int DoAddRow() { return -1; }
    virtual int DoInsertRow(int row) { return -1; }
    virtual void DoDeleteRow(int row) {}
    virtual void DoMoveRow(int from, int to) {}
    virtual void InitRow(int row, Rtl::IInterface* object) {}
    virtual Rtl::Intf<Rtl::IInterface> RowObject(int row) { return nullptr; }
    void SetActiveState(TActiveState state);

    struct TActiveCommand {
        int Kind, Row, Column;
    };
    // Marks a command as the source's own while it runs.
    class TCommandScope {
    public:
        TCommandScope(TQblObjectSource* s, int kind, int row, int column) : FSource(s) {
            s->FCommands.push_back({kind, row, column});
        }
        ~TCommandScope() { FSource->FCommands.pop_back(); }
        TCommandScope(const TCommandScope&) = delete;
        TCommandScope& operator=(const TCommandScope&) = delete;

    private:
        TQblObjectSource* FSource;
    };

private:
    bool IsCalculated(const std::string& property) const;
    TActiveState FActiveState = asInactive;
    bool FReady = true;
    int FUpdateCount = 0;
    bool FChangedWhileUpdating = false;
    std::vector<std::string> FPropertyNames;
    std::vector<IQblSourceNotifiee*> FNotifiees;
    std::vector<TActiveCommand> FCommands;
    std::vector<std::unique_ptr<TQblCursor>> FCursors;
};

// ---- Meta data: classes of row objects

struct IQblMetaClassSource : Rtl::IInterface {
    TN_INTERFACE(IQblMetaClassSource, "{6E0B3C11-9A52-4F7D-8C21-5B7D0E9A4C02}");
    virtual Rtl::Intf<Rtl::IInterface> CreateObject() = 0;
    virtual std::string GetName() = 0;
    virtual int GetPropertyCount() = 0;
    virtual std::vector<std::string> GetPropertyNames() = 0;
};

struct IQblMetaDataSource : Rtl::IInterface {
    TN_INTERFACE(IQblMetaDataSource, "{6E0B3C11-9A52-4F7D-8C21-5B7D0E9A4C03}");
    virtual int GetClassCount() = 0;
    virtual Rtl::Intf<IQblMetaClassSource> GetClasses(int index) = 0;
};

// One class of the catalogue; counted.
class TQblMetaClassSource : public Rtl::TInterfacedObject, public IQblMetaClassSource {
    TN_CLASS(TQblMetaClassSource, Rtl::TInterfacedObject, IQblMetaClassSource)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Rtl::Intf<Rtl::IInterface> CreateObject() override { return nullptr; }
    std::string GetName() override { return {}; }
    int GetPropertyCount() override { return 0; }
    std::vector<std::string> GetPropertyNames() override { return {}; }
};

// The catalogue: a component that holds its classes.
class TQblMetaDataSource : public Rtl::TComponent, public IQblMetaDataSource {
    TN_CLASS(TQblMetaDataSource, Rtl::TComponent, IQblMetaDataSource)
    TN_FORWARD_IINTERFACE(Rtl::TComponent)
public:
    explicit TQblMetaDataSource(Rtl::TComponent* owner = nullptr) : Rtl::TComponent(owner) {}
    int GetClassCount() override { return static_cast<int>(FClasses.size()); }
    Rtl::Intf<IQblMetaClassSource> GetClasses(int index) override;
    // The class of that name (case-insensitive), or nil.
    Rtl::Intf<IQblMetaClassSource> FindClass(const std::string& name);

protected:
    std::vector<Rtl::Intf<IQblMetaClassSource>> FClasses;
};

// A source whose rows are objects of one class of its meta data.
class TQblMDObjectSource : public TQblObjectSource {
    TN_CLASS(TQblMDObjectSource, TQblObjectSource)
public:
    using TQblObjectSource::TQblObjectSource;
    ~TQblMDObjectSource() override;
    void SetMetaData(TQblMetaDataSource* metaData);
    TQblMetaDataSource* MetaData() const { return FMetaData; }
    std::string MetaClassName;
    // Sets the meta class name and, when it changed, lets the source take the new class's properties.
    void SetMetaClassName(const std::string& value);
    Rtl::Intf<IQblMetaClassSource> MetaClass();
    // A new object of the meta class; nil without one.
    virtual Rtl::Intf<Rtl::IInterface> CreateObject();

protected:
    // The meta class changed: the base takes its property names (none without a class).
    virtual void DoMetaClassNameChange();

private:
    TQblMetaDataSource* FMetaData = nullptr;
};

// Reads and writes a named property of an object: through its property interface when it offers one, else
// through its published properties.
namespace PropertyAccessor {
Rtl::Variant Read(Rtl::IInterface* object, const std::string& property);
void Write(Rtl::IInterface* object, const std::string& property, const Rtl::Variant& value);
} // namespace PropertyAccessor

// A source that detail sources follow: the object behind the current row of one of its cursors.
struct IQblMasterSource : Rtl::IInterface {
    TN_INTERFACE(IQblMasterSource, "{B83F288D-765D-4D0B-BA90-4B3A2B57630D}");
    virtual TQblObjectSource* GetMasterObjectSource() = 0;
    // The object behind the named cursor's current row, nil when the cursor stands on no row.
    virtual Rtl::Intf<Rtl::IInterface> GetCursorObject(const std::string& cursorName) = 0;
};

// A source over a data object: rows are work objects, values their properties. As a detail of a master source
// its data object is the master property of the object behind the master's cursor, and follows that cursor.
class TQblBasePAObjectSource : public TQblMDObjectSource, public IQblMasterSource, public IQblSourceNotifiee {
    TN_CLASS(TQblBasePAObjectSource, TQblMDObjectSource, IQblMasterSource)
    TN_FORWARD_IINTERFACE(TQblMDObjectSource)
public:
    using TQblMDObjectSource::TQblMDObjectSource;
    ~TQblBasePAObjectSource() override;
    Rtl::Intf<Rtl::IInterface> GetDataObject() const { return FDataObject; }
    virtual void SetDataObject(const Rtl::Intf<Rtl::IInterface>& value);
    virtual Rtl::Intf<Rtl::IInterface> GetWorkObject(int row) { return nullptr; }

    // IQblMasterSource
    TQblObjectSource* GetMasterObjectSource() override { return this; }
    Rtl::Intf<Rtl::IInterface> GetCursorObject(const std::string& cursorName) override;

    // Master and detail: nil unhooks the detail (its data object stays as it was).
    void SetMasterSource(IQblMasterSource* master);
    Rtl::Intf<IQblMasterSource> GetMasterSource() const { return FMasterSource; }
    void SetMasterPropertyName(const std::string& value);
    const std::string& GetMasterPropertyName() const { return FMasterPropertyName; }
    void SetMasterCursorName(const std::string& value);
    const std::string& GetMasterCursorName() const { return FMasterCursorName; }

    void SourceChanged(TQblObjectSource* sender, int kind, int row, int column, const Rtl::Variant& data) override;
    void SourceFreed(TQblObjectSource* sender) override;
    using TQblObjectSource::SourceChanged;

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;
    void DoUpdateValue(int row, const std::string& property, const Rtl::Variant& value) override;
    Rtl::Intf<Rtl::IInterface> RowObject(int row) override { return GetWorkObject(row); }
    // Takes the master property of the object behind the master's cursor as the data object.
    void FollowMaster();
    Rtl::Intf<Rtl::IInterface> FDataObject;

private:
    Rtl::Intf<IQblMasterSource> FMasterSource;
    std::string FMasterPropertyName;
    std::string FMasterCursorName;
};

// A source of one object: one row while it has a data object.
class TQblCustomPAObjectSourceUni : public TQblBasePAObjectSource {
    TN_CLASS(TQblCustomPAObjectSourceUni, TQblBasePAObjectSource)
public:
    using TQblBasePAObjectSource::TQblBasePAObjectSource;
    int GetRowCount() override { return FDataObject ? 1 : 0; }
    Rtl::Intf<Rtl::IInterface> GetWorkObject(int row) override { return row == 0 ? FDataObject : nullptr; }
};

// ---- Table brokers: keep a table in step with a source (the table itself is a descendant's).

class TQblTableBroker : public Rtl::TComponent, public IQblSourceNotifiee {
    TN_CLASS(TQblTableBroker, Rtl::TComponent)
public:
    explicit TQblTableBroker(Rtl::TComponent* owner = nullptr) : Rtl::TComponent(owner) {}
    ~TQblTableBroker() override;
    TQblObjectSource* ObjectSource() const { return FSource; }
    virtual void SetObjectSource(TQblObjectSource* source);
    // One line per column: "column name=property name"; a line without "=" is a calculated column.
    std::vector<std::string> Columns;
    void RebuildColumnMap();
    int ColumnCount() const { return static_cast<int>(FColumnNames.size()); }
    const std::string& ColumnName(int index) const { return FColumnNames.at(static_cast<std::size_t>(index)); }
    std::string PropNameFromColIndex(int column) const;
    // The source column of a table column, -1 for a calculated one.
    int SourceColumn(int column) const;
    int ColIndexFromPropName(const std::string& property) const;
    virtual void GetCalculatedValue(int row, int column, Rtl::Variant& value, bool& handled) {}
    Rtl::Variant CellValue(int row, int column);
    virtual void DoSelectionChanged(int row, bool selected) {}
    // Raises EQblTableBroker when there is no source or it is not ready.
    void CheckIsReady(const std::string& caller);
    void Refresh() { DisplayTable(); }
    void SourceChanged(TQblObjectSource* sender, int kind, int row, int column, const Rtl::Variant& data) override;
    void SourceFreed(TQblObjectSource* sender) override;
    int DisplayTableCount() const { return FDisplayTables; }
    // On, the cells' hints come from the source when it gives hints (IQblHintSource).
    bool GetSupplyHints() const { return FSupplyHints; }
    void SetSupplyHints(bool value) { FSupplyHints = value; }

protected:
    virtual void HandleSourceChanges(TQblObjectSource* sender, int kind, int row, int column, const Rtl::Variant& data);
    virtual void DoRebuildColumnMap() {}
    // Reads the column names and properties from Columns, leaving the table's columns as they are.
    void UpdateColumnMap();
    virtual void DisplayTable() { ++FDisplayTables; }
    virtual void DisplayRow(int row) {}
    virtual void DisplayCell(int row, int column) { DisplayRow(row); }

private:
    TQblObjectSource* FSource = nullptr;
    std::vector<std::string> FColumnNames;
    std::vector<std::string> FColumnProps;
    int FDisplayTables = 0;
    bool FSupplyHints = false;
};

class EQblTableBroker : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    const char* ClassName() const override { return "EQblTableBroker"; }
};

} // namespace ViewKit
