#pragma once
// The contracts of the application properties that the user-interface and application-service packages
// implement: string settings, form layouts, chart settings and sample display preferences, and the kinds of
// items of the policy editor. Declarations only.

#include "model/impAppProperty.h"

#include <cstdint>
#include <string>

namespace Rtl {
class TStrings;
}

namespace BaseModel {

// ---- String settings

struct IZDStringsProperty : IAppProperty {
    TN_INTERFACE(IZDStringsProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000061}");
    virtual Rtl::TStrings* GetStrings() = 0;
    virtual void SetStrings(Rtl::TStrings* value) = 0;
};

// ---- Form layouts (the manager and its accessor are in impAppProperty.h)

struct IZDFormsProperty : IAppProperty {
    TN_INTERFACE(IZDFormsProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000062}");
};

struct IZDFormProperty : IZDStringsProperty {
    TN_INTERFACE(IZDFormProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000063}");
    virtual std::string GetFormName() = 0;
    virtual void SetFormName(const std::string& value) = 0;
    virtual std::int32_t GetLeft() = 0;
    virtual void SetLeft(std::int32_t value) = 0;
    virtual std::int32_t GetTop() = 0;
    virtual void SetTop(std::int32_t value) = 0;
    virtual std::int32_t GetWidth() = 0;
    virtual void SetWidth(std::int32_t value) = 0;
    virtual std::int32_t GetHeight() = 0;
    virtual void SetHeight(std::int32_t value) = 0;
    virtual std::int32_t GetWindowState() = 0;
    virtual void SetWindowState(std::int32_t value) = 0;
};

struct IZDFormPropertyAware : Rtl::IInterface {
    TN_INTERFACE(IZDFormPropertyAware, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000064}");
    virtual Rtl::Intf<IZDFormProperty> GetFormProperty() = 0;
    virtual void SetFormProperty(IZDFormProperty* value) = 0;
};

// ---- Chart settings

struct IChartBaseProperty : IAppProperty {
    TN_INTERFACE(IChartBaseProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000065}");
};

struct IChartColoredVisibleProperty : IChartBaseProperty {
    TN_INTERFACE(IChartColoredVisibleProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000066}");
    virtual std::int32_t GetColor() = 0;
    virtual bool GetVisible() = 0;
    virtual void SetColor(std::int32_t value) = 0;
    virtual void SetVisible(bool value) = 0;
};

struct IChartLineProperty : IChartColoredVisibleProperty {
    TN_INTERFACE(IChartLineProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000067}");
    virtual std::int32_t GetStyle() = 0;
    virtual std::int32_t GetWidth() = 0;
    virtual void SetStyle(std::int32_t value) = 0;
    virtual void SetWidth(std::int32_t value) = 0;
};

struct IChartPointProperty : IChartColoredVisibleProperty {
    TN_INTERFACE(IChartPointProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000068}");
    virtual std::int32_t GetPointStyle() = 0;
    virtual void SetPointStyle(std::int32_t value) = 0;
};

// One axis's scale (a model object).
struct IChartAxisScale : IEMRoot {
    TN_INTERFACE(IChartAxisScale, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000069}");
    virtual bool GetAutomatic() = 0;
    virtual void SetAutomatic(bool value) = 0;
    virtual double GetMinimum() = 0;
    virtual void SetMinimum(double value) = 0;
    virtual double GetMaximum() = 0;
    virtual void SetMaximum(double value) = 0;
    virtual double GetIncrement() = 0;
    virtual void SetIncrement(double value) = 0;
};

struct IChartAxisScaleProperty : IChartBaseProperty {
    TN_INTERFACE(IChartAxisScaleProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000006A}");
    virtual Rtl::Intf<IChartAxisScale> GetX() = 0;
    virtual Rtl::Intf<IChartAxisScale> GetY() = 0;
    virtual void SetX(IChartAxisScale* value) = 0;
    virtual void SetY(IChartAxisScale* value) = 0;
};

struct IChartProperty : IChartBaseProperty {
    TN_INTERFACE(IChartProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000006B}");
    virtual void Reload() = 0;
};

struct IChartTextProperty : IChartBaseProperty {
    TN_INTERFACE(IChartTextProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000006C}");
    virtual bool GetBold() = 0;
    virtual std::int32_t GetColor() = 0;
    virtual std::string GetFontName() = 0;
    virtual bool GetItalic() = 0;
    virtual std::int32_t GetSize() = 0;
    virtual bool GetVisible() = 0;
    virtual void SetBold(bool value) = 0;
    virtual void SetColor(std::int32_t value) = 0;
    virtual void SetFontName(const std::string& value) = 0;
    virtual void SetItalic(bool value) = 0;
    virtual void SetSize(std::int32_t value) = 0;
    virtual void SetVisible(bool value) = 0;
};

struct IChartAxisLabelProperty : IChartTextProperty {
    TN_INTERFACE(IChartAxisLabelProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000006D}");
};

struct IChartAxisTitleProperty : IChartTextProperty {
    TN_INTERFACE(IChartAxisTitleProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000006E}");
};

struct IChartTitleProperty : IChartTextProperty {
    TN_INTERFACE(IChartTitleProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000006F}");
    virtual std::int32_t GetAlignment() = 0;
    virtual void SetAlignment(std::int32_t value) = 0;
};

// A sample's display preferences: its line and its point style.
struct IZDSampleProperty : IAppProperty {
    TN_INTERFACE(IZDSampleProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000070}");
    virtual Rtl::Intf<IChartLineProperty> GetLineInfo() = 0;
    virtual std::int32_t GetPointStyle() = 0;
    virtual void SetLineInfo(IChartLineProperty* value) = 0;
    virtual void SetPointStyle(std::int32_t value) = 0;
};

// ---- The policy editor's items

enum TPolicyItemType : std::uint8_t { piAccessGroup, piEntryItem, piNone };
TN_ENUM_TYPEINFO(TPolicyItemType, "TPolicyItemType", {"piAccessGroup", "piEntryItem", "piNone"});

} // namespace BaseModel
