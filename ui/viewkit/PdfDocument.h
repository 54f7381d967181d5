#pragma once
// A PDF document drawn like a printer's page: name the file, begin the document, draw on its canvas (a new
// page when one is full), and end it: the end writes the file (a document given up before its end writes
// nothing). No Qt header is needed to use it.

#include "platform/ui/uikit/Controls.h"

#include <memory>
#include <string>

class QPainter;

namespace ViewKit {

class TPDFDocument : public UiKit::TUiComponent {
    TN_CLASS(TPDFDocument, UiKit::TUiComponent)
public:
    explicit TPDFDocument(Rtl::TComponent* owner = nullptr);
    ~TPDFDocument() override;
    std::string FileName;
    std::string Title;
    std::string Creator;
    // Dots per inch of the canvas.
    int Resolution = 300;
    bool Landscape = false;
    // Starts the document; raises EComponentError when it is already begun or has no file
    // name.
    void BeginDoc();
    bool Printing() const { return FPainter != nullptr; }
    // The painter of the current page; null when the document is not begun.
    QPainter* Canvas() const { return FPainter.get(); }
    // The drawable page in canvas pixels.
    int PageWidth() const { return FPageWidth; }
    int PageHeight() const { return FPageHeight; }
    int PageNumber() const { return FPageNumber; }
    void NewPage();
    // Ends the document and writes the file; raises EFCreateError "Cannot create file "<name>"" when the file
    // cannot be written.
    void EndDoc();
    // Gives the document up: nothing is written.
    void Abort();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    std::unique_ptr<QPainter> FPainter;
    int FPageWidth = 0, FPageHeight = 0, FPageNumber = 0;
};

} // namespace ViewKit
