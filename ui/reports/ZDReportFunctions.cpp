/*
 * Fits the columns of a report band to their data and formats date texts, through functions
 * registered for report scripts. RegDisplayCtrl and RegSupportCtrl fill a band's group in the one
 * shared adjuster, and AdjustDisplay then works on that group: widths are fitted on its first
 * call, heights on later calls too. Columns must be registered before their support controls, and
 * both before AdjustDisplay; a call for an unknown band or field changes nothing. For a following
 * record, another RegDisplayCtrl puts the saved positions and heights back before AdjustDisplay
 * sets the heights again.
 */
#include "ui/reports/ZDReportFunctions.h"

#include "ui/reports/intZDReport.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace BaseViews {

using namespace ReportKit;
using BaseRuntime::NelkoES_Warning;

namespace {

int PxWidthOf(TRbComponent* control, const std::string& text) {
    if (!control) return 0;
    return static_cast<int>(std::lround(TextWidthPx(text, control->Font)));
}

std::string TextOf(TRbComponent* control) {
    auto* t = dynamic_cast<TRbCustomText*>(control);
    return t ? t->Text() : std::string();
}

bool WordWrapOf(TRbComponent* c) {
    auto* t = dynamic_cast<TRbCustomText*>(c);
    return t && t->WordWrap;
}
void SetWordWrap(TRbComponent* c, bool v) {
    if (auto* t = dynamic_cast<TRbCustomText*>(c)) t->WordWrap = v;
}
void SetAutoSize(TRbComponent* c, bool v) {
    if (auto* t = dynamic_cast<TRbCustomText*>(c)) t->AutoSize = v;
}
bool StretchOf(TRbComponent* c) {
    auto* m = dynamic_cast<TRbMemo*>(c);
    return m && m->Stretch;
}

std::string FieldText(TDataPipeline* pipeline, const std::string& name) {
    return Rtl::VarToStr(pipeline->GetFieldValue(name));
}

} // namespace

// ---- Items and groups

TDisplayData::TDisplayData(const TDisplayRec& rec)
    : Band(rec.Detail), Ctrl(rec.Ctrl), DataFldName(rec.DataFldName), Priority(rec.Priority), Spacing(rec.Spacing),
      MinWidth(rec.MinWidth), Wrap(rec.Wrap), CanChangeFontSize(rec.CanChangeFontSize),
      InitHeight(rec.Ctrl->spHeight()), InitTop(rec.Ctrl->spTop()), InitWordWrap(WordWrapOf(rec.Ctrl)),
      InitStretch(StretchOf(rec.Ctrl)), CurHeight(rec.Ctrl->spHeight()) {}

// Positions are saved by place in the band's object list, and RestoreDefaults reads them back the
// same way, so the list must keep its order in between. Widths and left edges are not saved: the
// fitted columns stay as they are.
void TBandGroup::RecordDefaults() {
    Defaults.clear();
    for (TRbComponent* c : Band->ObjectList()) Defaults.emplace_back(c->Top, c->Height);
}

void TBandGroup::RestoreDefaults() {
    const auto& objects = Band->ObjectList();
    for (std::size_t i = 0; i < objects.size() && i < Defaults.size(); ++i) {
        objects[i]->Top = Defaults[i].first;
        objects[i]->Height = Defaults[i].second;
    }
    for (auto& item : Items) item->CurHeight = item->InitHeight;
}

// With an empty name the control alone decides; with a name, a null control matches the first item
// of that field.
TDisplayData* TBandGroup::FindItem(const std::string& name, TRbComponent* ctrl) {
    for (auto& item : Items) {
        if (name.empty()) {
            if (item->Ctrl == ctrl) return item.get();
        } else if (item->DataFldName == name && (!ctrl || item->Ctrl == ctrl)) {
            return item.get();
        }
    }
    return nullptr;
}

TDisplayAdjuster& DisplayAdjuster() {
    static TDisplayAdjuster adjuster;
    return adjuster;
}

TBandGroup* TDisplayAdjuster::GroupOf(TRbBand* band) {
    // The serial is compared as well as the pointer, so a new band at the address of an old one
    // does not inherit its group.
    for (auto& g : FGroups)
        if (g->Band == band && g->BandSerial == band->Serial()) return g.get();
    return nullptr;
}

void TDisplayAdjuster::RegDisplayItem(const TDisplayRec& rec) {
    if (rec.DataFldName.empty()) return;
    TBandGroup* group = GroupOf(rec.Detail);
    if (!group) {
        auto g = std::make_unique<TBandGroup>();
        g->Band = rec.Detail;
        g->BandSerial = rec.Detail->Serial();
        // The first registered control decides the pipeline for the whole group. If it has none,
        // columns are measured by the controls' own text.
        g->Pipeline = rec.Ctrl->DataPipeline();
        g->RecordDefaults();
        group = g.get();
        FGroups.push_back(std::move(g));
    } else if (group->Adjusted) {
        // Later registrations of an adjusted band only put its layout back for the next record.
        group->RestoreDefaults();
        return;
    }
    if (!group->FindItem(rec.DataFldName, rec.Ctrl)) group->Items.push_back(std::make_unique<TDisplayData>(rec));
}

void TDisplayAdjuster::RegSupportCtrl(TRbBand* band, TRbComponent* ctrl, const std::string& dataFldName) {
    TBandGroup* group = GroupOf(band);
    // A support control is attached to a column already registered; without its band or field the
    // call is dropped silently.
    if (!group) return;
    TDisplayData* item = group->FindItem(dataFldName, nullptr);
    if (!item) return;
    if (std::find(item->SupportCtrls.begin(), item->SupportCtrls.end(), ctrl) == item->SupportCtrls.end())
        item->SupportCtrls.push_back(ctrl);
}

void TDisplayAdjuster::DoAdjustDisplay(TRbBand* band, int right) {
    TBandGroup* group = GroupOf(band);
    if (!group || group->Items.empty()) return;
    // Kept from before the flag is set, so that the height step can tell the band's first pass
    // from later ones.
    const bool wasAdjusted = group->Adjusted;
    if (!group->Adjusted) {
        if (right >= 1) {
            std::vector<TDisplayData*> byLeft;
            for (auto& i : group->Items) byLeft.push_back(i.get());
            std::stable_sort(byLeft.begin(), byLeft.end(),
                             [](TDisplayData* a, TDisplayData* b) { return a->Ctrl->spLeft() < b->Ctrl->spLeft(); });
            // Shares the room up to the right boundary equally. With right 600, three columns, the
            // first at 10, and spacing 5: total is 595, d is 198 and each width 188. The lefts set
            // here are 10, 213 and 416; AdjustDisplayCtrls then closes them up to 10, 208 and 406
            // if no width changes.
            const int total = right - (byLeft.front()->Ctrl->spLeft() - byLeft.front()->Spacing);
            const int d = total / static_cast<int>(byLeft.size());
            int left = byLeft.front()->Ctrl->spLeft();
            for (TDisplayData* item : byLeft) {
                item->Ctrl->SetSpWidth(d - 2 * item->Spacing);
                item->Ctrl->SetSpLeft(left);
                left += d + item->Spacing;
            }
        }
        const bool tooWide = CalcFieldMaxWidths(*group);
        // Equal columns need the second step even when all texts fit, because it sets the final
        // left edges and lines up the support controls.
        if (tooWide || right > 0) AdjustDisplayCtrls(*group);
        group->Adjusted = true;
    }
    CalcSetComponentsHeight(*group, wasAdjusted);
}

bool TDisplayAdjuster::CalcFieldMaxWidths(TBandGroup& group) {
    bool flag = false;
    auto measure = [&](TDisplayData& item, const std::string& text) {
        item.TextLength = static_cast<int>(text.size()) + 1;
        const int need = PxWidthOf(item.Ctrl, text) + 2 * item.Spacing;
        const int width = item.Ctrl->spWidth();
        if (item.Priority > 0) {
            if (!(item.MinWidth > 0 && item.Wrap)) {
                // Spacing cancels out, leaving text width minus control width: text 100 in a
                // control of 80 with spacing 5 gives 110 - 90 = 20 missing. The maximum keeps the
                // worst record seen so far.
                item.Excess = std::max(need - (width + 2 * item.Spacing), item.Excess);
            } else if (width < item.MinWidth) {
                item.Excess = std::max(width - item.MinWidth, item.Excess);
            } else if (width > item.MinWidth) {
                item.Excess = std::max(item.MinWidth - width, item.Excess);
            }
        }
        // Set only when the first support control is already wider than its column with spacing.
        // Such a control is later widened by the missing amount instead of being cut to the
        // column's width.
        item.SupportExtra = (item.Excess > 0 && !item.SupportCtrls.empty() &&
                             item.SupportCtrls.front()->spWidth() > width + 2 * item.Spacing)
                                ? item.Excess
                                : 0;
        // Any column too wide asks for fitting, whichever field happened to be measured last.
        flag = flag || item.Excess > 0;
    };
    TDataPipeline* pipeline = group.Pipeline;
    if (pipeline) {
        // Widths are fitted once for the band, so the records still to come are measured too. The
        // bookmark takes the pipeline back to the record being printed.
        const int bookmark = pipeline->GetBookmark();
        for (int record = pipeline->CurrentRecord(); record < pipeline->RecordCount(); ++record) {
            if (record != pipeline->CurrentRecord()) pipeline->GotoBookmark(record);
            for (int f = 0; f < pipeline->FieldCount(); ++f) {
                const std::string field = pipeline->Fields(f)->FieldName;
                for (auto& item : group.Items)
                    if (item->DataFldName == field) measure(*item, FieldText(pipeline, field));
            }
        }
        pipeline->GotoBookmark(bookmark);
    } else {
        for (auto& item : group.Items) measure(*item, TextOf(item->Ctrl));
    }
    return flag;
}

// Closes the shortage of each column in three steps, going on only while some is left: pixels from
// columns with room to spare, then its own spacing, then a smaller font. A positive Excess is
// width missing, a negative one is width the column can give away. Afterwards the columns are laid
// side by side again.
void TDisplayAdjuster::AdjustDisplayCtrls(TBandGroup& group) {
    std::vector<TDisplayData*> order;
    for (auto& i : group.Items) order.push_back(i.get());
    // A low Priority number is served first and, as donors are taken from the end, gives up its
    // width last.
    std::sort(order.begin(), order.end(), [](TDisplayData* a, TDisplayData* b) { return a->Priority < b->Priority; });
    for (TDisplayData* p : order) {
        if (p->Excess <= 0) continue;
        for (auto donor = order.rbegin(); donor != order.rend() && p->Excess > 0; ++donor) {
            TDisplayData* d = *donor;
            // A donor keeps at least one pixel: a column is never given a negative width.
            while (p->Excess > 0 && d->Excess < 0 && d->Ctrl->spWidth() > 1) {
                p->Ctrl->SetSpWidth(p->Ctrl->spWidth() + 1);
                p->Excess -= 1;
                d->Ctrl->SetSpWidth(d->Ctrl->spWidth() - 1);
                d->Excess += 1;
            }
        }
        // One pixel less spacing on both sides gives the control two. With 5 missing and spacing
        // 5, Excess goes 3, 1, -1 and spacing ends at 2.
        while (p->Excess > 0 && p->Spacing > 1) {
            p->Spacing -= 1;
            p->Ctrl->SetSpWidth(p->Ctrl->spWidth() + 2);
            p->Excess -= 2;
        }
        // The font shrinks until the text fits, and never below one point.
        while (p->Excess > 0 && p->CanChangeFontSize && p->Ctrl->Font.Size > 1) {
            p->Ctrl->Font.Size = std::max(1.0, p->Ctrl->Font.Size - 1);
            // Measured anew, since text width does not shrink by a fixed amount per point. What
            // counts here is the control's own text, not the widest record.
            p->Excess = ZDReportFunctions::GetTextPxWidth(p->Ctrl) - p->Ctrl->spWidth();
        }
    }
    std::vector<TDisplayData*> byLeft(order);
    std::stable_sort(byLeft.begin(), byLeft.end(),
                     [](TDisplayData* a, TDisplayData* b) { return a->Ctrl->spLeft() < b->Ctrl->spLeft(); });
    TDisplayData* previous = nullptr;
    // The leftmost column stays where it is; each later one starts after the previous width plus
    // that column's spacing on both sides.
    for (TDisplayData* item : byLeft) {
        if (previous)
            item->Ctrl->SetSpLeft(previous->Ctrl->spLeft() + previous->Ctrl->spWidth() + 2 * previous->Spacing);
        for (TRbComponent* s : item->SupportCtrls) {
            // A support control frames its column: for a column at 208, 188 wide with spacing 5,
            // it starts at 203 and is 198 wide.
            s->SetSpLeft(item->Ctrl->spLeft() - item->Spacing);
            if (item->SupportExtra > 0) s->SetSpWidth(s->spWidth() + item->SupportExtra - 1);
            else s->SetSpWidth(item->Ctrl->spWidth() + 2 * item->Spacing);
        }
        previous = item;
    }
}

void TDisplayAdjuster::CalcSetComponentsHeight(TBandGroup& group, bool wasAdjusted) {
    TDataPipeline* pipeline = group.Pipeline;
    // With records, only items whose field the pipeline has are sized, by the current record's
    // value. Without them, the text in the control itself is used, and only for database texts and
    // labels.
    if (pipeline && pipeline->RecordCount() > 0) {
        for (auto& item : group.Items)
            for (int f = 0; f < pipeline->FieldCount(); ++f) {
                const std::string field = pipeline->Fields(f)->FieldName;
                if (item->DataFldName == field) SetItemHeight(group, *item, FieldText(pipeline, field), wasAdjusted);
            }
        return;
    }
    for (auto& item : group.Items) {
        if (!dynamic_cast<TRbDBText*>(item->Ctrl) && !dynamic_cast<TRbLabel*>(item->Ctrl)) continue;
        // Caught per item, so one control that fails does not keep the rest from being sized.
        try {
            SetItemHeight(group, *item, TextOf(item->Ctrl), wasAdjusted);
        } catch (...) {
            intZDReport::SilentError(1328, NelkoES_Warning, "Unable to adjust report object.");
        }
    }
}

void TDisplayAdjuster::SetItemHeight(TBandGroup& group, TDisplayData& item, const std::string& text,
                                     bool wasAdjusted) {
    TRbComponent* c = item.Ctrl;
    // Starts from the registered height and wrapping; otherwise the multiplication below would
    // build on the height of the record before.
    c->SetSpHeight(item.InitHeight);
    SetWordWrap(c, item.InitWordWrap);
    auto* memo = dynamic_cast<TRbMemo*>(c);
    if (memo) memo->Stretch = item.InitStretch;
    item.TextLength = static_cast<int>(text.size());
    const int w = PxWidthOf(c, text);
    const int width = c->spWidth();
    // The text must be wider than the control. A column with a positive Priority then grows even
    // without Wrap.
    const bool needed = (item.Priority > 0 && width < w) || (item.Wrap && 0 < width && width < w);
    if (needed) {
        int lines;
        if (memo) {
            // Stretch is switched on before the memo is asked for its lines. Other controls get an
            // estimate from the pixel widths.
            memo->Stretch = true;
            lines = memo->LineCount();
        } else {
            lines = ZDReportFunctions::GetLines(width, w);
        }
        SetAutoSize(c, false);
        // A control 16 high and 100 wide with a text of 250 needs 3 lines and becomes 48 high.
        c->SetSpHeight(c->spHeight() * lines);
        SetWordWrap(c, true);
        // CurHeight is the height the band is already laid out for, so an equal height leaves the
        // support controls and the other objects alone.
        if (lines > 0 && c->spHeight() != item.CurHeight) {
            c->Font.Size = 9;
            for (TRbComponent* s : item.SupportCtrls) s->SetSpHeight(c->spHeight() + 2 * item.Spacing);
            AdjustBandObjects(group, item, wasAdjusted);
        }
    }
    if (item.DataFldName == "StatusStr") c->Font.Size = 9;
}

void TDisplayAdjuster::AdjustBandObjects(TBandGroup& group, TDisplayData& item, bool wasAdjusted) {
    // With several records or a support control, nothing is moved: shapes follow the band's height
    // and regions stretch. Otherwise objects are shifted one by one, and only after the band's
    // first pass.
    const bool manyRecords = group.Pipeline && group.Pipeline->RecordCount() > 1;
    for (TRbComponent* o : group.Band->ObjectList()) {
        if (manyRecords || !item.SupportCtrls.empty()) {
            if (auto* shape = dynamic_cast<TRbShape*>(o)) shape->ParentHeight = true;
            if (auto* region = dynamic_cast<TRbRegion*>(o)) region->Stretch = true;
            continue;
        }
        if (!wasAdjusted || o == item.Ctrl) continue;
        int t = o->spTop();
        int h = o->spHeight();
        const int s = item.Spacing;
        auto* shape = dynamic_cast<TRbShape*>(o);
        const int pen = shape ? static_cast<int>(shape->PenWidth) : 0;
        const int itemTop = item.Ctrl->spTop();
        const int itemHeight = item.Ctrl->spHeight();
        // An object below the item's registered bottom moves down by the growth. For an item at 10
        // grown from 16 to 48, a label at 30 moves to 62; a shape gets twice its pen width on top.
        if (itemTop + item.InitHeight < t) {
            t = t + 2 * pen + (itemHeight - item.InitHeight);
        } else if (t >= itemTop - s) {
            // An object beside the item is made taller, never shorter. One that had the item's
            // registered height takes its new height exactly; another, such as a border, also
            // covers the spacing less its pen: 48 + 4 - 2 = 50 for spacing 2 and pen 1.
            if (itemHeight + 2 * s - 2 * pen > h) h = (h != item.InitHeight) ? itemHeight + 2 * s - 2 * pen : itemHeight;
        }
        o->SetSpTop(t);
        o->SetSpHeight(h);
        // Records the new height for a neighbouring column, so that its own SetItemHeight compares
        // against the layout as it now stands.
        if (TDisplayData* other = group.FindItem({}, o)) other->CurHeight = o->spHeight();
    }
}

// ---- Functions

void TDisplay::ExecuteFunction(TraParams& params, Rtl::Variant&) {
    // An exception goes no further than this call, so the script sees a normal return. Changes
    // made before the failure stay.
    try {
        DoExecuteFunction(params);
    } catch (...) {
        intZDReport::SilentException();
    }
}

namespace {
// An argument the script left out reads as a default parameter instead of running past the list;
// an empty value becomes 0 or false.
TraParam Param(TraParams& params, std::size_t i) { return i < params.size() ? params[i] : TraParam{}; }
int IntParam(TraParams& params, std::size_t i) {
    TraParam p = Param(params, i);
    return p.Value.IsEmpty() ? 0 : p.Value.AsInteger();
}
bool BoolParam(TraParams& params, std::size_t i) {
    TraParam p = Param(params, i);
    return p.Value.IsEmpty() ? false : p.Value.AsBoolean();
}
std::string StrParam(TraParams& params, std::size_t i) { return Rtl::VarToStr(Param(params, i).Value); }
} // namespace

// The declaration fixes the order of the arguments, which DoExecuteFunction reads by index: the
// two must change together.
std::string TRegDisplayCtrl::GetSignature() {
    return "procedure RegDisplayCtrl(Detail: TppBand; aCtrl: TppComponent; aDataFldName: string; aPriority, "
           "aSpacing, aMinWidth: integer; aWrap, aCanChangeFontSize: boolean);";
}

void TRegDisplayCtrl::DoExecuteFunction(TraParams& params) {
    TDisplayRec rec;
    rec.Detail = Param(params, 0).Band;
    rec.Ctrl = Param(params, 1).Component;
    // Both pointers are checked here because RegDisplayItem and the TDisplayData constructor use
    // them unchecked.
    if (!rec.Detail) {
        intZDReport::SilentError(1324, NelkoES_Warning, "Unable to get band from params");
        return;
    }
    if (!rec.Ctrl) {
        intZDReport::SilentError(1323, NelkoES_Warning, "Unable to get ctrl from params.");
        return;
    }
    rec.DataFldName = StrParam(params, 2);
    rec.Priority = IntParam(params, 3);
    rec.Spacing = IntParam(params, 4);
    rec.MinWidth = IntParam(params, 5);
    rec.Wrap = BoolParam(params, 6);
    rec.CanChangeFontSize = BoolParam(params, 7);
    DisplayAdjuster().RegDisplayItem(rec);
}

std::string TRegSupportCtrl::GetSignature() {
    return "procedure RegSupportCtrl(Detail: TppBand; aCtrl: TppComponent; aDataFldName: string);";
}

void TRegSupportCtrl::DoExecuteFunction(TraParams& params) {
    TRbBand* band = Param(params, 0).Band;
    TRbComponent* ctrl = Param(params, 1).Component;
    if (!band) {
        intZDReport::SilentError(1326, NelkoES_Warning, "Unable to get band from params.");
        return;
    }
    if (!ctrl) {
        intZDReport::SilentError(1325, NelkoES_Warning, "Unable to get control from params.");
        return;
    }
    DisplayAdjuster().RegSupportCtrl(band, ctrl, StrParam(params, 2));
}

std::string TAdjustDisplay::GetSignature() {
    return "procedure AdjustDisplay(Detail: TppBand; aRightBoundry: integer);";
}

void TAdjustDisplay::DoExecuteFunction(TraParams& params) {
    TRbBand* band = Param(params, 0).Band;
    if (!band) {
        intZDReport::SilentError(1327, NelkoES_Warning, "Unable to get band from parameters.");
        return;
    }
    // A missing or zero boundary keeps the template's widths, and columns are then refitted only
    // if one is too narrow for its text.
    DisplayAdjuster().DoAdjustDisplay(band, IntParam(params, 1));
}

std::string TDateTimeFormatString::GetSignature() {
    return "function DateTimeFormatStr(aDateTimeStr: string): string;";
}

void TDateTimeFormatString::ExecuteFunction(TraParams& params, Rtl::Variant& result) {
    try {
        result = Rtl::Variant(ZDReportFunctions::DateTimeFormatStr(StrParam(params, 0)));
    } catch (...) {
        // The caller gets the text it passed in, so a failed conversion still prints something.
        intZDReport::SilentException();
        result = Rtl::Variant(StrParam(params, 0));
    }
}

namespace ZDReportFunctions {

std::string DateTimeFormatStr(const std::string& text) {
    const QString s = QString::fromStdString(text).trimmed();
    if (s.isEmpty()) return text;
    const QLocale locale = QLocale::system();
    // Each format is tried only if the ones before it failed: short, long, short date with short
    // time, date alone, then ISO. A text that fits none comes back unchanged, including its outer
    // spaces.
    QDateTime dt = locale.toDateTime(s, QLocale::ShortFormat);
    if (!dt.isValid()) dt = locale.toDateTime(s, QLocale::LongFormat);
    if (!dt.isValid()) dt = locale.toDateTime(s, locale.dateFormat(QLocale::ShortFormat) + " " + locale.timeFormat(QLocale::ShortFormat));
    if (!dt.isValid()) {
        QDate d = locale.toDate(s, QLocale::ShortFormat);
        // A date without a time becomes midnight, and the result shows that time.
        if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) return text;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // The long time format can end in a zone mark, as in "h:mm:ss AP t"; removing it keeps the
    // seconds but drops the zone.
    timeFormat.remove(QLatin1String(" t")).remove(QLatin1Char('t'));
    return (locale.toString(dt.date(), QLocale::ShortFormat) + " " + locale.toString(dt.time(), timeFormat.trimmed()))
        .toStdString();
}

void ResetRbCtrlDisplay() { DisplayAdjuster().Clear(); }

int GetChrPxWidth(TRbComponent* control) {
    if (!control) return 8;
    return static_cast<int>(std::lround(AverageCharWidthPx(control->Font)));
}

int GetTextPxWidth(TRbComponent* control) {
    if (!control) return 0;
    return PxWidthOf(control, TextOf(control));
}

int GetLines(int width, int textWidth) {
    // The guard avoids dividing by zero. Below, the division rounds up: 250 over 100 gives 3
    // lines, 200 gives 2, and an empty text gives 0.
    if (width <= 0) return 0;
    return (textWidth + width - 1) / width;
}

// Wraps a label over the full band width when it would run into its neighbour, and moves what lies
// below. Without a neighbour, the room ends where a centred page-set variable would begin: 350 for
// a band of 800 and a text of 100. If the band has no such variable, it is 100.
void HandleLongText(TRbCustomText* label, TRbComponent* neighbour, int margin, TRbBand* band) {
    if (!label || !band || band->spWidth() == 0) return;
    int room;
    if (neighbour) {
        room = neighbour->spLeft() - label->spLeft();
    } else {
        int half = 100;
        for (TRbComponent* c : band->ObjectList())
            if (auto* v = dynamic_cast<TRbSystemVariable*>(c); v && v->VarType == svPageSet) {
                half = band->spWidth() / 2 - GetTextPxWidth(v) / 2;
                break;
            }
        room = half;
    }
    room -= margin;
    const int w = band->spWidth();
    const int t = GetTextPxWidth(label);
    const int lines = GetLines(w, t);
    // A text that fits on one line but reaches past the room is still wrapped, as it would touch
    // the neighbour.
    if (lines <= 1 && t <= room) return;
    label->WordWrap = true;
    label->AutoSize = false;
    const int lineHeight = label->spHeight() + 3;
    label->SetSpHeight(lineHeight * lines);
    label->SetSpWidth(w);
    const int growth = (t % w > room) ? label->spHeight() : label->spHeight() - lineHeight;
    // Objects level with the label move too, which brings the neighbour down to the label's last
    // line or below it.
    const int labelTop = label->spTop();
    band->SetSpHeight(band->spHeight() + growth);
    for (TRbComponent* c : band->ObjectList())
        if (c != label && c->spTop() >= labelTop) c->SetSpTop(c->spTop() + growth + 3);
}

} // namespace ZDReportFunctions

namespace {
// The static object at the end registers the functions when the program loads and removes them at
// exit. A new function needs a line in both lists, under the name its signature declares.
struct TFunctionRegistrations {
    TFunctionRegistrations() {
        raRegisterFunction("RegDisplayCtrl", RaFunctionClass<TRegDisplayCtrl>());
        raRegisterFunction("RegSupportCtrl", RaFunctionClass<TRegSupportCtrl>());
        raRegisterFunction("AdjustDisplay", RaFunctionClass<TAdjustDisplay>());
        raRegisterFunction("DateTimeFormatStr", RaFunctionClass<TDateTimeFormatString>());
    }
    ~TFunctionRegistrations() {
        raUnregisterFunction("RegDisplayCtrl");
        raUnregisterFunction("RegSupportCtrl");
        raUnregisterFunction("AdjustDisplay");
        raUnregisterFunction("DateTimeFormatStr");
    }
} FunctionRegistrations;
} // namespace

} // namespace BaseViews
