#pragma once
// An object inspector: the published properties of one object as rows of names and values, in declaration
// order, a nested persistent object's properties as rows below its own, each value edited by the editor of its
// type (a pick list for enumerations, text for numbers and strings; other types by a registered editor).

#include "platform/ui/uikit/Controls.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace UiKit {

// How the grid shows and takes the values of one property type (found by the type's name).
struct TPropertyGridEditor {
    std::function<std::string(Rtl::TObject* instance, const Rtl::TPropInfo& prop)> GetText;
    // Raises to refuse the text.
    std::function<void(Rtl::TObject* instance, const Rtl::TPropInfo& prop, const std::string& text)> SetText;
    // The values to pick from; without it the value is typed.
    std::function<std::vector<std::string>(Rtl::TObject* instance, const Rtl::TPropInfo& prop)> Values;
    // A dialog of its own that edits the value, opened by the row's "..." button, a double click on its name or
    // ActivateRow; true when it changed the value. A type with such an editor shows no rows of its own below its
    // row.
    std::function<bool(Rtl::TObject* instance, const Rtl::TPropInfo& prop)> Edit = nullptr;
};
// The latest registration of a type name wins.
void RegisterPropertyGridEditor(const std::string& typeName, TPropertyGridEditor editor);
void UnregisterPropertyGridEditor(const std::string& typeName);

class TPropertyGrid : public TControl {
    TN_CLASS(TPropertyGrid, TControl)
public:
    explicit TPropertyGrid(Rtl::TComponent* owner = nullptr);
    ~TPropertyGrid() override;

    // The object shown (not owned; set null before it goes).
    Rtl::TObject* Object() const { return FObject; }
    void SetObject(Rtl::TObject* object);
    // Properties of these names are not shown, at any level.
    const std::vector<std::string>& HiddenNames() const { return FHiddenNames; }
    void SetHiddenNames(std::vector<std::string> names);
    // A read-only grid shows the values and refuses every edit.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    // The row the user is on (-1 for none), and its change.
    int ActiveRow() const;
    void SetActiveRow(int row);
    TNotifyEvent OnActiveRowChanged;
    // Only properties of these names are shown at the object's own level (all when empty).
    void SetShownNames(std::vector<std::string> names);
    // Properties the object's class does not publish, shown after its own (not owned; they outlive the grid).
    void SetExtraProperties(std::vector<const Rtl::TPropInfo*> props);
    // Events (method properties) only, or every other property (the default).
    bool ShowEvents() const { return FShowEvents; }
    void SetShowEvents(bool value);
    // An event's row shows and takes the handler's name through these (without them it is read-only).
    std::function<std::string(Rtl::TObject* instance, const std::string& event)> OnGetEventText;
    std::function<void(Rtl::TObject* instance, const std::string& event, const std::string& handler)> OnSetEventText;
    // An event's name was double-clicked (or ActivateRow called for its row); a row with an editor's dialog
    // opens it.
    std::function<void(Rtl::TObject* instance, const std::string& event)> OnEventActivate;
    void ActivateRow(int row);
    int NameColumnWidth() const { return FNameColumnWidth; }
    void SetNameColumnWidth(int value);
    // Reads every shown value from the object again.
    void RefreshValues();

    int RowCount() const { return static_cast<int>(FRows.size()); }
    std::string RowName(int row) const;
    // 0 for the object's own properties, 1 for those of a nested object, ...
    int RowLevel(int row) const;
    bool RowReadOnly(int row) const;
    // The value as the row's property gives it now.
    std::string RowText(int row) const;
    // What the row shows: its editor's or pick list's text, else its cell's (stale until RefreshValues after the
    // object changed behind the grid).
    std::string RowShownText(int row) const;
    // The values the row's pick list offers (empty for typed values).
    std::vector<std::string> RowValues(int row) const;
    // The row of a dotted path of names ("Pos.X"), -1 when there is none.
    int FindRow(std::string_view path) const;
    // Takes a value as the user's edit does: raises when the property refuses it, and the row shows the
    // property's value again.
    void SetRowText(int row, const std::string& text);
    // Whether the row has a dialog editor, and opening it as its "..." button does (false: nothing changed).
    bool RowHasDialog(int row) const;
    bool EditRow(int row);
    // A value was changed by an edit.
    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget() override;

private:
    struct TRow;
    void Rebuild();
    void AddRows(Rtl::TObject* instance, int level, const std::string& path, void* parentItem);
    void ShowValue(int row);
    void EditedByUser(int row, const std::string& text);
    const TRow& Row(int row) const;
    Rtl::TObject* FObject = nullptr;
    std::vector<std::string> FHiddenNames;
    std::vector<std::string> FShownNames;
    std::vector<const Rtl::TPropInfo*> FExtra;
    bool FShowEvents = false;
    int FNameColumnWidth = 178;
    bool FReadOnly = false;
    std::vector<std::unique_ptr<TRow>> FRows;
};

} // namespace UiKit
