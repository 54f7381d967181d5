#pragma once
// The model list: an ordered list of model objects that streams as a keyed list, reports its structural changes
// as changes of "Items" and, when it owns its items, is their parent.

#include "foundation/base/objects/QblDataList.h"
#include "model/intDUDuvModel.h"

namespace BaseModel {

class TEMList;

// The items of a model list: the base library's interface list (each item held by its identity and counted), which
// tells its list when it was sorted, so that the list's name cache does not answer positions from before.
class TEMListItems : public BaseRuntime::TQblInterfaceList {
    TN_CLASS(TEMListItems, BaseRuntime::TQblInterfaceList)
public:
    bool DoSort() override;

private:
    friend class TEMList;
    // Cleared by the list when it goes: someone holding the list's ISortable may keep the items alive longer.
    TEMList* FList = nullptr;
};

class TEMList : public TEMRoot, public IEMList, public IEMComparable {
    TN_CLASS(TEMList, TEMRoot, IEMList, IEMComparable)
    TN_EMROOT_FORWARDS_ONLY(TEMRoot)
public:
    // ISortable is the items list's own: sorting the list sorts its items.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return TEMRoot::_AddRef(); }
    std::int32_t _Release() override { return TEMRoot::_Release(); }
    void AssignTo(Rtl::TPersistent* dest) override { TEMRoot::AssignTo(dest); }
    void AssignIntf(BaseRuntime::IIntfPersistent* source) override { TEMRoot::AssignIntf(source); }
    void AssignIntfTo(Rtl::TPersistent* dest) override { TEMRoot::AssignIntfTo(dest); }
    Rtl::Intf<BaseRuntime::IIntfPersistent> Clone(bool copy) override { return TEMRoot::Clone(copy); }
    bool Equals(BaseRuntime::IIntfPersistent* other) override { return TEMRoot::Equals(other); }
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* obj) override { return obj == this; }
    bool SameInstance(BaseRuntime::IIntfPersistent* other) override { return TEMRoot::SameInstance(other); }
    using BaseRuntime::TIntfPersistent::SameInstance;

    // Count (read only), TemplateDisabler.
    static const Rtl::TPropertyTable& PublishedProperties();
    ~TEMList() override;
    void Constructed() override;

    void ApplyTemplate(IEMTemplate* t) override { TEMRoot::ApplyTemplate(t); }
    bool CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    void ClearModified() override;
    void Finalize() override;

    // IEMList
    std::int32_t Add(IEMRoot* item, bool notify = true) override;
    Rtl::Intf<IEMRoot> ByObjectName(const std::string& name) override;
    void Delete(std::int32_t index, bool notify = true) override;
    void Exchange(std::int32_t i, std::int32_t j) override;
    std::int32_t GetCapacity() override;
    std::int32_t GetCount() override;
    Rtl::TDuplicates GetDuplicates() override;
    Rtl::Intf<IEMRoot> GetItems(std::int32_t index) override;
    bool GetOwnsItems() override { return FOwnsItems; }
    bool GetSorted() override;
    std::string GetTemplateDisabler() override { return FTemplateDisabler; }
    std::int32_t IndexOf(IEMRoot* item) override;
    std::int32_t IndexOfName(const std::string& name) override;
    void InitNewObject(IEMRoot* item) override {}
    void Insert(std::int32_t index, IEMRoot* item) override;
    void Move(std::int32_t from, std::int32_t to) override;
    std::int32_t Remove(IEMRoot* item) override;
    void SetCapacity(std::int32_t value) override;
    void SetDuplicates(Rtl::TDuplicates value) override;
    void SetItems(std::int32_t index, IEMRoot* item) override;
    void SetOwnsItems(bool value) override { FOwnsItems = value; }
    void SetSorted(bool value) override;
    void SetTemplateDisabler(const std::string& value) override { FTemplateDisabler = value; }

    // IEMComparable
    std::int16_t GetComparableCounts(const std::string& name) override;
    void* GetComparisonMethod(const std::string& name, std::int16_t index) override;

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

    // Stores without notification: the old item detached, the new one attached.
    void SetItemsPrim(std::int32_t index, IEMRoot* item);

protected:
    void DoClear(bool notify, bool deep) override;
    void doEndUpdate(IEMList* changedObjects, Rtl::TStrings* changedNames) override;
    void MakeMember(IEMRoot* item);
    void MakeExMember(IEMRoot* item);
    bool AllItemTypesSame();
    void ClearNameIndex() { FNameIndex.clear(); }

    struct TNameEntry {
        std::string Name; // lower case
        std::int32_t Index;
    };
    // The item at the index by its identity (nil stays nil).
    Rtl::Intf<Rtl::IInterface> IdentityAt(std::int32_t index);

    std::vector<TNameEntry> FNameIndex;
    // Created in Constructed; held by its reference.
    Rtl::Intf<TEMListItems> FItems;
    bool FOwnsItems = true;
    std::string FTemplateDisabler;

private:
    friend class TEMListItems;
};

} // namespace BaseModel
