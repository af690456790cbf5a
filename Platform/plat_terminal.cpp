// The process's text terminal: raw mode with the saved mode given back at
// every exit, ANSI positioning and colours, typed bytes decoded into keys.
#include "Platform/plat_terminal.h"

#include "qx_input.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define TERM_ESCAPE 0x1B
#define TERM_SEQUENCE_MAX 16  // longer escape sequences are dropped whole
#define TERM_DEFAULT_COLUMNS 80
#define TERM_DEFAULT_ROWS 25

struct TermSequence {
    const char *text;  // after the escape byte
    int32_t key;
};

// The keys that terminals send as escape sequences.
static const TermSequence termSequences[] = {
    {"[A", QK_UP_ARROW},     {"[B", QK_DOWN_ARROW},  {"[C", QK_RIGHT_ARROW},
    {"[D", QK_LEFT_ARROW},   {"OA", QK_UP_ARROW},    {"OB", QK_DOWN_ARROW},
    {"OC", QK_RIGHT_ARROW},  {"OD", QK_LEFT_ARROW},  {"[H", QK_HOME},
    {"[F", QK_END},          {"OH", QK_HOME},        {"OF", QK_END},
    {"[1~", QK_HOME},        {"[7~", QK_HOME},       {"[4~", QK_END},
    {"[8~", QK_END},         {"[2~", QK_INSERT},     {"[3~", QK_DELETE},
    {"[5~", QK_PAGE_UP},     {"[6~", QK_PAGE_DOWN},  {"OP", QK_F1},
    {"OQ", QK_F1 + 1},       {"OR", QK_F1 + 2},      {"OS", QK_F1 + 3},
    {"[11~", QK_F1},         {"[12~", QK_F1 + 1},    {"[13~", QK_F1 + 2},
    {"[14~", QK_F1 + 3},     {"[15~", QK_F1 + 4},    {"[17~", QK_F1 + 5},
    {"[18~", QK_F1 + 6},     {"[19~", QK_F1 + 7},    {"[20~", QK_F1 + 8},
    {"[21~", QK_F10},        {"[23~", QK_F11},       {"[24~", QK_F12},
};

// Control bytes that are keys of their own rather than Ctrl and a letter.
struct TermControl {
    uint8_t byte;
    int32_t key;
};

static const TermControl termControls[] = {
    {0x7F, QK_BACKSPACE}, {0x08, QK_BACKSPACE}, {0x09, QK_TAB},
    {0x0D, QK_ENTER},     {0x0A, QK_ENTER},     {TERM_ESCAPE, QK_ESCAPE},
};

// --- Decoding -----------------------------------------------------------------

static void Plat_DecodeByte(uint8_t byte, PlatTermKey *key)
{
    for (const TermControl &control : termControls) {
        if (control.byte == byte) {
            key->key = control.key;
            return;
        }
    }
    if (byte >= 1 && byte <= 26) {
        key->key = 'a' + byte - 1;
        key->modifiers |= TERM_CTRL;
    } else if (byte >= 0x20 && byte < 0x7F) {
        key->key = byte;
    }
}

static int32_t Plat_SequenceKey(const uint8_t *text, int32_t length)
{
    for (const TermSequence &sequence : termSequences) {
        if ((int32_t)std::strlen(sequence.text) == length &&
            !std::memcmp(sequence.text, text, (size_t)length))
            return sequence.key;
    }
    return 0;
}

// ESC '[' parameters final, or ESC 'O' final. 0 while the final byte has
// not arrived.
static int32_t Plat_DecodeSequence(const uint8_t *bytes, int32_t count, PlatTermKey *key)
{
    int32_t end = 2;
    if (bytes[1] == '[') {
        while (end < count && end < TERM_SEQUENCE_MAX && bytes[end] >= 0x20 && bytes[end] <= 0x3F)
            end++;
    }
    if (end < count && bytes[end] >= 0x40 && bytes[end] <= 0x7E) {
        key->key = Plat_SequenceKey(bytes + 1, end);
        return end + 1;
    }
    if (end == TERM_SEQUENCE_MAX)
        return end;  // no key is that long: dropped
    if (end >= count)
        return 0;
    return end;  // broken off: the bytes so far are dropped
}

// A lone escape at the end is the Escape key; escape and a character is
// that character with Alt.
static int32_t Plat_DecodeEscape(const uint8_t *bytes, int32_t count, PlatTermKey *key)
{
    if (count >= 2 && (bytes[1] == '[' || bytes[1] == 'O'))
        return Plat_DecodeSequence(bytes, count, key);
    if (count >= 2 && bytes[1] >= 0x20 && bytes[1] < 0x7F) {
        Plat_DecodeByte(bytes[1], key);
        key->modifiers |= TERM_ALT;
        return 2;
    }
    key->key = QK_ESCAPE;
    return 1;
}

int32_t Plat_TermDecode(PlatTermInput *input, PlatTermKey *keys, int32_t max)
{
    int32_t taken = 0;
    input->count = std::clamp(input->count, 0, TERM_INPUT_SIZE);
    while (taken < max && input->count > 0) {
        PlatTermKey key = {0, 0};
        int32_t used = input->bytes[0] == TERM_ESCAPE
                           ? Plat_DecodeEscape(input->bytes, input->count, &key)
                           : (Plat_DecodeByte(input->bytes[0], &key), 1);
        if (!used)
            break;
        input->count -= used;
        std::memmove(input->bytes, input->bytes + used, (size_t)input->count);
        keys[taken++] = key;
    }
    return taken;
}

// --- The terminal -------------------------------------------------------------

static struct termios termSaved;
static volatile sig_atomic_t termRaw;  // the terminal is in raw mode
static char termRestoreText[64];       // what Plat_TermClose writes, made at opening
static size_t termRestoreLength;
static int termInputOpen;   // reading has not failed
static int32_t termColumns = TERM_DEFAULT_COLUMNS;
static int32_t termRows = TERM_DEFAULT_ROWS;
static PlatTermInput termInput;

// Errors are ignored: a terminal that has gone away takes nothing.
static void Plat_TermSend(const std::string &text)
{
    size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = write(STDOUT_FILENO, text.data() + sent, text.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += (size_t)n;
    }
}

static std::string Plat_TermFormat(const char *format, ...)
{
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// Printed text never reaches the terminal as control codes.
static std::string Plat_TermClean(const char *text, int32_t length)
{
    std::string clean(text, (size_t)length);
    for (char &c : clean) {
        if (c == '\t')
            c = ' ';
        else if ((unsigned char)c < 0x20 || (unsigned char)c >= 0x7F)
            c = '?';
    }
    return clean;
}

static std::string Plat_TermColour(uint8_t attribute)
{
    int colour = (attribute & TERM_RED ? 1 : 0) | (attribute & TERM_GREEN ? 2 : 0) |
                 (attribute & TERM_BLUE ? 4 : 0);
    int base = attribute & TERM_INTENSITY ? 90 : 30;
    return Plat_TermFormat("\x1b[0;%d;40m", base + colour);
}

static void Plat_TermReadSize(void)
{
    struct winsize size = {};
    int known = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row >= 2;
    termColumns = known ? size.ws_col : TERM_DEFAULT_COLUMNS;
    termRows = known ? size.ws_row : TERM_DEFAULT_ROWS;
}

static void Plat_TermClose(void)
{
    if (!termRaw)
        return;
    Plat_TermSend(std::string(termRestoreText, termRestoreLength));
    tcsetattr(STDIN_FILENO, TCSANOW, &termSaved);
    termRaw = 0;
}

// Colours and scrolling back to normal, the cursor below the command row,
// the user's title back.
static void Plat_TermMakeRestoreText(void)
{
    int length = std::snprintf(termRestoreText, sizeof(termRestoreText),
                               "\x1b[r\x1b[0m\x1b[%d;1H\r\n\x1b[23;0t", termRows);
    termRestoreLength = length > 0 ? std::min((size_t)length, sizeof(termRestoreText) - 1) : 0;
}

void Plat_TermRestoreOnCrash(void)
{
    if (!termRaw)
        return;
    termRaw = 0;
    if (write(STDOUT_FILENO, termRestoreText, termRestoreLength) < 0) {
        // The mode below matters more than the screen.
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &termSaved);
}

// Keys arrive one by one, never waited for; interrupt keys still signal.
static int Plat_TermMakeRaw(void)
{
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return 0;
    if (tcgetattr(STDIN_FILENO, &termSaved) != 0)
        return 0;
    struct termios raw = termSaved;
    raw.c_iflag &= ~(tcflag_t)(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | IEXTEN);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    return tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

static int32_t Plat_TermOpen(int32_t *columns, int32_t *rows)
{
    static int exitHandlerSet;
    if (!termRaw) {
        if (!Plat_TermMakeRaw())
            return 0;
        termRaw = 1;
        termInputOpen = 1;
        termInput.count = 0;
        if (!exitHandlerSet)
            exitHandlerSet = std::atexit(Plat_TermClose) == 0;
        Plat_TermReadSize();
        Plat_TermMakeRestoreText();
        Plat_TermSend("\x1b[22;0t" + Plat_TermColour(TERM_LIGHT_GREY) + "\x1b[2J");
    }
    *columns = termColumns;
    *rows = termRows;
    return 1;
}

static void Plat_TermSetTitle(const char *title)
{
    if (termRaw)
        Plat_TermSend("\x1b]0;" + Plat_TermClean(title, (int32_t)std::strlen(title)) + "\x07");
}

static std::string Plat_TermPlace(int32_t row, int32_t column)
{
    return Plat_TermFormat("\x1b[%d;%dH", row + 1, column + 1);
}

// The cursor stays where the command row left it.
static void Plat_TermPut(int32_t row, int32_t column, const char *text, int32_t length,
                        uint8_t attribute)
{
    if (!termRaw || row < 0 || row >= termRows || column < 0 || column >= termColumns)
        return;
    length = std::clamp(length, 0, termColumns - column);
    Plat_TermSend("\x1b" "7" + Plat_TermPlace(row, column) + Plat_TermColour(attribute) +
                 Plat_TermClean(text, length) + "\x1b" "8");
}

static void Plat_TermScroll(int32_t lastRow)
{
    if (!termRaw || lastRow < 1 || lastRow >= termRows)
        return;
    Plat_TermSend("\x1b" "7" + Plat_TermFormat("\x1b[1;%dr", lastRow + 1) +
                 Plat_TermColour(TERM_LIGHT_GREY) + "\x1b[S\x1b[r\x1b" "8");
}

static void Plat_TermMoveCursor(int32_t row, int32_t column)
{
    if (termRaw)
        Plat_TermSend(Plat_TermPlace(row, column));
}

// What the terminal has, as far as the input holds it.
static void Plat_TermFill(void)
{
    int32_t room = TERM_INPUT_SIZE - termInput.count;
    if (!termInputOpen || room <= 0)
        return;
    ssize_t n = read(STDIN_FILENO, termInput.bytes + termInput.count, (size_t)room);
    if (n > 0)
        termInput.count += (int32_t)n;
    else if (n < 0 && errno != EINTR && errno != EAGAIN)
        termInputOpen = 0;  // gone: no more input, and no error either
}

static int32_t Plat_TermReadKeys(PlatTermKey *keys, int32_t max)
{
    if (!termRaw)
        return 0;
    Plat_TermFill();
    return Plat_TermDecode(&termInput, keys, max);
}

static void Plat_TermWritePlain(const char *text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

static const PlatTerminal platProcessTerminal = {
    Plat_TermOpen, Plat_TermClose,      Plat_TermSetTitle, Plat_TermPut,
    Plat_TermScroll, Plat_TermMoveCursor, Plat_TermReadKeys, Plat_TermWritePlain,
};

static const PlatTerminal *platTerminal = &platProcessTerminal;

const PlatTerminal *Plat_Terminal(void)
{
    return platTerminal;
}

void Plat_SetTerminal(const PlatTerminal *terminal)
{
    platTerminal = terminal ? terminal : &platProcessTerminal;
}
