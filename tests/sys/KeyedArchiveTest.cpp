#include "sys/archive/KeyedArchive.h"
#include "sys/archive/PlistXml.h"
#include "sys/foundation/CPlist.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <utility>
#include <unistd.h>
#include <vector>

using namespace lw;
namespace fs = std::filesystem;

namespace {

using Bytes = CPlist::Bytes;

// A preset as the library stores it: sections of settings, a list, a sample
// carried along as data, a date, and the same keys at several depths.
CPlist PresetLike()
{
    CPlist delay;
    delay.Set("Delay_Mix", CPlist(0.35f));
    delay.Set("Delay_Time", CPlist(1.0 / 3.0));
    delay.Set("Delay_On", CPlist(true));
    delay.Set("Delay_Sync", CPlist(false));
    CPlist voice;
    voice.Set("Mode", CPlist(int32_t{-1801812339}));
    voice.Set("Midi Source ID", CPlist(uint32_t{4000000000u}));
    voice.Set("Frames", CPlist(int64_t{-5000000000}));
    voice.Set("Name", CPlist("Vox ünïcode \xF0\x9F\x8E\xB5"));
    voice.Set("Empty", CPlist(""));
    CPlist::Array registers;
    registers.push_back(CPlist(int32_t{0}));
    registers.push_back(CPlist(int32_t{7}));
    registers.push_back(CPlist("Name")); // the same text as a key elsewhere
    registers.push_back(delay);
    registers.push_back(CPlist::MakeArray());
    CPlist root;
    root.Set("Version", CPlist("5.0"));
    root.Set("Name", CPlist("MY VOICE"));
    root.Set("Delay", delay);
    root.Set("Voice", voice);
    root.Set("Registers", CPlist(registers));
    root.Set("Sample", CPlist(Bytes{0, 1, 2, 255, 0}));
    root.Set("No Sample", CPlist(Bytes{}));
    root.Set("Date", CPlist(CPlist::Date{86400.25}));
    root.Set("Nothing", CPlist());
    return root;
}

// What a tree reads back as: integers widen to Int64, reals to Double.
CPlist Collapsed(const CPlist& v)
{
    switch (v.GetKind()) {
    case CPlist::Kind::Dictionary: {
        CPlist d;
        for (const auto& [key, item] : *v.AsDictionary())
            d.Set(key, Collapsed(item));
        return d;
    }
    case CPlist::Kind::Array: {
        CPlist::Array a;
        for (const CPlist& item : *v.AsArray())
            a.push_back(Collapsed(item));
        return CPlist(a);
    }
    case CPlist::Kind::Int32:
    case CPlist::Kind::UInt32: return CPlist(v.IntegerValue());
    case CPlist::Kind::Float: return CPlist(v.DoubleValue());
    default: return v;
    }
}

// Archives assembled object by object with libplist, to say exactly what a
// foreign or damaged file holds. Object 0 is always "$null".
plist_t Uid(uint64_t v) { return plist_new_uid(v); }
plist_t Str(const char* s) { return plist_new_string(s); }
plist_t Uids(std::initializer_list<uint64_t> list)
{
    plist_t a = plist_new_array();
    for (uint64_t v : list)
        plist_array_append_item(a, Uid(v));
    return a;
}
plist_t Obj(std::initializer_list<std::pair<const char*, plist_t>> entries)
{
    plist_t d = plist_new_dict();
    for (const auto& [key, value] : entries)
        plist_dict_set_item(d, key, value);
    return d;
}
plist_t ClassEntry(const char* name)
{
    return Obj({{"$classname", Str(name)}, {"$classes", [&] {
                     plist_t a = plist_new_array();
                     plist_array_append_item(a, Str(name));
                     plist_array_append_item(a, Str("NSObject"));
                     return a;
                 }()}});
}

struct Frame {
    const char* archiver = "NSKeyedArchiver";
    uint64_t version = 100000;
    plist_t top = nullptr; // {"root": 1} unless given
    bool nullFirst = true;
};

Bytes ToBin(plist_t root)
{
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    Bytes out(reinterpret_cast<uint8_t*>(bin), reinterpret_cast<uint8_t*>(bin) + length);
    plist_to_bin_free(bin);
    plist_free(root);
    return out;
}

Bytes Archive(std::vector<plist_t> objects, Frame frame = {})
{
    plist_t list = plist_new_array();
    plist_array_append_item(list, Str(frame.nullFirst ? "$null" : "$nil"));
    for (plist_t o : objects)
        plist_array_append_item(list, o);
    return ToBin(Obj({{"$archiver", Str(frame.archiver)},
                      {"$version", plist_new_uint(frame.version)},
                      {"$top", frame.top ? frame.top : Obj({{"root", Uid(1)}})},
                      {"$objects", list}}));
}

// {key: object 3} with the class entry at 4: the usual head of a case.
std::vector<plist_t> OneEntry(plist_t value, std::vector<plist_t> more = {})
{
    std::vector<plist_t> objects = {Obj({{"NS.keys", Uids({2})}, {"NS.objects", Uids({3})}, {"$class", Uid(4)}}), Str("key"),
                                    value, ClassEntry("NSDictionary")};
    objects.insert(objects.end(), more.begin(), more.end());
    return objects;
}

// {key: a chain of n arrays, each holding the next `fanout` times, ending
// in a string}: objects 4 ... 3 + n are the arrays.
Bytes Chain(uint64_t n, int fanout)
{
    const uint64_t leaf = 4 + n, arrayClass = 5 + n;
    std::vector<plist_t> objects = {Obj({{"NS.keys", Uids({2})}, {"NS.objects", Uids({4})}, {"$class", Uid(3)}}), Str("key"),
                                    ClassEntry("NSDictionary")};
    for (uint64_t i = 0; i < n; ++i) {
        plist_t refs = plist_new_array();
        for (int k = 0; k < fanout; ++k)
            plist_array_append_item(refs, Uid(std::min(4 + i + 1, leaf)));
        objects.push_back(Obj({{"NS.objects", refs}, {"$class", Uid(arrayClass)}}));
    }
    objects.push_back(Str("leaf"));
    objects.push_back(ClassEntry("NSArray"));
    return Archive(objects);
}

// A binary property list written byte by byte (one-byte offsets and
// references), for damage libplist would never write.
Bytes RawPlist(const std::vector<Bytes>& objects)
{
    Bytes out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint8_t> offsets;
    for (const Bytes& o : objects) {
        offsets.push_back(static_cast<uint8_t>(out.size()));
        out.insert(out.end(), o.begin(), o.end());
    }
    const auto table = static_cast<uint8_t>(out.size());
    out.insert(out.end(), offsets.begin(), offsets.end());
    Bytes trailer(32, 0);
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = static_cast<uint8_t>(objects.size());
    trailer[31] = table;
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

} // namespace

TEST(KeyedArchive, PresetRoundTripKeepsTheTreeWithCollapsedNumberKinds)
{
    const CPlist preset = PresetLike();
    const auto bytes = DataFromDictionary(preset);
    ASSERT_TRUE(bytes);
    std::string error;
    const auto back = DictionaryFromData(*bytes, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, Collapsed(preset));
    EXPECT_EQ(static_cast<float>(back->Find("Delay")->Find("Delay_Mix")->DoubleValue()), 0.35f);
    EXPECT_EQ(back->Find("Voice")->Find("Mode")->Int32Value(), -1801812339);
    EXPECT_EQ(back->Find("Voice")->Find("Midi Source ID")->UInt32Value(), 4000000000u);
    EXPECT_EQ(back->Find("Delay")->Find("Delay_On")->GetKind(), CPlist::Kind::Bool);

    // What was read writes the same bytes again.
    EXPECT_EQ(DataFromDictionary(*back), bytes);

    // A whole library, whose presets share every key and many values, is
    // read whole: sharing that repeats no container is no expansion.
    CPlist library;
    for (int i = 0; i < 500; ++i)
        library.Set("Preset " + std::to_string(i), preset);
    const auto all = DataFromDictionary(library);
    ASSERT_TRUE(all);
    const auto allBack = DictionaryFromData(*all, error);
    ASSERT_TRUE(allBack) << error;
    EXPECT_EQ(*allBack, Collapsed(library));

    // Only dictionaries, and only as deep as a reader accepts.
    EXPECT_FALSE(DataFromDictionary(CPlist::MakeArray()));
    EXPECT_FALSE(DataFromDictionary(CPlist("text")));
    CPlist deep;
    for (int i = 0; i < kMaxPlistDepth + 1; ++i) {
        CPlist outer;
        outer.Set("d", deep);
        deep = outer;
    }
    EXPECT_FALSE(DataFromDictionary(deep));
}

TEST(KeyedArchive, WrittenFileIsAKeyedArchiveForAnyBinaryPlistReader)
{
    const fs::path dir = fs::temp_directory_path() / ("lw-keyed-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "MY VOICE.lwp").string();
    CPlist preset;
    preset.Set("Name", CPlist("MY VOICE"));
    preset.Set("Gain", CPlist(0.5f));
    std::string error;
    ASSERT_TRUE(WriteDictionaryArchiveFile(path, preset, error)) << error;

    // Read with libplist, which knows nothing of archives.
    std::ifstream f(path, std::ios::binary);
    const std::string bin((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bin.compare(0, 8, "bplist00"), 0);
    plist_t root = nullptr;
    plist_from_bin(bin.data(), static_cast<uint32_t>(bin.size()), &root);
    ASSERT_NE(root, nullptr);
    auto text = [](plist_t n) {
        char* s = nullptr;
        plist_get_string_val(n, &s);
        std::string v = s ? s : "";
        free(s);
        return v;
    };
    auto uid = [](plist_t n) {
        uint64_t v = ~uint64_t{0};
        if (plist_get_node_type(n) == PLIST_UID)
            plist_get_uid_val(n, &v);
        return v;
    };
    EXPECT_EQ(text(plist_dict_get_item(root, "$archiver")), "NSKeyedArchiver");
    uint64_t version = 0;
    plist_get_uint_val(plist_dict_get_item(root, "$version"), &version);
    EXPECT_EQ(version, 100000u);
    const plist_t objects = plist_dict_get_item(root, "$objects");
    ASSERT_EQ(plist_get_node_type(objects), PLIST_ARRAY);
    const uint32_t count = plist_array_get_size(objects);
    EXPECT_EQ(text(plist_array_get_item(objects, 0)), "$null");
    const uint64_t top = uid(plist_dict_get_item(plist_dict_get_item(root, "$top"), "root"));
    ASSERT_LT(top, count);
    const plist_t dict = plist_array_get_item(objects, static_cast<uint32_t>(top));
    const plist_t keys = plist_dict_get_item(dict, "NS.keys");
    const plist_t values = plist_dict_get_item(dict, "NS.objects");
    ASSERT_EQ(plist_array_get_size(keys), 2u);
    ASSERT_EQ(plist_array_get_size(values), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_LT(uid(plist_array_get_item(keys, i)), count);
        EXPECT_LT(uid(plist_array_get_item(values, i)), count);
    }
    EXPECT_EQ(text(plist_array_get_item(objects, static_cast<uint32_t>(uid(plist_array_get_item(keys, 1))))), "Name");
    EXPECT_EQ(text(plist_array_get_item(objects, static_cast<uint32_t>(uid(plist_array_get_item(values, 1))))), "MY VOICE");
    const plist_t cls = plist_array_get_item(objects, static_cast<uint32_t>(uid(plist_dict_get_item(dict, "$class"))));
    EXPECT_EQ(text(plist_dict_get_item(cls, "$classname")), "NSMutableDictionary");
    const plist_t chain = plist_dict_get_item(cls, "$classes");
    ASSERT_EQ(plist_array_get_size(chain), 3u);
    EXPECT_EQ(text(plist_array_get_item(chain, 1)), "NSDictionary");
    EXPECT_EQ(text(plist_array_get_item(chain, 2)), "NSObject");
    plist_free(root);

    const auto back = ReadDictionaryArchiveFile(path, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, Collapsed(preset));

    // A write that fails leaves the old file and no temporary behind.
    EXPECT_FALSE(WriteDictionaryArchiveFile(path, CPlist("not a dictionary"), error));
    EXPECT_FALSE(WriteDictionaryArchiveFile((dir / "missing" / "x.lwp").string(), preset, error));
    EXPECT_EQ(ReadDictionaryArchiveFile(path, error), back);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_FALSE(ReadDictionaryArchiveFile((dir / "none.lwp").string(), error));
    fs::remove_all(dir);
}

TEST(KeyedArchive, ReadsThePlatformsOtherSpellings)
{
    // Immutable classes, wrapped strings and data, a UTF-16 string, an
    // integer time and an image carrying PNG bytes.
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0};
    const Bytes bytes = Archive({
        Obj({{"NS.keys", Uids({2, 3, 4, 5, 6})}, {"NS.objects", Uids({7, 8, 9, 10, 11})}, {"$class", Uid(12)}}),
        Str("s"), Str("d"), Str("u"), Str("t"), Str("i"),
        Obj({{"NS.string", Str("wrapped")}, {"$class", Uid(13)}}),
        Obj({{"NS.data", plist_new_data("ab", 2)}, {"$class", Uid(14)}}),
        Str("\xC3\xA9t\xC3\xA9"),
        Obj({{"NS.time", plist_new_uint(60)}, {"$class", Uid(15)}}),
        Obj({{"UIScale", plist_new_real(2.0)}, {"UIImageData", plist_new_data(reinterpret_cast<const char*>(png.data()), png.size())}, {"$class", Uid(16)}}),
        ClassEntry("NSDictionary"), ClassEntry("NSMutableString"), ClassEntry("NSMutableData"), ClassEntry("NSDate"), ClassEntry("UIImage"),
    });
    std::string error;
    const auto d = DictionaryFromData(bytes, error);
    ASSERT_TRUE(d) << error;
    // The deepest nesting a reader accepts, as a chain of arrays.
    EXPECT_TRUE(DictionaryFromData(Chain(kMaxPlistDepth - 1, 1), error)) << error;
    EXPECT_EQ(*d->Find("s"), CPlist("wrapped"));
    EXPECT_EQ(*d->Find("d"), CPlist(Bytes{'a', 'b'}));
    EXPECT_EQ(*d->Find("u"), CPlist("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(*d->Find("t"), CPlist(CPlist::Date{60.0}));
    EXPECT_EQ(*d->Find("i"), CPlist(png));
}

TEST(KeyedArchive, RefusesDamagedAndHostileArchivesWithAReason)
{
    Bytes good = *DataFromDictionary(PresetLike());
    const Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::string xml;
    std::string ignored;
    PlistToXml(PresetLike(), xml, ignored);

    static constexpr std::string_view kNoDates[] = {"NSDictionary", "NSString"};

    const struct {
        const char* what;
        Bytes data;
        const char* reason;
        std::span<const std::string_view> classes = kArchiveClasses;
    } cases[] = {
        {"empty", {}, "not a binary property list"},
        {"XML text", Bytes(xml.begin(), xml.end()), "not a binary property list"},
        {"truncated", truncated, "truncated"},
        {"no trailer", Bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0x08}, "truncated"},
        {"count past the file", RawPlist({{0xAF, 0x13, 0, 0, 0, 1, 0, 0, 0, 0}}), "more entries than the file holds"},
        {"unknown marker", RawPlist({{0x7F}}), "unknown type marker"},
        {"plain dictionary", ToBin(Obj({{"a", Str("b")}})), "$archiver"},
        {"other archiver", Archive(OneEntry(Str("v")), {.archiver = "NSArchiver"}), "$archiver"},
        {"other version", Archive(OneEntry(Str("v")), {.version = 99999}), "version"},
        {"top without root", Archive(OneEntry(Str("v")), {.top = Obj({{"rest", Uid(1)}})}), "no root"},
        {"root not a reference", Archive(OneEntry(Str("v")), {.top = Obj({{"root", plist_new_uint(1)}})}), "not a reference"},
        {"no $null first", Archive(OneEntry(Str("v")), {.nullFirst = false}), "$null"},
        {"root out of range", Archive(OneEntry(Str("v")), {.top = Obj({{"root", Uid(99)}})}), "outside $objects"},
        {"value out of range", Archive({Obj({{"NS.keys", Uids({2})}, {"NS.objects", Uids({99})}, {"$class", Uid(3)}}), Str("k"), ClassEntry("NSDictionary")}), "outside $objects"},
        {"value is $null", Archive({Obj({{"NS.keys", Uids({2})}, {"NS.objects", Uids({0})}, {"$class", Uid(3)}}), Str("k"), ClassEntry("NSDictionary")}), "$null"},
        {"contains itself", Archive({Obj({{"NS.keys", Uids({2})}, {"NS.objects", Uids({1})}, {"$class", Uid(3)}}), Str("k"), ClassEntry("NSDictionary")}), "contains itself"},
        {"contains itself through an array",
         Archive(OneEntry(Obj({{"NS.objects", Uids({5})}, {"$class", Uid(6)}}),
                          {Obj({{"NS.objects", Uids({3})}, {"$class", Uid(6)}}), ClassEntry("NSArray")})),
         "contains itself"},
        {"nested too deep", Chain(kMaxPlistDepth + 5, 1), "nested deeper"},
        // Each array holds the next twice: 2^48 leaves if expanded.
        {"shared objects expanding", Chain(48, 2), "expand"},
        {"keys and objects differ",
         Archive({Obj({{"NS.keys", Uids({2, 2})}, {"NS.objects", Uids({2})}, {"$class", Uid(3)}}), Str("k"), ClassEntry("NSDictionary")}),
         "differ in length"},
        {"key not a string",
         Archive({Obj({{"NS.keys", Uids({2})}, {"NS.objects", Uids({2})}, {"$class", Uid(3)}}), plist_new_uint(5), ClassEntry("NSDictionary")}),
         "key is not a string"},
        {"keys not references",
         Archive({Obj({{"NS.keys", plist_new_uint(2)}, {"NS.objects", Uids({2})}, {"$class", Uid(3)}}), Str("k"), ClassEntry("NSDictionary")}),
         "NS.keys is not an array"},
        {"$class a string", Archive({Obj({{"NS.keys", Uids({})}, {"NS.objects", Uids({})}, {"$class", Uid(2)}}), Str("NSDictionary")}), "class entry"},
        {"$class without name", Archive({Obj({{"NS.keys", Uids({})}, {"NS.objects", Uids({})}, {"$class", Uid(2)}}), Obj({{"$classes", Uids({})}})}), "class entry"},
        {"no $class", Archive({Obj({{"NS.keys", Uids({})}, {"NS.objects", Uids({})}})}), "no $class"},
        {"unknown class", Archive(OneEntry(Obj({{"NS.relative", Str("x")}, {"$class", Uid(5)}}), {ClassEntry("NSURL")})), "NSURL cannot be read"},
        {"class not allowed", Archive(OneEntry(Obj({{"NS.time", plist_new_real(1)}, {"$class", Uid(5)}}), {ClassEntry("NSDate")})), "NSDate are not allowed", kNoDates},
        {"image without picture", Archive(OneEntry(Obj({{"UIScale", plist_new_real(1)}, {"$class", Uid(5)}}), {ClassEntry("UIImage")})), "no PNG or JPEG"},
        {"root not a dictionary", Archive({Obj({{"NS.objects", Uids({})}, {"$class", Uid(2)}}), ClassEntry("NSArray")}), "no dictionary at its root"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DictionaryFromData(c.data, error, c.classes)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
}

TEST(KeyedArchive, AbsentValuesTravelAsZero)
{
    EXPECT_EQ(ZeroToNSZero(nullptr), CPlist(int32_t{0}));
    const CPlist name("MY VOICE");
    EXPECT_EQ(ZeroToNSZero(&name), name);

    const struct {
        CPlist value;
        bool absent;
    } cases[] = {
        {CPlist(int32_t{0}), true}, {CPlist(int64_t{0}), true}, {CPlist(0.0), true}, {CPlist(0.75f), true},
        {CPlist(false), true},      {CPlist(int32_t{1}), false}, {CPlist(-0.0), true}, {CPlist(true), false},
        {CPlist("0"), false},       {CPlist(""), false},         {CPlist(Bytes{}), false}, {CPlist(), false},
    };
    EXPECT_EQ(NSZeroToZero(nullptr), nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(NSZeroToZero(&c.value) == nullptr, c.absent) << c.value.DoubleValue();

    // Through an archive: absent is written as 0 and comes back absent.
    CPlist d;
    d.Set("Text", ZeroToNSZero(nullptr));
    std::string error;
    const auto back = DictionaryFromData(*DataFromDictionary(d), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(NSZeroToZero(back->Find("Text")), nullptr);
}
