#pragma once
// What our own app does with the messages the units send it through the
// defaults messenger: the services a plug-in cannot perform itself (a mail to
// us, the store, sharing a file or a text, opening a link), and a library
// reload for everything else.
//
// Every message comes from outside this process, from any program that can
// write the shared defaults, so the decoder trusts none of it: a file to
// share must be a plain name inside the shared temporary folder, and only
// web and mail addresses are opened. A refused message does nothing and
// says why (Rejected()).
//
// [main thread] Receive and the hooks; the messenger calls Receive there.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lw {

// One message as the app understands it.
struct CAppMessage {
    enum class Kind { Contact, OpenAppStore, ShareFile, ShareText, OpenURL, Libraries, Refused };
    Kind kind = Kind::Libraries;
    std::string text;     // after the prefix: the mail subject's tail, the file name, the text, the address
    int64_t number = 0;   // the store identifier
    std::string reason;   // why it was refused
};

// [any thread] No allocation beyond the result; never throws on any input.
CAppMessage DecodeAppMessage(std::string_view message);

// The app's side of each service. The default does nothing.
struct CAppHooks {
    virtual ~CAppHooks() = default;
    // A mail to write: the address, the subject and the body.
    virtual void ComposeMail(const std::string& address, const std::string& subject, const std::string& body) {}
    // The store's page of a product or developer.
    virtual void ShowStoreProduct(int64_t identifier) {}
    // A file in the app's own temporary folder to hand to the user; finished
    // is called when the share is over and deletes the file.
    virtual void ShareFile(const std::string& path, std::function<void()> finished) {}
    virtual void ShareText(const std::string& text) {}
    // An http, https or mailto address.
    virtual void OpenURL(const std::string& url) {}
    // The libraries changed: read them again and rebuild what lists them.
    virtual void SyncAll() {}
};

// Who we are, for the subject of a mail to us.
struct CAppIdentity {
    std::string contactAddress; // "hello@larkwell.net"
    std::string brand;          // the brand word
    std::string product;        // "Larkwell"
    std::string version;        // "5.0"
};

class CAppMessageReceiver {
public:
    CAppMessageReceiver(CAppHooks& hooks, CAppIdentity identity);

    // The messenger's receiver: decodes and calls one hook.
    void Receive(const std::string& message, bool fromSelf);

    // Why the last refused message was refused; empty after one that was taken.
    const std::string& Rejected() const { return m_rejected; }

private:
    void ShareFile(const std::string& name);

    CAppHooks& m_hooks;
    CAppIdentity m_identity;
    std::string m_rejected;
};

} // namespace lw
