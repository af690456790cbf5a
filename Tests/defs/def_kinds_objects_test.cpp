// The object blocks: every label of Thing, State, Sprite, Light, Model and
// its sub-models, Sound and Music read into the database; labels that share
// a field; copies; the sub-model limit; "-" taken from the previous model.
#include "defs/def_kinds_objects.h"

#include "defs/def_kinds_fields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

//
// Field checks: a field of a record formatted as text, next to the expected
// value formatted the same way (numbers with %g, arrays joined by spaces).
//

std::string Format(const char *text)
{
    // A null text needs a form of its own: std::string cannot be built from a null pointer, and a
    // check has to tell a text that was not set from an empty one.
    return text ? text : "(null)";
}

std::string Format(double value)
{
    // Enough for a %g number, which has six significant digits, a sign, a point and an exponent at
    // most.
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Whole numbers are written in full, without the rounding to six digits that %g would bring.
std::string Format(int32_t value)
{
    return std::to_string(value);
}

// Flag fields need an overload of their own: a uint32_t converts equally well to int32_t and
// double, so the call would be ambiguous without it. It also keeps 2147483648 from turning
// negative.
std::string Format(uint32_t value)
{
    return std::to_string(value);
}

// Small unsigned fields are shown as numbers, not as characters.
std::string Format(uint8_t value)
{
    return std::to_string(value);
}

template <size_t N>
std::string Format(const char (&text)[N])
{
    return text;
}

// Puts a whole array into one text, so a single check covers all its elements: misc values 1, -2,
// 16 and 8 become "1 -2 16 8". The length comes from the field's type, so elements that the text
// did not set are part of the expected value too.
template <typename T, size_t N>
std::string Format(const T (&values)[N])
{
    std::string text;
    // The space goes before all elements but the first. The elements are built-in types, for which
    // only functions declared above this template are found, so a new Format overload for an
    // element type belongs above it.
    for (size_t i = 0; i < N; i++)
        text += (i ? " " : "") + Format(values[i]);
    return text;
}

// One expected field value. The tables made of these are built before the database has any
// records, so a check stores how to fetch its value and not the value itself.
struct RecordCheck {
    // The field's path as written in the check, shown when the comparison fails.
    const char *name;
    // A plain function pointer, which a lambda converts to only if it captures nothing.
    std::string (*actual)(const DefinitionDatabase &db);
    // Already formatted when the table is built, by the same Format functions as the actual value.
    std::string expected;
};

// CHECK(models, 0, sub[0].frame, "f") gets the name models[0].sub[0].frame and a lambda that reads
// that path. The index is pasted into a lambda without captures, so it has to be a constant and
// not a local variable. The array is indexed without a bounds test, so a test has to make certain
// that the record exists before it runs the check.
#define CHECK(array, index, field, expected) \
    {#array "[" #index "]." #field, \
     [](const DefinitionDatabase &db) { return Format(db.array[index].field); }, \
     Format(expected)}

//
// The fixture
//

class ObjectKindsTest : public KindsTest {
protected:
    // Hides the fixture's own Read, so callers with a std::string pass c_str(). The second
    // parameter lets a test give two texts different file names. As in the fixture, 1 means
    // success and 0 an error described in qefError.
    int32_t Read(const char *text, const char *name = "objects.qef")
    {
        return QEF_ReadData(&db, text, name);
    }

    // Takes the table by reference so that its length is deduced; as a pointer it could not be
    // looped over.
    template <size_t N>
    void ExpectFields(const RecordCheck (&checks)[N])
    {
        // A mismatch does not end the loop, so one run lists all fields that are wrong.
        for (const RecordCheck &check : checks)
            EXPECT_EQ(check.actual(db), check.expected) << check.name;
    }
};

//
// Every kind in one text
//

const char allKindsText[] = R"(
Flag { ID = "mf_solid" Value = 2 }
Flag { ID = "mf_shootable" Value = 4 }
Flag { ID = "mf2_float" Value = 0x10 }
Flag { ID = "mf3_big" Value = 2147483648 }
Flag { ID = "statef_bright" Value = 1 }
Flag { ID = "lgf_nohalo" Value = 8 }
Flag { ID = "mg_weapon" Value = 32 }
Flag { ID = "df_bright" Value = 64 }
Flag { ID = "df_noz" Value = 128 }
Flag { ID = "bm_add" Value = 3 }
Flag { ID = "sf_repeat" Value = 256 }

Thing "the imp" {
    ID = "IMP"  editor NUMBER = 3001  Name = "Imp"
    Spawn state = "IMP_STND"  See   state = "IMP_RUN1"  Pain state = "IMP_PAIN"
    Melee state = "IMP_ATK1"  Missile state = "IMP_ATK2"  Crash state = "IMP_CRASH"
    Death state = "IMP_DIE1"  Xdeath state = "IMP_XDIE1"  Raise state = "IMP_RAISE1"
    See sound = "bgsit1"  Attack sound = "claw"  Pain sound = "popain"
    Death sound = "bgdth1"  Active sound = "bgact"
    Reaction time = 8  Pain chance = 200  Spawn health = 60
    Speed = 8.5  Radius = 20  Height = 56  Mass = 100  Damage = 3
    Flags = solid | shootable  Flags2 = float  Flags3 = "mf3_big mf_solid"
    Misc1 = 1  Misc2 = -2  Misc3 = 0x10  Misc4 = 010
}

State {
    ID = "IMP_STND"  Flags = bright  Sprite = "TROOX"  Frame = 32769  Tics = 10
    Action = "A_Look"  Next state = "IMP_STND2"  Misc1 = 5  Misc2 = 6  Misc3 = 7
    Execute = "echo \"stand\""
}
State { ID = "IMP_STND2" }

Sprite { ID = "TROO" }

Light {
    State = "IMP_STND"  Map = "MAP01"  X Offset = 1.5  Y Offset = -2
    Size = 40  Red = 1  Green = 0.5  Blue = 0.25  Sector levels { 64 160 }
    Flags = nohalo  Top map = "TOPMAP"  Bottom map = "BOTMAP"  Side map = "SIDEMAP"
}
Light { Origin { 1 2 3 }  Intensity = 0.5  Color = { 0.1 0.2 0.3 } }

Model {
    ID = "IMP_MODEL"  State = "IMP_STND"  Off = 1  Sprite = "TROO"  Sprite frame = 2
    Group = weapon  Selector = 3  Flags = bright | noz  Inter = 0.5
    Interpolate { 0.25 0.75 }  Skin tics = 4  Scale XYZ { 1 2 3 }  Resize = 1.5
    Offset XYZ { 4 5 6 }  Shadow radius = 12
    Md2 {
        File = "Actors/Imp/Imp.md2"  Frame = "idle1"  Frame range = 4  Blending mode = add
        Skin = 1  Skin file = "imp.png"  Skin range = 2  Offset XYZ { 0.5 1 1.5 }
        Flags = noz  Transparent = 0.25  Parm = 0.75  Selskin mask = 3  Selskin shift = 2
        Selskins { 1 2 3 }  Shiny skin = "shiny.png"  Shiny = 0.5
        Shiny color { 0.125 0.25 0.375 }  Shiny reaction = 0.625
    }
    Sub { File = "Actors/Imp/Eyes.md2" }
}

Sound {
    ID = "claw"  Lump = "DSCLAW"  Name = "Claw swipe"  Link = "pistol"  Link pitch = 100
    Link volume = 50  Priority = 64  Max channels = 2  Group = 1  Flags = repeat
    File name = "Sounds/claw.wav"
}

Music { ID = "e1m1"  Lump = "D_E1M1"  Ext = "Music/e1m1.ogg"  CD track = 2 }
)";

// The expected results of the text above. Flag words are joined by bits: solid | shootable is 2 +
// 4 = 6, and a model's bright | noz is 64 + 128 = 192. The same word can differ by block: bright
// gives 1 in a state, through statef_bright, and 64 in a model, through df_bright. The sprite name
// TROOX is cut to four characters, and 010 is read as octal, giving 8.
const RecordCheck allKindsChecks[] = {
    CHECK(flags, 3, value, 2147483648u),

    CHECK(things, 0, id, "IMP"),
    CHECK(things, 0, editorNumber, 3001),
    CHECK(things, 0, name, "Imp"),
    CHECK(things, 0, spawnState, "IMP_STND"),
    CHECK(things, 0, seeState, "IMP_RUN1"),
    CHECK(things, 0, painState, "IMP_PAIN"),
    CHECK(things, 0, meleeState, "IMP_ATK1"),
    CHECK(things, 0, missileState, "IMP_ATK2"),
    CHECK(things, 0, crashState, "IMP_CRASH"),
    CHECK(things, 0, deathState, "IMP_DIE1"),
    CHECK(things, 0, xDeathState, "IMP_XDIE1"),
    CHECK(things, 0, raiseState, "IMP_RAISE1"),
    CHECK(things, 0, seeSound, "bgsit1"),
    CHECK(things, 0, attackSound, "claw"),
    CHECK(things, 0, painSound, "popain"),
    CHECK(things, 0, deathSound, "bgdth1"),
    CHECK(things, 0, activeSound, "bgact"),
    CHECK(things, 0, reactionTime, 8),
    CHECK(things, 0, painChance, 200),
    CHECK(things, 0, spawnHealth, 60),
    CHECK(things, 0, speed, 8.5),
    CHECK(things, 0, radius, 20),
    CHECK(things, 0, height, 56),
    CHECK(things, 0, mass, 100),
    CHECK(things, 0, damage, 3),
    CHECK(things, 0, flags, 6u),
    CHECK(things, 0, flags2, 16u),
    CHECK(things, 0, flags3, 0x80000002u),  // a quoted expression takes no prefix
    CHECK(things, 0, misc, "1 -2 16 8"),

    CHECK(states, 0, id, "IMP_STND"),
    CHECK(states, 0, flags, 1u),
    CHECK(states, 0, sprite, "TROO"),
    CHECK(states, 0, frame, 32769),
    CHECK(states, 0, tics, 10),
    CHECK(states, 0, action, "A_Look"),
    CHECK(states, 0, nextState, "IMP_STND2"),
    CHECK(states, 0, misc, "5 6 7"),
    CHECK(states, 0, execute, "echo \"stand\""),
    CHECK(states, 1, execute, nullptr),

    CHECK(sprites, 0, name, "TROO"),

    CHECK(lights, 0, state, "IMP_STND"),
    CHECK(lights, 0, uniqueMapId, "MAP01"),
    CHECK(lights, 0, origin, "1.5 -2 0"),
    CHECK(lights, 0, size, 40),
    CHECK(lights, 0, color, "1 0.5 0.25"),
    CHECK(lights, 0, sectorLevels, "64 160"),
    CHECK(lights, 0, flags, 8u),
    CHECK(lights, 0, topMap.name, "TOPMAP"),
    CHECK(lights, 0, bottomMap.name, "BOTMAP"),
    CHECK(lights, 0, sideMap.name, "SIDEMAP"),
    CHECK(lights, 1, origin, "1 2 3"),
    CHECK(lights, 1, size, 0.5),
    CHECK(lights, 1, color, "0.1 0.2 0.3"),

    CHECK(models, 0, id, "IMP_MODEL"),
    CHECK(models, 0, state, "IMP_STND"),
    CHECK(models, 0, off, 1),
    CHECK(models, 0, sprite, "TROO"),
    CHECK(models, 0, spriteFrame, 2),
    CHECK(models, 0, group, 32u),
    CHECK(models, 0, selector, 3),
    CHECK(models, 0, flags, 192u),
    CHECK(models, 0, inter, 0.5),
    CHECK(models, 0, interpolate, "0.25 0.75"),
    CHECK(models, 0, skinTics, 4),
    CHECK(models, 0, scale, "1 2 3"),
    CHECK(models, 0, resize, 1.5),
    CHECK(models, 0, offset, "4 5 6"),
    CHECK(models, 0, shadowRadius, 12),
    CHECK(models, 0, sub[0].modelFile, "Actors/Imp/Imp.md2"),
    CHECK(models, 0, sub[0].frame, "idle1"),
    CHECK(models, 0, sub[0].frameRange, 4),
    CHECK(models, 0, sub[0].blendMode, 3u),
    CHECK(models, 0, sub[0].skin, 1),
    CHECK(models, 0, sub[0].skinFile, "imp.png"),
    CHECK(models, 0, sub[0].skinRange, 2),
    CHECK(models, 0, sub[0].offset, "0.5 1 1.5"),
    CHECK(models, 0, sub[0].flags, 128u),
    CHECK(models, 0, sub[0].transparency, 0.25),
    CHECK(models, 0, sub[0].parameter, 0.75),
    CHECK(models, 0, sub[0].selSkinMask, 3),
    CHECK(models, 0, sub[0].selSkinShift, 2),
    CHECK(models, 0, sub[0].selSkins, "1 2 3 0 0 0 0 0"),
    CHECK(models, 0, sub[0].shinySkin, "shiny.png"),
    CHECK(models, 0, sub[0].shininess, 0.5),
    CHECK(models, 0, sub[0].shinyColor, "0.125 0.25 0.375"),
    CHECK(models, 0, sub[0].shinyReaction, 0.625),
    CHECK(models, 0, sub[1].modelFile, "Actors/Imp/Eyes.md2"),
    CHECK(models, 0, sub[1].shinyColor, "1 1 1"),  // the adder's, not mentioned
    CHECK(models, 0, sub[2].modelFile, ""),

    CHECK(sounds, 0, id, "claw"),
    CHECK(sounds, 0, lump, "DSCLAW"),
    CHECK(sounds, 0, name, "Claw swipe"),
    CHECK(sounds, 0, link, "pistol"),
    CHECK(sounds, 0, linkPitch, 100),
    CHECK(sounds, 0, linkVolume, 50),
    CHECK(sounds, 0, priority, 64),
    CHECK(sounds, 0, channels, 2),
    CHECK(sounds, 0, group, 1),
    CHECK(sounds, 0, flags, 256u),
    CHECK(sounds, 0, externalFile, "Sounds/claw.wav"),

    CHECK(music, 0, id, "e1m1"),
    CHECK(music, 0, lump, "D_E1M1"),
    CHECK(music, 0, externalFile, "Music/e1m1.ogg"),
    CHECK(music, 0, cdTrack, 2),
};

// Reads a text with all the object kinds in one go and checks the counts first, then the fields,
// and last that nothing was printed.
TEST_F(ObjectKindsTest, EveryKindInOneText)
{
    ASSERT_EQ(Read(allKindsText), 1) << qefError;
    // The expected number of records by kind. The Md2 and Sub blocks are not among them, because
    // they fill slots inside their model.
    const struct {
        DefinitionKind kind;
        int32_t count;
    } counts[] = {{DK_FLAGS, 11}, {DK_THINGS, 1}, {DK_STATES, 2}, {DK_SPRITES, 1},
                  {DK_LIGHTS, 2}, {DK_MODELS, 1}, {DK_SOUNDS, 1}, {DK_MUSIC, 1}};
    // Stops the test at a wrong count, because the table goes on to index records such as
    // states[1] and lights[1].
    for (const auto &c : counts)
        ASSERT_EQ(Count(c.kind), c.count) << "kind " << c.kind;
    ExpectFields(allKindsChecks);
    EXPECT_EQ(TakeConsoleText(), "");  // every flag name was defined
}

// Semicolons after every value, as syntax version 5 needs them.
TEST_F(ObjectKindsTest, VersionFiveText)
{
    // The closing braces of lists and nested blocks are followed by a semicolon as well, but the
    // numbers inside a list are not separated by any.
    ASSERT_EQ(Read("Header { Version = 5; }\n"
                   "Model { State = \"S\"; Scale = 2; Md2 { File = \"a\"; Selskins { 4 }; }; };\n"
                   "Light { Color { 1 2 3 }; Size = 4; };"),
              1)
        << qefError;
    // Scale with one number fills all three axes. A list with a single Selskins value sets the
    // first element and leaves the other seven at 0. The light's size comes after a list, so it
    // also shows that the semicolon behind the list was passed.
    const RecordCheck checks[] = {
        CHECK(models, 0, scale, "2 2 2"),
        CHECK(models, 0, sub[0].selSkins, "4 0 0 0 0 0 0 0"),
        CHECK(lights, 0, size, 4),
    };
    ExpectFields(checks);
}

//
// Labels that share a field, and repeated labels: the last one read wins
//

struct LastLabelCase {
    // A complete text with one block, also used to name the case when it fails.
    const char *text;
    // Looks at record 0, so the text has to be read into an empty database.
    RecordCheck check;
};

// Where two labels share a field, most pairs are tried in both orders. A label for one element
// changes just that element: Origin { 1 2 3 } and then X Offset = 7 give "7 2 3". A label for the
// whole vector replaces it all. Scale and Offset differ here: Scale = 2 sets all three axes, while
// Offset = 5 sets only the middle one, so { 1 2 3 } becomes "1 5 3".
const LastLabelCase lastLabelCases[] = {
    {"Light { Size = 4 Intensity = 3 }", CHECK(lights, 0, size, 3)},
    {"Light { Intensity = 3 Size = 4 }", CHECK(lights, 0, size, 4)},
    {"Light { Origin { 1 2 3 } X Offset = 7 }", CHECK(lights, 0, origin, "7 2 3")},
    {"Light { Y Offset = 7 Origin { 1 2 3 } }", CHECK(lights, 0, origin, "1 2 3")},
    {"Light { Color { 1 1 1 } Green = 0.5 }", CHECK(lights, 0, color, "1 0.5 1")},
    {"Light { Blue = 0.5 Color { 1 1 1 } }", CHECK(lights, 0, color, "1 1 1")},
    {"Model { Scale = 2 }", CHECK(models, 0, scale, "2 2 2")},
    {"Model { Scale = 2 Scale XYZ { 1 2 3 } }", CHECK(models, 0, scale, "1 2 3")},
    {"Model { Scale XYZ { 1 2 3 } Scale = 2 }", CHECK(models, 0, scale, "2 2 2")},
    {"Model { Offset = 5 }", CHECK(models, 0, offset, "0 5 0")},
    {"Model { Offset XYZ { 1 2 3 } Offset = 5 }", CHECK(models, 0, offset, "1 5 3")},
    {"Model { Offset = 5 Offset XYZ { 1 2 3 } }", CHECK(models, 0, offset, "1 2 3")},
    {"Model { Md2 { File = \"a\" File = \"b\" } }", CHECK(models, 0, sub[0].modelFile, "b")},
    {"Sound { Ext = \"a\" File = \"b\" File name = \"c\" }",
     CHECK(sounds, 0, externalFile, "c")},
    {"Sound { File name = \"c\" Ext = \"a\" }", CHECK(sounds, 0, externalFile, "a")},
    {"Sound { File name = \"c\" File = \"b\" }", CHECK(sounds, 0, externalFile, "b")},
    {"Music { Ext = \"a\" File name = \"c\" File = \"b\" }",
     CHECK(music, 0, externalFile, "b")},
    {"Music { File = \"b\" Ext = \"a\" }", CHECK(music, 0, externalFile, "a")},
    {"Music { Ext = \"a\" File name = \"c\" }", CHECK(music, 0, externalFile, "c")},
    {"Thing { ID = \"A\" Speed = 1 id = \"B\" SPEED = 2 }", CHECK(things, 0, id, "B")},
    {"Thing { Misc2 = 1 Misc2 = 2 }", CHECK(things, 0, misc, "0 2 0 0")},
    // The first text is freed when the second replaces it.
    {"State { Execute = \"first\" Execute = \"second\" }", CHECK(states, 0, execute, "second")},
};

// Runs the table above, one text to a round.
TEST_F(ObjectKindsTest, LastLabelWins)
{
    for (const LastLabelCase &c : lastLabelCases) {
        SCOPED_TRACE(c.text);
        // Starts from an empty database so that index 0 in the check is this case's record.
        Reset();
        // Has to succeed before the check below reads from the record.
        ASSERT_EQ(Read(c.text), 1) << qefError;
        EXPECT_EQ(c.check.actual(db), c.check.expected) << c.check.name;
    }
}

//
// Copies
//

TEST_F(ObjectKindsTest, CopiedLightKeepsWhatItDoesNotSet)
{
    // Defines the flag directly in the database, so the text can use the word nohalo without a
    // Flag block of its own.
    QEF_AddFlag(&db, "lgf_nohalo", 8);
    // The first light sets everything except its colour and the copy sets nothing else, so any
    // other value found in the second light must have come from the first.
    ASSERT_EQ(Read("Light { State = \"S\" Map = \"MAP01\" Origin { 1 2 3 } Size = 5\n"
                   "        Sector levels { 10 20 } Flags = nohalo\n"
                   "        Top map = \"T\" Bottom map = \"B\" Side map = \"D\" }\n"
                   "Copy Light { Color { 1 0 0 } }"),
              1)
        << qefError;
    // Makes certain that the copy exists before lights[1] is read.
    ASSERT_EQ(Count(DK_LIGHTS), 2);
    // The last check looks at the source: its colour is still "0 0 0", so the copy is a record of
    // its own and setting it does not write back.
    const RecordCheck checks[] = {
        CHECK(lights, 1, state, "S"),           CHECK(lights, 1, uniqueMapId, "MAP01"),
        CHECK(lights, 1, origin, "1 2 3"),      CHECK(lights, 1, size, 5),
        CHECK(lights, 1, sectorLevels, "10 20"), CHECK(lights, 1, flags, 8u),
        CHECK(lights, 1, topMap.name, "T"),     CHECK(lights, 1, bottomMap.name, "B"),
        CHECK(lights, 1, sideMap.name, "D"),    CHECK(lights, 1, color, "1 0 0"),
        CHECK(lights, 0, color, "0 0 0"),
    };
    ExpectFields(checks);
}

// A copied model's sub-models are filled again from the first; what a
// sub-model block leaves out stays as copied.
TEST_F(ObjectKindsTest, CopiedModelRefillsItsSubmodels)
{
    // The source has two sub-models and the copy mentions only one, which separates a block that
    // is filled again from one that is left alone.
    ASSERT_EQ(Read("Model { State = \"S\" Scale = 3\n"
                   "        Md2 { File = \"a\" Frame = \"f\" Skin = 3 } Md2 { File = \"b\" } }\n"
                   "Copy Model { Md2 { Frame = \"x\" } }"),
              1)
        << qefError;
    // The copy's Md2 block goes to sub[0], not to the next free slot. There Frame changes from f
    // to x, while the file a and the skin 3 stay; sub[1] has no block in the copy and keeps its
    // file b. The source still has its frame f.
    const RecordCheck checks[] = {
        CHECK(models, 1, state, "S"),           CHECK(models, 1, scale, "3 3 3"),
        CHECK(models, 1, sub[0].modelFile, "a"), CHECK(models, 1, sub[0].frame, "x"),
        CHECK(models, 1, sub[0].skin, 3),       CHECK(models, 1, sub[1].modelFile, "b"),
        CHECK(models, 0, sub[0].frame, "f"),
    };
    ExpectFields(checks);
}

// Only lights and models copy. A state owns its Execute text; an uncopied
// state gets none of the earlier one's, and destroying both frees each once.
TEST_F(ObjectKindsTest, OtherKindsIgnoreTheCopyMark)
{
    // Each pair is a filled block and an empty one marked as a copy. The star before Sprite is the
    // other way to write the mark. It is accepted for these kinds without an error, so the read
    // returns 1.
    ASSERT_EQ(Read("Thing { ID = \"T\" Speed = 3 } Copy Thing {}\n"
                   "State { ID = \"S\" Execute = \"echo\" } Copy State {}\n"
                   "Sprite { ID = \"SPRA\" } * Sprite {}\n"
                   "Sound { ID = \"snd\" } Copy Sound {}\n"
                   "Music { ID = \"mus\" } Copy Music {}"),
              1)
        << qefError;
    // The second record of each kind has to look newly made, with empty names and a speed of 0.
    // For the second state's Execute text the check expects null and not an empty text. The first
    // state must still have its own text.
    const RecordCheck checks[] = {
        CHECK(things, 1, id, ""),     CHECK(things, 1, speed, 0),
        CHECK(states, 1, id, ""),     CHECK(states, 1, execute, nullptr),
        CHECK(states, 0, execute, "echo"),
        CHECK(sprites, 1, name, ""),  CHECK(sounds, 1, id, ""),
        CHECK(music, 1, id, ""),
    };
    ExpectFields(checks);
}

//
// Sub-models
//

std::string ModelWithSubmodels(const char *state, int count)
{
    // The state is written before the sub-models, so it is already known when one too many is met
    // and the error can name it.
    std::string text = std::string("Model { State = \"") + state + "\"";
    // Even numbers use Md2 and odd ones Sub, so both labels count towards the same slots: m0 is an
    // Md2 block and m1 a Sub block. The number in the file name tells which slot a block should
    // reach.
    for (int i = 0; i < count; i++)
        text += (i % 2 ? " Sub { File = \"m" : " Md2 { File = \"m") + std::to_string(i) + "\" }";
    return text + " }";
}

// Two full models follow each other in one text. If the slots were not counted from zero again for
// the second one, it would pass the limit with its first block.
TEST_F(ObjectKindsTest, EightSubmodelsInEachModel)
{
    std::string text = ModelWithSubmodels("A", 8) + ModelWithSubmodels("B", 8);
    ASSERT_EQ(Read(text.c_str()), 1) << qefError;
    // The first, second and last slots are enough to show the order, as the file name holds the
    // block's number.
    const RecordCheck checks[] = {
        CHECK(models, 0, sub[0].modelFile, "m0"), CHECK(models, 0, sub[1].modelFile, "m1"),
        CHECK(models, 0, sub[7].modelFile, "m7"), CHECK(models, 1, sub[0].modelFile, "m0"),
        CHECK(models, 1, sub[7].modelFile, "m7"),
    };
    ExpectFields(checks);
}

// One sub-model past the limit ends the program, unlike too many lights in a decoration, where the
// read just returns 0.
TEST_F(ObjectKindsTest, NinthSubmodelIsFatal)
{
    std::string text = ModelWithSubmodels("IMP_STND", 9);
    // The statement runs in a child process, so this test's database is not touched. The expected
    // text is a regular expression matched against the child's error output, which is why the
    // parentheses and the last dot are escaped.
    EXPECT_DEATH(Read(text.c_str()), "QEF_ReadData: Too many submodels \\(IMP_STND\\)\\.");
}

//
// "-" takes the value of the text's previous model
//

TEST_F(ObjectKindsTest, DashTakesThePreviousModelsValue)
{
    // The first model has only dashes and nothing before it, the second has real values, and the
    // third and fourth refer back. The light in between also has a dash, which shows that it
    // neither takes a value nor breaks the link from one model to the next.
    ASSERT_EQ(Read("Model { State = \"-\" Sprite = \"-\" Md2 { File = \"-\" Frame = \"-\" } }\n"
                   "Model { State = \"S1\" Sprite = \"SPR1\"\n"
                   "        Md2 { File = \"a.md2\" Frame = \"f1\" }\n"
                   "        Md2 { File = \"b.md2\" Frame = \"g1\" } }\n"
                   "Light { State = \"-\" }\n"
                   "Model { State = \"-\" Sprite = \"-\" Md2 { File = \"-\" Frame = \"idle\" }\n"
                   "        Md2 { Frame = \"-\" Skin file = \"-\" Shiny skin = \"-\" } }\n"
                   "Model { State = \"-\" Sprite = \"--\" Md2 { File = \" -\" } }"),
              1)
        << qefError;
    // Sub-models inherit slot by slot: the third model's second block takes the frame g1 from the
    // second block before it, not f1 from the first. Its file stays empty because leaving a label
    // out is not the same as writing a dash. The fourth model gets S1 from the third, which had
    // taken it from the second. Only a text that is exactly one dash counts, so "--" and " -" are
    // stored as they are.
    const RecordCheck checks[] = {
        // The first model of the text has nothing to take from.
        CHECK(models, 0, state, "-"),
        CHECK(models, 0, sprite, "-"),
        CHECK(models, 0, sub[0].modelFile, "-"),
        CHECK(models, 0, sub[0].frame, "-"),
        CHECK(models, 2, state, "S1"),
        CHECK(models, 2, sprite, "SPR1"),
        CHECK(models, 2, sub[0].modelFile, "a.md2"),
        CHECK(models, 2, sub[0].frame, "idle"),
        CHECK(models, 2, sub[1].modelFile, ""),
        CHECK(models, 2, sub[1].frame, "g1"),
        CHECK(models, 2, sub[1].skinFile, "-"),  // only the file and frame inherit
        CHECK(models, 2, sub[1].shinySkin, "-"),
        // From the model before it, which has its own values by now.
        CHECK(models, 3, state, "S1"),
        CHECK(models, 3, sprite, "--"),
        CHECK(models, 3, sub[0].modelFile, " -"),
        CHECK(lights, 0, state, "-"),
    };
    ExpectFields(checks);
}

// Both texts go into the same database without a reset, so a model to take from does exist when
// the second one is read, but it belongs to another text.
TEST_F(ObjectKindsTest, DashLooksOnlyInItsOwnText)
{
    ASSERT_EQ(Read("Model { State = \"S1\" }", "first.qef"), 1);
    ASSERT_EQ(Read("Model { State = \"-\" }", "second.qef"), 1);
    // Index 1 is the second text's model. Its dash is stored as plain text, just as for the first
    // model of a single text.
    EXPECT_STREQ(db.models[1].state, "-");
}

//
// Errors
//

TEST_F(ObjectKindsTest, ErrorsKeepWhatWasRead)
{
    // The cases stop at different points, and each check looks at a value from before the error.
    // Selector is a label of a model but not of a sub-model, and an ID without quotes is not a
    // string. A list that breaks off keeps what it had, so { 1 ; } leaves "1 0". A failed Scale
    // leaves the default "1 1 1".
    const struct {
        const char *text;
        // A part of the message, since qefError holds more than these words.
        const char *message;
        // The field that has to survive, in record 0 of its kind.
        RecordCheck check;
    } cases[] = {
        {"Sound { ID = \"a\" Lump = \"DSA\" Bogus = 1 Priority = 5 }", "Unknown label. (Bogus)",
         CHECK(sounds, 0, lump, "DSA")},
        {"Thing { Speed = 2 ID = IMP }", "Syntax error in string value.",
         CHECK(things, 0, speed, 2)},
        {"Model { Md2 { File = \"a\" Selector = 1 } }", "Unknown label. (Selector)",
         CHECK(models, 0, sub[0].modelFile, "a")},
        {"Model { Scale = ; }", "Missing float value.", CHECK(models, 0, scale, "1 1 1")},
        {"Light { Sector levels { 1 ; } }", "Missing integer value.",
         CHECK(lights, 0, sectorLevels, "1 0")},
        {"Music { CD track = 3 Ext = \"cut", "Syntax error in string value.",
         CHECK(music, 0, cdTrack, 3)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Empties both the database and qefError, so neither the record nor the message can be
        // left over from the case before.
        Reset();
        EXPECT_EQ(Read(c.text), 0);
        EXPECT_NE(std::string(qefError).find(c.message), std::string::npos) << qefError;
        // The read has returned 0, but the record that was being filled is still in the database
        // and can be indexed.
        EXPECT_EQ(c.check.actual(db), c.check.expected) << c.check.name;
    }
}

}  // namespace
