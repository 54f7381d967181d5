#pragma once
// Unit CXActions: an action whose enabled and visible states combine what the code asks for with the security
// settings of one process-wide action property list, which the program fills from its action property file at
// start; actions register in it under a key built from their owners, take the settings stored there and are
// traced when they execute. At exit the list writes what the run met (list name + "All.AUG", + "Undef.AUG").
//
// The file is a sequence of component-stream values (no signature): a group header (integer 2, the modify
// type, a list with the group name), then a list of records (integer 2, key, description, security visible,
// security enabled, help context, trace level, "is default"). A short or damaged file ends a load where it
// breaks, without reading or allocating past its end.

#include "platform/rtl/Filer.h"
#include "platform/ui/uikit/Controls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CXControls {

// The settings of one action, copied by value.
struct TCXProperties {
    bool SecurityVisible = false;
    bool SecurityEnabled = false;
    std::int32_t HelpContext = 0; // negative: the action's own help context is left as it is
    std::int32_t TraceLevel = 30; // 0: no traces
    std::uint8_t IsDefault = 0;   // with both security flags false, an entry the stAll save leaves out
    bool Undefined = false;       // made from a running action, not read from a file (memory only)
    bool Loaded = false;          // made from a running action: what stAllLoaded writes (memory only)
    friend bool operator==(const TCXProperties&, const TCXProperties&) = default;
};

// A trace of an action: the handler may change the text, the trace identifier (the list's) and the level, and
// set handled to keep the list's own handler from the text.
using TTraceEvent = std::function<void(double timeStamp, std::string& traceText, std::string& traceID,
                                       std::int32_t& traceLevel, bool& handled)>;

enum TModifyType : std::uint8_t { mAll, mJQN };
enum TSaveType : std::uint8_t { stAll, stUndefinedActionOnly, stAllLoaded };

class TActionPropertyList;

class TCXAction : public UiKit::TAction {
    TN_CLASS(TCXAction, UiKit::TAction)
public:
    explicit TCXAction(Rtl::TComponent* owner = nullptr);
    ~TCXAction() override;
    // "AutoCheck", "AutoCursor", "Caption", "Category", "Checked", "DisableIfNoHandler", "Enabled",
    // "GroupIndex", "HelpContext", "Hint", "ImageIndex", "ShortCut", "TraceLevel", "Visible".
    static const Rtl::TPropertyTable& PublishedProperties();

    void Loaded() override;
    void SetName(const std::string& name) override;
    // Into the global list (when there is one, outside a designer, with a name).
    void RegisterAction();

    // The requested states and the effective ones (requested and allowed by security while a global list exists).
    bool ActEnabled() const { return FActEnabled; }
    bool ActVisible() const { return FActVisible; }
    void SetActEnabled(bool value);
    void SetActVisible(bool value);
    bool GetActEnabled() const { return Enabled; }
    bool GetActVisible() const { return Visible; }

    std::int32_t TraceLevel() const { return FProperties.TraceLevel; }
    void SetTraceLevel(std::int32_t value);
    // Plain field access: the effective states follow at the next SetActEnabled, SetActVisible or SetProperties.
    bool SecurityVisible() const { return FProperties.SecurityVisible; }
    void SetSecurityVisible(bool value) { FProperties.SecurityVisible = value; }
    bool SecurityEnabled() const { return FProperties.SecurityEnabled; }
    void SetSecurityEnabled(bool value) { FProperties.SecurityEnabled = value; }
    TCXProperties GetProperties() const { return FProperties; }
    void SetProperties(const TCXProperties& props);

    // The action this one stands for: its enabled state, its update and its execution are this one's.
    TCXAction* Action() const { return FAction; }
    void SetAction(TCXAction* linked);
    bool DisableIfNoHandler() const;
    void SetDisableIfNoHandler(bool value) { FDisableIfNoHandler = value; }

    // With a linked action its update and result; without, the base update (true when OnUpdate is set).
    bool Update() override;
    // Traced (see the list's TraceID and OnTrace); the hourglass while it runs with AutoCursor.
    bool Execute() override;

    const std::string& Key() const { return FKey; }
    void SetKey(std::string key) { FKey = std::move(key); }

    std::string Hint;
    std::string Category;
    std::int32_t HelpContext = 0;
    std::int32_t ImageIndex = -1;
    std::int32_t GroupIndex = 0;
    bool AutoCheck = false;
    bool AutoCursor = false;
    UiKit::TNotifyEvent OnEnabledChanged;
    UiKit::TNotifyEvent OnVisibleChanged;
    UiKit::TNotifyEvent OnUpdatedFromSecurity;
    TTraceEvent OnTrace;

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    void Trace(const char* what, bool endTrace);
    bool FEnabledPending = true;
    bool FVisiblePending = true;
    bool FActEnabled = true;
    bool FActVisible = true;
    bool FDisableIfNoHandler = false;
    TCXProperties FProperties;
    TCXAction* FAction = nullptr;
    std::string FKey;
};

using TTCXActionArray = std::vector<TCXAction*>;

struct TActionPropertyListEntry {
    TTCXActionArray Actions; // live actions under the key, not owned
    TCXProperties Properties;
    std::string Key;
    std::string Description;
};

class TActionPropertyList {
public:
    explicit TActionPropertyList(std::string name);
    ~TActionPropertyList();
    TActionPropertyList(const TActionPropertyList&) = delete;
    TActionPropertyList& operator=(const TActionPropertyList&) = delete;

    const std::string& Name() const { return FName; }
    std::int32_t TraceLevel() const { return FTraceLevel; }
    void SetTraceLevel(std::int32_t value) {
        if (value >= 0) FTraceLevel = value;
    }
    std::string TraceID = "ACTION";
    TTraceEvent OnTrace;
    bool Modified() const { return FModified; }
    TModifyType ModifyType = mAll;
    std::string GroupName;
    // Loading takes keys of other lists too (never set by the pack itself).
    bool LoadAll = false;

    // The key of the action (list name, owners, action name joined by "-").
    std::string ActionKey(const TCXAction* action) const;
    void AddActionToList(TCXAction* action);
    void RemoveActionFromList(TCXAction* action);
    void AddActionToListEntry(TCXAction* action, TActionPropertyListEntry* entry);
    std::unique_ptr<TActionPropertyListEntry> CreatePropertyFromAction(TCXAction* action);
    void AddActionConfigurationToList(const std::string& key, const std::string& description,
                                      const TCXProperties& props, bool merge);
    void UpdateActions(const TTCXActionArray& actions, const TCXProperties& props);
    void DisableAllActions();

    // The entry of the key (case-insensitive), or null.
    TActionPropertyListEntry* Find(const std::string& key) const;
    // The entries in key order.
    std::vector<TActionPropertyListEntry*> Entries() const;

    int SaveToStream(Rtl::TWriter& writer, TSaveType saveType);
    // Never raises: a failure ends the load where it happened, what was read before stays.
    void LoadFromStream(Rtl::TReader& reader, bool merge);
    void LoadAllActionsFromFile(const std::string& fileName);
    // In the current folder; a file with no record is deleted again. Never raise.
    void SaveAllActionsToFile();
    void SaveAllUndefinedActions();

private:
    void SaveToFile(const std::string& fileName, TSaveType saveType);
    struct TLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::string FName;
    std::int32_t FTraceLevel = 0;
    bool FModified = false;
    std::vector<std::unique_ptr<TActionPropertyListEntry>> FEntries; // kept in key order
};

// A snapshot of a list in the file's form; its operations pass stream and version failures on.
class TActionPropertyDataList {
public:
    TActionPropertyDataList();
    ~TActionPropertyDataList();
    void Init();
    void SaveToStream(Rtl::TWriter& writer, bool clearSecurity);
    void LoadFromStream(Rtl::TReader& reader);
    void Assign(TActionPropertyDataList* source, bool clearSecurity);
    void AssignFromActualList();
    void StoreToActualList(bool merge);
    Rtl::TMemoryStream& Stream() { return *FStream; }

private:
    std::unique_ptr<Rtl::TMemoryStream> FStream;
};

// ---- The process-wide list. It is saved (its undefined actions) and freed by an exit procedure.
// Frees the list there was (not when it is this one) and makes this one global.
void SetActionPropertyList(TActionPropertyList* list);
TActionPropertyList* GetActionpropertyList();
void SetActionTraceID(const std::string& value);
std::string GetActionTraceID();
void SetDefaultActionTraceID();
// While true, the three notify events are not raised and loaded settings do not reach live actions.
extern bool SuppressActionEvents;

bool IsNotDefaultProperty(const TCXProperties& props);
void WriteGroupHeaderToStream(Rtl::TWriter& writer, const std::string& groupName, TModifyType modifyType);
// The header's version; the group name and modify type only from a version-2 header.
int ReadGroupHeaderFromStream(Rtl::TReader& reader, std::string& groupName, TModifyType& modifyType);
void WriteActionToStream(Rtl::TWriter& writer, const std::string& key, const std::string& description,
                         const TCXProperties& props);
// The record's version; the values only from a version-2 record.
int ReadActionFromStream(Rtl::TReader& reader, std::string& key, std::string& description, TCXProperties& props);
// A whole file, record by record; raises for a wrong header or record version.
void CopyStream(Rtl::TReader& reader, Rtl::TWriter& writer, bool clearSecurity);

} // namespace CXControls
