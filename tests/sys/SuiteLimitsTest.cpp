// The writer of a suite and its reader share one set of limits: a change
// that would make the file hold more values, more bytes or deeper nesting
// than any reader takes is refused, with the file left as it was, while a
// suite right at the limits writes and reads back.

#include "sys/defaults/CUserDefaults.h"
#include "sys/defaults/SuiteFile.h"
#include "sys/foundation/CMainQueue.h"

#include "sys/SuiteFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace lw;
using namespace lwtest;
namespace fs = std::filesystem;

namespace {

CPlist Numbers(uint64_t count)
{
    return CPlist(CPlist::Array(count, CPlist(int64_t{7})));
}

// Arrays inside one another, levels of them, the innermost empty.
CPlist Nested(int levels)
{
    CPlist value = CPlist::MakeArray();
    for (int i = 1; i < levels; ++i)
        value = CPlist(CPlist::Array{value});
    return value;
}

} // namespace

TEST(SuiteLimits, AChangeBeyondWhatTheReaderTakesIsRefusedAndTheFileKept)
{
    CMainQueue::Get().AttachToCurrentThread();
    const std::string folder = (fs::temp_directory_path() / ("larkwell-limits-" + std::to_string(getpid()))).string();
    fs::remove_all(folder);
    // Two keys, "A" and "B": with the root, their keys and their arrays the
    // suite holds five values besides the elements.
    const uint64_t half = kMaxBinaryPlistValues / 2;
    const uint64_t fits = kMaxBinaryPlistValues - 5 - half;
    const struct {
        const char* what;
        CPlist a, b, beyond;
        const char* says;
    } cases[] = {
        {"values", Numbers(half), Numbers(fits), Numbers(fits + 1), "1000000 values"},
        {"bytes", CPlist(CPlist::Bytes(kMaxSuiteFileBytes / 2, 1)), CPlist(CPlist::Bytes(kMaxSuiteFileBytes / 4, 2)),
            CPlist(CPlist::Bytes(kMaxSuiteFileBytes / 2, 2)), "32 MB"},
        // The root, then "B" 255 or 256 levels deep.
        {"depth", CPlist(int64_t{1}), Nested(kMaxBinaryPlistDepth - 1), Nested(kMaxBinaryPlistDepth), "deeper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string suite = std::string("limits-") + c.what;
        {
            CUserDefaults d(suite, folder);
            ASSERT_TRUE(d.SetObject("A", c.a)) << d.LastError();
            const std::vector<uint8_t> before = ReadBytes(d.Path());
            EXPECT_FALSE(d.SetObject("B", c.beyond));
            EXPECT_NE(d.LastError().find(c.says), std::string::npos) << d.LastError();
            EXPECT_EQ(ReadBytes(d.Path()), before);
            EXPECT_FALSE(d.ObjectForKey("B"));
            ASSERT_TRUE(d.SetObject("B", c.b)) << d.LastError();
        }
        {
            // What the writer took, the reader reads...
            CUserDefaults again(suite, folder);
            EXPECT_EQ(again.LastError(), "");
            EXPECT_EQ(again.DictionaryRepresentation().Count(), 2u);
        }

        // ... and what it refused, the reader refuses too.
        CPlist over;
        over.Set("A", c.a);
        over.Set("B", c.beyond);
        std::string error;
        std::vector<uint8_t> bytes;
        if (PlistToBinary(over, bytes, error)) {
            EXPECT_FALSE(SuiteFromBytes(bytes, error));
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
    CMainQueue::Get().Pump();
    fs::remove_all(folder);
}
