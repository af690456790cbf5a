// What the stand-in game asks of the definitions: its player's thing type
// and, for each map it loads, the map's song and information and how many
// of its lines and sectors have defined types.
#include "ex_local.h"
#include "ex_mapread.h"

#define EX_PLAYER_THING "PLAYER"

int32_t Ex_PlayerThingType(void)
{
    return engine.defGet(DEFQ_THING, EX_PLAYER_THING, nullptr);
}

void Ex_StartMapMusic(const char *name)
{
    DefMapInfo info;
    if (engine.defGet(DEFQ_MAP_INFO, name, &info) && info.music >= 0)
        engine.startMusicNum(info.music, 1);
    else
        engine.startMusic(name, 1);
}

template <typename Record>
static int32_t Ex_CountDefinedTypes(const std::vector<Record> &records, int32_t query)
{
    int32_t count = 0;
    for (const Record &record : records) {
        if (record.special)
            count += engine.defGet(query, DEF_NUMBER_ARG(record.special), nullptr);
    }
    return count;
}

void Ex_ShowMapDefinitions(const char *name, const ExplorerMap &map)
{
    DefMapInfo info;
    if (engine.defGet(DEFQ_MAP_INFO, name, &info))
        engine.message("explorer-map: %s is \"%s\" by %s.\n", name, info.name,
                       info.author[0] ? info.author : "an unknown author");
    const int32_t lines = Ex_CountDefinedTypes(map.lines, DEFQ_LINE_TYPE);
    const int32_t sectors = Ex_CountDefinedTypes(map.sectors, DEFQ_SECTOR_TYPE);
    if (lines || sectors)
        engine.message("explorer-map: %s has %i lines and %i sectors of defined types.\n", name,
                       lines, sectors);
}
