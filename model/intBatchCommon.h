#pragma once
// What the batch services of the model share: the handling of a name already taken, the progress events and
// the interface through which a user interface drives and stops a batch run.

#include "foundation/framework/impexp/intImpExp.h"

#include <cstdint>
#include <functional>
#include <string>

namespace BaseModel {

enum TDuplicateFlag { dfFail, dfReplace, dfRename, dfIgnore };

using TBatchProcessCountingMethod = std::function<void(std::int32_t value, bool& aContinue)>;
// One item done; the reason also carries remarks on items that succeeded.
using TBatchProgressMethod =
    std::function<void(const std::string& fileName, bool succeeded, const std::string& failureReason)>;
using TBatchProcessDirMethod = std::function<void(const std::string& directory)>;
using TBatchVerifyReplaceMethod = std::function<bool(const std::string& objName)>;
using TBatchNotifyEvent = std::function<void(Rtl::IInterface* sender)>;

struct IBatchProcessor : Rtl::IInterface {
    TN_INTERFACE(IBatchProcessor, "{8E40C907-263F-450E-8374-347D25AEDFF8}");
    virtual bool GetActive() = 0;
    virtual bool GetAllowDeletion() = 0;
    virtual bool GetDefaultDeletionValue() = 0;
    virtual TBatchProcessCountingMethod GetOnCounting() = 0;
    virtual TBatchProcessDirMethod GetOnProcessDirectory() = 0;
    virtual TBatchNotifyEvent GetOnProcessDone() = 0;
    virtual TBatchProgressMethod GetOnProgress() = 0;
    virtual TBatchVerifyReplaceMethod GetOnVerifyReplace() = 0;
    virtual void SetOnCounting(TBatchProcessCountingMethod value) = 0;
    virtual void SetOnProcessDirectory(TBatchProcessDirMethod value) = 0;
    virtual void SetOnProcessDone(TBatchNotifyEvent value) = 0;
    virtual void SetOnProgress(TBatchProgressMethod value) = 0;
    virtual void SetOnVerifyReplace(TBatchVerifyReplaceMethod value) = 0;
    // Stops a running batch after its current item.
    virtual void Terminate() = 0;
};

} // namespace BaseModel
