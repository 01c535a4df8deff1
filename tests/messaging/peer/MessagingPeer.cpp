// The other process of the messaging tests: a unit in another host, or any
// program of the app group, talking through the shared defaults. It uses the
// environment's XDG folders, so it meets the test in the same defaults and
// library folder.
//
//   messaging_peer send <IS|ES> <message> [times]
//       a messenger of its own sends the message (times, 0.3 s apart) and
//       prints "heard <message> (self)" for every one it hears itself
//   messaging_peer contact
//       a unit hosted by our app chooses "Contact us" in its menu
//   messaging_peer save-preset <name>
//       a unit saves its setting as a new library preset of that name
//   messaging_peer share-file <name> <text>
//       leaves "ShareFile <name>" holding the text in the shared temporary
//       folder and asks our app to share it
//
// Exits 0 when it did its part, 1 when it could not, 2 on bad arguments.

#include "messaging/CInterProcessMessenger.h"
#include "plugin/CGlobals.h"
#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "storage/CFiles.h"
#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace lw;

namespace {

void Run(double seconds)
{
    const double end = CHostClock::Seconds() + seconds;
    while (CHostClock::Seconds() < end) {
        CMainQueue::Get().Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A unit as our own app hosts it, its start-up done.
struct HostedUnit {
    std::shared_ptr<au::AUAudioUnit> unit = LoadLarkwellUnit("aufx");
    CUnitController* controller = nullptr;
    HostedUnit()
    {
        if (!unit)
            return;
        unit->requestViewController([this](au::AUViewController* v) { controller = dynamic_cast<CUnitController*>(v); });
        unit->setContextName(*CGlobals::Info("AU_APP").AsString() + "Hosted By Own App");
        Run(0.2);
    }
};

} // namespace

int main(int argc, char** argv)
{
    CMainQueue::Get().AttachToCurrentThread();
    if (argc < 2)
        return 2;
    const std::string command = argv[1];
    if (command == "send" && (argc == 4 || argc == 5)) {
        const std::string flag = argv[2];
        if (flag != "IS" && flag != "ES")
            return 2;
        CInterProcessMessenger messenger(CGlobals::UserDefaults(), [](const std::string& m, bool self) {
            if (self)
                std::printf("heard %s (self)\n", m.c_str());
        });
        const int times = argc == 5 ? std::atoi(argv[4]) : 1;
        for (int i = 0; i < times; ++i) {
            if (!messenger.Send(argv[3], flag == "IS"))
                return 1;
            Run(0.3);
        }
        Run(0.3);
        std::fflush(stdout);
        return 0;
    }
    if (command == "contact" && argc == 2) {
        HostedUnit h;
        if (!h.controller)
            return 1;
        h.controller->Act("Message:menuAction:Contact us");
        Run(0.3);
        return 0;
    }
    if (command == "save-preset" && argc == 3) {
        HostedUnit h;
        if (!h.controller)
            return 1;
        h.controller->Settings.Preset_Name = std::string(argv[2]);
        h.controller->PresetLibrary.cursetSaveAsNew(true);
        Run(0.3);
        return 0;
    }
    if (command == "share-file" && argc == 4) {
        const std::string text = argv[3];
        if (!CFiles::Write(CFiles::LibrarySharedTempPath(std::string("ShareFile ") + argv[2]),
                std::vector<uint8_t>(text.begin(), text.end()), true))
            return 1;
        CInterProcessMessenger messenger(CGlobals::UserDefaults(), nullptr);
        if (!messenger.Send(std::string("ShareFile ") + argv[2], false))
            return 1;
        Run(0.3);
        return 0;
    }
    return 2;
}
