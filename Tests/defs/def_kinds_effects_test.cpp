// QEF blocks of effects: finales, decorations, groups, line types and sector
// types read through the engine's own label tables; the last label wins,
// finale scripts and their size, the light and member limits.
#include "defs/def_kinds_fields.h"

#include <string>
#include <vector>

namespace {

using EffectsKindsTest = KindsTest;

//
// Every kind with its main labels
//

const char *const effectsText = R"(
Flag { ID = "dcf_nomip" Value = 2 }
Flag { ID = "tgf_smooth" Value = 1 }
Flag { ID = "ltf_active" Value = 1 }
Flag { ID = "ltf2_when_active" Value = 2 }
Flag { ID = "ltf3_sound" Value = 4 }
Flag { ID = "ltc_move_floor" Value = 5 }
Flag { ID = "lat_use" Value = 6 }
Flag { ID = "lref_tagged" Value = 7 }
Flag { ID = "lref_self" Value = 9 }
Flag { ID = "lws_front" Value = 3 }
Flag { ID = "stf_gravity" Value = 16 }
Flag { ID = "scef_player_a" Value = 32 }

InFine {
  ID = "intro"  Before = "MAP01"  After = "MAP30"  Game = 2
  Script { music "read_m"  text 10 20 "Once \"upon\" a time" }
}

Decoration {
  Flags = nomip  Texture = "TLITE6_4"
  Light {
    Offset { 16 32 }  Distance = 4  Color { 1 0.5 0 }  Radius = 0.5  Halo radius = 0.25
    Pattern offset { 1 2 }  Pattern skip { 3 4 }  Levels { 100 200 }  Flare texture = 2
    Top map = "TOPL"  Bottom map = "BOTL"  Side map = "SIDEL"
  }
  Light { Offset { 48 32 } }
}

Group {
  Flags = smooth
  Texture { ID = "SLADRIP1"  Tics = 8  Random = 2 }
  Texture { ID = "SLADRIP2_TOO_LONG"  Tics = 4 }
}

Line {
  ID = 300  Comment = "Lift"  Flags = active  Flags2 = when_active  Flags3 = sound
  Class = move_floor  Type = use  Count = 2  Time = 1.5  Act tag = 7
  Ap0 = 10  Health below = 11  Ap2 = 12  Power below = 13  Line act lref = tagged
  Ap5 = 15  Ap6 = self  Line inact lrefd = 17  Color = 18  Thing type = "IMP"
  Ticker start time = 1  Ticker end time = 2  Ticker tics = 35
  Act sound = "pstart"  Deact sound = "pstop"  Event chain = 301  Act chain = 302
  Deact chain = 303  Wall section = front  Act texture = "SW1ON"  Deact texture = "SW1OFF"
  Act message = "Going up"  Deact message = "Stopped"  Texmove angle = 90  Texmove speed = 2
  Ip0 = 0x10  Ip19 = "MAP02"  Fp0 = 0.5  Fp19 = -3  Sp0 = "first"  Sp4 = "last"
}

Sector {
  ID = 40  Comment = "Blinking"  Flags = gravity  Act tag = 3
  Floor chain = 1  Floor chain flags = player_a  Floor chain start time = 2
  Floor chain end time = 3  Floor chain min interval = 4  Floor chain max interval = 5
  Floor chain count = 6
  Ceiling chain = 11  Inside chain = 21  Ticker chain = 31  Ticker chain count = 36
  Ambient sound = "wind"  Ambient min interval = 1  Ambient max interval = 9
  Floor texmove angle = 45  Ceiling texmove angle = 135
  Floor texmove speed = 1  Ceiling texmove speed = 2
  Wind angle = 180  Wind speed = 0.5  Vertical wind = 0.25  Gravity = 0.8  Friction = 0.9
  Light fn = "abcz"  Light fn min tics = 2  Light fn max tics = 4
  Red fn = "az"  Red fn max tics = 8  Green fn = "bz"  Green fn min tics = 3
  Blue fn = "cz"  Blue fn max tics = 9
  Floor fn = "zyx"  Floor fn scale = 16  Floor fn offset = -8
  Floor fn min tics = 1  Floor fn max tics = 5
  Ceiling fn = "xyz"  Ceiling fn scale = 32  Ceiling fn offset = 8
  Ceiling fn min tics = 6  Ceiling fn max tics = 7
}
)";

// Reads one text that holds a block of each of the five effect kinds. The Flag blocks stand first
// in it because later labels resolve words through them, with a prefix that depends on the label:
// active under Flags is found as ltf_active and gives 1, while self under Ap6 is found as
// lref_self and gives 9. Whoever changes a Flag value in the text has to change the expected
// number below as well.
TEST_F(EffectsKindsTest, EveryKindWithItsLabels)
{
    // A failed read has to stop the test here, since the field paths below index records that
    // would then be missing or half filled. Streaming qefError puts the parser's own message into
    // the failure.
    ASSERT_EQ(Read(effectsText), 1) << qefError;
    // The twelve Flag blocks are records too, but they are counted under a kind of their own and
    // leave these numbers at 1.
    EXPECT_EQ(Count(DK_FINALES), 1);
    EXPECT_EQ(Count(DK_DECORATIONS), 1);
    EXPECT_EQ(Count(DK_GROUPS), 1);
    EXPECT_EQ(Count(DK_LINE_TYPES), 1);
    EXPECT_EQ(Count(DK_SECTOR_TYPES), 1);
    // Fields are compared as text, so Ip0 = 0x10 is expected as "16". A name given to an integer
    // parameter goes to iparmName and leaves iparm at 0, as Ip19 shows. Quotes inside a script
    // string are stored doubled. The descriptive line labels fill the same aparm array as the
    // numbered ones: Health below lands in aparm[1], Line act lref in aparm[4], Color in aparm[8].
    // Sector chains go by index, floor 0, ceiling 1, inside 2 and ticker 3, with the minimum of an
    // interval before its maximum.
    CheckFields(db, {
        FIELD(finales[0].id, "intro"),
        FIELD(finales[0].beforeMap, "MAP01"),
        FIELD(finales[0].afterMap, "MAP30"),
        FIELD(finales[0].script, "music \"read_m\" text 10 20 \"Once \"\"upon\"\" a time\""),

        FIELD(decorations[0].flags, "2"),
        FIELD(decorations[0].name, "TLITE6_4"),
        FIELD(decorations[0].isTexture, "1"),
        FIELD(decorations[0].lights[0].offset[1], "32"),
        FIELD(decorations[0].lights[0].distance, "4"),
        FIELD(decorations[0].lights[0].color[1], "0.5"),
        FIELD(decorations[0].lights[0].radius, "0.5"),
        FIELD(decorations[0].lights[0].haloRadius, "0.25"),
        FIELD(decorations[0].lights[0].patternOffset[1], "2"),
        FIELD(decorations[0].lights[0].patternSkip[0], "3"),
        FIELD(decorations[0].lights[0].lightLevels[1], "200"),
        FIELD(decorations[0].lights[0].flareTexture, "2"),
        FIELD(decorations[0].lights[0].topMap.name, "TOPL"),
        FIELD(decorations[0].lights[0].bottomMap.name, "BOTL"),
        FIELD(decorations[0].lights[0].sideMap.name, "SIDEL"),
        FIELD(decorations[0].lights[1].offset[0], "48"),
        FIELD(decorations[0].lights[1].distance, "1"),  // the adder's defaults
        FIELD(decorations[0].lights[1].radius, "1"),
        FIELD(decorations[0].lights[2].offset[0], "0"),

        FIELD(groups[0].flags, "1"),
        FIELD(groups[0].isTexture, "1"),
        FIELD(groups[0].count, "2"),
        FIELD(groups[0].members[0].name, "SLADRIP1"),
        FIELD(groups[0].members[0].tics, "8"),
        FIELD(groups[0].members[0].randomTics, "2"),
        FIELD(groups[0].members[1].name, "SLADRIP2"),  // cut to 8 characters
        FIELD(groups[0].members[1].tics, "4"),

        FIELD(lineTypes[0].id, "300"),
        FIELD(lineTypes[0].comment, "Lift"),
        FIELD(lineTypes[0].flags, "1"),
        FIELD(lineTypes[0].flags2, "2"),
        FIELD(lineTypes[0].flags3, "4"),
        FIELD(lineTypes[0].lineClass, "5"),
        FIELD(lineTypes[0].actType, "6"),
        FIELD(lineTypes[0].actCount, "2"),
        FIELD(lineTypes[0].actTime, "1.5"),
        FIELD(lineTypes[0].actTag, "7"),
        FIELD(lineTypes[0].aparm[0], "10"),
        FIELD(lineTypes[0].aparm[1], "11"),
        FIELD(lineTypes[0].aparm[2], "12"),
        FIELD(lineTypes[0].aparm[3], "13"),
        FIELD(lineTypes[0].aparm[4], "7"),
        FIELD(lineTypes[0].aparm[5], "15"),
        FIELD(lineTypes[0].aparm[6], "9"),
        FIELD(lineTypes[0].aparm[7], "17"),
        FIELD(lineTypes[0].aparm[8], "18"),
        FIELD(lineTypes[0].aparm9, "IMP"),
        FIELD(lineTypes[0].tickerStart, "1"),
        FIELD(lineTypes[0].tickerEnd, "2"),
        FIELD(lineTypes[0].tickerInterval, "35"),
        FIELD(lineTypes[0].actSound, "pstart"),
        FIELD(lineTypes[0].deactSound, "pstop"),
        FIELD(lineTypes[0].evChain, "301"),
        FIELD(lineTypes[0].actChain, "302"),
        FIELD(lineTypes[0].deactChain, "303"),
        FIELD(lineTypes[0].wallSection, "3"),
        FIELD(lineTypes[0].actTexture, "SW1ON"),
        FIELD(lineTypes[0].deactTexture, "SW1OFF"),
        FIELD(lineTypes[0].actMessage, "Going up"),
        FIELD(lineTypes[0].deactMessage, "Stopped"),
        FIELD(lineTypes[0].texMoveAngle, "90"),
        FIELD(lineTypes[0].texMoveSpeed, "2"),
        FIELD(lineTypes[0].iparm[0], "16"),
        FIELD(lineTypes[0].iparmName[0], ""),
        FIELD(lineTypes[0].iparm[19], "0"),
        FIELD(lineTypes[0].iparmName[19], "MAP02"),
        FIELD(lineTypes[0].fparm[0], "0.5"),
        FIELD(lineTypes[0].fparm[19], "-3"),
        FIELD(lineTypes[0].sparm[0], "first"),
        FIELD(lineTypes[0].sparm[4], "last"),

        FIELD(sectorTypes[0].id, "40"),
        FIELD(sectorTypes[0].comment, "Blinking"),
        FIELD(sectorTypes[0].flags, "16"),
        FIELD(sectorTypes[0].actTag, "3"),
        FIELD(sectorTypes[0].chain[0], "1"),
        FIELD(sectorTypes[0].chainFlags[0], "32"),
        FIELD(sectorTypes[0].start[0], "2"),
        FIELD(sectorTypes[0].end[0], "3"),
        FIELD(sectorTypes[0].interval[0][0], "4"),
        FIELD(sectorTypes[0].interval[0][1], "5"),
        FIELD(sectorTypes[0].count[0], "6"),
        FIELD(sectorTypes[0].chain[1], "11"),
        FIELD(sectorTypes[0].chain[2], "21"),
        FIELD(sectorTypes[0].chain[3], "31"),
        FIELD(sectorTypes[0].count[3], "36"),
        FIELD(sectorTypes[0].ambientSound, "wind"),
        FIELD(sectorTypes[0].ambientInterval[0], "1"),
        FIELD(sectorTypes[0].ambientInterval[1], "9"),
        FIELD(sectorTypes[0].texMoveAngle[0], "45"),
        FIELD(sectorTypes[0].texMoveAngle[1], "135"),
        FIELD(sectorTypes[0].texMoveSpeed[0], "1"),
        FIELD(sectorTypes[0].texMoveSpeed[1], "2"),
        FIELD(sectorTypes[0].windAngle, "180"),
        FIELD(sectorTypes[0].windSpeed, "0.5"),
        FIELD(sectorTypes[0].verticalWind, "0.25"),
        FIELD(sectorTypes[0].gravity, "0.8"),
        FIELD(sectorTypes[0].friction, "0.9"),
        FIELD(sectorTypes[0].lightFunc, "abcz"),
        FIELD(sectorTypes[0].lightInterval[0], "2"),
        FIELD(sectorTypes[0].lightInterval[1], "4"),
        FIELD(sectorTypes[0].colorFunc[0], "az"),
        FIELD(sectorTypes[0].colorInterval[0][1], "8"),
        FIELD(sectorTypes[0].colorFunc[1], "bz"),
        FIELD(sectorTypes[0].colorInterval[1][0], "3"),
        FIELD(sectorTypes[0].colorFunc[2], "cz"),
        FIELD(sectorTypes[0].colorInterval[2][1], "9"),
        FIELD(sectorTypes[0].floorFunc, "zyx"),
        FIELD(sectorTypes[0].floorScale, "16"),
        FIELD(sectorTypes[0].floorOffset, "-8"),
        FIELD(sectorTypes[0].floorInterval[0], "1"),
        FIELD(sectorTypes[0].floorInterval[1], "5"),
        FIELD(sectorTypes[0].ceilingFunc, "xyz"),
        FIELD(sectorTypes[0].ceilingScale, "32"),
        FIELD(sectorTypes[0].ceilingOffset, "8"),
        FIELD(sectorTypes[0].ceilingInterval[0], "6"),
        FIELD(sectorTypes[0].ceilingInterval[1], "7"),
    });
}

//
// The last label wins
//

TEST_F(EffectsKindsTest, LastLabelWins)
{
    // All blocks go into one database, so an index in the checks below is the block's place among
    // those of its own kind: the second Line is lineTypes[1]. The lower-case id in the finale also
    // shows that labels match without regard to case.
    ASSERT_EQ(Read(R"(
        Finale { ID = "a"  Script { first }  id = "b"  Script { second } }
        Decoration { Texture = "WALL"  Flat = "FLOOR" }
        Decoration { Flat = "FLOOR"  Texture = "WALL" }
        Group { Texture { ID = "A" } Texture { ID = "B" } Flat { ID = "C" } }
        Group { Flat { ID = "D" } Texture { ID = "E" } }
        Line { Ap0 = 1  Health above = 2  Health below = 3  Ap1 = 4  Ap9 = "IMP"  Thing type = "ZOMBIE" }
        Line { Ip3 = 12  Ip4 = "NAME"  Ip5 = "NAME"  Ip5 = 7  Ip6 = 8  Ip6 = "LATER" }
        Sector { Floor chain = 1  Floor chain = 2  Ticker chain count = 5 }
    )"),
              1)
        << qefError;
    // Labels that share a field overwrite each other in text order: Ap0 = 1 and then Health above
    // = 2 leave 2 in aparm[0], while Health below = 3 and then Ap1 = 4 leave 4 in aparm[1]. A
    // group's isTexture follows its latest member block, so a Flat after two Textures turns it to
    // 0, yet all three members stay. The two halves of an integer parameter are separate fields,
    // so neither order of name and number clears the other.
    CheckFields(db, {
        FIELD(finales[0].id, "b"),
        FIELD(finales[0].script, "second"),
        FIELD(decorations[0].name, "FLOOR"),
        FIELD(decorations[0].isTexture, "0"),
        FIELD(decorations[1].name, "WALL"),
        FIELD(decorations[1].isTexture, "1"),
        FIELD(groups[0].count, "3"),  // textures, then a flat: a flat group
        FIELD(groups[0].isTexture, "0"),
        FIELD(groups[0].members[2].name, "C"),
        FIELD(groups[1].count, "2"),
        FIELD(groups[1].isTexture, "1"),
        FIELD(lineTypes[0].aparm[0], "2"),
        FIELD(lineTypes[0].aparm[1], "4"),
        FIELD(lineTypes[0].aparm9, "ZOMBIE"),
        FIELD(lineTypes[1].iparm[3], "12"),
        FIELD(lineTypes[1].iparmName[3], ""),
        FIELD(lineTypes[1].iparm[4], "0"),
        FIELD(lineTypes[1].iparmName[4], "NAME"),
        FIELD(lineTypes[1].iparm[5], "7"),  // a name and an integer live side by side
        FIELD(lineTypes[1].iparmName[5], "NAME"),
        FIELD(lineTypes[1].iparm[6], "8"),
        FIELD(lineTypes[1].iparmName[6], "LATER"),
        FIELD(sectorTypes[0].chain[0], "2"),
        FIELD(sectorTypes[0].count[3], "5"),
        FIELD(sectorTypes[0].count[4], "0"),  // no label reaches the fifth chain
        FIELD(sectorTypes[0].chain[4], "0"),
    });
}

//
// Finale scripts
//

TEST_F(EffectsKindsTest, ScriptBlocks)
{
    // Each case is the value of a Script label, put into a finale by the loop below. The block
    // strings carry C++ escapes on top of the parser's, so the backslash case reads as two
    // backslashes, a b, and a backslash with n: the pair is stored as one backslash, while the
    // backslash and n are stored as they are.
    struct {
        const char *name;
        const char *block;  // the Script label's value
        // The expected text has its tokens joined by single spaces whatever the spacing was, so
        // a=b; becomes a = b ; and comments vanish. Strings keep their outer quotes.
        const char *script;
    } cases[] = {
        {"words and an escaped quote", "{ a b \"x\\\"\" }", "a b \"x\"\"\""},
        {"empty", "{ }", ""},
        {"right after the brace", "{}", ""},
        {"with an equals sign", "= { a }", "a"},
        {"lines and comments", "{\n  wait 1 # a comment\n  #> block\n comment <# text\n}",
         "wait 1 text"},
        {"special tokens", "{ a=b; *c }", "a = b ; * c"},
        {"backslashes", "{ \"a\\\\b\\nc\" }", "\"a\\b\\nc\""},
        {"a string over two lines", "{ \"ab\n    cd\" }", "\"abcd\""},
        {"braces do not nest", "{ a { b } ID = \"after\"", "a { b"},
    };
    // The case about nested braces has to stay last, because the check after the loop looks at the
    // finale it leaves behind.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh database the finales of earlier cases would stay, and finales[0] would
        // be the first case's record in all rounds.
        Reset();
        // The closing brace added here ends the finale. In the last case the script stops at the
        // first closing brace, so the ID label after it is read as the finale's own and this brace
        // still matches.
        ASSERT_EQ(Read(std::string("Finale { Script ") + c.block + " }"), 1) << qefError;
        // An empty block has to store an empty text, not leave the pointer null.
        ASSERT_NE(db.finales[0].script, nullptr);
        EXPECT_STREQ(db.finales[0].script, c.script);
    }
    // Uses the database of the last round: the ID was read as a label, not swallowed as part of
    // the script.
    EXPECT_STREQ(db.finales[0].id, "after");
}

// A text that ends inside a script is an error, yet the finale and its script text remain in the
// database.
TEST_F(EffectsKindsTest, ScriptEndsWithTheText)
{
    // The text ends at three different points: between two tokens, inside an open string, and
    // before the opening brace. The last one has to stay last, since the check after the loop
    // expects its empty script.
    for (const char *text : {"Finale { Script { a b", "Finale { Script { a \"open", "Finale { Script ="}) {
        SCOPED_TRACE(text);
        // Also clears qefError, so the message found below comes from this round's read and not
        // from the one before, which expects the same words.
        Reset();
        EXPECT_EQ(Read(text), 0);
        EXPECT_NE(ErrorMessage().find("Unexpected end of file."), std::string::npos) << qefError;
        ASSERT_NE(db.finales[0].script, nullptr);  // what was read stays
    }
    // The text ended before any token of the script, and the script is still an empty text instead
    // of null.
    EXPECT_STREQ(db.finales[0].script, "");
}

// A script longer than its buffer is cut with a warning, and the block and
// the text go on after it.
TEST_F(EffectsKindsTest, OversizedScriptIsCut)
{
    // 70000 characters are more than the 65535 a script can hold, so this one string overruns the
    // buffer by itself. The variable is called string, which is why the type is written
    // std::string throughout this test.
    std::string words, string(70000, 'q');
    // 20000 times five characters make 100000, so here the limit is passed by adding many short
    // tokens.
    for (int i = 0; i < 20000; i++)
        words += " word";
    // The three cases reach the limit in different ways. In the third, 65530 characters of words
    // are 13106 whole words; without the leading space they are stored as 65529 characters. The
    // separating space and the twelve characters of the quoted string would make 65542, so the
    // limit falls inside the string.
    struct {
        const char *name;
        std::string script;
        // Only the beginning is compared, because the length is checked separately and the full
        // texts are too long to write out. The space at the front of words is not stored.
        std::string stored;  // its start
    } cases[] = {
        {"many tokens", words, "word word"},
        {"one long string", "\"" + string + "\"", "\"qqq"},
        {"a string at the limit", words.substr(0, 65530) + " \"abcdefghij\"", "word word"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Throws away earlier console output, so the warning looked for below must come from this
        // read.
        TakeConsoleText();
        // The ID after the script and the second finale show where reading resumed. If the rest of
        // an oversized script were left in the input, its words would be taken for labels and the
        // read would fail.
        ASSERT_EQ(Read("Finale { Script {" + c.script + " } ID = \"end\" } Finale { ID = \"next\" }"),
                  1)
            << qefError;
        // Has to hold before finales[1] is looked at below.
        ASSERT_EQ(Count(DK_FINALES), 2);
        const char *script = db.finales[0].script;
        // The cut script fills the buffer to its last usable character, with the closing NUL not
        // counted.
        EXPECT_EQ(std::strlen(script), 65535u);
        EXPECT_EQ(std::string(script, c.stored.size()), c.stored);
        EXPECT_STREQ(db.finales[0].id, "end");
        EXPECT_STREQ(db.finales[1].id, "next");
        // Cutting is reported on the console only; the read itself still returned 1 above.
        EXPECT_NE(TakeConsoleText().find("longer than 65535 characters"), std::string::npos);
    }

    // Exactly at the limit: nothing is cut.
    Reset();
    // The two quotes are stored with the string, so 65533 letters and two quotes make exactly
    // 65535 characters.
    std::string fits(65535 - 2, 'f');
    ASSERT_EQ(Read("Finale { Script { \"" + fits + "\" } }"), 1);
    EXPECT_EQ(std::strlen(db.finales[0].script), 65535u);
    // The loop's last round has already taken its warning from the console, so a match here could
    // only come from this read.
    EXPECT_EQ(TakeConsoleText().find("longer than"), std::string::npos);
}

//
// Decoration lights and group members
//

std::string Repeated(const char *item, int count)
{
    // Builds the repeated blocks for the limit tests. A space goes before each item, which keeps
    // neighbouring blocks apart; a count of 0 gives an empty text.
    std::string text;
    for (int i = 0; i < count; i++)
        text += std::string(" ") + item;
    return text;
}

// Fills a decoration to the limit and then goes one past it. Both reads share one database without
// a reset, so the failing decoration becomes record 1.
TEST_F(EffectsKindsTest, SixteenLightsAndNoMore)
{
    ASSERT_EQ(Read("Decoration {" + Repeated("Light { Flare texture = 5 }", QEF_MAX_DECOR_LIGHTS) +
                   " }"),
              1)
        << qefError;
    // The last slot is filled, which shows that the limit itself is still allowed.
    EXPECT_EQ(db.decorations[0].lights[QEF_MAX_DECOR_LIGHTS - 1].flareTexture, 5);

    // One light more makes the read fail with 0 instead of dropping the extra light.
    EXPECT_EQ(Read("Decoration {" +
                   Repeated("Light { Flare texture = 6 }", QEF_MAX_DECOR_LIGHTS + 1) + " }"),
              0);
    EXPECT_NE(ErrorMessage().find("Too many lights in decoration."), std::string::npos)
        << qefError;
    // The decoration that failed is still counted, so its lights can be looked at below.
    ASSERT_EQ(Count(DK_DECORATIONS), 2);
    // The lights read before the one too many are kept, up to the last slot.
    EXPECT_EQ(db.decorations[1].lights[QEF_MAX_DECOR_LIGHTS - 1].flareTexture, 6);
}

// The same limit check for groups, where Flat and Texture blocks both take up member slots. Again
// the second read adds to the first one's database.
TEST_F(EffectsKindsTest, SixtyFourMembersAndNoMore)
{
    ASSERT_EQ(Read("Group {" + Repeated("Flat { ID = \"F\" }", QEF_MAX_GROUP_MEMBERS) + " }"), 1)
        << qefError;
    // Unlike a decoration's lights, members have a stored count, and a full group has to reach the
    // limit exactly.
    EXPECT_EQ(db.groups[0].count, QEF_MAX_GROUP_MEMBERS);

    // Texture blocks without an ID count as members too, so the one past the limit fails the read.
    EXPECT_EQ(Read("Group {" + Repeated("Texture { Tics = 3 }", QEF_MAX_GROUP_MEMBERS + 1) +
                   " }"),
              0);
    EXPECT_NE(ErrorMessage().find("Too many group members."), std::string::npos) << qefError;
    // The group that failed stays in the database with the members read before the error.
    ASSERT_EQ(Count(DK_GROUPS), 2);
    EXPECT_FLOAT_EQ(db.groups[1].members[QEF_MAX_GROUP_MEMBERS - 1].tics, 3);
}

// A copied decoration's lights are changed in order; the rest stay.
TEST_F(EffectsKindsTest, CopiedDecoration)
{
    // Three decorations result: the source, its copy, and one without the copy mark that must take
    // nothing from the two before it.
    ASSERT_EQ(Read("Decoration { Texture = \"A\" Light { Radius = 2 Halo radius = 3 }"
                   " Light { Radius = 4 } }\n"
                   "Copy Decoration { Light { Radius = 5 } }\n"
                   "Decoration { Light {} }"),
              1)
        << qefError;
    // The copy's only Light block goes to lights[0] again instead of being appended: radius 2
    // becomes 5, the halo radius 3 is left alone, and lights[1] keeps its 4. In the third
    // decoration lights[1] has radius 1 although no block filled it, so the default is present in
    // unused slots as well.
    CheckFields(db, {
        FIELD(decorations[1].name, "A"),
        FIELD(decorations[1].isTexture, "1"),
        FIELD(decorations[1].lights[0].radius, "5"),
        FIELD(decorations[1].lights[0].haloRadius, "3"),
        FIELD(decorations[1].lights[1].radius, "4"),
        FIELD(decorations[2].name, ""),
        FIELD(decorations[2].lights[1].radius, "1"),
    });
}

//
// Line types: integer parameters
//

TEST_F(EffectsKindsTest, IntegerParameterErrors)
{
    // A value that starts with a quote is read as a name, so an unclosed one gives the string
    // error and not the integer one. The parameters end at Ip19, and the chain labels at the
    // fourth chain, so Ip20 and Fifth chain are unknown labels.
    struct {
        const char *text;
        // Only a part of the full message, searched for within it.
        const char *error;
    } cases[] = {
        {"Line { Ip0 = ; }", "Missing integer value."},
        {"Line { Ip0 =", "Missing integer value."},
        {"Line { Ip0 = \"open", "Syntax error in string value."},
        {"Line { Ip20 = 1 }", "Unknown label. (Ip20)"},
        {"Sector { Fifth chain = 1 }", "Unknown label. (Fifth chain)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Read(c.text), 0);
        EXPECT_NE(ErrorMessage().find(c.error), std::string::npos) << qefError;
    }

    // 100 characters are more than the name field keeps.
    std::string name(100, 'n');
    // The failed cases above were read into this database too; after the reset the next line type
    // is record 0.
    Reset();
    ASSERT_EQ(Read("Line { Ip1 = \"" + name + "\" Ip2 = 5 }"), 1) << qefError;
    // 63 characters of the name are kept and the rest is cut without an error.
    EXPECT_EQ(std::string(db.lineTypes[0].iparmName[1]), name.substr(0, 63));
    // The whole string was consumed although only its start was stored, so the label after it is
    // read normally.
    EXPECT_EQ(db.lineTypes[0].iparm[2], 5);
}

}  // namespace
