#pragma once
// The settings manager as the framework's packages see it: settings by section name as name=value lines.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"

#include <string>

namespace AppFrameBase {

// An unknown section: "Could not find <section> Settings".
TN_DECLARE_EXCEPTION(ESettingsNotFound, Rtl::Exception);

class TSettingsManagerIF : public Rtl::TPersistent {
    TN_CLASS(TSettingsManagerIF, Rtl::TPersistent)
public:
    virtual void SetSettings(const std::string& section, Rtl::TStrings* settings) = 0;
    // A new list, owned by the caller.
    virtual Rtl::TStringList* GetConnection(const std::string& section) = 0;

    // The one manager of "TSettingsManager", made on the first request; null while its package is not loaded.
    static TSettingsManagerIF* GetInstance();
    // Frees the kept manager (the framework controller's end).
    static void FreeInstance();
};

} // namespace AppFrameBase
