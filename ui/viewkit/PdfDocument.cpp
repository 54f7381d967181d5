/*
 * Produces an A4 PDF through a QPainter on a QPdfWriter that writes into memory. BeginDoc sets up
 * buffer, writer and painter, NewPage moves the writer on, and EndDoc finishes the PDF and copies
 * the bytes to the file. The painter's existence is the "printing" state that these methods check.
 */
#include "ui/viewkit/PdfDocument.h"

#include "platform/rtl/Exceptions.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace ViewKit {

// The document is made in memory, so that only a whole document reaches the file.
struct TPDFDocument::TImpl {
    // The order matters: members are destroyed in reverse, so the writer goes before the buffer it
    // writes to, and the buffer before its bytes.
    QByteArray Data;
    QBuffer Buffer{&Data};
    std::unique_ptr<QPdfWriter> Writer;
};

TPDFDocument::TPDFDocument(Rtl::TComponent* owner) : UiKit::TUiComponent(owner) {}

TPDFDocument::~TPDFDocument() {
    Abort();
}

void TPDFDocument::BeginDoc() {
    if (Printing()) throw Rtl::EComponentError("Printing in progress");
    if (FileName.empty()) throw Rtl::EComponentError("The PDF document has no file name");
    FImpl = std::make_unique<TImpl>();
    FImpl->Buffer.open(QIODevice::WriteOnly);
    FImpl->Writer = std::make_unique<QPdfWriter>(&FImpl->Buffer);
    FImpl->Writer->setResolution(Resolution);
    FImpl->Writer->setTitle(QString::fromStdString(Title));
    FImpl->Writer->setCreator(QString::fromStdString(Creator));
    FImpl->Writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                             Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                             QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(FImpl->Writer.get())) {
        FPainter.reset();
        FImpl.reset();
        throw Rtl::EComponentError("The PDF document cannot be begun");
    }
    // The margins are already taken off: portrait A4 leaves 180 by 267 mm, about 2126 by 3153
    // pixels at 300 dots per inch.
    const QRect page = FImpl->Writer->pageLayout().paintRectPixels(Resolution);
    FPageWidth = page.width();
    FPageHeight = page.height();
    FPageNumber = 1;
}

void TPDFDocument::NewPage() {
    if (!Printing()) throw Rtl::EComponentError("Printer is not currently printing");
    FImpl->Writer->newPage();
    ++FPageNumber;
}

void TPDFDocument::EndDoc() {
    if (!Printing()) throw Rtl::EComponentError("Printer is not currently printing");
    // Ending the painter completes the PDF in the buffer, so it must come before the bytes are
    // taken.
    FPainter->end();
    FPainter.reset();
    FImpl->Buffer.close();
    const QByteArray data = FImpl->Data;
    // The document is over before the file is touched; if writing fails, BeginDoc can be called
    // again.
    FImpl.reset();
    QFile file(QString::fromStdString(FileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() ||
        !file.flush())
        throw Rtl::EFCreateError("Cannot create file \"" + FileName + "\"");
}

void TPDFDocument::Abort() {
    if (FPainter) {
        FPainter->end();
        FPainter.reset();
    }
    FImpl.reset();
    FPageNumber = 0;
}

} // namespace ViewKit
