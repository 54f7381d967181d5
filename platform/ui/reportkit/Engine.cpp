// The page engine: bands laid out top-down on pages, the header and footer on every page, detail bands per
// record, child reports flowing inside their band (a child's header band again at the top of every page its
// records continue on), page numbers filled in once the page count is known.

#include "platform/ui/reportkit/Report.h"

#include <algorithm>

namespace ReportKit {

namespace {

// Lays out one report into the page list it is given. Y is the cursor: Place moves it down by the
// height of each block, and NewPage sets it back to the top. LayoutBand measures and draws
// relative to top 0, so where a block lands is decided only once its height is known.
class TEngine {
public:
    explicit TEngine(TRbReport* report, std::vector<TPage>& pages) : R(report), Pages(pages) {}

    void Run() {
        NewPage();
        if (TRbBand* title = R->TitleBand()) PrintBandBlock(title, R->MarginLeft);
        PrintBody(R, R->MarginLeft);
        if (TRbBand* summary = R->SummaryBand()) PrintBandBlock(summary, R->MarginLeft);
        // Footers last: their system variables need the page count.
        const int count = static_cast<int>(Pages.size());
        // The page list is complete here, which is what lets a "page x of y" text be right.
        // Commands from the body and the headers get their values in the same pass as those of the
        // footer just added.
        for (TPage& page : Pages) {
            if (TRbBand* footer = R->FooterBand(); footer && footer->Visible) {
                std::vector<TDrawCommand> cmds;
                double h = LayoutBand(footer, R->MarginLeft, cmds, true);
                // The footer hangs from the bottom margin by its laid-out height: on a 297 mm page
                // with a 10 mm margin, a 15 mm footer starts at 297 - 10 - 15 = 272.
                double top = R->PageHeight - R->MarginBottom - h;
                for (TDrawCommand& c : cmds) {
                    c.Top += top;
                    page.Commands.push_back(std::move(c));
                }
            }
            for (TDrawCommand& c : page.Commands)
                if (c.SystemVariable >= 0)
                    c.Text = TRbSystemVariable::ValueText(static_cast<TSystemVarType>(c.SystemVariable),
                                                          page.PageNo, count);
        }
    }

private:
    TRbReport* R;
    std::vector<TPage>& Pages;
    // Millimetres from the top of the page. BodyTop is where Y stands just below the page header,
    // and Y still equal to it means that nothing has been placed on this page yet. Bottom is the
    // lowest edge a block may reach.
    double Y = 0, BodyTop = 0, Bottom = 0;
    // The header bands of the child reports whose records are being printed, outermost first, with their left.
    std::vector<std::pair<TRbBand*, double>> Running;

    void NewPage() {
        TPage page;
        page.PageNo = static_cast<int>(Pages.size()) + 1;
        page.Width = R->PageWidth;
        page.Height = R->PageHeight;
        // The page goes into the list before its header is laid out, since the header's commands
        // are added through Pages.back(). PageNo was taken from the size before that, so numbering
        // starts at 1.
        Pages.push_back(std::move(page));
        Y = R->MarginTop;
        if (TRbBand* header = R->HeaderBand(); header && header->Visible) {
            std::vector<TDrawCommand> cmds;
            double h = LayoutBand(header, R->MarginLeft, cmds, true);
            for (TDrawCommand& c : cmds) {
                c.Top += Y;
                Pages.back().Commands.push_back(std::move(c));
            }
            Y += h;
        }
        BodyTop = Y;
        double footer = 0;
        // Footers are laid out only at the end of Run, so the band's set Height is what gets
        // reserved here.
        if (TRbBand* f = R->FooterBand(); f && f->Visible) footer = f->Height;
        Bottom = R->PageHeight - R->MarginBottom - footer;
    }

    // A child report laid out in one piece (no page breaks) at (x, y): sub-reports of page headers and footers.
    double LayoutChildFlat(TRbChildReport* child, double x, double y, std::vector<TDrawCommand>& out) {
        // Height used so far; bandAt puts the next band at y + used. Nothing here touches Y or
        // calls Place, so this can run inside NewPage without starting another page.
        double used = 0;
        auto bandAt = [&](TRbBand* band) {
            if (!band || !band->Visible) return;
            std::vector<TDrawCommand> cmds;
            double h = LayoutBand(band, x, cmds, true);
            for (TDrawCommand& c : cmds) {
                c.Top += y + used;
                out.push_back(std::move(c));
            }
            used += h;
        };
        TDataPipeline* pipeline = child->DataPipeline();
        bandAt(child->TitleBand());
        bandAt(child->HeaderBand());
        if (pipeline) {
            pipeline->Open();
            // Rewinding matters because a page header is laid out once per page, and its child
            // report has to list its records from the first one each time.
            pipeline->First();
            if (pipeline->Eof()) {
                // Without records only the detail band depends on ndPrintBands; the title, header,
                // summary and footer bands are laid out either way. FlowChild, in contrast, skips
                // such a child altogether.
                if (child->NoDataBehaviors & ndPrintBands) bandAt(child->DetailBand());
            } else {
                while (!pipeline->Eof() && !R->Cancelled()) {
                    bandAt(child->DetailBand());
                    pipeline->Next();
                }
            }
        } else {
            bandAt(child->DetailBand());
        }
        bandAt(child->SummaryBand());
        bandAt(child->FooterBand());
        return used;
    }

    // The band's own objects at x, relative to top 0 (with its sub-reports when flat); returns its height.
    double LayoutBand(TRbBand* band, double x, std::vector<TDrawCommand>& out, bool flat = false) {
        // Runs before the objects are looked at, so that whatever the calls change in them shows
        // in this layout.
        RunEventCalls(band, band->BeforePrint);
        const bool hasSubReports = std::any_of(band->ObjectList().begin(), band->ObjectList().end(),
                                               [](TRbComponent* c) { return dynamic_cast<TRbSubReport*>(c); });
        // When sub-reports will flow after the band, its set Height is left out and only its own
        // objects count. In a band 50 high whose one label ends at 8, the child starts 8 below the
        // band's top, not 50.
        double height = hasSubReports && !flat ? 0 : band->Height;
        std::vector<TRbComponent*> late;
        const std::vector<TRbComponent*> objects = band->ObjectList();
        for (TRbComponent* c : objects) {
            if (!c->Visible || dynamic_cast<TRbSubReport*>(c)) continue;
            auto* shape = dynamic_cast<TRbShape*>(c);
            auto* region = dynamic_cast<TRbRegion*>(c);
            // These objects take the height of the finished band, so they wait until the others,
            // and the flat sub-reports, have settled it. Their commands also come later in the
            // list and are therefore painted over the earlier ones.
            if ((shape && shape->ParentHeight) || (region && region->Stretch)) {
                late.push_back(c);
                continue;
            }
            height = std::max(height, c->Print(out, x, 0, band->Height));
        }
        // A flat sub-report stretches the band to its own end: Top 10 with 24 of child content
        // makes the band at least 34 high.
        if (flat)
            for (TRbComponent* c : objects)
                if (auto* sub = dynamic_cast<TRbSubReport*>(c); sub && sub->Visible && sub->Report())
                    height = std::max(height, sub->Top + LayoutChildFlat(sub->Report(), x + sub->Left, sub->Top, out));
        for (TRbComponent* c : late) height = std::max(height, c->Print(out, x, 0, height));
        return height;
    }

    void Place(std::vector<TDrawCommand>& cmds, double height) {
        // With Bottom 272, Y 265 and height 10 the block would end at 275, so it moves to a new
        // page. The second test keeps a block taller than a page from asking for new pages without
        // end: on an empty page it is placed and runs over. The small tolerance absorbs rounding
        // in the summed heights.
        if (Y + height > Bottom + 1e-6 && Y > BodyTop + 1e-6) {
            NewPage();
            // A table continued on a new page starts with its column headings again.
            for (const auto& [header, x] : Running) {
                if (!header->Visible) continue;
                std::vector<TDrawCommand> again;
                // Laid out flat, so that sub-reports in a heading are drawn in place and do not
                // flow, which would lead back into Place.
                const double h = LayoutBand(header, x, again, true);
                for (TDrawCommand& c : again) {
                    c.Top += Y;
                    Pages.back().Commands.push_back(std::move(c));
                }
                Y += h;
            }
        }
        for (TDrawCommand& c : cmds) {
            // Only now is the page certain, so the tops, relative to the block until here, can be
            // turned into page positions.
            c.Top += Y;
            Pages.back().Commands.push_back(std::move(c));
        }
        Y += height;
    }

    void PrintBandBlock(TRbBand* band, double x) {
        if (!band->Visible || R->Cancelled()) return;
        std::vector<TDrawCommand> cmds;
        // Not flat: the band's own objects are placed as one unbroken block, and its sub-reports
        // then flow from the new Y, over as many pages as they need.
        double h = LayoutBand(band, x, cmds);
        Place(cmds, h);
        std::vector<TRbSubReport*> subs;
        for (TRbComponent* c : band->ObjectList())
            if (auto* s = dynamic_cast<TRbSubReport*>(c); s && s->Visible && s->Report()) subs.push_back(s);
        // Each sub-report after the one it is linked to; unlinked ones by their top.
        std::stable_sort(subs.begin(), subs.end(), [](TRbSubReport* a, TRbSubReport* b) { return a->Top < b->Top; });
        std::vector<TRbSubReport*> ordered;
        // Takes the first sub-report whose link target is no longer waiting. With A (top 5, linked
        // to C), B (top 10) and C (top 20) the order becomes B, C, A. A target that is hidden or
        // has no report is not in the list and holds nobody back.
        while (!subs.empty()) {
            auto it = std::find_if(subs.begin(), subs.end(), [&](TRbSubReport* s) {
                return !s->ShiftRelativeTo ||
                       std::find(subs.begin(), subs.end(), s->ShiftRelativeTo) == subs.end();
            });
            // Links that form a circle leave no free candidate; taking the first one anyway
            // shortens the list, so the loop ends.
            if (it == subs.end()) it = subs.begin();
            ordered.push_back(*it);
            subs.erase(it);
        }
        // Top has served only for the order. Each child starts at the Y where the one before it
        // stopped, and only Left shifts it sideways.
        for (TRbSubReport* s : ordered) FlowChild(s->Report(), x + s->Left);
    }

    void PrintBody(TRbCustomReport* report, double x) {
        TRbBand* detail = report->DetailBand();
        TDataPipeline* pipeline = report->DataPipeline();
        if (!pipeline) {
            if (detail) PrintBandBlock(detail, x);
            return;
        }
        pipeline->Open();
        pipeline->First();
        if (pipeline->Eof()) {
            // ndPrintBands wins when both behaviours are set. The message is mainly for the main
            // report, as FlowChild leaves before this point when a child counts no records and
            // lacks ndPrintBands.
            if (report->NoDataBehaviors & ndPrintBands) {
                if (detail) PrintBandBlock(detail, x);
            } else if (report->NoDataBehaviors & ndMessageOnPage) {
                std::vector<TDrawCommand> cmds(1);
                cmds[0].Text = "No data";
                cmds[0].Left = x;
                cmds[0].Width = 40;
                cmds[0].Height = 5;
                Place(cmds, 5);
            }
            return;
        }
        while (!pipeline->Eof() && !R->Cancelled()) {
            if (detail) PrintBandBlock(detail, x);
            // The record stays current while the band and the child reports inside it print,
            // unless a child moves the same pipeline.
            pipeline->Next();
        }
    }

    void FlowChild(TRbChildReport* child, double x) {
        TDataPipeline* pipeline = child->DataPipeline();
        if (pipeline && !(child->NoDataBehaviors & ndPrintBands)) {
            pipeline->Open();
            // An empty child leaves no trace, not even its title or column headings.
            if (pipeline->RecordCount() == 0) return;
        }
        if (TRbBand* title = child->TitleBand()) PrintBandBlock(title, x);
        TRbBand* header = child->HeaderBand();
        if (header) PrintBandBlock(header, x);
        // Pushed only after the header has printed: if the header itself caused the page break,
        // Place would otherwise draw it twice. It is popped before the summary and footer, so
        // these can move to a new page without headings above them. Nested children push and pop
        // within PrintBody, which keeps the list in order.
        if (header) Running.emplace_back(header, x);
        PrintBody(child, x);
        if (header) Running.pop_back();
        if (TRbBand* summary = child->SummaryBand()) PrintBandBlock(summary, x);
        if (TRbBand* footer = child->FooterBand()) PrintBandBlock(footer, x);
    }
};

} // namespace

void TRbReport::Generate() {
    // Pages are built once and then kept. The second flag stops a call that comes back in from an
    // event while the engine is still filling FPages.
    if (FGenerated || FGenerating) return;
    FGenerating = true;
    FCancelled = false;
    FPages.clear();
    try {
        TEngine(this, FPages).Run();
    } catch (...) {
        // Both are reset so that a later call starts again from nothing instead of finding half a
        // report.
        FGenerating = false;
        FPages.clear();
        throw;
    }
    FGenerating = false;
    // A cancelled run also ends here, with the pages made up to that point.
    FGenerated = true;
    // A current page that still exists is kept; page 7 of a report that now has 3 pages becomes
    // page 1.
    if (CurrentPageNo < 1 || CurrentPageNo > AbsolutePageCount()) CurrentPageNo = FPages.empty() ? 0 : 1;
}

} // namespace ReportKit
