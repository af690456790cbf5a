// The texture catalogue: both entry layouts and TEXTURE2, name lookups,
// a table of damaged PNAMES and TEXTUREx lumps, flats and translations,
// glow flags, the colour translation tables and the custom-texture tests.
#include "texture_session.h"

#include "core/qx_game.h"
#include "core/z_zone.h"

#include <cstring>
#include <memory>

namespace {

// Two patches and the names of four more, one of them missing.
std::vector<WadLump> PatchLumps()
{
    // The second name is in lower case while its lump is PB, so textures that use index 1 also
    // prove that patch names match whatever their case. Index 2, NOSUCH, has no lump; a texture
    // that refers to it must fail to load.
    return {{"PLAYPAL", WallTestPalette()},
            {"PNAMES", Tex_PatchNames({"PA", "pb", "NOSUCH"})},
            {"PA", Tex_SolidPatch(4, 4, 10)},
            {"PB", Tex_SolidPatch(2, 8, 20)}};
}

// The order fixes the texture numbers the tests rely on: "-" is 0, WallOne 1 and LONGNAME 2. A
// patch is given as x origin, y origin and index into PNAMES, so {-3, 7, 1} puts PB at -3, 7. The
// 1 that ends WallOne is its masked word. LONGNAME fills all eight characters of the name field,
// which leaves no room for a terminating zero.
std::vector<TextureDef> FirstTextures()
{
    return {{"-", 1, 1, {}},
            {"WallOne", 64, 128, {{0, 0, 0}, {-3, 7, 1}}, 1},
            {"LONGNAME", 16, 16, {{2, 2, 1}}}};
}

std::vector<WadLump> TextureLumps(int32_t layout, bool withTexture2)
{
    std::vector<WadLump> lumps = PatchLumps();
    lumps.push_back({"TEXTURE1", Tex_TextureLump(FirstTextures(), layout)});
    // Numbering runs on from TEXTURE1 into TEXTURE2, so SECOND becomes texture 3.
    if (withTexture2)
        lumps.push_back({"TEXTURE2", Tex_TextureLump({{"SECOND", 8, 8, {{0, 0, 0}}}}, layout)});
    return lumps;
}

using TextureCatalogue = TextureSession;

TEST_F(TextureCatalogue, BothLayoutsReadTheSameTexturesAndTexture2Follows)
{
    const struct {
        int32_t layout;
        bool withTexture2;
        int32_t maskedFlag;  // the masked word counts in the standard layout only
    } cases[] = {{0, true, TXF_MASKED}, {3, true, 0}, {0, false, TXF_MASKED}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        // Set before loading, because the reader takes the entry layout from this variable and not
        // from the lump.
        textureLayout = c.layout;
        EXPECT_EQ(LoadTextures(TextureLumps(c.layout, c.withTexture2)), "");
        ASSERT_EQ(numTextures, c.withTexture2 ? 4 : 3);
        const CompositeTexture *wall = R_GetTexture(1);
        EXPECT_STREQ(wall->name, "WallOne");
        EXPECT_EQ(wall->width, 64);
        EXPECT_EQ(wall->height, 128);
        EXPECT_EQ(wall->flags, c.maskedFlag);
        ASSERT_EQ(wall->patchCount, 2);
        EXPECT_EQ(wall->patches[0].lump, W_CheckNumForName("PA"));
        EXPECT_EQ(wall->patches[1].originX, -3);
        EXPECT_EQ(wall->patches[1].originY, 7);
        EXPECT_EQ(wall->patches[1].lump, W_CheckNumForName("PB"));
        EXPECT_EQ(R_CheckTextureNumForName("SECOND"), c.withTexture2 ? 3 : -1);
        // The bound is inclusive: the translation table has one entry more than there are
        // textures, and that entry starts as its own number too.
        for (int32_t i = 0; i <= numTextures; i++) {
            EXPECT_EQ(textureTranslations[i].current, i);
            EXPECT_EQ(textureTranslations[i].next, i);
        }
        // Gives the next case a fresh session, so nothing from one layout can satisfy the checks
        // of another. The fixture's own closing TearDown pairs with the last SetUp.
        TearDown();
        SetUp();
    }
}

TEST_F(TextureCatalogue, NamesAreFoundIgnoringCaseOverEightCharacters)
{
    LoadTextures(TextureLumps(0, true));
    // A leading dash gives texture 0 whatever follows it. LONGNAMEX finds LONGNAME because the
    // ninth character is not compared, while LONGNAM fails because a shorter name is not taken as
    // a prefix. Empty and null names give -1.
    const struct {
        const char *name;
        int32_t number;
    } cases[] = {{"-", 0},          {"-ANYTHING", 0},  {"wallone", 1}, {"WALLONE", 1},
                 {"LONGNAMEX", 2},  {"LONGNAM", -1},   {"second", 3},  {"NOTHERE", -1},
                 {"", -1},          {nullptr, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(R_CheckTextureNumForName(c.name), c.number) << (c.name ? c.name : "null");
    EXPECT_EQ(R_TextureNumForName("WallOne"), 1);
    EXPECT_EQ(R_GetTexture(-1), nullptr);
    EXPECT_EQ(R_GetTexture(numTextures), nullptr);
    // The number of a flat is its lump number, so any lump name can be looked up, here that of a
    // patch.
    EXPECT_EQ(R_FlatNumForName("PA"), W_CheckNumForName("PA"));
    EXPECT_DEATH(R_TextureNumForName("NOTHERE"), "R_TextureNumForName: NOTHERE not found!");
    // The message shows the name cut to eight characters, hence NOFLATHE.
    EXPECT_DEATH(R_FlatNumForName("NOFLATHERE"), "R_FlatNumForName: NOFLATHE not found");
}

TEST_F(TextureCatalogue, OfEqualNamesTheFirstIsFound)
{
    LoadTextures({{"P", Tex_SolidPatch(8, 8, 1)},
                  {"PNAMES", Tex_PatchNames({"P"})},
                  {"TEXTURE1", Tex_TextureLump({{"-", 1, 1, {}},
                                                {"twin", 8, 8, {{0, 0, 0}}},
                                                {"TWIN", 8, 8, {{0, 0, 0}}}})},
                  {"TEXTURE2", Tex_TextureLump({{"Twin", 8, 8, {{0, 0, 0}}}})}});
    // The three spellings are textures 1, 2 and 3, the last of them from TEXTURE2. Both lookups
    // must give 1, so neither an exact match of case nor a later lump takes precedence.
    EXPECT_EQ(R_CheckTextureNumForName("TWIN"), 1);
    EXPECT_EQ(R_CheckTextureNumForName("twin"), 1);
}

TEST_F(TextureCatalogue, AnUnknownLayoutMakesNoRecords)
{
    // The lumps are well formed in layout 0; the variable alone makes the entries unreadable. The
    // textures are still counted from the directory, and "-" still gives 0 since that answer needs
    // no record.
    textureLayout = 1;
    LoadTextures(TextureLumps(0, false));
    EXPECT_EQ(numTextures, 3);
    EXPECT_EQ(R_GetTexture(1), nullptr);
    EXPECT_EQ(R_CheckTextureNumForName("WallOne"), -1);
    EXPECT_EQ(R_CheckTextureNumForName("-"), 0);
}

// A lump in a block of exactly its size, so that a read past its end is
// a heap overflow.
struct ExactLump {
    explicit ExactLump(const std::string &bytes) : data(new uint8_t[bytes.size() + 1]), size(bytes.size())
    {
        std::memcpy(data.get(), bytes.data(), bytes.size());
    }
    std::unique_ptr<uint8_t[]> data;
    size_t size;
};

// Overwrites four bytes in a copy, so the length stays the same and just that field is damaged.
// The caller's string remains good for the next case. An offset past the end makes replace throw.
std::string WithInt32(std::string bytes, size_t offset, int32_t value)
{
    std::string field;
    Tex_Put32(field, value);
    return bytes.replace(offset, 4, field);
}

std::string WithInt16(std::string bytes, size_t offset, int32_t value)
{
    std::string field;
    Tex_Put16(field, value);
    return bytes.replace(offset, 2, field);
}

TEST_F(TextureCatalogue, DamagedLumpsAreRefusedNamingTheLumpOrTheTexture)
{
    // Puts the patches in the lump directory without reading any textures. The cases hand their
    // own buffers to R_ReadTextures, but patch names are still resolved through this directory.
    Load(PatchLumps());
    const std::string pnames = Tex_PatchNames({"PA", "PB", "NOSUCH"});
    const std::string one = Tex_TextureLump({{"WALL", 8, 8, {{0, 0, 1}, {4, 0, 0}}}});
    const size_t entry = 8;       // the one entry after count and offset
    // In the standard layout the header takes 22 bytes, with the width at 12, the height at 14 and
    // the patch count at 20. Patches of ten bytes follow, with the PNAMES index at 4, so the index
    // of the second patch is at patches + 14.
    const size_t patches = entry + 22;
    // The messages are regular expressions, hence the escaped brackets. The cuts are chosen by
    // what is still readable: 14 bytes of the entry keep the name, so WALL is reported, while 3
    // bytes do not and the texture is called unnamed. Cutting at patches + 15 leaves the first
    // patch whole and splits the second. Index 3 is the first one past the three names; index 2 is
    // in range but names NOSUCH, so it gives a different error.
    const struct {
        const char *what;
        std::string pnames, texture1, texture2;
        const char *message;
    } cases[] = {
        {"PNAMES short", pnames.substr(0, 2), one, "", "bad PNAMES"},
        {"PNAMES count past its end", WithInt32(pnames, 0, 4), one, "", "bad PNAMES \\(4 names"},
        {"PNAMES count negative", WithInt32(pnames, 0, -1), one, "", "bad PNAMES"},
        {"TEXTURE1 empty", pnames, "", "", "bad texture directory in TEXTURE1"},
        {"directory past its end", pnames, WithInt32(one, 0, 100), "", "bad texture directory in TEXTURE1"},
        {"TEXTURE2 count negative", pnames, one, WithInt32(one, 0, -5), "bad texture directory in TEXTURE2"},
        {"entry offset past the end", pnames, WithInt32(one, 4, 4000), "", "bad texture directory"},
        {"entry offset negative", pnames, WithInt32(one, 4, -8), "", "bad texture directory"},
        {"entry header cut", pnames, one.substr(0, entry + 14), "", "texture WALL runs past the end of TEXTURE1"},
        {"entry name cut", pnames, one.substr(0, entry + 3), "", "texture \\(unnamed\\) runs past"},
        {"patch list cut", pnames, one.substr(0, patches + 15), "", "the patches of texture WALL run past the end of TEXTURE1"},
        {"patch count negative", pnames, WithInt16(one, entry + 20, -2), "", "bad patch count -2 in texture WALL"},
        {"patch count huge", pnames, WithInt16(one, entry + 20, 30000), "", "the patches of texture WALL run past"},
        {"patch index past PNAMES", pnames, WithInt16(one, patches + 4, 3), "", "bad patch index 3 in texture WALL \\(PNAMES has 3\\)"},
        {"patch index negative", pnames, WithInt16(one, patches + 14, -1), "", "bad patch index -1 in texture WALL"},
        {"patch lump missing", pnames, WithInt16(one, patches + 4, 2), "", "Missing patch in texture WALL"},
        {"width negative", pnames, WithInt16(one, entry + 12, -8), "", "bad size -8 x 8 of texture WALL"},
        {"width zero", pnames, WithInt16(one, entry + 12, 0), "", "bad size 0 x 8 of texture WALL"},
        {"height huge", pnames, WithInt16(one, entry + 14, 20000), "", "bad size 8 x 20000 of texture WALL"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ExactLump p(c.pnames), t1(c.texture1), t2(c.texture2);
        // The statement dies in a child process, so the catalogue of this process stays unread
        // between cases. An empty texture2 is passed as null, meaning no such lump, whereas an
        // empty texture1 is a real pointer with size 0 and must be refused.
        EXPECT_DEATH(R_ReadTextures(p.data.get(), p.size, t1.data.get(), t1.size,
                                    c.texture2.empty() ? nullptr : t2.data.get(), t2.size),
                     c.message);
    }
    // The undamaged lumps read.
    ExactLump p(pnames), t1(one);
    R_ReadTextures(p.data.get(), p.size, t1.data.get(), t1.size, nullptr, 0);
    EXPECT_EQ(R_GetTexture(0)->patchCount, 2);
}

TEST_F(TextureCatalogue, TheLumpsOfTheDirectoryAreRead)
{
    std::vector<WadLump> lumps = PatchLumps();
    lumps.push_back({"TEXTURE1", Tex_TextureLump({{"WALL", 8, 8, {{0, 0, 2}}}})});
    Load(lumps);
    // Unlike the table above, this goes through R_InitData, which finds PNAMES and TEXTURE1 by
    // itself. Patch index 2 is NOSUCH, so the expected error proves that the lumps were reached.
    EXPECT_DEATH(R_InitData(), "R_InitTextures: Missing patch in texture WALL");
}

TEST_F(TextureCatalogue, FlatsAreMadeOnceInTheirBucketsAndCollected)
{
    LoadTextures(TextureLumps(0, false));
    // R_FindFlat just looks, while R_GetFlat makes the flat on first use.
    EXPECT_EQ(R_FindFlat(5), nullptr);
    const int32_t lumps[] = {5, 5 + FLAT_HASH_SIZE, 7};  // the first two share a bucket
    for (int32_t lump : lumps) {
        Flat *flat = R_GetFlat(lump);
        EXPECT_EQ(flat->lump, lump);
        EXPECT_EQ(flat->translation.current, lump);
        EXPECT_EQ(flat->translation.next, lump);
        // The AND is 255 only if all three components have their low eight bits set, so one
        // comparison checks the whole colour.
        EXPECT_EQ(flat->color[0] & flat->color[1] & flat->color[2], 255);
        EXPECT_EQ(R_GetFlat(lump), flat);
    }
    EXPECT_EQ(R_FindFlat(5)->lump, 5);
    int32_t count = 0;
    Flat **all = R_CollectFlats(&count);
    EXPECT_EQ(count, 3);
    // The list ends with a null after the counted flats, and the caller frees it.
    EXPECT_EQ(all[3], nullptr);
    Z_Free(all);
    // Drops the flats made so far; pointers from R_GetFlat must not be kept across it.
    R_UpdateFlats();
    EXPECT_EQ(R_FindFlat(5), nullptr);
}

TEST_F(TextureCatalogue, TranslationsShowAnotherNumberAndGiveThePrevious)
{
    LoadTextures(TextureLumps(0, true));
    // The result is the number shown before the call: first 1, the texture itself, then the 3 set
    // by this line.
    EXPECT_EQ(R_SetTextureTranslation(1, 3), 1);
    EXPECT_EQ(R_SetTextureTranslation(1, 2), 3);
    const TextureTranslation *translation = R_GetTranslation(1, 1);
    EXPECT_EQ(translation->current, 2);
    EXPECT_EQ(translation->next, 2);
    EXPECT_EQ(translation->inter, 0);
    // Flat 40 does not exist yet. Setting its translation makes it, and a new flat shows itself,
    // so the previous number is 40.
    EXPECT_EQ(R_SetFlatTranslation(40, 41), 40);
    EXPECT_EQ(R_FindFlat(40)->translation.current, 41);
    // Numbers without a translation change nothing.
    EXPECT_EQ(R_SetTextureTranslation(-1, 2), -1);
    // One past numTextures is the first number refused, since the translation table also has an
    // entry for numTextures itself.
    EXPECT_EQ(R_SetTextureTranslation(numTextures + 1, 2), -1);
    EXPECT_EQ(R_GetTranslation(1, numTextures + 1), nullptr);
}

TEST_F(TextureCatalogue, GlowFlagsAreSetByTheGameAndReadThroughTranslations)
{
    LoadTextures(TextureLumps(0, true));
    // The low bits carry the number and 0x10000 the glow flag. The sign bit selects textures
    // instead of flats; the next line writes it as -0x7FFFFFFF - 1 because the positive constant
    // does not fit a signed 32-bit integer.
    QX_SetInteger(EV_TEXTURE_FLAG, 0x10000 | 30);  // flat 30 glows
    QX_SetInteger(EV_TEXTURE_FLAG, -0x7FFFFFFF - 1 + 0x10000 + 2);  // texture 2 glows
    EXPECT_EQ(R_FlatFlags(30), FLF_GLOW);
    EXPECT_EQ(R_TextureFlags(2), TXF_GLOW);
    EXPECT_EQ(R_TextureFlags(1), TXF_MASKED);
    R_SetTextureTranslation(1, 2);
    // Texture 1 loses its masked flag here, because the flags come wholly from texture 2 and are
    // not merged.
    EXPECT_EQ(R_TextureFlags(1), TXF_GLOW);  // the flags of the texture shown
    EXPECT_EQ(R_TextureFlags(0), 0);
    Con_SetInteger("rend-glow", 0);
    EXPECT_EQ(R_FlatFlags(30), 0);
    EXPECT_EQ(R_TextureFlags(2), 0);
    // Must be on again before the next check, or the flat would read 0 because of the setting and
    // not because its flag was cleared.
    Con_SetInteger("rend-glow", 1);
    QX_SetInteger(EV_TEXTURE_FLAG, 30);  // cleared
    EXPECT_EQ(R_FlatFlags(30), 0);
    QX_SetInteger(EV_TEXTURE_FLAG, -0x7FFFFFFF - 1 + 500);  // no such texture: ignored
}

TEST_F(TextureCatalogue, TheEngineValuesAnswerFromTheCatalogue)
{
    LoadTextures(TextureLumps(0, true));
    // A query takes two steps: setting the value picks the texture, then EV_QUERY_RESULT gives its
    // height in fixed point. An unknown number such as 99 resets the result to 0, so the 128 of
    // the query before does not linger.
    QX_SetInteger(EV_QUERY_TEXTURE_HEIGHT, 1);
    EXPECT_EQ(QX_GetInteger(EV_QUERY_RESULT), 128 << FRACBITS);
    QX_SetInteger(EV_QUERY_TEXTURE_HEIGHT, 99);
    EXPECT_EQ(QX_GetInteger(EV_QUERY_RESULT), 0);
    QX_SetInteger(EV_TEXTURE_LAYOUT, 3);
    EXPECT_EQ(textureLayout, 3);
    skyFlatNum = 12;
    EXPECT_EQ(QX_GetInteger(EV_SKY_FLAT), 12);
    R_InitTranslationTables();
    // The pointer travels through the integer interface, so it is compared as an intptr_t.
    EXPECT_EQ(QX_GetInteger(EV_TRANSLATION_TABLES), (intptr_t)translationTables);
    EXPECT_EQ(numLumpTexInfo, W_NumLumps());
    // Reads the last entry to show that the array covers every lump and starts cleared.
    EXPECT_EQ(lumpTexInfo[numLumpTexInfo - 1].texture[0], 0u);
}

TEST_F(TextureCatalogue, TranslationTablesComeFromTheLumpsAfterTheFirst)
{
    std::vector<WadLump> lumps = {{"OTHER", std::string(256, 'x')}};
    // Table k is filled with k + 1, so a table read from the wrong lump shows up as a wrong value.
    // From TRANTBL10 on the names are longer than the eight characters of a WAD lump name, so
    // position in the directory has to identify those lumps.
    for (int32_t k = 0; k < 20; k++) {  // trantbl0 and 19 more: the last table has no lump
        std::string table(256, (char)(k + 1));
        if (k == 4)
            table.resize(255);  // short
        lumps.push_back({"TRANTBL" + std::to_string(k), table});
    }
    Load(lumps);
    R_InitTranslationTables();
    ASSERT_NE(translationTables, nullptr);
    // The tables start on a 256-byte boundary, so the low byte of an address within them is the
    // colour index.
    EXPECT_EQ((uintptr_t)translationTables % 256, 0u);
    for (int32_t k = 0; k < NUM_TRANSLATION_TABLES; k++) {
        const uint8_t *table = translationTables + 256 * k;
        // Table 4 has a lump one byte short and table 20 has none; both fall back to the identity,
        // where entry 0 is 0 and entry 255 is 255.
        bool identity = k == 4 || k == 20;
        EXPECT_EQ(table[0], identity ? 0 : k + 1) << k;
        EXPECT_EQ(table[255], identity ? 255 : k + 1) << k;
    }
    R_UpdateTranslationTables();
    EXPECT_EQ(translationTables[256 * 3], 4);
}

TEST_F(TextureCatalogue, WithoutTranslationLumpsEveryTableIsTheIdentity)
{
    Load(PatchLumps());
    R_InitTranslationTables();
    for (int32_t k = 0; k < NUM_TRANSLATION_TABLES; k++) {
        // Steps of 51 sample 0, 51, 102, 153, 204 and 255, so both ends are covered.
        for (int32_t i = 0; i < 256; i += 51)
            EXPECT_EQ(translationTables[256 * k + i], i);
    }
}

TEST_F(TextureCatalogue, CustomTexturesAndTheDecorationsAllowedOnThem)
{
    LoadTextures(TextureLumps(0, false), "IWAD");
    EXPECT_EQ(R_IsCustomTexture(1), 0);
    const int32_t iwadFlat = W_CheckNumForName("PA");
    // WallOne becomes custom through its second patch, although its own definition still comes
    // from the first file. Texture 0 has no patches and so stays original.
    Load({{"PB", Tex_SolidPatch(2, 8, 30)}, {"MYFLAT", Tex_Flat(1)}});  // replaces a patch of WallOne
    R_UpdateData();
    EXPECT_EQ(R_IsCustomTexture(1), 1);
    EXPECT_EQ(R_IsCustomTexture(0), 0);
    const int32_t pwadFlat = W_CheckNumForName("MYFLAT");
    DecorationDefinition decor = {};
    // With no flags just the original resources are allowed, and 0x1 forbids those. Custom ones
    // need 0x2 and external ones 0x4. The external cases use texture 0, which is original, so
    // being external outweighs where the texture came from.
    const struct {
        int32_t isTexture, number, external;
        uint32_t flags;
        int32_t allowed;
    } cases[] = {
        {1, 0, 0, 0, 1},   {1, 0, 0, 0x1, 0}, {1, 1, 0, 0, 0},   {1, 1, 0, 0x2, 1},
        {1, 0, 1, 0, 0},   {1, 0, 1, 0x4, 1}, {0, iwadFlat, 0, 0, 1}, {0, pwadFlat, 0, 0x1, 0},
        {0, pwadFlat, 0, 0x2, 1},
    };
    for (const auto &c : cases) {
        decor.isTexture = c.isTexture;
        decor.flags = c.flags;
        EXPECT_EQ(R_IsAllowedDecoration(&decor, c.number, c.external), c.allowed)
            << c.isTexture << " " << c.number << " " << c.external << " " << c.flags;
    }
    DecorLightDefinition light = {};
    EXPECT_EQ(R_IsValidLightDecoration(&light), 0);
    // One component above zero is enough; a light that is black in all three is not valid.
    light.color[2] = 0.5f;
    EXPECT_EQ(R_IsValidLightDecoration(&light), 1);
}

TEST_F(TextureCatalogue, AReloadReadsTheTexturesAgain)
{
    LoadTextures(TextureLumps(0, false));
    // The added file has no PNAMES of its own, so patch 0 of ADDED is resolved through the names
    // loaded earlier. After R_UpdateData the three old textures keep their numbers and ADDED
    // follows as 3.
    Load({{"TEXTURE2", Tex_TextureLump({{"ADDED", 8, 8, {{0, 0, 0}}}})}});
    R_UpdateData();
    EXPECT_EQ(numTextures, 4);
    EXPECT_EQ(R_CheckTextureNumForName("ADDED"), 3);
    // The directory has grown by a lump, so the array indexed by lump must have been made anew at
    // the new size.
    EXPECT_EQ(numLumpTexInfo, W_NumLumps());
}

}  // namespace
