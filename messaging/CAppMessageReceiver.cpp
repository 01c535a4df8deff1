#include "messaging/CAppMessageReceiver.h"

#include "storage/CFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace lw {

namespace {

// A file name in one folder: nothing that walks out of it, and short enough
// that "ShareFile " in front still fits the file system's limit.
bool PlainFileName(std::string_view name, std::string* reason)
{
    if (name.empty() || name == "." || name == "..")
        return *reason = "no file name", false;
    if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return *reason = "not a plain file name", false;
    if (name.size() > 245)
        return *reason = "file name too long", false;
    return true;
}

bool WebOrMailAddress(std::string_view url, std::string* reason)
{
    if (url.size() > 8192)
        return *reason = "address too long", false;
    // Control characters and blanks have no place in an address, and an
    // opener might read them as separate arguments.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; }))
        return *reason = "blank or control character in the address", false;
    std::string lower(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool web = lower.starts_with("https://") || lower.starts_with("http://");
    if ((web && url.size() > (lower.starts_with("https") ? 8u : 7u)) || (lower.starts_with("mailto:") && url.size() > 7))
        return true;
    return *reason = "only web and mail addresses are opened", false;
}

bool StoreIdentifier(std::string_view text, int64_t* value)
{
    const bool negative = text.starts_with("-");
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 18
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int64_t v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    *value = negative ? -v : v;
    return true;
}

} // namespace

CAppMessage DecodeAppMessage(std::string_view m)
{
    CAppMessage r;
    auto take = [&](std::string_view prefix, CAppMessage::Kind kind) {
        if (!m.starts_with(prefix))
            return false;
        r.kind = kind;
        r.text = std::string(m.substr(prefix.size()));
        return true;
    };
    auto refuse = [&](std::string reason) {
        r.kind = CAppMessage::Kind::Refused;
        r.reason = std::move(reason);
    };
    if (take("Contact ", CAppMessage::Kind::Contact) || take("ShareText ", CAppMessage::Kind::ShareText))
        return r;
    if (take("OpenAppStore ", CAppMessage::Kind::OpenAppStore)) {
        if (!StoreIdentifier(r.text, &r.number))
            refuse("no store identifier");
        return r;
    }
    if (take("ShareFile ", CAppMessage::Kind::ShareFile)) {
        if (std::string reason; !PlainFileName(r.text, &reason))
            refuse(reason);
        return r;
    }
    if (take("OpenURL ", CAppMessage::Kind::OpenURL)) {
        if (std::string reason; !WebOrMailAddress(r.text, &reason))
            refuse(reason);
        return r;
    }
    r.kind = CAppMessage::Kind::Libraries;
    return r;
}

CAppMessageReceiver::CAppMessageReceiver(CAppHooks& hooks, CAppIdentity identity)
    : m_hooks(hooks)
    , m_identity(std::move(identity))
{
}

void CAppMessageReceiver::Receive(const std::string& message, bool fromSelf)
{
    const CAppMessage m = DecodeAppMessage(message);
    m_rejected = m.reason;
    switch (m.kind) {
    case CAppMessage::Kind::Contact:
        m_hooks.ComposeMail(m_identity.contactAddress,
            m_identity.brand + " " + m_identity.product + " V" + m_identity.version + m.text, "");
        break;
    case CAppMessage::Kind::OpenAppStore:
        m_hooks.ShowStoreProduct(m.number);
        break;
    case CAppMessage::Kind::ShareFile:
        ShareFile(m.text);
        break;
    case CAppMessage::Kind::ShareText:
        m_hooks.ShareText(m.text);
        break;
    case CAppMessage::Kind::OpenURL:
        m_hooks.OpenURL(m.text);
        break;
    case CAppMessage::Kind::Libraries:
        m_hooks.SyncAll();
        break;
    case CAppMessage::Kind::Refused:
        break;
    }
}

void CAppMessageReceiver::ShareFile(const std::string& name)
{
    // The unit left the file in the shared folder under "ShareFile <name>";
    // it moves into our own temporary folder under its name, so that the
    // shared folder keeps nothing once it has been handed out.
    const std::string from = CFiles::LibrarySharedTempPath("ShareFile " + name);
    const std::string to = CFiles::TempPath(name);
    // Only a file of its own: a link left there could point anywhere.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(from, error))) {
        m_rejected = "no file to share";
        return;
    }
    if (!CFiles::Copy(from, to)) {
        m_rejected = "the file could not be moved";
        return;
    }
    CFiles::Delete(from);
    m_hooks.ShareFile(to, [to] { CFiles::Delete(to); });
}

} // namespace lw
