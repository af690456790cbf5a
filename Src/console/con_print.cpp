// Console output: the 512-line text buffer, the print engine under every
// print call, the message output file and the fatal-error path.
#include "console/con_print.h"

#include "core/fs_dir.h"

#include "console/con_bind.h"
#include "console/con_start.h"
#include "console/con_var.h"
#include "core/qx_main.h"
#include "core/sys_conwin.h"
#include "core/sys_system.h"
#include "core/sys_textcon.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define CON_FORMAT_BUFFER_SIZE 65536
#define CON_ERROR_MESSAGE_SIZE 256
#define CON_ERROR_BOX_LINES 4

uint8_t conDump = 1;
int32_t conSilent;
int32_t conScrollPos;

static int32_t conInitialized;
static int32_t conErrorInProgress;  // never cleared

static std::vector<ConsoleLine> conLines;
static int32_t conCurrentLine;
static int32_t conLineLength = CON_DEFAULT_LINE_LENGTH;

static FILE *conOutputFile;
static std::string conOutputPath = CON_DEFAULT_OUTPUT_FILE;

static const char conRulerText[] =
    "----------------------------------------------------------------------\n";

void Con_SetInitialized(void)
{
    conInitialized = 1;
}

int32_t Con_OpenOutputFile(const char *path)
{
    Con_CloseOutputFile();
    if (!path)
        return 0;
    conOutputFile = std::fopen(path, "w");
    if (!conOutputFile)
        return 0;
    std::setvbuf(conOutputFile, nullptr, _IONBF, 0);
    conOutputPath = path;
    return 1;
}

void Con_CloseOutputFile(void)
{
    if (conOutputFile)
        std::fclose(conOutputFile);
    conOutputFile = nullptr;
}

// Write errors are ignored: the log is a copy of what the console shows.
static void Con_LogText(const char *text)
{
    if (conOutputFile)
        std::fputs(text, conOutputFile);
}

void Con_SetLineLength(int32_t length)
{
    conLineLength = std::clamp(length, 1, CON_MAX_LINE_LENGTH);
}

ConsoleLine *Con_GetBufferLine(int32_t index)
{
    if (index < 0)
        return nullptr;
    if ((size_t)index >= conLines.size())
        conLines.resize((size_t)index + 1, ConsoleLine{0, nullptr, 0});
    return &conLines[index];
}

int32_t Con_BufferLineCount(void)
{
    return (int32_t)conLines.size();
}

int32_t Con_CurrentBufferLine(void)
{
    return conCurrentLine;
}

// A text that would make the line longer than the line length is dropped.
static void Con_AppendToLine(ConsoleLine *line, const char *text, int32_t count)
{
    if (count <= 0 || line->len + count > conLineLength)
        return;
    char *grown = (char *)std::realloc(line->text, (size_t)(line->len + count + 1));
    if (!grown)
        return;
    std::memcpy(grown + line->len, text, (size_t)count);
    line->len += count;
    grown[line->len] = 0;
    line->text = grown;
}

static ConsoleLine *Con_NextLine(uint32_t flags)
{
    ConsoleLine *line = Con_GetBufferLine(++conCurrentLine);
    line->flags = flags;
    return line;
}

static void Con_FreeLine(ConsoleLine &line)
{
    std::free(line.text);
    line = ConsoleLine{0, nullptr, 0};
}

// Drops the oldest lines beyond the maximum.
static void Con_TrimBuffer(void)
{
    if (conLines.size() <= CON_MAX_LINES)
        return;
    size_t excess = conLines.size() - CON_MAX_LINES;
    std::for_each(conLines.begin(), conLines.begin() + excess, Con_FreeLine);
    conLines.erase(conLines.begin(), conLines.begin() + excess);
    conCurrentLine = std::max<int32_t>(0, conCurrentLine - (int32_t)excess);
}

// A line feed, or a character that would overfill the line, closes the
// current line; that character starts the next one.
static void Con_AddToBuffer(uint32_t flags, const char *text)
{
    ConsoleLine *line = Con_GetBufferLine(conCurrentLine);
    line->flags = flags;
    const char *start = text;
    int32_t collected = 0;
    for (const char *c = text; *c; c++) {
        if (*c != '\n' && line->len + collected < conLineLength) {
            collected++;
            continue;
        }
        Con_AppendToLine(line, start, collected);
        line = Con_NextLine(flags);
        start = *c == '\n' ? c + 1 : c;
        collected = *c == '\n' ? 0 : 1;
    }
    Con_AppendToLine(line, start, collected);
}

void Con_Write(uint32_t flags, const char *format, va_list args)
{
    static char text[CON_FORMAT_BUFFER_SIZE];
    if (flags & CLF_RULER) {
        Con_AddRuler();
        flags &= ~(uint32_t)CLF_RULER;
    }
    std::vsnprintf(text, sizeof(text), format, args);
    if (conDump)
        Con_LogText(text);
    if (SW_IsOpen())
        SW_Print("%s", text);
    // Still to come: remote-console users and clients on a server get their
    // copies here.
    if (isDedicated)
        Sys_ConPrint(flags, text);  // nothing enters the buffer
    else
        Con_AddToBuffer(flags, text);
    conScrollPos = 0;
    Con_TrimBuffer();
}

void Con_AddRuler(void)
{
    Con_GetBufferLine(conCurrentLine)->flags |= CLF_RULER;
    Con_NextLine(0);
    Con_TrimBuffer();
    if (conDump)
        Con_LogText(conRulerText);
    if (isDedicated)
        Sys_ConPrint(0, conRulerText);
}

void Con_ClearBuffer(void)
{
    std::for_each(conLines.begin(), conLines.end(), Con_FreeLine);
    std::vector<ConsoleLine>().swap(conLines);
    conCurrentLine = 0;
    conScrollPos = 0;
}

static int Con_MayPrint(void)
{
    return conInitialized && !conSilent;
}

void Con_Printf(const char *format, ...)
{
    if (!Con_MayPrint())
        return;
    va_list args;
    va_start(args, format);
    Con_Write(CLF_WHITE, format, args);
    va_end(args);
}

void Con_FPrintf(uint32_t flags, const char *format, ...)
{
    if (!Con_MayPrint())
        return;
    va_list args;
    va_start(args, format);
    Con_Write(flags, format, args);
    va_end(args);
}

void Con_Message(const char *format, ...)
{
    static char text[CON_FORMAT_BUFFER_SIZE];
    if (format && format[0]) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        if (!conDump) {
            std::fputs(text, stdout);
        } else if (!conInitialized) {
            // Nothing else would show it yet: the command line's complaints.
            std::fflush(stdout);
            std::fputs(text, stderr);
        }
        Con_Printf("%s", text);
    }
    Con_DrawStartupScreen(1);
}

// The four lines before the last, each with a line feed, a blank line and
// the message.
static std::string Con_ErrorBoxText(const char *message)
{
    std::string box;
    int32_t count = Con_BufferLineCount();
    for (int32_t i = count - CON_ERROR_BOX_LINES - 1; i < count - 1; i++) {
        if (i < 0 || !conLines[i].text)
            continue;
        box += conLines[i].text;
        box += '\n';
    }
    box += '\n';
    box += message;
    return box;
}

// A fatal error before the console exists, or during the handling of one.
QX_NORETURN static void ConAbortError(const char *format, va_list args)
{
    char message[CON_ERROR_MESSAGE_SIZE];
    Con_LogText("Con_Error: Stack overflow imminent, aborting...\n");
    std::vsnprintf(message, sizeof(message), format, args);
    Sys_MessageBox(message, 1);
    std::exit(1);
}

void Con_Error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    if (!conInitialized || conErrorInProgress)
        ConAbortError(format, args);
    conErrorInProgress = 1;
    Dir_ChDir(&userDir);

    char message[CON_ERROR_MESSAGE_SIZE];
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    Con_LogText(message);
    Con_LogText("\n");
    // Built before the console's shutdown frees the lines.
    static std::string box;
    box = Con_ErrorBoxText(message);

    Sys_Shutdown();
    B_ClearBindings();
    Con_Shutdown();
    // Still to come: the desktop display mode is restored, with the graphics.
    Sys_ShowCursor(1);
    Sys_ShowCursor(1);
    if (message[0])
        Sys_MessageBox(box.c_str(), 1);
    QX_Shutdown();
    if (conOutputFile)
        std::fflush(conOutputFile);
    Sys_ShowFileInEditor(conOutputPath.c_str());
    std::exit(1);
}
