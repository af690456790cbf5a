// The command line: the argument list built once at start, response files
// read in place, option lookups by name with short aliases.
#include "core/m_args.h"

#include "core/fs_dir.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

// Turns the program's words and later texts into one list of owned strings that is searched by
// option name. Arg_Startup and Arg_Parse feed the list; a response file sends its content back
// through Arg_ParseText, so its arguments land where the file was named. Arg_Find records its
// match in lastMatch, from which Arg_Following steps on, so another lookup in between moves that
// place. Arg_Startup empties the aliases as well, so they have to be registered after it.
struct ArgAlias {
    char longName[32];
    char shortName[8];
};

// Arg_Store fills args and copies together. A slot reached through ArgvPtr may be pointed at
// another text, while copies still frees the original. A lastMatch of 0 means no match, which
// works because argument 0 is the program and is not searched.
struct ArgList {
    std::vector<char *> args;                     // the slots Argv and ArgvPtr hand out
    std::vector<std::unique_ptr<char[]>> copies;  // the texts the slots were filled with
    int32_t lastMatch;
    ArgAlias aliases[ARG_MAX_ALIASES];
    int32_t aliasCount;
};

static ArgList argList;

// Long name, short name.
static const char *const argDefaultAliases[][2] = {
    {"-game", "-g"},        {"-gl", "-r"},         {"-defs", "-d"},
    {"-width", "-w"},       {"-height", "-h"},     {"-winsize", "-wh"},
    {"-bpp", "-b"},         {"-command", "-cmd"},  {"-verbose", "-v"},
    {"-window", "-wnd"},    {"-nocenter", "-noc"}, {"-paltex", "-ptx"},
    {"-file", "-f"},        {"-maxzone", "-mem"},  {"-config", "-cfg"},
    {"-parse", "-p"},       {"-cparse", "-cp"},    {"-fontdir", "-fd"},
    {"-modeldir", "-md"},   {"-basedir", "-bd"},   {"-stdbasedir", "-sbd"},
    {"-userdir", "-ud"},    {"-texdir", "-td"},    {"-texdir2", "-td2"},
    {"-anifilter", "-ani"},
};

static int32_t Arg_ParseText(const char *text, int32_t depth);

static int32_t Arg_IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

static void Arg_Store(const std::string &arg)
{
    std::unique_ptr<char[]> copy(new char[arg.size() + 1]);
    std::memcpy(copy.get(), arg.c_str(), arg.size() + 1);
    argList.args.push_back(copy.get());
    argList.copies.push_back(std::move(copy));
}

// Stores a copy of the argument in the next slot; 1 when it was stored.
static int32_t Arg_Add(const std::string &arg)
{
    if (arg.size() > ARG_MAX_LENGTH) {
        Con_Message("Arg_Parse: An argument of %zu characters is longer than %i, ignored.\n",
                    arg.size(), ARG_MAX_LENGTH);
        return 0;
    }
    Arg_Store(arg);
    return 1;
}

// Reads a whole file (found case-blind) into text; 0 when it cannot be read
// or is larger than ARG_MAX_RESPONSE_SIZE.
static int32_t Arg_ReadFile(const std::string &path, std::string &text)
{
    char real[DIR_MAX_PATH];
    FILE *file = Dir_FindRealPath(path.c_str(), real) ? std::fopen(real, "rb") : nullptr;
    if (!file)
        return 0;
    char buffer[4096];
    size_t got;
    int32_t fits = 1;
    while (fits && (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        fits = text.size() + got <= ARG_MAX_RESPONSE_SIZE;
        if (fits)
            text.append(buffer, got);
    }
    // A read error ends the loop just as the end of the file does, so the two are told apart here,
    // before the file is closed.
    int32_t ok = fits && !std::ferror(file);
    std::fclose(file);
    if (!fits)
        Con_Message("Arg_Parse: The response file \"%s\" is larger than %i bytes, ignored.\n",
                    path.c_str(), ARG_MAX_RESPONSE_SIZE);
    return ok;
}

// Parses a response file in place; a file that cannot be read adds nothing.
static int32_t Arg_ParseResponse(std::string name, int32_t depth)
{
    // Files named in the program's words or in a parsed text come in at depth 0 and each nesting
    // adds one, so a file that names itself reaches this error at depth 16.
    if (depth >= ARG_MAX_RESPONSE_DEPTH)
        Con_Error("Arg_Parse: Response files nested deeper than %i at \"%s\".\n",
                  ARG_MAX_RESPONSE_DEPTH, name.c_str());
    for (char &c : name) {
        if (c == '\\')
            c = '/';
    }
    std::string text;
    if (!Arg_ReadFile(name, text))
        return 0;
    return Arg_ParseText(text.c_str(), depth + 1);
}

// Collects one argument from *text: quotes group and are removed, "" inside
// quotes gives one '"'. Leaves *text at the character that ended it.
static std::string Arg_Collect(const char **text)
{
    std::string arg;
    const char *p = *text;
    int32_t quoted = 0;
    for (; *p; p++) {
        if (*p == '"') {
            // The input "say ""hi""" gives say "hi": each doubled quote adds one, and the last
            // quote closes the group. A quote left open runs to the end of the text.
            if (quoted && p[1] == '"') {
                arg += '"';
                p++;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if (!quoted && Arg_IsSpace(*p))
            break;
        arg += *p;
    }
    *text = p;
    return arg;
}

// Works through the text to its end or to a "--", which ends only this text: after a "--" in a
// response file, the caller goes on behind the file's name.
static int32_t Arg_ParseText(const char *text, int32_t depth)
{
    int32_t added = 0;
    for (;;) {
        while (Arg_IsSpace(*text))
            text++;
        if (!*text)
            return added;
        // Tested before quotes are removed, so "@name" in quotes is an ordinary argument, while
        // @"my file" still reads a file whose name holds a space.
        int32_t response = *text == '@';
        if (response) {
            text++;
            while (Arg_IsSpace(*text))
                text++;
        }
        std::string arg = Arg_Collect(&text);
        if (response)
            added += Arg_ParseResponse(arg, depth);
        else if (arg == "--")
            return added;
        else if (!arg.empty())
            added += Arg_Add(arg);
    }
}

int32_t Arg_Parse(const char *text)
{
    return Arg_ParseText(text, 0);
}

void Arg_Startup(int32_t argc, const char *const *argv)
{
    Arg_FreeAll();
    // Argument 0 is the program as it was started, even when that is empty.
    Arg_Store(argc > 0 && argv[0] ? argv[0] : "");

    for (int32_t i = 1; i < argc; i++) {
        const char *word = argv[i];
        if (!word || !*word)
            continue;
        if (!std::strcmp(word, "--"))
            return;
        if (word[0] != '@') {
            Arg_Add(word);
            continue;
        }
        // As in a text, white space may stand between '@' and the name.
        const char *name = word + 1;
        while (Arg_IsSpace(*name))
            name++;
        // A lone "@" takes the next word as the file name, and ++i keeps that word from being
        // stored as an argument too.
        if (!*name && i + 1 < argc && argv[i + 1])
            name = argv[++i];
        Arg_ParseResponse(name, 0);
    }
}

void Arg_FreeAll(void)
{
    argList.args = std::vector<char *>();
    argList.copies = std::vector<std::unique_ptr<char[]>>();
    argList.lastMatch = 0;
    argList.aliasCount = 0;
}

static void Arg_CopyName(char *dest, size_t size, const char *name)
{
    std::snprintf(dest, size, "%s", name);
}

void Arg_AddAlias(const char *longName, const char *shortName)
{
    if (!longName || !shortName || argList.aliasCount >= ARG_MAX_ALIASES)
        return;
    ArgAlias *alias = &argList.aliases[argList.aliasCount++];
    Arg_CopyName(alias->longName, sizeof(alias->longName), longName);
    Arg_CopyName(alias->shortName, sizeof(alias->shortName), shortName);
}

void Arg_AddDefaultAliases(void)
{
    for (const auto &alias : argDefaultAliases)
        Arg_AddAlias(alias[0], alias[1]);
}

int32_t Arg_Matches(const char *name, const char *argument)
{
    if (!strcasecmp(name, argument))
        return 1;
    // Aliases work one way: with the default ones, asking for -game finds -g, but asking for -g
    // does not find -game.
    for (int32_t i = 0; i < argList.aliasCount; i++) {
        const ArgAlias *alias = &argList.aliases[i];
        if (!strcasecmp(alias->longName, name) && !strcasecmp(alias->shortName, argument))
            return 1;
    }
    return 0;
}

int32_t Arg_Count(void)
{
    return (int32_t)argList.args.size();
}

static int32_t Arg_InRange(int32_t index)
{
    return index >= 0 && index < Arg_Count();
}

const char *Argv(int32_t index)
{
    if (!Arg_InRange(index))
        Con_Error("Argv: There is no arg %i.\n", index);
    return argList.args[index];
}

// The address points into the vector, so it holds only until the next argument is stored or the
// list is freed.
char **ArgvPtr(int32_t index)
{
    if (!Arg_InRange(index))
        Con_Error("ArgvPtr: There is no arg %i.\n", index);
    return &argList.args[index];
}

const char *Arg_Following(void)
{
    // With the words prog -file a b, Arg_Find("-file") gives 1; calls then return a, b and null,
    // as 3 + 1 reaches the count of 4. Words beginning with '-' are returned too.
    if (!argList.lastMatch || argList.lastMatch + 1 >= Arg_Count())
        return nullptr;
    return argList.args[++argList.lastMatch];
}

int32_t Arg_Find(const char *name)
{
    argList.lastMatch = 0;
    for (int32_t i = 1; i < Arg_Count(); i++) {
        if (Arg_Matches(name, argList.args[i])) {
            argList.lastMatch = i;
            break;
        }
    }
    return argList.lastMatch;
}

int32_t Arg_FindWithParams(const char *name, int32_t count)
{
    int32_t index = Arg_Find(name);
    // The last parameter must still lie in the list: with 4 arguments and a match at 2, a count of
    // 1 passes and 2 gives 0. The sum is 64-bit so that a large count cannot overflow. lastMatch
    // stays set even when 0 is returned.
    if (!index || (int64_t)index + count >= Arg_Count())
        return 0;
    return index;
}

int32_t Arg_Present(const char *name)
{
    return Arg_Find(name) != 0;
}

int32_t Arg_IsOption(int32_t index)
{
    // The range test comes first, so an index outside the list gives 0 here, where Argv raises an
    // error.
    return Arg_InRange(index) && argList.args[index][0] == '-';
}
