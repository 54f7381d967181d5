#pragma once
// Programming of an out-of-date instrument without the user's doing, shown in a progress window: the handler
// takes over the connection handler's programming events, opens the window on the main thread, passes progress
// values and step texts on and closes the window when programming ends.

#include "instrument/controller/VktControl.h"
#include "platform/core/MessageTarget.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Interface.h"

#include <mutex>
#include <string>
#include <vector>

namespace VKTModel {

struct IAutoProgrammingProgressForm : Rtl::IInterface {
    TN_INTERFACE(IAutoProgrammingProgressForm, "{9BC6EA81-163B-4FEA-AD1B-7119F473B3E1}");
    virtual Core::TMessageHandle GetHandle() = 0;
    virtual bool GetProgrammingInProgress() = 0;
    virtual std::string GetProgressMessage() = 0;
    virtual std::string GetText() = 0;
    virtual void SetProgrammingInProgress(bool value) = 0;
    virtual void SetProgressMessage(const std::string& value) = 0;
    virtual void SetText(const std::string& value) = 0;
    virtual void CloseProgressForm() = 0;

protected:
    ~IAutoProgrammingProgressForm() = default;
};

constexpr std::uint32_t kProgressPositionMessage = 0x401;
constexpr std::uint32_t kProgressShowMessage = 0x402;

// The window of programs without a display: it logs its title, each progress value and step to the debug
// output and keeps them in a process-wide journal.
class THeadlessProgressForm : public Rtl::TInterfacedObject, public IAutoProgrammingProgressForm,
                              public Core::TMessageTarget {
    TN_CLASS(THeadlessProgressForm, Rtl::TInterfacedObject, IAutoProgrammingProgressForm)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    THeadlessProgressForm() = default;

    Core::TMessageHandle GetHandle() override { return Handle(); }
    bool GetProgrammingInProgress() override;
    std::string GetProgressMessage() override;
    std::string GetText() override;
    void SetProgrammingInProgress(bool value) override;
    void SetProgressMessage(const std::string& value) override;
    void SetText(const std::string& value) override;
    // Closes after the messages already posted to it were delivered.
    void CloseProgressForm() override;
    void HandleMessage(const Core::TMessage& message) override;

    static std::vector<std::string> Journal();
    static void ClearJournal();

private:
    void Log(const std::string& line);
    std::mutex FLock;
    bool FInProgress = false;
    std::string FMessage, FText;
};

class TAutoProgrammingHandler {
public:
    explicit TAutoProgrammingHandler(TVktAnalyzer* analyzer);
    ~TAutoProgrammingHandler();
    TAutoProgrammingHandler(const TAutoProgrammingHandler&) = delete;
    TAutoProgrammingHandler& operator=(const TAutoProgrammingHandler&) = delete;

    void CHBeforeProgramming(void* sender, TIaCHThread* thread, TIaCHProgramWhat what, std::string& fileName,
                             bool& doProgram);
    void CHProgrammingProgress(void* sender, TIaCHThread* thread, int progressPos);
    void CHProgrammingMessage(void* sender, TIaCHThread* thread, const std::string& message);
    void CHAfterProgramming(void* sender, TIaCHThread* thread, TIaCHProgramWhat what);
    void CreateProgressForm();
    void ShowMessage();
    bool HasWindow();

private:
    TVktAnalyzer* FAnalyzer;
    std::mutex FLock;
    Rtl::Intf<IAutoProgrammingProgressForm> FForm;
    std::string FLastMessage;
};

} // namespace VKTModel
