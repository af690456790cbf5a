// The command line: splitting, response files, aliases and option lookups.
#include "core/m_args.h"
#include "fixtures/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// "{dir}" stands for the temporary directory in words and file contents.
std::string Expand(const std::string &text, const std::string &dir)
{
    std::string out = text;
    // The search starts again at the front after each replacement, so the directory itself must
    // not contain the placeholder, or the loop would not end.
    for (size_t at; (at = out.find("{dir}")) != std::string::npos;)
        out.replace(at, 5, dir);
    return out;
}

struct Files {
    std::vector<std::pair<std::string, std::string>> list;  // name, contents
};

// Writes the files, starts the command line from the words and returns the
// arguments after the program.
std::vector<std::string> StartFrom(const std::vector<std::string> &words, const Files &files,
                             const TempDir &dir)
{
    for (const auto &[name, contents] : files.list) {
        // Binary mode keeps CR, LF and NUL bytes as the case wrote them; text mode could change
        // line ends on some systems.
        std::ofstream out(dir.path + "/" + name, std::ios::binary);
        out << Expand(contents, dir.path);
    }
    std::vector<std::string> expanded{"quellmar"};
    for (const std::string &word : words)
        expanded.push_back(Expand(word, dir.path));
    // Pointers are taken after the last push_back into expanded, because growing that vector can
    // move its strings and leave earlier pointers dangling.
    std::vector<const char *> argv;
    for (const std::string &word : expanded)
        argv.push_back(word.c_str());
    Arg_Startup((int32_t)argv.size(), argv.data());
    std::vector<std::string> args;
    for (int32_t i = 1; i < Arg_Count(); i++)
        args.push_back(Argv(i));
    return args;
}

// Starts the command line from plain words, without files or placeholders, and adds the default
// aliases. They have to be added after Arg_Startup, which drops the aliases of the run before.
void StartWith(std::vector<const char *> words)
{
    words.insert(words.begin(), "quellmar");
    Arg_Startup((int32_t)words.size(), words.data());
    Arg_AddDefaultAliases();
}

// The words and the expected list both leave out the program, which StartFrom puts in front and
// skips again when it collects the result.
struct SplitCase {
    const char *name;
    std::vector<std::string> words;
    Files files;
    std::vector<std::string> expected;
};

// Words given directly are kept whole, while the text of a response file is split at white space
// and quotes. In the quoting case the file reads a "b c" "d""e" "" f: the first pair groups b and
// c, the doubled quote inside quotes yields one quote character, and the empty pair vanishes,
// which leaves four arguments. In the case of the bare -- the response file after it is not read,
// so its x does not appear.
const SplitCase splitCases[] = {
    {"plain words", {"-game", "x"}, {}, {"-game", "x"}},
    {"empty words skipped", {"", "a", "", "b"}, {}, {"a", "b"}},
    {"bare -- ends the list", {"a", "--", "b", "@{dir}/r"}, {{{"r", "x"}}}, {"a"}},
    {"only an exact -- ends", {"a", "---", "-- "}, {}, {"a", "---", "-- "}},
    {"words are not split again", {"say \"hi\"", "a b"}, {}, {"say \"hi\"", "a b"}},
    {"quotes group, doubled quotes, empty pair dropped",
     {"@{dir}/r"}, {{{"r", "a \"b c\" \"d\"\"e\" \"\" f"}}}, {"a", "b c", "d\"e", "f"}},
    {"quotes inside a word", {"@{dir}/r"}, {{{"r", "x\"y z\"w"}}}, {"xy zw"}},
    {"unterminated quote runs to the end", {"@{dir}/r"}, {{{"r", "a \"b c"}}}, {"a", "b c"}},
    {"doubled quote outside quotes is empty", {"@{dir}/r"}, {{{"r", "a\"\"b"}}}, {"ab"}},
    {"tabs, CR and LF separate", {"@{dir}/r"}, {{{"r", "a\r\n\tb\r\n"}}}, {"a", "b"}},
    {"response file in place", {"a", "@{dir}/r", "d"}, {{{"r", "b c"}}}, {"a", "b", "c", "d"}},
    {"nested response files",
     {"@{dir}/r1", "5"}, {{{"r1", "1 @{dir}/r2 4"}, {"r2", "2 @{dir}/r3"}, {"r3", "3"}}},
     {"1", "2", "3", "4", "5"}},
    {"-- ends only its response file",
     {"@{dir}/r", "z"}, {{{"r", "x -- y"}}}, {"x", "z"}},
    {"-- in a nested file ends only that file",
     {"@{dir}/r1"}, {{{"r1", "a @{dir}/r2 d"}, {"r2", "b -- c"}}}, {"a", "b", "d"}},
    {"missing response file adds nothing", {"a", "@{dir}/none", "b"}, {}, {"a", "b"}},
    {"missing nested file adds nothing", {"@{dir}/r"}, {{{"r", "a @{dir}/none b"}}}, {"a", "b"}},
    {"empty response file", {"a", "@{dir}/r"}, {{{"r", ""}}}, {"a"}},
    {"lone @ takes the next word", {"@", "{dir}/r", "b"}, {{{"r", "a"}}}, {"a", "b"}},
    {"@ then white space in a text", {"@{dir}/r1"}, {{{"r1", "@  {dir}/r2"}, {"r2", "a"}}}, {"a"}},
    {"quoted response name", {"@{dir}/r1"}, {{{"r1", "@\"{dir}/r 2\""}, {"r 2", "a b"}}},
     {"a", "b"}},
    {"quoted @ is a plain argument", {"@{dir}/r"}, {{{"r", "\"@x\""}}}, {"@x"}},
    {"backslashes in the name", {"@{dir}\\r"}, {{{"r", "a"}}}, {"a"}},
    {"response name found case-blind", {"@{dir}/RESP", "b"}, {{{"Resp", "a"}}}, {"a", "b"}},
    {"text stops at a NUL", {"@{dir}/r"}, {{{"r", std::string("a\0b", 3)}}}, {"a"}},
};

}  // namespace

TEST(ArgSplit, Cases)
{
    for (const SplitCase &c : splitCases) {
        // A new directory for each case, so that a file named r from one case cannot be found by
        // the next.
        TempDir dir;
        ASSERT_FALSE(dir.path.empty());
        EXPECT_EQ(StartFrom(c.words, c.files, dir), c.expected) << c.name;
        EXPECT_STREQ(Argv(0), "quellmar") << c.name;
    }
    Arg_FreeAll();
}

TEST(ArgSplit, ProgramIsAlwaysArgumentZero)
{
    Arg_Startup(0, nullptr);
    ASSERT_EQ(Arg_Count(), 1);
    EXPECT_STREQ(Argv(0), "");
    // An empty word is dropped elsewhere in the list, but in slot 0 it is kept; otherwise a would
    // move into the place of the program.
    const char *words[] = {"", "a"};
    Arg_Startup(2, words);
    ASSERT_EQ(Arg_Count(), 2);
    EXPECT_STREQ(Argv(0), "");
    Arg_FreeAll();
    // After freeing, even the slot of the program is gone, unlike after a startup with no words.
    EXPECT_EQ(Arg_Count(), 0);
}

TEST(ArgSplit, ParseAppendsAndCounts)
{
    StartWith({"a"});
    // The result counts the arguments added: b and "c d" make 2, the empty pair is dropped, and --
    // stops the text before e. With the program and a the total is 4, so "c d" has index 3.
    EXPECT_EQ(Arg_Parse("b \"\" \"c d\" -- e"), 2);
    ASSERT_EQ(Arg_Count(), 4);
    EXPECT_STREQ(Argv(3), "c d");
    Arg_FreeAll();
}

TEST(ArgSplit, OverlongArgumentsAreRefused)
{
    TempDir dir;
    // The limit is inclusive: 511 characters are accepted and 512 are refused. Both lengths go
    // through the word list and through a response file, and the arguments after a refused one
    // still arrive.
    std::string longest(ARG_MAX_LENGTH, 'a');
    std::string tooLong(ARG_MAX_LENGTH + 1, 'b');
    Files files{{{"r", "x \"" + tooLong + "\" y " + longest}}};
    std::vector<std::string> expected{longest, "k", "x", "y", longest};
    EXPECT_EQ(StartFrom({longest, tooLong, "k", "@{dir}/r"}, files, dir), expected);
    Arg_FreeAll();
}

// Complaints of the command line come before the console exists: they go to
// standard error. Each case runs in a fresh process, where no console has
// been opened.
TEST(ArgSplit, RefusalsAreShownBeforeTheConsoleExists)
{
    // This style runs the test binary again for the child instead of only forking, so the child
    // does not inherit a console that an earlier test opened.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static TempDir dir;
    std::string tooLong(ARG_MAX_LENGTH + 1, 'b');
    // The child exits with 0 if two arguments remain, the program and k; 2 reports any other
    // count. A refused argument is therefore a complaint and not a fatal error.
    EXPECT_EXIT(
        {
            StartFrom({tooLong, "k"}, {}, dir);
            std::exit(Arg_Count() == 2 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "An argument of 512 characters is longer than 511");

    // A response file beyond the size limit is refused whole.
    Files big{{{"big", "a " + std::string(ARG_MAX_RESPONSE_SIZE, 'x')}, {"small", "b"}}};
    // The file is two bytes over the limit. Its leading a would fit but must not appear, while the
    // small file after it is still read.
    EXPECT_EXIT(
        {
            std::vector<std::string> args = StartFrom({"@{dir}/big", "@{dir}/small"}, big, dir);
            std::exit(args == std::vector<std::string>{"b"} ? 0 : 2);
        },
        testing::ExitedWithCode(0), "response file \".*/big\" is larger than 1048576 bytes");
}

// A chain of response files as deep as allowed works; one more is fatal, and
// so is a file that names itself.
TEST(ArgSplit, ResponseDepthLimit)
{
    // Static, so that the exit of a death test's child removes it too.
    static TempDir dir;
    Files files;
    // Builds the chain r0 to r15. Each file holds its own number and, except for the last, a
    // reference to the next, so r0 reads "0 @{dir}/r1" and r15 just "15".
    for (int i = 0; i < ARG_MAX_RESPONSE_DEPTH; i++) {
        std::string next = i + 1 < ARG_MAX_RESPONSE_DEPTH
                               ? " @{dir}/r" + std::to_string(i + 1) : "";
        files.list.push_back({"r" + std::to_string(i), std::to_string(i) + next});
    }
    std::vector<std::string> result = StartFrom({"@{dir}/r0"}, files, dir);
    // One number per level shows that no file was skipped, and the last being 15 shows that the
    // deepest one was read.
    ASSERT_EQ(result.size(), (size_t)ARG_MAX_RESPONSE_DEPTH);
    EXPECT_EQ(result.back(), std::to_string(ARG_MAX_RESPONSE_DEPTH - 1));

    // The chain is still in the shared directory, so a single file in front of r0 makes it 17
    // levels deep.
    Files deeper{{{"top", "@{dir}/r0"}}};
    EXPECT_EXIT(StartFrom({"@{dir}/top"}, deeper, dir), testing::ExitedWithCode(1),
                "Arg_Parse: Response files nested deeper than 16");
    Files self{{{"self", "a @{dir}/self"}}};
    EXPECT_EXIT(StartFrom({"@{dir}/self"}, self, dir), testing::ExitedWithCode(1),
                "nested deeper than 16 at \".*/self\"");
    Arg_FreeAll();
}

namespace {

// Negative, so it cannot be mistaken for one of the parameter counts in the table, which start at
// 0.
const int32_t FIND = -1;  // a plain Arg_Find in place of Arg_FindWithParams

struct LookupCase {
    std::vector<const char *> words;
    const char *option;
    int32_t params;
    // Position of the match, counted with the program as 0; since the program is not searched, 0
    // means not found.
    int32_t index;
    const char *following;  // Arg_Following right after the lookup
};

// Aliases work in one direction: a search for -game accepts -g on the command line, but a search
// for -g does not accept -game. A parameter count asks for that many words after the option. With
// "-file a" and a count of 2 the lookup returns 0, yet the option itself was met, so Arg_Following
// still gives a. The last case shows that the search starts after argument 0, since the word is
// found at 1.
const LookupCase lookupCases[] = {
    {{"-g", "x"}, "-game", FIND, 1, "x"},
    {{"-g", "x"}, "-G", FIND, 1, "x"},
    {{"-G", "x"}, "-GAME", FIND, 1, "x"},
    {{"-game", "x"}, "-g", FIND, 0, nullptr},
    {{"-game", "x"}, "-gAmE", FIND, 1, "x"},
    {{"x", "-td2"}, "-texdir", FIND, 0, nullptr},
    {{"x", "-td2"}, "-texdir2", FIND, 2, nullptr},
    {{"-f", "-file", "a"}, "-file", FIND, 1, "-file"},
    {{"-v", "-v"}, "-verbose", FIND, 1, "-v"},
    {{"-file", "a"}, "-file", 1, 1, "a"},
    {{"-file", "a"}, "-file", 2, 0, "a"},
    {{"-file", "a", "b"}, "-file", 2, 1, "a"},
    {{"-x", "-file"}, "-file", 1, 0, nullptr},
    {{"-x", "-file"}, "-file", 0, 2, nullptr},
    {{"-x", "-f"}, "-file", 1, 0, nullptr},
    {{"-x"}, "-file", 0, 0, nullptr},
    {{"quellmar"}, "quellmar", FIND, 1, nullptr},
};

}  // namespace

TEST(ArgLookup, Cases)
{
    int line = 0;
    for (const LookupCase &c : lookupCases) {
        StartWith(c.words);
        int32_t index = c.params == FIND ? Arg_Find(c.option)
                                         : Arg_FindWithParams(c.option, c.params);
        EXPECT_EQ(index, c.index) << "case " << line;
        // Has to directly follow the lookup, because it continues from the position that the
        // latest search left behind.
        const char *next = Arg_Following();
        if (c.following)
            EXPECT_STREQ(next, c.following) << "case " << line;
        else
            EXPECT_EQ(next, nullptr) << "case " << line;
        line++;
    }
    Arg_FreeAll();
}

TEST(ArgLookup, FollowingWalksToTheEnd)
{
    StartWith({"-file", "a", "b"});
    // A short name is not expanded to the long one, so this search fails and leaves nothing to
    // walk through.
    ASSERT_EQ(Arg_Find("-f"), 0);
    EXPECT_EQ(Arg_Following(), nullptr);
    ASSERT_EQ(Arg_Find("-file"), 1);
    EXPECT_STREQ(Arg_Following(), "a");
    EXPECT_STREQ(Arg_Following(), "b");
    EXPECT_EQ(Arg_Following(), nullptr);
    EXPECT_EQ(Arg_Following(), nullptr);
    // A failed search forgets the earlier match.
    ASSERT_EQ(Arg_Find("-file"), 1);
    EXPECT_EQ(Arg_Present("-nothing"), 0);
    EXPECT_EQ(Arg_Following(), nullptr);
    // Arg_Present also sets the position for Arg_Following, and it ignores case like Arg_Find.
    EXPECT_EQ(Arg_Present("-FILE"), 1);
    EXPECT_STREQ(Arg_Following(), "a");
    Arg_FreeAll();
}

TEST(ArgLookup, AliasesAreClearedAndLimited)
{
    const char *words[] = {"quellmar", "-g", "-s255", "-s256"};
    Arg_Startup(4, words);
    // Without aliases -g is just another word; the same search succeeds once the defaults are
    // added.
    EXPECT_EQ(Arg_Find("-game"), 0);
    Arg_AddDefaultAliases();
    EXPECT_EQ(Arg_Find("-game"), 1);

    Arg_Startup(4, words);
    // Runs one step past the limit. Alias number 255 takes the last of 256 places, and 256 is
    // refused although -s256 is on the command line. The default aliases from above must be gone
    // by now, or they would take places and -long255 would not fit.
    for (int i = 0; i <= ARG_MAX_ALIASES; i++) {
        std::string n = std::to_string(i);
        Arg_AddAlias(("-long" + n).c_str(), ("-s" + n).c_str());
    }
    EXPECT_EQ(Arg_Find("-long255"), 2);
    EXPECT_EQ(Arg_Find("-long256"), 0);
    Arg_FreeAll();
}

TEST(ArgLookup, IsOption)
{
    StartWith({"-a", "b", "-"});
    EXPECT_EQ(Arg_IsOption(1), 1);
    EXPECT_EQ(Arg_IsOption(2), 0);
    // A lone dash counts as an option. Indexes outside the list give 0 here, whereas Argv ends the
    // program for them.
    EXPECT_EQ(Arg_IsOption(3), 1);
    EXPECT_EQ(Arg_IsOption(-1), 0);
    EXPECT_EQ(Arg_IsOption(4), 0);
    Arg_FreeAll();
}

TEST(ArgLookup, ArgvSlots)
{
    StartWith({"a", "b"});
    ASSERT_EQ(Arg_Count(), 3);
    EXPECT_EQ(*ArgvPtr(2), Argv(2));
    // The slots lie next to each other, so a caller may step from one argument to the next by
    // pointer.
    EXPECT_EQ(ArgvPtr(1) + 1, ArgvPtr(2));
    // With three arguments the valid indexes are 0 to 2; the checks take the first value outside
    // at either end.
    EXPECT_EXIT(Argv(-1), testing::ExitedWithCode(1), "Argv: There is no arg -1\\.");
    EXPECT_EXIT(Argv(3), testing::ExitedWithCode(1), "Argv: There is no arg 3\\.");
    EXPECT_EXIT(ArgvPtr(3), testing::ExitedWithCode(1), "ArgvPtr: There is no arg 3\\.");
    Arg_FreeAll();
}
