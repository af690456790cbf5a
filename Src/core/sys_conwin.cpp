// The startup message window: every console message while the engine
// starts, and a progress bar under it. With no dialog on this host the
// window is a text model, and what it is given is shown on standard error.
#include "core/sys_conwin.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#define SW_FORMAT_SIZE 16388  // 16387 characters and the terminator
#define SW_CRLF_MAX 16383     // characters of a message in its CR LF form

static int swOpen;
static std::string swText;  // what the text control holds
static int32_t swCount;     // characters printed since the text was last replaced
static int32_t swProgress, swProgressMax;
static int32_t swBarFilled;  // the bar keeps what was painted until it is cleared

void SW_Init(void)
{
    if (swOpen || Arg_Present("-nostwin"))
        return;
    swOpen = 1;
    swText.clear();
    swCount = 0;
    swBarFilled = 0;
    Con_Printf("SW_Init: Startup message window opened.\n");
}

int32_t SW_IsOpen(void)
{
    return swOpen;
}

void SW_Close(void)
{
    swOpen = 0;
    swText.clear();
}

// Every line feed as CR LF, cut before the limit.
static std::string SW_CrLf(const char *text)
{
    std::string converted;
    for (const char *c = text; *c; c++) {
        size_t needed = *c == '\n' ? 2 : 1;
        if (converted.size() + needed > SW_CRLF_MAX)
            break;
        if (*c == '\n')
            converted += '\r';
        converted += *c;
    }
    return converted;
}

void SW_Print(const char *format, ...)
{
    if (!swOpen || !format)
        return;
    char text[SW_FORMAT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    swCount += (int32_t)std::strlen(text);
    if (swCount > SW_TEXT_LIMIT) {
        swText = SW_CrLf(text);
        swCount = 0;
    } else {
        swText += SW_CrLf(text);
    }
    std::fputs(text, stderr);
}

// The left part of the bar, in proportion to the progress; the rest keeps
// what was painted there before.
static void SW_PaintBar(void)
{
    if (!swOpen || !swProgressMax)
        return;
    int64_t width = (int64_t)SW_BAR_WIDTH * swProgress / swProgressMax;
    swBarFilled = std::max(swBarFilled, (int32_t)std::clamp<int64_t>(width, 0, SW_BAR_WIDTH));
}

void SW_SetProgressMax(int32_t maximum)
{
    if (!swOpen)
        return;
    swBarFilled = 0;
    swProgressMax = maximum;
}

void SW_SetProgress(int32_t value)
{
    swProgress = value;
    SW_PaintBar();
}

const char *SW_Text(void)
{
    return swText.c_str();
}

int32_t SW_BarFilled(void)
{
    return swBarFilled;
}
