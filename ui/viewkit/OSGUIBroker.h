#pragma once
// The broker between an object source and the edit controls of a form: each data point binds one control to
// one property of the row a named cursor stands on (row 0 without a cursor name). The controls show the
// values and follow the source's changes; what the user changes in a control goes back to the source (an edit
// when it is left or Enter is pressed, a spin edit at each step, a check box at each click, a drop-down list
// at each pick: its item index, a memo when it is left). In view mode the controls only show: edits are read-only, other controls
// disabled, and nothing goes back. No Qt header is needed to use it.

#include "platform/ui/uikit/Controls.h"
#include "ui/viewkit/QblObjectSource.h"

#include <string>
#include <vector>

namespace ViewKit {

struct TOSGUIDataPoint {
    UiKit::TControl* Control = nullptr;
    std::string PropertyName;
};

class TOSGUIBroker : public UiKit::TUiComponent, public IQblSourceNotifiee {
    TN_CLASS(TOSGUIBroker, UiKit::TUiComponent)
public:
    explicit TOSGUIBroker(Rtl::TComponent* owner = nullptr) : UiKit::TUiComponent(owner) {}
    ~TOSGUIBroker() override;
    void SetObjectSource(TQblObjectSource* source);
    TQblObjectSource* ObjectSource() const { return FSource; }
    std::string CursorName;

    // Binds the control (an edit, spin edit, check box, drop-down list or memo of the kit or the package) to the
    // property; a control bound already takes the new property. Raises EComponentError for a control of
    // another kind.
    void AddDataPoint(UiKit::TControl* control, const std::string& propertyName);
    void RemoveDataPoint(UiKit::TControl* control);
    int DataPointCount() const { return static_cast<int>(FPoints.size()); }
    const TOSGUIDataPoint& DataPoints(int index) const { return FPoints.at(static_cast<std::size_t>(index)); }
    // -1 when the control is not bound.
    int IndexOfControl(UiKit::TControl* control) const;

    bool ViewMode() const { return FViewMode; }
    void SetViewMode(bool value);

    // The row shown; -1 when none (no source, not active, or the cursor on no row).
    int Row();
    // Shows every data point's value (controls without a row are emptied and disabled).
    void Display();
    // Writes the control's value back (nothing in view mode, or when it equals the source's); a refusal puts
    // the source's value back into the control and keeps the message.
    void Commit(UiKit::TControl* control);
    std::string LastError;
    UiKit::TNotifyEvent OnDataChanged;

    void SourceChanged(TQblObjectSource* sender, int kind, int row, int column,
                       const Rtl::Variant& data) override;
    void SourceFreed(TQblObjectSource* sender) override;

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    void Hook(UiKit::TControl* control, bool on);
    void DisplayPoint(const TOSGUIDataPoint& point, int row);
    void ApplyMode(UiKit::TControl* control, bool hasRow);
    TQblObjectSource* FSource = nullptr;
    std::vector<TOSGUIDataPoint> FPoints;
    bool FViewMode = false;
    bool FDisplaying = false;
};

} // namespace ViewKit
