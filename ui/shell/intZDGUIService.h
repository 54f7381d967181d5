#pragma once
// The main window's GUI service as other packages reach it through the service manager: what they need of it to
// export stored objects. The main window's package implements it.

#include "foundation/framework/services/intService.h"
#include "persistence/intZDPersistence.h"

#include <string>

namespace BaseViews {

struct IZD_GUIService : BaseRuntime::IService {
    TN_INTERFACE(IZD_GUIService, "{4C1D7B20-93E5-4A8F-B612-0E5A7C3D9F41}");
    // Whether the stored object can be exported by the main window.
    virtual bool CanExportObject(BaseStore::IEMPersistent* object) = 0;
    // Whether objects of that category (the folder entries' category) can be exported.
    virtual bool CanExportCategory(const std::string& category) = 0;
    // Lets the user export the object (format and file chosen in the main window's dialogs).
    virtual void ExportObject(BaseStore::IEMPersistent* object) = 0;
};

} // namespace BaseViews
