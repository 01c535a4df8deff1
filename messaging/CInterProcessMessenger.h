#pragma once
// Short text messages from any process of the app group to all of them: a
// value written under one key of the shared defaults, which every process
// watches. Our libraries travel this way ("Presets" after a save), and the
// requests only our own app can serve ("Contact ").
//
// The value is a fresh nonce (so that every send changes it), "IS" (the
// sender hears it too) or "ES" (others only), the sender's identity and the
// message. Messages are not queued: a process that is not running misses
// them and reads the libraries when it starts. A report of the key's change
// reads the value as it is when the report arrives, so of two sends before
// the first is delivered here only the second arrives - once: the nonce
// keeps a message that two reports find from being heard twice (a second
// mail window for one "Contact ").
//
// [main thread] Construction, Send and destruction; the receiver runs on the
// main thread too.

#include "sys/defaults/CUserDefaults.h"

#include <functional>
#include <memory>
#include <string>

namespace lw {

class CInterProcessMessenger {
public:
    using Receiver = std::function<void(const std::string& message, bool fromSelf)>;
    static constexpr const char* kKey = "CInterProcessMessenger";

    CInterProcessMessenger(std::shared_ptr<CUserDefaults> defaults, Receiver receiver);
    ~CInterProcessMessenger();
    CInterProcessMessenger(const CInterProcessMessenger&) = delete;
    CInterProcessMessenger& operator=(const CInterProcessMessenger&) = delete;

    // False when the defaults could not be written.
    bool Send(const std::string& message, bool alsoToSelf);

    const std::string& Identity() const { return m_identity; }

private:
    void Received();

    std::shared_ptr<CUserDefaults> m_defaults;
    std::string m_identity;
    Receiver m_receiver;
    CUserDefaults::ObserverToken m_token = 0;
    std::string m_lastNonce; // of the message last heard
};

} // namespace lw
