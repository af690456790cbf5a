// Game actions from the console language: "+name" switches an action of the
// game's table on, "-name" off, and the bare name toggles it.
#include "console/con_action.h"

#include <cstring>

// Owned by the game; null until it installs one.
static ActionCommand *actionTable;

ActionCommand *Con_SetActionTable(ActionCommand *table)
{
    actionTable = table;
    return table;
}

static ActionCommand *Con_FindAction(const char *name)
{
    char key[ACTION_NAME_LENGTH] = {};  // the first characters, NUL-padded
    for (int i = 0; i < ACTION_NAME_LENGTH && name[i]; i++)
        key[i] = name[i];
    for (ActionCommand *action = actionTable; action && action->name[0]; action++) {
        if (!std::memcmp(action->name, key, sizeof(key)))
            return action;
    }
    return nullptr;
}

int32_t Con_ActionCommand(const char *word, int32_t prefixed)
{
    if (!word || (prefixed && !word[0]))
        return 0;
    ActionCommand *action = Con_FindAction(prefixed ? word + 1 : word);
    if (!action)
        return 0;
    action->on = prefixed ? word[0] == '+' : !action->on;
    return 1;
}

void Con_ClearActions(void)
{
    for (ActionCommand *action = actionTable; action && action->name[0]; action++)
        action->on = 0;
}

int32_t CCmdListActions(int32_t argc, char **argv)
{
    Con_Message("Action commands registered by the game DLL:\n");
    for (ActionCommand *action = actionTable; action && action->name[0]; action++)
        Con_Message("  %.*s\n", ACTION_NAME_LENGTH, action->name);
    return 1;
}
