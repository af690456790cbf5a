// Console registry: the variable, command and alias tables kept sorted by
// name, their case-blind lookups, the typed getters and setters, and the step
// that sets or shows a variable from a console command line.
#include "console/con_var.h"

#include "console/con_exec.h"
#include "console/con_line.h"
#include "console/con_print.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

// Keeps the console's variables, commands and aliases in three tables and moves values between
// text and the engine's own storage. A variable record only points at its value, so getters and
// setters find the record by name and then read or write through that pointer as its type says.
// Console input arrives at Con_SetVariableFromArgs, which checks protection and range before
// storing; the setters called from code check just the read-only flag. Texts stored here are heap
// copies marked CVF_CAN_FREE, and Con_Shutdown releases them before it drops the tables.
uint8_t conVarSilent = 1;

// Records are held by value in vectors, so a pointer got from a lookup or a table call is good
// only until that table next changes.
static std::vector<CVar> conVars;
static std::vector<CCmd> conCmds;
static std::vector<CAlias> conAliases;

// Inserting after the equal names keeps the table as a stable sort would.
template <typename Record>
static void Con_InsertSorted(std::vector<Record> &table, const Record &record)
{
    auto at = std::upper_bound(table.begin(), table.end(), record,
                               [](const Record &a, const Record &b) {
                                   return strcasecmp(a.name, b.name) < 0;
                               });
    table.insert(at, record);
}

// A plain scan from the front, so among equal names the one registered first is found; later ones
// stay in the table behind it.
template <typename Record>
static Record *Con_Find(std::vector<Record> &table, const char *name)
{
    if (!name)
        return nullptr;
    for (Record &record : table) {
        if (!strcasecmp(record.name, name))
            return &record;
    }
    return nullptr;
}

// The caller owns the copy and frees it; null is copied as an empty text.
static char *Con_CopyText(const char *text)
{
    return strdup(text ? text : "");
}

// Base 0 (0x hexadecimal, leading 0 octal), saturating at 32 bits.
static int32_t Con_TextToInt(const char *text)
{
    if (!text)
        return 0;
    // Reading stops at the first character that does not fit: "0x1F" gives 31, "010" gives 8,
    // "12abc" gives 12 and "abc" gives 0.
    long long value = std::strtoll(text, nullptr, 0);
    return (int32_t)std::clamp<long long>(value, INT32_MIN, INT32_MAX);
}

// from_chars ignores the locale, so the decimal sign is a point everywhere. Unlike Con_TextToInt
// it reads no hexadecimal prefix: "0x10" gives 0 here and 16 there.
double Con_TextToDouble(const char *text)
{
    if (!text)
        return 0;
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    // "+-5" keeps its plus and so gives 0 rather than -5.
    while (std::isspace((unsigned char)*text))
        text++;
    if (text[0] == '+' && text[1] != '-')
        text++;
    double value = 0;
    auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    // from_chars leaves value untouched when the number is out of range, so strtod supplies the
    // result.
    if (error == std::errc::result_out_of_range)
        return std::strtod(text, nullptr);  // infinity or zero
    return error == std::errc() ? value : 0;
}

// Truncates toward zero, saturating at 32 bits; NaN gives 0.
static int32_t Con_FloatToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // The limits are tested before the cast, because casting a double that does not fit an int32_t
    // is undefined.
    if (value >= (double)INT32_MAX)
        return INT32_MAX;
    if (value <= (double)INT32_MIN)
        return INT32_MIN;
    return (int32_t)value;
}

static const char *Con_TextOf(const CVar *var)
{
    const char *text = *(char **)var->variable;
    return text ? text : "";
}

// The table keeps a copy; a missing help text becomes empty.
template <typename Record>
static void Con_Register(std::vector<Record> &table, const Record *record)
{
    // Sorting and lookup compare names, so a record without one is refused. Only the record is
    // copied: its name and help texts must outlive the table.
    if (!record || !record->name)
        return;
    Record copy = *record;
    if (!copy.help)
        copy.help = "";
    Con_InsertSorted(table, copy);
}

void Con_AddVariable(const CVar *variable)
{
    Con_Register(conVars, variable);
}

void Con_AddCommand(const CCmd *command)
{
    Con_Register(conCmds, command);
}

void Con_AddVariableList(const CVar *list)
{
    // The list ends at the first record with a null name; without that record the loop would run
    // past the array.
    for (; list && list->name; list++)
        Con_AddVariable(list);
}

void Con_AddCommandList(const CCmd *list)
{
    for (; list && list->name; list++)
        Con_AddCommand(list);
}

CVar *Con_GetVariable(const char *name)
{
    return Con_Find(conVars, name);
}

CCmd *Con_GetCommand(const char *name)
{
    return Con_Find(conCmds, name);
}

CAlias *Con_GetAlias(const char *name)
{
    return Con_Find(conAliases, name);
}

// Variables do not count, only commands and aliases.
int32_t Con_IsCallable(const char *name)
{
    return Con_GetCommand(name) || Con_GetAlias(name);
}

// The records in name order, count of them; the array belongs to the table.
CVar *Con_VariableTable(int32_t *count)
{
    *count = (int32_t)conVars.size();
    return conVars.data();
}

CCmd *Con_CommandTable(int32_t *count)
{
    *count = (int32_t)conCmds.size();
    return conCmds.data();
}

CAlias *Con_AliasTable(int32_t *count)
{
    *count = (int32_t)conAliases.size();
    return conAliases.data();
}

// An unknown name gives 0, which the caller cannot tell from a stored 0. Floats lose their
// fraction: 2.9 gives 2 and -2.9 gives -2.
int32_t Con_GetInteger(const char *name)
{
    CVar *var = Con_GetVariable(name);
    if (!var)
        return 0;
    switch (var->type) {
    case CVT_BYTE: return *(uint8_t *)var->variable;
    case CVT_INT: return *(int32_t *)var->variable;
    case CVT_FLOAT: return Con_FloatToInt(*(float *)var->variable);
    case CVT_CHARPTR: return Con_TextToInt(Con_TextOf(var));
    default: return 0;
    }
}

float Con_GetFloat(const char *name)
{
    CVar *var = Con_GetVariable(name);
    if (!var)
        return 0;
    switch (var->type) {
    case CVT_BYTE: return *(uint8_t *)var->variable;
    // Above 2^24 a float cannot hold each integer: 16777217 comes back as 16777216.
    case CVT_INT: return (float)*(int32_t *)var->variable;
    case CVT_FLOAT: return *(float *)var->variable;
    case CVT_CHARPTR: return (float)Con_TextToDouble(Con_TextOf(var));
    default: return 0;
    }
}

uint8_t Con_GetByte(const char *name)
{
    // Keeps the low 8 bits, so an integer variable of 300 gives 44.
    return (uint8_t)Con_GetInteger(name);
}

const char *Con_GetString(const char *name)
{
    CVar *var = Con_GetVariable(name);
    // A number is not turned into text; it gives the same empty string as an unknown name.
    if (!var || var->type != CVT_CHARPTR)
        return "";
    return Con_TextOf(var);
}

// A number into a byte, int or float variable: integers truncate toward zero
// and bytes keep the low 8 bits. Other types are left alone.
static void Con_StoreNumber(CVar *var, double value)
{
    switch (var->type) {
    case CVT_BYTE: *(uint8_t *)var->variable = (uint8_t)Con_FloatToInt(value); break;
    case CVT_INT: *(int32_t *)var->variable = Con_FloatToInt(value); break;
    case CVT_FLOAT: *(float *)var->variable = (float)value; break;
    default: break;
    }
}

// The copy is made before the old text goes: the new text may be the old one.
static void Con_StoreText(CVar *var, const char *text)
{
    char **slot = (char **)var->variable;
    char *copy = Con_CopyText(text);
    // Without the flag the text was not allocated here, for instance a default given at
    // registration, and must not be freed. The flag is set below, so the next store frees this
    // copy.
    if (var->flags & CVF_CAN_FREE)
        std::free(*slot);
    *slot = copy;
    var->flags |= CVF_CAN_FREE;
}

// Null (after the message) for a read-only variable.
static CVar *Con_SettableVariable(const char *name)
{
    // An unknown name also gives null, but without a message.
    CVar *var = Con_GetVariable(name);
    if (var && (var->flags & CVF_READ_ONLY)) {
        Con_Printf("%s (cvar) is read-only. It can't be changed (not even with force)\n",
                   var->name);
        return nullptr;
    }
    return var;
}

// Stores without testing the variable's range or its protected flag; those apply to console input.
void Con_SetInteger(const char *name, int32_t value)
{
    if (CVar *var = Con_SettableVariable(name))
        Con_StoreNumber(var, value);
}

void Con_SetFloat(const char *name, float value)
{
    if (CVar *var = Con_SettableVariable(name))
        Con_StoreNumber(var, value);
}

void Con_SetString(const char *name, const char *text)
{
    CVar *var = Con_SettableVariable(name);
    if (!var)
        return;
    // Con_Error does not return. Going on would write a text pointer over a number's storage.
    if (var->type != CVT_CHARPTR)
        Con_Error("Con_SetString: cvar is not of type char*.\n");
    Con_StoreText(var, text);
}

// The result lies in one static buffer that the next call overwrites.
const char *Con_FloatText(float value)
{
    static char text[64];
    int length = std::snprintf(text, sizeof(text), "%f", value);
    if (length < 0 || length >= (int)sizeof(text))
        return text;
    // "%f" writes six decimals, so "0.500000" becomes "0.5". The point stops the loop, which saves
    // the zeros of 100; "3.000000" becomes "3." and then loses its point as well.
    while (length > 0 && text[length - 1] == '0')
        text[--length] = 0;
    if (length > 0 && text[length - 1] == '.')
        text[--length] = 0;
    return text;
}

// Both limits are inclusive, and each is skipped when its CVF_NO_ flag is set.
static int Con_OutOfRange(const CVar *var, double value)
{
    if (!(var->flags & CVF_NO_MIN) && value < var->min)
        return 1;
    if (!(var->flags & CVF_NO_MAX) && value > var->max)
        return 1;
    return 0;
}

static void Con_PrintRange(const CVar *var)
{
    int useMin = !(var->flags & CVF_NO_MIN), useMax = !(var->flags & CVF_NO_MAX);
    if (useMin && useMax) {
        char minText[64];
        // Copied out because the second Con_FloatText call below reuses the same buffer; otherwise
        // both limits would print alike.
        std::snprintf(minText, sizeof(minText), "%s", Con_FloatText(var->min));
        Con_Printf("Error: %s <= %s <= %s\n", minText, var->name, Con_FloatText(var->max));
    } else if (useMax) {
        Con_Printf("Error: %s <= %s\n", var->name, Con_FloatText(var->max));
    } else {
        Con_Printf("Error: %s >= %s\n", var->name, Con_FloatText(var->min));
    }
}

// The text as the variable's type reads it: bytes are cut to 8 bits before
// the range test, floats rounded to float.
static double Con_ParseValue(const CVar *var, const char *text)
{
    // For a byte "300" is already 44 when the range is tested. Rounding to float lets "0.1" meet a
    // float minimum of 0.1, which is slightly above the double 0.1.
    switch (var->type) {
    case CVT_BYTE: return (uint8_t)Con_TextToInt(text);
    case CVT_INT: return Con_TextToInt(text);
    default: return (float)Con_TextToDouble(text);
    }
}

// 0 when the value is out of range (nothing stored); "force" lifts the limits.
static int Con_SetFromText(CVar *var, const char *text, int force)
{
    // CVT_NULL has no value to store and counts as done; texts have no range.
    switch (var->type) {
    case CVT_NULL: return 1;
    case CVT_CHARPTR: Con_StoreText(var, text); return 1;
    default: break;
    }
    double value = Con_ParseValue(var, text);
    if (!force && Con_OutOfRange(var, value))
        return 0;
    Con_StoreNumber(var, value);
    return 1;
}

int32_t Con_SetVariableFromArgs(CVar *var, int32_t argc, char **argv)
{
    // argc includes the name itself: "name 5" has 2 and "name force 5" has 3. "name force"
    // therefore sets the value "force", and other counts just show the variable.
    int force = argc == 3 && !strcasecmp(argv[1], "force");
    if (argc != 2 && !force) {
        Con_PrintCVar(var, "");
        return 1;
    }
    const char *value = argv[argc - 1];
    // force gets past this test but not past the read-only one below.
    if ((var->flags & CVF_PROTECTED) && !force) {
        Con_Printf("%s is protected. You shouldn't change its value.\n", var->name);
        Con_Printf("Use the command: '%s force %s' to modify it anyway.\n", var->name, value);
        return 1;
    }
    if (var->flags & CVF_READ_ONLY) {
        Con_Printf("%s is read-only. It can't be changed (not even with force)\n", var->name);
        return 1;
    }
    if (!Con_SetFromText(var, value, force))
        Con_PrintRange(var);
    else if (!conVarSilent)
        Con_PrintCVar(var, "");
    return 1;
}

static const char *const secretVariables[] = {"server-password"};

int32_t Con_IsSecretVariable(const char *name)
{
    if (!name)
        return 0;
    for (const char *secret : secretVariables) {
        if (!strcasecmp(name, secret))
            return 1;
    }
    return 0;
}

void Con_PrintCVar(const CVar *var, const char *prefix)
{
    // A colon instead of an equals sign marks a variable that a plain assignment will not change.
    char equals = (var->flags & (CVF_PROTECTED | CVF_READ_ONLY)) ? ':' : '=';
    const char *name = var->name;
    if (!prefix)
        prefix = "";
    // Only a text that is not empty is masked, so the output still shows whether one is set.
    if (Con_IsSecretVariable(name) && var->type == CVT_CHARPTR && Con_TextOf(var)[0]) {
        Con_Printf("%s%s %c ****\n", prefix, name, equals);
        return;
    }
    switch (var->type) {
    case CVT_NULL:
        Con_Printf("%s%s\n", prefix, name);
        break;
    case CVT_BYTE:
        Con_Printf("%s%s %c %d\n", prefix, name, equals, *(uint8_t *)var->variable);
        break;
    case CVT_INT:
        Con_Printf("%s%s %c %d\n", prefix, name, equals, *(int32_t *)var->variable);
        break;
    case CVT_FLOAT:
        Con_Printf("%s%s %c %g\n", prefix, name, equals, *(float *)var->variable);
        break;
    case CVT_CHARPTR:
        Con_Printf("%s%s %c %s\n", prefix, name, equals, Con_TextOf(var));
        break;
    default:
        Con_Printf("%s%s (bad type!)\n", prefix, name);
        break;
    }
}

// An empty or null command deletes an existing alias, and any other command replaces its text. An
// unknown name is added unless the command is null.
void Con_Alias(const char *name, const char *command)
{
    if (!name)
        return;
    CAlias *alias = Con_GetAlias(name);
    if (alias && (!command || !command[0])) {
        std::free(alias->name);
        std::free(alias->command);
        // The table is contiguous, so subtracting its start gives the index. Both texts are freed
        // first, since erase does not release them.
        conAliases.erase(conAliases.begin() + (alias - conAliases.data()));
        return;
    }
    if (alias) {
        // Copied before the free, because command may point into the alias's present text.
        char *copy = Con_CopyText(command);
        std::free(alias->command);
        alias->command = copy;
        alias->origin = Con_CommandOrigin();
        return;
    }
    if (!command)
        return;
    // The table takes over both copies, which are freed on deletion or by Con_FreeAliases.
    Con_InsertSorted(conAliases,
                     CAlias{Con_CopyText(name), Con_CopyText(command), Con_CommandOrigin()});
    Con_UpdateKnownWords();
}

// Texts the console allocated. Variables that share a text pointer have it
// freed once; every variable left pointing at it is cleared.
static void Con_FreeVariableTexts(void)
{
    for (CVar &var : conVars) {
        if (var.type != CVT_CHARPTR || !(var.flags & CVF_CAN_FREE))
            continue;
        // Held in a local because the inner loop nulls the slot. That loop reaches var too and
        // clears the flag of each sharer, so the outer loop skips them later and does not free the
        // text twice.
        char *text = *(char **)var.variable;
        for (CVar &other : conVars) {
            if (other.type == CVT_CHARPTR && *(char **)other.variable == text) {
                other.flags &= ~CVF_CAN_FREE;
                *(char **)other.variable = nullptr;
            }
        }
        std::free(text);
    }
}

static void Con_FreeAliases(void)
{
    for (CAlias &alias : conAliases) {
        std::free(alias.name);
        std::free(alias.command);
    }
    // Swapping with an empty vector also gives back the table's memory, which clear() would keep.
    std::vector<CAlias>().swap(conAliases);
}

void Con_Shutdown(void)
{
    // Has to come first, since the texts are reached through conVars. Afterwards lookups find
    // nothing, and the getters return 0 or an empty string.
    Con_FreeVariableTexts();
    std::vector<CVar>().swap(conVars);
    std::vector<CCmd>().swap(conCmds);
    Con_FreeAliases();
    Con_ClearBuffer();
    Con_ClearExecBuffer();
    Con_ShutdownLine();
}
