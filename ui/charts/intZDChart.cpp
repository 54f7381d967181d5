// The process-wide chart registry: chart names kept sorted without regard to case, each with its entry.

#include "ui/charts/intZDChart.h"

#include "platform/rtl/Classes.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>

namespace BaseViews {

namespace {

// Only the letters a to z change, so the other bytes of a name must match exactly. The sort order
// and the lookups both rest on this one function: "zzcharTB" and "ZzChartB" both become "ZZCHARTB"
// and so share one entry.
std::string Folded(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// FItems stays sorted by folded name, with at most one entry for a folded name, because Ensure is
// the one place that inserts and it puts a new name where Find says. The reads go through At,
// which turns an index outside the list, and the -1 of a failed search, into a null pointer.
class TChartRegistry : public Rtl::TInterfacedObject, public IChartRegistry {
    TN_CLASS(TChartRegistry, Rtl::TInterfacedObject, IChartRegistry)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    ~TChartRegistry() override {
        // The list lets its names go from the last to the first.
        while (!FItems.empty()) FItems.pop_back();
    }
    std::int32_t GetChartCount() override { return static_cast<std::int32_t>(FItems.size()); }
    Rtl::TClass GetChartEditorClass(const std::string& name) override {
        const TChartInfoItem* item = At(IndexOf(name));
        return item ? item->EditorClass : nullptr;
    }
    Rtl::TClass GetChartEditorClassAt(std::int32_t index) override {
        const TChartInfoItem* item = At(index);
        return item ? item->EditorClass : nullptr;
    }
    Rtl::TClass GetPrefEditorClassAt(std::int32_t index) override {
        const TChartInfoItem* item = At(index);
        return item ? item->PrefEditorClass : nullptr;
    }
    Rtl::TClass GetChartPropertyClassAt(std::int32_t index) override {
        const TChartInfoItem* item = At(index);
        return item ? item->PropertyClass : nullptr;
    }
    void GetChartPropertyGUIDAt(std::int32_t index, Rtl::TGUID& guid) override {
        const TChartInfoItem* item = At(index);
        guid = item ? item->PropertyIID : GUID_NULL;
    }
    // Later entries move down one index, so an index read before the call may point at another
    // chart afterwards. An unknown name is ignored.
    void DeleteChart(const std::string& name) override {
        const std::int32_t i = IndexOf(name);
        if (i >= 0) FItems.erase(FItems.begin() + i);
    }
    void RegisterChartProperty(const std::string& name, Rtl::TClass cls, const Rtl::TGUID& iid) override {
        TChartInfoItem& item = Ensure(name);
        item.PropertyClass = cls;
        item.PropertyIID = iid;
    }
    // The entry keeps its place and its other classes. The identifier becomes that of IInterface
    // rather than zero, which tells an unregistered property from one that was not registered at
    // all.
    void UnregisterChartProperty(const std::string& name) override {
        if (TChartInfoItem* item = At(IndexOf(name))) {
            item->PropertyClass = nullptr;
            item->PropertyIID = Rtl::IInterface::IID;
        }
    }
    void RegisterChartEditor(const std::string& name, Rtl::TClass cls) override { Ensure(name).EditorClass = cls; }
    void UnregisterChartEditor(const std::string& name) override {
        if (TChartInfoItem* item = At(IndexOf(name))) item->EditorClass = nullptr;
    }
    void RegisterPrefEditor(const std::string& name, Rtl::TClass cls) override { Ensure(name).PrefEditorClass = cls; }
    void UnregisterPrefEditor(const std::string& name) override {
        if (TChartInfoItem* item = At(IndexOf(name))) item->PrefEditorClass = nullptr;
    }

private:
    using TEntry = std::pair<std::string, std::unique_ptr<TChartInfoItem>>;
    // Binary search; the insertion point in `at` when missing.
    std::int32_t Find(const std::string& name, std::size_t* at = nullptr) const {
        const std::string key = Folded(name);
        // The comparison folds the stored name just as the key was folded; with any other order
        // the binary search would miss entries.
        auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                                   [](const TEntry& e, const std::string& k) { return Folded(e.first) < k; });
        if (at) *at = static_cast<std::size_t>(it - FItems.begin());
        // lower_bound gives the first entry not below the key, which may be a different name.
        // Among ZzChartA and ZzChartC, a search for ZzChartB sets the insertion point to 1 and
        // returns -1.
        return it != FItems.end() && Folded(it->first) == key ? static_cast<std::int32_t>(it - FItems.begin()) : -1;
    }
    std::int32_t IndexOf(const std::string& name) const { return Find(name); }
    TChartInfoItem* At(std::int32_t index) const {
        return index >= 0 && index < static_cast<std::int32_t>(FItems.size())
                   ? FItems[static_cast<std::size_t>(index)].second.get()
                   : nullptr;
    }
    // Returns the entry of the name, making an empty one if there is none. An existing entry keeps
    // the spelling of its first registration.
    TChartInfoItem& Ensure(const std::string& name) {
        std::size_t at = 0;
        const std::int32_t i = Find(name, &at);
        if (i >= 0) return *FItems[static_cast<std::size_t>(i)].second;
        auto it = FItems.emplace(FItems.begin() + static_cast<std::ptrdiff_t>(at), name,
                                 std::make_unique<TChartInfoItem>());
        return *it->second;
    }
    std::vector<TEntry> FItems;
};

// The static inside the function is built on the first call, so units that register charts during
// their own start-up can rely on it.
Rtl::Intf<IChartRegistry>& Registry() {
    static Rtl::Intf<IChartRegistry> registry;
    return registry;
}

} // namespace

// After ReleaseChartRegistry the next call makes a new registry without the earlier registrations.
Rtl::Intf<IChartRegistry> ChartRegistry() {
    if (!Registry()) Registry() = Rtl::Intf<IChartRegistry>(Rtl::New<TChartRegistry>());
    return Registry();
}

void ReleaseChartRegistry() { Registry() = nullptr; }

Rtl::Intf<IChartRegistry> NewChartRegistry() { return Rtl::Intf<IChartRegistry>(Rtl::New<TChartRegistry>()); }

void TChartForm::SetChart(IZDDesignedChart* chart) { FChart = Rtl::Intf<IZDDesignedChart>(chart); }

std::int32_t TChartForm::Execute() {
    ModalResult = 0;
    QWidget* w = Widget();
    // Qt takes up a change of modality only when a window is shown, so this must come before Show.
    w->setWindowModality(Qt::ApplicationModal);
    Show();
    while (!Closed() && w->isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    w->setWindowModality(Qt::NonModal);
    return ModalResult;
}

// The implementor must be fetched while the reference is still set, and the reference dropped
// before Free so that no release reaches a destroyed object. This needs an implementor that does
// not end with its last reference. An empty reference is left alone.
void FreeChartEditor(Rtl::Intf<IChartEditor>& editor) {
    if (!editor) return;
    Rtl::TObject* implementor = editor->GetImplementor();
    editor = nullptr;
    if (implementor) implementor->Free();
}

} // namespace BaseViews
