// larkwell-viewer end to end: the fixture written to a folder, rendered to a
// PNG (the same pixels as in-process), converted to a mosaic and rendered
// again, and a replay of synthetic touches printing the handler's calls.

#include <gtest/gtest.h>

#include "ViewFixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace lw;
using namespace lw::testview;
namespace fs = std::filesystem;

namespace {

std::string RunViewer(const std::string& args, int& status, const std::string& environment = "")
{
    const std::string cmd = environment + LARKWELL_VIEWER_EXE + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    status = p ? pclose(p) : -1;
    return out;
}

fs::path WriteFixture()
{
    const fs::path dir = fs::temp_directory_path() / ("lw-viewer-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (auto& [name, res] : FixtureResources()) {
        std::ofstream f(dir / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(res.bytes.data()), static_cast<std::streamsize>(res.bytes.size()));
    }
    return dir;
}

} // namespace

TEST(Viewer, RendersListAndMosaicAndReplaysTouches)
{
    const fs::path dir = WriteFixture();
    int status = 0;
    const std::string out = RunViewer("--list " + dir.string() + " --scale 2 --out " + (dir / "list.png").string() +
                                    " --write-mosaic " + (dir / "mosaic.png").string() +
                                    " --touch 30,30,began,0 --touch 80,30,moved,0.1 --touch 80,30,ended,0.2"
                                    " --touch 75,22,began,0.3 --touch 75,22,ended,0.4 --touch 5,5,began,0.5",
                                status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("touch 0.000 bega 'Screen|Dial' at"), std::string::npos) << out;
    EXPECT_NE(out.find("touch 0.100 move 'Screen|Dial'"), std::string::npos) << out;
    EXPECT_NE(out.find("touch 0.200 end 'Screen|Dial'"), std::string::npos) << out;
    EXPECT_NE(out.find("touch 0.300 bega 'Screen|Panel|Play'"), std::string::npos) << out;
    EXPECT_NE(out.find("touch 0.500 bega no view at 5.0,5.0"), std::string::npos) << out; // the root is Thru

    auto rendered = ui::UIImage::FromPNGFile((dir / "list.png").string(), 2);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(CompareWithReference(*rendered, "layers_fixture.png"), "");

    const std::string out2 = RunViewer("--mosaic " + (dir / "mosaic.png").string() + " --scale 2 --out " +
                                     (dir / "mosaic-render.png").string(),
                                 status);
    EXPECT_EQ(status, 0) << out2;
    auto fromMosaic = ui::UIImage::FromPNGFile((dir / "mosaic-render.png").string(), 2);
    ASSERT_TRUE(fromMosaic);
    EXPECT_EQ(fromMosaic->RGBA(), rendered->RGBA());

    // Broken input: a clear message and a non-zero exit, never a crash.
    RunViewer("--mosaic " + (dir / "bg.png").string(), status);
    EXPECT_NE(status, 0);
    RunViewer("--list /nonexistent", status);
    EXPECT_NE(status, 0);
    RunViewer("--list " + dir.string() + " --touch 1,2,sideways,0", status);
    EXPECT_NE(status, 0);
    const std::string missing = RunViewer("--mosaic " + (dir / "missing.png").string(), status);
    EXPECT_NE(status, 0);
    EXPECT_NE(missing.find("no file"), std::string::npos) << missing;
    RunViewer("--list " + dir.string() + " --window soon", status);
    EXPECT_NE(status, 0);
    // No display to open a window on: said, and not a success.
    const std::string noWindow = RunViewer("--list " + dir.string() + " --window 0.1", status, "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ");
    EXPECT_NE(status, 0) << noWindow;
    fs::remove_all(dir);
}

TEST(Viewer, PrintsEveryControlsValueAfterEachReplayedTouch)
{
    const fs::path dir = fs::temp_directory_path() / ("lw-viewer-controls-" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        std::ofstream f(dir / "Layers.txt");
        f << "Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @1)\n"
             "0 0 300 200 1 1 0 norm - Screen\n"
             "0 0 100 100 1 1 0 norm - Screen|Dial@Class:CRotaryDial,Clicks:4\n"
             "150 20 190 60 1 1 0 norm - Screen|Play@Class:CButton\n";
    }
    int status = 0;
    // A quarter turn at three quarters of the radius, then a press of Play.
    const std::string out = RunViewer("--list " + dir.string() +
                                          " --touch 87.5,50,began,0 --touch 50,87.5,moved,0.1 --touch 50,87.5,ended,0.2"
                                          " --touch 170,40,began,0.3 --touch 170,40,ended,0.4",
                                      status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("values after 0.000: 'Screen|Dial'=0.000 'Screen|Play'=0.000"), std::string::npos) << out;
    EXPECT_NE(out.find("values after 0.100: 'Screen|Dial'=0.250 'Screen|Play'=0.000"), std::string::npos) << out;
    EXPECT_NE(out.find("values after 0.300: 'Screen|Dial'=0.250 'Screen|Play'=1.000"), std::string::npos) << out;
    EXPECT_NE(out.find("values after 0.400: 'Screen|Dial'=0.250 'Screen|Play'=0.000"), std::string::npos) << out;
    fs::remove_all(dir);
}
