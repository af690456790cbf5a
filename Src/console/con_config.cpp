// Config files: console-command files read line by line, and the config
// file written with every variable, binding and alias.
#include "console/con_config.h"

#include "console/con_bind.h"
#include "console/con_cmds.h"
#include "console/con_exec.h"
#include "console/con_main.h"
#include "console/con_print.h"
#include "console/con_var.h"
#include "core/fs_dir.h"
#include "core/fs_vfile.h"
#include "core/m_path.h"
#include "core/m_util.h"
#include "core/qx_state.h"
#include "core/qx_version.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

static const char *const configHeader =
    "# This configuration file is generated automatically. Each line is a\n"
    "# console command. Lines beginning with # are comments. Use autoexec.cfg\n"
    "# for your own startup commands.\n\n";

// --- Reading ----------------------------------------------------------------

// The whole contents of an open file; false when it is larger than
// CON_MAX_COMMAND_FILE or cannot be held.
static bool Con_ReadAll(VirtualFile *file, std::vector<char> &contents)
{
    char block[4096];
    try {
        while (size_t count = F_Read(block, sizeof(block), file)) {
            if (contents.size() + count > CON_MAX_COMMAND_FILE)
                return false;
            contents.insert(contents.end(), block, block + count);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// The next line from at: up to a line feed or the end, carriage returns
// and NUL bytes dropped, at most CON_CONFIG_LINE_MAX characters. Returns
// where the next line begins.
static size_t Con_NextLine(const std::vector<char> &text, size_t at, std::string &line)
{
    line.clear();
    while (at < text.size() && line.size() < CON_CONFIG_LINE_MAX) {
        char c = text[at++];
        if (c == '\n')
            break;
        if (c != '\r' && c != 0)
            line += c;
    }
    return at;
}

// Commands of a file that a data file stands in for (a package entry or a
// redirected lump) run with the trust of data.
static CmdOrigin Con_FileOrigin(const VirtualFile *file)
{
    return (file->flags & VF_REAL) ? CMDO_USER : CMDO_DATA;
}

// Command files being read, and the reads since the outermost began.
static std::vector<std::string> conReading;
static int32_t conNestedReads;

// What tells a file from every other: a real file's device and inode, or
// the path of the package entry or lump.
static std::string Con_FileKey(const VirtualFile *file, const char *fileName)
{
    struct stat info;
    if (file->stream && fstat(fileno(file->stream), &info) == 0)
        return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    char full[UTIL_MAX_PATH];
    std::string key = Util_TranslatePath(fileName, full) ? full : fileName;
    for (char &c : key)
        c = (char)std::toupper((unsigned char)c);
    return "data " + key;
}

// Why the file may not be read now, or null: it is being read already (it
// would read itself again and again), or the line that began the reading
// has read too many files.
static const char *Con_ReadRefusal(const std::string &key)
{
    if (std::find(conReading.begin(), conReading.end(), key) != conReading.end())
        return "is already being read";
    if (conReading.empty())
        conNestedReads = 0;
    if (++conNestedReads > CON_MAX_NESTED_READS)
        return "is one file too many for one line";
    return nullptr;
}

static void Con_RunLines(const char *fileName, const std::vector<char> &text, CmdOrigin origin,
                        int32_t def)
{
    std::string line;
    size_t at = 0;
    for (int32_t number = 1;; number++) {
        at = Con_NextLine(text, at, line);
        if (!Util_IsCommentLine(line.c_str()) && !Con_ExecuteFrom(origin, line.c_str(), def)) {
            Con_Message("%s(%d): error executing command\n  \"%s\"\n", fileName, number,
                        line.c_str());
        }
        if (at >= text.size())
            break;
    }
}

int32_t Con_ParseCommands(const char *fileName, int32_t def)
{
    if (def && std::strcmp(fileName, configFileName))
        QX_SetConfigFile(fileName);
    // The user's own config file is always a real file.
    VirtualFile *file = F_Open(fileName, def ? "rtf" : "rt");
    if (!file)
        return 0;
    std::string key = Con_FileKey(file, fileName);
    if (const char *refusal = Con_ReadRefusal(key)) {
        F_Close(file);
        Con_Message("Con_ParseCommands: %s %s.\n", fileName, refusal);
        return 0;
    }
    if (verbose >= 1)
        Con_Printf("Con_ParseCommands: %s (def:%i)\n", fileName, def);
    CmdOrigin origin = Con_FileOrigin(file);
    std::vector<char> text;
    bool whole = Con_ReadAll(file, text);
    F_Close(file);
    if (!whole) {
        Con_Message("Con_ParseCommands: %s is larger than %d bytes.\n", fileName,
                    CON_MAX_COMMAND_FILE);
        return 0;
    }
    conReading.push_back(key);
    Con_RunLines(fileName, text, origin, def);
    conReading.pop_back();
    return 1;
}

// --- Writing ----------------------------------------------------------------

// In double quotes, with '"' and '\' escaped, and line feeds and carriage
// returns written as \n and \r so that the text stays on its line.
static void Con_AppendQuoted(std::string &out, const char *text)
{
    out += '"';
    for (const char *c = text; *c; c++) {
        if (*c == '\n')
            out += "\\n";
        else if (*c == '\r')
            out += "\\r";
        else if (*c == '"' || *c == '\\')
            out += {'\\', *c};
        else
            out += *c;
    }
    out += '"';
}

// A word outside quotes: the characters the tokenizer gives a meaning
// to are escaped.
static void Con_AppendWord(std::string &out, const char *word)
{
    for (const char *c = word; *c; c++) {
        if (std::strchr("\"\\{}", *c))
            out += '\\';
        out += *c;
    }
}

static void Con_AppendHelpLines(std::string &out, const char *help)
{
    while (*help) {
        size_t length = std::strcspn(help, "\n");
        if (length)
            out.append("# ").append(help, length).append("\n");
        help += length;
        if (*help)
            help++;
    }
}

static void Con_AppendValue(std::string &out, const CVar *var)
{
    char number[32];
    switch (var->type) {
    case CVT_BYTE:
        std::snprintf(number, sizeof(number), "%d", *(uint8_t *)var->variable);
        out += number;
        break;
    case CVT_INT:
        std::snprintf(number, sizeof(number), "%d", *(int32_t *)var->variable);
        out += number;
        break;
    case CVT_FLOAT: out += Con_FloatText(*(float *)var->variable); break;
    case CVT_CHARPTR: Con_AppendQuoted(out, Con_GetString(var->name)); break;
    default: break;
    }
}

// A secret is never written: the file is readable by anyone who can read
// the user's directory.
static int Con_IsWritten(const CVar *var)
{
    return var->type != CVT_NULL && !(var->flags & CVF_NO_WRITE) &&
           !Con_IsSecretVariable(var->name);
}

static void Con_AppendVariables(std::string &out)
{
    int32_t count;
    const CVar *vars = Con_VariableTable(&count);
    for (int32_t i = 0; i < count; i++) {
        if (!Con_IsWritten(&vars[i]))
            continue;
        Con_AppendHelpLines(out, vars[i].help);
        out.append(vars[i].name).append(" ");
        if (vars[i].flags & CVF_PROTECTED)
            out += "force ";
        Con_AppendValue(out, &vars[i]);
        out += "\n\n";
    }
}

static void Con_AppendBindings(std::string &out)
{
    for (int32_t i = 0; i < B_BindingCount(); i++) {
        const Binding *bind = B_BindingAt(i);
        char event[B_EVENT_TEXT_SIZE];
        if (!B_EventToText(&bind->event, event))
            continue;
        for (int32_t cls = 0; cls < BDC_COUNT; cls++) {
            if (!bind->commands[cls] || bind->origins[cls] != CMDO_USER)
                continue;  // what data bound is not the user's setting
            out.append("bind ").append(B_ClassName(cls)).append(" ");
            Con_AppendWord(out, event);
            out += ' ';
            Con_AppendQuoted(out, bind->commands[cls]);
            out += '\n';
        }
    }
}

static void Con_AppendAliases(std::string &out)
{
    int32_t count;
    const CAlias *aliases = Con_AliasTable(&count);
    for (int32_t i = 0; i < count; i++) {
        if (aliases[i].origin != CMDO_USER)
            continue;  // what data made is not the user's setting
        out += "alias ";
        Con_AppendQuoted(out, aliases[i].name);
        out += ' ';
        Con_AppendQuoted(out, aliases[i].command);
        out += '\n';
    }
}

void Con_StateText(std::string &text)
{
    text = "# ";
    text.append(Con_GameText(GAME_VALUE_NAME)).append(" / Quellmar Engine " QX_VERSION_NUMBER "\n");
    text += configHeader;
    text += "#\n# CONSOLE VARIABLES\n#\n\n";
    Con_AppendVariables(text);
    text += "#\n# BINDINGS\n#\n\n";
    Con_AppendBindings(text);
    text += "\n#\n# ALIASES\n#\n\n";
    Con_AppendAliases(text);
}

// The real file a path names: an existing file of another case is
// rewritten, not doubled.
static int Con_WritePath(const char *fileName, char *path)
{
    if (!Util_TranslatePath(fileName, path))
        return 0;
    char real[DIR_MAX_PATH];
    if (Dir_FindRealPath(path, real))
        std::memcpy(path, real, sizeof(real));
    return 1;
}

int32_t Con_WriteState(const char *fileName)
{
    if (verbose >= 1)
        Con_Printf("Con_WriteState: %s\n", fileName);
    std::string text;
    Con_StateText(text);
    char path[DIR_MAX_PATH];
    if (!Con_WritePath(fileName, path) || !Util_WriteFile(path, text.data(), text.size())) {
        Con_Message("Con_WriteState: Can't open %s for writing.\n", fileName);
        return 0;
    }
    return 1;
}

void Con_SaveDefaults(void)
{
    Con_WriteState(configFileName);
}

// --- Commands ---------------------------------------------------------------

int32_t CCmdExec(int32_t argc, char **argv)
{
    if (argc == 1) {
        Con_Printf("Usage: %s (file) ...\n", argv[0]);
        return 1;
    }
    for (int32_t i = 1; i < argc; i++) {
        Con_Printf("Parsing %s.\n", argv[i]);
        if (Con_CheckPathForOrigin(argv[i], 0))
            Con_ParseCommands(argv[i], 0);
    }
    return 1;
}

int32_t CCmdWrite(int32_t argc, char **argv)
{
    if (argc != 2) {
        Con_Message("Usage: %s (filename)\n", argv[0]);
        Con_Message("Saves console variables, bindings and aliases.\n");
        return 1;
    }
    if (!Con_CheckPathForOrigin(argv[1], 1))
        return 0;
    Con_Message("Writing to %s...\n", argv[1]);
    return Con_WriteState(argv[1]);
}
