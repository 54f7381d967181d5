#pragma once
// The in-memory model of one language: modules, sets of entries, the language's summary, and the parser of the
// language XML files that fills it. Keys compare without regard to case; the first item stored under a key stays.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace LanguageKit {

class TMLFEntry {
public:
    TMLFEntry(std::string id, std::string value) : ID(std::move(id)), Value(std::move(value)) {}
    std::string ID;
    std::string Value;
};

// An owning container with one cursor shared by lookups and iterations (-1: before the first item).
template <class T>
class TMLFList {
public:
    void Reset() { FCursor = -1; }
    bool Next() {
        if (FCursor + 1 >= static_cast<int>(FItems.size())) return false;
        ++FCursor;
        return true;
    }
    T* Current() const {
        return FCursor >= 0 && FCursor < static_cast<int>(FItems.size()) ? FItems[FCursor].get() : nullptr;
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    // None given: nothing (the count is always current). A duplicate key is not stored and is destroyed.
    void Add(std::unique_ptr<T> item);
    bool FindKey(std::string_view key);
    T* Item(int index) const { return FItems[index].get(); }
    void RemoveAll() {
        FItems.clear();
        FIndex.clear();
        FCursor = -1;
    }

private:
    std::vector<std::unique_ptr<T>> FItems;
    // Folded key to position: lookups stay constant-time in sets of thousands of entries.
    std::unordered_map<std::string, int> FIndex;
    int FCursor = -1;
};

class TMLFSet {
public:
    explicit TMLFSet(std::string name = {}) : Name(std::move(name)) {}
    std::string Name;
    void Reset() { FEntries.Reset(); }
    bool Next() { return FEntries.Next(); }
    TMLFEntry* GetData() const { return FEntries.Current(); }
    TMLFEntry* GetMLFEntry() const { return FEntries.Current(); }
    void Add(std::unique_ptr<TMLFEntry> entry) { FEntries.Add(std::move(entry)); }
    void Clear() { FEntries.RemoveAll(); }
    void RemoveEntries() { FEntries.RemoveAll(); }
    int GetCount() const { return FEntries.Count(); }
    TMLFEntry* Entry(int index) const { return FEntries.Item(index); }

private:
    TMLFList<TMLFEntry> FEntries;
};

class TMLFModule {
public:
    explicit TMLFModule(std::string name = {}) : Name(std::move(name)) {}
    std::string Name; // the module title
    void Reset() { FSets.Reset(); }
    bool Next() { return FSets.Next(); }
    bool Find(std::string_view name) { return FSets.FindKey(name); }
    TMLFSet* GetMLFSet() const { return FSets.Current(); }
    void Add(std::unique_ptr<TMLFSet> set) { FSets.Add(std::move(set)); }
    void RemoveSets() { FSets.RemoveAll(); }
    int GetCount() const { return FSets.Count(); }
    TMLFSet* Set(int index) const { return FSets.Item(index); }

private:
    TMLFList<TMLFSet> FSets;
};

// One language as its files name it. LanguageEn is the key under which the language is offered and chosen; the
// Windows identifiers are carried as text.
class TMLFLanguageSummary {
public:
    std::string LanguageAbb;
    std::string Win32PrimaryId;
    std::string LanguageExt;
    std::string Win32SubId;
    std::string LanguageEn;
};
using TMLFLanguageSummaryRef = std::shared_ptr<TMLFLanguageSummary>;

class TMLFLanguage {
public:
    void Reset() { FModules.Reset(); }
    bool Next() { return FModules.Next(); }
    bool Find(std::string_view title) { return FModules.FindKey(title); }
    TMLFModule* GetMLFModule() const { return FModules.Current(); }
    void Add(std::unique_ptr<TMLFModule> module) { FModules.Add(std::move(module)); }
    void AddModule(std::unique_ptr<TMLFModule> module) { Add(std::move(module)); }
    void RemoveModules() {
        FModules.RemoveAll();
        CurrentModule = nullptr;
    }
    int GetCount() const { return FModules.Count(); }
    TMLFModule* Module(int index) const { return FModules.Item(index); }
    // The module with that title (case-insensitive) becomes current; none leaves the current one.
    bool SetMLFModule(std::string_view title);

    TMLFModule* CurrentModule = nullptr;
    // Set by the summary pass; shared with whoever lists it.
    TMLFLanguageSummaryRef Summary;

private:
    TMLFList<TMLFModule> FModules;
};

struct TMLFSummaryItem {
    TMLFLanguageSummaryRef Summary;
};

class TMLFLanguageSummaries {
public:
    void Reset() { FItems.Reset(); }
    bool Next() { return FItems.Next(); }
    // The summary whose LanguageEn is the name (case-insensitive), or none; moves the cursor like the others.
    TMLFLanguageSummary* Find(std::string_view languageEn);
    TMLFLanguageSummary* GetData() const;
    // Not stored when its LanguageEn is listed already.
    void Add(TMLFLanguageSummaryRef summary);
    void RemoveLanguageSummaries() { FItems.RemoveAll(); }
    int GetCount() const { return FItems.Count(); }
    TMLFLanguageSummary* Summary(int index) const;
    void SetXMLLocation(std::string folder) { FXMLLocation = std::move(folder); }
    const std::string& XMLLocation() const { return FXMLLocation; }

private:
    TMLFList<TMLFSummaryItem> FItems;
    std::string FXMLLocation;
};

// Two keys are the same when their folded forms are equal.
std::string FoldKey(std::string_view key);
inline const std::string& KeyOf(const TMLFEntry& item) { return item.ID; }
inline const std::string& KeyOf(const TMLFSet& item) { return item.Name; }
inline const std::string& KeyOf(const TMLFModule& item) { return item.Name; }
inline const std::string& KeyOf(const TMLFSummaryItem& item) { return item.Summary->LanguageEn; }

template <class T>
void TMLFList<T>::Add(std::unique_ptr<T> item) {
    if (!item) return;
    if (!FIndex.emplace(FoldKey(KeyOf(*item)), static_cast<int>(FItems.size())).second) return;
    FItems.push_back(std::move(item));
}

template <class T>
bool TMLFList<T>::FindKey(std::string_view key) {
    const auto found = FIndex.find(FoldKey(key));
    if (found == FIndex.end()) return false;
    FCursor = found->second;
    return true;
}

// The parse context shared by all files of one loading run.
struct TMLFDatas {
    std::string ModuleTitle;
    std::string SetName;
    std::string PendingID;
    std::string PendingValue;
};

} // namespace LanguageKit
