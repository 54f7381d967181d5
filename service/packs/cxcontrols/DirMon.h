#pragma once
// Unit DirMon: TDirMon watches one folder (or its whole subtree) and reports each entry created, deleted,
// modified or renamed, through events on the main thread. File names are relative to Path ("sub/name.txt" for
// entries of subfolders). The system's notifications (inotify) are read by one waiting thread per active
// monitor, which hands each batch to the main thread with Core::send and waits until it has been reported.
//
// With WatchSubtree, folders created in or moved into the subtree are watched as they appear. A rename inside
// the watched tree is one OnRenamed; a move out of it is reported as a deletion, a move into it as a creation.
// When more changes come than the system can queue, those in between are lost, but the monitor goes on
// reporting (and watches again any folder of the subtree it missed).
//
// Active set while the component is loaded from a stream starts it once loading is over (when Path is known);
// in a form designer setting Active does nothing.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/TypInfo.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace CXControls {

TN_DECLARE_EXCEPTION(EDirMonError, Rtl::Exception);

enum TWatchFilter { nfFILE_NAME, nfDIR_NAME, nfATTRIBUTES, nfSIZE, nfLAST_WRITE, nfLAST_ACCESS, nfCREATION, nfSECURITY };
TN_ENUM_TYPEINFO(TWatchFilter, "TWatchFilter",
                 {"nfFILE_NAME", "nfDIR_NAME", "nfATTRIBUTES", "nfSIZE", "nfLAST_WRITE", "nfLAST_ACCESS",
                  "nfCREATION", "nfSECURITY"})
using TWatchFilters = Rtl::TSet<TWatchFilter>;
TN_SET_TYPEINFO(TWatchFilters, "TWatchFilters")

// The change-notification bits of the original platform, one per filter member.
std::uint32_t FilterWord(TWatchFilters filters);

using TFileChangedEvent = Rtl::TMethod<void(Rtl::TObject* sender, const std::string& fileName)>;
using TFileRenamedEvent =
    Rtl::TMethod<void(Rtl::TObject* sender, const std::string& fromFileName, const std::string& toFileName)>;

class TDirMon : public Rtl::TComponent {
    TN_CLASS(TDirMon, Rtl::TComponent)
public:
    explicit TDirMon(Rtl::TComponent* owner = nullptr);
    ~TDirMon() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    static constexpr TWatchFilters DefaultFilters{nfFILE_NAME, nfDIR_NAME, nfLAST_WRITE, nfCREATION};

    bool Active() const { return FActive; }
    void SetActive(bool value);
    // Held with a trailing "/".
    const std::string& Path() const { return FPath; }
    // Taken only when it names an existing folder (silently kept otherwise); an active monitor restarts.
    void SetPath(const std::string& value);
    bool WatchSubtree = false;
    TWatchFilters WatchFilters = DefaultFilters;

    TFileChangedEvent OnCreated;
    TFileChangedEvent OnDeleted;
    TFileChangedEvent OnModified;
    TFileRenamedEvent OnRenamed;

    // Nothing while active, or when the filters select nothing; EDirMonError with the system's reason when the
    // folder cannot be watched (the monitor then stays inactive with nothing left open).
    void Start();
    // Wakes the waiting thread and waits for it to end, serving the main loop's sent calls meanwhile. Raises
    // EDirMonError when called from inside one of the monitor's own events.
    void Stop();

    void Loaded() override;

protected:
    virtual void cmdCreated(Rtl::TObject* sender, const std::string& fileName);
    virtual void cmdDeleted(Rtl::TObject* sender, const std::string& fileName);
    virtual void cmdModified(Rtl::TObject* sender, const std::string& fileName);
    virtual void cmdRenamed(Rtl::TObject* sender, const std::string& fromFileName, const std::string& toFileName);

private:
    struct TWatch;
    std::unique_ptr<TWatch> FWatch;
    std::string FPath;
    bool FActive = false;
    bool FActivateWhenLoaded = false;
    bool FDispatching = false;
};

} // namespace CXControls
