#pragma once
// The platform's lists: the pointer list TList and the string lists TStrings / TStringList (strings with an
// object per item, text forms, name=value pairs, sorting and duplicates rules).

#include "platform/rtl/Classes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Rtl {

class TStream;

// The largest count or capacity a list accepts.
inline constexpr int MaxListSize = MaxInt / 16;

// What happens when an item equal to a present one is added to a sorted list.
enum TDuplicates { dupIgnore, dupAccept, dupError };

using TNotifyEvent = std::function<void(TObject* sender)>;

// ---- TList

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

class TList : public TObject {
    TN_CLASS(TList, TObject)
public:
    using TCompare = std::function<int(void* item1, void* item2)>;

    TList() = default;
    ~TList() override;

    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    // The index the item had, -1 when absent.
    int Remove(void* item);
    int IndexOf(void* item) const;
    // Removes the item without deleting it (notified as extracted); returns it, or null when absent.
    void* Extract(void* item);
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    virtual void Clear();

    int Count() const { return FCount; }
    // Growing adds null items; shrinking deletes the items above.
    void SetCount(int newCount);
    int Capacity() const { return static_cast<int>(FList.size()); }
    void SetCapacity(int newCapacity);
    void* Items(int index) const;
    void SetItems(int index, void* item);
    void* First() const { return Items(0); }
    void* Last() const { return Items(FCount - 1); }
    void** List() { return FList.data(); }

    void Sort(const TCompare& compare);
    // Removes every null item.
    void Pack();
    // Grows the capacity when the list is full; returns the list.
    TList* Expand();

protected:
    // Told about every non-null item that enters or leaves the list.
    virtual void Notify(void* ptr, TListNotification action) {}
    virtual void Grow();
    [[noreturn]] static void Error(const char* message, long long data);

private:
    void CheckIndex(int index) const;
    std::vector<void*> FList; // its size is the capacity
    int FCount = 0;
};

// ---- TStrings

// The abstract string list: what every list of strings with objects offers on top of a few primitives.
class TStrings : public TPersistent {
    TN_CLASS(TStrings, TPersistent)
public:
    // Primitives.
    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& s);
    virtual TObject* GetObject(int index) const { return nullptr; }
    virtual void PutObject(int index, TObject* object) {}
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void InsertObject(int index, const std::string& s, TObject* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int Capacity() const { return Count(); }
    virtual void SetCapacity(int newCapacity) {}

    std::string Strings(int index) const { return Get(index); }
    void SetStrings(int index, const std::string& s) { Put(index, s); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* object) { PutObject(index, object); }

    virtual int Add(const std::string& s);
    virtual int AddObject(const std::string& s, TObject* object);
    void AddStrings(const TStrings* strings);
    // Copies the strings and objects of another string list.
    void Assign(TPersistent* source) override;
    // The same strings in the same order (exact comparison).
    bool Equals(const TStrings* strings) const;
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);

    virtual int IndexOf(std::string_view s) const;
    // The first item whose name part is the name (CompareStrings); descendants may look up differently.
    virtual int IndexOfName(std::string_view name) const;
    int IndexOfObject(const TObject* object) const;

    // Lines each ended by CR LF; setting accepts CR LF, LF or CR and replaces the contents.
    std::string Text() const;
    virtual void SetText(std::string_view text);
    // Items separated by Delimiter; items holding blanks, the delimiter or the quote are quoted with QuoteChar
    // (a quote inside doubled). Setting splits at the delimiter and at blanks outside quotes.
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view text);
    // DelimitedText with "," and '"'.
    std::string CommaText() const;
    void SetCommaText(std::string_view text);
    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(char c) { FDelimiter = c; }
    char QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char c) { FQuoteChar = c; }
    char NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(char c) { FNameValueSeparator = c; }

    // The name part of a name=value item; empty when the item has no separator.
    std::string Names(int index) const;
    // The value of the first item with that name; empty when there is none.
    std::string Values(std::string_view name) const;
    // Sets or adds name=value; an empty value deletes the item.
    void SetValues(std::string_view name, std::string_view value);
    std::string ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, std::string_view value);

    // Text files: UTF-8, an initial UTF-8 byte-order mark skipped.
    virtual void LoadFromStream(TStream* stream);
    virtual void SaveToStream(TStream* stream) const;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // How IndexOf, IndexOfName and sorting compare: ASCII case-insensitive here.
    virtual int CompareStrings(std::string_view s1, std::string_view s2) const;

protected:
    // Called when the first BeginUpdate starts (true) and the last EndUpdate ends (false).
    virtual void SetUpdateState(bool updating) {}
    [[noreturn]] static void Error(const char* message, long long data);

private:
    char FDelimiter = ',';
    char FQuoteChar = '"';
    char FNameValueSeparator = '=';
    int FUpdateCount = 0;
};

// ---- TStringList

class TStringList : public TStrings {
    TN_CLASS(TStringList, TStrings)
public:
    using TCompare = std::function<int(TStringList* list, int index1, int index2)>;

    TStringList() = default;
    explicit TStringList(bool ownsObjects) : FOwnsObjects(ownsObjects) {}
    ~TStringList() override;

    int Count() const override { return static_cast<int>(FItems.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void Insert(int index, const std::string& s) override { InsertObject(index, s, nullptr); }
    void InsertObject(int index, const std::string& s, TObject* object) override;
    void Delete(int index) override;
    void Clear() override;
    int Capacity() const override { return static_cast<int>(FItems.capacity()); }
    void SetCapacity(int newCapacity) override;
    int Add(const std::string& s) override { return AddObject(s, nullptr); }
    int AddObject(const std::string& s, TObject* object) override;
    void Exchange(int index1, int index2) override;
    void Move(int curIndex, int newIndex) override;
    int IndexOf(std::string_view s) const override;

    // Binary search of a sorted list: true when found; index is where it is or would be inserted.
    bool Find(std::string_view s, int& index) const;
    // Sorts an unsorted list (a sorted one is in order already).
    void Sort();
    void CustomSort(const TCompare& compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    // When set, the list frees the objects of the items it deletes and clears.
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool value) { FOwnsObjects = value; }

    int CompareStrings(std::string_view s1, std::string_view s2) const override;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    void SetUpdateState(bool updating) override;
    virtual void Changed();
    virtual void Changing();

private:
    struct Item {
        std::string String;
        TObject* Object = nullptr;
    };
    void CheckIndex(int index) const;
    void InsertItem(int index, const std::string& s, TObject* object);
    void QuickSort(int l, int r, const TCompare& compare);
    std::vector<Item> FItems;
    TDuplicates FDuplicates = dupIgnore;
    bool FSorted = false;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
};

} // namespace Rtl
