#pragma once
// A screen for tests: records what the controller asks of it (texts, alerts,
// menus, shared files, name fields) and hands out pasteboard data; and a
// helper that pumps the main queue until something has happened.

#include "plugin/CScreenHooks.h"
#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace lwtest {

struct RecordingScreen : lw::CScreenHooks {
    std::vector<std::string> texts, alerts, urls;
    std::vector<lw::CMenuAction> lastActions;
    std::vector<lw::CMenu> menus;
    std::string shared, sharedType;
    std::function<void(const std::string&)> nameDone;
    std::string nameField, nameText;
    std::map<std::string, std::vector<uint8_t>> pasteboard;

    void DisplayText(const std::string& first, const std::string& second, int level, double seconds) override
    {
        texts.push_back(first + " / " + second + " @" + std::to_string(level));
    }
    void Alert(const std::string& title, const std::string& message, const std::vector<lw::CMenuAction>& actions) override
    {
        alerts.push_back(title + "|" + message + "|" + (actions.empty() ? "" : actions.front().title));
        lastActions = actions;
    }
    void ShowMenu(const lw::CMenu& menu) override { menus.push_back(menu); }
    void OpenURL(const std::string& url, const std::string& title) override { urls.push_back(url + " | " + title); }
    void ShareFile(const std::string& path, const std::string& type, const std::string&) override
    {
        shared = path;
        sharedType = type;
    }
    void EditName(const std::string& field, const std::string& text, std::function<void(const std::string&)> done) override
    {
        nameField = field;
        nameText = text;
        nameDone = std::move(done);
    }
    std::optional<std::vector<uint8_t>> PasteboardData(const std::string& type) override
    {
        const auto it = pasteboard.find(type);
        return it == pasteboard.end() ? std::nullopt : std::optional<std::vector<uint8_t>>(it->second);
    }
    bool Showed(const std::string& text) const
    {
        for (const std::string& t : texts)
            if (t == text)
                return true;
        return false;
    }
};

// Runs the main queue until done(), or until seconds pass: an outer limit
// for a test that hangs, generous enough for a loaded machine.
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 60.0)
{
    const double end = lw::CHostClock::Seconds() + seconds;
    while (!done()) {
        if (lw::CHostClock::Seconds() > end)
            return false;
        lw::CMainQueue::Get().Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace lwtest
