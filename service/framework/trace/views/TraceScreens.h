#pragma once
// The application and instrument trace pages: each a page of the framework holding one trace viewer on the file
// its settings section names, reading the file only while the page is shown.

#include "service/framework/trace/views/TraceViewer.h"
#include "service/framework/views/CUIBaseFra.h"

#include <memory>
#include <string>

namespace TraceScreens {

// What tells the two pages apart: their settings section and keys, their two messages, their default file.
struct TTraceScreenKind {
    const char* Section;
    const char* PathKey;
    const char* NameKey;
    const char* NoNameMessage;
    const char* UnreadableMessage;
    const char* DefaultFile;
};
extern const TTraceScreenKind ApplicationTraceScreen;
extern const TTraceScreenKind InstrumentTraceScreen;

// The page's trace file: the section's path value followed directly by its name value (no separator added), the
// default file when both are blank; empty when there is no settings manager or it gives nothing, or when reading
// fails. Blank names and unreadable settings are told through the framework's message dialog.
std::string TraceScreenFile(const TTraceScreenKind& kind);

class TFraTraceScreen : public AppFrameBaseViews::TFraCUIBase {
    TN_CLASS(TFraTraceScreen, AppFrameBaseViews::TFraCUIBase)
public:
    void DoActivate() override;
    void DoDeactivate() override;
    TTraceViewer* Viewer() const { return FViewer.get(); }

    // The viewer's columns on these pages, its row height and the width of its first column.
    static constexpr TTracerColSet ScreenCols = ColBit(tcDateTime) | ColBit(tcText) | ColBit(tcUserName) |
                                                ColBit(tcTraceID) | ColBit(tcTraceLevel);
    static constexpr int ScreenRowHeight = 18;
    static constexpr int ScreenDateTimeWidth = 120;

protected:
    TFraTraceScreen(Rtl::TComponent* owner, const TTraceScreenKind& kind);

private:
    // A member, so it goes before the base frees the page's controls (its widget sits in pnlBack).
    std::unique_ptr<TTraceViewer> FViewer;
};

class TFraApplicationTraceViewer : public TFraTraceScreen {
    TN_CLASS(TFraApplicationTraceViewer, TFraTraceScreen)
public:
    explicit TFraApplicationTraceViewer(Rtl::TComponent* owner = nullptr);

    TTraceViewer* ApplicationTraceViewer;
    UiKit::TActionList* ActionList;
    CXControls::TCXAction* ApplicationTraceViewerAction;
    CXControls::TCXAction* TabActivateAction; // does nothing
    CXControls::TCXAction* TabDeactivateAction; // does nothing
};

class TFraInstrumentViewer : public TFraTraceScreen {
    TN_CLASS(TFraInstrumentViewer, TFraTraceScreen)
public:
    explicit TFraInstrumentViewer(Rtl::TComponent* owner = nullptr);

    TTraceViewer* InstrumentTraceViewer;
};

} // namespace TraceScreens
