#pragma once
// Helpers of the framework's window tests.

#include "platform/rtl/Object.h"

#include <string>

namespace UiKit {
class TControl;
}

namespace ViewsTest {

// The control's picture into screenshots/framework/<name>.png under the working folder (the build tree).
void Shot(UiKit::TControl& control, const char* name);
// Runs pending Qt events and the framework's main-loop work a few rounds.
void Pump();
// Prints the text on one page into a PDF file (no printer needed), and reads a PDF's text back with pdftotext.
void PrintToPdf(const std::string& file, const std::string& text);
std::string PdfText(const std::string& file);

// A class registered under another class's name while it lives; the class that held the name steps aside.

struct TClassAlias {
    TClassAlias(const Rtl::TClassInfo& cls, const char* name) : Cls(cls), Name(name) {
        Previous = Rtl::GetClass(name);
        if (Previous) Rtl::UnRegisterClass(*Previous);
        Rtl::RegisterClassAlias(cls, name);
    }
    ~TClassAlias() {
        Rtl::UnRegisterClassAlias(Cls, Name);
        if (Previous) Rtl::RegisterClass(*Previous);
    }
    TClassAlias(const TClassAlias&) = delete;
    TClassAlias& operator=(const TClassAlias&) = delete;
    const Rtl::TClassInfo& Cls;
    const char* Name;
    Rtl::TClass Previous = nullptr;
};

} // namespace ViewsTest
