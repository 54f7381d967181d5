#pragma once
// The editor of floating-point cells and its stand-alone variant for forms: only text of a decimal number in
// fixed or scientific notation can be typed, the whole text is checked when the edit is committed, and values
// are shown in one of the model's number formats. The decimal separator is the user's locale's.

#include "model/uZDutils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/uikit/Controls.h"

#include <string>

namespace BaseViews {

namespace ZDdxFloatEdit {
// The decimal separator of the user's locale.
char LocaleDecimalSeparator();
// The text as a number by the locale's rules (its separator only); false for other text or a value out of range.
bool LocaleTextToFloat(const std::string& text, double& value);
bool ValidateFloat(const Rtl::Variant& value);
std::string FormatFloatValue(const Rtl::Variant& value);
Rtl::Variant FormatVariantFloatValue(const Rtl::Variant& value, bool blankIfZero, BaseModel::TZdFormatType formatKind,
                                     const std::string& customFormat);
} // namespace ZDdxFloatEdit

class TZDInPlaceFloatEdit : public UiKit::TControl {
    TN_CLASS(TZDInPlaceFloatEdit, UiKit::TControl)
public:
    explicit TZDInPlaceFloatEdit(Rtl::TComponent* owner = nullptr);
    // An editor for a grid cell, inside the parent; it goes with its widget.
    static QWidget* CreateCellEditor(QWidget* parent, bool allowNegative);

    bool AllowNegativeValue = false;
    std::string Text();
    void SetText(const std::string& text);
    // 0 for an empty text; else the text by the locale's rules (EConvertError when it is not a number).
    double Value();
    void SetValue(double value);
    virtual std::string FormatValue(double value);
    virtual bool IsInPlace() const { return true; }
    // Decides on a typed character (a comma or point becomes the locale's separator); true when it goes on.
    bool KeyPress(char& key);
    // EEMException 8023 (text emptied) or 8024 (text kept).
    virtual void ValidateEdit();
    void ValidateEditor() override { ValidateEdit(); }
    // Pastes the text as the editor's paste does; a failure puts the previous text back silently.
    void PasteText(const std::string& text);
    int BeepCount() const { return FBeeps; }

protected:
    QWidget* CreateWidget() override;
    virtual void FocusLost() {}
    friend struct TFloatLineEditAccess;

private:
    int FBeeps = 0;
};

class TZDCustomFloatEdit : public TZDInPlaceFloatEdit {
    TN_CLASS(TZDCustomFloatEdit, TZDInPlaceFloatEdit)
public:
    using TZDInPlaceFloatEdit::TZDInPlaceFloatEdit;
    std::string FormatValue(double value) override;
    bool IsInPlace() const override { return false; }
    bool BlankIfZero() const { return FBlankIfZero; }
    void SetBlankIfZero(bool value);
    std::string FloatCustomFormat() const { return FCustomFormat; }
    void SetFloatCustomFormat(const std::string& value);
    BaseModel::TZdFormatType FloatFormat() const { return FFormat; }
    void SetFloatFormat(BaseModel::TZdFormatType value);
    void UpdateText();

protected:
    void FocusLost() override { UpdateText(); }

private:
    bool FBlankIfZero = false;
    std::string FCustomFormat;
    BaseModel::TZdFormatType FFormat = static_cast<BaseModel::TZdFormatType>(0);
};

class TZDFloatEdit : public TZDCustomFloatEdit {
    TN_CLASS(TZDFloatEdit, TZDCustomFloatEdit)
public:
    using TZDCustomFloatEdit::TZDCustomFloatEdit;
};

} // namespace BaseViews
