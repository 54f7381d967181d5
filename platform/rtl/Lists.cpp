/*
 * Implements a list of raw pointers, an abstract list of strings with attached objects, and the
 * concrete string list that stores them. The pointer list keeps its array sized to the capacity
 * and counts the used slots separately, reporting items that come and go through Notify. The
 * abstract string list builds text, delimited and name=value forms out of a few primitives such as
 * Get, Insert and Delete. The concrete one overrides many of these, adds sorted order with binary
 * search and can own its objects. Its change events are held back between BeginUpdate and
 * EndUpdate, which nest and must be paired, also when an exception passes.
 */
#include "platform/rtl/Lists.h"

#include "platform/rtl/Streams.h"

#include <algorithm>
#include <cstring>

namespace Rtl {

// ---- TList

TList::~TList() { Clear(); }

void TList::Error(const char* message, long long data) { throw EListError(Format(message, data)); }

void TList::CheckIndex(int index) const {
    if (index < 0 || index >= FCount) Error(Messages::ListIndexError, index);
}

void TList::Grow() {
    int capacity = Capacity();
    // The steps are 4 up to a capacity of 8, 16 up to 64, and a quarter beyond: 64 becomes 80, and
    // 80 becomes 100.
    int delta = capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4;
    SetCapacity(capacity + delta);
}

int TList::Add(void* item) {
    int result = FCount;
    if (result == Capacity()) Grow();
    FList[static_cast<std::size_t>(result)] = item;
    ++FCount;
    // Notified last, when the item is already in place and counted. Null items are stored but not
    // reported.
    if (item) Notify(item, lnAdded);
    return result;
}

void TList::Insert(int index, void* item) {
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > FCount) Error(Messages::ListIndexError, index);
    if (FCount == Capacity()) Grow();
    auto it = FList.begin() + index;
    // Opens the gap from the back so that no item is overwritten before it has moved. The slot at
    // FCount exists because of the growth check above.
    std::move_backward(it, FList.begin() + FCount, FList.begin() + FCount + 1);
    *it = item;
    ++FCount;
    if (item) Notify(item, lnAdded);
}

void TList::Delete(int index) {
    CheckIndex(index);
    void* temp = FList[static_cast<std::size_t>(index)];
    std::move(FList.begin() + index + 1, FList.begin() + FCount, FList.begin() + index);
    --FCount;
    // The last slot still holds a copy of the pointer that moved down, so it is cleared to keep
    // unused slots null.
    FList[static_cast<std::size_t>(FCount)] = nullptr;
    // The item is reported only after it has left the list, so a handler that frees it leaves no
    // dangling pointer behind in this slot.
    if (temp) Notify(temp, lnDeleted);
}

int TList::Remove(void* item) {
    int result = IndexOf(item);
    if (result >= 0) Delete(result);
    return result;
}

int TList::IndexOf(void* item) const {
    for (int i = 0; i < FCount; ++i)
        if (FList[static_cast<std::size_t>(i)] == item) return i;
    return -1;
}

void* TList::Extract(void* item) {
    // Only the first occurrence is taken out. A null item can be extracted too, but the result is
    // then null just as when nothing was found.
    int i = IndexOf(item);
    if (i < 0) return nullptr;
    FList[static_cast<std::size_t>(i)] = nullptr; // so that Delete does not report it as deleted
    Delete(i);
    if (item) Notify(item, lnExtracted);
    return item;
}

void TList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(FList[static_cast<std::size_t>(index1)], FList[static_cast<std::size_t>(index2)]);
}

void TList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    // newIndex is the item's final position. With A B C D, moving 0 to 2 rotates the first three
    // slots and gives B C A D.
    auto first = FList.begin();
    if (curIndex < newIndex)
        std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
    else
        std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
}

void TList::Clear() {
    // The count must reach zero first, because SetCapacity refuses a capacity below the count.
    // Dropping the items this way also reports each non-null one as deleted.
    SetCount(0);
    SetCapacity(0);
}

void TList::SetCount(int newCount) {
    if (newCount < 0 || newCount > MaxListSize) Error(Messages::ListCountError, newCount);
    if (newCount > Capacity()) SetCapacity(newCount);
    if (newCount > FCount) {
        std::fill(FList.begin() + FCount, FList.begin() + newCount, nullptr);
        FCount = newCount;
    } else {
        // Goes from the end so that each Delete has nothing to shift.
        for (int i = FCount - 1; i >= newCount; --i) Delete(i);
    }
}

void TList::SetCapacity(int newCapacity) {
    if (newCapacity < FCount || newCapacity > MaxListSize) Error(Messages::ListCapacityError, newCapacity);
    if (newCapacity == Capacity()) return;
    // The array's size is the capacity, so the slots beyond FCount really exist and hold null.
    FList.resize(static_cast<std::size_t>(newCapacity), nullptr);
    if (newCapacity == 0) FList.shrink_to_fit();
}

void* TList::Items(int index) const {
    CheckIndex(index);
    return FList[static_cast<std::size_t>(index)];
}

void TList::SetItems(int index, void* item) {
    CheckIndex(index);
    void* temp = FList[static_cast<std::size_t>(index)];
    // Storing the same pointer again must not report it as deleted, or an owner would free an item
    // that is still in the list.
    if (item == temp) return;
    FList[static_cast<std::size_t>(index)] = item;
    // The new item is already in its slot when the old one is reported, so a handler that looks at
    // the list does not find the old pointer here.
    if (temp) Notify(temp, lnDeleted);
    if (item) Notify(item, lnAdded);
}

void TList::Sort(const TCompare& compare) {
    if (FCount < 2) return;
    // The classic partition sort, with its scans kept inside the bounds even for an inconsistent comparison.
    void** list = FList.data();
    std::function<void(int, int)> sort = [&](int l, int r) {
        int i;
        do {
            i = l;
            int j = r;
            // The pivot is kept by value, so swaps cannot change it. For 3 1 2 the pivot is 1: the
            // first pass swaps 3 and 1, and the next pass over the last two slots swaps 3 and 2.
            void* p = list[(l + r) >> 1];
            do {
                while (i < r && compare(list[i], p) < 0) ++i;
                while (j > l && compare(list[j], p) > 0) --j;
                if (i <= j) {
                    std::swap(list[i], list[j]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            // Recurses into the left part only; the right part is handled by going round the outer
            // loop with l moved up to i.
            if (l < j) sort(l, j);
            l = i;
        } while (i < r);
    };
    sort(0, FCount - 1);
}

void TList::Pack() {
    // Going down means a deletion shifts only items that were already looked at, so neighbouring
    // nulls are not skipped.
    for (int i = FCount - 1; i >= 0; --i)
        if (!FList[static_cast<std::size_t>(i)]) Delete(i);
}

TList* TList::Expand() {
    // Makes room for one more item without adding it.
    if (FCount == Capacity()) Grow();
    return this;
}

// ---- TStrings

void TStrings::Error(const char* message, long long data) { throw EStringListError(Format(message, data)); }

void TStrings::Put(int index, const std::string& s) {
    // The object is read first because Delete removes it together with the string.
    TObject* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

void TStrings::InsertObject(int index, const std::string& s, TObject* object) {
    Insert(index, s);
    PutObject(index, object);
}

int TStrings::Add(const std::string& s) {
    int result = Count();
    Insert(result, s);
    return result;
}

int TStrings::AddObject(const std::string& s, TObject* object) {
    int result = Add(s);
    PutObject(result, object);
    return result;
}

void TStrings::AddStrings(const TStrings* strings) {
    if (!strings) return;
    BeginUpdate();
    try {
        for (int i = 0; i < strings->Count(); ++i) AddObject(strings->Get(i), strings->GetObject(i));
    } catch (...) {
        // The update must be closed on the error path as well, otherwise the count stays above
        // zero and change events stay silent for good.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(TPersistent* source) {
    if (auto* strings = dynamic_cast<TStrings*>(source)) {
        // Assigning a list to itself has to stop here, since Clear would empty the source before
        // it is copied.
        if (strings == this) return;
        BeginUpdate();
        try {
            Clear();
            AddStrings(strings);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    // Sources that are not string lists are left to the base class.
    TPersistent::Assign(source);
}

bool TStrings::Equals(const TStrings* strings) const {
    if (!strings) return false;
    int n = Count();
    if (n != strings->Count()) return false;
    // Strings are compared exactly and in order, whatever CompareStrings would say about case.
    // Attached objects play no part.
    for (int i = 0; i < n; ++i)
        if (Get(i) != strings->Get(i)) return false;
    return true;
}

void TStrings::Exchange(int index1, int index2) {
    BeginUpdate();
    try {
        // Both halves of the first item are saved before Put overwrites them.
        TObject* tempObject = GetObject(index1);
        std::string tempString = Get(index1);
        Put(index1, Get(index2));
        PutObject(index1, GetObject(index2));
        Put(index2, tempString);
        PutObject(index2, tempObject);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    // Both indexes are checked before anything changes, so that a bad target cannot lose the item.
    if (curIndex < 0 || curIndex >= Count()) Error(Messages::ListIndexError, curIndex);
    if (newIndex < 0 || newIndex >= Count()) Error(Messages::ListIndexError, newIndex);
    BeginUpdate();
    try {
        std::string tempString = Get(curIndex);
        TObject* tempObject = GetObject(curIndex);
        PutObject(curIndex, nullptr); // the item moves: an owning list must not free its object
        Delete(curIndex);
        // newIndex counts positions after the removal, so it is where the item ends up: A B C D
        // with 0 moved to 2 becomes B C A D.
        InsertObject(newIndex, tempString, tempObject);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::IndexOf(std::string_view s) const {
    // Equality is decided by CompareStrings, so a descendant's case rule applies here too.
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

int TStrings::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        std::string s = Get(i);
        // The name ends at the first separator, and a line without one never matches. With '=' as
        // the separator, "a=b=c" has the name "a".
        std::size_t p = s.find(FNameValueSeparator);
        if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

std::string TStrings::Text() const {
    std::string result;
    for (int i = 0; i < Count(); ++i) {
        result += Get(i);
        // The last line gets its break too, so a list with one empty string gives a lone line
        // break while an empty list gives an empty text.
        result += "\r\n";
    }
    return result;
}

void TStrings::SetText(std::string_view text) {
    BeginUpdate();
    try {
        Clear();
        std::size_t p = 0, n = text.size();
        while (p < n) {
            std::size_t start = p;
            while (p < n && text[p] != '\n' && text[p] != '\r') ++p;
            Add(std::string(text.substr(start, p - start)));
            // CR LF, a lone CR and a lone LF each count as one break. "a\r\n\r\nb" gives "a", an
            // empty string and "b", and a break at the very end adds no further item.
            if (p < n && text[p] == '\r') ++p;
            if (p < n && text[p] == '\n') ++p;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

namespace {
// The cast keeps bytes from 0x80 up, such as those of UTF-8 letters, from counting as negative and
// so as blanks where char is signed.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
// Used to skip blanks between items; NUL is left out because SetDelimitedText steps over it
// separately.
bool IsBlankNotNul(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

std::string QuotedStr(std::string_view s, char quote) {
    std::string result(1, quote);
    for (char c : s) {
        // A quote inside the text is doubled, so with the double quote a"b becomes "a""b".
        result += c;
        if (c == quote) result += quote;
    }
    result += quote;
    return result;
}

// Reads a quoted item starting at text[p] (the opening quote): doubled quotes stand for one, the item ends at
// the next single quote or at the end of the text. p ends behind the closing quote.
std::string ExtractQuoted(std::string_view text, std::size_t& p, char quote) {
    std::string result;
    ++p;
    while (p < text.size()) {
        if (text[p] == quote) {
            if (p + 1 < text.size() && text[p + 1] == quote) {
                result += quote;
                p += 2;
                continue;
            }
            ++p;
            return result;
        }
        result += text[p++];
    }
    return result;
}
} // namespace

std::string TStrings::DelimitedText() const {
    int n = Count();
    // A single empty string is written as a pair of quotes, because an empty result stands for a
    // list without items.
    if (n == 1 && Get(0).empty()) return std::string(2, FQuoteChar);
    std::string result;
    for (int i = 0; i < n; ++i) {
        std::string s = Get(i);
        // Blanks are quoted even when they are not the delimiter, since reading back also ends an
        // unquoted item at a blank.
        bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
            return IsBlankOrControl(c) || c == FQuoteChar || c == FDelimiter;
        });
        result += quote ? QuotedStr(s, FQuoteChar) : s;
        if (i + 1 < n) result += FDelimiter;
    }
    return result;
}

void TStrings::SetDelimitedText(std::string_view text) {
    BeginUpdate();
    try {
        Clear();
        std::size_t p = 0, n = text.size();
        while (p < n && IsBlankNotNul(text[p])) ++p;
        while (p < n) {
            std::string s;
            if (text[p] == FQuoteChar) {
                s = ExtractQuoted(text, p, FQuoteChar);
            } else {
                std::size_t start = p;
                while (p < n && !IsBlankOrControl(text[p]) && text[p] != FDelimiter) ++p;
                s = std::string(text.substr(start, p - start));
            }
            Add(s);
            while (p < n && IsBlankNotNul(text[p])) ++p;
            if (p < n && text[p] == FDelimiter) {
                if (p + 1 == n) Add(std::string()); // a delimiter at the very end stands before an empty item
                do
                    ++p;
                while (p < n && IsBlankNotNul(text[p]));
            } else if (p < n && text[p] == '\0') {
                // An unquoted item stops at a NUL and the blank skipping leaves it in place, so
                // without this step the loop would stay here adding empty items.
                ++p; // a NUL is no part of any item
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TStrings::CommaText() const {
    // DelimitedText takes its delimiter and quote from the fields, so both are switched for the
    // call and put back afterwards. The list is therefore written to for a moment although the
    // method is const.
    auto* self = const_cast<TStrings*>(this);
    char d = FDelimiter, q = FQuoteChar;
    self->FDelimiter = ',';
    self->FQuoteChar = '"';
    std::string result = DelimitedText();
    self->FDelimiter = d;
    self->FQuoteChar = q;
    return result;
}

void TStrings::SetCommaText(std::string_view text) {
    char d = FDelimiter, q = FQuoteChar;
    FDelimiter = ',';
    FQuoteChar = '"';
    try {
        SetDelimitedText(text);
    } catch (...) {
        // The caller's delimiter and quote are restored before the exception goes on, just as on
        // the normal path below.
        FDelimiter = d;
        FQuoteChar = q;
        throw;
    }
    FDelimiter = d;
    FQuoteChar = q;
}

std::string TStrings::Names(int index) const {
    std::string s = Get(index);
    std::size_t p = s.find(FNameValueSeparator);
    // A line without a separator has no name and gives an empty string.
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::Values(std::string_view name) const {
    int i = IndexOfName(name);
    // A missing name and a name with an empty value both give an empty string; IndexOfName tells
    // them apart.
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValues(std::string_view name, std::string_view value) {
    int i = IndexOfName(name);
    // Setting an empty value removes the line, and does nothing when the name is absent.
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    std::string item = std::string(name) + FNameValueSeparator + std::string(value);
    auto* list = dynamic_cast<TStringList*>(this);
    if (i < 0) {
        Add(item);
    } else if (list && list->Sorted()) {
        // A sorted list cannot replace in place: the new item goes where its order puts it.
        BeginUpdate();
        try {
            TObject* object = GetObject(i);
            // The object is detached first, because Delete would free it in a list that owns its
            // objects, and it is still needed for the new item.
            PutObject(i, nullptr);
            Delete(i);
            AddObject(item, object);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    } else {
        Put(i, item);
    }
}

std::string TStrings::ValueFromIndex(int index) const {
    std::string s = Get(index);
    std::size_t p = s.find(FNameValueSeparator);
    // Everything behind the first separator belongs to the value, so with '=' the line "a=b=c"
    // gives "b=c".
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int index, std::string_view value) {
    if (value.empty()) {
        if (index >= 0) Delete(index);
        return;
    }
    if (index < 0) {
        Add(std::string(1, FNameValueSeparator) + std::string(value));
        return;
    }
    SetValues(Names(index), value);
}

void TStrings::LoadFromStream(TStream* stream) {
    // Reads from the current position, not from the start. A position beyond the end gives a
    // negative size, which counts as nothing to read.
    std::int64_t size = stream->Size() - stream->Position();
    std::string s(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), '\0');
    if (!s.empty()) stream->ReadBuffer(s.data(), static_cast<std::int64_t>(s.size()));
    std::string_view text = s;
    // A UTF-8 byte order mark is dropped so that it does not become part of the first line.
    // SaveToStream does not write one.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    SetText(text);
}

void TStrings::SaveToStream(TStream* stream) const {
    std::string s = Text();
    stream->WriteBuffer(s.data(), static_cast<std::int64_t>(s.size()));
}

void TStrings::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TStrings::SaveToFile(const std::string& fileName) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
}

void TStrings::BeginUpdate() {
    // The state is announced while the count is still zero, since TStringList's Changing stays
    // silent once it is above zero. EndUpdate lowers the count first for the same reason.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    // A surplus call is ignored, so the count cannot go below zero.
    if (FUpdateCount == 0) return;
    --FUpdateCount;
    if (FUpdateCount == 0) SetUpdateState(false);
}

int TStrings::CompareStrings(std::string_view s1, std::string_view s2) const { return CompareText(s1, s2); }

// ---- TStringList

TStringList::~TStringList() {
    // The events are dropped first so that Clear cannot call a handler with a list that is being
    // destroyed.
    OnChange = nullptr;
    OnChanging = nullptr;
    Clear();
}

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) Error(Messages::ListIndexError, index);
}

void TStringList::Changed() {
    // Inside an update nothing is reported; the outermost EndUpdate then calls this once for all
    // the changes.
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

std::string TStringList::Get(int index) const {
    CheckIndex(index);
    return FItems[static_cast<std::size_t>(index)].String;
}

void TStringList::Put(int index, const std::string& s) {
    // Replacing a string in place could break the order that Find relies on, so a sorted list
    // refuses it.
    if (FSorted) Error(Messages::SortedListError, 0);
    CheckIndex(index);
    Changing();
    FItems[static_cast<std::size_t>(index)].String = s;
    Changed();
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return FItems[static_cast<std::size_t>(index)].Object;
}

void TStringList::PutObject(int index, TObject* object) {
    CheckIndex(index);
    Changing();
    FItems[static_cast<std::size_t>(index)].Object = object;
    Changed();
}

void TStringList::InsertObject(int index, const std::string& s, TObject* object) {
    // In a sorted list the position follows from the string, so callers have to use AddObject,
    // which finds the place itself.
    if (FSorted) Error(Messages::SortedListError, 0);
    if (index < 0 || index > Count()) Error(Messages::ListIndexError, index);
    InsertItem(index, s, object);
}

// Checks neither the index nor the sort order; the callers have done both.
void TStringList::InsertItem(int index, const std::string& s, TObject* object) {
    Changing();
    if (FItems.size() == FItems.capacity()) {
        int capacity = Capacity();
        int delta = capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4;
        FItems.reserve(static_cast<std::size_t>(capacity + delta));
    }
    FItems.insert(FItems.begin() + index, Item{s, object});
    Changed();
}

int TStringList::AddObject(const std::string& s, TObject* object) {
    int result;
    if (!FSorted) {
        result = Count();
    } else if (Find(s, result)) {
        // The existing item's index is returned and the object passed in is not stored.
        if (FDuplicates == dupIgnore) return result;
        if (FDuplicates == dupError) Error(Messages::DuplicateString, 0);
    }
    InsertItem(result, s, object);
    return result;
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    TObject* object = FItems[static_cast<std::size_t>(index)].Object;
    FItems.erase(FItems.begin() + index);
    // Freed after the item is gone, so an object whose destructor looks at the list no longer
    // finds itself there.
    if (FOwnsObjects && object) object->Free();
    Changed();
}

void TStringList::Clear() {
    if (FItems.empty()) return;
    Changing();
    std::vector<Item> items;
    items.swap(FItems); // the list is empty before any object's destructor runs
    if (FOwnsObjects)
        for (Item& item : items)
            if (item.Object) item.Object->Free();
    Changed();
}

// Any number below the present capacity only asks the vector to shrink towards its item count, so
// the resulting capacity need not be the number given.
void TStringList::SetCapacity(int newCapacity) {
    if (newCapacity < Count() || newCapacity > MaxListSize) Error(Messages::ListCapacityError, newCapacity);
    if (newCapacity > Capacity())
        FItems.reserve(static_cast<std::size_t>(newCapacity));
    else if (newCapacity < Capacity())
        FItems.shrink_to_fit();
}

void TStringList::Exchange(int index1, int index2) {
    if (FSorted) Error(Messages::SortedListError, 0);
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    // String and object change places together, and no object is freed.
    std::swap(FItems[static_cast<std::size_t>(index1)], FItems[static_cast<std::size_t>(index2)]);
    Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
    if (FSorted) Error(Messages::SortedListError, 0);
    if (curIndex == newIndex) return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    Changing();
    auto first = FItems.begin();
    if (curIndex < newIndex)
        std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
    else
        std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
    Changed();
}

int TStringList::IndexOf(std::string_view s) const {
    // Only a sorted list can be searched by halving; otherwise the base class goes through all
    // items.
    if (!FSorted) return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

// Needs the items in the order of the current CompareStrings. In a c e, looking for d moves l to
// 2, then h to 1, and returns false with index 2, the place where d belongs.
bool TStringList::Find(std::string_view s, int& index) const {
    bool result = false;
    int l = 0, h = Count() - 1;
    while (l <= h) {
        int i = static_cast<int>(static_cast<unsigned>(l + h) >> 1);
        int c = CompareStrings(FItems[static_cast<std::size_t>(i)].String, s);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                result = true;
                // Without duplicates the match is unique, and setting l to i ends the loop because
                // h is already i - 1. When duplicates are accepted the search goes on to the left
                // and ends at the first equal item.
                if (FDuplicates != dupAccept) l = i;
            }
        }
    }
    index = l;
    return result;
}

void TStringList::QuickSort(int l, int r, const TCompare& compare) {
    int i;
    do {
        i = l;
        int j = r;
        // The comparison takes indexes, so the pivot is remembered by its position rather than its
        // value.
        int p = static_cast<int>(static_cast<unsigned>(l + r) >> 1);
        do {
            while (i < r && compare(this, i, p) < 0) ++i;
            while (j > l && compare(this, j, p) > 0) --j;
            if (i <= j) {
                std::swap(FItems[static_cast<std::size_t>(i)], FItems[static_cast<std::size_t>(j)]);
                // When a swap moves the pivot item, p follows it. For C A B the pivot A is at 1;
                // swapping 0 and 1 puts it at 0, and p becomes 0.
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) QuickSort(l, j, compare);
        l = i;
    } while (i < r);
}

void TStringList::CustomSort(const TCompare& compare) {
    // A list kept sorted is left alone, as another order would break the binary search.
    if (FSorted || Count() < 2) return;
    Changing();
    // The whole sort counts as one change, so the events come once around it and not for each
    // swap.
    QuickSort(0, Count() - 1, compare);
    Changed();
}

void TStringList::Sort() {
    CustomSort([](TStringList* list, int i, int j) {
        return list->CompareStrings(list->FItems[static_cast<std::size_t>(i)].String,
                                    list->FItems[static_cast<std::size_t>(j)].String);
    });
}

void TStringList::SetSorted(bool value) {
    if (value == FSorted) return;
    // Has to run before the flag is set, because CustomSort does nothing on a list already marked
    // as sorted. Switching the flag off leaves the items as they are.
    if (value) Sort();
    FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
    if (value == FCaseSensitive) return;
    FCaseSensitive = value;
    if (FSorted) {
        // The order depends on the comparison: sort again under the new one.
        FSorted = false;
        // CustomSort would return at once with FSorted set, so the flag is down during the sort
        // and raised again afterwards.
        Sort();
        FSorted = true;
    }
}

int TStringList::CompareStrings(std::string_view s1, std::string_view s2) const {
    if (FCaseSensitive) {
        // Compares by byte value, so "B" comes before "a". The result is reduced to -1, 0 or 1.
        int c = s1.compare(s2);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return CompareText(s1, s2);
}

} // namespace Rtl
