// Text strings: growable NUL-terminated text in zone memory whose capacity
// doubles as needed; appends and prepends stop once the text is long.
#include "core/m_textstr.h"

#include "core/z_zone.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// Keeps a string in one block that grows by doubling. Appends, prepends and line reads insert
// through Txt_Insert, which reserves room before it moves bytes, while Txt_Set reserves and
// overwrites. A capacity of 0 means that the string owns no block, so releasing frees nothing and
// trimming does nothing. A pointer from Txt_Text goes stale once a later call needs a larger
// block.
#define TXT_MAX_CAPACITY 0x40000000  // the largest power of two an int32_t holds

TextString *Txt_Create(void)
{
    return new TextString();
}

void Txt_Destroy(TextString *str)
{
    if (!str)
        return;
    Txt_Release(str);
    delete str;
}

void Txt_Release(TextString *str)
{
    if (str->capacity)
        Z_Free(str->text);
    str->text = nullptr;
    str->length = 0;
    str->capacity = 0;
}

static void Txt_ReserveSize(TextString *str, size_t length, int32_t keep)
{
    // Below this limit needed is at most 2^30, so the doubling ends without overflow. With no
    // block yet, 5 characters need 6 bytes and the capacity goes 1, 2, 4, 8.
    if (length >= TXT_MAX_CAPACITY)
        Con_Error("Txt_Reserve: A text of %zu characters is too long.\n", length);
    int32_t needed = (int32_t)length + 1;
    if (str->capacity >= needed)
        return;
    int32_t capacity = str->capacity ? str->capacity : 1;
    while (capacity < needed)
        capacity *= 2;
    // The zero fill supplies the NUL behind the copied text. The old block is freed further down,
    // once the copy has been taken from it.
    char *text = (char *)Z_Calloc(capacity, TAG_STATIC, nullptr);
    if (keep && str->text)
        std::memcpy(text, str->text, strnlen(str->text, capacity - 1));
    if (str->capacity)
        Z_Free(str->text);
    str->text = text;
    str->capacity = capacity;
}

void Txt_Reserve(TextString *str, int32_t length, int32_t keep)
{
    if (length >= 0)
        Txt_ReserveSize(str, (size_t)length, keep);
}

// 1 when the bytes lie in the string's own block, which a reservation may free.
static int32_t Txt_Owns(const TextString *str, const char *bytes)
{
    uintptr_t start = (uintptr_t)str->text, at = (uintptr_t)bytes;
    return str->capacity && at >= start && at < start + str->capacity;
}

// Inserts count bytes at offset 'at' of the text.
static void Txt_Insert(TextString *str, int32_t at, const char *bytes, size_t count)
{
    // Bytes from the string itself are copied out first, since the reservation may free them and
    // the memmove may shift them. The copy lies outside the block, so the call recurses once at
    // most.
    if (Txt_Owns(str, bytes)) {
        std::string copy(bytes, count);
        Txt_Insert(str, at, copy.data(), count);
        return;
    }
    Txt_ReserveSize(str, (size_t)str->length + count, 1);
    // The extra byte carries the NUL along: putting "XY" at 1 into "abc" moves 3 bytes from 1 to 3
    // and gives "aXYbc".
    std::memmove(str->text + at + count, str->text + at, str->length - at + 1);
    std::memcpy(str->text + at, bytes, count);
    str->length += (int32_t)count;
}

void Txt_Set(TextString *str, const char *text)
{
    size_t length = std::strlen(text);
    // Text from the string's own block fits without a new one.
    Txt_ReserveSize(str, length, 0);
    std::memmove(str->text, text, length + 1);
    str->length = (int32_t)length;
}

void Txt_Clear(TextString *str)
{
    Txt_Set(str, "");
}

void Txt_Append(TextString *str, const char *text)
{
    // The length is tested before the append, so a single long text may carry the string well past
    // the limit.
    if (str->length <= TXT_APPEND_LIMIT)
        Txt_Insert(str, str->length, text, std::strlen(text));
}

void Txt_AppendFormat(TextString *str, const char *format, ...)
{
    char buffer[TXT_FORMAT_MAX + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    Txt_Append(str, buffer);
}

void Txt_AppendPart(TextString *str, const char *text, int32_t start, int32_t count)
{
    if (count > 0)
        Txt_Insert(str, str->length, text + start, (size_t)count);
}

void Txt_Prepend(TextString *str, const char *text)
{
    if (str->length <= TXT_APPEND_LIMIT)
        Txt_Insert(str, 0, text, std::strlen(text));
}

const char *Txt_Text(const TextString *str)
{
    return str->text ? str->text : "";
}

int32_t Txt_Length(const TextString *str)
{
    return str->length ? str->length : (int32_t)std::strlen(Txt_Text(str));
}

static int32_t Txt_IsSpace(char c)
{
    return std::isspace((unsigned char)c);
}

void Txt_TrimLeft(TextString *str)
{
    if (!str->capacity)
        return;
    int32_t length = Txt_Length(str), skip = 0;
    while (skip < length && Txt_IsSpace(str->text[skip]))
        skip++;
    // With two leading spaces before "ab", skip is 2 and 3 bytes move, the NUL among them; a text
    // of white space alone moves just the NUL.
    std::memmove(str->text, str->text + skip, length - skip + 1);
    str->length = length - skip;
}

void Txt_TrimRight(TextString *str)
{
    if (!str->capacity)
        return;
    int32_t length = Txt_Length(str);
    while (length > 0 && Txt_IsSpace(str->text[length - 1]))
        length--;
    str->text[length] = 0;
    str->length = length;
}

void Txt_Trim(TextString *str)
{
    Txt_TrimLeft(str);
    Txt_TrimRight(str);
}

const char *Txt_ReadLine(TextString *str, const char *pos)
{
    const char *end = std::strchr(pos, '\n');
    if (!end)
        end = pos + std::strlen(pos);
    // Appended a character at a time, a line stops growing one past the limit.
    size_t count = (size_t)(end - pos);
    if (count > TXT_APPEND_LIMIT + 1)
        count = TXT_APPEND_LIMIT + 1;
    Txt_Clear(str);
    Txt_Insert(str, 0, pos, count);
    Txt_Trim(str);
    // The position follows the line's end and not count, so the rest of a cut line is passed over.
    // A blank line also leaves the string empty; the end of the text shows as a NUL at the
    // returned position.
    return *end ? end + 1 : end;
}
