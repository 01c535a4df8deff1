#include "sys/defaults/CUserDefaults.h"

#include "sys/defaults/SuiteFile.h"
#include "sys/defaults/SuiteRefusal.h"
#include "sys/foundation/CMainQueue.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace lw {

struct CUserDefaults::Observers {
    struct Entry {
        std::string key; // empty: every key
        // Shared so that an observer that removes itself keeps running.
        std::shared_ptr<const Observer> call;
    };
    std::map<ObserverToken, Entry> entries;
    ObserverToken next = 1;

    // [main thread]. The table is looked up afresh for every call, so an
    // observer removed by an earlier call, or by the owner going away, is
    // not called; observers added meanwhile hear from the next report on.
    static void Deliver(const std::weak_ptr<Observers>& weak, const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys) {
            const std::shared_ptr<Observers> self = weak.lock();
            if (!self)
                return;
            std::vector<ObserverToken> tokens;
            for (const auto& [token, entry] : self->entries)
                if (entry.key.empty() || entry.key == key)
                    tokens.push_back(token);
            for (const ObserverToken token : tokens) {
                const auto it = self->entries.find(token);
                if (it == self->entries.end())
                    continue;
                const std::shared_ptr<const Observer> call = it->second.call;
                (*call)(key);
            }
        }
    }
};

namespace {

bool PlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

} // namespace

CUserDefaults::CUserDefaults(std::string suite, std::string folder)
    : m_suite(std::move(suite))
    , m_folder(folder.empty() ? StandardFolder() : std::move(folder))
    , m_observers(std::make_shared<Observers>())
    , m_observersWeak(m_observers)
{
    if (!PlainFileName(m_suite))
        m_nameProblem = "'" + m_suite + "' cannot name a defaults suite: it must be a plain file name";
    else if (m_folder.empty())
        m_nameProblem = "there is no folder for the defaults: neither XDG_CONFIG_HOME nor HOME is set";
    if (!m_nameProblem.empty()) {
        m_error = m_nameProblem;
        return;
    }
    m_path = (std::filesystem::path(m_folder) / (m_suite + ".plist")).string();
    m_lockPath = (std::filesystem::path(m_folder) / (m_suite + ".lock")).string();
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);

    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_inotify < 0 || m_wake < 0)
        m_watchError = std::string("changes by other programs are not seen: ") + std::strerror(errno);
    else
        EnsureWatch();
    // Watch first, then read: a change landing in between is then reported
    // rather than lost. The first read reports nothing, as nobody can be
    // observing yet and the suite did not change.
    Reload();
    m_initialised = true;
    if (m_inotify >= 0 && m_wake >= 0)
        m_watcher = std::thread([this] { Watch(); });
}

CUserDefaults::~CUserDefaults()
{
    if (m_watcher.joinable()) {
        const uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof one);
        m_watcher.join();
    }
    if (m_inotify >= 0)
        ::close(m_inotify);
    if (m_wake >= 0)
        ::close(m_wake);
    // Reports already posted find no observers left.
    m_observers->entries.clear();
}

std::string CUserDefaults::StandardFolder()
{
    // A relative XDG_CONFIG_HOME is to be ignored, as for every XDG variable.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/larkwell";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0])
        home = h;
    else {
        passwd entry{};
        passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
    }
    return home.empty() ? std::string() : home + "/.config/larkwell";
}

std::optional<CPlist> CUserDefaults::ObjectForKey(std::string_view key) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

CPlist CUserDefaults::DictionaryRepresentation() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return CPlist(m_values);
}

bool CUserDefaults::SetObject(std::string_view key, const CPlist& value)
{
    return Change(key, &value);
}

bool CUserDefaults::RemoveObject(std::string_view key)
{
    return Change(key, nullptr);
}

bool CUserDefaults::Synchronize()
{
    if (!m_nameProblem.empty())
        return false;
    EnsureWatch();
    return Reload();
}

std::string CUserDefaults::LastError() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_error.empty() ? m_watchError : m_error;
}

CUserDefaults::ObserverToken CUserDefaults::AddObserver(std::string key, Observer observer)
{
    const ObserverToken token = m_observers->next++;
    m_observers->entries.emplace(token, Observers::Entry{std::move(key), std::make_shared<const Observer>(std::move(observer))});
    return token;
}

void CUserDefaults::RemoveObserver(ObserverToken token)
{
    m_observers->entries.erase(token);
}

bool CUserDefaults::Change(std::string_view key, const CPlist* value)
{
    return Modify(key, [value](const CPlist*) { return value ? std::optional<CPlist>(*value) : std::nullopt; }, nullptr);
}

bool CUserDefaults::MergeEntries(std::string_view key, const CPlist& base, const CPlist& local, CPlist* merged)
{
    return Modify(
        key,
        [&base, &local](const CPlist* now) -> std::optional<CPlist> {
            CPlist result = now && now->IsDictionary() ? *now : CPlist(CPlist::Dictionary{});
            CPlist::Dictionary& entries = *result.AsDictionary();
            auto change = [&](const std::string& id) {
                const CPlist* before = base.Find(id);
                const CPlist* here = local.Find(id);
                if (here && !(before && *before == *here))
                    entries[id] = *here; // added or changed here
                else if (!here && before)
                    entries.erase(id); // removed here
            };
            if (const CPlist::Dictionary* d = local.AsDictionary())
                for (const auto& entry : *d)
                    change(entry.first);
            if (const CPlist::Dictionary* d = base.AsDictionary())
                for (const auto& entry : *d)
                    change(entry.first);
            return result;
        },
        merged);
}

bool CUserDefaults::Modify(std::string_view key, const std::function<std::optional<CPlist>(const CPlist* now)>& compute,
    CPlist* result)
{
    if (!m_nameProblem.empty()) {
        SetError(m_nameProblem);
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    EnsureWatch();

    const CSuiteLock lock(m_lockPath, true);
    if (!lock.Held()) {
        Refuse(lock.Error());
        return false;
    }
    // Read afresh under the lock: another process may have changed other
    // keys since the watcher last reloaded, and those changes must survive.
    SuiteFileContents now = ReadSuiteFile(m_path);
    if (std::string refusal = SuiteRefusal(m_path, now); !refusal.empty()) {
        Refuse(refusal);
        return false;
    }
    const auto it = now.values.find(key);
    const std::optional<CPlist> before = it == now.values.end() ? std::nullopt : std::optional<CPlist>(it->second);
    const std::optional<CPlist> value = compute(before ? &*before : nullptr);
    CPlist::Dictionary& next = now.values;
    if (value)
        next.insert_or_assign(std::string(key), *value);
    else
        next.erase(std::string(key));
    // The whole file as it would be, read back as every reader will read it:
    // a value or a suite that cannot be stored fails here, before the file is
    // touched, and the copy in memory matches what the watcher reloads.
    std::vector<uint8_t> bytes;
    std::string problem;
    std::optional<CPlist::Dictionary> stored;
    if (SuiteToBytes(next, bytes, problem))
        stored = SuiteFromBytes(bytes, problem);
    if (!stored) {
        SetError("cannot store '" + std::string(key) + "': " + problem);
        return false;
    }
    const auto after = stored->find(key);
    if (result)
        *result = after != stored->end() ? after->second : CPlist();
    const bool differs = before.has_value() != (after != stored->end())
        || (before && !SameStoredValue(*before, after->second));
    if (differs && !WriteSuiteFile(m_path, bytes, problem)) {
        SetError(problem);
        return false;
    }
    // Still under the lock, so no reload of an older file can come after.
    Adopt(std::move(*stored), {}, {});
    return true;
}

bool CUserDefaults::Reload()
{
    // Readers share the lock with each other but not with a writer: a copy
    // adopted here can never be older than one a writer adopted before.
    // Without a lock file (a folder we may not write) the file is read all
    // the same. A damaged file is read again under the writers' lock, which
    // keeping its copy needs.
    for (const bool exclusive : {false, true}) {
        const CSuiteLock lock(m_lockPath, exclusive);
        SuiteFileContents now = ReadSuiteFile(m_path);
        if (!exclusive && !now.damage.empty() && lock.Held())
            continue;
        std::string refusal = SuiteRefusal(m_path, now);
        if (refusal.empty() && !lock.Held())
            refusal = lock.Error();
        const bool sound = now.damage.empty();
        std::string problem = sound ? std::string() : refusal;
        Adopt(std::move(now.values), std::move(problem), std::move(refusal));
        return sound;
    }
    return false; // not reached: the exclusive pass returns
}

void CUserDefaults::Adopt(CPlist::Dictionary values, std::string problem, std::string refusal)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<std::string> changed = ChangedKeys(m_values, values);
    m_values = std::move(values);
    m_error = std::move(problem);
    m_refusal = std::move(refusal);
    // Posted under the lock, so reports reach the main queue in the order
    // the copy changed.
    if (m_initialised && !changed.empty())
        CMainQueue::Get().Post([observers = m_observersWeak, keys = std::move(changed)] { Observers::Deliver(observers, keys); });
}

void CUserDefaults::Refuse(const std::string& why)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_error = why;
    m_refusal = why;
}

std::string CUserDefaults::Refusal() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_refusal;
}

void CUserDefaults::SetError(const std::string& problem)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_error = problem;
}

void CUserDefaults::EnsureWatch()
{
    if (m_inotify < 0 || m_watch.load() >= 0)
        return;
    // A replaced file arrives by rename (IN_MOVED_TO); one written in place
    // by another tool closes after writing; a removed one is an emptied suite.
    const int watch = ::inotify_add_watch(m_inotify, m_folder.c_str(),
        IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR);
    const int reason = errno;
    std::lock_guard<std::mutex> guard(m_mutex);
    if (watch < 0) {
        m_watchError = "changes by other programs are not seen: cannot watch '" + m_folder + "': " + std::strerror(reason);
    } else {
        m_watch.store(watch);
        m_watchError.clear();
    }
}

void CUserDefaults::Watch()
{
    const std::string fileName = m_suite + ".plist";
    alignas(inotify_event) char buffer[4096];
    pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_wake, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::lock_guard<std::mutex> guard(m_mutex);
            m_watchError = std::string("changes by other programs are not seen: ") + std::strerror(errno);
            return;
        }
        if (fds[1].revents != 0)
            return;
        // Drain everything that is queued and reload once: a burst of
        // changes by another process costs one read, not one per change.
        bool touched = false;
        for (;;) {
            const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW) {
                    touched = true; // events were dropped; the file may be among them
                } else if (event->mask & IN_IGNORED) {
                    // The folder went away. The next change or Synchronize
                    // makes it again and watches anew.
                    int watch = event->wd;
                    if (m_watch.compare_exchange_strong(watch, -1)) {
                        std::lock_guard<std::mutex> guard(m_mutex);
                        m_watchError = "changes by other programs are not seen: '" + m_folder + "' went away";
                    }
                } else if (event->len > 0 && fileName == event->name) {
                    touched = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (touched)
            Reload();
    }
}

} // namespace lw
