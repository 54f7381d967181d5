#pragma once
// Object sources over the experiment model: the model's class catalogue, a source of one model object, a source
// of the items of a model list (sortable by any property), and the comparers that order list rows. Both sources
// follow model changes through the publisher and put model objects into their modifying state around edits.

#include "model/intDUDuvModel.h"
#include "ui/viewkit/QblObjectSource.h"

#include <functional>
#include <string>
#include <vector>

namespace BaseViews {

TN_DECLARE_NELKO_EXCEPTION(EZDGUIBroker, BaseStore::EKORALException, 999);

inline constexpr const char* LockErrorHint =
    "(If internal error, verify that user security is properly implemented in the user interface responsible for "
    "this call.)";

class TEMObjectClassAdapter : public ViewKit::TQblMetaClassSource {
    TN_CLASS(TEMObjectClassAdapter, ViewKit::TQblMetaClassSource)
public:
    TEMObjectClassAdapter(std::string name, BaseRuntime::IObjectClass* objectClass)
        : Name(std::move(name)), ObjectClass(objectClass) {}
    // EZDGUIBroker 8007 without the model service.
    Rtl::Intf<Rtl::IInterface> CreateObject() override;
    std::string GetName() override { return Name; }
    int GetPropertyCount() override;
    std::vector<std::string> GetPropertyNames() override;
    std::string Name;
    Rtl::Intf<BaseRuntime::IObjectClass> ObjectClass;
};

// The class catalogue: one entry per schema class, then one per alias; empty without the model service.
class TZDMetaDataSource : public ViewKit::TQblMetaDataSource {
    TN_CLASS(TZDMetaDataSource, ViewKit::TQblMetaDataSource)
public:
    explicit TZDMetaDataSource(Rtl::TComponent* owner);
};

// Asserts that an owner is given.
TZDMetaDataSource* CreateMetaDataSource(Rtl::TComponent* owner);

class TEMListObjectSource;

struct IEMListObjectSource : ViewKit::IQblObjectSource {
    TN_INTERFACE(IEMListObjectSource, "{A5367E9B-1D36-49AD-BC49-CDD7ABDF7D14}");
    virtual Rtl::Intf<BaseStore::IEMList> GetEMList() = 0;
    virtual std::function<void(Rtl::TObject*)> GetOnAfterSort() = 0;
    virtual std::function<void(Rtl::TObject*)> GetOnBeforeSort() = 0;
    virtual std::uint16_t GetSortOrder() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetWorkObject(int row) = 0;
    virtual void SetEMList(BaseStore::IEMList* list) = 0;
    virtual void SetOnAfterSort(std::function<void(Rtl::TObject*)> value) = 0;
    virtual void SetOnBeforeSort(std::function<void(Rtl::TObject*)> value) = 0;
    virtual bool ChangeSortOrder(const std::string& property) = 0;
    virtual int IndexOfWorkObject(Rtl::IInterface* object) = 0;
    virtual void SetSpecificOrder(BaseStore::IEMList* list, std::uint16_t order) = 0;
};

// Compares two list items by the text of one property; the comparison methods it hands out are
// item comparers (BaseModel::TSampleItemComparer).
class TDefaultComparable : public Rtl::TInterfacedObject, public BaseStore::IEMComparable {
    TN_CLASS(TDefaultComparable, Rtl::TInterfacedObject, BaseStore::IEMComparable)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TDefaultComparable(std::string propertyName, TEMListObjectSource* source);
    ~TDefaultComparable() override;
    std::int16_t GetComparableCounts(const std::string& name) override { return name == PropertyName ? 2 : 0; }
    void* GetComparisonMethod(const std::string& name, std::int16_t index) override;
    virtual int CompareStrings(const std::string& a, const std::string& b);
    int doAscendingComparison(Rtl::IInterface* a, Rtl::IInterface* b);
    // Sorts the items as the comparison method of the order does, reading each item's value once.
    void SortItems(std::vector<Rtl::Intf<BaseStore::IEMRoot>>& items, bool descending);
    std::string PropertyName;
    TEMListObjectSource* Source;

protected:
    // A value read once for a sort: its text, and the number a descendant compares instead when it has one.
    struct TSortKey {
        std::string Text;
        double Number = 0;
        bool HasNumber = false;
        bool IsRoot = false;
    };
    virtual void PrepareKey(TSortKey& key) {}
    virtual int CompareKeys(const TSortKey& a, const TSortKey& b) { return CompareStrings(a.Text, b.Text); }

private:
    struct TMethodObject;
    TMethodObject* FAscending;
    TMethodObject* FDescending;
};

class TDateComparable : public TDefaultComparable {
    TN_CLASS(TDateComparable, TDefaultComparable)
public:
    using TDefaultComparable::TDefaultComparable;
    int CompareStrings(const std::string& a, const std::string& b) override;

protected:
    void PrepareKey(TSortKey& key) override;
    int CompareKeys(const TSortKey& a, const TSortKey& b) override;
};

class TEMListObjectSource : public ViewKit::TQblBasePAObjectSource, public IEMListObjectSource {
    TN_CLASS(TEMListObjectSource, ViewKit::TQblBasePAObjectSource, IEMListObjectSource)
    TN_FORWARD_IINTERFACE(ViewKit::TQblBasePAObjectSource)
public:
    explicit TEMListObjectSource(Rtl::TComponent* owner = nullptr);
    ~TEMListObjectSource() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;
    ViewKit::TQblObjectSource* GetSourceObject() override { return this; }

    // IEMListObjectSource
    Rtl::Intf<BaseStore::IEMList> GetEMList() override;
    std::function<void(Rtl::TObject*)> GetOnAfterSort() override { return OnAfterSort; }
    std::function<void(Rtl::TObject*)> GetOnBeforeSort() override { return OnBeforeSort; }
    std::uint16_t GetSortOrder() override { return FSortOrder; }
    Rtl::Intf<Rtl::IInterface> GetWorkObject(int row) override;
    void SetEMList(BaseStore::IEMList* list) override;
    void SetOnAfterSort(std::function<void(Rtl::TObject*)> value) override { OnAfterSort = std::move(value); }
    void SetOnBeforeSort(std::function<void(Rtl::TObject*)> value) override { OnBeforeSort = std::move(value); }
    bool ChangeSortOrder(const std::string& property) override { return ChangeSortOrderPrim(property, true); }
    int IndexOfWorkObject(Rtl::IInterface* object) override;
    void SetSpecificOrder(BaseStore::IEMList* list, std::uint16_t order) override;

    int GetRowCount() override;
    void SetDataObject(const Rtl::Intf<Rtl::IInterface>& value) override;
    void SetIsOwnerOfItems(bool value) { FIsOwnerOfItems = value; }
    bool IsOwnerOfItems() const { return FIsOwnerOfItems; }
    const std::string& SortProperty() const { return FSortProperty; }
    bool SortPending() const { return FSortPending; }
    bool Subscribed() const { return FSubscribed; }
    bool HasSortedView() const { return bool(FSortedView); }
    // The interface held by a property of the current item of the named cursor; nil when there is none.
    Rtl::Intf<Rtl::IInterface> RequestMasterObject(const std::string& cursorName, const std::string& propertyName);

    void Modifying(Rtl::TObject* sender, int row, const std::string& property) override;
    void NotifyChange(Rtl::TObject* sender, int row, const Rtl::Variant& value, const std::string& property) override;
    void CancelModifying(Rtl::TObject* sender, int row, const std::string& property) override;
    void SourceChanged(Rtl::TObject* sender, int kind, int row, int column, const Rtl::Variant& data = {}) override;

    std::function<void(Rtl::TObject*)> OnBeforeSort, OnAfterSort;
    std::function<void(Rtl::TObject* sender, bool orderChangeRequested)> OnNoSort;
    // The calculated-value event: asked first for every value read; true when it supplied the value.
    std::function<bool(Rtl::TObject* sender, int row, const std::string& fieldName, Rtl::Variant& value)> OnCalcValue;
    // Its write side: asked first for every value written (after the update checks); true when it stored the value.
    std::function<bool(Rtl::TObject* sender, int row, const std::string& fieldName, const Rtl::Variant& value)>
        OnStoreValue;

    virtual void AfterObjectSourceSort();
    virtual void BeforeObjectSourceSort();
    // The comparer of the rows: the list itself when it compares its items, else a default comparer.
    virtual Rtl::Intf<BaseStore::IEMComparable> GetComparableForList(BaseStore::IEMList* list, const std::string& property);
    // The default comparer of the property (a descendant may choose another, such as a date comparer).
    virtual Rtl::Intf<BaseStore::IEMComparable> CreateDefaultComparable(const std::string& property);
    virtual void HandleModifiedArticle(BaseRuntime::IPubArticle* article);

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;
    void DoUpdateValue(int row, const std::string& property, const Rtl::Variant& value) override;
    void ActiveStateChanged() override;
    void DoOnEndUpdate() override;
    int DoAddRow() override;
    int DoInsertRow(int row) override;
    void DoDeleteRow(int row) override;
    void DoMoveRow(int from, int to) override;
    void InitRow(int row, Rtl::IInterface* object) override;
    bool ChangeSortOrderPrim(const std::string& property, bool orderChange);
    // The data object as a model list (never the sorted view).
    Rtl::Intf<BaseStore::IEMList> ModelList();

private:
    void Subscribe();
    void Unsubscribe();
    Rtl::Intf<BaseStore::IEMList> NewViewOf(BaseStore::IEMList* list);
    void RowChange(int row);
    void RowUpdate(int row, const std::string& property);
    Rtl::Intf<BaseStore::IEMList> FListCache;
    Rtl::Intf<BaseStore::IEMList> FSortedView;
    std::string FSortProperty;
    std::uint16_t FSortOrder = 0;
    bool FSorting = false;
    bool FSortPending = false;
    std::string FPendingSortProperty;
    bool FPendingOrderChange = false;
    bool FIsOwnerOfItems = true;
    bool FSubscribed = false;
};

class TEMRootObjectSource : public ViewKit::TQblCustomPAObjectSourceUni {
    TN_CLASS(TEMRootObjectSource, ViewKit::TQblCustomPAObjectSourceUni)
public:
    explicit TEMRootObjectSource(Rtl::TComponent* owner = nullptr) : ViewKit::TQblCustomPAObjectSourceUni(owner) {}
    void AfterConstruction() override;
    void BeforeDestruction() override;
    Rtl::Intf<BaseStore::IEMRoot> GetEMRoot();
    virtual void SetEMRoot(BaseStore::IEMRoot* root);
    void SetDataObject(const Rtl::Intf<Rtl::IInterface>& value) override;
    bool Subscribed() const { return FSubscribed; }
    void Modifying(Rtl::TObject* sender, int row, const std::string& property) override;
    void NotifyChange(Rtl::TObject* sender, int row, const Rtl::Variant& value, const std::string& property) override;
    void CancelModifying(Rtl::TObject* sender, int row, const std::string& property) override;
    virtual void HandleModifiedArticle(BaseRuntime::IPubArticle* article);

protected:
    void ActiveStateChanged() override;

private:
    void Subscribe();
    void Unsubscribe();
    bool FSubscribed = false;
};

} // namespace BaseViews
