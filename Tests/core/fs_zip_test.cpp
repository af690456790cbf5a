// Packages: entry paths, entries found through F_Open before real files,
// iteration, sizes and times, the newest package winning, the end-record
// search, fatal and malformed packages, entries that cannot be read, and
// packages and WADs inside packages.
#include "core/fs_find.h"
#include "core/fs_vfile.h"
#include "core/fs_zip.h"
#include "core/m_path.h"
#include "core/qx_main.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_data.h"

#include "fixtures/console_capture.h"
#include "fixtures/wad_builder.h"
#include "fixtures/zip_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// A base directory in a fresh temporary folder with the default data path
// "Data/" under it, an empty package table and no game definitions file.
class ZipTest : public FileLayerTest {
protected:
    // The base class goes first, as the data paths are set up on its base directory. The start-up
    // output is swallowed so that it does not mix with what the tests compare.
    void SetUp() override
    {
        FileLayerTest::SetUp();
        // defsFileName is shared by the whole program, so it is saved here and put back last in
        // TearDown. Both copies take the size of savedDefsFile, so the global must hold at least
        // UTIL_MAX_PATH bytes.
        std::memcpy(savedDefsFile, defsFileName, sizeof(savedDefsFile));
        defsFileName[0] = 0;
        StdoutOf([] {
            R_InitDataPaths();
            Zip_Init();
        });
    }
    void TearDown() override
    {
        // The packages are closed first, while what the base class set up still stands.
        StdoutOf(Zip_Shutdown);
        FileLayerTest::TearDown();
        std::memcpy(defsFileName, savedDefsFile, sizeof(savedDefsFile));
    }

    // The name is relative to the temporary folder and may contain folders, which are made first.
    // That folder is also the base directory, so "Data/more.zip" written here is }Data/more.zip to
    // the engine.
    std::string Write(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        std::string path = temp.File(name);
        Util_MakePath(path.substr(0, path.rfind('/')).c_str());
        Wad_WriteBytes(path, bytes);
        return path;
    }

    std::string WriteText(const std::string &name, const std::string &text)
    {
        return Write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // W_AddFile with its printed output kept in output.
    int32_t Add(const std::string &path)
    {
        // Gives back W_AddFile's own result: 1 when loaded, 0 when refused or already loaded.
        // output is replaced on each call, so it must be checked before the next Add or Read.
        return Wad_AddQuietly(path, 0, &output);
    }

    // The contents F_Open gives, or "(null)"; the printed output in output.
    std::string Read(const std::string &path, const char *mode = "rb")
    {
        // Stands as the answer if the open fails. The return in the lambda leaves only the lambda,
        // so the output is still collected and this text is what comes back.
        std::string text = "(null)";
        output = StdoutOf([&] {
            VirtualFile *file = F_Open(path.c_str(), mode);
            if (!file)
                return;
            // The text is first made as long as the declared size and then cut to the bytes that
            // were read, so a short read shows up as a shorter text.
            text.assign(F_Size(file), '\0');
            text.resize(F_Read(text.data(), text.size(), file));
            F_Close(file);
        });
        return text;
    }

    // The entry paths in table order, without the base directory.
    std::vector<std::string> Entries()
    {
        std::vector<std::string> names;
        // The lambda captures nothing, as it must to become a plain function pointer; the list
        // travels through the untyped parameter instead.
        Zip_Iterate(
            [](const char *name, void *list) {
                ((std::vector<std::string> *)list)->push_back(Util_DisplayPath(name));
                // Zero keeps Zip_Iterate going; any other value would end the walk at this entry.
                return 0;
            },
            &names);
        return names;
    }

    std::string output;
    char savedDefsFile[UTIL_MAX_PATH];
};

// The piece is followed by a digit running from 0 to 6, so Repeated("abc", 3) is "abc0abc1abc2".
// Such text deflates well, and its length is easy to work out: 300 times "abc" gives 300 * 4 =
// 1200 bytes.
std::string Repeated(const std::string &piece, int times)
{
    std::string text;
    for (int i = 0; i < times; i++)
        text += piece + std::to_string(i % 7);
    return text;
}

// Changes a finished package in place. The layout tells where its records ended up, so a patch can
// hit one field of one header.
typedef std::function<void(std::vector<uint8_t> &, const PkgLayout &)> PkgPatch;

// A package damaged by patch and what is expected to be said about it.
struct PatchCase {
    // A label for the failure output, and in the test of fatal packages the name of the file as
    // well.
    const char *what;
    PkgPatch patch;
    // A regular expression where it goes to EXPECT_DEATH, plain text where it is searched for in
    // output.
    const char *message;
};

} // namespace

TEST_F(ZipTest, EntryPathsMapUnderTheEngineFolders)
{
    QX_SetDefsFile("Game/Game.qef");  // its folder holds the definitions Auto folder
    // Known first folders go under Data, whatever their case. A leading # means the Auto folder of
    // the data path, and @ the one of the definitions. A name without a folder is sorted by its
    // extension, which is why Graphics/a/b.wad stays where it is. "./Textures" does not count as
    // starting with Textures. The entry's own case is kept and backslashes become slashes.
    struct Case {
        const char *name;
        const char *path;  // under the base directory
    } cases[] = {
        {"Textures/wall.png", "Data/Textures/wall.png"},
        {"textures\\Sub\\wall.png", "Data/textures/Sub/wall.png"},
        {"Music/x.mid", "Data/Music/x.mid"},
        {"LightMaps/l.tga", "Data/LightMaps/l.tga"},
        {"SHINEMAPS/s.png", "Data/SHINEMAPS/s.png"},
        {"DetailTextures/d.pcx", "Data/DetailTextures/d.pcx"},
        {"Flats/f.png", "Data/Flats/f.png"},
        {"Patches/p.png", "Data/Patches/p.png"},
        {"#foo.wad", "Data/Auto/foo.wad"},
        {"#Sub/x.txt", "Data/Auto/Sub/x.txt"},
        {"bar.PK3", "Data/Auto/bar.PK3"},
        {"bar.zip", "Data/Auto/bar.zip"},
        {"bar.lmp", "Data/Auto/bar.lmp"},
        {"bar.wad", "Data/Auto/bar.wad"},
        {"@bar.qef", "Defs/Game/Auto/bar.qef"},
        {"@Sub/bar.txt", "Defs/Game/Auto/Sub/bar.txt"},
        {"bar.qef", "Defs/Game/Auto/bar.qef"},
        {"readme.txt", "readme.txt"},
        {"Makefile", "Makefile"},
        {"Sfx/x.wav", "Sfx/x.wav"},  // not a folder that maps
        {"Graphics/a/b.wad", "Graphics/a/b.wad"},
        {"./Textures/x.png", "Textures/x.png"},
    };
    for (const Case &c : cases) {
        char path[256];
        ASSERT_EQ(Zip_MapEntryPath(c.name, path), 1) << c.name;
        EXPECT_EQ(path, base + c.path) << c.name;
    }
    char path[256];
    // With the base directory in front, 250 characters are more than the 256 bytes of path can
    // hold. The result is 0 and an empty string, not a shortened path that could name another
    // file.
    EXPECT_EQ(Zip_MapEntryPath(std::string(250, 'x').c_str(), path), 0);
    EXPECT_STREQ(path, "");
}

TEST_F(ZipTest, EntriesAreFoundBeforeRealFiles)
{
    WriteText("Data/Textures/wall.png", "real wall");
    WriteText("readme.txt", "real readme");
    std::string song = Repeated("la ", 2000);
    // A third value of true deflates an entry; without it the bytes are stored as they are. Both
    // kinds have to read back the same through F_Open.
    std::string pak = Write("pak.pk3", Pkg_Build({
                                           {"Textures/", ""},
                                           {"Textures/wall.png", "package wall"},
                                           {"Music/theme.mid", song, true},
                                           {"readme.txt", "package readme", true},
                                       }));
    ASSERT_EQ(Add(pak), 1) << output;
    EXPECT_NE(output.find("W_AddFile: pak.pk3"), std::string::npos);

    struct Case {
        const char *path;
        const char *mode;
        std::string contents;
    } cases[] = {
        {"}Data/Textures/wall.png", "rb", "package wall"},
        {"}Data/Textures/wall.png", "rbw", "package wall"},
        {"}Data/Textures/wall.png", "rbf", "real wall"},  // f: only the real file
        {"}DATA\\textures/WALL.PNG", "rb", "package wall"},
        {"}Data/Music/Theme.mid", "rb", song},
        {"}readme.txt", "rb", "package readme"},
        {"}readme.txt", "rbf", "real readme"},
        {"}Data/Textures", "rb", "(null)"},  // the folder entry is passed over
    };
    for (const Case &c : cases)
        EXPECT_EQ(Read(c.path, c.mode), c.contents) << c.path << " " << c.mode;

    char found[256];
    // Only a bare name is given. The answer keeps the spelling that was asked for, WALL, and adds
    // the extension that was found.
    ASSERT_EQ(R_FindResource(RC_TEXTURE, "WALL", nullptr, found), 1);
    EXPECT_EQ(found, base + "Data/Textures/WALL.png");
    EXPECT_EQ(Add(pak), 0);  // already loaded
}

TEST_F(ZipTest, PackagesLoadFromTheDataPath)
{
    Write("Data/more.zip", Pkg_Build({{"more.txt", "more"}}));
    // The bare name is enough because the file lies in the data path. The message then shows the
    // path where it was found, not the name that was given.
    ASSERT_EQ(Add("more.zip"), 1) << output;
    EXPECT_NE(output.find("W_AddFile: Data/more.zip"), std::string::npos);
    EXPECT_EQ(Read("}more.txt"), "more");

    // A missing package is reported and gives 0, unlike an unsupported one, which ends the
    // program.
    output = StdoutOf([&] { EXPECT_EQ(Zip_Open(temp.File("missing.zip").c_str(), nullptr), 0); });
    EXPECT_NE(output.find("Zip_Open: " + temp.File("missing.zip") + " not found."), std::string::npos);
}

TEST_F(ZipTest, IterationSizesAndTimes)
{
    std::string text = Repeated("abc", 300);
    // Built out of order on purpose for the check below. The table is sorted by mapped path
    // without regard to case; by bytes, Data/Textures/c.png would come before b.txt.
    std::string pak = Write("pak.zip", Pkg_Build({
                                           {"b.txt", "bee"},
                                           {"Textures/c.png", ""},
                                           {"A.txt", text, true},
                                       }));
    WriteText("real.txt", "real");
    struct utimbuf times = {1000000000, 1000000000};
    // Set before the package is loaded, since its entries answer with the time of the package
    // file, not one of their own.
    ASSERT_EQ(utime(pak.c_str(), &times), 0);
    ASSERT_EQ(Add(pak), 1) << output;

    EXPECT_EQ(Entries(), (std::vector<std::string>{"A.txt", "b.txt", "Data/Textures/c.png"}));
    // In table order, and before compression: A.txt is deflated but counts its full 1200 bytes.
    int32_t sizes[] = {(int32_t)text.size(), 3, 0};
    for (int32_t entry = 1; entry <= 3; entry++) {
        EXPECT_EQ(Zip_EntrySize(entry), sizes[entry - 1]);
        EXPECT_EQ(Zip_EntryTime(entry), 1000000000);
    }
    // Entries are numbered from 1, which leaves 0 free to mean "not found". A number outside the
    // table gives size 0, the same as the empty c.png, so the size does not show whether an entry
    // exists.
    for (int32_t outside : {0, -1, 4}) {
        EXPECT_EQ(Zip_EntrySize(outside), 0);
        EXPECT_EQ(Zip_EntryTime(outside), 0);
    }
    EXPECT_EQ(Zip_Find((base + "B.TXT").c_str()), 2);
    EXPECT_EQ(Zip_Find((base + "nope.txt").c_str()), 0);
    auto isB = [](const char *name, void *) -> int32_t { return std::string(name).ends_with("b.txt"); };
    // The number of the entry at which the callback gave a non-zero value; 0, as in the next line,
    // when none did.
    EXPECT_EQ(Zip_Iterate(isB, nullptr), 2);
    EXPECT_EQ(Zip_Iterate([](const char *, void *) -> int32_t { return 0; }, nullptr), 0);
    EXPECT_EQ(F_ModTime("}A.txt"), 1000000000);
    // An empty entry opens and reads as "", which is not the same as failing to open.
    EXPECT_EQ(Read("}Data/Textures/c.png"), "");

    // The file search reports package entries first, then real files.
    std::vector<std::string> found;
    auto collect = [](const char *path, int32_t, void *list) -> int32_t {
        ((std::vector<std::string> *)list)->push_back(Util_DisplayPath(path));
        return 1;
    };
    EXPECT_EQ(F_FindFiles("}*.txt", &found, collect), 1);
    EXPECT_EQ(found, (std::vector<std::string>{"A.txt", "b.txt", "real.txt"}));
    found.clear();
    auto stop = [](const char *path, int32_t, void *list) -> int32_t {
        ((std::vector<std::string> *)list)->push_back(Util_DisplayPath(path));
        return 0;
    };
    // Stopping at a package entry ends the whole search, so real.txt is not reached either.
    EXPECT_EQ(F_FindFiles("}*.txt", &found, stop), 0);
    EXPECT_EQ(found, (std::vector<std::string>{"A.txt"}));
}

TEST_F(ZipTest, ThePackageOpenedLastWins)
{
    ASSERT_EQ(Add(Write("one.pk3", Pkg_Build({{"Textures/x.png", "one"}, {"only1.txt", "1"}}))), 1);
    // Case and separator differ from the first package, but both names map to the same path as far
    // as the table is concerned.
    ASSERT_EQ(Add(Write("two.pk3", Pkg_Build({{"textures\\X.PNG", "two"}, {"only2.txt", "2"}}))), 1);
    EXPECT_EQ(Read("}Data/Textures/x.png"), "two");
    // The newer entry takes the place of the old one, spelling included, so the path is listed
    // once and not twice.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Data/textures/X.PNG", "only1.txt", "only2.txt"}));

    // Within one package the later entry of a name wins too.
    ASSERT_EQ(Add(Write("three.pk3", Pkg_Build({{"dup.txt", "first"}, {"DUP.txt", "second"}}))), 1);
    EXPECT_EQ(Read("}dup.txt"), "second");
    // Three entries from before plus one for dup.txt, whose two spellings share a single place.
    EXPECT_EQ(Entries().size(), 4u);
}

TEST_F(ZipTest, EndRecordIsSearchedUpTo2047BytesFromTheEnd)
{
    // The end record's signature lies 22 bytes plus the comment before the end.
    for (size_t comment : {0, 100, 2025}) {
        // Each round starts from an empty table. Otherwise c.txt could be answered by the package
        // of the round before and the check would prove nothing. Packages can be added again
        // straight after Zip_Shutdown.
        StdoutOf(Zip_Shutdown);
        // The longest comment puts the signature 2025 + 22 = 2047 bytes before the end, the last
        // place that is searched. The package after the loop has one byte more, 2048, and is not
        // recognised.
        std::string pak = Write("c" + std::to_string(comment) + ".zip", Pkg_Build({{"c.txt", "comment"}}, std::string(comment, 'c')));
        ASSERT_EQ(Add(pak), 1) << comment << output;
        EXPECT_EQ(Read("}c.txt"), "comment") << comment;
    }
    std::string far = Write("far.zip", Pkg_Build({{"c.txt", "comment"}}, std::string(2026, 'c')));
    EXPECT_DEATH(Add(far), "Zip_Open: far.zip: Central directory not found.");
}

TEST_F(ZipTest, UnsupportedPackagesAreFatal)
{
    std::vector<PkgEntry> entries = {{"a.txt", "aaa"}, {"b.txt", "bbb", true}};
    // 21 bytes is one less than an end record needs, and cut.zip keeps the signature but loses the
    // rest of the record. For disks.zip the entry count of this disk is set to 1 while the total
    // stays 2, which marks a package spread over several disks. Bit 0 of an entry's flags means
    // encrypted.
    PatchCase cases[] = {
        {"text.zip", [](std::vector<uint8_t> &b, const PkgLayout &) { b.assign(40, 'x'); },
         "Zip_Open: text.zip: Central directory not found."},
        {"tiny.zip", [](std::vector<uint8_t> &b, const PkgLayout &) { b.resize(21); },
         "Zip_Open: tiny.zip: Central directory not found."},
        {"cut.zip", [](std::vector<uint8_t> &b, const PkgLayout &at) { b.resize(at.end + 10); },
         "Zip_Open: cut.zip: Central directory not found."},
        {"disks.zip",
         [](std::vector<uint8_t> &b, const PkgLayout &at) { Pkg_Put16(b, at.end + PKG_END_DISK_ENTRIES, 1); },
         "Zip_Open: disks.zip: Multipart Zip files are not supported."},
        {"method.zip",
         [](std::vector<uint8_t> &b, const PkgLayout &at) { Pkg_Put16(b, at.central[1] + PKG_CENTRAL_METHOD, 12); },
         "Zip_Open: method.zip: 'b.txt' uses an unsupported compression algorithm."},
        {"secret.zip",
         [](std::vector<uint8_t> &b, const PkgLayout &at) { Pkg_Put16(b, at.central[0] + PKG_CENTRAL_FLAGS, 1); },
         "Zip_Open: secret.zip: 'a.txt' is encrypted.\n  Encryption is not supported."},
    };
    for (const PatchCase &c : cases) {
        PkgLayout layout;
        // Built anew for each case, so the damage of one does not carry over into the next.
        std::vector<uint8_t> bytes = Pkg_Build(entries, "", &layout);
        c.patch(bytes, layout);
        std::string path = Write(c.what, bytes);
        // The program ends inside Add, so GoogleTest runs it in a child process and matches the
        // message against what that process wrote to stderr.
        EXPECT_DEATH(Add(path), c.message) << c.what;
    }
}

// Damage to the directory refuses the whole package; nothing of it is added
// and the packages already loaded stay.
TEST_F(ZipTest, DamagedDirectoriesRefuseThePackage)
{
    ASSERT_EQ(Add(Write("good.pk3", Pkg_Build({{"keep.txt", "kept"}}))), 1);
    std::vector<PkgEntry> entries = {{"first.txt", "first"}, {"second.txt", Repeated("s", 50), true}};
    // Entries are counted from 0 in these messages, so damage to the second header is "at entry
    // 1". In several cases the first header is intact, and its entry must still not reach the
    // table.
    PatchCase cases[] = {
        {"directory offset past the end",
         [](std::vector<uint8_t> &b, const PkgLayout &at) { Pkg_Put32(b, at.end + PKG_END_DIRECTORY_OFFSET, 0xFFFFFF00u); },
         "the central directory lies outside the file"},
        {"directory size past the end record",
         [](std::vector<uint8_t> &b, const PkgLayout &at) { Pkg_Put32(b, at.end + PKG_END_DIRECTORY_SIZE, 0xFFFFFFFFu); },
         "the central directory lies outside the file"},
        {"bytes lost before the directory",
         [](std::vector<uint8_t> &b, const PkgLayout &at) { b.erase(b.begin() + 2, b.begin() + 12); },
         "the central directory lies outside the file"},
        {"second header signature",
         [](std::vector<uint8_t> &b, const PkgLayout &at) { b[at.central[1]] = 'X'; },
         "the central directory is damaged at entry 1"},
        {"more entries than headers",
         [](std::vector<uint8_t> &b, const PkgLayout &at) {
             // Both counts are raised together. If only one were changed, the package would be
             // taken for a multipart one and end the program instead of being refused.
             Pkg_Put16(b, at.end + PKG_END_DISK_ENTRIES, 3);
             Pkg_Put16(b, at.end + PKG_END_TOTAL_ENTRIES, 3);
         },
         "the central directory is damaged at entry 2"},
        {"name running past the directory",
         [](std::vector<uint8_t> &b, const PkgLayout &at) { Pkg_Put16(b, at.central[1] + 28, 0xFFFF); },
         "the central directory is damaged at entry 1"},
        {"directory size short of its headers",
         [](std::vector<uint8_t> &b, const PkgLayout &at) {
             // Ends the directory 20 bytes into the second header. Its signature still lies
             // inside, but the fixed part of a header takes 46 bytes, so the check has to cover
             // the whole header and not just its start.
             Pkg_Put32(b, at.end + PKG_END_DIRECTORY_SIZE, (uint32_t)(at.central[1] - at.directory + 20));
         },
         "the central directory is damaged at entry 1"},
    };
    for (const PatchCase &c : cases) {
        PkgLayout layout;
        std::vector<uint8_t> bytes = Pkg_Build(entries, "", &layout);
        c.patch(bytes, layout);
        EXPECT_EQ(Add(Write(std::string("bad-") + std::to_string(&c - cases) + ".pk3", bytes)), 0) << c.what;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.what << ": " << output;
        // Compared after each case: the earlier package is still there, and first.txt, whose
        // header came before the damage, was not added.
        EXPECT_EQ(Entries(), std::vector<std::string>{"keep.txt"}) << c.what;
    }
    EXPECT_EQ(Read("}keep.txt"), "kept");
}

// An entry whose name or sizes cannot be trusted is passed over; the rest of
// its package loads.
TEST_F(ZipTest, UnsafeOrLyingEntriesArePassedOver)
{
    // For the cases where the name itself is the trouble and the bytes stay as built.
    PkgPatch none = [](std::vector<uint8_t> &, const PkgLayout &) {};
    // Makes a patch that overwrites one 32-bit field in the central header of the second entry.
    // The inner lambda copies field and value, as it runs long after this call has returned.
    auto central32 = [](size_t field, uint32_t value) -> PkgPatch {
        return [=](std::vector<uint8_t> &b, const PkgLayout &at) { Pkg_Put32(b, at.central[1] + field, value); };
    };
    std::string packed = Repeated("z", 400);
    // A # or @ is taken off before the rest is judged, so "#../up.wad" and "@/abs.qef" are caught
    // too, and "#" alone leaves no name at all. The name with a zero byte is built with its
    // length, 8, or it would end at "nul". 0x7FFFFFFF still fits an int32_t and is refused for
    // being more than the packed bytes can grow to; 0x80000000 no longer fits. Offset 28 of a
    // local header is the length of its extra field, so 0xFFFF moves the data past the end.
    struct Case {
        PkgEntry entry;
        PkgPatch patch;
        const char *message;
    } cases[] = {
        {{"../outside.txt", "x"}, none, "the name leaves the engine's folders"},
        {{"Textures/../../up.txt", "x"}, none, "the name leaves the engine's folders"},
        {{"Textures\\..\\..\\up.txt", "x"}, none, "the name leaves the engine's folders"},
        {{"/abs.txt", "x"}, none, "the name leaves the engine's folders"},
        {{"\\abs.txt", "x"}, none, "the name leaves the engine's folders"},
        {{"@/abs.qef", "x"}, none, "the name leaves the engine's folders"},
        {{"#../up.wad", "x"}, none, "the name leaves the engine's folders"},
        {{"C:/drive.txt", "x"}, none, "the name leaves the engine's folders"},
        {{std::string("nul\0.txt", 8), "x"}, none, "the name leaves the engine's folders"},
        {{"#", "x"}, none, "the name leaves the engine's folders"},
        {{std::string(300, 'n'), "x"}, none, "its path is too long"},
        {{"huge.txt", packed, true}, central32(PKG_CENTRAL_SIZE, 0x7FFFFFFF),
         "its size is more than its compressed data can hold"},
        {{"huger.txt", packed, true}, central32(PKG_CENTRAL_SIZE, 0x80000000u), "its size is out of range"},
        {{"stored.txt", "stored"}, central32(PKG_CENTRAL_SIZE, 100000), "its data lies outside the file"},
        {{"packed.txt", packed, true}, central32(PKG_CENTRAL_COMPRESSED, 100000),
         "its data lies outside the file"},
        {{"local.txt", "x"}, central32(PKG_CENTRAL_LOCAL_OFFSET, 0xFFFFFFF0u),
         "its local header lies outside the file"},
        {{"local.txt", "x"}, [](std::vector<uint8_t> &b, const PkgLayout &at) { b[at.local[1]] = 'X'; },
         "its local header is damaged"},
        {{"extra.txt", "x"},
         [](std::vector<uint8_t> &b, const PkgLayout &at) { Pkg_Put16(b, at.local[1] + 28, 0xFFFF); },
         "its data lies outside the file"},
    };
    for (const Case &c : cases) {
        PkgLayout layout;
        // The good entry comes first, so the patches, which use index 1, hit the doubtful one.
        std::vector<uint8_t> bytes = Pkg_Build({{"Music/ok.txt", "ok"}, c.entry}, "", &layout);
        c.patch(bytes, layout);
        StdoutOf(Zip_Shutdown);
        std::string name = "lying-" + std::to_string(&c - cases) + ".pk3";
        // The package itself counts as loaded even though one of its entries was dropped.
        ASSERT_EQ(Add(Write(name, bytes)), 1) << c.message;
        EXPECT_NE(output.find("passed over: " + std::string(c.message)), std::string::npos) << output;
        EXPECT_EQ(Entries(), std::vector<std::string>{"Data/Music/ok.txt"}) << c.message;
        EXPECT_EQ(Read("}Data/Music/ok.txt"), "ok");
    }
}

// Entries whose data does not inflate to their declared size cannot be
// opened, though they still exist.
TEST_F(ZipTest, EntriesThatCannotBeReadFailToOpen)
{
    std::string text = Repeated("deflate me ", 100);
    // Shifts a field of the first entry by a small amount instead of setting it. Ten bytes more or
    // less stay plausible, so the checks made while loading let the entry in and the mismatch only
    // shows when the data is inflated.
    auto central32 = [](uint32_t field, int32_t change) -> PkgPatch {
        return [=](std::vector<uint8_t> &b, const PkgLayout &at) {
            Pkg_Put32(b, at.central[0] + field, (uint32_t)(Wad_GetInt32(b, at.central[0] + field) + change));
        };
    };
    PatchCase cases[] = {
        {"bad deflate data",
         [](std::vector<uint8_t> &b, const PkgLayout &at) {
             // All bits set gives the first deflate block the type 3, which the format reserves,
             // so inflating fails at the very start.
             for (size_t i = at.data[0]; i < at.data[0] + 8; i++)
                 b[i] = 0xFF;
         },
         "Zip_Inflate: Failure due to corrupt data."},
        {"size larger than the data", central32(PKG_CENTRAL_SIZE, 10), "Zip_Inflate: Failure due to zlib error."},
        {"size smaller than the data", central32(PKG_CENTRAL_SIZE, -10), "Zip_Inflate: Failure due to zlib error."},
        {"compressed data cut short", central32(PKG_CENTRAL_COMPRESSED, -10),
         "Zip_Inflate: Failure due to zlib error."},
    };
    for (const PatchCase &c : cases) {
        PkgLayout layout;
        std::vector<uint8_t> bytes = Pkg_Build({{"bad.txt", text, true}, {"fine.txt", "fine"}}, "", &layout);
        c.patch(bytes, layout);
        StdoutOf(Zip_Shutdown);
        std::string name = "broken-" + std::to_string(&c - cases) + ".pk3";
        ASSERT_EQ(Add(Write(name, bytes)), 1) << c.what << output;
        EXPECT_EQ(Read("}bad.txt"), "(null)") << c.what;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.what << ": " << output;
        // Existence comes from the table alone and does not inflate anything, so it can say yes
        // where F_Open fails.
        EXPECT_EQ(F_Exists("}bad.txt"), 1);
        EXPECT_EQ(Read("}fine.txt"), "fine");
    }

    // A stored entry that reads short (the package shrank on disk) fails too.
    StdoutOf(Zip_Shutdown);
    std::string pak = Write("shrinks.pk3", Pkg_Build({{"long.txt", std::string(5000, 'l')}}));
    ASSERT_EQ(Add(pak), 1);
    // Cut after loading, so the package has already passed its checks with 5000 bytes of data;
    // only the read can notice that the file now ends at 1000.
    ASSERT_EQ(truncate(pak.c_str(), 1000), 0);
    EXPECT_EQ(Read("}long.txt"), "(null)");
    EXPECT_NE(output.find("Zip_Read: shrinks.pk3: 'long.txt' is cut short."), std::string::npos) << output;
    // Zip_Read is given no buffer size, so the buffer must hold the entry's full declared size
    // even when the read is expected to fail. Entry 1 is the only one in the table.
    std::vector<char> buffer(5000);
    StdoutOf([&] { EXPECT_EQ(Zip_Read(1, buffer.data()), 0); });
}

TEST_F(ZipTest, ExtraFieldsCommentsAndDataDescriptors)
{
    std::string text = Repeated("descriptor ", 80);
    PkgEntry withExtras{"extras.txt", "extras"};
    // The two extra fields differ in length, 10 bytes here and 3 in the central header. The start
    // of the data therefore has to be worked out from the local header's own lengths; using the
    // central ones would begin the read seven bytes too early.
    withExtras.localExtra = "0123456789";
    withExtras.centralExtra = "abc";
    // The central extra field and this comment lie between the first central header and the next,
    // so the walk has to step over both to reach later.txt.
    withExtras.comment = "an entry comment";
    // The fourth value puts a data descriptor after the data. For such entries the sizes have to
    // come from the central directory, as the local header need not hold them.
    PkgEntry deflatedLater{"later.txt", text, true, true};
    PkgEntry storedLater{"stored.txt", "stored later", false, true};
    ASSERT_EQ(Add(Write("extras.zip", Pkg_Build({withExtras, deflatedLater, storedLater}))), 1) << output;
    EXPECT_EQ(Read("}extras.txt"), "extras");
    EXPECT_EQ(Read("}later.txt"), text);
    EXPECT_EQ(Read("}stored.txt"), "stored later");
}

// Package and WAD files inside a package land in the Auto folder, where the
// file search finds them and W_AddFile loads them from memory.
TEST_F(ZipTest, PackagesAndWadsInsidePackages)
{
    std::vector<uint8_t> inner = Pkg_Build({{"Textures/inner.png", "from inside"}});
    std::vector<uint8_t> wad = Wad_Build("PWAD", {{"HELLO", "lump data"}});
    // The inner package is stored and the WAD is deflated, so both ways of getting a nested file
    // into memory are used.
    ASSERT_EQ(Add(Write("outer.pk3", Pkg_Build({
                                         {"#inner.pk3", std::string(inner.begin(), inner.end())},
                                         {"maps.wad", std::string(wad.begin(), wad.end()), true},
                                         {"@defs.qef", "Header { }"},
                                     }))),
              1);
    // The fixture has emptied the definitions file name, so there is no definitions Auto folder
    // and an @ entry lands directly under the base directory.
    EXPECT_EQ(F_Exists("}defs.qef"), 1);

    // Loads each file while the search is still running. Adding inner.pk3 puts new entries into
    // the same table the search reads from, so the search must cope with the table growing under
    // it.
    auto load = [](const char *path, int32_t, void *count) -> int32_t {
        *(int *)count += W_AddFile(path, 0);
        return 1;
    };
    int loaded = 0;
    output = StdoutOf([&] { EXPECT_EQ(F_FindFiles("}Data/Auto/*.*", &loaded, load), 1); });
    EXPECT_EQ(loaded, 2) << output;
    // Reads through two layers: the entry belongs to a package that is itself an entry of
    // outer.pk3.
    EXPECT_EQ(Read("}Data/Textures/inner.png"), "from inside");
    int32_t lump = W_CheckNumForName("HELLO");
    ASSERT_GE(lump, 0);
    // The text is built with the lump's length, since lump data does not end in a zero.
    EXPECT_EQ(std::string((const char *)W_CacheLumpNum(lump, TAG_CACHE), (size_t)W_LumpLength(lump)),
              "lump data");
}

// A package that Info-ZIP's zip wrote: a stored entry, deflated ones and a
// folder entry, with the extra fields that tool puts in every header.
TEST_F(ZipTest, APackageOfTheZipToolReads)
{
    // Without the tool the test is skipped, unless the environment variable is "1"; then its
    // absence is a failure, so a full run cannot pass by quietly leaving this test out.
    if (std::system("command -v zip >/dev/null 2>&1") != 0) {
        const char *require = std::getenv("QX_REQUIRE_FREEDOOM");
        if (require && !std::strcmp(require, "1"))
            FAIL() << "the zip command is missing (packages.txt)";
        GTEST_SKIP() << "no zip command";
    }
    std::string wall = Repeated("brick ", 3000);
    WriteText("src/readme.txt", "stored as it is");
    WriteText("src/Textures/wall.txt", wall);
    WriteText("src/Textures/Sub/deep.txt", Repeated("deep ", 500));
    // Run from inside src so that the entry names start at Textures and not at src. The first call
    // stores readme.txt with -0; the second adds the folder to the same package, deflated and with
    // its subfolders.
    std::string command = "cd '" + temp.File("src") + "' && zip -q -0 ../tool.pk3 readme.txt" +
                          " && zip -q -9 -r ../tool.pk3 Textures";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Proves that the tool really compressed: the wall text is 3000 * 7 = 21000 bytes, so the
    // whole package must stay under 5250.
    ASSERT_LT(std::filesystem::file_size(temp.File("tool.pk3")), wall.size() / 4);  // deflated

    ASSERT_EQ(Add(temp.File("tool.pk3")), 1) << output;
    EXPECT_EQ(Read("}readme.txt"), "stored as it is");
    EXPECT_EQ(Read("}Data/Textures/wall.txt"), wall);
    EXPECT_EQ(Read("}Data/Textures/Sub/deep.txt"), Repeated("deep ", 500));
    EXPECT_EQ(Read("}Data/Textures/Sub"), "(null)");  // the folder entry is passed over
}
