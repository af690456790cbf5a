// QEF blocks of effects: finales with their scripts, surface decorations with
// their lights, animation groups, line types and sector types.
#include "defs/def_kinds_effects.h"

#include <cstdlib>
#include <cstring>

//
// Finale
//

static constexpr size_t scriptSize = 65536;  // a finale script: 65535 characters

// A script being collected; what does not fit is dropped and noted.
struct FinaleScript {
    // Terminated after every append, so it can be handed on as a C string at any moment.
    char text[scriptSize];
    // Characters in use without the terminator. It stays at or below 65535, so the last byte of
    // the buffer is left for the terminator.
    size_t length;
    // Stays set once anything was dropped, so a long script leads to one message after collecting
    // instead of one for each lost token.
    int32_t cut;
};

// Copies as much of the text as still fits and terminates the result. With length 65530 and a text
// of 10 characters the room is 65536 - 1 - 65530 = 5, so 5 characters are copied, length becomes
// 65535 and cut is set. From then on each non-empty text has room 0 and adds nothing.
static void QEF_AppendScript(FinaleScript *script, const char *text)
{
    size_t length = std::strlen(text);
    // The 1 taken off is the terminator's byte. These are unsigned numbers, so the subtraction
    // relies on length not exceeding 65535, which the clipping below ensures.
    size_t room = sizeof(script->text) - 1 - script->length;
    if (length > room) {
        length = room;
        script->cut = 1;
    }
    // The copy leaves out the text's own terminator, because the length may have been clipped in
    // the middle of the text. The terminator is written separately below.
    std::memcpy(script->text + script->length, text, length);
    script->length += length;
    script->text[script->length] = 0;
}

// The tokens up to the first '}' (braces do not nest) joined by single
// spaces, so the script becomes one line. A quote token brings its string
// with every quote doubled, so the script can be read again, and the
// closing quote.
static void QEF_CollectScript(FinaleScript *script)
{
    // Static because 64 KB is a lot for the stack. Each string overwrites the one before, which is
    // fine since it is appended to the script at once.
    static char string[scriptSize];
    // The closing brace is consumed here but not added to the script. The end of the text stops
    // the loop as well.
    while (QEF_ReadToken() && !QEF_IsToken("}")) {
        // No space goes before the first token, so the script doesn't start with a blank.
        if (script->length)
            QEF_AppendScript(script, " ");
        // A quote token is added like any other token and so becomes the opening quote. The tokens
        // say "hi" wait come out as the same text, with one space between them.
        QEF_AppendScript(script, qefToken);
        if (!QEF_IsToken("\""))
            continue;
        // The opening quote has already been read as a token, so reading continues inside the
        // string.
        if (!QEF_ReadStringEx(string, sizeof(string), 1, 1))
            return;  // the text ends inside the string
        // Added without a space after the quote, since a space there would become part of the
        // string.
        QEF_AppendScript(script, string);
        QEF_AppendScript(script, "\"");
    }
}

// Reader of the Script label. It replaces the record's owned text with a new heap copy of the
// collected script. A script that is too long is kept in its shortened form and reported, but the
// block goes on, as the result is 1 in either case.
static int32_t QEF_ReadScript(QEFBlock *block, const QEFLabel *label)
{
    // Static for its size of more than 64 KB. It therefore still holds the previous finale's
    // script, and all of its members that matter are reset before collecting starts.
    static FinaleScript script;
    // The label's offset leads to a char pointer in the record, not to a character array, hence
    // the double pointer.
    char **text = (char **)((char *)block->record + label->offset);
    // The field may already hold a text, for example when the label appears twice in a block. It
    // must be null or come from malloc, as free() accepts just these.
    std::free(*text);
    *text = nullptr;
    // Length, cut and the first byte are reset together. Without the terminator in the first byte,
    // an empty script would store the text left by the previous finale.
    script.length = 0;
    script.cut = 0;
    script.text[0] = 0;
    // If no opening brace is found, nothing is collected and the field gets an empty heap text,
    // not null.
    if (QEF_SkipPast("{"))
        QEF_CollectScript(&script);
    if (script.cut) {
        // The reader's present state gives the source name and line for the message, so the line
        // is where the script ended, not where it began.
        const QEFReader *reader = QEF_CurrentReader();
        Con_Message("QEF_ReadData: A finale script is longer than %zu characters and was cut "
                    "(%s, line %i).\n",
                    sizeof(script.text) - 1, reader->sourceName, reader->line);
    }
    *text = QEF_DupText(script.text);
    // A cut script counts as read, so it doesn't stop the rest of the definitions.
    return 1;
}

// Game is an accepted label but has no member in the record, which its QEF_NO_FIELD offset says.
// Script needs its own read function because its value is a run of tokens in braces, not a single
// string. The row with the null label ends the table.
static const QEFLabel finaleLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, FinaleDefinition, id),
    QEF_LABEL("Before", QVF_TEXT, FinaleDefinition, beforeMap),
    QEF_LABEL("After", QVF_TEXT, FinaleDefinition, afterMap),
    {.label = "Game", .form = QVF_INT, .offset = QEF_NO_FIELD},
    {.label = "Script", .form = QVF_TEXT_ALLOC, .offset = offsetof(FinaleDefinition, script),
     .read = QEF_ReadScript},
    {.label = nullptr},
};

// Only the label table is given. The other members of the block kind are left null, so a finale
// has no reader for the whole block and no step at its end.
const QEFBlockKind qefFinaleBlock = {finaleLabels};

//
// Decoration
//

#define LIGHT_MAP(text, map) \
    {.label = (text), .form = QVF_TEXT, .offset = offsetof(DecorLightDefinition, map.name), \
     .size = sizeof(LightMapDefinition::name)}

// The three map rows write into the name inside a nested light map record, so their offset covers
// both the map and its name.
static const QEFLabel decorLightLabels[] = {
    QEF_LABEL("Offset", QVF_FLOATS, DecorLightDefinition, offset),
    QEF_LABEL("Distance", QVF_FLOAT, DecorLightDefinition, distance),
    QEF_LABEL("Color", QVF_FLOATS, DecorLightDefinition, color),
    QEF_LABEL("Radius", QVF_FLOAT, DecorLightDefinition, radius),
    QEF_LABEL("Halo radius", QVF_FLOAT, DecorLightDefinition, haloRadius),
    QEF_LABEL("Pattern offset", QVF_INTS, DecorLightDefinition, patternOffset),
    QEF_LABEL("Pattern skip", QVF_INTS, DecorLightDefinition, patternSkip),
    QEF_LABEL("Levels", QVF_INTS, DecorLightDefinition, lightLevels),
    QEF_LABEL("Flare texture", QVF_INT, DecorLightDefinition, flareTexture),
    LIGHT_MAP("Top map", topMap),
    LIGHT_MAP("Bottom map", bottomMap),
    LIGHT_MAP("Side map", sideMap),
    {.label = nullptr},
};

#undef LIGHT_MAP

// Private to this file, as lights are reached only through the Light row of a decoration.
static const QEFBlockKind decorLightBlock = {decorLightLabels};

// The block's n-th light: the adder's defaults or the copied decoration's.
static void *QEF_NextDecorLight(QEFBlock *parent)
{
    // Tested before the counter moves. The counter is the index of the next free light, so indexes
    // 0 to QEF_MAX_DECOR_LIGHTS - 1 are handed out and one more is refused.
    if (parent->nested >= QEF_MAX_DECOR_LIGHTS) {
        // The error text is set before null is returned, so the refusal has a reason to report.
        QEF_SetError("Too many lights in decoration.");
        return nullptr;
    }
    // The counter is raised after its old value was used as the index: the first Light block gets
    // light 0, the second light 1.
    return &((DecorationDefinition *)parent->record)->lights[parent->nested++];
}

// Texture and Flat write the same name field and differ only in the mark, which sets isTexture to
// 1 or 0. If both appear, the later one decides name and kind together.
static const QEFLabel decorationLabels[] = {
    QEF_FLAGS_LABEL("Flags", DecorationDefinition, flags, "dcf_"),
    {.label = "Texture", .form = QVF_TEXT, .offset = offsetof(DecorationDefinition, name),
     .size = sizeof(DecorationDefinition::name),
     .mark = QEF_MARK(DecorationDefinition, isTexture, 1)},
    {.label = "Flat", .form = QVF_TEXT, .offset = offsetof(DecorationDefinition, name),
     .size = sizeof(DecorationDefinition::name),
     .mark = QEF_MARK(DecorationDefinition, isTexture, 0)},
    {.label = "Light", .form = QVF_BLOCK, .block = &decorLightBlock,
     .subRecord = QEF_NextDecorLight},
    {.label = nullptr},
};

// Lights are filled in place in the decoration's fixed array, so no step is needed at the end of
// the block.
const QEFBlockKind qefDecorationBlock = {decorationLabels};

//
// Group
//

static const QEFLabel memberLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, GroupMemberDefinition, name),
    QEF_LABEL("Tics", QVF_FLOAT, GroupMemberDefinition, tics),
    QEF_LABEL("Random", QVF_FLOAT, GroupMemberDefinition, randomTics),
    {.label = nullptr},
};

// Shared by the Texture and Flat rows of a group, so both kinds of member have the same labels.
static const QEFBlockKind memberBlock = {memberLabels};

// Hands out the group's member slots in the order of the text. Texture and Flat members use the
// same counter and so form one sequence.
static void *QEF_NextMember(QEFBlock *parent)
{
    // Refused before the slot is computed, so a block with too many members can't write past the
    // fixed array.
    if (parent->nested >= QEF_MAX_GROUP_MEMBERS) {
        QEF_SetError("Too many group members.");
        return nullptr;
    }
    // Only the block's counter moves here. The record's own count is set when the group ends.
    return &((GroupDefinition *)parent->record)->members[parent->nested++];
}

// Stores the number of members read. Two Texture members and then a Flat give a count of 3, with
// isTexture 0 from the last keyword. A block without members stores 0, which also replaces a count
// copied from another group.
static int32_t QEF_EndGroup(QEFBlock *block)
{
    ((GroupDefinition *)block->record)->count = block->nested;
    return 1;
}

// The keyword of the last member decides whether the group animates
// textures or flats.
static const QEFLabel groupLabels[] = {
    {.label = "Texture", .form = QVF_BLOCK, .block = &memberBlock, .subRecord = QEF_NextMember,
     .mark = QEF_MARK(GroupDefinition, isTexture, 1)},
    {.label = "Flat", .form = QVF_BLOCK, .block = &memberBlock, .subRecord = QEF_NextMember,
     .mark = QEF_MARK(GroupDefinition, isTexture, 0)},
    QEF_FLAGS_LABEL("Flags", GroupDefinition, flags, "tgf_"),
    {.label = nullptr},
};

// The null in the middle is the place for a reader of the whole block. The labels are read in the
// usual way and QEF_EndGroup follows them.
const QEFBlockKind qefGroupBlock = {groupLabels, nullptr, QEF_EndGroup};

//
// Line type
//

static int32_t QEF_StringError(void)
{
    // Setting the error and returning 0 in one function lets a caller use it as the right side of
    // an || in its return statement.
    QEF_SetError("Syntax error in string value.");
    return 0;
}

// Integer parameter i: a quoted name goes into parameter name i (resolved
// later), anything else is read as the integer itself.
static int32_t QEF_ReadIntParm(QEFBlock *block, const QEFLabel *label)
{
    // One token is read ahead to see whether the value starts with a quote. If it doesn't, the
    // token is put back so that the general reader finds it again.
    int32_t got = QEF_ReadToken();
    if (!got || !QEF_IsToken("\"")) {
        if (got)
            QEF_UnreadToken(qefToken);
        return QEF_ReadValue(block, label);  // also reports the end of the text
    }
    LineTypeDefinition *line = (LineTypeDefinition *)block->record;
    // The rows don't carry the parameter's number, so it is worked out from the offset. Ip3 lies
    // three elements behind the start of iparm, and dividing by the element size gives 3.
    size_t i = (label->offset - offsetof(LineTypeDefinition, iparm)) / sizeof(line->iparm[0]);
    // The opening quote is already consumed. A good string gives 1 without calling
    // QEF_StringError, a bad one sets the error and gives 0. The integer iparm[i] itself is left
    // unchanged here.
    return QEF_ReadStringEx(line->iparmName[i], sizeof(line->iparmName[i]), 1, 0) ||
           QEF_StringError();
}

#define APARM(text, i) \
    {.label = (text), .form = QVF_INT, .offset = offsetof(LineTypeDefinition, aparm[i])}
// For slots whose value may be written with names that start with lref_, stored in the same aparm
// array as the plain integers.
#define APARM_LREF(text, i) \
    {.label = (text), .form = QVF_FLAGS, .offset = offsetof(LineTypeDefinition, aparm[i]), \
     .prefix = "lref_"}
// Two labels for one slot. APARM_PAIR("Health above", 0) makes the rows Ap0 and Health above, both
// writing aparm[0], so the later one in a block wins.
#define APARM_PAIR(alias, i) APARM("Ap" #i, i), APARM(alias, i)
#define APARM_LREF_PAIR(alias, i) APARM_LREF("Ap" #i, i), APARM_LREF(alias, i)
// The number is turned into text and joined to the prefix, so IPARM(12) has the label Ip12 and the
// offset of iparm[12]. QEF_ReadIntParm depends on that offset to find the matching name.
#define IPARM(i) \
    {.label = "Ip" #i, .form = QVF_INT, .offset = offsetof(LineTypeDefinition, iparm[i]), \
     .read = QEF_ReadIntParm}
#define FPARM(i) \
    {.label = "Fp" #i, .form = QVF_FLOAT, .offset = offsetof(LineTypeDefinition, fparm[i])}
// The size is that of one element, not of the whole sparm array, so one text can't run into the
// next.
#define SPARM(i) \
    {.label = "Sp" #i, .form = QVF_TEXT, .offset = offsetof(LineTypeDefinition, sparm[i]), \
     .size = sizeof(LineTypeDefinition::sparm[i])}

// Ap9 and Thing type write a separate text field, aparm9, which is why they don't use the macros
// of slots 0 to 8.
static const QEFLabel lineTypeLabels[] = {
    QEF_LABEL("ID", QVF_INT, LineTypeDefinition, id),
    QEF_LABEL("Comment", QVF_TEXT, LineTypeDefinition, comment),
    QEF_FLAGS_LABEL("Flags", LineTypeDefinition, flags, "ltf_"),
    QEF_FLAGS_LABEL("Flags2", LineTypeDefinition, flags2, "ltf2_"),
    QEF_FLAGS_LABEL("Flags3", LineTypeDefinition, flags3, "ltf3_"),
    QEF_FLAGS_LABEL("Class", LineTypeDefinition, lineClass, "ltc_"),
    QEF_FLAGS_LABEL("Type", LineTypeDefinition, actType, "lat_"),
    QEF_LABEL("Count", QVF_INT, LineTypeDefinition, actCount),
    QEF_LABEL("Time", QVF_FLOAT, LineTypeDefinition, actTime),
    QEF_LABEL("Act tag", QVF_INT, LineTypeDefinition, actTag),
    APARM_PAIR("Health above", 0),
    APARM_PAIR("Health below", 1),
    APARM_PAIR("Power above", 2),
    APARM_PAIR("Power below", 3),
    APARM_LREF_PAIR("Line act lref", 4),
    APARM_PAIR("Line act lrefd", 5),
    APARM_LREF_PAIR("Line inact lref", 6),
    APARM_PAIR("Line inact lrefd", 7),
    APARM_PAIR("Color", 8),
    QEF_LABEL("Ap9", QVF_TEXT, LineTypeDefinition, aparm9),
    QEF_LABEL("Thing type", QVF_TEXT, LineTypeDefinition, aparm9),
    QEF_LABEL("Ticker start time", QVF_FLOAT, LineTypeDefinition, tickerStart),
    QEF_LABEL("Ticker end time", QVF_FLOAT, LineTypeDefinition, tickerEnd),
    QEF_LABEL("Ticker tics", QVF_INT, LineTypeDefinition, tickerInterval),
    QEF_LABEL("Act sound", QVF_TEXT, LineTypeDefinition, actSound),
    QEF_LABEL("Deact sound", QVF_TEXT, LineTypeDefinition, deactSound),
    QEF_LABEL("Event chain", QVF_INT, LineTypeDefinition, evChain),
    QEF_LABEL("Act chain", QVF_INT, LineTypeDefinition, actChain),
    QEF_LABEL("Deact chain", QVF_INT, LineTypeDefinition, deactChain),
    QEF_FLAGS_LABEL("Wall section", LineTypeDefinition, wallSection, "lws_"),
    QEF_LABEL("Act texture", QVF_TEXT, LineTypeDefinition, actTexture),
    QEF_LABEL("Deact texture", QVF_TEXT, LineTypeDefinition, deactTexture),
    QEF_LABEL("Act message", QVF_TEXT, LineTypeDefinition, actMessage),
    QEF_LABEL("Deact message", QVF_TEXT, LineTypeDefinition, deactMessage),
    QEF_LABEL("Texmove angle", QVF_FLOAT, LineTypeDefinition, texMoveAngle),
    QEF_LABEL("Texmove speed", QVF_FLOAT, LineTypeDefinition, texMoveSpeed),
    IPARM(0), IPARM(1), IPARM(2), IPARM(3), IPARM(4), IPARM(5), IPARM(6),
    IPARM(7), IPARM(8), IPARM(9), IPARM(10), IPARM(11), IPARM(12), IPARM(13),
    IPARM(14), IPARM(15), IPARM(16), IPARM(17), IPARM(18), IPARM(19),
    FPARM(0), FPARM(1), FPARM(2), FPARM(3), FPARM(4), FPARM(5), FPARM(6),
    FPARM(7), FPARM(8), FPARM(9), FPARM(10), FPARM(11), FPARM(12), FPARM(13),
    FPARM(14), FPARM(15), FPARM(16), FPARM(17), FPARM(18), FPARM(19),
    SPARM(0), SPARM(1), SPARM(2), SPARM(3), SPARM(4),
    {.label = nullptr},
};

// The parameter rows are written out by hand. If one of the counts changes without its rows, the
// build stops here.
static_assert(QEF_LINE_IPARMS == 20 && QEF_LINE_FPARMS == 20 && QEF_LINE_SPARMS == 5,
              "one row per line type parameter");

#undef APARM
#undef APARM_LREF
#undef APARM_PAIR
#undef APARM_LREF_PAIR
#undef IPARM
#undef FPARM
#undef SPARM

// Needs no hooks: quoted integer parameters are handled by the read function in their own rows.
const QEFBlockKind qefLineTypeBlock = {lineTypeLabels};

//
// Sector type
//

#define SECTOR_ROW(text, valueForm, field) \
    {.label = (text), .form = (valueForm), .offset = offsetof(SectorTypeDefinition, field)}
// The seven labels of chain i.
#define CHAIN(name, i) \
    SECTOR_ROW(name " chain", QVF_INT, chain[i]), \
    {.label = name " chain flags", .form = QVF_FLAGS, \
     .offset = offsetof(SectorTypeDefinition, chainFlags[i]), .prefix = "scef_"}, \
    SECTOR_ROW(name " chain start time", QVF_FLOAT, start[i]), \
    SECTOR_ROW(name " chain end time", QVF_FLOAT, end[i]), \
    SECTOR_ROW(name " chain min interval", QVF_FLOAT, interval[i][0]), \
    SECTOR_ROW(name " chain max interval", QVF_FLOAT, interval[i][1]), \
    SECTOR_ROW(name " chain count", QVF_INT, count[i])
// A function's text and its tics {minimum, maximum}.
#define FUNCTION(name, text, tics) \
    {.label = name " fn", .form = QVF_TEXT, .offset = offsetof(SectorTypeDefinition, text), \
     .size = sizeof(SectorTypeDefinition::text)}, \
    SECTOR_ROW(name " fn min tics", QVF_INT, tics[0]), \
    SECTOR_ROW(name " fn max tics", QVF_INT, tics[1])

// CHAIN("Floor", 0) gives Floor chain in chain[0], Floor chain min interval in interval[0][0] and
// so on. FUNCTION("Floor", ...) starts with the same word but goes on with fn, so the labels stay
// distinct. In the texmove rows index 0 is the floor and 1 the ceiling; in the color functions 0,
// 1 and 2 are red, green and blue.
static const QEFLabel sectorTypeLabels[] = {
    QEF_LABEL("ID", QVF_INT, SectorTypeDefinition, id),
    QEF_LABEL("Comment", QVF_TEXT, SectorTypeDefinition, comment),
    QEF_FLAGS_LABEL("Flags", SectorTypeDefinition, flags, "stf_"),
    QEF_LABEL("Act tag", QVF_INT, SectorTypeDefinition, actTag),
    CHAIN("Floor", 0),
    CHAIN("Ceiling", 1),
    CHAIN("Inside", 2),
    CHAIN("Ticker", 3),
    QEF_LABEL("Ambient sound", QVF_TEXT, SectorTypeDefinition, ambientSound),
    SECTOR_ROW("Ambient min interval", QVF_FLOAT, ambientInterval[0]),
    SECTOR_ROW("Ambient max interval", QVF_FLOAT, ambientInterval[1]),
    SECTOR_ROW("Floor texmove angle", QVF_FLOAT, texMoveAngle[0]),
    SECTOR_ROW("Ceiling texmove angle", QVF_FLOAT, texMoveAngle[1]),
    SECTOR_ROW("Floor texmove speed", QVF_FLOAT, texMoveSpeed[0]),
    SECTOR_ROW("Ceiling texmove speed", QVF_FLOAT, texMoveSpeed[1]),
    QEF_LABEL("Wind angle", QVF_FLOAT, SectorTypeDefinition, windAngle),
    QEF_LABEL("Wind speed", QVF_FLOAT, SectorTypeDefinition, windSpeed),
    QEF_LABEL("Vertical wind", QVF_FLOAT, SectorTypeDefinition, verticalWind),
    QEF_LABEL("Gravity", QVF_FLOAT, SectorTypeDefinition, gravity),
    QEF_LABEL("Friction", QVF_FLOAT, SectorTypeDefinition, friction),
    FUNCTION("Light", lightFunc, lightInterval),
    FUNCTION("Red", colorFunc[0], colorInterval[0]),
    FUNCTION("Green", colorFunc[1], colorInterval[1]),
    FUNCTION("Blue", colorFunc[2], colorInterval[2]),
    FUNCTION("Floor", floorFunc, floorInterval),
    SECTOR_ROW("Floor fn scale", QVF_FLOAT, floorScale),
    SECTOR_ROW("Floor fn offset", QVF_FLOAT, floorOffset),
    FUNCTION("Ceiling", ceilingFunc, ceilingInterval),
    SECTOR_ROW("Ceiling fn scale", QVF_FLOAT, ceilingScale),
    SECTOR_ROW("Ceiling fn offset", QVF_FLOAT, ceilingOffset),
    {.label = nullptr},
};

#undef SECTOR_ROW
#undef CHAIN
#undef FUNCTION

// All sector type fields are plain values at fixed offsets, so the table alone describes the
// block.
const QEFBlockKind qefSectorTypeBlock = {sectorTypeLabels};
