#pragma once
// Hands links, mails and files to the user's desktop: the opener (xdg-open)
// is started directly with the address as one argument, never through a
// shell, so nothing in an address is ever read as a command. Only web and
// mail addresses are opened; a file is shared by showing the folder that
// holds it.
//
// [main thread] The calls return at once; the opener runs on its own and is
// reaped by a thread of its own when it ends.

#include <string>
#include <vector>

namespace lw {

class CDesktopLauncher {
public:
    // opener: the program and its first arguments; the address comes last.
    explicit CDesktopLauncher(std::vector<std::string> opener = {"xdg-open"});

    // False when the address is no http, https or mailto address, or the
    // opener could not be started.
    bool OpenURL(const std::string& url);
    bool ComposeMail(const std::string& address, const std::string& subject, const std::string& body);
    // Shows the folder that holds the file.
    bool Reveal(const std::string& path);

    // "mailto:<address>?subject=...&body=..." with both texts percent-encoded.
    static std::string MailtoURL(const std::string& address, const std::string& subject, const std::string& body);

private:
    bool Launch(const std::string& argument);
    std::vector<std::string> m_opener;
};

} // namespace lw
