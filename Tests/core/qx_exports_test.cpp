// Every export marked built in the list is in the executable's dynamic
// symbol table under its name.
#include "qx_exports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

// Checks the export table twice: its own ordinals, then its names against the symbols nm prints
// for the program at QX_ENGINE_PATH. DynamicSymbols reads the tool's output through a pipe and
// keeps names of kind T or W; a pipe that fails to open gives an empty set, which the second test
// treats as an error. Both tests walk qxExportTable until an ordinal of 0.
static std::set<std::string> DynamicSymbols(const char *path)
{
    std::set<std::string> names;
    std::string command = std::string("nm -D --defined-only '") + path + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[512];
    while (std::fgets(line, sizeof(line), pipe)) {
        char address[64], kind[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3 &&
            (kind[0] == 'T' || kind[0] == 'W'))
            names.insert(name);
    }
    pclose(pipe);
    return names;
}

TEST(Exports, TableHoldsEveryOrdinalOnce)
{
    std::set<int> ordinals;
    int count = 0;
    for (const QxExportEntry *e = qxExportTable; e->ordinal; e++, count++) {
        EXPECT_TRUE(ordinals.insert(e->ordinal).second) << e->name;
        EXPECT_GE(e->ordinal, 1);
        EXPECT_LE(e->ordinal, 250);
    }
    // The ordinals 1 to 250 less the three unused ones make 247.
    EXPECT_EQ(count, 247);
    for (int unused : {46, 158, 175})
        EXPECT_EQ(ordinals.count(unused), 0u);
}

TEST(Exports, BuiltExportsAreInTheExecutable)
{
    std::set<std::string> symbols = DynamicSymbols(QX_ENGINE_PATH);
    ASSERT_FALSE(symbols.empty()) << "cannot read the symbols of " << QX_ENGINE_PATH;
    for (const QxExportEntry *e = qxExportTable; e->ordinal; e++) {
        if (e->built) {
            EXPECT_EQ(symbols.count(e->name), 1u) << e->ordinal << " " << e->name;
        }
    }
}
