/*
 * Brings change notifications from worker threads to the main thread and shows the errors a
 * calculation left behind. HandleAnalysisChanged passes a main-thread call straight on; from
 * another thread it posts a copied record through the carrier, whose message target later calls
 * the same method on the main thread. FRecords owns the waiting records, and a message holds only
 * an address that is looked up there. Destruction first takes the carrier out of the pane and then
 * closes it, so late posts are dropped.
 */
#include "analysis/ui/panes/fThreadedAnalysisPane.h"

#include "foundation/base/objects/QblForms.h"
#include "foundation/base/threads/QblSyncObjs.h"
#include "platform/core/MainLoop.h"
#include "platform/core/MessageTarget.h"
#include "platform/rtl/AppHints.h"

#include <algorithm>

using namespace AnalysisModel;
using Rtl::Intf;

namespace AnalysisPanes {

namespace {
const Rtl::TClassRegistrar RegisterThreadedPane(TThreadedAnalysisPane::StaticClass());
} // namespace

// ---- TModifyHandlerCarrier

class TModifyHandlerCarrier::TTarget : public Core::TMessageTarget {
public:
    explicit TTarget(TModifyHandlerCarrier* owner) : FOwner(owner) {}
    void HandleMessage(const Core::TMessage& message) override {
        if (message.Msg == WM_MODIFYHANDLER) FOwner->WMModifyHandler(message.WParam);
    }

private:
    // Not owned: the carrier owns this target and destroys it in its own destructor, so the
    // pointer stays valid as long as the target exists.
    TModifyHandlerCarrier* FOwner;
};

TModifyHandlerCarrier::TModifyHandlerCarrier(THandler handler)
    : FHandler(std::move(handler)), FTarget(std::make_unique<TTarget>(this)) {}

TModifyHandlerCarrier::~TModifyHandlerCarrier() {
    // Close needs the target's handle, so it comes before the reset. The explicit reset destroys
    // the target while the lock and the record list still exist; by declaration order they would
    // go first.
    Close();
    FTarget.reset();
}

void TModifyHandlerCarrier::Close() {
    std::vector<TModifyHandlerRec*> records;
    {
        std::lock_guard<std::mutex> lock(FLock);
        FClosed = true;
        // Flag, message removal and swap happen under one lock, so no post can slip in between. A
        // worker waiting in Post then finds FClosed set and frees its own record.
        while (Core::RemoveMessage(FTarget->Handle(), WM_MODIFYHANDLER)) {
        }
        records.swap(FRecords);
    }
    // Deleting a record releases its counted object, which may run other code, so this is done
    // after the lock is let go. A second Close finds an empty list.
    for (TModifyHandlerRec* record : records) delete record;
}

void TModifyHandlerCarrier::Post(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                                 BaseStore::TModificationType kind) {
    auto record = std::make_unique<TModifyHandlerRec>();
    record->Sender = sender;
    record->Changed = changed;
    record->PropertyName = propertyName;
    record->Kind = kind;
    std::lock_guard<std::mutex> lock(FLock);
    if (FClosed) return;
    TModifyHandlerRec* posted = record.get();
    // Listing and posting under the same lock keeps both in the same order, and the main thread
    // cannot look for the address before it is listed.
    FRecords.push_back(posted);
    if (!Core::PostMessage(FTarget->Handle(), WM_MODIFYHANDLER, reinterpret_cast<std::uintptr_t>(posted), 0)) {
        // The lock is still held, so the last entry is this record; the unique_ptr frees it on
        // return.
        FRecords.pop_back();
        return;
    }
    // From here FRecords owns the record. Releasing it earlier would leak it if the list failed to
    // grow.
    record.release();
}

std::size_t TModifyHandlerCarrier::Waiting() {
    std::lock_guard<std::mutex> lock(FLock);
    return FRecords.size();
}

void TModifyHandlerCarrier::WMModifyHandler(std::uintptr_t wParam) {
    if (!wParam) return;
    auto* address = reinterpret_cast<TModifyHandlerRec*>(wParam);
    std::unique_ptr<TModifyHandlerRec> record;
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Compares addresses only and does not read through the pointer, so a message whose record
        // has already gone does no harm.
        auto it = std::find(FRecords.begin(), FRecords.end(), address);
        // Only records this carrier posted and still holds are handled (and freed) here.
        if (it == FRecords.end()) return;
        FRecords.erase(it);
        record.reset(address);
    }
    // Called without the lock, so the handler may cause a new Post without blocking itself. The
    // record is freed afterwards even if the handler throws.
    if (FHandler) FHandler(*record);
}

// ---- TThreadedAnalysisPane

TThreadedAnalysisPane::TThreadedAnalysisPane(Rtl::TComponent* owner)
    : TChannelAnalysisPane(owner),
      FCarrier(std::make_shared<TModifyHandlerCarrier>([this](const TModifyHandlerRec& r) {
          // Runs from the main loop, so the call takes the direct branch of HandleAnalysisChanged
          // instead of posting again. It is a virtual call and reaches overrides in descendants.
          HandleAnalysisChanged(r.Sender, r.Changed.get(), r.PropertyName, r.Kind);
      })) {
    // Everything in the sample panels is aligned in them, so it follows their width.
    pnlSamples->SetWidth(SamplePanelsWidth);
}

TThreadedAnalysisPane::~TThreadedAnalysisPane() = default;

void TThreadedAnalysisPane::AfterConstruction() {
    TChannelAnalysisPane::AfterConstruction();
    SetCalcAnimationEnabled(true);
}

std::shared_ptr<TModifyHandlerCarrier> TThreadedAnalysisPane::Carrier() {
    std::lock_guard<std::mutex> lock(FCarrierLock);
    return FCarrier;
}

void TThreadedAnalysisPane::BeforeDestruction() {
    SetCalcAnimationEnabled(false);
    // Notifications still waiting for this pane are never handled, and none is taken any more.
    std::shared_ptr<TModifyHandlerCarrier> carrier;
    {
        std::lock_guard<std::mutex> lock(FCarrierLock);
        // Once swapped out, Carrier() returns null to new callers. A worker that already holds a
        // reference keeps the carrier alive, and its post is refused after Close.
        carrier.swap(FCarrier);
    }
    if (carrier) carrier->Close();
    TChannelAnalysisPane::BeforeDestruction();
}

void TThreadedAnalysisPane::Initialize() {
    TEMBaseAnalysisPane::Initialize();
    Rtl::SetApplicationShowHint(true);
}

void TThreadedAnalysisPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    // The display is created first, so it already exists when the inherited insertion runs.
    CreateDisplay();
    TChannelAnalysisPane::AfterInsertIntoFrame(manager);
}

void TThreadedAnalysisPane::BeforeRemoveFromFrame(BaseViews::IViPaneManager* manager) {
    TEMBaseAnalysisPane::BeforeRemoveFromFrame(manager);
}

Intf<IEMThreadedAnalysis> TThreadedAnalysisPane::GetThreadedAnalysis() {
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    return root ? Rtl::Supports<IEMThreadedAnalysis>(root) : nullptr;
}

void TThreadedAnalysisPane::HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed,
                                                  const std::string& propertyName, BaseStore::TModificationType kind) {
    if (Core::isMainThread()) {
        TChannelAnalysisPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
        return;
    }
    if (std::shared_ptr<TModifyHandlerCarrier> carrier = Carrier()) carrier->Post(sender, changed, propertyName, kind);
}

void TThreadedAnalysisPane::DisplayAnalysisErrors() {
    Intf<IEMThreadedAnalysis> analysis = GetThreadedAnalysis();
    if (!analysis) return;
    auto guard = analysis->GetGuard();
    std::string text;
    guard->StartReading();
    try {
        // Copies the text so that it can be used after the guard is released. The catch blocks
        // here and below release the guard before rethrowing; otherwise it would stay held after
        // an error.
        text = analysis->GetErrorList()->Text();
    } catch (...) {
        guard->StopReading();
        throw;
    }
    guard->StopReading();
    if (text.empty()) return;
    // Write access is taken only when there was text, and only after reading has ended, so the two
    // holds never nest.
    guard->StartWriting();
    try {
        analysis->GetErrorList()->Clear();
    } catch (...) {
        guard->StopWriting();
        throw;
    }
    guard->StopWriting();
    // The memo opens with the guard released, so a calculation is not held up while the user reads
    // the errors.
    BaseRuntime::QblForms::ShowMemo(ErrorsCaption, text, BaseRuntime::QblForms::DefMemoDlgProperties);
}

} // namespace AnalysisPanes
