#pragma once
// Unit CXButtons: the pack's push button with standard kinds (caption and modal result), the bitmap button that
// draws a glyph of up to three cells, a flat pressed look and an optional latching mode, and the glyph machinery
// behind it (one image per button state, built on demand into image lists shared by all glyphs of one cell
// size). Also the modal form the pack's dialogs run in: a button's modal result ends it.

#include "platform/ui/uikit/Buttons.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace CXControls {

enum TCXBtnKind : std::uint8_t {
    abSpeaker,
    abDiagnostic,
    abShutDown,
    abReport,
    abYes,
    abYesToAll,
    abNo,
    abNoToAll,
    abAll,
    abStart,
    abStop,
    abOK,
    abCancel,
    abClose,
    abAbort,
    abRetry,
    abIgnore,
    abPrint,
    abHelp,
    abCustom
};
TN_ENUM_TYPEINFO(TCXBtnKind, "TCXBtnKind",
                 {"abSpeaker", "abDiagnostic", "abShutDown", "abReport", "abYes", "abYesToAll", "abNo", "abNoToAll",
                  "abAll", "abStart", "abStop", "abOK", "abCancel", "abClose", "abAbort", "abRetry", "abIgnore",
                  "abPrint", "abHelp", "abCustom"})
using TCXMsgDlgButtons = Rtl::TSet<TCXBtnKind>;

// The platform's modal results 0 to 10 and the pack's own.
inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                     mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrDiagnostic = 11, mrShutDown = 12,
                     mrReport = 13, mrPrint = 14, mrClose = 15, mrStart = 16, mrStop = 17;

// Per kind: the caption (null for none) and the modal result.
extern const std::array<const char*, abCustom + 1> CXButtonCaptions;
extern const std::array<int, abCustom + 1> CXModalResults;

// A form that runs modally: ShowModal returns when a button with a modal result is clicked, ModalResult is set
// or the window is closed (mrCancel).
class TCXModalForm : public UiKit::TForm {
    TN_CLASS(TCXModalForm, UiKit::TForm)
public:
    using UiKit::TForm::TForm;
    int ShowModal();
    bool Modal() const { return FModal; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value);
    std::int32_t HelpContext = 0;

private:
    bool FModal = false;
    int FModalResult = 0;
};

// Code that drives modal forms (tests, automation) is told when one starts its modal run.
using TModalShownHook = std::function<void(TCXModalForm* form)>;
TModalShownHook SetModalShownHook(TModalShownHook hook);

class TCXButton : public UiKit::TBitBtn {
    TN_CLASS(TCXButton, UiKit::TBitBtn)
public:
    explicit TCXButton(Rtl::TComponent* owner = nullptr);
    // "Kind" (abCustom), "ModalResult" (0).
    static const Rtl::TPropertyTable& PublishedProperties();
    TCXBtnKind Kind() const { return FKind; }
    // A kind with a caption gives the button that caption and the kind's modal result (not while loading).
    void SetKind(TCXBtnKind value);
    // The modal result reaches the modal form the button sits in.
    void Click() override;
    std::int32_t HelpContext = 0;

protected:
    // In a form designer every size change snaps to 25 or 75 wide and 25 high.
    void Resized() override;
    void PlacedByCode() override;

private:
    void DesignSize();
    TCXBtnKind FKind = abCustom;
    bool FSnapping = false;
};

// Fixed-size images in slots; a freed slot is kept for the next image.
class TGlyphList {
public:
    TGlyphList(int width, int height) : FWidth(width), FHeight(height) {}
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The image with its mask colour (pixels of that colour are not drawn); answers the slot.
    int AddMasked(const UiKit::TBitmap& image, UiKit::TColor maskColor);
    void Delete(int index);
    int Count() const { return FCount; }
    const UiKit::TBitmap& Image(int index) const { return *FImages.at(static_cast<std::size_t>(index)).first; }
    UiKit::TColor Mask(int index) const { return FImages.at(static_cast<std::size_t>(index)).second; }

private:
    struct TFree {
        void operator()(Rtl::TObject* o) const { o->Free(); }
    };
    int FWidth, FHeight;
    std::vector<std::pair<std::unique_ptr<UiKit::TBitmap, TFree>, UiKit::TColor>> FImages;
    std::vector<bool> FUsed;
    int FCount = 0;
};

// The process's glyph lists, one per cell size.
class TGlyphCache {
public:
    TGlyphList* GetList(int width, int height);
    void ReturnList(TGlyphList* list);
    bool Empty() const { return FLists.empty(); }
    int ListCount() const { return static_cast<int>(FLists.size()); }

private:
    std::vector<std::unique_ptr<TGlyphList>> FLists;
};
// The cache while any glyph holder lives (null before the first and after the last left it empty).
TGlyphCache* GlyphCache();

class TButtonGlyph {
public:
    TButtonGlyph();
    ~TButtonGlyph();
    TButtonGlyph(const TButtonGlyph&) = delete;
    TButtonGlyph& operator=(const TButtonGlyph&) = delete;
    UiKit::TBitmap* Glyph() const { return FOriginal; }
    void SetGlyph(const UiKit::TBitmap* value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    UiKit::TColor TransparentColor() const { return FTransparentColor; }
    // The image of the state, built when needed (-1 for no glyph).
    int CreateButtonGlyph(UiKit::TButtonState state);
    int ImageIndex(UiKit::TButtonState state) const { return FIndexes[state]; }
    TGlyphList* List() const { return FList; }
    // Lays out and draws glyph and caption; answers the caption's rectangle.
    UiKit::TEdges Draw(UiKit::TCanvas& canvas, const UiKit::TEdges& client, int offsetX, int offsetY,
                       const std::string& caption, UiKit::TButtonLayout layout, int margin, int spacing,
                       UiKit::TButtonState state, bool transparent);
    // Where the last Draw put the glyph (left, top).
    std::pair<int, int> GlyphPos() const { return FGlyphPos; }
    std::function<void()> OnChange;

private:
    void Invalidate();
    void Changed();
    UiKit::TBitmap* FOriginal;
    TGlyphList* FList = nullptr;
    std::array<int, 4> FIndexes{-1, -1, -1, -1};
    UiKit::TColor FTransparentColor = 0x800080;
    int FNumGlyphs = 1;
    std::pair<int, int> FGlyphPos{0, 0};
};

class TCXBitBtn : public TCXButton {
    TN_CLASS(TCXBitBtn, TCXButton)
public:
    explicit TCXBitBtn(Rtl::TComponent* owner = nullptr);
    ~TCXBitBtn() override;
    // "Down", "isToggleButton", "NumGlyphs" besides the bitmap button's.
    static const Rtl::TPropertyTable& PublishedProperties();
    UiKit::TBitmap* GetGlyph() const { return FGlyph->Glyph(); }
    void SetGlyph(const UiKit::TBitmap* value);
    int GetNumGlyphs() const { return FGlyph->NumGlyphs(); }
    void SetNumGlyphs(int value);
    UiKit::TButtonLayout Layout() const { return FLayout; }
    void SetLayout(UiKit::TButtonLayout value);
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    bool Down() const { return FDown; }
    void setDown(bool value);
    bool isToggleButton() const { return FToggle; }
    void SetisToggleButton(bool value);
    // The button Enter would press (the default one or the focused one) is drawn with a dark outline.
    void SetButtonStyle(bool active);
    bool Active() const { return FActive; }
    void Click() override;
    TButtonGlyph& GlyphHolder() { return *FGlyph; }
    // What the last paint drew: the state and the caption's rectangle.
    UiKit::TButtonState PaintedState() const { return FPaintedState; }
    UiKit::TEdges PaintedTextRect() const { return FPaintedText; }

protected:
    void Paint() override;
    void EnabledChanged() override;

private:
    std::unique_ptr<TButtonGlyph> FGlyph;
    UiKit::TButtonLayout FLayout = UiKit::blGlyphLeft;
    int FSpacing = 4;
    int FMargin = -1;
    bool FDown = false;
    bool FToggle = false;
    bool FActive = false;
    UiKit::TButtonState FPaintedState = UiKit::bsUp;
    UiKit::TEdges FPaintedText{};
};

} // namespace CXControls
