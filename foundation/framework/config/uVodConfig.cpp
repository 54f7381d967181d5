/*
 * Implements the configuration tree: a configuration owns a root folder, folders hold subfolders
 * and a value list, and the value list keeps one comment per line. Counted references run
 * downwards from owner to root and from parent to subfolder, while the links back go through
 * shared weak cells, so a tree makes no reference cycle. Changes climb from a folder to its
 * configuration, which reports them at once or, inside an update, counts them and reports once
 * when the outermost update closes. Paths are resolved from the folder asked or from its active
 * subfolder, using the delimiter its owner supplies; a folder without an owner has none.
 */
#include "foundation/framework/config/uVodConfig.h"

#include "foundation/base/objects/QblDataList.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"

#include <algorithm>

namespace BaseRuntime {

using namespace Rtl;

namespace {

// These static objects enter the classes under their names while the program starts, so that they
// can be found by name.
const TClassRegistrar RegisterConfiguration(TVodConfiguration::StaticClass());
const TClassRegistrar RegisterFolder(TVodConfigFolder::StaticClass());
const TClassRegistrar RegisterValuelist(TVodValuelist::StaticClass());

// Gives null when another class implements the interface. Callers then fall back on the interface
// methods or keep a counted reference.
TVodConfigFolder* AsFolder(IVodConfigFolder* f) { return dynamic_cast<TVodConfigFolder*>(f); }

// An empty prefix never matches. For a folder without an owner, whose delimiter is empty, no path
// therefore counts as absolute.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The segments of a path: cut at the delimiter, each trimmed of blanks and control characters, up to the
// first empty one. Without a delimiter the whole text is one segment.
std::vector<std::string> Segments(std::string_view rest, const std::string& delimiter) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t next = delimiter.empty() ? std::string_view::npos : rest.find(delimiter, pos);
        std::string segment = Trim(rest.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
        // An empty segment ends the path and is not skipped: "A//B" gives A alone, and "A/" gives
        // A as well.
        if (segment.empty()) break;
        out.push_back(std::move(segment));
        if (next == std::string_view::npos) break;
        pos = next + delimiter.size();
    }
    return out;
}

[[noreturn]] void InvalidPath(const std::string& path) { throw EQblConfiguration("Invalid path: " + path); }

// A folder may not be put below itself: the tree would loop and no longer be reachable from its root.
void CheckNotAncestor(IVodConfigFolder* folder, IVodConfigFolder* target) {
    // The bound ends the walk after 100000 steps, even on a chain that loops.
    int guard = 0;
    for (IVodConfigFolder* p = target; p && guard < 100000; ++guard) {
        if (p == folder)
            throw EQblConfiguration("The folder \"" + folder->GetName() + "\" cannot be placed inside itself");
        auto* f = dynamic_cast<TVodConfigFolder*>(p);
        p = f ? f->GetParent().get() : nullptr; // the parent is held by its own parent or owner meanwhile
    }
}

// Cuts at the first equals sign, so "a=b=c" gives the name a and the value b=c. A line without one
// is taken as a name with an empty value.
void SplitLine(const std::string& line, std::string& name, std::string& value) {
    const std::size_t p = line.find('=');
    name = p == std::string::npos ? line : line.substr(0, p);
    value = p == std::string::npos ? std::string() : line.substr(p + 1);
}

} // namespace

// ---- TVodValuelist

int TVodValuelist::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string line = Get(i);
        const std::size_t p = line.find(NameValueSeparator());
        if (p != std::string::npos && Sys::AnsiSameText(std::string_view(line).substr(0, p), name)) return i;
    }
    return -1;
}

std::string TVodValuelist::GetCommentByName(std::string_view name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : GetComments(i);
}

void TVodValuelist::SetCommentByName(std::string_view name, const std::string& comment) {
    const int i = IndexOfName(name);
    if (i < 0) throw EStringListError("Can't add a comment to a value name that doesn't exist!");
    SetComments(i, comment);
}

std::string TVodValuelist::GetComments(int index) const {
    if (index < 0 || index >= Count()) throw EStringListError(Format(Messages::ListIndexError, index));
    // The comments may be fewer than the lines, since they are filled up only when needed. A line
    // beyond their end has an empty comment.
    return static_cast<std::size_t>(index) < FComments.size() ? FComments[static_cast<std::size_t>(index)] : std::string();
}

void TVodValuelist::SetComments(int index, const std::string& comment) {
    if (index < 0 || index >= Count()) throw EStringListError(Format(Messages::ListIndexError, index));
    FComments.resize(static_cast<std::size_t>(Count()));
    FComments[static_cast<std::size_t>(index)] = comment;
}

int TVodValuelist::AddObject(const std::string& s, TObject* object) {
    const int before = Count();
    const int index = TQblStreamableStringlist::AddObject(s, object);
    // The comments follow only when the base list really gained a line. They are first brought to
    // the old count, because the vector may be shorter and the insertion position must exist. The
    // position is the index the base returned, which need not be the end.
    if (Count() > before) {
        FComments.resize(static_cast<std::size_t>(before));
        FComments.insert(FComments.begin() + index, std::string());
    }
    return index;
}

void TVodValuelist::InsertObject(int index, const std::string& s, TObject* object) {
    const int before = Count();
    TQblStreamableStringlist::InsertObject(index, s, object);
    if (Count() > before) {
        // As when adding, the vector is filled up to the old count first. With 3 lines, 1 stored
        // comment and an insertion at 2, inserting without this would point past the end.
        FComments.resize(static_cast<std::size_t>(before));
        FComments.insert(FComments.begin() + std::clamp(index, 0, before), std::string());
    }
}

// The base list goes first: when it refuses the index with an exception, the comments stay as they
// were.
void TVodValuelist::Delete(int index) {
    TQblStreamableStringlist::Delete(index);
    if (index >= 0 && static_cast<std::size_t>(index) < FComments.size()) FComments.erase(FComments.begin() + index);
}

void TVodValuelist::Clear() {
    TQblStreamableStringlist::Clear();
    FComments.clear();
}

void TVodValuelist::Exchange(int index1, int index2) {
    TQblStreamableStringlist::Exchange(index1, index2);
    // Both positions must exist before the swap, as a line without a comment may have no entry
    // yet.
    FComments.resize(static_cast<std::size_t>(Count()));
    std::swap(FComments[static_cast<std::size_t>(index1)], FComments[static_cast<std::size_t>(index2)]);
}

void TVodValuelist::Move(int curIndex, int newIndex) {
    TQblStreamableStringlist::Move(curIndex, newIndex);
    FComments.resize(static_cast<std::size_t>(Count()));
    auto first = FComments.begin();
    // A rotation shifts the comments between the two positions by one, as the lines do. Moving 0
    // to 2 turns p, q, r, s into q, r, p, s; moving 3 to 1 turns it into p, s, q, r.
    if (curIndex < newIndex) std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
    else if (newIndex < curIndex) std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
}

void TVodValuelist::SetCapacity(int newCapacity) {
    TQblStreamableStringlist::SetCapacity(newCapacity);
    if (newCapacity > 0) FComments.reserve(static_cast<std::size_t>(newCapacity));
}

// ---- TVodConfigFolder

TVodConfigFolder::TVodConfigFolder()
    : FValues(New<TVodValuelist>()), FSelf(std::make_shared<detail::TWeakCell<IVodConfigFolder>>(this)) {}

TVodConfigFolder::~TVodConfigFolder() = default;

// Empties the cell, so that subfolders held elsewhere find no parent and do not follow a stale
// address.
void TVodConfigFolder::BeforeDestruction() {
    TVodRoot::BeforeDestruction();
    FSelf->Target = nullptr;
}

// At most one of the two links is set: a counted one to a parent of another class, or the weak one
// to a TVodConfigFolder. The pointer returned carries no count.
IVodConfigFolder* TVodConfigFolder::ParentFolder() const {
    if (FForeignParent) return FForeignParent.get();
    return FParent ? FParent->Target : nullptr;
}

IVodConfiguration* TVodConfigFolder::OwnerConfiguration() const {
    if (FForeignOwner) return FForeignOwner.get();
    return FOwner ? FOwner->Target : nullptr;
}

// Without an owner the delimiter is empty. A path is then one single segment, and GetFolderPath
// joins the names with nothing between them.
std::string TVodConfigFolder::Delimiter() const {
    IVodConfiguration* owner = OwnerConfiguration();
    return owner ? owner->GetPathDelimiter() : std::string();
}

// The update count lives in the configuration, so an update opened on one folder holds back the
// reports of the whole tree.
void TVodConfigFolder::BeginUpdate() {
    if (IVodConfiguration* owner = OwnerConfiguration()) owner->BeginUpdate();
}

void TVodConfigFolder::EndUpdate() {
    if (IVodConfiguration* owner = OwnerConfiguration()) owner->EndUpdate();
}

void TVodConfigFolder::Changed() {
    if (IVodConfiguration* owner = OwnerConfiguration()) owner->Changed(this);
}

void TVodConfigFolder::RaiseDuplicate(const std::string& name) {
    throw EQblConfiguration("A folder named \"" + name + "\" already exists in the configuration!");
}

// Appends the folder and reports the change, which InsertFolder does not do. When the name is
// present, dupIgnore returns the folder already there, dupError raises and dupAccept lets both
// stand. The folder's owner is left as it is, and a former parent is not told.
Intf<IVodConfigFolder> TVodConfigFolder::AddFolder(IVodConfigFolder* folder) {
    if (!folder) return {};
    // Takes a count before anything else, so that the folder lives until the end of the call, also
    // when it is not added.
    Intf<IVodConfigFolder> hold(folder);
    CheckNotAncestor(folder, this);
    const std::string name = folder->GetName();
    const int existing = IndexOfFolderName(name);
    if (existing >= 0) {
        if (FDuplicates == dupIgnore) return FFolders[static_cast<std::size_t>(existing)];
        if (FDuplicates == dupError) RaiseDuplicate(name);
    }
    FFolders.push_back(hold);
    folder->SetParent(this);
    Changed();
    return hold;
}

Intf<IVodConfigFolder> TVodConfigFolder::CreateFolder(const std::string& name) {
    // Creates an object of this folder's own class, so a tree built on a derived folder class
    // consists of that class throughout.
    TObject* created = ClassType().Create();
    auto* folder = dynamic_cast<TVodConfigFolder*>(created);
    if (!folder) {
        created->Free();
        throw EQblConfiguration("The folder class " + std::string(ClassName()) + " cannot be created");
    }
    Intf<IVodConfigFolder> hold(folder);
    folder->SetOwner(OwnerConfiguration());
    // The name must be set before AddFolder, which checks it for duplicates. Writing the field
    // directly avoids the report that SetName would make on top of the one from AddFolder.
    folder->FName = name;
    return AddFolder(folder);
}

Intf<IVodConfigFolder> TVodConfigFolder::InsertFolder(IVodConfigFolder* folder, int index) {
    if (!folder) return {};
    Intf<IVodConfigFolder> hold(folder);
    CheckNotAncestor(folder, this);
    const std::string name = folder->GetName();
    // A present name raises under dupIgnore too. MoveFolder depends on this: it removes the old
    // entry after the insertion, so a refusal has to come as an exception.
    if (FDuplicates != dupAccept && IndexOfFolderName(name) >= 0) RaiseDuplicate(name);
    if (index < 0 || index > GetFolderCount()) throw EDataListError(Format(Messages::ListIndexError, index));
    FFolders.insert(FFolders.begin() + index, hold);
    folder->SetParent(this);
    return hold;
}

// Drops the list entry and nothing else. MoveFolder needs this, because the folder already has its
// new parent and must keep its owner.
void TVodConfigFolder::RemoveEntry(int index) {
    FFolders.erase(FFolders.begin() + index);
}

void TVodConfigFolder::RemoveFolder(IVodConfigFolder* folder) {
    const int index = IndexOfFolder(folder);
    if (index < 0) return;
    if (!FActiveIsSelf && FActiveSubFolder.get() == folder) FActiveSubFolder = nullptr;
    // The list may hold the last reference, and the folder is still used after its entry is
    // erased.
    Intf<IVodConfigFolder> hold(folder);
    RemoveEntry(index);
    folder->SetParent(nullptr);
    folder->SetOwner(nullptr);
    Changed();
}

void TVodConfigFolder::RemoveFolderAt(int index) { RemoveFolder(GetFolders(index).get()); }

// Detaches the folder and then finalizes it, which cuts the links within its branch as well. A
// folder that is not listed here is not removed but is finalized all the same.
void TVodConfigFolder::DeleteFolder(IVodConfigFolder* folder) {
    if (!folder) return;
    if (!FActiveIsSelf && FActiveSubFolder.get() == folder) FActiveSubFolder = nullptr;
    Intf<IVodConfigFolder> hold(folder);
    RemoveFolder(folder);
    folder->Finalize();
}

int TVodConfigFolder::IndexOfFolder(IVodConfigFolder* folder) {
    for (std::size_t i = 0; i < FFolders.size(); ++i)
        if (FFolders[i].get() == folder) return static_cast<int>(i);
    return -1;
}

int TVodConfigFolder::IndexOfFolderName(const std::string& name) {
    for (std::size_t i = 0; i < FFolders.size(); ++i)
        if (Sys::AnsiSameText(FFolders[i]->GetName(), name)) return static_cast<int>(i);
    return -1;
}

Intf<IVodConfigFolder> TVodConfigFolder::GetFolderByName(const std::string& name) {
    const int i = IndexOfFolderName(name);
    return i < 0 ? Intf<IVodConfigFolder>() : FFolders[static_cast<std::size_t>(i)];
}

Intf<IVodConfigFolder> TVodConfigFolder::GetFolders(int index) {
    if (index < 0 || index >= GetFolderCount()) throw EDataListError(Format(Messages::ListIndexError, index));
    return FFolders[static_cast<std::size_t>(index)];
}

// Takes everything out without a report. The active subfolder is unset, not put back to the folder
// itself; ResolvePath treats both alike and starts relative paths here.
void TVodConfigFolder::Clear() {
    FActiveIsSelf = false;
    FActiveSubFolder = nullptr;
    while (!FFolders.empty()) {
        Intf<IVodConfigFolder> first = FFolders.front();
        first->Finalize();
        FFolders.erase(FFolders.begin());
    }
    FValues->Clear();
}

void TVodConfigFolder::Finalize() {
    FActiveIsSelf = false;
    FActiveSubFolder = nullptr;
    // Works on a copy that holds counts, so the subfolders live through the loop whatever happens
    // to the list. The list itself is not emptied: a folder held outside keeps its subfolders,
    // though they no longer know their parent.
    const std::vector<Intf<IVodConfigFolder>> folders = FFolders;
    for (const auto& f : folders) f->Finalize();
    SetParent(nullptr);
    SetOwner(nullptr);
}

void TVodConfigFolder::Assign(IVodConfigFolder* source) {
    if (!source || source == this) return;
    // Keeps the source alive while this folder is cleared, as the source may lie below it.
    const Intf<IVodConfigFolder> hold(source);
    Clear();
    SetName(source->GetName());
    for (int i = 0; i < source->GetFolderCount(); ++i) {
        const Intf<IVodConfigFolder> sub = source->GetFolders(i);
        // The copy goes down recursively. The name is already right, so SetName in the inner call
        // returns at once.
        CreateFolder(sub->GetName())->Assign(sub.get());
    }
    for (int i = 0; i < source->GetValueCount(); ++i) {
        std::string name, value;
        SplitLine(source->GetValueItems(i), name, value);
        AddValue(name, value);
        SetCommentByName(name, source->GetCommentByName(name));
    }
    SetComment(source->GetComment());
    // Reports even when the source was empty. Within the configuration's Assign this and the
    // single steps fall into one report.
    Changed();
}

// ---- Values

int TVodConfigFolder::AddValue(const std::string& name, const std::string& value) {
    const int index = FValues->Add(name + "=" + value);
    Changed();
    return index;
}

int TVodConfigFolder::InsertValue(const std::string& name, const std::string& value, int index) {
    FValues->Insert(index, name + "=" + value);
    Changed();
    return index;
}

void TVodConfigFolder::DeleteValue(int index) {
    FValues->Delete(index);
    Changed();
}

std::string TVodConfigFolder::GetValueByName(const std::string& name) {
    const int i = FValues->IndexOfName(name);
    return i < 0 ? std::string() : FValues->ValueFromIndex(i);
}

// The default stands in for a missing name only; a name that is present with an empty value gives
// the empty text.
std::string TVodConfigFolder::DefaultValueByName(const std::string& name, const std::string& defaultValue) {
    return FValues->IndexOfName(name) < 0 ? defaultValue : GetValueByName(name);
}

void TVodConfigFolder::SetValueByName(const std::string& name, const std::string& value) {
    const int i = FValues->IndexOfName(name);
    if (i < 0) {
        FValues->Add(name + "=" + value);
        Changed();
        return;
    }
    const std::string current = FValues->ValueFromIndex(i);
    // The same value leaves the line untouched, spelling included: setting B to 2 keeps b=2, while
    // setting B to 3 makes it B=3.
    if (current == value) return;
    // A value is never deleted by setting it empty: the line stays as name=.
    FValues->Put(i, name + "=" + value);
    Changed();
}

int TVodConfigFolder::IndexOfValueName(const std::string& name) { return FValues->IndexOfName(name); }

std::string TVodConfigFolder::GetValueNames(int index) {
    FValues->Get(index); // the index check
    return FValues->Names(index);
}

void TVodConfigFolder::SetValueNames(int index, const std::string& name) {
    const std::string line = name + "=" + GetValues(index);
    if (line == FValues->Get(index)) return;
    FValues->Put(index, line);
    Changed();
}

// Goes through the name of the line, so with A=1 and a=3 the index 1 gives 1, the value of the
// first line of that name.
std::string TVodConfigFolder::GetValues(int index) { return GetValueByName(GetValueNames(index)); }

void TVodConfigFolder::SetValues(int index, const std::string& value) {
    const std::string line = GetValueNames(index) + "=" + value;
    if (line == FValues->Get(index)) return;
    FValues->Put(index, line);
    Changed();
}

std::string TVodConfigFolder::GetValueItems(int index) { return FValues->Get(index); }

// Stores the text as given and makes no report, unlike the other setters for a line.
void TVodConfigFolder::SetValueItems(int index, const std::string& line) { FValues->Put(index, line); }

std::string TVodConfigFolder::GetCommentByName(const std::string& name) { return FValues->GetCommentByName(name); }

void TVodConfigFolder::SetCommentByName(const std::string& name, const std::string& comment) {
    const int i = FValues->IndexOfName(name);
    if (i >= 0 && FValues->GetComments(i) == comment) return;
    FValues->SetCommentByName(name, comment); // fails for a name that does not exist
    Changed();
}

std::string TVodConfigFolder::GetComments(int index) { return FValues->GetComments(index); }

void TVodConfigFolder::SetComments(int index, const std::string& comment) {
    if (FValues->GetComments(index) == comment) return;
    FValues->SetComments(index, comment);
    Changed();
}

// Replaces the values by those of the list. The surrounding update turns the deletions and
// additions into one report, and it is closed on failure too, as the configuration would otherwise
// stay silent. A repeated name changes the line it finds, so the last value wins in the first
// position.
void TVodConfigFolder::LoadFromStrings(TStrings* strings) {
    BeginUpdate();
    try {
        while (FValues->Count() > 0) DeleteValue(FValues->Count() - 1);
        if (strings)
            for (int i = 0; i < strings->Count(); ++i) {
                const std::string line = strings->Get(i);
                if (line.find(strings->NameValueSeparator()) == std::string::npos) continue;
                SetValueByName(strings->Names(i), strings->ValueFromIndex(i));
            }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TVodConfigFolder::SaveToStrings(TStrings* strings) {
    if (!strings) return;
    strings->BeginUpdate();
    try {
        strings->Clear();
        // Sets by name, so lines with the same name end up as one entry.
        for (int i = 0; i < GetValueCount(); ++i) strings->SetValues(GetValueNames(i), GetValues(i));
    } catch (...) {
        strings->EndUpdate();
        throw;
    }
    strings->EndUpdate();
}

void TVodConfigFolder::Save() {
    if (IVodConfiguration* owner = OwnerConfiguration()) owner->SaveFolder(this);
}

// ---- Names, comments, links

void TVodConfigFolder::SetName(const std::string& value) {
    if (value == FName) return;
    if (IVodConfigFolder* parent = ParentFolder()) {
        const TDuplicates mode = parent->GetDuplicates();
        // The parent's list includes this folder, so a new spelling of its own name is refused as
        // well. Only an identical name passes, by the return above.
        if ((mode == dupIgnore || mode == dupError) && parent->IndexOfFolderName(value) >= 0) RaiseDuplicate(value);
    }
    FName = value;
    Changed();
}

void TVodConfigFolder::SetComment(const std::string& value) {
    if (value == FComment) return;
    FComment = value;
    Changed();
}

Intf<IVodConfigFolder> TVodConfigFolder::GetActiveSubFolder() {
    if (FActiveIsSelf) return Intf<IVodConfigFolder>(this);
    return FActiveSubFolder;
}

void TVodConfigFolder::SetActiveSubFolder(IVodConfigFolder* folder) {
    // The folder itself is kept without a count, so that a folder does not hold itself.
    FActiveIsSelf = folder == this;
    FActiveSubFolder = FActiveIsSelf ? nullptr : folder;
}

Intf<IVodConfiguration> TVodConfigFolder::GetOwner() { return Intf<IVodConfiguration>(OwnerConfiguration()); }

// Clears both links first, so that at most one is set afterwards. A TVodConfiguration is linked
// weakly because it already holds the tree, and a counted link back would keep both alive. An
// owner of another class is held by a count.
void TVodConfigFolder::SetOwner(IVodConfiguration* value) {
    FForeignOwner = nullptr;
    FOwner.reset();
    if (!value) return;
    if (auto* c = dynamic_cast<TVodConfiguration*>(value)) FOwner = c->WeakSelf();
    else FForeignOwner = value;
}

Intf<IVodConfigFolder> TVodConfigFolder::GetParent() { return Intf<IVodConfigFolder>(ParentFolder()); }

void TVodConfigFolder::SetParent(IVodConfigFolder* value) {
    FForeignParent = nullptr;
    FParent.reset();
    if (!value) return;
    if (auto* f = AsFolder(value)) FParent = f->WeakSelf();
    else FForeignParent = value;
}

// Puts the names of the parents in front one by one: for B, first "B", then "A/B", then
// "Root/A/B".
std::string TVodConfigFolder::GetFolderPath() {
    const std::string delimiter = Delimiter();
    std::string path = FName;
    // Walked upwards without recursion; a parent chain never loops back (each folder lists its subfolders).
    int guard = 0;
    for (IVodConfigFolder* p = ParentFolder(); p && guard < 100000; ++guard) {
        path = p->GetName() + delimiter + path;
        auto* folder = AsFolder(p);
        p = folder ? folder->ParentFolder() : p->GetParent().get();
    }
    return path;
}

// ---- Paths

IVodConfigFolder* TVodConfigFolder::ResolvePath(const std::string& path) {
    const std::string delimiter = Delimiter();
    if (path.empty()) return nullptr;
    if (path[0] == '.' && StartsWith(std::string_view(path).substr(1), delimiter)) return nullptr;
    IVodConfigFolder* active = FActiveIsSelf ? this : FActiveSubFolder.get();
    if (!active) active = this; // an unset active subfolder: relative paths start at the folder itself
    IVodConfigFolder* current;
    std::string rest;
    if (StartsWith(path, delimiter)) {
        current = this;
        rest = path.substr(1);
    } else if (path.compare(0, 2, "..") == 0) {
        current = active;
        rest = path;
        while (rest.compare(0, 2, "..") == 0) {
            // The climb ends at the folder asked, even if that has a parent of its own.
            if (current == this) return nullptr;
            auto* folder = AsFolder(current);
            current = folder ? folder->ParentFolder() : current->GetParent().get();
            if (!current) return nullptr;
            // One dot is used up per level, so "..." matches twice: it climbs, becomes "..",
            // climbs again and leaves ".". That last dot is dealt with below.
            rest.erase(0, 1);
        }
        // What remains is a single dot, alone or followed by the delimiter. From "../B" the rest
        // is "./B", whose first two characters are cut to leave B; from "..X" it is ".X", which is
        // refused.
        if (rest.size() > 1 && !(rest[0] == '.' && StartsWith(std::string_view(rest).substr(1), delimiter)))
            return nullptr;
        rest.erase(0, std::min<std::size_t>(2, rest.size()));
    } else {
        current = active;
        rest = path;
    }
    for (const std::string& segment : Segments(rest, delimiter)) {
        const Intf<IVodConfigFolder> next = current->GetFolderByName(segment);
        if (!next) return nullptr;
        current = next.get(); // held by its parent
    }
    return current;
}

bool TVodConfigFolder::FolderPathExists(const std::string& path) { return ResolvePath(path) != nullptr; }

void TVodConfigFolder::SetFolderPath(const std::string& path) {
    IVodConfigFolder* folder = ResolvePath(path);
    // Fails before the active subfolder is changed, so a bad path leaves the old choice in place.
    if (!folder) InvalidPath(path);
    SetActiveSubFolder(folder);
}

// Goes down the path and creates what is missing. Dots have no meaning here: a ".." is a folder
// name like any other. The active subfolder serves as the start of a relative path but is not
// changed.
Intf<IVodConfigFolder> TVodConfigFolder::ForceFolderPath(const std::string& path) {
    if (path.empty()) return {};
    const std::string delimiter = Delimiter();
    IVodConfigFolder* current;
    std::string rest;
    if (StartsWith(path, delimiter)) {
        current = this;
        rest = path.substr(1);
    } else {
        current = FActiveIsSelf ? this : FActiveSubFolder.get();
        if (!current) current = this;
        rest = path;
    }
    // Groups the creations into one report. The report comes when the update closes, so a handler
    // that raises does so after the folders exist.
    return InConfigUpdate(OwnerConfiguration(), [&] {
        for (const std::string& segment : Segments(rest, delimiter)) {
            Intf<IVodConfigFolder> next = current->GetFolderByName(segment);
            if (!next) next = current->CreateFolder(segment);
            current = next.get(); // held by its parent
        }
        return Intf<IVodConfigFolder>(current);
    });
}

std::string TVodConfigFolder::GetValueByPath(const std::string& path) {
    const std::string delimiter = Delimiter();
    // The search stops at any single character of the delimiter, not at the delimiter as a whole.
    // "A/B/Name" splits into A/B and Name. A plain "Name" leaves an empty folder part, which names
    // no folder, so the result is empty.
    const std::size_t p = delimiter.empty() ? std::string::npos : path.find_last_of(delimiter);
    const std::string folderPath = p == std::string::npos ? std::string() : path.substr(0, p);
    const std::string name = p == std::string::npos ? path : path.substr(p + 1);
    IVodConfigFolder* folder = ResolvePath(folderPath);
    return folder ? folder->GetValueByName(name) : std::string();
}

void TVodConfigFolder::SetValueByPath(const std::string& path, const std::string& value) {
    const std::string delimiter = Delimiter();
    const std::size_t p = delimiter.empty() ? std::string::npos : path.find_last_of(delimiter);
    const std::string folderPath = p == std::string::npos ? std::string() : path.substr(0, p);
    const std::string name = p == std::string::npos ? path : path.substr(p + 1);
    // A path without a folder part names no folder to set the value in.
    const Intf<IVodConfigFolder> folder = ForceFolderPath(folderPath);
    if (!folder) InvalidPath(path);
    folder->SetValueByName(name, value);
}

// ---- TVodConfiguration

TVodConfiguration::TVodConfiguration(TClass folderClass)
    : FFolderClass(folderClass && folderClass->InheritsFrom(TVodConfigFolder::StaticClass())
                       ? folderClass
                       : &TVodConfigFolder::StaticClass()),
      FSelf(std::make_shared<detail::TWeakCell<IVodConfiguration>>(this)) {
    Clear();
}

TVodConfiguration::~TVodConfiguration() { Finalize(); }

// From here on a folder that outlives the configuration finds no owner, and its changes and saves
// go nowhere.
void TVodConfiguration::BeforeDestruction() {
    TVodRoot::BeforeDestruction();
    FSelf->Target = nullptr;
}

const TPropertyTable& TVodConfiguration::PublishedProperties() {
    static const TPropertyTable table =
        TPropertyTableBuilder<TVodConfiguration>()
            .Property("ChangeNotificationDisabled", &TVodConfiguration::GetChangeNotificationDisabled,
                      &TVodConfiguration::SetChangeNotificationDisabled)
            .Declared("OnChanged", NamedTypeInfo(tkMethod, "TIntfNotifyEvent"))
            .Declared("OnSaveFolder", NamedTypeInfo(tkMethod, "TIntfNotifyEvent"))
            .Property("SaveReadOnlyFiles", &TVodConfiguration::GetSaveReadOnlyFiles,
                      &TVodConfiguration::SetSaveReadOnlyFiles)
            .Build();
    return table;
}

Intf<TVodConfigFolder> TVodConfiguration::NewFolder() const {
    TObject* created = FFolderClass->Create();
    auto* folder = dynamic_cast<TVodConfigFolder*>(created);
    if (!folder) {
        // No reference was taken yet, so the object has to be freed by hand.
        created->Free();
        throw EQblConfiguration("The folder class " + std::string(FFolderClass->ClassName()) + " cannot be created");
    }
    return Intf<TVodConfigFolder>(folder);
}

void TVodConfiguration::Clear() {
    if (FRoot) {
        const Intf<IVodConfigFolder> old = std::move(FRoot);
        FRoot = nullptr;
        old->Finalize();
        Changed(nullptr);
    }
    const Intf<TVodConfigFolder> root = NewFolder();
    root->SetOwner(this);
    // The field is written directly, because SetName would report a change through the owner just
    // set.
    root->FName = "Root";
    root->SetActiveSubFolder(root.get());
    FRoot = Intf<IVodConfigFolder>(root.get());
}

// Inside an update the change is only counted and its folder forgotten, which is why the later
// report has no sender. Disabling the notification drops the report but not the counting.
void TVodConfiguration::Changed(IVodConfigFolder* folder) {
    if (FUpdateCount > 0) {
        ++FChangeCount;
        return;
    }
    if (!FChangeNotificationDisabled && FOnChanged) FOnChanged(folder);
}

void TVodConfiguration::EndUpdate() {
    // A close without an open update is ignored, so the count cannot fall below zero.
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount == 0 && FChangeCount > 0) {
        // Reset before the report, so a handler that raises leaves no old changes behind for the
        // next update.
        FChangeCount = 0;
        Changed(nullptr);
    }
}

// Reports at once without a sender, so a new handler runs before this call returns, unless an
// update is open or notification is disabled.
void TVodConfiguration::SetOnChanged(TIntfNotifyEvent value) {
    FOnChanged = value;
    Changed(nullptr);
}

void TVodConfiguration::Finalize() {
    if (!FRoot) return;
    // The member is emptied before the tree is taken apart, so a second call returns at the top.
    // Unlike Clear, this makes no report and no new root.
    const Intf<IVodConfigFolder> old = std::move(FRoot);
    FRoot = nullptr;
    old->Finalize();
}

void TVodConfiguration::Assign(IVodConfiguration* source) {
    if (!source || source == this) return;
    const Intf<IVodConfiguration> hold(source);
    InConfigUpdate(this, [&] {
        FPathDelimiter = source->GetPathDelimiter();
        // After Finalize there is no root, so a new one is made to copy into.
        if (!FRoot) Clear();
        FRoot->Assign(source->GetRoot().get());
    });
}

void TVodConfiguration::SaveFolder(IVodConfigFolder* folder) {
    if (FOnSaveFolder) FOnSaveFolder(folder);
}

// Inserts at the target first and removes the old entry afterwards, so a refused insertion leaves
// the folder where it was. The index is counted with the folder still in its old place.
void TVodConfiguration::MoveFolder(IVodConfigFolder* folder, IVodConfigFolder* target, int index) {
    if (!folder || !target || folder == target) return;
    const Intf<IVodConfigFolder> hold(folder);
    const Intf<IVodConfigFolder> oldParent = folder->GetParent();
    const int oldIndex = oldParent ? oldParent->IndexOfFolder(folder) : -1;
    const Intf<IVodConfiguration> owner = folder->GetOwner();
    InConfigUpdate(this, [&] {
        target->InsertFolder(folder, index); // a refused insertion changes nothing
        if (oldParent && oldIndex >= 0) {
            // Within one parent, an insertion at or before the old entry pushes it down by one.
            // Moving from 2 to 0 removes entry 3; moving from 0 to 2 removes entry 0.
            const int at = oldParent.get() == target && index <= oldIndex ? oldIndex + 1 : oldIndex;
            if (auto* parent = AsFolder(oldParent.get())) {
                parent->RemoveEntry(at);
                parent->Changed();
            } else {
                // A parent of another class can be reached only through RemoveFolderAt, so the
                // owner kept from before is put back, and the parent is set again below.
                oldParent->RemoveFolderAt(at);
                folder->SetOwner(owner.get());
            }
            folder->SetParent(target);
        }
    });
}

// Copies the line to the target and then deletes the original; the comment is not carried along. A
// bad source index fails at the read, before either folder is changed.
void TVodConfiguration::MoveValue(IVodConfigFolder* source, IVodConfigFolder* target, int sourceIndex,
                                  int targetIndex) {
    if (!source || !target) return;
    InConfigUpdate(this, [&] {
        if (source == target && sourceIndex == targetIndex) return;
        std::string name, value;
        SplitLine(source->GetValueItems(sourceIndex), name, value);
        target->InsertValue(name, value, targetIndex);
        if (source != target) source->DeleteValue(sourceIndex);
        else source->DeleteValue(sourceIndex < targetIndex ? sourceIndex : sourceIndex + 1);
    });
}

// ---- Names of the duplicates modes

namespace uVodConfig {

std::string DuplicatesName(TDuplicates mode) {
    switch (mode) {
    case dupIgnore: return "dupIgnore";
    case dupError: return "dupError";
    default: return "dupAccept";
    }
}

// Compares without regard to case. For an unknown name the result is false and mode keeps its
// value, so the caller can set a default beforehand.
bool DuplicatesFromName(std::string_view name, TDuplicates& mode) {
    for (TDuplicates m : {dupIgnore, dupAccept, dupError})
        if (SameText(name, DuplicatesName(m))) {
            mode = m;
            return true;
        }
    return false;
}

} // namespace uVodConfig

} // namespace BaseRuntime
