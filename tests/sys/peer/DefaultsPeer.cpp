// Another process changing a shared-defaults suite, as the app and a unit do
// from their own processes. It waits until its standard input reaches its
// end before writing, so that a test can start several at one moment by
// closing one pipe.
//
//   defaults_peer <folder> <suite> set <key> <integer>
//   defaults_peer <folder> <suite> set-many <prefix> <count>
//     (keys <prefix>0 ... <prefix><count-1>, each holding its number)
//
// Exits 0 when every write succeeded, 1 when one failed, 2 on bad arguments.

#include "sys/defaults/CUserDefaults.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    const std::string command = argv[3];
    char ignored[256];
    while (read(0, ignored, sizeof ignored) > 0) {
    }
    lw::CUserDefaults defaults(argv[2], argv[1]);
    bool ok = true;
    if (command == "set") {
        ok = defaults.SetObject(argv[4], lw::CPlist(static_cast<int64_t>(std::atoll(argv[5]))));
    } else if (command == "set-many") {
        const int count = std::atoi(argv[5]);
        for (int i = 0; i < count; ++i)
            ok = defaults.SetObject(argv[4] + std::to_string(i), lw::CPlist(static_cast<int64_t>(i))) && ok;
    } else {
        return 2;
    }
    if (!ok)
        std::fprintf(stderr, "defaults_peer: %s\n", defaults.LastError().c_str());
    return ok ? 0 : 1;
}
