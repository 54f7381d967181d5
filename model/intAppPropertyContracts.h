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
    virtual Rtl::TStrings* GetItems() = 0;
    // Copies the strings.
    virtual void SetItems(Rtl::TStrings* value) = 0;
};

// ---- Form layouts (the manager and its accessor are in impAppProperty.h)

enum TZDWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
TN_ENUM_TYPEINFO(TZDWindowState, "TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});

struct TZDFormRect {
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const TZDFormRect&, const TZDFormRect&) = default;
};

enum TZDPanelAlign : std::uint8_t { paNone, paTop, paBottom, paLeft, paRight, paClient };

// A split panel of a window as its form property sees it: its name, the edge it is aligned to and its size.
struct IZDSplitPanel {
    virtual ~IZDSplitPanel() = default;
    virtual std::string PanelName() = 0;
    virtual TZDPanelAlign PanelAlign() = 0;
    virtual std::int32_t PanelWidth() = 0;
    virtual std::int32_t PanelHeight() = 0;
    virtual void SetPanelWidth(std::int32_t value) = 0;
    virtual void SetPanelHeight(std::int32_t value) = 0;
};

// A window as its form property sees it; the user-interface kit's forms and frames answer it. The normal
// geometry is the rectangle the window has when it is neither maximised nor minimised.
struct IZDForm {
    virtual ~IZDForm() = default;
    virtual std::string ComponentName() = 0;
    // A frame (part of a window) rather than a window.
    virtual bool IsFrame() = 0;
    virtual bool IsMainWindow() = 0;
    virtual TZDFormRect Bounds() = 0;
    virtual void SetBounds(const TZDFormRect& value) = 0;
    virtual TZDFormRect NormalGeometry() = 0;
    virtual void SetNormalGeometry(const TZDFormRect& value) = 0;
    virtual TZDWindowState WindowState() = 0;
    virtual void SetWindowState(TZDWindowState value) = 0;
    // The window keeps the position it is given (it does not place itself).
    virtual void SetDesignedPosition() = 0;
    // The window itself when it keeps more of its state (IZDFormPropertyAware), else nil.
    virtual Rtl::IInterface* AsInterface() = 0;
};

struct IZDFormsProperty : IAppProperty {
    TN_INTERFACE(IZDFormsProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000062}");
};

struct IZDFormProperty : IZDStringsProperty {
    TN_INTERFACE(IZDFormProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000063}");
    virtual std::int32_t GetHeight() = 0;
    virtual std::int32_t GetLeft() = 0;
    virtual std::int32_t GetTop() = 0;
    virtual std::int32_t GetWidth() = 0;
    virtual TZDWindowState GetWindowState() = 0;
    virtual void HelperLoadSplitterPanel(IZDSplitPanel* panel) = 0;
    virtual void HelperSaveSplitterPanel(IZDSplitPanel* panel) = 0;
    virtual void SetHeight(std::int32_t value) = 0;
    virtual void SetLeft(std::int32_t value) = 0;
    virtual void SetTop(std::int32_t value) = 0;
    virtual void SetWidth(std::int32_t value) = 0;
    virtual void SetWindowState(TZDWindowState value) = 0;
};

// A window or component that keeps more of its state in its form property.
struct IZDFormPropertyAware : Rtl::IInterface {
    TN_INTERFACE(IZDFormPropertyAware, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000064}");
    virtual void LoadFormProperty(IZDFormProperty* property) = 0;
    virtual void SaveFormProperty(IZDFormProperty* property) = 0;
};

// ---- Chart settings

struct IChartBaseProperty : IAppProperty {
    TN_INTERFACE(IChartBaseProperty, "{2138C3DD-FEA1-4D88-A50A-BC665683CD17}");
};

struct IChartColoredVisibleProperty : IChartBaseProperty {
    TN_INTERFACE(IChartColoredVisibleProperty, "{B6B047CB-2705-4E85-A022-8DAEDE33194A}");
    virtual std::int32_t GetColor() = 0;
    virtual bool GetVisible() = 0;
    virtual void SetColor(std::int32_t value) = 0;
    virtual void SetVisible(bool value) = 0;
};

struct IChartLineProperty : IChartColoredVisibleProperty {
    TN_INTERFACE(IChartLineProperty, "{E732632D-7419-41C0-8D55-626BC73DC220}");
    virtual std::int32_t GetStyle() = 0;
    virtual std::int32_t GetWidth() = 0;
    virtual void SetStyle(std::int32_t value) = 0;
    virtual void SetWidth(std::int32_t value) = 0;
};

struct IChartPointProperty : IChartColoredVisibleProperty {
    TN_INTERFACE(IChartPointProperty, "{075991B3-45C9-4508-8698-1EACF53CF12A}");
    virtual std::int32_t GetPointStyle() = 0;
    virtual void SetPointStyle(std::int32_t value) = 0;
};

// One axis's scale. The object is a model object and answers IEMRoot as well (its comparison by value with any
// other scale is its own, not the model object's).
struct IChartAxisScale : Rtl::IInterface {
    TN_INTERFACE(IChartAxisScale, "{150019FB-B061-4A06-82BE-E748D4BAD515}");
    virtual bool GetAutoScale() = 0;
    virtual double GetIncrement() = 0;
    virtual double GetMaximum() = 0;
    virtual double GetMinimum() = 0;
    virtual void SetAutoScale(bool value) = 0;
    virtual void SetIncrement(double value) = 0;
    virtual void SetMaximum(double value) = 0;
    virtual void SetMinimum(double value) = 0;
};

struct IChartAxisScaleProperty : IChartBaseProperty {
    TN_INTERFACE(IChartAxisScaleProperty, "{133DC7ED-C5AE-480B-806E-498D9F113344}");
    virtual Rtl::Intf<IChartAxisScale> GetX() = 0;
    virtual Rtl::Intf<IChartAxisScale> GetY() = 0;
    virtual void SetX(IChartAxisScale* value) = 0;
    virtual void SetY(IChartAxisScale* value) = 0;
};

struct IChartProperty : IChartBaseProperty {
    TN_INTERFACE(IChartProperty, "{BF4057A9-C044-47E7-9A24-585238D6D17E}");
    virtual void Reload() = 0;
};

struct IChartTextProperty : IChartBaseProperty {
    TN_INTERFACE(IChartTextProperty, "{A414D5E0-5627-40F4-9912-B8049E5BA356}");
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
    TN_INTERFACE(IChartAxisLabelProperty, "{A3F835A4-1058-4C97-8456-2DBA98F587BC}");
};

struct IChartAxisTitleProperty : IChartTextProperty {
    TN_INTERFACE(IChartAxisTitleProperty, "{084E4E34-044C-4F53-9F84-84EBA91825FA}");
};

struct IChartTitleProperty : IChartTextProperty {
    TN_INTERFACE(IChartTitleProperty, "{3B70D444-F89D-4CBC-8FC7-D614E89EB4C0}");
    virtual std::int32_t GetAlignment() = 0;
    virtual void SetAlignment(std::int32_t value) = 0;
};

// A sample's display preferences: its line and its point style.
struct IZDSampleProperty : IAppProperty {
    TN_INTERFACE(IZDSampleProperty, "{135A3306-BF8A-4D7E-8D9F-F47EB250058B}");
    virtual Rtl::Intf<IChartLineProperty> GetLineInfo() = 0;
    virtual std::int32_t GetPointStyle() = 0;
    virtual void SetLineInfo(IChartLineProperty* value) = 0;
    virtual void SetPointStyle(std::int32_t value) = 0;
};

// ---- The policy editor's items

enum TPolicyItemType : std::uint8_t { piAccessGroup, piEntryItem, piNone };
TN_ENUM_TYPEINFO(TPolicyItemType, "TPolicyItemType", {"piAccessGroup", "piEntryItem", "piNone"});

} // namespace BaseModel
