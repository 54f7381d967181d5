#pragma once
// The plate control: a container of sockets in rows and columns (row letters and column numbers along its
// edges) that fits itself to its room or takes a socket size, and the sample tray on it, whose sockets may
// hold a well and are checked, enabled and coloured one by one. A user's click on an enabled socket with a
// well checks or unchecks it and tells OnSocketModified; code does the same through SetChecked. The tray
// paints itself, tells OnAfterDraw with the painter when it has, and prints. No Qt header is needed to use
// it.

#include "platform/ui/uikit/Controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPainter;

namespace ViewKit {

// Sockets in rows and columns, numbered row by row from 0 (row 0 is "A", column 0 is "1").
class TBaseContainer : public UiKit::TControl {
    TN_CLASS(TBaseContainer, UiKit::TControl)
public:
    explicit TBaseContainer(Rtl::TComponent* owner = nullptr) : UiKit::TControl(owner) {}
    static constexpr int Margin = 4;
    static constexpr int LabelSize = 16;
    static constexpr int MinSocketSize = 6;

    int RowCount() const { return FRows; }
    int ColumnCount() const { return FColumns; }
    int SocketCount() const { return FRows * FColumns; }
    // A new layout; the sockets' states start afresh.
    virtual void SetLayout(int rows, int columns);
    // -1 outside the layout.
    int SocketIndex(int row, int column) const;
    // "A1", "H12", ...; empty outside the layout.
    std::string SocketName(int index) const;
    int SocketRow(int index) const { return FColumns > 0 ? index / FColumns : -1; }
    int SocketColumn(int index) const { return FColumns > 0 ? index % FColumns : -1; }

    // The edge of a socket's square in pixels.
    int SocketSize() const { return FSocketSize; }
    // Takes that size (no smaller than MinSocketSize) and stops fitting the control's room.
    void SetSocketSize(int value);
    // The sockets grow and shrink with the control: every resize fits them to the room.
    bool AutoFit() const { return FAutoFit; }
    void SetAutoFit(bool value);
    // The largest socket size with which every socket, the labels and the margins fit the control's room.
    int FitSocketSize();
    // Takes that size now.
    void FitToControl();
    // The control's size that shows every socket at the present socket size.
    int OptimalWidth() const;
    int OptimalHeight() const;
    // Makes the control that size.
    void SizeToSockets();
    // A socket's square in the control's coordinates.
    UiKit::TRect SocketRect(int index) const;
    // The socket under the point, -1 when none.
    int SocketAt(int x, int y) const;

protected:
    void Resized() override;
    // The layout or the sizes changed.
    virtual void LayoutChanged() {}
    int FRows = 0, FColumns = 0;

private:
    int FSocketSize = 24;
    bool FAutoFit = true;
};

// How a socket of the tray stands.
struct TTraySocket {
    bool HasWell = false;
    bool Checked = false;
    bool Enabled = true;
    // 0 takes the tray's colours.
    std::uint32_t Color = 0;
    std::uint32_t WellColor = 0;
    std::string Caption;
};

class TSampleTray : public TBaseContainer {
    TN_CLASS(TSampleTray, TBaseContainer)
public:
    explicit TSampleTray(Rtl::TComponent* owner = nullptr);
    void SetLayout(int rows, int columns) override;

    const TTraySocket& Socket(int index) const;
    // Wells
    bool HasWell(int index) const { return Socket(index).HasWell; }
    void SetHasWell(int index, bool value);
    // Every socket gets a well, or none.
    void SetAllWells(bool value);
    // Checked state: only a socket with a well is checked; a change tells OnSocketModified.
    bool Checked(int index) const { return Socket(index).Checked; }
    void SetChecked(int index, bool value);
    // Checks or unchecks every enabled socket with a well (one OnSocketModified per socket that changed).
    void CheckAll(bool value);
    std::vector<int> CheckedSockets() const;
    // Enabled state: a disabled socket ignores clicks.
    bool SocketEnabled(int index) const { return Socket(index).Enabled; }
    void SetSocketEnabled(int index, bool value);
    // Colours (0xAARRGGBB); a socket's own colours, 0 for the tray's.
    void SetSocketColor(int index, std::uint32_t color);
    void SetWellColor(int index, std::uint32_t color);
    void SetSocketCaption(int index, const std::string& caption);
    // The colours a socket is drawn with now: the socket's fill and the well's.
    std::uint32_t DrawnSocketColor(int index) const;
    std::uint32_t DrawnWellColor(int index) const;
    std::uint32_t BackgroundColor = 0xFFF4F4F4;
    std::uint32_t SocketColor = 0xFFD8D8D8;
    std::uint32_t WellColor = 0xFFFFFFFF;
    std::uint32_t CheckedColor = 0xFF2F6FBF;
    std::uint32_t DisabledColor = 0xFFA0A0A0;
    std::uint32_t LabelColor = 0xFF303030;

    // A user's click on the socket: toggles its check when it is enabled and holds a well; true when it did.
    bool ClickSocket(int index);
    // Draws the tray into the area (scaled to fit it), as on the screen; OnAfterDraw follows.
    void PaintTo(QPainter* painter, const UiKit::TRect& area);
    // Prints the tray on one page of the printer of that name (the default printer when empty); with a file
    // name, into that PDF file instead. False when there is no such printer or the page cannot be begun.
    bool Print(const std::string& printerName = {}, const std::string& pdfFile = {});

    std::function<void(TSampleTray* sender, int index)> OnSocketModified;
    // After the tray has drawn itself: the painter is still on the surface.
    std::function<void(TSampleTray* sender, QPainter* painter)> OnAfterDraw;

protected:
    QWidget* CreateWidget() override;
    void LayoutChanged() override;

private:
    friend class TSampleTrayWidget;
    TTraySocket& At(int index);
    void Draw(QPainter* painter);
    void Changed();
    std::vector<TTraySocket> FSockets;
};

} // namespace ViewKit
