// Console execution: lines split into commands and queued in the delayed
// execution buffer, the buffer run, the tokenizer, alias arguments and the
// executor of one command. Every command carries the origin of its text.
#include "console/con_exec.h"

#include "console/con_action.h"
#include "console/con_print.h"
#include "console/con_var.h"
#include "core/m_path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Runaway commands: commands queuing commands this many levels deep cancel
// the buffer, and so do runs nested deeper than the depth limit and a run
// (nested runs included) that takes more commands than its limit.
#define CON_OVERFLOW_PASS 102
#define CON_MAX_EXEC_DEPTH 64
#define CON_MAX_RUN_COMMANDS (1 << 18)

// One queued command. Handlers queue more while the buffer runs, so the
// buffer is addressed by index and an entry's text copied before it runs.
struct ExecBufferEntry {
    int32_t used;
    double when;  // due time on Con_ExecClock
    CmdOrigin origin;
    uint64_t sequence;  // queue order
    char subCmd[CON_MAX_QUEUED + 1];
};

static std::vector<ExecBufferEntry> execBuffer;
static CmdOrigin execOrigin = CMDO_USER;  // of the command now running
static int32_t execDepth;                 // buffer runs under way
static uint32_t execCancels;              // times the whole buffer was cancelled
static uint64_t execSequence;             // of the next queued command
static int32_t execRunCommands;           // commands the run from the top took

static const char *const originNames[] = {"the user", "data", "the network"};

static void Con_ReportRefused(const char *text, int32_t limit, const char *what)
{
    Con_Printf("Command of more than %d %s ignored: \"%.40s...\"\n", limit, what, text);
}

static void Con_CancelBuffer(void)
{
    Con_Message("Console execution buffer overflow! Everything canceled.\n");
    Con_ClearExecBuffer();
    execCancels++;
}

// Sets the silent flag when asked; returns the earlier state to restore.
static int32_t Con_BeginSilent(int32_t silent)
{
    int32_t was = conSilent;
    if (silent)
        conSilent = 1;
    return was;
}

double Con_ExecClock(void)
{
    return Sys_RealMilliseconds() / 1000.0;
}

CmdOrigin Con_CommandOrigin(void)
{
    return execOrigin;
}

void Con_ClearExecBuffer(void)
{
    std::vector<ExecBufferEntry>().swap(execBuffer);
}

// The first free entry in array order, else a new one; null when full.
static ExecBufferEntry *Con_FreeEntry(void)
{
    for (ExecBufferEntry &entry : execBuffer) {
        if (!entry.used)
            return &entry;
    }
    if (execBuffer.size() >= CON_MAX_EXEC_BUFFER)
        return nullptr;
    return &execBuffer.emplace_back();
}

int32_t Con_QueueCommand(const char *text, double when)
{
    size_t length = std::strlen(text);
    if (length > CON_MAX_QUEUED) {
        Con_ReportRefused(text, CON_MAX_QUEUED, "characters");
        return 0;
    }
    ExecBufferEntry *entry = Con_FreeEntry();
    if (!entry) {
        Con_CancelBuffer();
        return 0;
    }
    entry->used = 1;
    entry->when = when;
    entry->origin = execOrigin;
    entry->sequence = execSequence++;
    std::memcpy(entry->subCmd, text, length + 1);
    return 1;
}

// One command: up to a semicolon outside double quotes, or the end. Leading
// semicolons and spaces are dropped; inside quotes a backslash keeps the
// next character from ending them.
static const char *Con_ReadCommand(const char *text, std::string &command)
{
    command.clear();
    while (*text == ';')
        text++;
    for (bool quoted = false; *text && (quoted || *text != ';'); text++) {
        if (quoted && text[0] == '\\' && text[1])
            command += *text++;
        else if (*text == '"')
            quoted = !quoted;
        command += *text;
        if (command == " ")
            command.clear();
    }
    return text;
}

int32_t Con_SplitToBuffer(const char *text, double delay)
{
    if (!text)
        return 1;
    double when = Con_ExecClock() + delay;
    uint32_t cancels = execCancels;
    int32_t queued = 1;
    std::string command;
    while (*text) {
        text = Con_ReadCommand(text, command);
        if (command.empty())
            continue;
        if (!Con_QueueCommand(command.c_str(), when))
            queued = 0;
        if (execCancels != cancels)
            return 0;
    }
    return queued;
}

// Runs entry i under its own origin.
static int32_t Con_RunEntry(size_t i)
{
    char text[CON_MAX_QUEUED + 1];
    std::memcpy(text, execBuffer[i].subCmd, sizeof(text));
    CmdOrigin outer = execOrigin;
    execOrigin = execBuffer[i].origin;
    int32_t result = Con_ExecuteCommand(text);
    execOrigin = outer;
    return result;
}

// The oldest used entry due now that was queued at or after from; -1 when
// there is none.
static int64_t Con_OldestDue(uint64_t from)
{
    double now = Con_ExecClock();
    int64_t found = -1;
    for (size_t i = 0; i < execBuffer.size(); i++) {
        const ExecBufferEntry &entry = execBuffer[i];
        if (!entry.used || entry.when > now || entry.sequence < from)
            continue;
        if (found < 0 || entry.sequence < execBuffer[(size_t)found].sequence)
            found = (int64_t)i;
    }
    return found;
}

// Runs the due entries queued at or after from, oldest first. What a command
// queues for now (an alias's commands, nested text) runs right after it, in
// full and in its own order, before the commands that were waiting. Nesting
// deeper than the overflow limit, or more commands than one run may take,
// cancels the buffer.
static int32_t Con_RunFrom(uint64_t from, uint32_t cancels)
{
    int32_t result = 1;
    std::vector<uint64_t> levels{from};  // where each level's commands begin
    while (!levels.empty()) {
        int64_t i = Con_OldestDue(levels.back());
        if (i < 0) {
            levels.pop_back();
            continue;
        }
        execBuffer[(size_t)i].used = 0;
        levels.push_back(execSequence);
        if (!Con_RunEntry((size_t)i))
            result = 0;
        if (execCancels != cancels)
            return 0;
        if (levels.size() > CON_OVERFLOW_PASS || ++execRunCommands > CON_MAX_RUN_COMMANDS) {
            Con_CancelBuffer();
            return 0;
        }
    }
    return result;
}

// A run from the top takes the whole buffer; a nested run takes only what
// was queued since from.
static int32_t Con_CheckFrom(uint64_t from)
{
    if (execDepth >= CON_MAX_EXEC_DEPTH) {
        Con_CancelBuffer();
        return 0;
    }
    if (!execDepth)
        execRunCommands = 0;
    uint32_t cancels = execCancels;
    execDepth++;
    int32_t result = Con_RunFrom(from, cancels);
    execDepth--;
    return execCancels == cancels ? result : 0;
}

int32_t Con_CheckExecBuffer(void)
{
    return Con_CheckFrom(0);
}

static int Con_IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

static int Con_IsEscapable(char c)
{
    return c == '"' || c == '\\' || c == '{' || c == '}';
}

static int Con_IsBrace(char c)
{
    return c == '{' || c == '}';
}

// Writes the arguments into cmdLine as they are read. The output never
// outgrows the input: every terminator takes the place of a separator,
// quote or brace, or of the line's own terminator.
struct ArgWriter {
    CmdArgs *args;
    int32_t length;  // characters written to cmdLine
    bool open;       // an argument is being written
    bool tooMany;
};

static void Con_ArgBegin(ArgWriter *w)
{
    if (w->open)
        return;
    if (w->args->argc == CON_MAX_ARGS) {
        w->tooMany = true;
        return;
    }
    w->args->argv[w->args->argc++] = w->args->cmdLine + w->length;
    w->open = true;
}

static void Con_ArgEnd(ArgWriter *w)
{
    if (!w->open)
        return;
    w->args->cmdLine[w->length++] = 0;
    w->open = false;
}

static void Con_ArgPut(ArgWriter *w, char c)
{
    Con_ArgBegin(w);
    if (w->open)
        w->args->cmdLine[w->length++] = c;
}

// A closing quote or brace: an argument with nothing in it is an empty one.
static void Con_ArgClose(ArgWriter *w)
{
    Con_ArgBegin(w);
    Con_ArgEnd(w);
}

// After an opening quote. Without a closing quote the rest of the line is
// the argument.
static const char *Con_ReadQuoted(ArgWriter *w, const char *c)
{
    Con_ArgEnd(w);
    for (; *c; c++) {
        if (*c == '"') {
            Con_ArgClose(w);
            return c + 1;
        }
        if (*c == '\\' && Con_IsEscapable(c[1]))
            c++;
        Con_ArgPut(w, *c);
    }
    return c;
}

// After an opening brace: up to the matching one, inner braces kept. Quotes
// are ordinary here; only escaped braces lose their backslash.
static const char *Con_ReadGroup(ArgWriter *w, const char *c)
{
    Con_ArgEnd(w);
    for (int32_t depth = 1; *c; c++) {
        if (*c == '\\' && Con_IsBrace(c[1])) {
            Con_ArgPut(w, *++c);
            continue;
        }
        depth += *c == '{' ? 1 : *c == '}' ? -1 : 0;
        if (!depth) {
            Con_ArgClose(w);
            return c + 1;
        }
        Con_ArgPut(w, *c);
    }
    return c;
}

int32_t Con_SplitArgs(CmdArgs *args, const char *text)
{
    std::memset(args, 0, sizeof(*args));
    if (!text)
        return 1;
    if (std::strlen(text) > CON_MAX_LINE) {
        Con_ReportRefused(text, CON_MAX_LINE, "characters");
        return 0;
    }
    ArgWriter w = {args, 0, false, false};
    for (const char *c = text; *c && !w.tooMany;) {
        if (Con_IsSeparator(*c)) {
            Con_ArgEnd(&w);
            c++;
        } else if (*c == '\\' && Con_IsEscapable(c[1])) {
            Con_ArgPut(&w, c[1]);
            c += 2;
        } else if (*c == '"') {
            c = Con_ReadQuoted(&w, c + 1);
        } else if (*c == '{') {
            c = Con_ReadGroup(&w, c + 1);
        } else {
            Con_ArgPut(&w, *c++);
        }
    }
    if (w.tooMany) {
        Con_ReportRefused(text, CON_MAX_ARGS, "arguments");
        std::memset(args, 0, sizeof(*args));
        return 0;
    }
    return 1;
}

// %1 to %9: that argument, or nothing; %0: every argument after a space.
static std::string Con_AliasArgument(const CmdArgs *args, int32_t number)
{
    if (number)
        return number < args->argc ? args->argv[number] : "";
    std::string all;
    for (int32_t i = 1; i < args->argc; i++) {
        all += ' ';
        all += args->argv[i];
    }
    return all;
}

void Con_ExpandAlias(std::string &text, const CmdArgs *args)
{
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at)) {
        char digit = at + 1 < text.size() ? text[at + 1] : 0;
        if (digit < '0' || digit > '9') {
            at++;
            continue;
        }
        std::string argument = Con_AliasArgument(args, digit - '0');
        text.replace(at, 2, argument);
        at += argument.size();  // inserted text is not expanded again
    }
}

// The name and the function are kept first: a handler may add commands and
// so move the table.
static int32_t Con_RunHandler(const CCmd *cmd, CmdArgs *args)
{
    const char *name = cmd->name;
    CCmdFunc func = cmd->func;
    if (func && func(args->argc, args->argv))
        return 1;
    Con_Printf("Error: '%s' failed.\n", name);
    return 0;
}

// The alias's commands join the buffer run that is under way, with the
// trust of the alias's maker when that is less.
static int32_t Con_RunAlias(const CAlias *alias, const CmdArgs *args)
{
    std::string text = alias->command;
    Con_ExpandAlias(text, args);
    CmdOrigin outer = execOrigin;
    execOrigin = std::max(outer, (CmdOrigin)alias->origin);
    int32_t queued = Con_SplitToBuffer(text.c_str(), 0);
    execOrigin = outer;
    return queued;
}

int32_t Con_ExecuteCommand(const char *command)
{
    CmdArgs args;
    if (!Con_SplitArgs(&args, command))
        return 0;
    if (!args.argc)
        return 1;
    const char *word = args.argv[0];
    if (args.argc == 1 && (word[0] == '+' || word[0] == '-'))
        return Con_ActionCommand(word, 1);
    if (args.argc == 1 && std::strlen(word) <= ACTION_NAME_LENGTH && Con_ActionCommand(word, 0))
        return 1;
    // Still to come: a client logged in to the server's remote console sends
    // the command there at this point.
    if (CCmd *cmd = Con_GetCommand(word))
        return Con_RunHandler(cmd, &args);
    if (CVar *var = Con_GetVariable(word))
        return Con_SetVariableFromArgs(var, args.argc, args.argv);
    if (CAlias *alias = Con_GetAlias(word))
        return Con_RunAlias(alias, &args);
    Con_Printf("%s: no such command or variable.\n", word);
    return 0;
}

int32_t Con_ExecuteFrom(CmdOrigin origin, const char *text, int32_t silent)
{
    int32_t wasSilent = Con_BeginSilent(silent);
    CmdOrigin outer = execOrigin;
    uint64_t from = execDepth ? execSequence : 0;
    execOrigin = std::max(outer, origin);
    int32_t queued = Con_SplitToBuffer(text, 0);
    execOrigin = outer;
    int32_t ran = Con_CheckFrom(from);
    conSilent = wasSilent;
    return queued && ran;
}

int32_t Con_Execute(const char *command, int32_t silent)
{
    return Con_ExecuteFrom(execOrigin, command, silent);
}

int32_t Con_Executef(int32_t silent, const char *format, ...)
{
    char text[CON_EXECF_SIZE];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (length >= 0 && length < (int)sizeof(text))
        return Con_Execute(text, silent);
    int32_t wasSilent = Con_BeginSilent(silent);
    Con_ReportRefused(length < 0 ? "" : text, CON_EXECF_SIZE - 1, "characters");
    conSilent = wasSilent;
    return 0;
}

int32_t Con_CheckPathForOrigin(const char *path, int32_t forWriting)
{
    if (execOrigin == CMDO_USER)
        return 1;
    if (!path)
        path = "";
    const char *problem =
        Util_PathLeavesScope(path, forWriting ? PATH_SCOPE_USER : PATH_SCOPE_USER_OR_BASE);
    if (!problem)
        return 1;
    Con_Printf("Refused \"%s\": a command from %s %s.\n", path, originNames[execOrigin],
               problem);
    return 0;
}
