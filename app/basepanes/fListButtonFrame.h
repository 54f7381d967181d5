#pragma once
// A list of items with add, copy and delete buttons under it: the rows come from an object source through a
// table broker, the columns are added by field; the buttons hand their requests to events (copy and delete
// with the current row), and a change of the current row is told. Read-only, the buttons are disabled and the
// cells cannot be edited. No Qt header is needed to use it.

#include "platform/ui/uikit/Controls.h"

#include <cstdint>
#include <functional>
#include <string>

namespace UiKit {
class TButton;
class TPanel;
} // namespace UiKit

namespace ViewKit {
class TQblObjectSource;
class TQblDxTableBroker;
class TZtCUIDxTreeList;
} // namespace ViewKit

namespace BasePanes {

class TListButtonFrame;
using TListButtonEvent = std::function<void(TListButtonFrame* sender)>;
using TListRowEvent = std::function<void(TListButtonFrame* sender, int row)>;

class TListButtonFrame : public UiKit::TFrame {
    TN_CLASS(TListButtonFrame, UiKit::TFrame)
public:
    explicit TListButtonFrame(Rtl::TComponent* owner = nullptr);

    ViewKit::TQblObjectSource* ObjectSource() const;
    void SetObjectSource(ViewKit::TQblObjectSource* source);
    // A grid column showing the field: a column of the class (a TQbcDxTreeListColumn descendant; the plain
    // column for none) named and captioned by the column name. Its index.
    int AddColumn(const std::string& fieldName, const std::string& columnName, Rtl::TClass columnClass = nullptr);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    // The current row, -1 for none.
    int CurrentRow();
    void SetCurrentRow(int row);

    // The buttons, as a click does: add, then copy and delete of the current row (none without a row).
    void Add();
    void Copy();
    void Delete();

    TListButtonEvent OnAdd;
    TListRowEvent OnCopy;
    TListRowEvent OnDelete;
    TListRowEvent OnRowChange;

    ViewKit::TZtCUIDxTreeList* tlItems = nullptr;
    ViewKit::TQblDxTableBroker* Broker = nullptr;
    UiKit::TPanel* pnlButtons = nullptr;
    UiKit::TButton* btnAdd = nullptr;
    UiKit::TButton* btnCopy = nullptr;
    UiKit::TButton* btnDelete = nullptr;

private:
    // Copy and delete need a row; nothing is offered while read-only.
    void UpdateButtons();
    bool FReadOnly = false;
};

} // namespace BasePanes
