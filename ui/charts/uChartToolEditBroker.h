#pragma once
// Edit brokers that keep one value of an object source (a named value in row 0) in step with an edit control,
// an optional label and a chart tool (a colour line, a cursor, or a colour band of two lines): a change on
// either side writes the value through the source, and the source's change notice refreshes every side except
// the one that caused it.

#include "model/uZDutils.h"
#include "platform/ui/chartkit/ChartTools.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/charts/intZDChart.h"
#include "ui/viewkit/QblObjectSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace BaseViews {

enum TEditProperty : std::uint8_t { epText, epValue, epPosition, epNone };
TN_ENUM_TYPEINFO(TEditProperty, "TEditProperty", {"epText", "epValue", "epPosition", "epNone"})
enum TTranslateToolType : std::uint8_t { tcRound, tcFloor, tcCeil, tcTrunc, tcManual, tcNone };
TN_ENUM_TYPEINFO(TTranslateToolType, "TTranslateToolType",
                 {"tcRound", "tcFloor", "tcCeil", "tcTrunc", "tcManual", "tcNone"})
using TTranslateToolEvent = std::function<void(Rtl::TObject* aSender, double& aValue)>;

class TChartToolEditBroker : public UiKit::TUiComponent, public ViewKit::IQblSourceNotifiee {
    TN_CLASS(TChartToolEditBroker, UiKit::TUiComponent)
public:
    explicit TChartToolEditBroker(Rtl::TComponent* owner = nullptr);
    ~TChartToolEditBroker() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    void BeforeDestruction() override;

    bool Active() const { return FActive; }
    void SetActive(bool value);
    bool ConvertToolValueToLog = false;
    Rtl::Intf<IChartDesigner> Designer() const { return FDesigner; }
    void SetDesigner(IChartDesigner* value);
    BaseModel::TZdFormatType FormatType = BaseModel::zdfDefault;
    ViewKit::TQblObjectSource* ObjectSource() const { return FSource; }
    void SetObjectSource(ViewKit::TQblObjectSource* value);
    bool RejectBkThreadEvents = false;
    TTranslateToolType TranslateToolType = tcRound;
    bool UpdateToolOnlyWhenDone = false;
    UiKit::TNotifyEvent OnChangeDone;
    UiKit::TNotifyEvent OnChangeStart;
    TTranslateToolEvent OnTranslateToolValue;

    // Shows the model value on every side except the sender.
    void Refresh(Rtl::TObject* aSender);
    // Writes the value from that control or tool to the source.
    void UpdateObjectSourceFromComponent(Rtl::TObject* aComponent);
    bool Busy() const { return FBusy > 0; }

    // The property of a control that carries a value: "Position", else "Text", else "Value".
    static TEditProperty EditPropertyType(Rtl::TObject* aControl);
    static void AddWhyNot(std::string& aWhyNot, const std::string& aMessage);
    // A tool position turned into the value written (raises for an unknown kind).
    double TranslateToolValue(double value);
    // The source's value of a property in row 0, rounded (as a number) or formatted (as text) by FormatType.
    Rtl::Variant FormatValue(const std::string& aName, bool aAsNumber);

    // Handlers given to edit controls.
    void EditChange(Rtl::TObject* sender);
    void EditExit(Rtl::TObject* sender);
    void EditKeyUp(Rtl::TObject* sender, std::uint16_t& key);
    void EditEnter(Rtl::TObject* sender);

    void SourceChanged(ViewKit::TQblObjectSource* sender, int kind, int row, int column,
                       const Rtl::Variant& data) override;
    void SourceFreed(ViewKit::TQblObjectSource* sender) override;

protected:
    virtual void Activate(bool flag);
    virtual void DoChangeDone();
    virtual void DoChangeStart();
    virtual void DoRefresh(Rtl::TObject* aSender) {}
    virtual void DoUpdateObjectSource(Rtl::TObject* aComponent) {}
    virtual void PrepareEmbeddedBrokers() {}
    virtual void PrepareEmbeddedBroker(TChartToolEditBroker* aBroker);
    virtual bool CanActivate(std::string& aWhyNot);
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;
    void SwitchOff() { FActive = false; }
    // Writes a tool's value (log and translation applied) to the data point, naming the tool.
    void WriteToolValue(Rtl::TObject* tool, double value, const std::string& dataPoint);
    // The tool's handlers: drag start, drag, drag end.
    void ToolDragStart(Rtl::TObject* tool);
    void ToolDrag(Rtl::TObject* tool);
    void ToolDragEnd(Rtl::TObject* tool);

private:
    void RefreshOnMainThread(Rtl::TObject* aSender);
    bool FActive = false;
    Rtl::Intf<IChartDesigner> FDesigner;
    UiKit::TUiComponent* FDesignerComponent = nullptr;
    ViewKit::TQblObjectSource* FSource = nullptr;
    int FBusy = 0;
    Rtl::TObject* FWriter = nullptr; // the control or tool being written from
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TSingleValueToolEditBroker : public TChartToolEditBroker {
    TN_CLASS(TSingleValueToolEditBroker, TChartToolEditBroker)
public:
    using TChartToolEditBroker::TChartToolEditBroker;
    static const Rtl::TPropertyTable& PublishedProperties();
    const std::string& DataPoint() const { return FDataPoint; }
    void SetDataPoint(const std::string& aName);
    UiKit::TControl* EditControl() const { return FEditControl; }
    void SetEditControl(UiKit::TControl* aControl);
    UiKit::TControl* LabelControl() const { return FLabelControl; }
    void SetLabelControl(UiKit::TControl* aControl);
    TEditProperty EditPropertyKind() const { return FEditKind; }
    void BeforeDestruction() override;
    const std::string& EditPropertyName() const { return FEditPropName; }

protected:
    bool CanActivate(std::string& aWhyNot) override;
    void DoRefresh(Rtl::TObject* aSender) override;
    void DoUpdateObjectSource(Rtl::TObject* aComponent) override;
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;
    void UnbindControls();

private:
    // Checks a control and answers its kind and property name (raises when it cannot be bound).
    void CheckEditControl(UiKit::TControl* aControl, TEditProperty& kind, std::string& name);
    void HookEditControl(UiKit::TControl* aControl);
    void UnhookEditControl();
    std::string FDataPoint;
    UiKit::TControl* FEditControl = nullptr;
    UiKit::TControl* FLabelControl = nullptr;
    TEditProperty FEditKind = epNone;
    std::string FEditPropName;
};

class TColorLineEditBroker : public TSingleValueToolEditBroker {
    TN_CLASS(TColorLineEditBroker, TSingleValueToolEditBroker)
public:
    using TSingleValueToolEditBroker::TSingleValueToolEditBroker;
    ~TColorLineEditBroker() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    ChartKit::TColorLineTool* ColorLine() const { return FLine; }
    void BeforeDestruction() override;
    void SetColorLine(ChartKit::TColorLineTool* aTool);

protected:
    friend class TColorBandEditBroker;
    bool CanActivate(std::string& aWhyNot) override;
    void DoRefresh(Rtl::TObject* aSender) override;
    void DoUpdateObjectSource(Rtl::TObject* aComponent) override;
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    void UnbindLine();
    ChartKit::TColorLineTool* FLine = nullptr;
    UiKit::TNotifyEvent FOldBegin, FOldDrag, FOldEnd;
};

class TCursorEditBroker : public TSingleValueToolEditBroker {
    TN_CLASS(TCursorEditBroker, TSingleValueToolEditBroker)
public:
    using TSingleValueToolEditBroker::TSingleValueToolEditBroker;
    ~TCursorEditBroker() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    ChartKit::TCursorTool* Cursor() const { return FCursor; }
    void BeforeDestruction() override;
    void SetCursor(ChartKit::TCursorTool* aTool);

protected:
    bool CanActivate(std::string& aWhyNot) override;
    void DoRefresh(Rtl::TObject* aSender) override;
    void DoUpdateObjectSource(Rtl::TObject* aComponent) override;
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    void UnbindCursor();
    ChartKit::TCursorTool* FCursor = nullptr;
};

class TColorBandEditBroker : public TChartToolEditBroker {
    TN_CLASS(TColorBandEditBroker, TChartToolEditBroker)
public:
    explicit TColorBandEditBroker(Rtl::TComponent* owner = nullptr);
    ~TColorBandEditBroker() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    ChartKit::TColorBandTool* ColorBand() const { return FBand; }
    void SetColorBand(ChartKit::TColorBandTool* aTool);
    TColorLineEditBroker* LeftBroker() const { return FLeft; }
    TColorLineEditBroker* RightBroker() const { return FRight; }
    std::string LeftDataPoint() const { return FLeft->DataPoint(); }
    void SetLeftDataPoint(const std::string& value);
    std::string RightDataPoint() const { return FRight->DataPoint(); }
    void SetRightDataPoint(const std::string& value);
    UiKit::TControl* LeftEditControl() const { return FLeft->EditControl(); }
    void SetLeftEditControl(UiKit::TControl* value);
    UiKit::TControl* RightEditControl() const { return FRight->EditControl(); }
    void SetRightEditControl(UiKit::TControl* value);
    UiKit::TControl* LeftLabelControl() const { return FLeft->LabelControl(); }
    void SetLeftLabelControl(UiKit::TControl* value) { FLeft->SetLabelControl(value); }
    UiKit::TControl* RightLabelControl() const { return FRight->LabelControl(); }
    void SetRightLabelControl(UiKit::TControl* value) { FRight->SetLabelControl(value); }

protected:
    void Activate(bool flag) override;
    bool CanActivate(std::string& aWhyNot) override;
    void PrepareEmbeddedBrokers() override;
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    void SetSideEditControl(TColorLineEditBroker* side, TColorLineEditBroker* other, UiKit::TControl* value);
    TColorLineEditBroker* FLeft = nullptr;
    TColorLineEditBroker* FRight = nullptr;
    ChartKit::TColorBandTool* FBand = nullptr;
};

} // namespace BaseViews
