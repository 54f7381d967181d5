#pragma once
// Output devices of the pack: the printers the system lists (CUPS through Qt), printers that write to a file
// (for tests and for print-to-file set-ups), the print dialog, and the drawing of a page onto a painter.

#include "platform/ui/reportkit/Report.h"

#include <functional>
#include <string>
#include <vector>

class QPainter;

namespace ReportKit {

// The printers the operating system lists (or what a provider set by SetPrinterListProvider lists).
std::vector<std::string> PrinterNames();
bool PrintersInstalled();
// Replaces the system's list (tests: "no printer", a printer backed by a file); an empty function restores it.
void SetPrinterListProvider(std::function<std::vector<std::string>()> provider);
// A printer of that name writes PDF pages to the file instead of a print queue.
void RegisterFilePrinter(const std::string& name, const std::string& fileName);
void UnregisterFilePrinter(const std::string& name);

// The print dialog: answers whether the user confirmed, and the printer chosen. The default shows Qt's dialog.
using TPrintDialogHook = std::function<bool(TRbReport* report, std::string& printerName)>;
void SetPrintDialogHook(TPrintDialogHook hook);

// Draws a page with its top-left corner at the painter's origin, at that many device pixels per millimetre.
void RenderPage(const TPage& page, QPainter& painter, double pixelsPerMM);

} // namespace ReportKit
