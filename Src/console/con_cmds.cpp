// The console's own commands: help and listings, variable arithmetic,
// conditional, delayed and repeated commands, the prompt, data files and
// lumps, directories, version and quit.
#include "render/r_main.h"
#include "console/con_cmds.h"

#include "console/con_exec.h"
#include "console/con_line.h"
#include "console/con_main.h"
#include "console/con_print.h"
#include "console/con_var.h"
#include "core/fs_dir.h"
#include "core/fs_find.h"
#include "core/fs_vmap.h"
#include "core/m_path.h"
#include "core/m_util.h"
#include "core/qx_loop.h"
#include "core/qx_state.h"
#include "core/qx_version.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/gl_tex.h"
#include "render/r_qrl.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

// The usage text of CCmdSetGamma spells this limit out as 0-4, so the two must change together.
#define GAMMA_LEVEL_MAX 4

// Written by CCmdIf as 1 or 0, before the chosen command runs. An if with wrong arguments, an
// unknown variable or an unknown operator leaves the previous result in place.
int32_t conLastResult;
int32_t conBackgroundTurn;
// CCmdBackgroundTurn zeroes this when the speed is set to 0; a change to another speed keeps the
// angle reached so far.
float conBackgroundAngle;

// Base 0 (0x hexadecimal, leading 0 octal), saturating at 32 bits.
static int32_t Con_ParseInt(const char *text)
{
    // Parsed in a wider type so that an oversized number can be clamped instead of wrapping:
    // "5000000000" gives 2147483647. "0x10" gives 16, "010" gives 8, and text that starts with no
    // number gives 0.
    long long value = std::strtoll(text, nullptr, 0);
    return (int32_t)std::clamp<long long>(value, INT32_MIN, INT32_MAX);
}

// 1 when the name begins with the prefix, case-insensitively.
static int Con_HasPrefix(const char *name, const char *prefix)
{
    // An empty prefix compares zero characters and so matches every name. A name shorter than the
    // prefix differs at its terminator and does not match.
    return !strncasecmp(name, prefix, std::strlen(prefix));
}

// The game's value is taken as a text pointer, so the id must be one whose value is a string. The
// result is never null: with no game function linked, or a null value, it is an empty text that
// can go straight to a %s.
const char *Con_GameText(int32_t id)
{
    if (!gameLinks.getGameValue)
        return "";
    const char *text = reinterpret_cast<const char *>(gameLinks.getGameValue(id));
    return text ? text : "";
}

// Run after the set of loaded files has changed, by load, unload and reset. The directory lumps
// are read again first, then the renderer's data is refreshed between the game's BEGIN and END
// notices, so the game can prepare before the refresh and pick up the results after it.
void Con_UpdateState(void)
{
    Con_Message("Updating state...\n");
    F_ReadDirecLumps();
    // The game's hook is optional, so each of the two calls tests it.
    if (gameLinks.stateChanged)
        gameLinks.stateChanged(STATE_UPDATE_BEGIN);
    R_UpdateAll();
    // Still to come: the map geometry resets side textures that are no
    // longer valid.
    if (gameLinks.stateChanged)
        gameLinks.stateChanged(STATE_UPDATE_END);
}

// --- Help and listings ------------------------------------------------------

static const char *const helpKeyLines[] = {
    "Keys:\n",
    "Tilde         Open/close the console.\n",
    "Shift-Tilde   Switch between half and full screen mode.\n",
    "PageUp/Down   Scroll up/down two lines.\n",
    "Ins/Del       Move console window up/down one line.\n",
    "Shift-Ins/Del Move console window three lines at a time.\n",
    "Home          Jump to the beginning of the buffer.\n",
    "End           Jump to the end of the buffer.\n",
    "F5            Clear the buffer.\n",
    "Alt-C         Clear the command-lne.\n",
    "Shift-left    Move cursor to the start of the command line.\n",
    "Shift-right   Move cursor to the end of the command line.\n",
    "\n",
    "Type \"listcmds\" to see a list of available commands.\n",
    "Type \"help (what)\" to see information about (what).\n",
};

static void Con_PrintKeyHelp(void)
{
    Con_FPrintf(CLF_CENTER | CLF_RULER | CLF_YELLOW, "-=- %s Console -=-\n", QX_VERSION_TEXT);
    for (const char *line : helpKeyLines)
        Con_Printf("%s", line);
    Con_FPrintf(CLF_RULER, "\n");
}

// Commands are looked up before variables, so a name that is both shows the command's help. The
// first case answers someone who types the placeholder of the key help literally.
static void Con_PrintHelpAbout(const char *what)
{
    if (!std::strcmp(what, "(what)")) {
        Con_Printf("You've got to be kidding!\n");
    } else if (const CCmd *cmd = Con_GetCommand(what)) {
        Con_Printf("%s\n", cmd->help);
    } else if (const CVar *var = Con_GetVariable(what)) {
        Con_Printf("%s\n", var->help);
    } else {
        Con_Printf("There's no help about '%s'.\n", what);
    }
}

// Serves several command names: "clear" empties the buffer, while any other name is a help
// request. Exactly one argument asks about that name; none, or more than one, prints the key help.
int32_t CCmdConsole(int32_t argc, char **argv)
{
    if (!strcasecmp(argv[0], "clear")) {
        Con_ClearBuffer();
        return 1;
    }
    if (argc == 2)
        Con_PrintHelpAbout(argv[1]);
    else
        Con_PrintKeyHelp();
    return 1;
}

// The title, then every record of the table whose name begins with the
// listing's argument (all without one) that show takes.
template <typename Record, typename Show>
static int32_t Con_ListTable(int32_t argc, char **argv, const char *title, Record *records,
                            int32_t count, Show show)
{
    // Without an argument the empty prefix lets every record through, so show is the only filter
    // left.
    const char *prefix = argc > 1 ? argv[1] : "";
    Con_Printf("%s", title);
    for (int32_t i = 0; i < count; i++) {
        if (Con_HasPrefix(records[i].name, prefix))
            show(records[i]);
    }
    return 1;
}

int32_t CCmdListCmds(int32_t argc, char **argv)
{
    int32_t count;
    const CCmd *cmds = Con_CommandTable(&count);
    // The lambda prints one record; the title, the prefix test and the return value come from
    // Con_ListTable, as in the two listings below.
    return Con_ListTable(argc, argv, "Console commands:\n", cmds, count, [](const CCmd &cmd) {
        Con_Printf("  %s (%s)\n", cmd.name, cmd.help);
    });
}

int32_t CCmdListVars(int32_t argc, char **argv)
{
    int32_t count;
    const CVar *vars = Con_VariableTable(&count);
    return Con_ListTable(argc, argv, "Console variables:\n", vars, count, [](const CVar &var) {
        // Hidden variables are left out even when the prefix spells their full name.
        if (!(var.flags & CVF_HIDDEN))
            Con_PrintCVar(&var, "  ");
    });
}

int32_t CCmdListAliases(int32_t argc, char **argv)
{
    int32_t count;
    const CAlias *aliases = Con_AliasTable(&count);
    return Con_ListTable(argc, argv, "Aliases:\n", aliases, count, [](const CAlias &alias) {
        Con_Printf("  %s == %s\n", alias.name, alias.command);
    });
}

// With a command the alias is defined, and with the name alone it is deleted, which is asked of
// Con_Alias by a null command. A command of several words must be quoted to arrive as the single
// argument argv[2].
int32_t CCmdAlias(int32_t argc, char **argv)
{
    if (argc == 3) {
        Con_Alias(argv[1], argv[2]);
        return 1;
    }
    if (argc == 2) {
        Con_Alias(argv[1], nullptr);
        Con_Printf("Alias '%s' deleted.\n", argv[1]);
        return 1;
    }
    Con_Printf("Usage: %s (alias) (cmd)\n", argv[0]);
    Con_Printf("Example: alias bigfont \"font size 3\".\n");
    // The doubled percent signs print as single ones, since this text is itself a format string.
    Con_Printf("Use %%1-%%9 to pass the alias arguments to the command.\n");
    return 1;
}

int32_t CCmdEcho(int32_t argc, char **argv)
{
    // Every argument gets its own line, so words meant to share a line must be quoted together.
    for (int32_t i = 1; i < argc; i++)
        Con_Printf("%s\n", argv[i]);
    return 1;
}

// --- Variable arithmetic and conditions -------------------------------------

struct StepCommand {
    const char *name;
    float sign;      // of the change
    int hasValue;    // the change is an argument; else 1
};

// The first entry is also what Con_FindStepCommand falls back on, so "add" must stay in front.
static const StepCommand stepCommands[] = {
    {"add", 1, 1},
    {"sub", -1, 1},
    {"inc", 1, 0},
    {"dec", -1, 0},
};

// Never returns null: a name outside the table is treated as "add", and the caller uses the result
// without a test.
static const StepCommand *Con_FindStepCommand(const char *name)
{
    for (const StepCommand &step : stepCommands) {
        if (!strcasecmp(step.name, name))
            return &step;
    }
    return &stepCommands[0];
}

// Without force the value is held to the variable's limits, the maximum
// first.
static float Con_ClampToLimits(const CVar *var, float value)
{
    // Each limit counts only when its NO_ flag is clear. With limits 0 to 10, a value of 12
    // becomes 10 and -3 becomes 0. Because the minimum is applied last, it wins if the limits ever
    // cross.
    if (!(var->flags & CVF_NO_MAX) && value > var->max)
        value = var->max;
    if (!(var->flags & CVF_NO_MIN) && value < var->min)
        value = var->min;
    return value;
}

int32_t CCmdAddSub(int32_t argc, char **argv)
{
    const StepCommand *step = Con_FindStepCommand(argv[0]);
    // The index where "force" may stand, which is also the least argument count: "add x 5 force"
    // has it at 3, "inc x force" at 2.
    int32_t forceAt = step->hasValue ? 3 : 2;
    if (argc < forceAt) {
        Con_Printf("Usage: %s (cvar) %s(force)\n", argv[0], step->hasValue ? "(val) " : "");
        Con_Printf("Use force to make cvars go off limits.\n");
        return 1;
    }
    CVar *var = Con_GetVariable(argv[1]);
    if (!var)
        return 0;
    // Tested before force is looked at, because force lifts only the limits and not the write
    // protection.
    if (var->flags & CVF_READ_ONLY) {
        Con_Printf("%s (cvar) is read-only. It can't be changed (not even with force)\n",
                   var->name);
        return 0;
    }
    int force = argc > forceAt && !strcasecmp(argv[forceAt], "force");
    float change = step->hasValue ? (float)Con_TextToDouble(argv[2]) : 1;
    // One addition serves all four commands through the sign: "sub x 3" with x at 10 computes 10 +
    // -1 * 3 = 7.
    float value = Con_GetFloat(var->name) + step->sign * change;
    Con_SetFloat(var->name, force ? value : Con_ClampToLimits(var, value));
    return 1;
}

int32_t CCmdToggle(int32_t argc, char **argv)
{
    if (argc != 2) {
        Con_Printf("Usage: %s (cvar)\n", argv[0]);
        return 1;
    }
    if (!Con_GetVariable(argv[1]))
        return 0;
    // Any nonzero value counts as on, so a variable at 5 goes to 0 first and to 1 on the next
    // toggle.
    Con_SetInteger(argv[1], Con_GetInteger(argv[1]) ? 0 : 1);
    return 1;
}

// Which orderings of the variable against the value make an operator true.
enum { IF_LESS = 1, IF_EQUAL = 2, IF_GREATER = 4 };

struct IfOperator {
    const char *name;
    // A mask of the IF_ bits. A comparison yields one of those bits, and the operator holds when
    // the mask contains it.
    int accepts;
};

static const IfOperator ifOperators[] = {
    {"not", IF_LESS | IF_GREATER}, {"=", IF_EQUAL},
    {">", IF_GREATER},             {"<", IF_LESS},
    {">=", IF_GREATER | IF_EQUAL}, {"<=", IF_LESS | IF_EQUAL},
};

static const IfOperator *Con_FindIfOperator(const char *name)
{
    for (const IfOperator &op : ifOperators) {
        if (!strcasecmp(op.name, name))
            return &op;
    }
    return nullptr;
}

template <typename T>
static int Con_Ordering(T a, T b)
{
    // T is deduced once for both arguments, so the two sides must already have the same type; that
    // is why the float case casts its parsed text.
    return a < b ? IF_LESS : a > b ? IF_GREATER : IF_EQUAL;
}

// The ordering of the variable's value against the text; 0 (never true)
// for a variable without a value.
static int Con_CompareVariable(const CVar *var, const char *text)
{
    switch (var->type) {
    case CVT_BYTE:
    // Both sides are whole numbers here, so a text of "2.7" is compared as 2.
    case CVT_INT: return Con_Ordering(Con_GetInteger(var->name), Con_ParseInt(text));
    // The text is narrowed to float before comparing. A variable set from 0.1 then equals the text
    // "0.1", which it would not at double precision.
    case CVT_FLOAT: return Con_Ordering(Con_GetFloat(var->name), (float)Con_TextToDouble(text));
    case CVT_CHARPTR: {
        // Case is ignored, and the sign of the result becomes an ordering: "abc" against "ABD" is
        // negative and so gives IF_LESS.
        int order = strcasecmp(Con_GetString(var->name), text);
        return Con_Ordering(order, 0);
    }
    default: return 0;
    }
}

int32_t CCmdIf(int32_t argc, char **argv)
{
    if (argc != 5 && argc != 6) {
        Con_Printf("Usage: %s (cvar) (operator) (value) (cmd) (else-cmd)\n", argv[0]);
        Con_Printf("Operator must be one of: not, =, >, <, >=, <=.\n");
        Con_Printf("The (else-cmd) can be omitted.\n");
        return 1;
    }
    const CVar *var = Con_GetVariable(argv[1]);
    const IfOperator *op = Con_FindIfOperator(argv[2]);
    // An unknown variable or operator fails the command and runs neither branch, not even the else
    // command.
    if (!var || !op)
        return 0;
    // For "if x >= 5" with x at 5, the ordering is IF_EQUAL (2) and the mask is 4 | 2 = 6, so 2 &
    // 6 is nonzero and the result is 1.
    conLastResult = (Con_CompareVariable(var, argv[3]) & op->accepts) != 0;
    if (conLastResult)
        Con_Execute(argv[4], conSilent);
    else if (argc == 6)
        Con_Execute(argv[5], conSilent);
    // Success means that the condition could be evaluated; the outcome of the command it ran is
    // not passed on.
    return 1;
}

// --- Delayed and repeated commands ------------------------------------------

// A number of tics as seconds; negative counts as 0.
static double Con_TicsToSeconds(const char *text)
{
    // Base 10 is fixed, so "010" is ten tics here, whereas Con_ParseInt would read it as eight.
    long long tics = std::max(0LL, std::strtoll(text, nullptr, 10));
    // The cast to double comes before the division, so counts that are no multiple of the tic rate
    // keep their fraction of a second.
    return (double)std::min<long long>(tics, INT32_MAX) / QX_TIC_RATE;
}

int32_t CCmdAfter(int32_t argc, char **argv)
{
    if (argc != 3) {
        Con_Printf("Usage: %s (tics) (cmd)\n", argv[0]);
        Con_Printf("For example, '%s 35 \"echo End\"'.\n", argv[0]);
        return 1;
    }
    // The command is only queued with its delay, and the result tells whether the buffer took it.
    return Con_SplitToBuffer(argv[2], Con_TicsToSeconds(argv[1]));
}

int32_t CCmdRepeat(int32_t argc, char **argv)
{
    if (argc != 4) {
        Con_Printf("Usage: %s (count) (interval) (cmd)\n", argv[0]);
        Con_Printf("For example, '%s 10 35 \"screenshot\".\n", argv[0]);
        return 1;
    }
    int32_t count = Con_ParseInt(argv[1]);
    double interval = Con_TicsToSeconds(argv[2]);
    // All runs are queued at once with growing delays, and the first one waits a full interval:
    // "repeat 3 10 cmd" queues it for 10, 20 and 30 tics from now. A count of 0 or less queues
    // nothing and still succeeds.
    for (int32_t i = 1; i <= count; i++) {
        if (!Con_SplitToBuffer(argv[3], interval * i))
            return 0;  // the buffer is full: the rest would be cancelled anyway
    }
    return 1;
}

// --- The console prompt -----------------------------------------------------

int32_t CCmdOpenClose(int32_t argc, char **argv)
{
    // Three command names share this handler. "conopen" and "conclose" force a state whatever the
    // current one is, and any other name flips it.
    if (!strcasecmp(argv[0], "conopen"))
        Con_Open(1);
    else if (!strcasecmp(argv[0], "conclose"))
        Con_Open(0);
    else
        Con_Open(!conActive);
    return 1;
}

int32_t CCmdBackgroundTurn(int32_t argc, char **argv)
{
    if (argc != 2) {
        Con_Printf("Usage: bgturn (speed)\n");
        Con_Printf("Negative speeds are allowed. Default: 20.\n");
        Con_Printf("Current bgturn = %d.\n", conBackgroundTurn);
        return 1;
    }
    conBackgroundTurn = Con_ParseInt(argv[1]);
    // Stopping also returns the background to its unturned position instead of freezing it at the
    // current angle.
    if (!conBackgroundTurn)
        conBackgroundAngle = 0;
    return 1;
}

int32_t CCmdSetGamma(int32_t argc, char **argv)
{
    if (argc != 2) {
        Con_Printf("Usage: %s (0-4)\n", argv[0]);
        return 1;
    }
    // Clamped before the comparison below, so asking for 9 while the level is 4 is reported as
    // already set and skips the texture update.
    int32_t level = std::clamp(Con_ParseInt(argv[1]), 0, GAMMA_LEVEL_MAX);
    if (level == Con_GetInteger("rend-tex-gamma")) {
        Con_Printf("Gamma correction already set to %d.\n", level);
        return 1;
    }
    Con_SetInteger("rend-tex-gamma", level);
    // Called after the variable is written, so the update finds the new level in it.
    GL_UpdateTexGamma();
    Con_Printf("Gamma correction set to level %d.\n", level);
    return 1;
}

// --- Data files and lumps ---------------------------------------------------

int32_t CCmdLoadFiles(int32_t argc, char **argv)
{
    // Only the name "load" loads; under any other name the handler removes files.
    int loading = !strcasecmp(argv[0], "load");
    if (argc == 1) {
        Con_Printf("Usage: %s (file) ...\n", loading ? "load" : "unload");
        return 1;
    }
    int32_t changed = 0;
    for (int32_t i = 1; i < argc; i++) {
        // A refused path skips just this file, and the remaining arguments are still handled.
        if (!Con_CheckPathForOrigin(argv[i], 0))
            continue;
        Con_Message(loading ? "Loading %s...\n" : "Unloading %s...\n", argv[i]);
        int32_t done = loading ? W_AddFile(argv[i], 1) : W_RemoveFile(argv[i]);
        Con_Message(done ? "OK\n" : "Failed!\n");
        // Collects whether at least one file succeeded, so the costly state update runs once after
        // the loop, and not at all when every file failed.
        changed |= done;
    }
    if (changed)
        Con_UpdateState();
    return 1;
}

int32_t CCmdReset(int32_t argc, char **argv)
{
    // Still to come: the fullscreen filter colour is cleared, with the 2D drawing.
    W_Reset();
    Con_Message("Only startup files remain.\n");
    // Unlike load and unload, the update here does not depend on whether a file was actually
    // removed.
    Con_UpdateState();
    return 1;
}

int32_t CCmdListFiles(int32_t argc, char **argv)
{
    for (int32_t i = 0; i < W_NumFiles(); i++) {
        const WadFile *file = W_File(i);
        // The word "startup" marks files without the runtime flag. The identification that may
        // follow is computed only for files flagged as iwad.
        Con_Printf("%s (%d lump%s%s)", file->path, file->numLumps, file->numLumps != 1 ? "s" : "",
                   file->flags & WADF_RUNTIME ? "" : ", startup");
        if (file->iwad)
            Con_Printf(" [%08x]", (uint32_t)W_FileIdentification(i));
        Con_Printf("\n");
    }
    Con_Printf("Total: %d lumps in %d files.\n", W_NumLumps(), W_NumFiles());
    return 1;
}

int32_t CCmdListMaps(int32_t argc, char **argv)
{
    Con_Printf("Loaded maps:\n");
    W_PrintLoadedMaps();
    return 1;
}

int32_t CCmdDump(int32_t argc, char **argv)
{
    if (argc != 2) {
        Con_Printf("Usage: dump (name)\n");
        Con_Printf("Writes out the specified lump to (name).dum.\n");
        return 1;
    }
    int32_t lump = W_CheckNumForName(argv[1]);
    if (lump < 0) {
        Con_Printf("No such lump.\n");
        return 0;
    }
    std::string fileName = std::string(argv[1]) + ".dum";
    // The check gets the full name with its extension, the same string that is opened below, and
    // it comes before the lump is loaded, so a refusal leaves nothing to release.
    if (!Con_CheckPathForOrigin(fileName.c_str(), 1))
        return 0;
    // The static tag keeps the zone from purging the lump while it is being written. Once the
    // write is over, the cache tag makes the memory reclaimable again, on failure as well as on
    // success.
    const void *data = W_CacheLumpNum(lump, TAG_STATIC);
    int32_t written = Util_WriteFile(fileName.c_str(), data, (size_t)W_LumpLength(lump));
    // Saved at once, because releasing the lump could overwrite errno before the message below
    // uses it.
    int error = errno;
    if (data)
        W_ChangeCacheTag(lump, TAG_CACHE);
    if (!written) {
        Con_Printf("Couldn't open %s for writing. %s\n", fileName.c_str(), std::strerror(error));
        return 0;
    }
    Con_Printf("%s dumped to %s.\n", argv[1], fileName.c_str());
    return 1;
}

// --- Directories ------------------------------------------------------------

// Prints a found file relative to the directory listed.
static int32_t Con_PrintFoundFile(const char *path, int32_t kind, void *parameter)
{
    const char *dir = static_cast<const char *>(parameter);
    size_t length = std::strlen(dir);
    Con_Printf("  %s\n", strncasecmp(path, dir, length) ? path : path + length);
    return 1;
}

// Under the base directory unless absolute, made full and ending in '/'.
static int Con_DirectoryPath(const char *path, char *out)
{
    // The steps work on the same buffer in this order and stop at the first failure, after which
    // the contents of out must not be used. The buffer needs DIR_MAX_PATH bytes.
    return Util_PrependBasePath(path, out) && Dir_ToFullPath(out) && Dir_CleanPath(out);
}

static void Con_ListDirectory(const char *path)
{
    char dir[DIR_MAX_PATH];
    if (!Con_DirectoryPath(path, dir)) {
        Con_Printf("%s: the path is too long.\n", path);
        return;
    }
    Con_Printf("Directory: %s\n", dir);
    // Relies on the '/' that Con_DirectoryPath leaves at the end: without it the pattern would
    // match siblings sharing the name's start, and the printed names would keep a leading slash.
    std::string wildcard = std::string(dir) + "*";
    F_FindFiles(wildcard.c_str(), dir, Con_PrintFoundFile);
}

int32_t CCmdDir(int32_t argc, char **argv)
{
    if (argc == 1) {
        Con_Printf("Usage: %s (dirs)\n", argv[0]);
        Con_Printf("Prints the contents of one or more directories.\n");
        Con_Printf("Virtual files are listed, too.\n");
        Con_Printf("Paths are relative to the base path:\n");
        Con_Printf("  %s\n", qxBaseDir);
        return 1;
    }
    for (int32_t i = 1; i < argc; i++) {
        // Each directory is checked on its own, so a refused one does not stop the listing of the
        // others.
        if (Con_CheckPathForOrigin(argv[i], 0))
            Con_ListDirectory(argv[i]);
    }
    return 1;
}

// --- Version and quit -------------------------------------------------------

int32_t CCmdVersion(int32_t argc, char **argv)
{
    Con_Printf("Quellmar Engine %s (19:17:24)\n", QX_EXECUTABLE_VERSION);
    // The library's function pointer may still be unset, and its answer may be null; in either
    // case the line is left out.
    const char *library = qrl.QR_GetString ? qrl.QR_GetString(QRL_VERSION) : nullptr;
    if (library)
        Con_Printf("%s\n", library);
    // With no game linked the text after the label is empty, since Con_GameText never returns
    // null.
    Con_Printf("Game DLL: %s\n", Con_GameText(GAME_VALUE_VERSION_TEXT));
    Con_Printf("Homepage: %s\n", CON_HOMEPAGE);
    return 1;
}

int32_t CCmdQuit(int32_t argc, char **argv)
{
    Sys_Quit();
}
