// A suite file that cannot be read, or must not be replaced, loses nothing:
// damaged files are kept with a copy beside them and the suite refuses every
// change until they are dealt with; read-only files and links are left as
// they are; the lock is never taken through a planted link; the same suite in
// XML form reads; and the writer refuses what the reader would refuse.

#include "sys/defaults/CUserDefaults.h"
#include "sys/defaults/SuiteFile.h"
#include "sys/archive/PlistXml.h"
#include "sys/foundation/CMainQueue.h"

#include "support/ChildTest.h"
#include "support/RecordingScreen.h"
#include "sys/SuiteFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lw;
using namespace lwtest;
namespace fs = std::filesystem;

namespace {

// Gives each test its own empty folder, named from the process id and the test name so that
// parallel runs do not collide. It also attaches the main queue to the test's thread before any
// CUserDefaults is made.
class SuiteFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = (fs::temp_directory_path() / ("larkwell-suite-" + std::to_string(getpid()) + "-" + info->name())).string();
        fs::remove_all(folder);
        fs::create_directories(folder);
        CMainQueue::Get().AttachToCurrentThread();
        // Pump is called here and again in TearDown, before the folder is removed.
        CMainQueue::Get().Pump();
    }
    void TearDown() override
    {
        CMainQueue::Get().Pump();
        fs::remove_all(folder);
    }

    std::string Path(const std::string& name) const { return folder + "/" + name; }

    // The copies kept beside the suite's file.
    std::vector<std::string> Copies(const std::string& suite) const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(suite + ".damaged-"))
                found.push_back(entry.path().string());
        return found;
    }

    std::string folder;
};

// A user's library: three presets and the version that wrote them.
CPlist Library()
{
    CPlist presets{CPlist::Dictionary{}};
    for (int i = 1; i <= 3; ++i) {
        CPlist preset;
        preset.Set("Name", CPlist("MINE " + std::to_string(i)));
        preset.Set("Delay_Mix", CPlist(0.25 * i));
        CPlist record;
        record.Set("Preset", preset);
        // The key is a 31-character prefix plus the index digit, so each key is 32 characters
        // long.
        presets.Set("0123456789ABCDEF0123456789ABCDE" + std::to_string(i), record);
    }
    CPlist suite;
    suite.Set("Presets", presets);
    suite.Set("Version", CPlist("5.0"));
    return suite;
}

// lstat is used, not stat, so a symbolic link reports its own mode rather than its target's. The
// link cases compare this mode before and after.
mode_t Mode(const std::string& path)
{
    // info is zero-initialised, so a failed lstat returns mode 0 after the expectation records the
    // failure.
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(SuiteFile, AFileThatCannotBeReadIsKeptAsideAndNeverReplaced)
{
    const std::vector<uint8_t> sound = Binary(Library());
    std::string xml, error;
    ASSERT_TRUE(PlistToXml(Library(), xml, error)) << error;
    CPlist oversized = Library();
    // The Recording adds 1024 bytes more than kMaxSuiteFileBytes, so the file is over the size cap
    // but is still a valid property list. This is the one case whose copy reads back.
    oversized.Set("Recording", CPlist(CPlist::Bytes(kMaxSuiteFileBytes + 1024, 0x55)));
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool readsWithoutTheCap; // the copy gives the presets back to the binary reader
    } cases[] = {
        {"cut short", std::vector<uint8_t>(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(sound.size() / 2)), false},
        {"trailer gone", std::vector<uint8_t>(sound.begin(), sound.end() - 32), false},
        {"no property list", {'h', 'e', 'l', 'l', 'o', '\n'}, false},
        {"XML cut short", std::vector<uint8_t>(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(xml.size() / 2)), false},
        {"array at the root", Binary(CPlist::MakeArray()), false},
        {"nested too deep", NestedArrays(300000, false), false},
        {"holding itself", NestedArrays(3, true), false},
        {"over 32 MB", Binary(oversized), true},
    };
    const std::string path = Path("damaged.plist");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.bytes);
        // Mode 0640 is set so the checks below can show the copy keeps the file's permission bits
        // and the file keeps its own.
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        {
            // The inner scope destroys d before again is made on the same file.
            CUserDefaults d("damaged", folder);
            EXPECT_EQ(d.DictionaryRepresentation().Count(), 0u);
            EXPECT_FALSE(d.Synchronize());
            const std::vector<std::string> copies = Copies("damaged");
            ASSERT_EQ(copies.size(), 1u) << "one copy, however often the file is read";
            EXPECT_EQ(ReadBytes(copies[0]), c.bytes);
            EXPECT_EQ(Mode(copies[0]) & 07777, 0640u);
            const std::string name = fs::path(copies[0]).filename().string();
            // The timestamp in the name varies, so only the length is compared, against a sample
            // of the same shape.
            EXPECT_EQ(name.size(), std::string("damaged.damaged-YYYYMMDD-HHMMSS.plist").size()) << name;
            if (c.readsWithoutTheCap) {
                const auto kept = PlistFromBinary(ReadBytes(copies[0]), error);
                ASSERT_TRUE(kept) << error;
                EXPECT_EQ(*kept->Find("Presets"), *Library().Find("Presets"));
            }

            // Every change is refused, and says where the copy is.
            EXPECT_FALSE(d.SetObject("Version", CPlist("5.1")));
            // MergeEntries is refused just like SetObject.
            EXPECT_FALSE(d.MergeEntries("Presets", CPlist(CPlist::Dictionary{}), *Library().Find("Presets")));
            EXPECT_TRUE(Contains(d.LastError(), name) && Contains(d.LastError(), "moved away")) << d.LastError();
            EXPECT_EQ(ReadBytes(path), c.bytes) << "the file was replaced";
            EXPECT_EQ(Mode(path) & 07777, 0640u);
        }
        // A second CUserDefaults on the same damaged file is also refused, and no second copy
        // appears.
        CUserDefaults again("damaged", folder);
        EXPECT_FALSE(again.SetObject("Version", CPlist("5.1")));
        EXPECT_EQ(Copies("damaged").size(), 1u);

        // Moved away, the suite starts afresh.
        fs::rename(path, Path("moved-away"));
        // With the damaged file renamed away, nothing is at path, so Synchronize succeeds and the
        // next change writes a new file.
        EXPECT_TRUE(again.Synchronize());
        EXPECT_TRUE(again.SetObject("Version", CPlist("5.1"))) << again.LastError();
        EXPECT_EQ(again.LastError(), "");
        // The new file and the copy are removed, so the next case starts with no copies.
        fs::remove(path);
        for (const std::string& copy : Copies("damaged"))
            fs::remove(copy);
    }
}

TEST_F(SuiteFile, TheSameSuiteSavedAsXmlIsReadAndKeepsEveryPreset)
{
    std::string xml, error;
    ASSERT_TRUE(PlistToXml(Library(), xml, error)) << error;
    WriteBytes(Path("xml.plist"), std::vector<uint8_t>(xml.begin(), xml.end()));
    CPlist presets;
    {
        CUserDefaults d("xml", folder);
        EXPECT_EQ(d.LastError(), "");
        ASSERT_TRUE(d.ObjectForKey("Presets"));
        presets = *d.ObjectForKey("Presets");
        EXPECT_EQ(presets.Count(), 3u);
        // This change makes the suite save the file that was read as XML.
        ASSERT_TRUE(d.SetObject("Version", CPlist("5.1"))) << d.LastError();
    }
    const std::vector<uint8_t> bytes = ReadBytes(Path("xml.plist"));
    // Only the first six bytes are compared, the length of the "bplist" prefix.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "bplist") << "written back in the binary form";
    CUserDefaults after("xml", folder);
    EXPECT_EQ(*after.ObjectForKey("Presets"), presets);
    EXPECT_EQ(*after.ObjectForKey("Version"), CPlist("5.1"));
    // A readable XML file is not treated as damaged, so no copy is made.
    EXPECT_TRUE(Copies("xml").empty());
}

namespace {

// Used as both user id and group id for the child, and as the owner given to the folder and the
// file.
constexpr uid_t kNobody = 65534;

// Changes a suite whose file its user may not read: nothing is read, and
// nothing written.
void ChangeTheUnreadableSuite(const std::string& folder)
{
    CUserDefaults d("unreadable", folder);
    EXPECT_EQ(d.DictionaryRepresentation().Count(), 0u);
    EXPECT_FALSE(d.SetObject("Version", CPlist("5.1")));
    // The error carries the system's permission message and says the file must be moved away.
    EXPECT_TRUE(Contains(d.LastError(), "Permission denied") && Contains(d.LastError(), "moved away")) << d.LastError();
}

} // namespace

// Run by the next test in a process of its own, as a user other than root
// (who may read any file).
TEST(SuiteFileChild, DISABLED_ChangeTheUnreadableSuite)
{
    // The parent test passes the folder in this environment variable.
    const char* folder = std::getenv("LW_UNREADABLE_SUITE");
    ASSERT_NE(folder, nullptr);
    if (::geteuid() == 0) {
        // Supplementary groups and the group id are dropped before the user id, because once root
        // is given up the process can no longer change its groups.
        ASSERT_EQ(::setgroups(0, nullptr), 0);
        ASSERT_EQ(::setgid(kNobody), 0);
        ASSERT_EQ(::setuid(kNobody), 0);
    }
    // This test does not use the fixture, so it attaches the main queue itself.
    CMainQueue::Get().AttachToCurrentThread();
    ChangeTheUnreadableSuite(folder);
}

TEST_F(SuiteFile, AFileWithoutPermissionsIsNeverReplaced)
{
    const std::string path = Path("unreadable.plist");
    const std::vector<uint8_t> sound = Binary(Library());
    WriteBytes(path, sound);
    // Mode 0 takes every permission away from the file.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Root may read a mode-0 file, so the unreadable case runs in a child process under the other
    // id. The folder and file are handed to that id first.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        // The child runs the disabled test by its full name, with the folder passed in the
        // environment variable.
        EXPECT_TRUE(RunTestInChild("SuiteFileChild.DISABLED_ChangeTheUnreadableSuite", "LW_UNREADABLE_SUITE", folder));
        // Root reads it, and still leaves a file with no write permission alone.
        CUserDefaults d("unreadable", folder);
        EXPECT_EQ(d.ObjectForKey("Presets")->Count(), 3u);
        EXPECT_FALSE(d.SetObject("Version", CPlist("5.1")));
    } else {
        ChangeTheUnreadableSuite(folder);
    }
    // No path changed the file's mode, even where a write was attempted.
    EXPECT_EQ(Mode(path) & 07777, 0u);
    // Read permission is restored only so the bytes can be compared.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(ReadBytes(path), sound);
}

TEST_F(SuiteFile, AReadOnlyFileOrALinkIsReadButLeftAsItIs)
{
    const std::vector<uint8_t> sound = Binary(Library());
    const std::string path = Path("kept.plist");
    const std::string elsewhere = Path("elsewhere/target.plist");
    const struct {
        const char* what;
        std::function<void()> make;
        size_t presets;
        const char* says;
    } cases[] = {
        {"read-only", [&] { WriteBytes(path, sound); ::chmod(path.c_str(), 0400); }, 3, "read-only"},
        {"a link to a file elsewhere", [&] { WriteBytes(elsewhere, sound); fs::create_symlink(elsewhere, path); }, 3,
            "symbolic link"},
        {"a link to nothing", [&] { fs::create_symlink(elsewhere, path); }, 0, "symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // elsewhere is made empty for each case, so the dangling link really points at nothing.
        fs::remove_all(Path("elsewhere"));
        fs::create_directories(Path("elsewhere"));
        c.make();
        // The mode is taken before CUserDefaults is used, so the check after it shows that neither
        // the file nor the link was touched.
        const mode_t mode = Mode(path);
        {
            CUserDefaults d("kept", folder);
            const auto presets = d.ObjectForKey("Presets");
            // For the dangling link there are no presets, which counts as zero.
            EXPECT_EQ(presets ? presets->Count() : 0u, c.presets);
            EXPECT_FALSE(d.SetObject("Version", CPlist("5.1")));
            EXPECT_TRUE(Contains(d.LastError(), c.says)) << d.LastError();
        }
        EXPECT_EQ(Mode(path), mode);
        if (S_ISLNK(mode)) {
            // The link still points at the same target.
            EXPECT_EQ(fs::read_symlink(path), elsewhere);
        }
        // With presets, the target's bytes are unchanged. Without them, the refused write did not
        // create the file the link points to.
        if (c.presets)
            EXPECT_EQ(ReadBytes(fs::canonical(path)), sound);
        else
            EXPECT_FALSE(fs::exists(elsewhere));
        // These files are readable, so none is treated as damaged and no copy is made.
        EXPECT_TRUE(Copies("kept").empty());
        // fs::remove removes the link itself, not its target.
        fs::remove(path);
    }
}

TEST_F(SuiteFile, APlantedLockLinkIsRefusedAndNothingAppearsWhereItPoints)
{
    const std::vector<uint8_t> sound = Binary(Library());
    WriteBytes(Path("locked.plist"), sound);
    fs::create_directories(Path("elsewhere"));
    // locked.lock is planted as a link to a file that does not exist.
    fs::create_symlink(Path("elsewhere/planted"), Path("locked.lock"));
    CUserDefaults d("locked", folder);
    EXPECT_EQ(d.ObjectForKey("Presets")->Count(), 3u) << "readers go on without the lock";
    EXPECT_FALSE(d.SetObject("Version", CPlist("5.1")));
    EXPECT_TRUE(Contains(d.LastError(), "lock") && Contains(d.LastError(), "symbolic link")) << d.LastError();
    // The refused lock did not create the file the link points to.
    EXPECT_FALSE(fs::exists(Path("elsewhere/planted")));
    EXPECT_TRUE(fs::is_symlink(Path("locked.lock")));
    EXPECT_EQ(ReadBytes(Path("locked.plist")), sound);
}

// Nothing is lost by filling an empty file (one cut short before its first
// byte): it is an empty suite, and the first change is reported once.
TEST_F(SuiteFile, AnEmptyFileIsAnEmptySuiteThatTheNextChangeFills)
{
    // The file exists but holds zero bytes.
    WriteBytes(Path("empty.plist"), {});
    int reports = 0;
    {
        CUserDefaults d("empty", folder);
        // The observer counts reports, and PumpUntil below pumps the queue until the count reaches
        // one.
        d.AddObserver("", [&](const std::string&) { ++reports; });
        EXPECT_EQ(d.DictionaryRepresentation().Count(), 0u);
        EXPECT_TRUE(d.Synchronize());
        EXPECT_EQ(d.LastError(), "");
        // Reading and synchronising alone must leave the empty file as it is.
        EXPECT_TRUE(ReadBytes(Path("empty.plist")).empty()) << "reading alone replaced the file";
        ASSERT_TRUE(d.SetObject("Fresh", CPlist("start"))) << d.LastError();
        EXPECT_TRUE(PumpUntil([&] { return reports == 1; }));
    }
    // A new instance, made after the first is destroyed, reads Fresh back from the file.
    CUserDefaults after("empty", folder);
    EXPECT_EQ(*after.ObjectForKey("Fresh"), CPlist("start"));
    EXPECT_TRUE(Copies("empty").empty());
}
