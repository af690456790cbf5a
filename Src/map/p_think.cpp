// The thinker list that runs every object once per tic, the 16-bit mobj IDs
// that name map objects between server and clients, and the visit counter
// of the walks that must see each object once.
#include "map/p_think.h"

#include "core/qx_state.h"

Thinker thinkerCap = {&thinkerCap, &thinkerCap, nullptr, 0};
int32_t validCount = 1;

// One bit per mobj ID; bit 0 always set.
static uint8_t mobjIdMap[MAX_MOBJ_IDS / 8] = {1};
static uint16_t lastMobjId;

//===========================================================================
// Mobj IDs
//===========================================================================

void P_ClearMobjIDs(void)
{
    for (uint8_t &bits : mobjIdMap)
        bits = 0;
    mobjIdMap[0] = 1;
    lastMobjId = 0;
}

int32_t P_IsUsedMobjID(uint16_t id)
{
    return (mobjIdMap[id >> 3] >> (id & 7)) & 1;
}

void P_SetMobjID(uint16_t id, int32_t used)
{
    uint8_t bit = (uint8_t)(1 << (id & 7));
    if (used || !id)
        mobjIdMap[id >> 3] |= bit;
    else
        mobjIdMap[id >> 3] &= (uint8_t)~bit;
}

uint16_t P_NewMobjID(void)
{
    // One full turn past the last ID; ID 0 is always taken, so it ends there
    // when none is free.
    for (int32_t tries = 0; tries < MAX_MOBJ_IDS; tries++) {
        lastMobjId++;
        if (!P_IsUsedMobjID(lastMobjId)) {
            P_SetMobjID(lastMobjId, 1);
            return lastMobjId;
        }
    }
    return 0;
}

//===========================================================================
// Thinkers
//===========================================================================

int32_t P_IsMobjThinker(ThinkerFunc function)
{
    // A null function is inert, whatever the game left null.
    if (!function)
        return 0;
    if (function == (ThinkerFunc)gameLinks.mobjThinker)
        return 1;
    intptr_t second = gameLinks.getGameValue(GAME_VALUE_MOBJ_THINKER2);
    return second && function == (ThinkerFunc)second;
}

void P_InitThinkers(void)
{
    thinkerCap.prev = thinkerCap.next = &thinkerCap;
    P_ClearMobjIDs();
}

void P_AddThinker(Thinker *thinker)
{
    thinker->prev = thinkerCap.prev;
    thinker->next = &thinkerCap;
    thinkerCap.prev->next = thinker;
    thinkerCap.prev = thinker;
    thinker->id = P_IsMobjThinker(thinker->function) ? P_NewMobjID() : 0;
}

void P_RemoveThinker(Thinker *thinker)
{
    if (thinker->function == THINKER_REMOVED)
        return;
    if (thinker->id)
        P_SetMobjID(thinker->id, 0);
    // Still to come: a server drops a map object without a state (or in
    // state 0) from its delta registers here (Sv_MobjRemoved).
    thinker->function = THINKER_REMOVED;
}

static void P_UnlinkThinker(Thinker *thinker)
{
    thinker->next->prev = thinker->prev;
    thinker->prev->next = thinker->next;
}

void P_RunThinkers(void)
{
    Thinker *current = thinkerCap.next;
    while (current != &thinkerCap) {
        Thinker *next = current->next;
        if (current->function == THINKER_REMOVED) {
            P_UnlinkThinker(current);
            Z_Free(current);
        } else if (current->function) {
            current->function(current);
            next = current->next;
        }
        current = next;
    }
}
