#pragma once
// A tree view whose nodes can carry a composed picture: a bitmap node made of images from a set of image
// lists, each at its own offset and optionally on a background colour, and text labels with fonts of their
// own. The view keeps the set of image lists, finds the bitmap node under the pointer, shows its hint, keeps
// one bitmap node selected and reports double clicks on it; the nodes draw themselves where the application
// puts them. No Qt header is needed to use it.

#include "platform/ui/uikit/ComCtrls.h"
#include "platform/ui/uikit/ScrolledViews.h"
#include "service/packs/cxcontrols/CXMenus.h" // TPoint

#include <functional>
#include <string>
#include <vector>

namespace CXControls {

// The image lists a bitmap node draws from; they are freed with the set (and by Clear).
class TImageLists {
public:
    TImageLists() = default;
    TImageLists(const TImageLists&) = delete;
    TImageLists& operator=(const TImageLists&) = delete;
    ~TImageLists() { Clear(); }
    // A missing image list fails an assertion.
    int Add(UiKit::TImageList* list);
    void Clear();
    int GetCount() const { return static_cast<int>(FItems.size()); }
    // EListError out of range.
    UiKit::TImageList* GetItem(int index) const;
    int IndexOf(UiKit::TImageList* list) const;

private:
    std::vector<UiKit::TImageList*> FItems;
};

class TNodeBitmap {
public:
    TNodeBitmap(int imageListIndex, int imageIndex, int left, int top)
        : ImageIndex(imageIndex), Left(left), Top(top), FImageListIndex(imageListIndex) {}
    int ImageListIndex() const { return FImageListIndex; }
    // Takes the size of the chosen list's images when the set is known.
    void SetImageListIndex(int value);
    TImageLists* ImageLists() const { return FImageLists; }
    void SetImageLists(TImageLists* value);
    int ImageIndex;
    int Left, Top;
    int Width() const { return FWidth; }
    void SetWidth(int value) { FWidth = value; }
    int Height() const { return FHeight; }
    void SetHeight(int value) { FHeight = value; }
    UiKit::TColor BackgroundColor = UiKit::clNone;
    bool Visible = true;
    // Relative to the node's position.
    UiKit::TEdges GetRect() const { return {Left, Top, Left + FWidth, Top + FHeight}; }
    void Draw(UiKit::TCanvas& canvas, TPoint origin, TImageLists* lists);

private:
    void TakeSize();
    int FImageListIndex;
    int FWidth = 0, FHeight = 0;
    TImageLists* FImageLists = nullptr;
};

class TNodeLabel {
public:
    TNodeLabel();
    ~TNodeLabel();
    TNodeLabel(const TNodeLabel&) = delete;
    TNodeLabel& operator=(const TNodeLabel&) = delete;
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value) { FCaption = value; }
    UiKit::TFont* Font() const { return FFont; }
    // Copies the font's settings into the label's own font.
    void SetFont(const UiKit::TFont* value);
    int GetLeft() const { return FLeft; }
    void SetLeft(int value) { FLeft = value; }
    int GetTop() const { return FTop; }
    void SetTop(int value) { FTop = value; }
    bool Visible = true;
    // Measured with the label's font.
    int GetWidth() const;
    int GetHeight() const;
    UiKit::TEdges GetRect() const { return {FLeft, FTop, FLeft + GetWidth(), FTop + GetHeight()}; }
    void Draw(UiKit::TCanvas& canvas, TPoint origin);

private:
    std::string FCaption;
    UiKit::TFont* FFont;
    int FLeft = 0, FTop = 0;
};

// An owning list; a missing entry fails an assertion, an index out of range raises EListError.
template <class T> class TNodeItems {
public:
    TNodeItems() = default;
    TNodeItems(const TNodeItems&) = delete;
    TNodeItems& operator=(const TNodeItems&) = delete;
    ~TNodeItems() { Clear(); }
    int Add(T* item);
    int GetCount() const { return static_cast<int>(FItems.size()); }
    T* GetItem(int index) const;
    // Frees and removes every entry.
    void Clear();

private:
    std::vector<T*> FItems;
};
using TNodeBitmaps = TNodeItems<TNodeBitmap>;
using TNodeLabels = TNodeItems<TNodeLabel>;

class TCXBitmapTreeView;

class TCXBitmapNode : public Rtl::TObject {
    TN_CLASS(TCXBitmapNode, Rtl::TObject)
public:
    TCXBitmapNode();
    ~TCXBitmapNode() override;
    TNodeBitmaps& Bitmaps() { return FBitmaps; }
    TNodeLabels& Labels() { return FLabels; }
    std::string Hint;
    std::string Caption;
    UiKit::TCanvas* ParentCanvas() const { return FCanvas; }
    virtual void SetCanvas(UiKit::TCanvas* canvas) { FCanvas = canvas; }
    TImageLists* ImageLists() const { return FImageLists; }
    virtual void SetImageLists(TImageLists* lists);
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool value) { FVisible = value; }
    TPoint Pos() const { return FPos; }
    virtual void SetPos(TPoint pos) { FPos = pos; }
    virtual std::string GetHint() { return Hint; }
    bool Selected() const { return FSelected; }
    UiKit::TWinControl* ParentControl = nullptr;
    // The bounding rectangle relative to the position, and moved by it.
    virtual UiKit::TEdges GetBoundingRect(bool withLabels);
    virtual UiKit::TEdges GetClientBoundingRect(bool withLabels);
    int Width() { return GetBoundingRect(true).Width(); }
    int Height() { return GetBoundingRect(true).Height(); }
    int ImageWidth() { return GetBoundingRect(false).Width(); }
    int ImageHeight() { return GetBoundingRect(false).Height(); }
    bool ClickTest(int x, int y);
    // Pictures, labels and the selection frame on the parent canvas.
    virtual void Draw();
    // Only the pictures, on another canvas at that point.
    virtual void DrawTo(UiKit::TCanvas* canvas, TPoint point);
    // The pictures' area filled white, then drawn.
    void Refresh();

private:
    friend class TCXBitmapTreeView;
    TNodeBitmaps FBitmaps;
    TNodeLabels FLabels;
    UiKit::TCanvas* FCanvas = nullptr;
    TImageLists* FImageLists = nullptr;
    bool FVisible = true;
    TPoint FPos;
    bool FSelected = false;
};

using TNodeNotifyEvent = std::function<void(TCXBitmapNode* sender)>;

struct THintInfo {
    // The pointer's position on the screen.
    TPoint CursorPos;
};

class TCXBitmapTreeView : public UiKit::TCustomTreeView {
    TN_CLASS(TCXBitmapTreeView, UiKit::TCustomTreeView)
public:
    explicit TCXBitmapTreeView(Rtl::TComponent* owner = nullptr);
    ~TCXBitmapTreeView() override;
    TImageLists& ImageLists() { return FImageLists; }
    // The bitmap node of the tree node at the client point, or null.
    TCXBitmapNode* GetBitmapNodeAt(int x, int y);
    TCXBitmapNode* SelectedBitmapNode() const { return FSelectedNode; }
    void SetSelectedBitmapNode(TCXBitmapNode* node);
    // Shaped as the application's show-hint callback.
    void DisplayHint(std::string& hintStr, bool& canShow, THintInfo& hintInfo);
    // The hint the view shows now (its tool tip).
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& value);
    TNodeNotifyEvent OnNodeDblClick;
    // The pointer moved over the control (after the view's own handling).
    virtual void MouseMove(int x, int y);
    // A double click (after the view's own handling).
    virtual void DblClick();

private:
    TImageLists FImageLists;
    TCXBitmapNode* FSelectedNode = nullptr;
    std::string FHint;
};

} // namespace CXControls
