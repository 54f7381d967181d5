/*
 * Watches a folder, optionally with its subfolders, through inotify and raises the component's
 * events on the main thread. Start builds a TWatch from the current properties and gives it a
 * thread; Run reads kernel events, Handle turns them into a batch of changes, and Dispatch hands
 * the batch to the owner's cmd methods while the thread waits. Stop wakes the thread, serves any
 * batch still being handed over, then joins it. The two threads share the Stopping and Done flags.
 */
#include "service/packs/cxcontrols/DirMon.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/SysUtils.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace CXControls {

namespace {

Rtl::TClassRegistrar gRegistrar(TDirMon::StaticClass());

// Indexed by TWatchFilter in FilterWord, so the order must follow the enum. Start tests groups of
// these bits to choose the inotify mask.
constexpr std::uint32_t kFilterBits[] = {0x001, 0x002, 0x004, 0x008, 0x010, 0x020, 0x040, 0x100};

enum TAction { acCreated = 1, acDeleted = 2, acModified = 3, acRenamed = 5 };

struct TChange {
    TAction Action;
    std::string Name;
    std::string NewName;
};

} // namespace

std::uint32_t FilterWord(TWatchFilters filters) {
    std::uint32_t word = 0;
    for (int i = 0; i <= nfSECURITY; ++i)
        if (filters.Contains(static_cast<TWatchFilter>(i))) word |= kFilterBits[i];
    return word;
}

// One monitoring session. It holds copies of the owner's settings, so a changed filter or subtree
// property counts from the next Start. Once the thread runs, Dirs and the Pending fields belong to
// it alone and need no lock.
struct TDirMon::TWatch {
    TDirMon* Owner = nullptr;
    std::string Root; // with its trailing "/"
    bool Subtree = false;
    TWatchFilters Filters;
    std::uint32_t Mask = 0;
    int Fd = -1;
    int Wake = -1;
    // Watched folders by watch: their path below Root, "" or ending in "/".
    std::map<int, std::string> Dirs;
    std::thread Thread;
    std::atomic<bool> Stopping{false};
    std::atomic<bool> Done{false};
    // The old name of a move whose new name has not come yet.
    bool Pending = false;
    std::uint32_t PendingCookie = 0;
    std::string PendingName;
    bool PendingIsDir = false;

    ~TWatch() {
        if (Fd >= 0) close(Fd);
        if (Wake >= 0) close(Wake);
    }

    bool Wants(TWatchFilter f) const { return Filters.Contains(f); }

    // Watches the folder and, for a subtree, every folder below it; false when the folder itself cannot be.
    bool AddTree(const std::string& rel) {
        const std::string path = Root + rel;
        // The root may be a symbolic link; folders below it may not, which keeps the walk inside
        // the tree and free of cycles. Adding a folder that is watched already returns its old
        // number, so its path in Dirs is just refreshed.
        const int wd = inotify_add_watch(Fd, path.c_str(), Mask | IN_ONLYDIR | (rel.empty() ? 0u : IN_DONT_FOLLOW));
        if (wd < 0) return false;
        Dirs[wd] = rel;
        if (!Subtree) return true;
        std::error_code ec;
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            // A separate error code, so that one unreadable entry does not end the loop, which
            // stops on ec.
            std::error_code e2;
            if (it->is_directory(e2) && !it->is_symlink(e2)) AddTree(rel + it->path().filename().string() + "/");
        }
        return true;
    }

    // Forgets a folder and all below it. The trailing slash in rel matters: "a/" matches "a/b/"
    // but not "ab/".
    void DropTree(const std::string& rel) {
        for (auto it = Dirs.begin(); it != Dirs.end();)
            if (it->second.rfind(rel, 0) == 0) {
                inotify_rm_watch(Fd, it->first);
                it = Dirs.erase(it);
            } else {
                ++it;
            }
    }

    // A watch follows the folder itself and not its name, so after a move just the stored paths
    // change: from "a/" to "c/", "a/b/" becomes "c/b/".
    void RenameTree(const std::string& from, const std::string& to) {
        for (auto& [wd, rel] : Dirs)
            if (rel.rfind(from, 0) == 0) rel = to + rel.substr(from.size());
    }

    // Settles a move whose second half did not come: it counts as a deletion, and a moved folder's
    // watches are dropped because it has left the tree.
    void FlushPending(std::vector<TChange>& out) {
        if (!Pending) return;
        Pending = false;
        if (Wants(PendingIsDir ? nfDIR_NAME : nfFILE_NAME)) out.push_back({acDeleted, PendingName, {}});
        if (PendingIsDir && Subtree) DropTree(PendingName + "/");
    }

    void Handle(const inotify_event& e, std::vector<TChange>& out) {
        // Tested first, because an overflow event belongs to no watch and would find no folder
        // below.
        if (e.mask & IN_Q_OVERFLOW) {
            // Changes were lost; a folder made meanwhile is watched from now on.
            Pending = false;
            if (Subtree) AddTree("");
            return;
        }
        // The kernel has ended this watch, as it does when the folder is deleted or after
        // DropTree; in the latter case the entry is gone already and the erase does nothing.
        if (e.mask & IN_IGNORED) {
            Dirs.erase(e.wd);
            return;
        }
        auto dir = Dirs.find(e.wd);
        // Events still queued for a dropped watch find no folder, and events about a watched
        // folder itself carry no name.
        if (dir == Dirs.end() || e.len == 0 || !e.name[0]) return;
        const std::string name = dir->second + e.name;
        const bool isDir = (e.mask & IN_ISDIR) != 0;
        const TWatchFilter nameFilter = isDir ? nfDIR_NAME : nfFILE_NAME;
        // Anything but the matching second half settles the waiting move first, so the deletion is
        // reported before this event. If Pending is still set in the IN_MOVED_TO branch, the
        // cookies are therefore known to match.
        if (!(e.mask & IN_MOVED_TO) || !Pending || e.cookie != PendingCookie) FlushPending(out);
        if (e.mask & IN_CREATE) {
            if (isDir && Subtree) AddTree(name + "/");
            // Subtree watching asks for these events even when no name filter is set, hence the
            // test before reporting.
            if (Wants(nameFilter)) out.push_back({acCreated, name, {}});
        } else if (e.mask & IN_DELETE) {
            if (Wants(nameFilter)) out.push_back({acDeleted, name, {}});
        } else if (e.mask & IN_MOVED_FROM) {
            Pending = true;
            PendingCookie = e.cookie;
            PendingName = name;
            PendingIsDir = isDir;
        } else if (e.mask & IN_MOVED_TO) {
            if (Pending) {
                Pending = false;
                if (isDir && Subtree) RenameTree(PendingName + "/", name + "/");
                if (Wants(nameFilter)) out.push_back({acRenamed, PendingName, name});
            } else {
                // Moved in from outside the watched folders: for the user it is a new entry, and
                // its subfolders need watches.
                if (isDir && Subtree) AddTree(name + "/");
                if (Wants(nameFilter)) out.push_back({acCreated, name, {}});
            }
        } else if (e.mask & IN_MODIFY) {
            if (Wants(nfSIZE) || Wants(nfLAST_WRITE)) out.push_back({acModified, name, {}});
        } else if (e.mask & IN_ATTRIB) {
            if (Wants(nfATTRIBUTES) || Wants(nfSECURITY) || Wants(nfCREATION)) out.push_back({acModified, name, {}});
        } else if (e.mask & IN_ACCESS) {
            if (Wants(nfLAST_ACCESS)) out.push_back({acModified, name, {}});
        }
    }

    // On the main thread, while the waiting thread waits in Core::send.
    void Dispatch(const std::vector<TChange>& changes) {
        // Stop may be serving this batch while it waits for the thread; no event is raised then.
        if (Stopping) return;
        Owner->FDispatching = true;
        try {
            for (const TChange& c : changes) {
                if (Stopping) break;
                switch (c.Action) {
                case acCreated:
                    Owner->cmdCreated(Owner, c.Name);
                    break;
                case acDeleted:
                    Owner->cmdDeleted(Owner, c.Name);
                    break;
                case acModified:
                    Owner->cmdModified(Owner, c.Name);
                    break;
                case acRenamed:
                    Owner->cmdRenamed(Owner, c.Name, c.NewName);
                    break;
                }
            }
        } catch (...) {
            // Cleared on failure too, or Stop would refuse from then on.
            Owner->FDispatching = false;
            throw;
        }
        Owner->FDispatching = false;
    }

    void Run() {
        // The buffer is read as inotify_event records, so it needs their alignment.
        alignas(inotify_event) char buffer[64 * 1024];
        while (!Stopping) {
            pollfd fds[2] = {{Fd, POLLIN, 0}, {Wake, POLLIN, 0}};
            // A move's old name waits a moment for its new one; alone it was a move out of the tree.
            const int r = poll(fds, 2, Pending ? 50 : -1);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 || (fds[1].revents & POLLIN) || Stopping) break;
            std::vector<TChange> out;
            // A timeout occurs just while a move is pending, as the wait is otherwise unlimited.
            if (r == 0) {
                FlushPending(out);
            } else if (fds[0].revents & POLLIN) {
                const ssize_t n = read(Fd, buffer, sizeof buffer);
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                if (n <= 0) break;
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                    Handle(*e, out);
                    // Records vary in length: the fixed part is followed by len bytes of name,
                    // padding included.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            }
            if (out.empty()) continue;
            try {
                // The batch can be captured by reference because send returns after Dispatch has
                // run.
                Core::send([this, &out] { Dispatch(out); });
            } catch (...) {
                // An event handler's failure ends that batch only; the monitor goes on.
            }
        }
        // Set last, on leaving the loop. Stop waits for it before joining, since a plain join on
        // the main thread would deadlock with a batch waiting to be served there.
        Done = true;
    }
};

TDirMon::TDirMon(Rtl::TComponent* owner) : Rtl::TComponent(owner) {}

TDirMon::~TDirMon() {
    if (FActive) Stop();
}

const Rtl::TPropertyTable& TDirMon::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TDirMon>()
            .Property("Active", &TDirMon::Active, &TDirMon::SetActive)
            .Default(0)
            .Property("Path", [](TDirMon& m) { return m.Path(); }, [](TDirMon& m, const std::string& v) { m.SetPath(v); })
            .Declared("OnCreated", Rtl::NamedTypeInfo(Rtl::tkMethod, "TFileChangedEvent"))
            .Declared("OnDeleted", Rtl::NamedTypeInfo(Rtl::tkMethod, "TFileChangedEvent"))
            .Declared("OnModified", Rtl::NamedTypeInfo(Rtl::tkMethod, "TFileChangedEvent"))
            .Declared("OnRenamed", Rtl::NamedTypeInfo(Rtl::tkMethod, "TFileRenamedEvent"))
            .Property("WatchSubtree", &TDirMon::WatchSubtree)
            .Default(0)
            .Property("WatchFilters", &TDirMon::WatchFilters)
            .Default(DefaultFilters.Bits())
            .Build();
    return table;
}

void TDirMon::SetActive(bool value) {
    if (IsDesigning()) return;
    // While loading, path and filters may not have been read yet, so the start is put off until
    // Loaded.
    if (IsLoading()) {
        FActivateWhenLoaded = value;
        return;
    }
    if (value)
        Start();
    else
        Stop();
}

void TDirMon::Loaded() {
    Rtl::TComponent::Loaded();
    if (FActivateWhenLoaded) {
        FActivateWhenLoaded = false;
        SetActive(true);
    }
}

void TDirMon::SetPath(const std::string& value) {
    std::error_code ec;
    // An empty value or one that is not a folder leaves the old path in place. The stored path
    // ends in a slash, as AddTree appends relative names directly.
    if (!value.empty() && fs::is_directory(value, ec))
        FPath = value.back() == '/' ? value : value + "/";
    if (FActive) {
        Stop();
        Start();
    }
}

void TDirMon::Start() {
    if (FActive) return;
    const std::uint32_t word = FilterWord(WatchFilters);
    // With no filter set there is nothing to report: the monitor stays inactive and raises no
    // error.
    if (word == 0) return;
    auto w = std::make_unique<TWatch>();
    w->Owner = this;
    w->Root = FPath;
    w->Subtree = WatchSubtree;
    w->Filters = WatchFilters;
    if (word & 0x003) w->Mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (WatchSubtree) w->Mask |= IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO; // to follow the folders
    if (word & 0x018) w->Mask |= IN_MODIFY;
    if (word & 0x144) w->Mask |= IN_ATTRIB;
    if (word & 0x020) w->Mask |= IN_ACCESS;
    // From here to the start of the thread a failure throws with FActive still false, and the
    // destructor of TWatch closes whichever descriptors were opened.
    w->Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w->Fd < 0) throw EDirMonError(Rtl::SysErrorMessage(errno));
    w->Wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (w->Wake < 0) throw EDirMonError(Rtl::SysErrorMessage(errno));
    if (FPath.empty()) throw EDirMonError(Rtl::SysErrorMessage(ENOENT));
    if (!w->AddTree("")) throw EDirMonError(Rtl::SysErrorMessage(errno));
    // The thread gets a plain pointer, as w is moved into FWatch below; the object itself stays
    // where it is.
    TWatch* watch = w.get();
    w->Thread = std::thread([watch] { watch->Run(); });
    FWatch = std::move(w);
    FActive = true;
}

void TDirMon::Stop() {
    if (!FActive) return;
    // A handler runs while the thread waits for it, so stopping here would wait for a thread that
    // cannot end.
    if (FDispatching) throw EDirMonError("The monitor cannot be stopped from inside its own event");
    if (FWatch) {
        FWatch->Stopping = true;
        const std::uint64_t one = 1;
        // Wakes the poll in Run, which may be waiting without a time limit.
        [[maybe_unused]] const ssize_t n = write(FWatch->Wake, &one, sizeof one);
        // The thread may be handing a batch to this thread: serve it until the thread has ended.
        const bool main = Core::isMainThread();
        while (!FWatch->Done) {
            // Off the main thread there is just the waiting; the main loop then has to serve the
            // batch.
            if (main) Core::processSent();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FWatch->Thread.join();
        FWatch.reset();
    }
    FActive = false;
}

void TDirMon::cmdCreated(Rtl::TObject* sender, const std::string& fileName) {
    if (OnCreated) OnCreated(sender, fileName);
}
void TDirMon::cmdDeleted(Rtl::TObject* sender, const std::string& fileName) {
    if (OnDeleted) OnDeleted(sender, fileName);
}
void TDirMon::cmdModified(Rtl::TObject* sender, const std::string& fileName) {
    if (OnModified) OnModified(sender, fileName);
}
void TDirMon::cmdRenamed(Rtl::TObject* sender, const std::string& fromFileName, const std::string& toFileName) {
    if (OnRenamed) OnRenamed(sender, fromFileName, toFileName);
}

} // namespace CXControls
