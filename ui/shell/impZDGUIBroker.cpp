// Object sources over the experiment model.

#include "ui/shell/impZDGUIBroker.h"

#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSample.h"
#include "persistence/intZDDatabase.h"

#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace BaseViews {

using BaseModel::TEMObjectModifiedArticle;
using BaseStore::IEMList;
using BaseStore::IEMRoot;
using Rtl::Intf;

namespace {

// Returns null while no Nelko instance exists, which can happen during start-up or shutdown.
// Callers must test the result before they subscribe or unsubscribe.
Intf<BaseRuntime::IPublisher> BrokerPublisher() {
    Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
    return nelko ? nelko->GetPublisher() : nullptr;
}

// Articles of other types, or articles without an object behind them, give null. The pointer
// returned holds no reference, so it may be used just as long as the caller keeps the article
// itself alive.
TEMObjectModifiedArticle* ModifiedArticle(BaseRuntime::IPubArticle* a) {
    Intf<BaseRuntime::IVodRoot> root = Rtl::Supports<BaseRuntime::IVodRoot>(a);
    return root ? dynamic_cast<TEMObjectModifiedArticle*>(root->GetObject()) : nullptr;
}

// Compares the objects behind the interfaces, because two interface pointers to one object need
// not be equal. Null is the same as nothing, not even as another null.
bool BrokerSameObject(IEMRoot* a, IEMRoot* b) { return a && b && a->GetObject() == b->GetObject(); }

// A linear search by object identity that returns the first match, or -1 for a null list, a null
// target or an object that is not in the list. Callers rely on -1 to drop articles about foreign
// objects.
int IndexOfTarget(IEMList* list, IEMRoot* target) {
    if (!list || !target) return -1;
    for (int i = 0; i < list->GetCount(); ++i)
        if (BrokerSameObject(list->GetItems(i).get(), target)) return i;
    return -1;
}

// Runs the object's Modifying; a lock error carries the hint about user security.
void ModifyingWithHint(IEMRoot* object, const std::string& property) {
    try {
        object->Modifying(property);
    } catch (BaseStore::ELockError& e) {
        // The exception is caught by reference and passed on with a bare throw, so callers receive
        // the same object, with its type and other data intact and just the message extended.
        e.SetMessage(e.Message() + "\n" + LockErrorHint);
        throw;
    }
}

void BuildCatalogue(Rtl::TComponent* source, ViewKit::TQblMDObjectSource* target) {
    // Without the model service the target gets no metadata at all. The source passed in becomes
    // the owner of the catalogue, which CreateMetaDataSource insists on.
    if (!BaseModel::intDUDuvModelSvc::ExpModelIsLoaded()) return;
    target->SetMetaData(CreateMetaDataSource(source));
}

} // namespace

// ---- Catalogue

Intf<Rtl::IInterface> TEMObjectClassAdapter::CreateObject() {
    if (!BaseModel::intDUDuvModelSvc::ExpModelIsLoaded())
        throw EZDGUIBroker("ExpModel was unavailable when attempting to create an object!", 8007,
                           BaseRuntime::NelkoES_Warning);
    return Intf<Rtl::IInterface>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(ObjectClass.get(), nullptr, "").get());
}

// A missing class counts as zero properties. GetPropertyNames depends on this, since its loop then
// ends before it dereferences ObjectClass.
int TEMObjectClassAdapter::GetPropertyCount() { return ObjectClass ? ObjectClass->GetPropertyCount() : 0; }

std::vector<std::string> TEMObjectClassAdapter::GetPropertyNames() {
    std::vector<std::string> names;
    for (int i = 0; i < GetPropertyCount(); ++i) names.push_back(ObjectClass->GetPropertyNames(i));
    return names;
}

TZDMetaDataSource::TZDMetaDataSource(Rtl::TComponent* owner) : ViewKit::TQblMetaDataSource(owner) {
    if (!BaseModel::intDUDuvModelSvc::ExpModelIsLoaded()) return;
    Intf<BaseRuntime::ISchema> schema = BaseRuntime::Schema();
    if (!schema) return;
    for (int i = 0; i < schema->GetClassCount(); ++i) {
        Intf<BaseRuntime::IObjectClass> cls = schema->GetObjectClasses(i);
        FClasses.push_back(Intf<ViewKit::IQblMetaClassSource>(Rtl::New<TEMObjectClassAdapter>(cls->GetName(), cls.get())));
    }
    for (int i = 0; i < schema->GetAliasCount(); ++i) {
        BaseRuntime::TAliasRecord rec = schema->GetAliasRecords(i);
        // An alias entry carries the alias as its name but the class it stands for as its
        // ObjectClass, so objects created through it belong to that class.
        FClasses.push_back(Intf<ViewKit::IQblMetaClassSource>(Rtl::New<TEMObjectClassAdapter>(rec.Alias, rec.ObjectClass.get())));
    }
}

TZDMetaDataSource* CreateMetaDataSource(Rtl::TComponent* owner) {
    Rtl::Assert(owner != nullptr, "An owner MUST be passed to MetaDataSource or a memory leak WILL occur!",
                "impZDGUIBroker");
    return Rtl::New<TZDMetaDataSource>(owner);
}

// ---- Comparers

struct TDefaultComparable::TMethodObject : BaseModel::TSampleItemComparer {
    // Owner is a plain pointer, not a counted reference: the comparer owns both of its method
    // objects, and a counted link back would keep all three alive for good.
    TMethodObject(TDefaultComparable* owner, bool descending) : Owner(owner), Descending(descending) {}
    int Compare(Rtl::IInterface* a, Rtl::IInterface* b) override {
        int r = Owner->doAscendingComparison(a, b);
        // Negating is enough for the descending order because CompareStrings yields -1, 0 or 1. An
        // override should stay within such small values, as the lowest int has no positive
        // counterpart.
        return Descending ? -r : r;
    }
    TDefaultComparable* Owner;
    bool Descending;
};

TDefaultComparable::TDefaultComparable(std::string propertyName, TEMListObjectSource* source)
    : PropertyName(std::move(propertyName)), Source(source), FAscending(new TMethodObject(this, false)),
      FDescending(new TMethodObject(this, true)) {}

TDefaultComparable::~TDefaultComparable() {
    delete FAscending;
    delete FDescending;
}

// Index 0 is ascending and index 1 descending, matching the count of 2 that GetComparableCounts
// reports. The result belongs to this comparer, so a caller must hold the comparer for as long as
// it uses the method.
void* TDefaultComparable::GetComparisonMethod(const std::string& name, std::int16_t index) {
    if (name != PropertyName) return nullptr;
    // The cast to TSampleItemComparer must come before the conversion to void*, because
    // ChangeSortOrderPrim casts the void* back to exactly that type.
    if (index == 0) return static_cast<BaseModel::TSampleItemComparer*>(FAscending);
    if (index == 1) return static_cast<BaseModel::TSampleItemComparer*>(FDescending);
    return nullptr;
}

// Plain character order, so numbers sort as text: "10" comes before "9" because '1' is less than
// '9'.
int TDefaultComparable::CompareStrings(const std::string& a, const std::string& b) {
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Returns 0, meaning equal, when there is no property to compare by or when either item is not an
// IEMRoot. Under a stable sort such items are not moved relative to each other.
int TDefaultComparable::doAscendingComparison(Rtl::IInterface* a, Rtl::IInterface* b) {
    if (PropertyName.empty()) return 0;
    Intf<IEMRoot> ra = Rtl::Supports<IEMRoot>(a), rb = Rtl::Supports<IEMRoot>(b);
    if (!ra || !rb) return 0;
    return CompareStrings(Rtl::VarToStr(ViewKit::PropertyAccessor::Read(a, PropertyName)),
                          Rtl::VarToStr(ViewKit::PropertyAccessor::Read(b, PropertyName)));
}

// Works in three steps: read and prepare one key per item, sort the pairs of key and item, then
// write the items back in the new order. Reading first matters because a sort compares an item
// many times, and a property read goes through the accessor each time.
void TDefaultComparable::SortItems(std::vector<Intf<IEMRoot>>& items, bool descending) {
    std::vector<std::pair<TSortKey, Intf<IEMRoot>>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items) {
        TSortKey key;
        key.IsRoot = bool(item);
        if (key.IsRoot && !PropertyName.empty()) {
            key.Text = Rtl::VarToStr(ViewKit::PropertyAccessor::Read(item.get(), PropertyName));
            PrepareKey(key);
        }
        keyed.emplace_back(std::move(key), item);
    }
    // The sort is stable and the descending order negates the comparison instead of reversing the
    // result, so items with equal values keep their model order in both directions.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        int c = PropertyName.empty() || !a.first.IsRoot || !b.first.IsRoot ? 0 : CompareKeys(a.first, b.first);
        return (descending ? -c : c) < 0;
    });
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].second;
}

// Parses the text once per item, so that CompareKeys can work on numbers without parsing again for
// every comparison. HasNumber stays false for text that is not a date.
void TDateComparable::PrepareKey(TSortKey& key) { key.HasNumber = Rtl::TryStrToDateTime(key.Text, key.Number); }

int TDateComparable::CompareKeys(const TSortKey& a, const TSortKey& b) {
    if (a.HasNumber && b.HasNumber) return a.Number < b.Number ? -1 : (a.Number > b.Number ? 1 : 0);
    return TDefaultComparable::CompareStrings(a.Text, b.Text);
}

// The counterpart of CompareKeys for callers that go through the comparison method instead of
// SortItems. Both must apply the same rule, or the two paths would order the same list
// differently.
int TDateComparable::CompareStrings(const std::string& a, const std::string& b) {
    double da = 0, db = 0;
    if (Rtl::TryStrToDateTime(a, da) && Rtl::TryStrToDateTime(b, db)) return da < db ? -1 : (da > db ? 1 : 0);
    return TDefaultComparable::CompareStrings(a, b);
}

// ---- TEMListObjectSource

TEMListObjectSource::TEMListObjectSource(Rtl::TComponent* owner) : ViewKit::TQblBasePAObjectSource(owner) {}

TEMListObjectSource::~TEMListObjectSource() = default;

void TEMListObjectSource::AfterConstruction() {
    ViewKit::TQblBasePAObjectSource::AfterConstruction();
    BuildCatalogue(this, this);
}

void TEMListObjectSource::BeforeDestruction() {
    // Clearing the list goes through SetDataObject, which unsubscribes. This has to happen before
    // destruction, since the publisher holds a handler bound to this object.
    SetEMList(nullptr);
    ViewKit::TQblBasePAObjectSource::BeforeDestruction();
}

Intf<IEMList> TEMListObjectSource::ModelList() {
    // The interface query is made once and its result kept until SetDataObject clears it. Code
    // that replaces FDataObject must also reset FListCache, or the old list would go on being
    // served.
    if (!FListCache && FDataObject) FListCache = Rtl::Supports<IEMList>(FDataObject);
    return FListCache;
}

// This is the list that rows are numbered by for display: the sorted view if there is one, else
// the model list. A row number from here must not be used as an index into ModelList while a view
// exists.
Intf<IEMList> TEMListObjectSource::GetEMList() { return FSortedView ? FSortedView : ModelList(); }

int TEMListObjectSource::GetRowCount() {
    Intf<IEMList> list = GetEMList();
    return list ? list->GetCount() : 0;
}

Intf<Rtl::IInterface> TEMListObjectSource::GetWorkObject(int row) {
    Intf<IEMList> list = GetEMList();
    if (!list || list->GetCount() == 0 || row < 0 || row >= list->GetCount()) return nullptr;
    return Intf<Rtl::IInterface>(list->GetItems(row).get());
}

int TEMListObjectSource::IndexOfWorkObject(Rtl::IInterface* object) {
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(object);
    return IndexOfTarget(GetEMList().get(), root.get());
}

void TEMListObjectSource::SetEMList(IEMList* list) {
    SetDataObject(Intf<Rtl::IInterface>(list));
}

// Setting the object that is already held, or null over null, does nothing, so the sorted view and
// the subscription survive. Replacing one list with another keeps the existing subscription,
// because the handler looks up the current list for every article.
void TEMListObjectSource::SetDataObject(const Intf<Rtl::IInterface>& value) {
    Intf<IEMRoot> a = Rtl::Supports<IEMRoot>(FDataObject), b = Rtl::Supports<IEMRoot>(value);
    if ((a && b && BrokerSameObject(a.get(), b.get())) || (!FDataObject && !value)) return;
    // Unsubscribing depends on the value going to null, subscribing on its having been null.
    // Subscribe must wait until FDataObject is assigned, because it refuses to run without one.
    if (!value) Unsubscribe();
    const bool fromNil = !FDataObject;
    FDataObject = value;
    FListCache = nullptr;
    // The view of the previous list goes with it; the new list is sorted by the same property.
    FSortedView = nullptr;
    if (fromNil) Subscribe();
    // The order is not advanced here, so a source that was sorted descending shows the new list
    // descending too. ChangeSortOrderPrim does its own Refresh at the end, which is why the other
    // branch alone calls it directly.
    if (!FSortProperty.empty() && value && ActiveState() == ViewKit::asRunning)
        ChangeSortOrderPrim(FSortProperty, false);
    else
        Refresh();
}

void TEMListObjectSource::Subscribe() {
    // Needs both an active source and a data object, which may arrive in either order.
    // SetDataObject and ActiveStateChanged therefore both call this, and FSubscribed prevents a
    // second subscription. Without a publisher the flag stays false, so a later call can try
    // again.
    if (!Active() || !FDataObject || FSubscribed) return;
    Intf<BaseRuntime::IPublisher> publisher = BrokerPublisher();
    if (!publisher) return;
    publisher->Subscribe(BaseModel::AUT_APPLICATION, BaseModel::ART_MODIFIED,
                         BaseRuntime::TArticleHandler::Bind<&TEMListObjectSource::HandleModifiedArticle>(this));
    FSubscribed = true;
}

void TEMListObjectSource::Unsubscribe() {
    if (!FSubscribed) return;
    FSubscribed = false;
    // The handler must be bound to the same method and object as in Subscribe for the publisher to
    // recognise it. The flag is already cleared by now, so the state is right even if the
    // publisher no longer exists.
    if (Intf<BaseRuntime::IPublisher> publisher = BrokerPublisher())
        publisher->Unsubscribe(BaseModel::AUT_APPLICATION, BaseModel::ART_MODIFIED,
                               BaseRuntime::TArticleHandler::Bind<&TEMListObjectSource::HandleModifiedArticle>(this));
}

void TEMListObjectSource::ActiveStateChanged() {
    ViewKit::TQblBasePAObjectSource::ActiveStateChanged();
    if (ActiveState() == ViewKit::asRunning)
        Subscribe();
    else
        Unsubscribe();
}

void TEMListObjectSource::RowChange(int row) { SourceChanged(nullptr, ViewKit::sckRow, row, -1); }

void TEMListObjectSource::RowUpdate(int row, const std::string& property) {
    int c = property.empty() ? -1 : IndexOfPropertyName(property);
    // An empty property name, or one this source has no column for, cannot be narrowed to a cell,
    // so the whole row is reported instead.
    if (c < 0) {
        RowChange(row);
        return;
    }
    if (!IsActiveCommand(ViewKit::sckValue, row, c)) SourceChanged(nullptr, ViewKit::sckValue, row, c);
}

void TEMListObjectSource::HandleModifiedArticle(BaseRuntime::IPubArticle* a) {
    if (!Active()) return;
    Intf<IEMList> list = ModelList();
    TEMObjectModifiedArticle* article = ModifiedArticle(a);
    if (!list || !article) return;
    Intf<IEMRoot> object = article->GetExpObject(), target = article->GetTarget();
    const auto type = article->GetModificationType();
    using namespace BaseStore;
    // Articles raised by the list itself come first: rows added or removed, changes to its items,
    // and changes to the list as a whole. The target tells the last two apart.
    if (BrokerSameObject(object.get(), list.get())) {
        const bool targetIsList = BrokerSameObject(target.get(), list.get());
        switch (type) {
        case mtInsert:
        case mtDelete: {
            const int kind = type == mtInsert ? ViewKit::sckRowInserted : ViewKit::sckRowDeleted;
            // The row is found by looking the target up in the model list, so an insert or delete
            // article has an effect just when its target is in the list at that moment.
            int row = IndexOfTarget(list.get(), target.get());
            // A command that is already running for the same kind and row is this source's own
            // doing, as in DoAddRow and DoDeleteRow, and is not announced a second time.
            if (row >= 0 && !IsActiveCommand(kind, row, -1)) SourceChanged(nullptr, kind, row, -1);
            break;
        }
        case mtUpdate:
        case mtNonPersistentUpdate:
            if (FIsOwnerOfItems && !targetIsList) {
                int row = IndexOfTarget(list.get(), target.get());
                if (row >= 0) RowUpdate(row, article->GetPropertyName());
            }
            break;
        case mtDeleted:
            if (!IsActiveCommand(ViewKit::sckAllRowsDeleted, -1, -1))
                SourceChanged(nullptr, ViewKit::sckAllRowsDeleted, -1, -1);
            break;
        case mtClear:
        case mtTemplateApplied:
        case mtRefresh:
            if (targetIsList)
                Refresh();
            else if (FIsOwnerOfItems) {
                int row = IndexOfTarget(list.get(), target.get());
                if (row >= 0) RowChange(row);
            }
            break;
        default: break;
        }
        return;
    }
    // What follows serves lists that merely refer to their items. Such items publish changes in
    // their own name, so the article's object is an item and not the list. An owning list has
    // handled its items' changes above.
    if (FIsOwnerOfItems || !object) return;
    // A cheap filter before the linear search: the object's class must match MetaClassName, either
    // by its program class name or by its schema class name, ignoring case.
    if (!Rtl::SameText(object->GetObject()->ClassName(), MetaClassName) &&
        !(object->GetObjectClass() && Rtl::SameText(object->GetObjectClass()->GetName(), MetaClassName)))
        return;
    int row = IndexOfTarget(list.get(), target.get());
    if (row < 0) return;
    if (type == mtUpdate || type == mtNonPersistentUpdate)
        RowUpdate(row, article->GetPropertyName());
    else if (type == mtClear || type == mtTemplateApplied || type == mtRefresh)
        RowChange(row);
}

void TEMListObjectSource::SourceChanged(Rtl::TObject* sender, int kind, int row, int column, const Rtl::Variant& data) {
    ViewKit::TQblBasePAObjectSource::SourceChanged(sender, kind, row, column, data);
    // Any change other than a cursor move may put a row in a different place, so the view is
    // rebuilt with the current property and order. Changes raised while a sort is running end at
    // the FSorting test in ChangeSortOrderPrim, which stops the recursion.
    if (kind != ViewKit::sckCursorMoved && ActiveState() == ViewKit::asRunning && !FSortProperty.empty() && FDataObject)
        ChangeSortOrderPrim(FSortProperty, false);
}

void TEMListObjectSource::DoOnEndUpdate() {
    ViewKit::TQblBasePAObjectSource::DoOnEndUpdate();
    if (FSortPending) {
        // Cleared before sorting, so that a request deferred again during the call is not wiped
        // out afterwards.
        FSortPending = false;
        ChangeSortOrderPrim(FPendingSortProperty, FPendingOrderChange);
    }
}

void TEMListObjectSource::BeforeObjectSourceSort() {
    if (OnBeforeSort) OnBeforeSort(this);
}

void TEMListObjectSource::AfterObjectSourceSort() {
    if (OnAfterSort) OnAfterSort(this);
}

Intf<BaseStore::IEMComparable> TEMListObjectSource::CreateDefaultComparable(const std::string& property) {
    auto* c = Rtl::New<TDefaultComparable>(property, this);
    Intf<BaseStore::IEMComparable> r(static_cast<BaseStore::IEMComparable*>(c));
    return r;
}

Intf<BaseStore::IEMComparable> TEMListObjectSource::GetComparableForList(IEMList* list, const std::string& property) {
    // A list that can compare its own items takes precedence. ChangeSortOrderPrim still falls back
    // to the default comparer if that list declines the property.
    if (Intf<BaseStore::IEMComparable> own = Rtl::Supports<BaseStore::IEMComparable>(list)) return own;
    return CreateDefaultComparable(property);
}

// Makes an empty list of the same class as the given one, through the model when it is loaded and
// the schema class is known, else from the program class.
Intf<IEMList> TEMListObjectSource::NewViewOf(IEMList* list) {
    Intf<Rtl::IInterface> made;
    if (BaseModel::intDUDuvModelSvc::ExpModelIsLoaded() && list->GetObjectClass())
        made = Intf<Rtl::IInterface>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(list->GetObjectClass().get(), nullptr, "").get());
    else if (list->GetObject()->ClassType().CanCreate()) {
        Rtl::TObject* o = list->GetObject()->ClassType().Create();
        Intf<IEMList> l = o->GetInterface<IEMList>();
        made = Intf<Rtl::IInterface>(l.get());
    }
    Intf<IEMList> view = Rtl::Supports<IEMList>(made);
    if (!view) throw EZDGUIBroker("The list's class cannot make a view of its items");
    // The items still belong to the model list. A view that owned them would dispose of them when
    // it is dropped, and views are dropped on every sort.
    view->SetOwnsItems(false);
    return view;
}

// Sorts by building a separate view; the model list keeps its order. With orderChange the next
// order of the same property is taken, without it the current order is applied again. The result
// is true when a view was set, and false when nothing was sorted or the sort was deferred.
bool TEMListObjectSource::ChangeSortOrderPrim(const std::string& property, bool orderChange) {
    if (FSorting) return false;
    // During an update the request is stored and DoOnEndUpdate carries it out. There is one slot,
    // so the latest request replaces an earlier one.
    if (IsUpdating()) {
        FSortPending = true;
        FPendingSortProperty = property;
        FPendingOrderChange = orderChange;
        return false;
    }
    FSorting = true;
    bool sorted = false;
    auto finish = [this] {
        AfterObjectSourceSort();
        // Refresh runs while FSorting is still set, so a change it reports through SourceChanged
        // cannot start another sort.
        Refresh();
        FSorting = false;
    };
    try {
        BeforeObjectSourceSort();
        // The old view goes first, so if there turns out to be nothing to sort by, the rows fall
        // back to model order.
        FSortedView = nullptr;
        Intf<IEMList> list = ModelList();
        if (list) {
            Intf<BaseStore::IEMComparable> comparer = GetComparableForList(list.get(), property);
            std::uint16_t n = static_cast<std::uint16_t>(comparer->GetComparableCounts(property));
            // The count is signed 16 bit, and -1 becomes 65535 in the unsigned cast. A list's own
            // comparer says with it that it does not handle this property, and the default
            // comparer takes over. A count of 0 means no sorting at all.
            if (n == 65535) {
                comparer = CreateDefaultComparable(property);
                n = static_cast<std::uint16_t>(comparer->GetComparableCounts(property));
            }
            if (n == 0 || list->GetCount() == 0) {
                if (OnNoSort) OnNoSort(this, orderChange);
            } else {
                // A new property starts at order 0. Repeating the same one steps through its n
                // orders: with the default comparer's n of 2, the orders run 0, 1, 0, so ascending
                // and descending alternate.
                if (property != FSortProperty) {
                    FSortOrder = 0;
                    FSortProperty = property;
                } else if (orderChange) {
                    FSortOrder = static_cast<std::uint16_t>((FSortOrder + 1) % n);
                }
                auto* method = static_cast<BaseModel::TSampleItemComparer*>(
                    comparer->GetComparisonMethod(property, static_cast<std::int16_t>(FSortOrder)));
                try {
                    std::vector<Intf<IEMRoot>> items;
                    items.reserve(static_cast<std::size_t>(list->GetCount()));
                    for (int i = 0; i < list->GetCount(); ++i) items.push_back(list->GetItems(i));
                    auto* own = dynamic_cast<TDefaultComparable*>(comparer.get());
                    // The default comparer and its descendants sort through SortItems, which reads
                    // each value once. Other comparers are called for every pair. Order 1 is
                    // descending here, as in GetComparisonMethod.
                    if (own && method)
                        own->SortItems(items, FSortOrder == 1);
                    else if (method)
                        std::stable_sort(items.begin(), items.end(), [method](const Intf<IEMRoot>& a, const Intf<IEMRoot>& b) {
                            return method->Compare(a.get(), b.get()) < 0;
                        });
                    Intf<IEMList> view = NewViewOf(list.get());
                    view->BeginUpdate();
                    for (auto& item : items) view->Add(item.get(), false);
                    view->EndUpdate();
                    FSortedView = view;
                } catch (...) {
                    // If reading, comparing or building the view fails, the model list itself
                    // serves as the view. The rows then appear in model order and the error is
                    // reported without interrupting the user.
                    FSortedView = list;
                    BaseModel::ReportSilentException(0, BaseRuntime::NelkoES_Unknown, std::current_exception());
                }
                sorted = true;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return sorted;
}

// Shows the items in the order of the given list instead of sorting them. A null list removes the
// view and resets the order to 0.
void TEMListObjectSource::SetSpecificOrder(IEMList* list, std::uint16_t order) {
    if (FSorting) return;
    FSorting = true;
    // With no sort property, SourceChanged does not sort again, which would replace the given
    // order at the next change.
    FSortProperty.clear();
    try {
        BeforeObjectSourceSort();
        FSortedView = nullptr;
        Intf<IEMList> model = ModelList();
        if (list && model) {
            Intf<IEMList> view = NewViewOf(model.get());
            view->BeginUpdate();
            for (int i = 0; i < list->GetCount(); ++i) view->Add(list->GetItems(i).get(), false);
            view->EndUpdate();
            FSortedView = view;
            FSortOrder = order;
        } else {
            FSortOrder = 0;
        }
    } catch (...) {
        AfterObjectSourceSort();
        FSorting = false;
        Refresh();
        throw;
    }
    AfterObjectSourceSort();
    FSorting = false;
    Refresh();
}

// Row commands act on the model list; a sorted view is then built again from it.
int TEMListObjectSource::DoAddRow() {
    Intf<IEMList> list = ModelList();
    if (!list) return -1;
    Intf<IEMRoot> object = Rtl::Supports<IEMRoot>(CreateObject());
    if (!object) return -1;
    list->InitNewObject(object.get());
    int index;
    {
        // The scope names the row the new item will take. With five items it is row 5, the same
        // index the handler finds for the appended item, so the insert article is recognised as
        // this command's own.
        TCommandScope scope(this, ViewKit::sckRowInserted, list->GetCount(), -1);
        index = list->Add(object.get(), true);
    }
    if (FSortedView) {
        // The view is a list of its own and does not yet contain the new item. It is rebuilt
        // first, then the item is looked up in it, because callers expect the displayed row and
        // not the model index.
        ChangeSortOrderPrim(FSortProperty, false);
        index = IndexOfWorkObject(object.get());
    }
    return index;
}

int TEMListObjectSource::DoInsertRow(int row) {
    Intf<IEMList> list = ModelList();
    if (!list) return -1;
    // Under a sorted view the requested position has no meaning, since the sort decides where the
    // item appears. The item is then appended to the model list.
    if (row == GetRowCount() || FSortedView) return DoAddRow();
    Intf<IEMRoot> object = Rtl::Supports<IEMRoot>(CreateObject());
    if (!object) return -1;
    list->InitNewObject(object.get());
    list->Insert(row, object.get());
    return row;
}

void TEMListObjectSource::DoDeleteRow(int row) {
    Intf<IEMList> list = ModelList();
    if (!list) return;
    Intf<IEMRoot> item = Rtl::Supports<IEMRoot>(GetWorkObject(row));
    // Translates the displayed row into a model index: row 0 of a sorted view may be item 7 of the
    // model list. The scope and Delete both need the model index, as the handler also searches the
    // model list.
    int index = IndexOfTarget(list.get(), item.get());
    if (index < 0) return;
    {
        TCommandScope scope(this, ViewKit::sckRowDeleted, index, -1);
        list->Delete(index, true);
    }
    if (FSortedView) ChangeSortOrderPrim(FSortProperty, false);
}

void TEMListObjectSource::DoMoveRow(int from, int to) {
    Intf<IEMList> list = ModelList();
    if (!list) return;
    if (FSortedView) return; // the order of a sorted view is the sort's
    list->Move(from, to);
}

void TEMListObjectSource::InitRow(int row, Rtl::IInterface* object) {
    ViewKit::TQblBasePAObjectSource::InitRow(row, object);
    // The base class has its turn first; the item's own defaults are applied after it.
    if (Intf<IEMRoot> item = Rtl::Supports<IEMRoot>(GetWorkObject(row))) item->ApplyDefault();
}

void TEMListObjectSource::Modifying(Rtl::TObject* sender, int row, const std::string& property) {
    ViewKit::TQblBasePAObjectSource::Modifying(sender, row, property);
    if (!Active()) return;
    // An item already in its modifying state is left alone, so several edits to one row enter that
    // state once.
    if (Intf<IEMRoot> item = Rtl::Supports<IEMRoot>(GetWorkObject(row)); item && !item->GetIsModifying())
        item->Modifying(property);
}

void TEMListObjectSource::NotifyChange(Rtl::TObject* sender, int row, const Rtl::Variant& value,
                                       const std::string& property) {
    ViewKit::TQblBasePAObjectSource::NotifyChange(sender, row, value, property);
    // Covers values that change without a prior call to Modifying, so that the item still enters
    // its modifying state.
    if (Intf<IEMRoot> item = Rtl::Supports<IEMRoot>(GetWorkObject(row)); item && !item->GetIsModifying())
        item->Modifying(property);
}

void TEMListObjectSource::CancelModifying(Rtl::TObject* sender, int row, const std::string& property) {
    ViewKit::TQblBasePAObjectSource::CancelModifying(sender, row, property);
    if (Intf<IEMRoot> item = Rtl::Supports<IEMRoot>(GetWorkObject(row)); item && item->GetIsModifying())
        item->ClearModifying();
}

Intf<Rtl::IInterface> TEMListObjectSource::RequestMasterObject(const std::string& cursorName,
                                                               const std::string& propertyName) {
    Intf<IEMList> list = GetEMList();
    if (!list || cursorName.empty()) return nullptr;
    // The row comes from a cursor and so counts in displayed rows, which is why the item is taken
    // from GetEMList and not from the model list. A cursor without a current row gives null.
    int row = CursorByName(cursorName)->CurrentRow();
    if (row < 0 || row >= list->GetCount()) return nullptr;
    Intf<BaseRuntime::IQblPropertyAware> aware = Rtl::Supports<BaseRuntime::IQblPropertyAware>(list->GetItems(row));
    if (!aware) return nullptr;
    Intf<BaseRuntime::IQblProperty> prop = aware->GetPropByName(propertyName);
    if (Intf<BaseRuntime::IQblInterface> held = Rtl::Supports<BaseRuntime::IQblInterface>(prop)) return held->GetValue();
    return nullptr;
}

// ---- TEMRootObjectSource

void TEMRootObjectSource::AfterConstruction() {
    ViewKit::TQblCustomPAObjectSourceUni::AfterConstruction();
    BuildCatalogue(this, this);
}

void TEMRootObjectSource::BeforeDestruction() {
    // Unsubscribes directly and leaves the data object in place, unlike the list source, which
    // gets there by clearing its list. The bound handler must be gone before this object is.
    Unsubscribe();
    ViewKit::TQblCustomPAObjectSourceUni::BeforeDestruction();
}

Intf<IEMRoot> TEMRootObjectSource::GetEMRoot() { return Rtl::Supports<IEMRoot>(FDataObject); }

void TEMRootObjectSource::SetEMRoot(IEMRoot* root) { SetDataObject(Intf<Rtl::IInterface>(root)); }

// Follows the same order as the list source: unsubscribe before the object goes, subscribe after
// one has arrived, and keep the subscription when one object replaces another.
void TEMRootObjectSource::SetDataObject(const Intf<Rtl::IInterface>& value) {
    Intf<IEMRoot> a = GetEMRoot(), b = Rtl::Supports<IEMRoot>(value);
    if ((a && b && BrokerSameObject(a.get(), b.get())) || (!FDataObject && !value)) return;
    if (!value) Unsubscribe();
    const bool fromNil = !FDataObject;
    FDataObject = value;
    if (fromNil) Subscribe();
    Refresh();
}

void TEMRootObjectSource::Subscribe() {
    if (!Active() || !FDataObject || FSubscribed) return;
    Intf<BaseRuntime::IPublisher> publisher = BrokerPublisher();
    if (!publisher) return;
    publisher->Subscribe(BaseModel::AUT_APPLICATION, BaseModel::ART_MODIFIED,
                         BaseRuntime::TArticleHandler::Bind<&TEMRootObjectSource::HandleModifiedArticle>(this));
    FSubscribed = true;
}

void TEMRootObjectSource::Unsubscribe() {
    if (!FSubscribed) return;
    FSubscribed = false;
    if (Intf<BaseRuntime::IPublisher> publisher = BrokerPublisher())
        publisher->Unsubscribe(BaseModel::AUT_APPLICATION, BaseModel::ART_MODIFIED,
                               BaseRuntime::TArticleHandler::Bind<&TEMRootObjectSource::HandleModifiedArticle>(this));
}

void TEMRootObjectSource::ActiveStateChanged() {
    ViewKit::TQblCustomPAObjectSourceUni::ActiveStateChanged();
    if (ActiveState() == ViewKit::asRunning)
        Subscribe();
    else
        Unsubscribe();
}

void TEMRootObjectSource::HandleModifiedArticle(BaseRuntime::IPubArticle* a) {
    Intf<IEMRoot> root = GetEMRoot();
    TEMObjectModifiedArticle* article = ModifiedArticle(a);
    if (!Active() || !root || !article) return;
    // Both the publishing object and the target must be the root itself. Changes that concern
    // something else, such as an item within it, are ignored.
    if (!BrokerSameObject(article->GetExpObject().get(), root.get()) ||
        !BrokerSameObject(article->GetTarget().get(), root.get()))
        return;
    using namespace BaseStore;
    auto kindOf = [](TModificationType t) {
        return t == mtInsert ? ViewKit::sckRowInserted : t == mtDelete ? ViewKit::sckRowDeleted : ViewKit::sckAllRowsDeleted;
    };
    switch (article->GetModificationType()) {
    case mtInsert:
    case mtDelete:
    case mtDeleted: {
        int kind = kindOf(article->GetModificationType());
        // This source shows a single object, so the row is 0 in every notice.
        if (!IsActiveCommand(kind, 0, -1)) SourceChanged(nullptr, kind, 0, -1);
        break;
    }
    case mtUpdate: {
        int c = article->GetPropertyName().empty() ? -1 : IndexOfPropertyName(article->GetPropertyName());
        if (c < 0)
            SourceChanged(nullptr, ViewKit::sckRow, 0, -1);
        else if (!IsActiveCommand(ViewKit::sckValue, 0, c))
            SourceChanged(nullptr, ViewKit::sckValue, 0, c);
        break;
    }
    case mtClear:
    case mtTemplateApplied:
    case mtRefresh: Refresh(); break;
    default: break;
    }
}

void TEMRootObjectSource::Modifying(Rtl::TObject* sender, int row, const std::string& property) {
    ViewKit::TQblCustomPAObjectSourceUni::Modifying(sender, row, property);
    if (Intf<IEMRoot> root = GetEMRoot()) ModifyingWithHint(root.get(), property);
}

void TEMRootObjectSource::NotifyChange(Rtl::TObject* sender, int row, const Rtl::Variant& value,
                                       const std::string& property) {
    ViewKit::TQblCustomPAObjectSourceUni::NotifyChange(sender, row, value, property);
    Intf<IEMRoot> root = GetEMRoot();
    // Calls for properties this source does not know are passed over, and so is a root that is
    // already being modified. Otherwise the root enters its modifying state here, with the same
    // lock hint as in Modifying.
    if (root && !root->GetIsModifying() && IndexOfPropertyName(property) >= 0) ModifyingWithHint(root.get(), property);
}

void TEMRootObjectSource::CancelModifying(Rtl::TObject* sender, int row, const std::string& property) {
    ViewKit::TQblCustomPAObjectSourceUni::CancelModifying(sender, row, property);
    if (Intf<IEMRoot> root = GetEMRoot(); root && root->GetIsModifying()) root->ClearModifying();
}

} // namespace BaseViews

namespace BaseViews {

Rtl::Variant TEMListObjectSource::DoGetValue(int row, const std::string& property) {
    // A handler that returns false leaves the value to the normal property read, and whatever it
    // wrote into the variant is discarded.
    if (OnCalcValue) {
        Rtl::Variant value;
        if (OnCalcValue(this, row, property, value)) return value;
    }
    return ViewKit::TQblBasePAObjectSource::DoGetValue(row, property);
}

void TEMListObjectSource::DoUpdateValue(int row, const std::string& property, const Rtl::Variant& value) {
    // When the handler reports the value as stored, the base class does not write it to the
    // property. Calculated columns with no property behind them depend on this.
    if (OnStoreValue && OnStoreValue(this, row, property, value)) return;
    ViewKit::TQblBasePAObjectSource::DoUpdateValue(row, property, value);
}

} // namespace BaseViews
