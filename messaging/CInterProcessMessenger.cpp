/*
 * Sends and hears short texts through one shared defaults key. Send writes a header of nonce, flag
 * and sender identity before the text. The observer registered in the constructor calls Received,
 * which parses that header and hands the rest to the receiver. The last nonce heard is the only
 * state kept between reports.
 */
#include "messaging/CInterProcessMessenger.h"

#include "storage/Identifiers.h"

namespace lw {

namespace {

constexpr size_t kIdLength = 32;
// The header is a 32-character nonce, a two-letter flag and a 32-character identity, so the
// message starts at offset 66.
constexpr size_t kHeaderLength = 2 * kIdLength + 2;

} // namespace

CInterProcessMessenger::CInterProcessMessenger(std::shared_ptr<CUserDefaults> defaults, Receiver receiver)
    : m_defaults(std::move(defaults))
    , m_identity(RandomID_Hex128())
    , m_receiver(std::move(receiver))
{
    if (m_defaults)
        m_token = m_defaults->AddObserver(kKey, [this](const std::string&) { Received(); });
}

CInterProcessMessenger::~CInterProcessMessenger()
{
    if (m_defaults && m_token)
        m_defaults->RemoveObserver(m_token);
}

bool CInterProcessMessenger::Send(const std::string& message, bool alsoToSelf)
{
    if (!m_defaults)
        return false;
    // The fresh nonce makes each value differ from the last, so even a repeated message changes
    // the key and reaches every observer.
    return m_defaults->SetObject(kKey, CPlist(RandomID_Hex128() + (alsoToSelf ? "IS" : "ES") + m_identity + message));
}

void CInterProcessMessenger::Received()
{
    const std::optional<CPlist> value = m_defaults->ObjectForKey(kKey);
    const std::string* text = value ? value->AsString() : nullptr;
    // Anything shorter than the header is no message of ours.
    if (!text || text->size() < kHeaderLength)
        return;
    const std::string nonce = text->substr(0, kIdLength);
    if (nonce == m_lastNonce)
        return;
    m_lastNonce = nonce;
    const std::string flag = text->substr(kIdLength, 2);
    const bool fromSelf = text->compare(kIdLength + 2, kIdLength, m_identity) == 0;
    // The nonce is already recorded, so our own "ES" send is dropped here and not heard again.
    if (flag == "ES" && fromSelf)
        return;
    if (m_receiver)
        m_receiver(text->substr(kHeaderLength), fromSelf);
}

} // namespace lw
