// The renderer on a shared library it cannot save: the user's file is left
// exactly as it was, and one line on stderr says why (with the copy kept of
// a file that cannot be read); a listing of a library it cannot read fails
// rather than show an empty one.

#include "support/RenderFixture.h"
#include "sys/archive/PlistBinary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so the library can be compared byte for byte with what the
// test wrote.
std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A library holding one preset of the user's, "MINE", by an older version.
std::vector<uint8_t> UserLibrary()
{
    // Nests a Name under Preset under a 32-character key under Presets, adds a Version string and
    // serialises the tree as a binary property list; a failed conversion fails the test through
    // EXPECT_TRUE but still returns whatever bytes were made.
    lw::CPlist preset;
    preset.Set("Name", lw::CPlist("MINE"));
    lw::CPlist record;
    record.Set("Preset", preset);
    lw::CPlist presets;
    presets.Set("0123456789ABCDEF0123456789ABCDEF", record);
    lw::CPlist suite;
    suite.Set("Presets", presets);
    suite.Set("Version", lw::CPlist("V4.2"));
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(lw::PlistToBinary(suite, bytes, error)) << error;
    return bytes;
}

// Counts non-overlapping occurrences of part in text, not lines: the search resumes after each
// match, so "aa" in "aaa" counts once; the test uses it to require a message exactly once on
// stderr.
size_t Lines(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++count;
    return count;
}

} // namespace

class LibraryFile : public lwtest::RenderFixture {};

TEST_F(LibraryFile, ALibraryThatCannotBeSavedIsLeftAsItWasAndSaysSoOnce)
{
    // Both XDG folders point into the fixture's directory, so the runs below find the library this
    // test writes and no other.
    const lwtest::ScopedEnv config("XDG_CONFIG_HOME", Path("config")), data("XDG_DATA_HOME", Path("data"));
    const std::string folder = Path("config/larkwell");
    const std::string suite = folder + "/group.net.larkwell.plist";
    const std::vector<uint8_t> sound = UserLibrary();
    const std::string in = WriteMono("in.wav", std::vector<float>(4410, 0.1f), 44100);
    // Two ways a save can be blocked: a half-length file that cannot be parsed, whose listing
    // fails with exit 1 and which is kept as a "damaged-" copy, and an intact file made read-only,
    // which still lists MINE with exit 0 and leaves no copy.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        mode_t mode;
        int listExit;
        const char* says;
    } cases[] = {
        {"cut short", std::vector<uint8_t>(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(sound.size() / 2)), 0600, 1,
            "moved away"},
        {"read-only", sound, 0400, 0, "read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so a damaged copy left by the previous case is
        // not counted in this one.
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(suite, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        // The cut-short file stays writable at 0600, so only its content can stop the save.
        ASSERT_EQ(::chmod(suite.c_str(), c.mode), 0);

        std::string out, err;
        EXPECT_EQ(Run("--list-presets", out, err), c.listExit) << err;
        EXPECT_EQ(Lines(err, "larkwell-render: "), 1u) << err;
        EXPECT_EQ(Lines(err, c.says), 1u) << err;
        // The user's preset shows in the listing exactly when the listing succeeded, that is, when
        // the library could be read.
        EXPECT_EQ(out.find("MINE") != std::string::npos, c.listExit == 0) << out;

        // A render must still succeed with the blocked library, and say why once, as a warning.
        EXPECT_EQ(Run("-q " + in + " " + Path("out.wav"), out, err), 0) << err;
        EXPECT_EQ(Lines(err, "larkwell-render: warning: "), 1u) << err;
        EXPECT_EQ(Lines(err, c.says), 1u) << err;

        // After both runs the file's bytes and its permission bits (masked with 07777 to drop the
        // file-type bits) must be as written.
        EXPECT_EQ(Bytes(suite), c.bytes) << "the library file was replaced";
        struct stat info {};
        ASSERT_EQ(::stat(suite.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        size_t copies = 0;
        // Copies are found by name prefix; the unreadable file must have exactly one, holding the
        // original bytes, and the read-only file none.
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("group.net.larkwell.damaged-")) {
                ++copies;
                EXPECT_EQ(Bytes(entry.path().string()), c.bytes);
            }
        EXPECT_EQ(copies, c.listExit == 0 ? 0u : 1u);
    }
}
