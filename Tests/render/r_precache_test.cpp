// Precaching a map: the flats of its sectors and the textures of its
// sides are prepared, with every member of their animation groups, and
// nothing in dedicated mode.
#include "texture_session.h"

#include "core/qx_main.h"
#include "map/p_maps.h"
#include "render/r_precache.h"

namespace {

// Runs R_PrecacheLevel on two hand-made sectors and sides and then looks for the traces that
// preparing leaves. SetUp loads a small set of lumps, sets the fixture's arrays as the map's and
// builds one animation group of flats and one of textures. A flat counts as prepared once its
// colour is no longer white, a texture once its masked mark is set. TearDown empties the map
// arrays, which point into the fixture.
class PrecacheTest : public TextureSession {
protected:
    void SetUp() override
    {
        TextureSession::SetUp();
        std::string holed = Tex_Patch(2, {{{0, {4, 4}}}, {}});  // column 1 empty
        // Textures are known by their position in TEXTURE1: "-" is 0, USED 1, UNUSED 2, ANIM1 3
        // and ANIM2 4. The numbers in the sides, the groups and the tests depend on this order.
        LoadTextures({{"PLAYPAL", WallTestPalette()},
                      {"PNAMES", Tex_PatchNames({"HOLED"})},
                      {"HOLED", holed},
                      {"TEXTURE1", Tex_TextureLump({{"-", 1, 1, {}},
                                                    {"USED", 2, 2, {{0, 0, 0}}},
                                                    {"UNUSED", 2, 2, {{0, 0, 0}}},
                                                    {"ANIM1", 2, 2, {{0, 0, 0}}},
                                                    {"ANIM2", 2, 2, {{0, 0, 0}}}})},
                      {"FLOOR", Tex_Flat(10)},
                      {"CEIL", Tex_Flat(20)},
                      {"LAVA1", Tex_Flat(30)},
                      {"LAVA2", Tex_Flat(40)},
                      {"OTHER", Tex_Flat(50)}});
        // Flats are named by lump number, so these lookups can only follow the loading of the
        // lumps.
        sectors[0].floorPic = (int16_t)W_CheckNumForName("FLOOR");
        sectors[0].ceilingPic = (int16_t)W_CheckNumForName("CEIL");
        sectors[1].floorPic = (int16_t)W_CheckNumForName("LAVA1");
        sectors[1].ceilingPic = (int16_t)W_CheckNumForName("CEIL");
        sides[0].midTexture = 1;
        sides[1].topTexture = 3;
        mapArrays[MAP_SECTORS] = {sectors, 2, sizeof(Sector)};
        mapArrays[MAP_SIDES] = {sides, 2, sizeof(Side)};
        // LAVA2 and texture 4 appear nowhere on the map; only their groups can bring them in.
        int32_t flats = R_CreateAnimGroup(ANIM_GROUP_FLATS, 0);
        R_AddToAnimGroup(flats, W_CheckNumForName("LAVA1"), 8, 0);
        R_AddToAnimGroup(flats, W_CheckNumForName("LAVA2"), 8, 0);
        int32_t walls = R_CreateAnimGroup(ANIM_GROUP_TEXTURES, 0);
        R_AddToAnimGroup(walls, 3, 8, 0);
        R_AddToAnimGroup(walls, 4, 8, 0);
    }
    void TearDown() override
    {
        mapArrays[MAP_SECTORS] = {};
        mapArrays[MAP_SIDES] = {};
        isDedicated = 0;
        TextureSession::TearDown();
    }

    // Whether the flat has had its colour taken (white until prepared).
    static bool Prepared(const char *flat)
    {
        uint8_t rgb[3];
        GL_GetFlatColor(W_CheckNumForName(flat), rgb);
        // A flat whose own colour came out pure white would look unprepared, so the test flats
        // need other colours.
        return !(rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255);
    }

    Sector sectors[2] = {};
    Side sides[2] = {};
};

TEST_F(PrecacheTest, TheMapsFlatsAndTexturesArePreparedWithTheirGroups)
{
    R_PrecacheLevel();
    for (const char *flat : {"FLOOR", "CEIL", "LAVA1", "LAVA2"})
        EXPECT_TRUE(Prepared(flat)) << flat;
    EXPECT_FALSE(Prepared("OTHER"));
    const struct {
        int32_t texture;
        // Texture 2 has the same holed patch and stays at 0 because no side uses it.
        uint8_t masked;  // set once prepared: the patch leaves a column empty
    } cases[] = {{1, 1}, {2, 0}, {3, 1}, {4, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(R_GetTexture(c.texture)->masked, c.masked) << c.texture;
}

TEST_F(PrecacheTest, ADedicatedServerPreparesNothing)
{
    isDedicated = 1;
    R_PrecacheLevel();
    // The colour is still white and the mark still 0, the state before any preparation.
    EXPECT_FALSE(Prepared("FLOOR"));
    EXPECT_EQ(R_GetTexture(1)->masked, 0);
}

}  // namespace
