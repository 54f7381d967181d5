#pragma once
// The translator: applies one module of the current language to the running user interface. Each set is named
// after the class of a form or frame; each entry names a component of it and a property path, and carries the
// value written through the class's published properties. The module also serves as a dictionary of texts.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"
#include "platform/ui/uikit/Controls.h"
#include "service/framework/localisation/LanguageModel.h"

#include <string>
#include <vector>

namespace LanguageKit {

// Splits an entry ID into component name and property path and writes a value along a path.
class TMLFDataHandler {
public:
    void SetDataBuffer(const std::string& id) {
        FBuffer = id;
        ParseItems();
    }
    void ParseItems();
    const std::string& GetComponentName() const { return FComponentName; }
    const std::string& GetPropertyName() const { return FPropertyPath; }
    // True when a value was written. A malformed index, or one outside a string list or collection, raises.
    bool SetProperty(Rtl::TObject* target, std::string path, const std::string& value);

private:
    std::string FBuffer;
    std::string FComponentName;
    std::string FPropertyPath;
};

// Registered windows are watched: a destroyed window leaves the list, so a later window of its class registers.
class TTranslator : public UiKit::TUiComponent {
    TN_CLASS(TTranslator, UiKit::TUiComponent)
public:
    explicit TTranslator(Rtl::TComponent* owner = nullptr);
    ~TTranslator() override;
    static const Rtl::TPropertyTable& PublishedProperties();

    void BuildTranslationList(UiKit::TWinControl* window);
    void DoTranslate();
    void UpdateControls(Rtl::TComponent* root);
    void UpdateControls(bool unused);
    // Leaves the result unchanged without a module; no match anywhere gives an empty result.
    void GetMLFString(const std::string& text, std::string& result);
    void InitializeSet(Rtl::TStrings* list);
    void SetMLFSet(const std::string& name);
    std::string GetVersion() const { return "1.7"; }

    static TTranslator* GetInstance();
    static void GetMLFString2(const std::string& text, std::string& result);

    TMLFModule* CurrentModule = nullptr;
    TMLFSet* CurrentSet() const { return FCurrentSet; }
    // "<set>: <entry ID>" of the entry that ended the last run by raising; empty after a whole run.
    const std::string& FailedEntry() const { return FFailedEntry; }
    Rtl::TComponent* Root() const { return FRoot; }
    // The registered windows, by class name (first registered wins).
    int TranslationCount() const { return static_cast<int>(FWindows.size()); }
    UiKit::TWinControl* TranslationWindow(std::string_view className) const;

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    struct Registered {
        std::string ClassName;
        UiKit::TWinControl* Window;
    };
    void Register(UiKit::TWinControl* window);
    Rtl::TComponent* OwnerSearch(Rtl::TComponent* component, const std::string& name);
    Rtl::TComponent* ParentSearch(UiKit::TWinControl* control, const std::string& name);
    void ApplyEntries(Rtl::TComponent* root, bool ownerSearch);

    std::vector<Registered> FWindows;
    bool FFound = false;
    std::string FSetName;
    TMLFSet* FCurrentSet = nullptr;
    std::string FFailedEntry;
    Rtl::TComponent* FRoot = nullptr;
};

} // namespace LanguageKit
