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
    int NameColumnWidth() const { return FNameColumnWidth; }
    void SetNameColumnWidth(int value);
    // Reads every shown value from the object again.
    void RefreshValues();

    int RowCount() const { return static_cast<int>(FRows.size()); }
    std::string RowName(int row) const;
    // 0 for the object's own properties, 1 for those of a nested object, ...
    int RowLevel(int row) const;
    bool RowReadOnly(int row) const;
    // The value as the row shows it.
    std::string RowText(int row) const;
    // The values the row's pick list offers (empty for typed values).
    std::vector<std::string> RowValues(int row) const;
    // The row of a dotted path of names ("Pos.X"), -1 when there is none.
    int FindRow(std::string_view path) const;
    // Takes a value as the user's edit does: raises when the property refuses it, and the row shows the
    // property's value again.
    void SetRowText(int row, const std::string& text);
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
    int FNameColumnWidth = 178;
    std::vector<std::unique_ptr<TRow>> FRows;
};

} // namespace UiKit
