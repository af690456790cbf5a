// QEF blocks of the world: map infos, texts, texture environments, values,
// details, reflections and generators read through the engine's own label
// tables; the last label wins, limits, Values paths, copies and what they own.
#include "defs/def_kinds_fields.h"

#include <string>
#include <vector>

namespace {

using WorldKindsTest = KindsTest;

//
// Every kind with its main labels
//

const char *const worldText = R"(
Flag { ID = "mif_nomonsters" Value = 1 }
Flag { ID = "mif_fog" Value = 4 }
Flag { ID = "slf_enable" Value = 2 }
Flag { ID = "bm_add" Value = 3 }
Flag { ID = "gnf_static" Value = 8 }
Flag { ID = "pt_point" Value = 1 }
Flag { ID = "ptf_bright" Value = 16 }

Map {
  ID = "MAP01"  Name = "Entryway"  Author = "Someone"
  Flags = nomonsters | fog
  Music = "runnin"  Par time = 30
  Fog color R = 0.25  Fog color G = 0.5  Fog color B = 0.75
  Fog start = 10  Fog end = 2000  Fog density = 0.01
  Ambient light = 0.2  Gravity = 0.5  Sky height = 0.75  Horizon offset = -0.1
  Execute = "echo hello"
  Sky light color { 1 0.5 0.25 }
  Sky Layer 1 { Flags = enable  Texture = "SKY1"  Offset = 90  Color limit = 0.3 }
  Sky Layer 2 { Texture = "SKY2" }
  Sky Model {
    ID = "moon"  Layer = 2  Frame interval = 0.5  Yaw = 45  Yaw speed = 1.5
    Rotate { 10 20 }  Offset factor { 1 2 3 }  Color { 0.1 0.2 0.3 0.4 }
    Execute = "moonrise"
  }
  Sky Model { ID = "sun" }
}

Text { ID = "HUSTR_E1M1"  Text = "E1M1: Hangar\nAnd \"more\"" }

Texture { ID = "Metal"  Texture { ID = "STEP1" } Texture { ID = "SUPPORT2" } Texture { ID = "DOOR3" } }

Values {
  Player { Speed = "10"  Weapons { First = "Fist" } }
  Version = "1.1"
}

Detail { Wall = "STARTAN3"  Flat = "FLOOR4_8"  Lump = "DTLWALL"  Scale = 2  Strength = 0.5  Distance = 300 }

Reflection {
  Shininess = 0.8  Min color { 0.1 0.2 0.3 }  Blending mode = add
  Shiny map = "Shiny/Metal"  Mask map = "Masks/M1"  Mask width = 2  Mask height = 4
  Flat = "NUKAGE1"
}

Generator {
  State = "S_FIRE"  Flat = "LAVA1"  Mobj = "FIREBALL"  Alt mobj = "SMOKE"  Damage mobj = "IMP"
  Map = "MAP07"  Flags = static  Speed = 5  Speed Rnd = 0.5  Vector { 0 0 1 }  Vector Rnd = 0.25
  Init vector Rnd = 0.125  Center { 1 2 3 }  Submodel = 2  Spawn radius = 16
  Min spawn radius = 4  Distance = 800  Spawn age = 35  Max age = 70  Particles = 100
  Spawn rate = 0.5  Spawn Rnd = 0.1  Presim = 10  Alt start = 3  Alt Rnd = 0.2
  Force axis { 0 1 0 }  Force radius = 64  Force = 0.3  Force origin { 4 5 6 }
  Stage {
    Type = point  Tics = 12  Rnd = 0.5  Color { 1 0.5 0 1 }  Radius = 3  Radius rnd = 0.1
    Flags = bright  Bounce = 0.6  Gravity = 0.1  Resistance = 0.9
    Frame = "FRA0"  End frame = "FRA9"  Spin { 5 6 }  Spin resistance { 0.5 0.25 }
    Sound = "fire"  Volume = 0.7  Hit sound = "hiss"  Hit volume = 0.4  Force { 1 2 3 }
  }
  Stage { Tics = 4 }
}
)";

// One text is read once and then checked field by field. The Flag blocks stand first because the
// later blocks use their names, and each name is written there without its prefix: mif_fog is used
// as fog, bm_add as add, gnf_static as static.
TEST_F(WorldKindsTest, EveryKindWithItsLabels)
{
    // ASSERT, not EXPECT: after a failed read the records indexed below might not be there. The
    // engine's message is printed with the failure.
    ASSERT_EQ(Read(worldText), 1) << qefError;
    EXPECT_EQ(Count(DK_MAP_INFOS), 1);
    EXPECT_EQ(Count(DK_TEXTS), 1);
    EXPECT_EQ(Count(DK_TEXTURE_ENVS), 1);
    // A group adds no record of its own, only its name to the keys inside it. Player and Weapons
    // therefore count for nothing, and Speed, First and Version make the three.
    EXPECT_EQ(Count(DK_VALUES), 3);
    EXPECT_EQ(Count(DK_DETAILS), 1);
    EXPECT_EQ(Count(DK_REFLECTIONS), 1);
    EXPECT_EQ(Count(DK_GENERATORS), 1);
    // Expected values are written as text, whatever the field's type. Flag names arrive as
    // combined numbers: nomonsters | fog is 1 | 4, so "5". Numbered labels count from one but
    // arrays from zero, so Sky Layer 1 lands in skyLayers[0]. The fields of the second sky model
    // and the second stage that the text leaves out show what a new entry starts with, and
    // skyModels[2] shows that the slot after the last model stays empty.
    CheckFields(db, {
        FIELD(mapInfos[0].id, "MAP01"),
        FIELD(mapInfos[0].name, "Entryway"),
        FIELD(mapInfos[0].author, "Someone"),
        FIELD(mapInfos[0].flags, "5"),
        FIELD(mapInfos[0].music, "runnin"),
        FIELD(mapInfos[0].parTime, "30"),
        FIELD(mapInfos[0].fogColor[0], "0.25"),
        FIELD(mapInfos[0].fogColor[1], "0.5"),
        FIELD(mapInfos[0].fogColor[2], "0.75"),
        FIELD(mapInfos[0].fogStart, "10"),
        FIELD(mapInfos[0].fogEnd, "2000"),
        FIELD(mapInfos[0].fogDensity, "0.01"),
        FIELD(mapInfos[0].ambient, "0.2"),
        FIELD(mapInfos[0].gravity, "0.5"),
        FIELD(mapInfos[0].skyHeight, "0.75"),
        FIELD(mapInfos[0].horizonOffset, "-0.1"),
        FIELD(mapInfos[0].execute, "echo hello"),
        FIELD(mapInfos[0].skyLightColor[0], "1"),
        FIELD(mapInfos[0].skyLightColor[2], "0.25"),
        FIELD(mapInfos[0].skyLayers[0].flags, "2"),
        FIELD(mapInfos[0].skyLayers[0].texture, "SKY1"),
        FIELD(mapInfos[0].skyLayers[0].offset, "90"),
        FIELD(mapInfos[0].skyLayers[0].colorLimit, "0.3"),
        FIELD(mapInfos[0].skyLayers[1].texture, "SKY2"),
        FIELD(mapInfos[0].skyModels[0].id, "moon"),
        FIELD(mapInfos[0].skyModels[0].layer, "2"),
        FIELD(mapInfos[0].skyModels[0].frameInterval, "0.5"),
        FIELD(mapInfos[0].skyModels[0].yaw, "45"),
        FIELD(mapInfos[0].skyModels[0].yawSpeed, "1.5"),
        FIELD(mapInfos[0].skyModels[0].rotate[1], "20"),
        FIELD(mapInfos[0].skyModels[0].offsetFactor[2], "3"),
        FIELD(mapInfos[0].skyModels[0].color[3], "0.4"),
        FIELD(mapInfos[0].skyModels[0].execute, "moonrise"),
        FIELD(mapInfos[0].skyModels[1].id, "sun"),
        FIELD(mapInfos[0].skyModels[1].frameInterval, "1"),  // the adder's defaults
        FIELD(mapInfos[0].skyModels[1].color[3], "1"),
        FIELD(mapInfos[0].skyModels[1].execute, "(null)"),
        FIELD(mapInfos[0].skyModels[2].id, ""),

        FIELD(texts[0].id, "HUSTR_E1M1"),
        FIELD(texts[0].text, "E1M1: Hangar\\nAnd \"more\""),  // escapes kept

        FIELD(textureEnvs[0].id, "Metal"),
        FIELD(textureEnvs[0].textureCount.count, "3"),
        FIELD(textureEnvs[0].textures[0], "STEP1"),
        FIELD(textureEnvs[0].textures[1], "SUPPORT2"),
        FIELD(textureEnvs[0].textures[2], "DOOR3"),

        FIELD(values[0].key, "Player|Speed"),
        FIELD(values[0].text, "10"),
        FIELD(values[1].key, "Player|Weapons|First"),
        FIELD(values[1].text, "Fist"),
        FIELD(values[2].key, "Version"),
        FIELD(values[2].text, "1.1"),

        FIELD(details[0].wall, "STARTAN3"),
        FIELD(details[0].flat, "FLOOR4_8"),
        FIELD(details[0].detailFile, "DTLWALL"),
        FIELD(details[0].isFile, "0"),
        FIELD(details[0].scale, "2"),
        FIELD(details[0].strength, "0.5"),
        FIELD(details[0].maxDistance, "300"),

        FIELD(reflections[0].shininess, "0.8"),
        FIELD(reflections[0].minColor[1], "0.2"),
        FIELD(reflections[0].blendMode, "3"),
        FIELD(reflections[0].shinyMap, "Shiny/Metal"),
        FIELD(reflections[0].maskMap, "Masks/M1"),
        FIELD(reflections[0].maskWidth, "2"),
        FIELD(reflections[0].maskHeight, "4"),
        FIELD(reflections[0].name, "NUKAGE1"),
        FIELD(reflections[0].isTexture, "0"),

        FIELD(generators[0].state, "S_FIRE"),
        FIELD(generators[0].flat, "LAVA1"),
        FIELD(generators[0].typeId, "FIREBALL"),
        FIELD(generators[0].altTypeId, "SMOKE"),
        FIELD(generators[0].damageTypeId, "IMP"),
        FIELD(generators[0].map, "MAP07"),
        FIELD(generators[0].flags, "8"),
        FIELD(generators[0].speed, "5"),
        FIELD(generators[0].speedRandom, "0.5"),
        FIELD(generators[0].vector[2], "1"),
        FIELD(generators[0].vectorRandom, "0.25"),
        FIELD(generators[0].initVectorRandom, "0.125"),
        FIELD(generators[0].center[0], "1"),
        FIELD(generators[0].subModel, "2"),
        FIELD(generators[0].spawnRadius, "16"),
        FIELD(generators[0].minSpawnRadius, "4"),
        FIELD(generators[0].maxDistance, "800"),
        FIELD(generators[0].spawnAge, "35"),
        FIELD(generators[0].maxAge, "70"),
        FIELD(generators[0].particles, "100"),
        FIELD(generators[0].spawnRate, "0.5"),
        FIELD(generators[0].spawnRandom, "0.1"),
        FIELD(generators[0].presimTics, "10"),
        FIELD(generators[0].altStart, "3"),
        FIELD(generators[0].altRandom, "0.2"),
        FIELD(generators[0].forceAxis[1], "1"),
        FIELD(generators[0].forceRadius, "64"),
        FIELD(generators[0].force, "0.3"),
        FIELD(generators[0].forceOrigin[2], "6"),
        FIELD(generators[0].stageCount.count, "2"),
        FIELD(generators[0].stages[0].type, "1"),
        FIELD(generators[0].stages[0].tics, "12"),
        FIELD(generators[0].stages[0].ticsRandom, "0.5"),
        FIELD(generators[0].stages[0].color[1], "0.5"),
        FIELD(generators[0].stages[0].radius, "3"),
        FIELD(generators[0].stages[0].radiusRandom, "0.1"),
        FIELD(generators[0].stages[0].flags, "16"),
        FIELD(generators[0].stages[0].bounce, "0.6"),
        FIELD(generators[0].stages[0].gravity, "0.1"),
        FIELD(generators[0].stages[0].resistance, "0.9"),
        FIELD(generators[0].stages[0].frameName, "FRA0"),
        FIELD(generators[0].stages[0].endFrameName, "FRA9"),
        FIELD(generators[0].stages[0].spin[1], "6"),
        FIELD(generators[0].stages[0].spinResistance[1], "0.25"),
        FIELD(generators[0].stages[0].sound.id, "fire"),
        FIELD(generators[0].stages[0].sound.volume, "0.7"),
        FIELD(generators[0].stages[0].hitSound.id, "hiss"),
        FIELD(generators[0].stages[0].hitSound.volume, "0.4"),
        FIELD(generators[0].stages[0].force[2], "3"),
        FIELD(generators[0].stages[0].model, "-1"),
        FIELD(generators[0].stages[1].tics, "4"),
        FIELD(generators[0].stages[1].sound.volume, "1"),  // the stage adder's defaults
        FIELD(generators[0].stages[1].model, "-1"),
    });
}

//
// The last label wins
//

TEST_F(WorldKindsTest, LastLabelWins)
{
    // Each block sets one field twice, either by the same label or by two labels that share a
    // field. "Name" and "name" also show that labels match whatever their case. Lump with File,
    // and Flat with Texture, appear in both orders, since the later label must set the name and
    // also turn the accompanying isFile or isTexture flag its own way, to 0 as well as to 1.
    ASSERT_EQ(Read(R"(
        Map {
          Name = "first"  name = "second"
          Execute = "old"  Execute = "new"
          Sky Layer 2 { Texture = "SKYA"  Offset = 5  Color limit = 0.5 }
          Sky Layer 2 { Texture = "SKYB"  Color limit = 0.25 }
        }
        Text { Text = "one"  Text = "two" }
        Detail { Lump = "DTLUMP"  File = "dt.png" }
        Detail { File = "dt.png"  Lump = "DTLUMP" }
        Detail { Wall = "W1"  Texture = "W2" }
        Reflection { Texture = "STARTAN3"  Flat = "FLAT5" }
        Reflection { Flat = "FLAT5"  Texture = "STARTAN3" }
        Generator { Force = 1  Force axis { 1 2 3 }  Force = 2 }
    )"),
              1)
        << qefError;
    // The second Sky Layer 2 block writes into the same layer and does not clear it first: Texture
    // and Color limit are replaced, while Offset keeps the 5 from the first block. Force axis,
    // placed between the two Force labels, must be matched as a label of its own, so force ends as
    // 2 and the axis keeps its 3.
    CheckFields(db, {
        FIELD(mapInfos[0].name, "second"),
        FIELD(mapInfos[0].execute, "new"),
        FIELD(mapInfos[0].skyLayers[1].texture, "SKYB"),
        FIELD(mapInfos[0].skyLayers[1].offset, "5"),
        FIELD(mapInfos[0].skyLayers[1].colorLimit, "0.25"),
        FIELD(texts[0].text, "two"),
        FIELD(details[0].detailFile, "dt.png"),
        FIELD(details[0].isFile, "1"),
        FIELD(details[1].detailFile, "DTLUMP"),
        FIELD(details[1].isFile, "0"),
        FIELD(details[2].wall, "W2"),
        FIELD(reflections[0].name, "FLAT5"),
        FIELD(reflections[0].isTexture, "0"),
        FIELD(reflections[1].name, "STARTAN3"),
        FIELD(reflections[1].isTexture, "1"),
        FIELD(generators[0].force, "2"),
        FIELD(generators[0].forceAxis[2], "3"),
    });
}

//
// Map: sky models and copies
//

std::string SkyModels(int count)
{
    // Builds count blocks with the IDs m0, m1 and so on up to count - 1. Each has an Execute, so
    // every model carries a text pointer as well as its inline fields. The leading space lets the
    // result follow other text directly, and a count of 0 gives an empty string.
    std::string text;
    for (int i = 0; i < count; i++)
        text += " Sky Model { ID = \"m" + std::to_string(i) + "\" Execute = \"x\" }";
    return text;
}

// Checks both sides of the limit: exactly QEF_MAX_SKY_MODELS models are read, one more fails the
// whole read.
TEST_F(WorldKindsTest, ThirtyTwoSkyModelsAndNoMore)
{
    // The blocks are generated from the constant, but the expected ID is the literal m31, so the
    // test also pins the limit to 32.
    ASSERT_EQ(Read("Map {" + SkyModels(QEF_MAX_SKY_MODELS) + " }"), 1) << qefError;
    EXPECT_STREQ(db.mapInfos[0].skyModels[QEF_MAX_SKY_MODELS - 1].id, "m31");

    // The ID label comes after the surplus model on purpose: if reading went on past the error,
    // the map would be named "late".
    EXPECT_EQ(Read("Map {" + SkyModels(QEF_MAX_SKY_MODELS + 1) + " ID = \"late\" }"), 0);
    EXPECT_NE(ErrorMessage().find("Too many sky models."), std::string::npos) << qefError;
    // The database is not reset between the two reads, so the second map is added after the first.
    // It stays in the list although its read failed, filled up to the point of the error.
    ASSERT_EQ(Count(DK_MAP_INFOS), 2);
    const MapInfoDefinition &map = db.mapInfos[1];
    EXPECT_STREQ(map.skyModels[QEF_MAX_SKY_MODELS - 1].id, "m31");
    EXPECT_STREQ(map.id, "");  // the block ended at the error
    EXPECT_EQ(map.execute, nullptr);  // nothing written past the sky models
}

// Each record owns its texts: removing either leaves the other whole, and
// destroying the database frees the rest (AddressSanitizer reports a text
// freed twice or read after its free).
TEST_F(WorldKindsTest, CopiedMapOwnsItsTexts)
{
    // Copy Map starts from the map before it. The Sky Model blocks in the copy then go through the
    // copied models from the first on: the first block changes only the ID of model 0, which keeps
    // "sky0", and the second replaces the Execute of model 1.
    const char *text = R"(
        Map { ID = "E1M1"  Execute = "map"  Sky Model { Execute = "sky0" } Sky Model { Execute = "sky1" } }
        Copy Map { Sky Model { ID = "changed" } Sky Model { Execute = "mine" } }
    )";
    // Removing the original and removing the copy are separate rounds, since a shared text would
    // be freed by whichever goes first and then be read through the other.
    for (int32_t removed : {0, 1}) {
        SCOPED_TRACE(removed);
        // Starts each round from an empty database; otherwise the second round would find the map
        // left over from the first and the count of 2 would fail.
        Reset();
        ASSERT_EQ(Read(text), 1) << qefError;
        ASSERT_EQ(Count(DK_MAP_INFOS), 2);
        const MapInfoDefinition &first = db.mapInfos[0], &copy = db.mapInfos[1];
        EXPECT_STREQ(copy.id, "E1M1");
        EXPECT_STREQ(copy.skyModels[0].id, "changed");
        EXPECT_STREQ(copy.skyModels[0].execute, "sky0");
        EXPECT_STREQ(copy.skyModels[1].execute, "mine");
        EXPECT_STREQ(first.skyModels[1].execute, "sky1");
        // EXPECT_NE on char pointers compares addresses, not characters. The texts are equal here,
        // but each record must have its own allocation.
        EXPECT_NE(copy.execute, first.execute);
        EXPECT_NE(copy.skyModels[0].execute, first.skyModels[0].execute);

        // Removal closes the gap in the array, so the survivor is at index 0 in both rounds. The
        // references first and copy must not be used after this call, as the slots they name may
        // hold another record or none.
        QEF_RemoveMapInfo(&db, removed);
        ASSERT_EQ(Count(DK_MAP_INFOS), 1);
        const MapInfoDefinition &kept = db.mapInfos[0];
        EXPECT_STREQ(kept.execute, "map");
        EXPECT_STREQ(kept.skyModels[0].execute, "sky0");
        // This text tells the two maps apart: with index 0 removed the copy is left, with its
        // "mine"; with index 1 removed the original is left, with its "sky1".
        EXPECT_STREQ(kept.skyModels[1].execute, removed ? "sky1" : "mine");
    }
}

//
// Text and texture environments
//

TEST_F(WorldKindsTest, TextValues)
{
    // Longer than a text may be. The ID label after it shows that the reader still finds the
    // closing quote and carries on with the block.
    std::string longText(70000, 'x');
    ASSERT_EQ(Read("Text { ID = \"LONG\" Text = \"" + longText + "\" ID = \"after\" }\n"
                   "Text { Text = \"\" }"),
              1)
        << qefError;
    EXPECT_STREQ(db.texts[0].id, "after");
    // An overlong text is cut, not refused: of 70000 characters 65535 are kept, and the read still
    // returns 1.
    EXPECT_EQ(std::strlen(db.texts[0].text), 65535u);
    // An empty quoted text is stored as an empty string. EXPECT_STREQ would fail on a null pointer
    // here.
    EXPECT_STREQ(db.texts[1].text, "");

    // A value without quotes and a quote that is never closed give the same error.
    for (const char *bad : {"Text { Text = word }", "Text { Text = \"open"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Read(bad), 0);
        EXPECT_NE(ErrorMessage().find("Syntax error in text value."), std::string::npos)
            << qefError;
    }
}

TEST_F(WorldKindsTest, TextureEnvironmentErrors)
{
    // Inside a Texture environment the nested Texture blocks take an ID, and Name is unknown to
    // them. The first nested block is valid, so the error comes with one texture already stored.
    EXPECT_EQ(Read("Texture { ID = \"Env\" Texture { ID = \"A\" } Texture { Name = \"B\" } }"), 0);
    EXPECT_NE(ErrorMessage().find("Unknown label. (Name)"), std::string::npos) << qefError;
    ASSERT_EQ(Count(DK_TEXTURE_ENVS), 1);
    // The entry is counted when its block opens, before its labels are read, which makes the count
    // 2 and not 1.
    EXPECT_EQ(db.textureEnvs[0].textureCount.count, 2);  // the entry stays, empty
    EXPECT_STREQ(db.textureEnvs[0].textures[1], "");
}

//
// Values
//

TEST_F(WorldKindsTest, ValuesPaths)
{
    // The group names open at a label are joined with | in front of it, and a closing brace drops
    // the last one: x is read under A and B and becomes "A|B|x", then y, after B has closed,
    // becomes "A|y". The empty group C leaves no trace, in the records or in the path of D. A
    // second Values block starts with an empty path.
    ASSERT_EQ(Read(R"(
        Values {
          A { B { x = "1" } y = "2"  C { } D { E { z = "3" } } }
          top = "a|b|c"
          top = "again"
          Two words = "4"
        }
        Values { after = "5" }
    )"),
              1)
        << qefError;
    // Gathered into one list so that a single comparison covers number, order, keys and texts.
    // Both "top" entries must be there, as a repeated key adds a record and does not replace the
    // earlier one. The bars in "a|b|c" are allowed because they are in a value, not in a label.
    std::vector<std::pair<std::string, std::string>> values;
    for (int32_t i = 0; i < Count(DK_VALUES); i++)
        values.emplace_back(db.values[i].key, db.values[i].text);
    EXPECT_EQ(values, (std::vector<std::pair<std::string, std::string>>{
                          {"A|B|x", "1"},
                          {"A|y", "2"},
                          {"A|D|E|z", "3"},
                          {"top", "a|b|c"},
                          {"top", "again"},
                          {"Two words", "4"},
                          {"after", "5"},
                      }));
}

TEST_F(WorldKindsTest, ValuesErrors)
{
    const char *missing = "Missing semicolon.";
    // The last column shows when a record comes to count. Values finished before the error stay,
    // as "a" does in the first case. A value that can't be read leaves none, but in the version 5
    // cases the missing semicolon is noticed only after the value has been stored, so 1 remains.
    // Version 5 wants a semicolon after each value and each group; without that header semicolons
    // are optional and stray ones are passed over.
    struct {
        const char *name;
        const char *text;
        const char *error;  // null: read
        int32_t values;     // records left
    } cases[] = {
        {"bar in a value label", "Values { a = \"1\" b|c = \"2\" }",
         "Value labels can't include | characters (ASCII 124).", 1},
        {"bar in a group label", "Values { g | h { a = \"1\" } }",
         "Value labels can't include | characters (ASCII 124).", 0},
        {"unquoted value", "Values { a = 1 }", "Syntax error in string value.", 0},
        {"end inside a group", "Values { g { a = \"1\" ", "Unexpected end of file.", 1},
        {"end inside a value", "Values { a = \"1", "Syntax error in string value.", 0},
        {"version 5 with semicolons",
         "Header { Version = 5; } Values { g { a = \"1\"; }; b = \"2\"; }", nullptr, 2},
        {"version 5 value", "Header { Version = 5; } Values { a = \"1\" }", missing, 1},
        {"version 5 group", "Header { Version = 5; } Values { g { a = \"1\"; } }", missing, 1},
        {"version 5 stray semicolon", "Header { Version = 5; } Values { ; a = \"1\"; }",
         "Label without value.", 0},
        {"version 6 stray semicolons", "Values { ; g { a = \"1\" ;} ; b = \"2\" ; }", nullptr, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for the record counts: without it the values of earlier cases would be added to
        // this one's.
        Reset();
        // A null error stands for a read that returns 1; a case with a message must return 0.
        EXPECT_EQ(Read(c.text), !c.error) << qefError;
        if (c.error) {
            // Searched for as a part of the message, so that anything around it does not matter.
            EXPECT_NE(ErrorMessage().find(c.error), std::string::npos) << qefError;
        }
        EXPECT_EQ(Count(DK_VALUES), c.values);
    }
}

//
// Generators
//

std::vector<int32_t> StageTics(const GeneratorDefinition &gen)
{
    // Goes by stageCount.count, the stages in use, and not by the capacity, which can be larger.
    // Comparing the returned list checks the number and the order of the stages at once.
    std::vector<int32_t> tics;
    for (int32_t i = 0; i < gen.stageCount.count; i++)
        tics.push_back(gen.stages[i].tics);
    return tics;
}

// A copy changes the stages its block names, in order, keeps the rest and
// appends further ones with the stage adder's defaults.
TEST_F(WorldKindsTest, CopiedGeneratorsWithFewerAndMoreStages)
{
    // The second copy uses empty Stage blocks to step over stages: its first and third blocks
    // change nothing, its second sets Tics to 8, and its fourth finds no copied stage and appends
    // one.
    ASSERT_EQ(Read(R"(
        Generator {
          State = "S_BASE"
          Stage { Tics = 1  Radius = 10 } Stage { Tics = 2  Volume = 0.5 } Stage { Tics = 3 }
        }
        Copy Generator { Stage { Tics = 9 } }
        Copy Generator { Stage {} Stage { Tics = 8 } Stage {} Stage { Tics = 4 } }
        Generator { Stage { } }
    )"),
              1)
        << qefError;
    // The references below need four records, so a wrong count must end the test here.
    ASSERT_EQ(Count(DK_GENERATORS), 4);
    const GeneratorDefinition &base = db.generators[0], &fewer = db.generators[1],
                              &more = db.generators[2], &fresh = db.generators[3];
    EXPECT_EQ(StageTics(base), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(StageTics(fewer), (std::vector<int32_t>{9, 2, 3}));
    EXPECT_FLOAT_EQ(fewer.stages[0].radius, 10);  // unnamed fields keep the copied values
    // The copy's block names only its first stage, so the second comes over whole, with the volume
    // set in the original.
    EXPECT_FLOAT_EQ(fewer.stages[1].sound.volume, .5f);
    EXPECT_STREQ(fewer.state, "S_BASE");

    // The second copy is made from the first copy, the previous generator.
    EXPECT_EQ(StageTics(more), (std::vector<int32_t>{9, 8, 3, 4}));
    // The appended stage gets the adder's defaults and nothing from the stages before it: its
    // radius is 0, although stage 0 of the same generator has 10.
    EXPECT_EQ(more.stages[3].model, -1);
    EXPECT_FLOAT_EQ(more.stages[3].sound.volume, 1);
    EXPECT_FLOAT_EQ(more.stages[3].hitSound.volume, 1);
    EXPECT_FLOAT_EQ(more.stages[3].radius, 0);

    // An empty Stage block still adds a stage, with tics 0. This generator is not a copy, so
    // neither the stages nor the state of the one before it carry over.
    EXPECT_EQ(StageTics(fresh), (std::vector<int32_t>{0}));
    EXPECT_STREQ(fresh.state, "");

    // A copy that appends nothing has the same capacity as its source, yet its stages are in an
    // array of its own, as the pointer comparisons show.
    EXPECT_EQ(fewer.stageCount.capacity, base.stageCount.capacity);
    EXPECT_NE(fewer.stages, base.stages);
    EXPECT_NE(more.stages, fewer.stages);

    // Each owns its stages: removing one leaves the others intact.
    QEF_RemoveGenerator(&db, 0);
    // With the original gone, the first copy has moved to index 0. It is read through db again
    // because the references above are tied to array slots, not to particular generators.
    EXPECT_EQ(StageTics(db.generators[0]), (std::vector<int32_t>{9, 2, 3}));
}

TEST_F(WorldKindsTest, ErrorsInNestedBlocks)
{
    // Each error lies inside a block or at a value and must still fail the whole read. An unknown
    // label is reported in full, including its number, as with Sky Layer 3. A semicolon where a
    // number is due counts as a missing value, both within braces, where Rotate has got its first
    // number but not its second, and directly after the equals sign.
    struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"Generator { Stage { Tics = 1 Colour { 1 2 3 4 } } }", "Unknown label. (Colour)"},
        {"Map { Sky Layer 3 { Texture = \"SKY3\" } }", "Unknown label. (Sky Layer 3)"},
        {"Map { Sky Model { Rotate { 1 ; } } }", "Missing float value."},
        {"Reflection { Shiny map = Shiny }", "Syntax error in string value."},
        {"Detail { Scale = ; }", "Missing float value."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // There is no reset between the cases, so records of failed blocks may pile up. That does
        // no harm here, as only the result and the message of the latest read are checked.
        EXPECT_EQ(Read(c.text), 0);
        EXPECT_NE(ErrorMessage().find(c.error), std::string::npos) << qefError;
    }
}

}  // namespace
