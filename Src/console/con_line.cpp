// The console prompt: opening and closing it, the command line with its
// editing keys, the history of lines run, and Tab completion of names.
#include "console/con_line.h"

#include "console/con_action.h"
#include "console/con_bind.h"
#include "console/con_main.h"
#include "console/con_print.h"
#include "console/con_var.h"
#include "core/qx_event.h"
#include "core/qx_state.h"
#include "core/sys_textcon.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

// Turns key events into edits of one shared command line and changes of the panel's target height,
// and hands finished lines to Con_Execute. Con_Responder is the way in: it opens the console or
// passes the key to Con_EditKey, whose handler answers with a KeyEffect telling the responder what
// to reset. Tab replaces part of the line with a name from a sorted word list, which stays empty
// until Con_UpdateKnownWords has run. In dedicated mode the line is shown again, with secrets
// masked, after the keys handled here.
#define CON_LINE_MAX (CON_CMDLINE_SIZE - 1)
#define CON_HALF_HEIGHT 100
#define CON_FAST_MOVE 3  // steps of Shift-Ins and Shift-Del
#define CON_FIRST_SPECIAL_KEY 128  // the arrows ...
#define CON_LAST_SPECIAL_KEY 168   // ... to "pad+"

// 1 selects cycle mode; with any other value Tab lists the matches.
int32_t conCompletion;
int32_t conKeyActivate = '`';
uint8_t conKeyShow;

int32_t conActive;
float conHeight;
// Opening and closing set only this target, never conHeight, so the panel can slide between the
// two.
float conTargetHeight;
float conOpenHeight = CON_DEFAULT_OPEN_HEIGHT;
float conMoveStep = CON_DEFAULT_MOVE_STEP;
int32_t conFade;
double conBlinkSeconds;
double conBlinkTics;

// Must stay terminated, with conCursor between 0 and its length: the editing keys move length -
// conCursor + 1 bytes, a count that would wrap to a huge size if the cursor were past the end.
char conCommandLine[CON_CMDLINE_SIZE];
int32_t conCursor;
static int32_t conComplPos;  // the line's length as last typed

// Oldest line first. Repeated lines are kept and the number of lines has no limit here.
static std::vector<std::string> conHistory;
static size_t conHistoryIndex;  // the count: past the newest line

static std::vector<std::string> conWords;
// An index into conWords, so whatever rebuilds or empties that list must set it back to -1.
static int32_t conLastWord = -1;  // the word cycle mode offered last

static int32_t Con_LineLength(void)
{
    return (int32_t)std::strlen(conCommandLine);
}

// Every change of the line shows on the dedicated text console's command row.
static void Con_ShowLine(void)
{
    if (!isDedicated)
        return;
    // Masking works on a copy; the line that will be run keeps its real text.
    std::string shown;
    Con_MaskSecrets(conCommandLine, shown);
    Sys_ConDrawCmdLine(shown.c_str());
}

static void Con_ClearLine(void)
{
    conCommandLine[0] = 0;
    conCursor = 0;
    conComplPos = 0;
}

// The text, cut at the line's limit, with the cursor at its end.
static void Con_SetLine(const std::string &text)
{
    // Cutting at CON_LINE_MAX leaves the last byte of the buffer for the terminator.
    size_t length = std::min<size_t>(text.size(), CON_LINE_MAX);
    std::memcpy(conCommandLine, text.data(), length);
    conCommandLine[length] = 0;
    conCursor = conComplPos = (int32_t)length;
}

static void Con_RestartBlink(void)
{
    conBlinkSeconds = 0;
    conBlinkTics = 0;
}

void Con_InitLine(void)
{
    conActive = 0;
    conHeight = conTargetHeight = 0;
    conOpenHeight = CON_DEFAULT_OPEN_HEIGHT;
    conMoveStep = CON_DEFAULT_MOVE_STEP;
    conFade = 0;
    Con_RestartBlink();
    Con_ClearLine();
    Con_ShutdownLine();
    conScrollPos = 0;
}

// Swapping with an empty vector gives the memory back, which clear() need not do. The prompt stays
// usable afterwards, with no history and nothing to complete.
void Con_ShutdownLine(void)
{
    std::vector<std::string>().swap(conHistory);
    conHistoryIndex = 0;
    std::vector<std::string>().swap(conWords);
    conLastWord = -1;
}

void Con_Open(int32_t open)
{
    // While the console is open Con_Responder eats key releases, so an action held down at this
    // moment would not see its key come up.
    Con_ClearActions();
    conFade = 1;
    // In dedicated mode a request to close counts as one to open, so the prompt stays active and
    // the typed text is kept.
    if (open || isDedicated) {
        conActive = 1;
        conTargetHeight = conOpenHeight;
        Con_RestartBlink();
    } else {
        Con_ClearLine();
        conActive = 0;
        conTargetHeight = 0;
    }
    Con_ShowLine();
}

// --- Masking ----------------------------------------------------------------

// The end of one command of the line: a semicolon outside double quotes or
// the end. Inside quotes a backslash keeps the next character.
static size_t Con_CommandEnd(const char *line, size_t at)
{
    // The quoting rules match those of Con_ReadCommand, so the line is masked in the same pieces
    // in which it is later queued. A backslash just before the terminator is not skipped, which
    // keeps the index inside the text.
    for (bool quoted = false; line[at] && (quoted || line[at] != ';'); at++) {
        if (quoted && line[at] == '\\' && line[at + 1])
            at++;
        else if (line[at] == '"')
            quoted = !quoted;
    }
    return at;
}

// Whether the rest of a command with this first word is a secret.
static int Con_HidesArguments(std::string word)
{
    // The tokenizer takes quotes off, so "login" typed with its quotes runs the same command and
    // has to match here too.
    word.erase(std::remove(word.begin(), word.end(), '"'), word.end());
    return !strcasecmp(word.c_str(), "login") || Con_IsSecretVariable(word.c_str());
}

// The command is not terminated at length; the rest of the line follows it. The strspn calls still
// stop in time, because a semicolon or the terminator stands at that place. For "login abc" the
// word ends at 5 and the rest starts at 6, below the length of 9, giving "login ****". A name
// without arguments is shown as typed, and the fixed four stars do not tell how long the secret
// is.
static void Con_MaskCommand(const char *command, size_t length, std::string &shown)
{
    size_t start = std::strspn(command, " \t");
    size_t wordEnd = start;
    while (wordEnd < length && command[wordEnd] != ' ' && command[wordEnd] != '\t')
        wordEnd++;
    size_t restStart = wordEnd + std::strspn(command + wordEnd, " \t");
    int hidden = restStart < length &&
                 Con_HidesArguments(std::string(command + start, wordEnd - start));
    if (!hidden) {
        shown.append(command, length);
        return;
    }
    shown.append(command, wordEnd).append(" ****");
}

void Con_MaskSecrets(const char *line, std::string &shown)
{
    shown.clear();
    // Separators are copied, so "login abc;echo hi" becomes "login ****;echo hi". After a final
    // semicolon one more, empty command is handled and adds nothing.
    for (size_t at = 0;;) {
        size_t end = Con_CommandEnd(line, at);
        Con_MaskCommand(line + at, end - at, shown);
        if (!line[end])
            return;
        shown += ';';
        at = end + 1;
    }
}

// --- Completion -------------------------------------------------------------

static bool Con_WordLess(const std::string &a, const std::string &b)
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

static void Con_AddWord(const char *name)
{
    // The name is copied, so the list does not depend on the tables staying in place. Longer names
    // are cut at CON_WORD_MAX and are offered in that form.
    conWords.emplace_back(name, strnlen(name, CON_WORD_MAX));
}

// The list is a snapshot: names added later are not offered until this runs again. A name found in
// two tables appears twice.
void Con_UpdateKnownWords(void)
{
    conWords.clear();
    conLastWord = -1;
    int32_t count;
    const CCmd *cmds = Con_CommandTable(&count);
    for (int32_t i = 0; i < count; i++)
        Con_AddWord(cmds[i].name);
    const CVar *vars = Con_VariableTable(&count);
    for (int32_t i = 0; i < count; i++) {
        if (!(vars[i].flags & CVF_HIDDEN))
            Con_AddWord(vars[i].name);
    }
    const CAlias *aliases = Con_AliasTable(&count);
    for (int32_t i = 0; i < count; i++)
        Con_AddWord(aliases[i].name);
    for (int32_t i = 0; i < BDC_COUNT; i++)
        Con_AddWord(B_ClassName(i));
    // Cycle mode offers matches in this order. Being stable, the sort keeps equal names in the
    // order they were added: commands, variables, aliases, classes.
    std::stable_sort(conWords.begin(), conWords.end(), Con_WordLess);
}

// An empty typed text matches every word, so Tab on an empty line lists, or cycles through, the
// whole list.
static int Con_BeginsWith(const std::string &word, const std::string &typed)
{
    return word.size() >= typed.size() && !strncasecmp(word.c_str(), typed.c_str(), typed.size());
}

// How many characters the two texts share at their beginning, case-blind.
static size_t Con_CommonLength(const std::string &a, const std::string &b)
{
    size_t n = 0;
    // The casts matter: std::tolower is undefined for negative values, which a plain char above
    // 127 can have.
    while (n < a.size() && n < b.size() && std::tolower((unsigned char)a[n]) ==
                                               std::tolower((unsigned char)b[n]))
        n++;
    return n;
}

// The beginning of the word being completed, which ends at end.
static int32_t Con_WordStart(int32_t end)
{
    // In `bind x "con-a` with end 13 the walk back stops at the quote, giving 8 and the word
    // con-a.
    int32_t start = end;
    while (start > 0 && !std::strchr(" ;\"", conCommandLine[start - 1]))
        start--;
    return start;
}

static void Con_PrintCompletions(const std::vector<int32_t> &matches)
{
    Con_Printf("Completions:\n");
    for (int32_t index : matches) {
        const char *word = conWords[index].c_str();
        if (const CVar *var = Con_GetVariable(word))
            Con_PrintCVar(var, "  ");
        else
            Con_Printf("  %s\n", word);
    }
}

// List mode: every match; one is taken whole, several give their common
// beginning.
static int Con_CompleteList(const std::string &typed, std::string &replacement)
{
    std::vector<int32_t> matches;
    for (int32_t i = 0; i < (int32_t)conWords.size(); i++) {
        if (Con_BeginsWith(conWords[i], typed))
            matches.push_back(i);
    }
    if (matches.empty())
        return 0;
    if (matches.size() == 1) {
        replacement = conWords[matches[0]] + " ";
        return 1;
    }
    // Starts from the first match and shrinks with each further one: con-alpha and con-light leave
    // "con-". No space is added, so typing can go on within the word. The letters take the case of
    // the first match.
    replacement = conWords[matches[0]];
    for (int32_t index : matches)
        replacement.resize(Con_CommonLength(replacement, conWords[index]));
    Con_PrintCompletions(matches);
    return 1;
}

// Cycle mode: the next match after the one offered last, wrapping once.
static int Con_CompleteCycle(const std::string &typed, std::string &replacement)
{
    int32_t count = (int32_t)conWords.size();
    // From -1 the first step gives index 0. The last step comes back to the word offered before,
    // so a sole match is found again on each Tab. With an empty list the loop does not run, which
    // avoids a division by zero.
    for (int32_t step = 1; step <= count; step++) {
        int32_t i = (conLastWord + step) % count;
        if (Con_BeginsWith(conWords[i], typed)) {
            conLastWord = i;
            replacement = conWords[i] + " ";
            return 1;
        }
    }
    return 0;
}

void Con_Complete(void)
{
    int cycle = conCompletion == 1;
    // Cycle mode must ignore its own last offer, so it completes only up to conComplPos. The
    // position may lie beyond a line that has since become shorter, hence the minimum.
    int32_t end = cycle ? std::min(conComplPos, Con_LineLength()) : Con_LineLength();
    while (cycle && end > 0 && conCommandLine[end - 1] == ' ')
        end--;
    int32_t start = Con_WordStart(end);
    std::string typed(conCommandLine + start, (size_t)(end - start));
    std::string replacement;
    if (!(cycle ? Con_CompleteCycle(typed, replacement) : Con_CompleteList(typed, replacement)))
        return;
    int32_t complPos = conComplPos;
    // Only the text before the word is kept; in cycle mode this drops the earlier offer. Both
    // parts are copied into a new string before the line is overwritten.
    Con_SetLine(std::string(conCommandLine, (size_t)start) + replacement);
    // Con_SetLine has just moved the position to the end. With "con" typed, "con-alpha " offered
    // and the position back at 3, the next Tab looks for "con" again and finds the following
    // match.
    conComplPos = complPos;  // the next Tab completes what was typed
}

// --- Editing keys -----------------------------------------------------------

static void Con_LoadHistory(void)
{
    if (conHistoryIndex < conHistory.size())
        Con_SetLine(conHistory[conHistoryIndex]);
    else if (conHistoryIndex == conHistory.size() && !conHistory.empty())
        Con_ClearLine();
}

static void Con_RunLine(void)
{
    // A copy is needed because the line is emptied before it runs, so a command that changes the
    // prompt starts from an empty one and its change is not wiped. The history takes the real
    // text, not the masked echo, so a recalled line can be run again.
    std::string line = conCommandLine;
    std::string shown;
    Con_MaskSecrets(line.c_str(), shown);
    Con_FPrintf(CLF_YELLOW, ">%s\n", shown.c_str());
    QX_ClearKeyRepeat();
    if (!line.empty()) {
        conHistory.push_back(line);
        conHistoryIndex = conHistory.size();
    }
    Con_ClearLine();
    // An empty line is executed too; it queues nothing, but commands already due in the execution
    // buffer run.
    Con_Execute(line.c_str(), 0);
}

// The open height by steps (negative: up), kept within one step and 200.
static void Con_MoveEdge(int32_t steps)
{
    // With a step of 5 and a height of 10, three steps up would give -5 and are held at 5.
    // conMoveStep must not exceed CON_HEIGHT_MAX, since std::clamp needs its lower bound to be no
    // greater than its upper one.
    conOpenHeight = std::clamp(conOpenHeight + steps * conMoveStep, conMoveStep,
                               (float)CON_HEIGHT_MAX);
    conTargetHeight = conOpenHeight;
}

static void Con_ScrollTo(int32_t position)
{
    // The outer maximum comes last so that an empty buffer, whose upper limit is -1, still gives
    // 0. With a current line of 10, positions run from 0 to 9.
    conScrollPos = std::max(0, std::min(position, Con_CurrentBufferLine() - 1));
}

enum KeyEffect {
    KE_LINE_EDITED,  // the completion cycle and the cursor's blink restart
    KE_CURSOR_MOVED, // the completion position follows the cursor
    KE_OTHER
};

static KeyEffect Con_KeyActivate(int shift)
{
    if (!shift) {
        Con_Open(0);
        return KE_OTHER;
    }
    // The target is compared, not the present height, so the toggle also works while the panel is
    // sliding. A target of 130 goes to 200, and the next press to 100.
    conOpenHeight = conTargetHeight == CON_HEIGHT_MAX ? CON_HALF_HEIGHT : CON_HEIGHT_MAX;
    conTargetHeight = conOpenHeight;
    return KE_OTHER;
}

static KeyEffect Con_KeyEscape(int shift)
{
    Con_Open(0);
    return KE_OTHER;
}

static KeyEffect Con_KeyTab(int shift)
{
    Con_Complete();
    // Not KE_LINE_EDITED, although the line changes: that would reset conLastWord, and each Tab
    // would offer the first match again.
    return KE_OTHER;
}

static KeyEffect Con_KeyEnter(int shift)
{
    Con_RunLine();
    return KE_LINE_EDITED;
}

static KeyEffect Con_KeyBackspace(int shift)
{
    if (conCursor > 0) {
        // The count includes the terminator. In "give" with the cursor at 2, three bytes move down
        // by one and leave "gve".
        std::memmove(conCommandLine + conCursor - 1, conCommandLine + conCursor,
                     (size_t)(Con_LineLength() - conCursor + 1));
        conCursor--;
        conComplPos = Con_LineLength();
    }
    return KE_LINE_EDITED;
}

static KeyEffect Con_KeyRight(int shift)
{
    if (conCursor < Con_LineLength())
        conCursor = shift ? Con_LineLength() : conCursor + 1;
    return KE_CURSOR_MOVED;
}

static KeyEffect Con_KeyLeft(int shift)
{
    if (conCursor > 0)
        conCursor = shift ? 0 : conCursor - 1;
    return KE_CURSOR_MOVED;
}

static KeyEffect Con_KeyUp(int shift)
{
    // With two lines stored the index starts at 2; Up gives 1, then 0, and stays there. A
    // half-typed line is replaced and not saved.
    if (conHistoryIndex > 0)
        conHistoryIndex--;
    Con_LoadHistory();
    return KE_OTHER;
}

static KeyEffect Con_KeyDown(int shift)
{
    if (conHistoryIndex < conHistory.size())
        conHistoryIndex++;
    Con_LoadHistory();
    return KE_OTHER;
}

static KeyEffect Con_KeyClear(int shift)
{
    Con_Execute("clear", 1);
    return KE_OTHER;
}

static KeyEffect Con_KeyInsert(int shift)
{
    Con_MoveEdge(shift ? -CON_FAST_MOVE : -1);
    return KE_OTHER;
}

static KeyEffect Con_KeyDelete(int shift)
{
    Con_MoveEdge(shift ? CON_FAST_MOVE : 1);
    return KE_OTHER;
}

static KeyEffect Con_KeyPageUp(int shift)
{
    Con_ScrollTo(conScrollPos + 2);
    return KE_OTHER;
}

static KeyEffect Con_KeyPageDown(int shift)
{
    Con_ScrollTo(conScrollPos - 2);
    return KE_OTHER;
}

static KeyEffect Con_KeyHome(int shift)
{
    Con_ScrollTo(Con_CurrentBufferLine() - 1);
    return KE_OTHER;
}

static KeyEffect Con_KeyEnd(int shift)
{
    Con_ScrollTo(0);
    return KE_OTHER;
}

struct EditKey {
    int32_t key;
    KeyEffect (*handle)(int shift);
};

// Con_EditKey takes the first row with the key; a key without a row is treated as typed text.
// Every handler gets the Shift state, used or not, so that one signature serves all.
static const EditKey editKeys[] = {
    {QK_ESCAPE, Con_KeyEscape},      {QK_TAB, Con_KeyTab},
    {QK_ENTER, Con_KeyEnter},        {QK_BACKSPACE, Con_KeyBackspace},
    {QK_RIGHT_ARROW, Con_KeyRight},  {QK_LEFT_ARROW, Con_KeyLeft},
    {QK_UP_ARROW, Con_KeyUp},        {QK_DOWN_ARROW, Con_KeyDown},
    {QK_F1 + 4, Con_KeyClear},       {QK_INSERT, Con_KeyInsert},
    {QK_DELETE, Con_KeyDelete},      {QK_PAGE_UP, Con_KeyPageUp},
    {QK_PAGE_DOWN, Con_KeyPageDown}, {QK_HOME, Con_KeyHome},
    {QK_END, Con_KeyEnd},
};

// A typed character goes in at the cursor, unless the line is full.
// Control characters and the codes of the special keys are dropped.
static KeyEffect Con_TypeKey(int32_t key)
{
    int32_t c = QX_ModifyKey(key);
    if (c < 32 || (c >= CON_FIRST_SPECIAL_KEY && c <= CON_LAST_SPECIAL_KEY) || c >= KEY_CODE_COUNT)
        return KE_OTHER;
    if (c == 'c' && QX_AltDown()) {
        Con_ClearLine();
        return KE_LINE_EDITED;
    }
    int32_t length = Con_LineLength();
    // A length of at most CON_LINE_MAX - 1 is accepted, so the terminator moves at most to the
    // last byte of the buffer.
    if (length >= CON_LINE_MAX)
        return KE_OTHER;
    std::memmove(conCommandLine + conCursor + 1, conCommandLine + conCursor,
                 (size_t)(length - conCursor + 1));
    conCommandLine[conCursor++] = (char)c;
    conComplPos = length + 1;
    return KE_LINE_EDITED;
}

static KeyEffect Con_EditKey(int32_t key)
{
    int shift = QX_ShiftDown();
    // Tested before the table and before typing, so the character of this key cannot be entered
    // into the line.
    if (key == conKeyActivate)
        return Con_KeyActivate(shift);
    for (const EditKey &edit : editKeys) {
        if (edit.key == key)
            return edit.handle(shift);
    }
    return Con_TypeKey(key);
}

// Returns 1 when the event is used up and 0 when others may have it.
int32_t Con_Responder(InputEvent *event)
{
    int32_t key = event->data[0];
    int keyDown = event->type == EV_KEY_DOWN;
    if (keyDown && conKeyShow)
        Con_Printf("Keydown: ASCII %i (0x%x)\n", key, key);
    // Handled before the test for an open console, so it works in both states and never reaches
    // Con_KeyEscape as a key press.
    if (keyDown && key == QK_ESCAPE && QX_ShiftDown()) {
        Con_Execute("panel", 1);
        return 1;
    }
    if (!conActive) {
        // Only a fresh press opens the console; a repeat of the held key does not.
        if (!keyDown || key != conKeyActivate)
            return 0;
        Con_Open(1);
        return 1;
    }
    if (event->type == EV_KEY_UP)
        return 1;
    if (!keyDown && event->type != EV_KEY_REPEAT)
        return 0;
    KeyEffect effect = Con_EditKey(key);
    if (effect == KE_LINE_EDITED) {
        conLastWord = -1;
        Con_RestartBlink();
    } else if (effect == KE_CURSOR_MOVED) {
        // In cycle mode the next Tab then completes the word that ends at the cursor; list mode
        // goes on using the end of the line.
        conComplPos = conCursor;
    }
    Con_ShowLine();
    return 1;
}
