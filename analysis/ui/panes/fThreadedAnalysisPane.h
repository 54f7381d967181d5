#pragma once
// The analysis pane of analyses that calculate on a background thread: the calculation animation runs for the
// pane's whole life, change notifications of the analysis raised on a worker thread reach the pane's handling on
// the main thread in the order they were raised, and the analysis' errors can be shown once in a memo.

#include "analysis/ui/panes/fChannelAnalysisPane.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace AnalysisPanes {

// The message that carries a notification from a worker thread to the pane's main-loop target.
inline constexpr std::uint32_t WM_MODIFYHANDLER = 1057;

// A notification's arguments, copied on the worker thread: the changed object counted, the name a copy.
struct TModifyHandlerRec {
    Rtl::TObject* Sender = nullptr;
    Rtl::Intf<BaseStore::IEMRoot> Changed;
    std::string PropertyName;
    BaseStore::TModificationType Kind{};
};

// Carries notification records to the main thread: each post queues a record and posts message 1057 with the
// record's address to the main-loop target; the handler on the main thread receives the records in posting order.
// When the carrier is closed (or goes), posts still waiting are taken out of the main loop and their records freed
// unhandled, and later posts are dropped.
class TModifyHandlerCarrier {
public:
    using THandler = std::function<void(const TModifyHandlerRec& record)>;
    explicit TModifyHandlerCarrier(THandler handler);
    ~TModifyHandlerCarrier();
    TModifyHandlerCarrier(const TModifyHandlerCarrier&) = delete;
    TModifyHandlerCarrier& operator=(const TModifyHandlerCarrier&) = delete;

    // Main thread: takes the waiting posts out and frees their records; nothing is handled any more.
    void Close();
    // Any thread; the caller does not wait.
    void Post(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
              BaseStore::TModificationType kind);
    // The records posted and not yet handled.
    std::size_t Waiting();
    // The main loop's message (word parameter: a record's address; an empty one is ignored).
    void WMModifyHandler(std::uintptr_t wParam);

private:
    class TTarget;
    THandler FHandler;
    std::unique_ptr<TTarget> FTarget;
    std::mutex FLock;
    std::vector<TModifyHandlerRec*> FRecords;
    bool FClosed = false;
};

class TThreadedAnalysisPane : public TChannelAnalysisPane {
    TN_CLASS(TThreadedAnalysisPane, TChannelAnalysisPane)
public:
    static constexpr const char* ErrorsCaption = "Calculation Errors";
    // The sample panels of a threaded pane are narrower than the sample pane's, leaving the displays more room.
    static constexpr int SamplePanelsWidth = 273;

    explicit TThreadedAnalysisPane(Rtl::TComponent* owner = nullptr);
    ~TThreadedAnalysisPane() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    Rtl::Intf<AnalysisModel::IEMThreadedAnalysis> GetThreadedAnalysis();
    // On a worker thread the notification is carried to the main thread; there it is handled at once.
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override;
    // Shows the analysis' error lines once in the memo "Calculation Errors" and clears them.
    virtual void DisplayAnalysisErrors();
    virtual void CreateDisplay() {}
    virtual void ResetDisplay() {}
    // The carrier while the pane lives (empty once it is being destroyed).
    std::shared_ptr<TModifyHandlerCarrier> Carrier();

    void Initialize() override;
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void BeforeRemoveFromFrame(BaseViews::IViPaneManager* manager) override;

private:
    // A worker takes its own reference under the lock, so the carrier outlives a post that is under way.
    std::mutex FCarrierLock;
    std::shared_ptr<TModifyHandlerCarrier> FCarrier;
};

} // namespace AnalysisPanes
