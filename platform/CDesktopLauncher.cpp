/*
 * Starts the desktop's opener program with one address or folder as its last argument. OpenURL
 * checks the address with the same decoder the app messages use before it calls Launch.
 * ComposeMail builds a mailto address and goes through OpenURL, and Reveal opens the folder that
 * holds a path. Launch spawns the program from an argument vector and leaves a detached thread
 * waiting for it.
 */
#include "platform/CDesktopLauncher.h"

#include "messaging/CAppMessageReceiver.h"

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace lw {

namespace {

std::string PercentEncoded(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Only unreserved characters stay as they are. Every other byte, including each byte of a
        // multi-byte UTF-8 character, becomes %XX; for example, a space gives "%20" and "&" gives
        // "%26".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'
            || c == '~')
            out += static_cast<char>(c);
        else
            out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

} // namespace

CDesktopLauncher::CDesktopLauncher(std::vector<std::string> opener)
    : m_opener(std::move(opener))
{
}

std::string CDesktopLauncher::MailtoURL(const std::string& address, const std::string& subject, const std::string& body)
{
    return "mailto:" + PercentEncoded(address) + "?subject=" + PercentEncoded(subject) + "&body=" + PercentEncoded(body);
}

bool CDesktopLauncher::OpenURL(const std::string& url)
{
    // The same rule as for the messages that ask for it.
    if (DecodeAppMessage("OpenURL " + url).kind != CAppMessage::Kind::OpenURL)
        return false;
    return Launch(url);
}

bool CDesktopLauncher::ComposeMail(const std::string& address, const std::string& subject, const std::string& body)
{
    // "@" stays readable in the address: it is no separator after "mailto:".
    std::string url = MailtoURL(address, subject, body);
    // MailtoURL always adds a '?', so only %40 in the address part is restored, and an @ in the
    // subject or body stays encoded. Both positions are recomputed on each pass.
    for (size_t at; (at = url.find("%40")) != std::string::npos && at < url.find('?');)
        url.replace(at, 3, "@");
    return OpenURL(url);
}

bool CDesktopLauncher::Reveal(const std::string& path)
{
    std::error_code error;
    // A relative path resolves against the current directory. A failed resolution, an empty
    // parent, or a parent that is no directory is refused.
    const std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path();
    if (error || folder.empty() || !std::filesystem::is_directory(folder, error))
        return false;
    return Launch(folder.string());
}

bool CDesktopLauncher::Launch(const std::string& argument)
{
    if (m_opener.empty())
        return false;
    std::vector<std::string> args = m_opener;
    args.push_back(argument);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp searches PATH for the opener's first word. argv points into args, which lives
    // until this call returns.
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The thread waits on the child so it is reaped when it exits. It holds only the pid, so it
    // may outlive this launcher.
    std::thread([child] {
        int status = 0;
        ::waitpid(child, &status, 0);
    }).detach();
    return true;
}

} // namespace lw
