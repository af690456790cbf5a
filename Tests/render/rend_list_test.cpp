// The rendering lists with the recording rendering library: lists keyed by
// texture and blend, lit lists, the shared vertex arrays growing, the fans
// of divided quads, the order and state of the passes, and the limit of
// lists drawn in one pass.
#include "render/rend_list.h"

#include "console/con_session.h"
#include "console/con_var.h"
#include "core/z_zone.h"
#include "fixtures/fake_qrl.h"
#include "render/gl_main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RenderListTest : public ConsoleSession {
protected:
    void SetUp() override
    {
        // The zone is set up before the console session and shut down after it. In between,
        // TearDown deletes the lists and resets the fog before the library's interface is emptied.
        Z_Init(4 << 20);
        ConsoleSession::SetUp();
        FakeQRL_Install();
        RList_Init();
        RList_ClearLists();
    }
    void TearDown() override
    {
        RList_DeleteLists();
        GL_UseFog(0);
        qrl = QRLInterface{};
        ConsoleSession::TearDown();
        Z_Shutdown();
    }

    // A quad from x to x + 64 and 128 high, the size of its texture, so the texture fits once each
    // way. The two vertices are its ends; the four corners come from them with top and bottom.
    static RenderPolygon Wall(uint32_t texture, float x = 0)
    {
        RenderPolygon poly{};
        poly.type = RP_QUAD;
        poly.texture = texture;
        poly.texWidth = 64;
        poly.texHeight = 128;
        poly.top = 128;
        poly.bottom = 0;
        poly.length = 64;
        poly.numVertices = 2;
        poly.vertices[0] = {{x, 0}, {200, 100, 50, 0}, 10};
        poly.vertices[1] = {{x + 64, 0}, {100, 50, 25, 0}, 10};
        for (int end = 0; end < 2; end++)
            std::copy(poly.vertices[end].color, poly.vertices[end].color + 4, poly.lowerColors[end]);
        return poly;
    }

    // Walks the bucket chains. Lists stay chained when a frame is cleared, so rewound lists that
    // hold nothing are counted too.
    static int32_t ListCount(int32_t table)
    {
        int32_t count = 0;
        for (const RenderListBucket &bucket : listTables[table])
            for (RenderList *list = bucket.head; list; list = list->next)
                count++;
        return count;
    }

    std::vector<std::string> Calls(const std::string &prefix) const
    {
        return FakeQRL_Calls(prefix);
    }
};

TEST_F(RenderListTest, PolygonsOfOneTextureShareAListAndBlendsSplitThem)
{
    RenderPolygon a = Wall(5), b = Wall(5, 64), c = Wall(5 + RL_HASH_SIZE);
    RList_AddPoly(&a);
    RList_AddPoly(&b);
    RList_AddPoly(&c);  // same bucket, another texture
    EXPECT_EQ(ListCount(RLT_NORMAL), 2);
    RenderPolygon blended[2] = {Wall(5), Wall(5)};
    for (int i = 0; i < 2; i++) {
        blended[i].blendTexture = 9;
        blended[i].blendWidth = blended[i].blendHeight = 64;
        blended[i].blendPos = 0.25f * (i + 1);
        RList_AddPoly(&blended[i]);
    }
    EXPECT_EQ(ListCount(RLT_NORMAL), 4);  // different blend positions, different lists
    // The plain list was the first made in bucket 5 and is still at its head: later lists of the
    // same bucket go behind it.
    RenderList *first = listTables[RLT_NORMAL][5].head;
    EXPECT_EQ(first->texture, 5u);
    EXPECT_EQ(first->blendTexture, 0u);
    // Next frame: the rewound plain list is not taken for a blend, but an
    // empty blended one is.
    RList_ClearLists();
    // This position matches neither 0.25 nor 0.5, so an unchanged count shows that an emptied
    // blended list was taken over and given the new key.
    blended[1].blendPos = 0.75f;
    RList_AddPoly(&blended[1]);
    EXPECT_EQ(ListCount(RLT_NORMAL), 4);
}

TEST_F(RenderListTest, SkyMasksShadowsAndShinyPolygonsGoToTheirOwnLists)
{
    RenderPolygon sky = Wall(0), shadow = Wall(3), shiny = Wall(4);
    sky.flags = RPF_SKY_MASK;
    shadow.flags = RPF_SHADOW;
    shiny.flags = RPF_SHINY;
    RList_AddPoly(&sky);
    RList_AddPoly(&shadow);
    RList_AddPoly(&shiny);
    // Sky masks have a single list outside listTables, which is why ListCount cannot see them.
    EXPECT_GE(skyMaskList.last, 0);
    EXPECT_EQ(ListCount(RLT_SHADOW), 1);
    EXPECT_EQ(ListCount(RLT_SHINY), 1);
    EXPECT_EQ(ListCount(RLT_NORMAL), 0);
    RenderPolygon masked = Wall(6);
    masked.flags = RPF_MASKED;
    RList_AddPoly(&masked);  // a masked object, never listed
    EXPECT_EQ(ListCount(RLT_NORMAL), 0);
}

TEST_F(RenderListTest, BrightSectorsAreLitOnlyWithBlendingOrFog)
{
    int dummy = 0;
    DynLight *lights = reinterpret_cast<DynLight *>(&dummy);
    Sector bright{}, dim{};
    bright.lightLevel = 250;
    dim.lightLevel = 249;
    // Light level 249 is lit with both settings off, while 250 needs fog or light blending.
    // Glowing polygons and sky masks are not lit, whatever the sector.
    const struct {
        Sector *sector;
        int32_t flags, fog, lightBlend;
        bool lit;
    } cases[] = {
        {&dim, 0, 0, 0, true},          {&bright, 0, 0, 0, false}, {&bright, 0, 1, 0, true},
        {&bright, 0, 0, 1, true},       {&dim, RPF_GLOW, 0, 0, false},
        {&dim, RPF_SKY_MASK, 1, 1, false},
    };
    for (const auto &c : cases) {
        // Deleted, not just cleared, because a lit list left by the last case would still be
        // counted. The settings are changed before RList_ClearLists starts the new frame.
        RList_DeleteLists();
        Con_SetInteger("rend-light-blend", c.lightBlend);
        GL_UseFog(c.fog);
        RList_ClearLists();
        RenderPolygon poly = Wall(7);
        poly.lights = lights;
        poly.sector = c.sector;
        poly.flags = (uint16_t)c.flags;
        RList_AddPoly(&poly);
        EXPECT_EQ(ListCount(RLT_LIT) == 1, c.lit) << c.sector->lightLevel << " " << c.flags;
    }
    Con_SetInteger("rend-light-blend", 0);
}

TEST_F(RenderListTest, TheVertexArraysGrowAndKeepWhatTheyHold)
{
    std::vector<RenderPolygon> walls;
    // Three textures in turn make three lists, but their vertices share the same arrays. Four
    // vertices for each of 40 walls make 160, and wall i begins at 4 * i.
    for (int i = 0; i < 40; i++)
        walls.push_back(Wall(1 + i % 3, 64.0f * i));
    for (const RenderPolygon &wall : walls)
        RList_AddPoly(&wall);
    EXPECT_EQ(rlNumVertices, 160);
    EXPECT_GE(rlMaxVertices, 160);
    for (int i = 0; i < 40; i++) {
        EXPECT_EQ(rlPositions[4 * i].xyz[0], 64.0f * i);    // top of the first end
        EXPECT_EQ(rlPositions[4 * i + 2].xyz[1], 0.0f);     // bottom of the second end
        EXPECT_EQ(rlColors[4 * i + 1].rgba[0], 100);        // upper colour, second end
        EXPECT_EQ(rlColors[4 * i + 1].rgba[3], 255);
    }
    // Main coordinates of the quad: offsets over the texture size.
    EXPECT_FLOAT_EQ(rlCoords[TCA_MAIN][1].st[0], 1.0f);
    // Vertex 1 is 64 units along a texture 64 wide and vertex 2 is 128 down one 128 high, so both
    // coordinates are 1.
    EXPECT_FLOAT_EQ(rlCoords[TCA_MAIN][2].st[1], 1.0f);
    RList_ClearLists();
    EXPECT_EQ(rlNumVertices, 0);
    EXPECT_GE(rlMaxVertices, 160);  // reset, not freed
}

TEST_F(RenderListTest, ADividedQuadIsTwoFansAroundOppositeCorners)
{
    RenderPolygon poly = Wall(2);
    poly.type = RP_DIVQUAD;
    // Corners are 0 and 1 on top, 2 and 3 at the bottom, the second end holding 1 and 2. Vertex 4
    // is the division of the second end, 5 and 6 those of the first. One fan turns around corner 0
    // and runs down the second end, the other around corner 2 and runs up the first.
    poly.divisions[0] = {2, {32, 96}};  // first end, ascending
    poly.divisions[1] = {1, {64}};      // second end, descending
    RList_AddPoly(&poly);
    RList_DrawAll();
    std::vector<std::string> draws = Calls("QR_DrawElements");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0], "QR_DrawElements 0x3002 4: 0 1 4 2");
    EXPECT_EQ(draws[1], "QR_DrawElements 0x3002 5: 2 3 5 6 0");
    EXPECT_EQ(rlPositions[4].xyz[1], 64.0f);
    EXPECT_FLOAT_EQ(rlCoords[TCA_MAIN][4].st[1], 0.5f);  // halfway down the section
    EXPECT_EQ(rlPositions[5].xyz[1], 32.0f);
}

TEST_F(RenderListTest, SkyMasksAreDrawnFirstIntoTheDepthBufferOnly)
{
    // The wall is added first and holds vertices 0 to 3, the sky mask 4 to 7, so the draw order
    // below cannot come from the order of adding.
    RenderPolygon wall = Wall(3), sky = Wall(0, 100);
    sky.flags = RPF_SKY_MASK;
    RList_AddPoly(&wall);
    RList_AddPoly(&sky);
    RList_DrawAll();
    std::string log = FakeQRL_LogFrom(0);
    size_t skyDraw = log.find("QR_DrawElements 0x3002 4: 4 5 6 7");
    size_t wallDraw = log.find("QR_DrawElements 0x3002 4: 0 1 2 3");
    ASSERT_NE(skyDraw, std::string::npos) << log;
    ASSERT_NE(wallDraw, std::string::npos) << log;
    EXPECT_LT(skyDraw, wallDraw);
    std::string skyState = log.substr(0, skyDraw);
    char zeroOne[64];
    // With factors zero and one the incoming colour counts for nothing and the stored one is kept,
    // so the mask leaves its mark in the depth buffer alone.
    std::snprintf(zeroOne, sizeof(zeroOne), "QR_Func %#x %#x %d", QRL_BLENDING, QRL_ZERO,
                  QRL_ONE);
    EXPECT_NE(skyState.find(zeroOne), std::string::npos) << skyState;
    EXPECT_NE(log.find("QR_Bind 3", skyDraw), std::string::npos);
}

TEST_F(RenderListTest, AnEmptyFrameDrawsNothingAndRestoresTheState)
{
    RList_DrawAll();
    EXPECT_TRUE(Calls("QR_DrawElements").empty());
    EXPECT_EQ(fakeQrl.functions[QRL_DEPTH_TEST][0], QRL_LESS);
    EXPECT_EQ(fakeQrl.functions[QRL_BLENDING][0], QRL_SRC_ALPHA);
    EXPECT_EQ(fakeQrl.functions[QRL_BLENDING][1], QRL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(fakeQrl.enabled.count(QRL_DEPTH_WRITE));
}

TEST_F(RenderListTest, OnlyTheFirstThousandTwentyFourListsOfAPassAreDrawn)
{
    // Each texture makes a list of its own with one quad, hence one draw call for a list. The one
    // list too many is left out without an error.
    for (uint32_t texture = 1; texture <= RL_MAX_COLLECTED + 1; texture++) {
        RenderPolygon poly = Wall(texture);
        RList_AddPoly(&poly);
    }
    RList_DrawAll();
    EXPECT_EQ(Calls("QR_DrawElements").size(), (size_t)RL_MAX_COLLECTED);
}

}  // namespace
