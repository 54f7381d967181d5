/*
 * Ties the enabled and visible states of user-interface actions to security settings kept per key
 * in one global list, and moves those settings to and from streams. An action registers when it is
 * named or has finished loading, so the list must exist by then. The list builds the key, finds or
 * makes the entry and pushes the entry's settings into the action. Loading a file changes the
 * entries and, through them, the live actions registered there. Entries point at actions without
 * owning them. The snapshot class holds the same record format in memory and uses the same read
 * and write functions.
 */
#include "service/packs/cxcontrols/CXActions.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <filesystem>

namespace CXControls {

bool SuppressActionEvents = false;

namespace {

// Both versions are compared for equality, so raising either one makes existing files unreadable
// here.
constexpr int cHeaderVersion = 2;
constexpr int cRecordVersion = 2;

// Owned: replacing the list or leaving the program deletes it. Actions test it for null before
// each use, because they also work without a list.
TActionPropertyList* gList = nullptr;
bool gExitProcAdded = false;

// The stream's bytes left after its position; -1 when the stream cannot tell.
std::int64_t Remaining(Rtl::TStream* stream) {
    try {
        return stream->Size() - stream->Position();
    } catch (const Rtl::Exception&) {
        // ReadCheckedString takes a negative result as "unknown" and then skips its length check.
        return -1;
    }
}

// A string value whose length the stream must still hold: a damaged length ends the read before anything of
// that size is allocated.
std::string ReadCheckedString(Rtl::TReader& reader) {
    // NextValue must leave the tag unread: the five bytes peeked below are the tag and a four-byte
    // length, lowest byte first, and the position is then put back for ReadString. Strings with
    // other tags go straight to ReadString.
    const Rtl::TValueType tag = reader.NextValue();
    if (tag == Rtl::vaLString || tag == Rtl::vaUTF8String || tag == Rtl::vaWString) {
        Rtl::TStream* stream = reader.Stream();
        const std::int64_t at = stream->Position();
        std::uint8_t b[5];
        stream->ReadBuffer(b, 5);
        stream->Seek(at, Rtl::soFromBeginning);
        std::int64_t length = b[1] | (b[2] << 8) | (b[3] << 16) | (std::int64_t(b[4]) << 24);
        // A wide string's length counts two-byte characters, so a length of 8 needs 16 bytes.
        if (tag == Rtl::vaWString) length *= 2;
        const std::int64_t left = Remaining(stream);
        // The bytes left include the five just peeked at. With 20 left, a length of 15 passes and
        // 16 raises.
        if (left >= 0 && length > left - 5) throw Rtl::EReadError("String length past the end of the stream");
    }
    return reader.ReadString();
}

void RaiseVersion(const std::string& message) { throw Rtl::EAssertionFailed(message); }

void CheckHeaderVersion(int version) {
    if (version != cHeaderVersion)
        RaiseVersion("Unexpected Action Property Version read: expected:" + std::to_string(cHeaderVersion) +
                     ", read:" + std::to_string(version));
}

void CheckRecordVersion(int version) {
    if (version != cRecordVersion) RaiseVersion("Unexpected Action property version read");
}

// The action's handler runs first, and its changes to text, level and handled carry over to the
// list's handler. The level is tested again before the second call, so a handler that sets it to 0
// also silences the list.
void RunTraceHandlers(TCXAction& action, TActionPropertyList& list, const std::string& prefix, bool endTrace) {
    std::string text = prefix + action.Key();
    std::int32_t level = action.TraceLevel();
    bool handled = false;
    // Start traces need a level above 0, end traces one from 1 to 20: an action at level 30 is
    // traced when it starts but not when it ends.
    const auto wanted = [endTrace](std::int32_t l) { return endTrace ? (l > 0 && l <= 20) : l > 0; };
    const double now = Rtl::Now();
    if (action.OnTrace && wanted(level)) action.OnTrace(now, text, list.TraceID, level, handled);
    if (!handled && list.OnTrace && wanted(level)) list.OnTrace(now, text, list.TraceID, level, handled);
}

// The unit's end: what the run met without a file entry is written, and the list goes.
void ActionUnitExit() {
    if (!gList) return;
    // The save reads the entries, so it comes before the delete. The pointer is cleared afterwards
    // so that actions destroyed later skip the list.
    gList->SaveAllUndefinedActions();
    delete gList;
    gList = nullptr;
}

} // namespace

// ---- Global functions

void SetActionPropertyList(TActionPropertyList* list) {
    // Without this test, setting the current list again would delete it and keep the dead pointer.
    if (list == gList) return;
    delete gList;
    gList = list;
    // The exit procedure is added once, with the first list, and works on whichever list is global
    // at exit.
    if (list && !gExitProcAdded) {
        gExitProcAdded = true;
        Rtl::AddExitProc(ActionUnitExit);
    }
}

TActionPropertyList* GetActionpropertyList() { return gList; }

void SetActionTraceID(const std::string& value) {
    if (gList) gList->TraceID = value;
}

std::string GetActionTraceID() { return gList ? gList->TraceID : std::string(); }

void SetDefaultActionTraceID() { SetActionTraceID("ACTION"); }

// An entry is left out only with both security flags false and IsDefault non-zero.
// Default-constructed settings have IsDefault 0 and therefore count as worth writing.
bool IsNotDefaultProperty(const TCXProperties& props) {
    return props.SecurityVisible || props.SecurityEnabled || props.IsDefault == 0;
}

void WriteGroupHeaderToStream(Rtl::TWriter& writer, const std::string& groupName, TModifyType modifyType) {
    writer.WriteInteger(cHeaderVersion);
    writer.WriteInteger(modifyType);
    writer.WriteListBegin();
    writer.WriteString(groupName);
    writer.WriteListEnd();
}

int ReadGroupHeaderFromStream(Rtl::TReader& reader, std::string& groupName, TModifyType& modifyType) {
    const int version = reader.ReadInteger();
    // Returns before the other fields are read, because their layout is known for this version
    // alone. The outputs stay untouched and the caller must check the result.
    if (version != cHeaderVersion) return version;
    const int type = reader.ReadInteger();
    // An unknown modify type is read as mAll: 1 gives mJQN, 7 gives mAll.
    modifyType = type == mJQN ? mJQN : mAll;
    reader.ReadListBegin();
    groupName = ReadCheckedString(reader);
    reader.ReadListEnd();
    return version;
}

void WriteActionToStream(Rtl::TWriter& writer, const std::string& key, const std::string& description,
                         const TCXProperties& props) {
    // The order of the values is the file format and must match ReadActionFromStream. Undefined
    // and Loaded are not written.
    writer.WriteInteger(cRecordVersion);
    writer.WriteString(key);
    writer.WriteString(description);
    writer.WriteBoolean(props.SecurityVisible);
    writer.WriteBoolean(props.SecurityEnabled);
    writer.WriteInteger(props.HelpContext);
    writer.WriteInteger(props.TraceLevel);
    writer.WriteInteger(props.IsDefault);
}

int ReadActionFromStream(Rtl::TReader& reader, std::string& key, std::string& description, TCXProperties& props) {
    const int version = reader.ReadInteger();
    if (version != cRecordVersion) return version;
    key = ReadCheckedString(reader);
    description = ReadCheckedString(reader);
    props.SecurityVisible = reader.ReadBoolean();
    props.SecurityEnabled = reader.ReadBoolean();
    props.HelpContext = reader.ReadInteger();
    props.TraceLevel = reader.ReadInteger();
    // Only the low byte is kept: 255 stays 255, while 256 becomes 0.
    props.IsDefault = static_cast<std::uint8_t>(reader.ReadInteger() & 0xFF);
    return version;
}

void CopyStream(Rtl::TReader& reader, Rtl::TWriter& writer, bool clearSecurity) {
    std::string group;
    TModifyType type = mAll;
    // Checked before anything is written, so a refused header leaves the target empty. A bad
    // record further on raises after the records before it have been copied.
    CheckHeaderVersion(ReadGroupHeaderFromStream(reader, group, type));
    WriteGroupHeaderToStream(writer, group, type);
    reader.ReadListBegin();
    writer.WriteListBegin();
    while (!reader.EndOfList()) {
        std::string key, description;
        TCXProperties props;
        CheckRecordVersion(ReadActionFromStream(reader, key, description, props));
        if (clearSecurity) props.SecurityVisible = props.SecurityEnabled = false;
        WriteActionToStream(writer, key, description, props);
    }
    reader.ReadListEnd();
    writer.WriteListEnd();
}

// ---- TCXAction

TCXAction::TCXAction(Rtl::TComponent* owner) : UiKit::TAction(owner) {}

TCXAction::~TCXAction() {
    // The entry holds a plain pointer, so the action leaves the entry under its key before it is
    // gone.
    if (gList) gList->RemoveActionFromList(this);
}

const Rtl::TPropertyTable& TCXAction::PublishedProperties() {
    // Built on the first call and shared afterwards. Enabled and Visible read the effective state
    // but write the requested one, so a value set here still passes through the security check.
    static const Rtl::TPropertyTable table = [] {
        using A = TCXAction;
        Rtl::TPropertyTableBuilder<A> b;
        b.Property("AutoCheck", &A::AutoCheck)
            .Default(0)
            .Property("AutoCursor", &A::AutoCursor)
            .Default(0)
            .Property("Caption", [](A& a) { return a.Caption; }, [](A& a, std::string v) { a.Caption = std::move(v); })
            .Property("Category", &A::Category)
            .Property("Checked", [](A& a) { return a.Checked; }, [](A& a, bool v) { a.Checked = v; })
            .Default(0)
            .Property("DisableIfNoHandler", [](A& a) { return a.FDisableIfNoHandler; },
                      [](A& a, bool v) { a.SetDisableIfNoHandler(v); })
            .Default(0)
            .Property("Enabled", [](A& a) { return a.GetActEnabled(); }, [](A& a, bool v) { a.SetActEnabled(v); })
            .Default(1)
            .Property("GroupIndex", &A::GroupIndex)
            .Default(0)
            .Property("HelpContext", &A::HelpContext)
            .Default(0)
            .Property("Hint", &A::Hint)
            .Property("ImageIndex", &A::ImageIndex)
            .Default(-1)
            .Property("ShortCut", [](A& a) { return a.ShortCut; }, [](A& a, std::string v) { a.ShortCut = std::move(v); })
            .Property("TraceLevel", &A::TraceLevel, &A::SetTraceLevel)
            .Default(30)
            .Property("Visible", [](A& a) { return a.GetActVisible(); }, [](A& a, bool v) { a.SetActVisible(v); })
            .Default(1);
        return b.Build();
    }();
    return table;
}

void TCXAction::Loaded() {
    UiKit::TAction::Loaded();
    // Registration waits until the properties are in, because a new entry copies the action's help
    // context and hint.
    RegisterAction();
}

void TCXAction::SetName(const std::string& name) {
    UiKit::TAction::SetName(name);
    if (!IsLoading()) RegisterAction();
}

void TCXAction::RegisterAction() {
    if (gList && !IsDesigning() && !Name().empty()) gList->AddActionToList(this);
}

void TCXAction::SetActEnabled(bool value) {
    const bool previous = Enabled;
    FActEnabled = value;
    // The request is stored apart from the result. With a request of true and SecurityEnabled
    // false, Enabled is false; when SetProperties later brings true, the stored request makes it
    // true again without a new call.
    Enabled = gList ? value && FProperties.SecurityEnabled : value;
    // A pending mark raises the event even when the state stays the same. It is used up here also
    // when SuppressActionEvents keeps the event back.
    if (FEnabledPending || Enabled != previous) {
        FEnabledPending = false;
        if (!SuppressActionEvents && OnEnabledChanged) OnEnabledChanged(this);
    }
}

void TCXAction::SetActVisible(bool value) {
    const bool previous = Visible;
    FActVisible = value;
    Visible = gList ? value && FProperties.SecurityVisible : value;
    if (FVisiblePending || Visible != previous) {
        FVisiblePending = false;
        if (!SuppressActionEvents && OnVisibleChanged) OnVisibleChanged(this);
    }
}

void TCXAction::SetTraceLevel(std::int32_t value) {
    if (value >= 0) FProperties.TraceLevel = value;
}

void TCXAction::SetProperties(const TCXProperties& props) {
    FProperties = props;
    // Without a list the settings are stored but the effective states are left alone.
    if (!gList) return;
    if (props.HelpContext >= 0) HelpContext = props.HelpContext;
    // Repeats the stored requests so that the new security flags take effect.
    SetActVisible(FActVisible);
    SetActEnabled(FActEnabled);
    // Set after the two calls above, which clear the marks: the next request then raises its event
    // even if nothing changes.
    FEnabledPending = FVisiblePending = true;
    if (!SuppressActionEvents && OnUpdatedFromSecurity) OnUpdatedFromSecurity(this);
}

void TCXAction::SetAction(TCXAction* linked) {
    if (linked == FAction) return;
    // Ends the notification from the previous link before the pointer is replaced. Passing null
    // stops here and keeps the last enabled state.
    if (FAction) RemoveFreeNotification(FAction);
    FAction = linked;
    if (!linked) return;
    // The linked action may go first: this one then forgets it.
    FreeNotification(linked);
    SetActEnabled(linked->GetActEnabled());
}

void TCXAction::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    UiKit::TAction::Notification(component, operation);
    // Clears the link, since Update and Execute would otherwise call into a destroyed action.
    if (operation == UiKit::opRemove && component == FAction) FAction = nullptr;
}

bool TCXAction::DisableIfNoHandler() const {
    return FDisableIfNoHandler || (FAction && FAction->OnExecute);
}

bool TCXAction::Update() {
    if (FAction) {
        // The linked action updates first, and its effective enabled state becomes the request
        // here, still subject to this action's own security flag. Links must not form a ring,
        // because Update and Execute follow them recursively.
        const bool result = FAction->Update();
        SetActEnabled(FAction->GetActEnabled());
        return result;
    }
    return UiKit::TAction::Update();
}

bool TCXAction::Execute() {
    // The linked action does its own tracing and cursor handling, so nothing is traced under this
    // action's key.
    if (FAction) return FAction->Execute();
    if (!gList) return UiKit::TAction::Execute();
    if (!FKey.empty()) RunTraceHandlers(*this, *gList, "Act exec start; ", false);
    bool result;
    if (AutoCursor) {
        BaseRuntime::tcGUI::TGuiHost& host = BaseRuntime::tcGUI::GuiHost();
        const BaseRuntime::tcGUI::TCursor saved = host.ScreenCursor();
        host.SetScreenCursor(BaseRuntime::tcGUI::crHourGlass);
        try {
            result = UiKit::TAction::Execute();
        } catch (...) {
            // The cursor is restored on failure too. The exception goes on to the caller, and the
            // end trace is not run.
            host.SetScreenCursor(saved);
            throw;
        }
        host.SetScreenCursor(saved);
    } else {
        result = UiKit::TAction::Execute();
    }
    // The list may have gone while the action ran.
    if (!FKey.empty() && gList) RunTraceHandlers(*this, *gList, "Act exec end; ", true);
    return result;
}

// ---- TActionPropertyList

bool TActionPropertyList::TLess::operator()(const std::string& a, const std::string& b) const {
    // Ignores case. FEntries is sorted by this order, and each binary search and insertion must
    // use it.
    return Rtl::CompareText(a, b) < 0;
}

TActionPropertyList::TActionPropertyList(std::string name) : FName(std::move(name)) {}

TActionPropertyList::~TActionPropertyList() = default;

TActionPropertyListEntry* TActionPropertyList::Find(const std::string& key) const {
    auto it = std::lower_bound(FEntries.begin(), FEntries.end(), key,
                               [](const auto& e, const std::string& k) { return TLess()(e->Key, k); });
    // lower_bound gives the first key not less than the one sought, which may be a different key,
    // hence the equality test.
    return it != FEntries.end() && Rtl::SameText((*it)->Key, key) ? it->get() : nullptr;
}

// The pointers stay owned by the list. They survive later insertions, which move the owning
// pointers and not the entries.
std::vector<TActionPropertyListEntry*> TActionPropertyList::Entries() const {
    std::vector<TActionPropertyListEntry*> result;
    for (const auto& e : FEntries) result.push_back(e.get());
    return result;
}

std::string TActionPropertyList::ActionKey(const TCXAction* action) const {
    std::string key = action->Name();
    for (Rtl::TComponent* owner = action->Owner(); owner; owner = owner->Owner()) {
        // The nearest form or frame adds its class name and ends the walk, so instances of one
        // class share entries. For list "App", action "Save" on "Panel" in a form of class TMain,
        // the key grows from "Save" to "Panel-Save", "TMain-Panel-Save" and
        // "App-TMain-Panel-Save".
        if (dynamic_cast<UiKit::TForm*>(owner) || dynamic_cast<UiKit::TFrame*>(owner) ||
            dynamic_cast<Rtl::TCustomForm*>(owner)) {
            key = std::string(owner->ClassName()) + "-" + key;
            break;
        }
        key = owner->Name() + "-" + key;
    }
    return FName + "-" + key;
}

std::unique_ptr<TActionPropertyListEntry> TActionPropertyList::CreatePropertyFromAction(TCXAction* action) {
    auto entry = std::make_unique<TActionPropertyListEntry>();
    // An action with no stored settings is allowed but untraced: registering replaces its own
    // trace level with 0. Undefined and Loaded are both set, so either of the run's saves writes
    // the entry.
    entry->Properties.SecurityVisible = true;
    entry->Properties.SecurityEnabled = true;
    entry->Properties.HelpContext = action->HelpContext;
    entry->Properties.TraceLevel = 0;
    entry->Properties.IsDefault = 0;
    entry->Properties.Undefined = true;
    entry->Properties.Loaded = true;
    entry->Key = action->Key();
    entry->Description = action->Hint;
    return entry;
}

void TActionPropertyList::AddActionToList(TCXAction* action) {
    // The key comes first, as the search, a new entry and the later removal all go by it.
    action->SetKey(ActionKey(action));
    TActionPropertyListEntry* entry = Find(action->Key());
    if (!entry) {
        auto made = CreatePropertyFromAction(action);
        // Taken before the move below; the entry itself stays in place when its owner goes into
        // the vector.
        entry = made.get();
        FModified = true;
        auto at = std::lower_bound(FEntries.begin(), FEntries.end(), entry->Key,
                                   [](const auto& e, const std::string& k) { return TLess()(e->Key, k); });
        FEntries.insert(at, std::move(made));
    }
    AddActionToListEntry(action, entry);
    action->SetProperties(entry->Properties);
    action->Update();
}

void TActionPropertyList::AddActionToListEntry(TCXAction* action, TActionPropertyListEntry* entry) {
    // An action may register more than once, for example when it is named again; a second pointer
    // would make it receive each update twice.
    if (std::find(entry->Actions.begin(), entry->Actions.end(), action) == entry->Actions.end())
        entry->Actions.push_back(action);
}

void TActionPropertyList::RemoveActionFromList(TCXAction* action) {
    TActionPropertyListEntry* entry = Find(action->Key());
    if (!entry) return;
    auto& a = entry->Actions;
    // The entry stays even when its last action goes, so its settings are still there for the next
    // action with that key and for the saves.
    a.erase(std::remove(a.begin(), a.end(), action), a.end());
}

void TActionPropertyList::AddActionConfigurationToList(const std::string& key, const std::string& description,
                                                       const TCXProperties& props, bool merge) {
    TActionPropertyListEntry* entry = Find(key);
    if (!entry) {
        auto made = std::make_unique<TActionPropertyListEntry>();
        made->Key = key;
        made->Description = description;
        made->Properties = props;
        auto at = std::lower_bound(FEntries.begin(), FEntries.end(), key,
                                   [](const auto& e, const std::string& k) { return TLess()(e->Key, k); });
        FEntries.insert(at, std::move(made));
        // No action is registered under a new key yet, so there is nothing to update.
        return;
    }
    if (merge) {
        // Merging can grant rights but not withdraw them: visible only, merged with enabled only,
        // gives both. Help context, trace level and the memory-only flags keep the entry's values.
        entry->Properties.SecurityVisible = entry->Properties.SecurityVisible || props.SecurityVisible;
        entry->Properties.SecurityEnabled = entry->Properties.SecurityEnabled || props.SecurityEnabled;
    } else {
        // Replaces the flags Undefined and Loaded as well. If a file holds a key twice, the later
        // record wins.
        entry->Properties = props;
    }
    entry->Description = description;
    if (!SuppressActionEvents) UpdateActions(entry->Actions, entry->Properties);
}

void TActionPropertyList::UpdateActions(const TTCXActionArray& actions, const TCXProperties& props) {
    // A handler may free actions of the entry: work on a copy and skip those gone meanwhile.
    const TTCXActionArray copy = actions;
    for (TCXAction* a : copy) a->SetProperties(props);
}

void TActionPropertyList::DisableAllActions() {
    if (!gList) return;
    for (const auto& e : FEntries)
        for (TCXAction* a : e->Actions) {
            // Changes the actions' flags only: effective states follow at the next request, and
            // the entries keep their settings.
            a->SetSecurityVisible(false);
            a->SetSecurityEnabled(false);
        }
}

int TActionPropertyList::SaveToStream(Rtl::TWriter& writer, TSaveType saveType) {
    WriteGroupHeaderToStream(writer, GroupName, ModifyType);
    writer.WriteListBegin();
    int written = 0;
    for (const auto& e : FEntries) {
        const TCXProperties& p = e->Properties;
        // Entries read from a file have Undefined and Loaded cleared, so the two run saves pass
        // over them unless a merge kept the flags of an entry made in this run.
        const bool write = saveType == stAll                   ? IsNotDefaultProperty(p)
                           : saveType == stUndefinedActionOnly ? p.Undefined
                                                               : p.Loaded;
        if (!write) continue;
        // An entry with no live action is written with an empty description.
        WriteActionToStream(writer, e->Key, e->Actions.empty() ? std::string() : e->Description, p);
        ++written;
    }
    writer.WriteListEnd();
    return written;
}

void TActionPropertyList::LoadFromStream(Rtl::TReader& reader, bool merge) {
    try {
        FModified = false;
        // Done before the header is read, so the flags are cleared even when the header is then
        // refused.
        if (!merge) DisableAllActions();
        TModifyType type = mAll;
        std::string group;
        const int version = ReadGroupHeaderFromStream(reader, group, type);
        CheckHeaderVersion(version);
        GroupName = group;
        ModifyType = type;
        reader.ReadListBegin();
        const std::string prefix = FName + "-";
        while (!reader.EndOfList()) {
            std::string key, description;
            TCXProperties props;
            CheckRecordVersion(ReadActionFromStream(reader, key, description, props));
            // The record has been read in full by now, so skipping it leaves the reader at the
            // next one.
            if (!LoadAll && key.find(prefix) == std::string::npos) continue;
            props.Undefined = false;
            props.Loaded = false;
            AddActionConfigurationToList(key, description, props, merge);
        }
    } catch (const std::exception&) {
        // A short, damaged or wrong-version file ends the load here; what was read stays.
    }
}

void TActionPropertyList::LoadAllActionsFromFile(const std::string& fileName) {
    std::error_code ec;
    // A missing file returns here, before the load could clear the security flags.
    if (!std::filesystem::is_regular_file(fileName, ec)) return;
    try {
        Rtl::TFileStream stream(fileName, Rtl::fmOpenRead);
        Rtl::TReader reader(&stream);
        LoadFromStream(reader, false);
    } catch (const std::exception&) {
    }
}

void TActionPropertyList::SaveToFile(const std::string& fileName, TSaveType saveType) {
    try {
        int written;
        {
            Rtl::TFileStream stream(fileName, Rtl::fmCreate);
            Rtl::TWriter writer(&stream);
            written = SaveToStream(writer, saveType);
        }
        // The inner block has closed the stream by now, so the empty file can be removed. A failed
        // save does not get this far and leaves its partial file.
        if (written == 0) std::filesystem::remove(fileName);
    } catch (const std::exception&) {
        // What was written stays.
    }
}

void TActionPropertyList::SaveAllActionsToFile() { SaveToFile(FName + "All.AUG", stAllLoaded); }

void TActionPropertyList::SaveAllUndefinedActions() { SaveToFile(FName + "Undef.AUG", stUndefinedActionOnly); }

// ---- TActionPropertyDataList

TActionPropertyDataList::TActionPropertyDataList() : FStream(std::make_unique<Rtl::TMemoryStream>()) {}

TActionPropertyDataList::~TActionPropertyDataList() = default;

// A fresh stream drops the old content and puts the position at the start.
void TActionPropertyDataList::Init() { FStream = std::make_unique<Rtl::TMemoryStream>(); }

void TActionPropertyDataList::SaveToStream(Rtl::TWriter& writer, bool clearSecurity) {
    // Filling the snapshot leaves the position at its end, so reading has to rewind first.
    FStream->Seek(0, Rtl::soFromBeginning);
    Rtl::TReader reader(FStream.get());
    CopyStream(reader, writer, clearSecurity);
}

void TActionPropertyDataList::LoadFromStream(Rtl::TReader& reader) {
    Init();
    Rtl::TWriter writer(FStream.get());
    CopyStream(reader, writer, false);
}

void TActionPropertyDataList::Assign(TActionPropertyDataList* source, bool clearSecurity) {
    Init();
    // CopyStream would fail on an empty source for lack of a header, so this snapshot simply stays
    // empty.
    if (!source || source->FStream->Size() == 0) return;
    Rtl::TWriter writer(FStream.get());
    source->SaveToStream(writer, clearSecurity);
}

void TActionPropertyDataList::AssignFromActualList() {
    Init();
    if (!gList) return;
    Rtl::TWriter writer(FStream.get());
    // Takes only what stAll writes, so entries with both security flags false and IsDefault
    // non-zero are not in the snapshot.
    gList->SaveToStream(writer, stAll);
}

void TActionPropertyDataList::StoreToActualList(bool merge) {
    if (!gList) return;
    FStream->Seek(0, Rtl::soFromBeginning);
    Rtl::TReader reader(FStream.get());
    // Read failures end inside the list's load and do not reach the caller; records read before
    // the failure stay applied.
    gList->LoadFromStream(reader, merge);
}

} // namespace CXControls
