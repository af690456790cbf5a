// The QEF lexer: the reader stack, characters, comments and tokens, strings,
// numbers, flag expressions, labels, conditions, includes and the error text.
// One chain of nested texts is read at a time, on the main thread.
#include "defs/def_lex.h"

#include "defs/def_main.h"

#include "core/fs_dir.h"
#include "core/m_args.h"
#include "core/m_path.h"
#include "core/qx_state.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Turns definition texts into values for a parser that asks for one item at a time. Every
// character comes from the reader on top of the stack through QEF_NextChar, which advances the
// position and counts lines. QEF_ReadToken builds words from them in qefToken, and the number,
// flag and label readers interpret that token; strings take raw characters once their opening
// quote has been read. A caller pushes a text with QEF_InitReader before reading and pops it with
// QEF_DoneReader. The token, the error text and the flag database are shared by all nested
// readers, so an inner read overwrites the outer token.
char qefToken[QEF_TOKEN_SIZE];
char qefError[QEF_ERROR_SIZE];
DefinitionDatabase *qefFlagDatabase;

// Slots 0 to qefReaderCount - 1 are in use and the last of them is current. A popped slot is
// reused by the next push, so a reader pointer must not be kept past its QEF_DoneReader.
static QEFReader qefReaders[QEF_MAX_READERS];
static int32_t qefReaderCount;

static int QEF_IsSpace(int ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

static int QEF_IsSpecial(int ch)
{
    // The test for 0 comes first because strchr also finds the terminating NUL, which would make
    // the end of the text a special character.
    return ch && std::strchr("\"*;={|}", ch);
}

// Copies as much of the text as fits behind length in a buffer of the
// size, and ends it; the new length.
static size_t QEF_AppendText(char *buffer, size_t size, size_t length, const char *text)
{
    // The length must be at most size - 1, or the unsigned subtraction wraps. With size 128 and
    // length 125 two characters are copied and the NUL goes to index 127.
    size_t count = std::min(std::strlen(text), size - 1 - length);
    std::memcpy(buffer + length, text, count);
    buffer[length + count] = 0;
    return length + count;
}

//
// The reader stack
//

QEFReader *QEF_CurrentReader(void)
{
    return qefReaderCount ? &qefReaders[qefReaderCount - 1] : nullptr;
}

void QEF_InitReader(const char *text, const char *sourceName, int32_t restricted)
{
    if (qefReaderCount == QEF_MAX_READERS)
        Con_Error("QEF_InitReader: Include recursion is too deep.\n");
    QEFReader *reader = &qefReaders[qefReaderCount++];
    // The text is not copied, so it must stay in memory until the matching QEF_DoneReader. A null
    // text reads as an empty one.
    reader->start = reader->position = text ? text : "";
    reader->atEnd = 0;
    reader->line = 1;
    reader->sourceName = QEF_DupText(sourceName ? sourceName : "?");
    reader->version = QEF_VERSION;
    reader->restricted = restricted;
    reader->pushBack[0] = 0;
}

void QEF_DoneReader(void)
{
    QEFReader *reader = QEF_CurrentReader();
    if (!reader)
        return;
    std::free(reader->sourceName);
    std::memset(reader, 0, sizeof(*reader));
    qefReaderCount--;
}

//
// Characters and comments
//

int32_t QEF_NextChar(void)
{
    QEFReader *reader = QEF_CurrentReader();
    if (!reader)
        return 0;
    for (;;) {
        // Unsigned, so bytes above 127 come out positive and only the NUL gives 0. The position
        // never moves past the NUL, so further calls keep returning 0.
        unsigned char ch = (unsigned char)*reader->position;
        if (!ch) {
            reader->atEnd = 1;
            return 0;
        }
        reader->position++;
        // Dropping the carriage return makes "\r\n" a single line end for the callers and the line
        // count.
        if (ch == '\r')
            continue;
        if (ch == '\n')
            reader->line++;
        return ch;
    }
}

int32_t QEF_UnreadChar(int32_t ch)
{
    QEFReader *reader = QEF_CurrentReader();
    // Reading the NUL did not advance the position, so a step back here would deliver the last
    // real character a second time.
    if (!reader || reader->atEnd)
        return 0;
    if (reader->position == reader->start)
        return ch;
    reader->position--;
    // Undoes the count made by QEF_NextChar; without it a line end that is read, unread and read
    // again would count twice.
    if (*reader->position == '\n')
        reader->line--;
    return ch;
}

void QEF_SkipComment(void)
{
    int32_t ch = QEF_NextChar();
    // A '#' directly before a line end is a complete comment. Going on to the loop below would
    // swallow the whole next line.
    if (!ch || ch == '\n')
        return;
    if (ch == '>') {
        int32_t previous = 0;
        // Remembers one character back to find the closing pair, so "<<#" closes too. An unclosed
        // comment runs to the end of the text.
        while ((ch = QEF_NextChar()) && !(previous == '<' && ch == '#'))
            previous = ch;
        return;
    }
    while ((ch = QEF_NextChar()) && ch != '\n') {}
}

//
// Tokens
//

// The first character that is not white space or in a comment; 0 at the end.
static int32_t QEF_SkipSpace(void)
{
    for (;;) {
        int32_t ch = QEF_NextChar();
        if (ch == '#')
            QEF_SkipComment();
        else if (!QEF_IsSpace(ch))
            return ch;
    }
}

int32_t QEF_ReadToken(void)
{
    QEFReader *reader = QEF_CurrentReader();
    if (!reader)
        return 0;
    // A pushed back token comes before any further text. Both buffers have QEF_TOKEN_SIZE bytes,
    // so the whole array can be copied.
    if (reader->pushBack[0]) {
        std::memcpy(qefToken, reader->pushBack, sizeof(qefToken));
        reader->pushBack[0] = 0;
        return 1;
    }
    int32_t ch = QEF_SkipSpace();
    if (!ch)
        return 0;
    size_t length = 0;
    if (QEF_IsSpecial(ch)) {
        qefToken[length++] = (char)ch;
    } else {
        // An overlong word is still read to its end, so its tail does not turn up as another
        // token. "Width=10;#x" gives "Width", "=", "10" and ";".
        for (; ch && !QEF_IsSpace(ch) && !QEF_IsSpecial(ch) && ch != '#'; ch = QEF_NextChar()) {
            if (length < sizeof(qefToken) - 1)
                qefToken[length++] = (char)ch;
        }
        // The character that ended the word belongs to the next read. Returning a line end also
        // keeps the line number on the token's own line for error messages.
        QEF_UnreadChar(ch);
    }
    qefToken[length] = 0;
    return 1;
}

int32_t QEF_IsToken(const char *text)
{
    return !std::strcmp(qefToken, text);
}

void QEF_UnreadToken(const char *token)
{
    QEFReader *reader = QEF_CurrentReader();
    if (!reader)
        return;
    QEF_AppendText(reader->pushBack, sizeof(reader->pushBack), 0, token);
}

//
// Strings
//

// Characters stored into a buffer of a fixed capacity; the rest are dropped.
struct QEFStringBuffer {
    char *text;
    size_t capacity;
    size_t length;
};

static void QEF_PutChars(QEFStringBuffer *buffer, char ch, size_t count)
{
    // Stores all count characters or none, so a doubled quote is never split. The strict
    // comparison keeps one byte for the NUL.
    if (buffer->length + count < buffer->capacity) {
        std::memset(buffer->text + buffer->length, ch, count);
        buffer->length += count;
    }
}

static void QEF_SkipLineStart(void)
{
    int32_t ch;
    // Line ends are white space too, so blank lines inside a string vanish. "one", a line end and
    // "  two" join as "onetwo"; a space before the line end would stay.
    while (QEF_IsSpace(ch = QEF_NextChar())) {}
    QEF_UnreadChar(ch);
}

int32_t QEF_ReadStringEx(char *buffer, size_t capacity, int32_t alreadyOpened,
                         int32_t doubleQuotes)
{
    // Callers that have already consumed the quote token pass alreadyOpened. A token that is not a
    // quote is consumed, not pushed back.
    if (!alreadyOpened && (!QEF_ReadToken() || !QEF_IsToken("\"")))
        return 0;
    QEFStringBuffer out = {buffer, capacity, 0};
    int32_t ch;
    // Reads characters, not tokens, so '#', ';' and braces are plain text inside a string.
    while ((ch = QEF_NextChar()) && ch != '"') {
        if (ch == '\n') {
            QEF_SkipLineStart();
            continue;
        }
        if (ch != '\\') {
            QEF_PutChars(&out, (char)ch, 1);
            continue;
        }
        int32_t next = QEF_NextChar();
        if (next == '"')
            QEF_PutChars(&out, '"', doubleQuotes ? 2 : 1);
        else if (next == '\\')
            QEF_PutChars(&out, '\\', 1);
        else {
            QEF_PutChars(&out, '\\', 1);
            // Only the backslash is stored here; the character after it goes through the loop
            // again, so a line end there is still dropped. At the end of the text nothing is
            // unread and the loop stops.
            QEF_UnreadChar(next);
        }
    }
    if (capacity)
        buffer[out.length] = 0;
    return ch == '"';
}

int32_t QEF_ReadString(char *buffer, size_t capacity)
{
    return QEF_ReadStringEx(buffer, capacity, 0, 0);
}

int32_t QEF_ReadStringAlloc(char **text)
{
    // Static because of its size, and shared by all calls: each result is duplicated before the
    // next call overwrites it.
    static char scratch[QEF_ALLOC_TEXT_SIZE];
    if (!QEF_ReadString(scratch, sizeof(scratch)))
        return 0;
    // The pointer must be null or own a heap text, since it is freed here. The free waits until
    // the read has succeeded.
    std::free(*text);
    *text = QEF_DupText(scratch);
    return 1;
}

//
// Numbers
//

static int QEF_DigitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    // The NUL also gives -1, which ends a scan at the end of the text.
    return -1;
}

// The integer at the start of the text in the base its prefix gives. The
// magnitude saturates just above 32 bits.
static uint64_t QEF_ScanInteger(const char *text, int *negative)
{
    const uint64_t limit = (uint64_t)UINT32_MAX + 1;
    *negative = *text == '-';
    if (*text == '-' || *text == '+')
        text++;
    int base = 10;
    // Requires a hexadecimal digit after the prefix; a bare "0x" falls to the octal case and gives
    // 0. "0x1F" gives 31, "010" gives 8 and "08" gives 0, as 8 is no octal digit.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && QEF_DigitValue(text[2]) >= 0) {
        base = 16;
        text += 2;
    } else if (text[0] == '0') {
        base = 8;
    }
    uint64_t magnitude = 0;
    for (int digit; (digit = QEF_DigitValue(*text)) >= 0 && digit < base; text++) {
        // Cannot overflow: the magnitude is at most 2^32 before each step, and 2^32 * 16 + 15 fits
        // easily in 64 bits. Once at the limit it stays there, as the next digit exceeds it again.
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            magnitude = limit;
    }
    return magnitude;
}

static int32_t QEF_ToSigned(const char *text)
{
    int negative;
    uint64_t magnitude = QEF_ScanInteger(text, &negative);
    // The negative range reaches one further, so "-2147483648" converts exactly. The negation is
    // done in 64 bits, where 2^31 fits. Without a sign, "0xFFFFFFFF" gives 2147483647, not -1.
    if (negative)
        return magnitude > (uint64_t)INT32_MAX + 1 ? INT32_MIN : (int32_t)-(int64_t)magnitude;
    return magnitude > INT32_MAX ? INT32_MAX : (int32_t)magnitude;
}

// As strtoul: a '-' negates in unsigned arithmetic; beyond the range gives
// the largest value.
static uint32_t QEF_ToUnsigned(const char *text)
{
    int negative;
    uint64_t magnitude = QEF_ScanInteger(text, &negative);
    if (magnitude > UINT32_MAX)
        return UINT32_MAX;
    // "-1" gives 4294967295, which QEF_ReadByte then cuts to 255.
    return negative ? 0u - (uint32_t)magnitude : (uint32_t)magnitude;
}

// The decimal number at the start of the text: sign, digits, fraction and
// exponent.
static float QEF_ToFloat(const char *text)
{
    // The extent of the number is measured by hand because strtof alone also accepts hexadecimal,
    // "inf" and "nan". So "0x10" gives 0 here and "1.5e3x" gives 1500.
    const char *end = text + (*text == '-' || *text == '+');
    size_t digits = std::strspn(end, "0123456789");
    end += digits;
    if (*end == '.') {
        size_t fraction = std::strspn(end + 1, "0123456789");
        digits += fraction;
        end += 1 + fraction;
    }
    if (!digits)
        return 0;
    if (*end == 'e' || *end == 'E') {
        const char *exponent = end + 1 + (end[1] == '-' || end[1] == '+');
        size_t count = std::strspn(exponent, "0123456789");
        // The exponent counts only if it has digits: "2e" and "2e+" both read as 2.
        if (count)
            end = exponent + count;
    }
    char number[QEF_TOKEN_SIZE];
    size_t length = std::min((size_t)(end - text), sizeof(number) - 1);
    std::memcpy(number, text, length);
    number[length] = 0;
    return std::strtof(number, nullptr);
}

// The next token as a number; a ';' or the end of the text is the error.
static int32_t QEF_ReadNumberToken(const char *missing)
{
    // A ';' is consumed even though it is refused. The callers return before storing, so their
    // value keeps what it held.
    if (QEF_ReadToken() && !QEF_IsToken(";"))
        return 1;
    QEF_SetError(missing);
    return 0;
}

int32_t QEF_ReadByte(uint8_t *value)
{
    if (!QEF_ReadNumberToken("Missing integer value."))
        return 0;
    *value = (uint8_t)QEF_ToUnsigned(qefToken);
    return 1;
}

int32_t QEF_ReadInt(int32_t *value, int32_t isUnsigned)
{
    // An unsigned value is stored as its bit pattern: "0xFFFFFFFF" leaves -1 in the signed
    // variable.
    if (!QEF_ReadNumberToken("Missing integer value."))
        return 0;
    *value = isUnsigned ? (int32_t)QEF_ToUnsigned(qefToken) : QEF_ToSigned(qefToken);
    return 1;
}

int32_t QEF_ReadFloat(float *value)
{
    if (!QEF_ReadNumberToken("Missing float value."))
        return 0;
    *value = QEF_ToFloat(qefToken);
    return 1;
}

int32_t QEF_SkipPast(const char *token)
{
    while (QEF_ReadToken()) {
        if (QEF_IsToken(token))
            return 1;
    }
    return 0;
}

int32_t QEF_ReadSelskins(uint8_t *bytes, int32_t count)
{
    // Skips everything before the brace, such as a '='.
    if (!QEF_SkipPast("{"))
        return 1;
    for (int32_t i = 0; i < count; i++) {
        // A short list leaves the remaining bytes as they were, so the caller's defaults survive.
        if (!QEF_ReadToken() || QEF_IsToken("}"))
            return 1;
        bytes[i] = (uint8_t)QEF_ToUnsigned(qefToken);
    }
    // Surplus values are dropped, so reading resumes behind the brace.
    QEF_SkipPast("}");
    return 1;
}

//
// Flags
//

static void QEF_ReportUndefinedFlag(const char *name, size_t length)
{
    Con_Message("Def_GetFlagValue: Undefined flag '%.*s'.\n", (int)length, name);
}

uint32_t Def_GetFlagValue(const char *name)
{
    DefinitionDatabase *db = qefFlagDatabase;
    // Searches from the last definition to the first, so a later one overrides an earlier one of
    // the same name. A null database starts at -1 and skips the loop.
    for (int32_t i = db ? db->counts[DK_FLAGS].count - 1 : -1; i >= 0; i--) {
        if (!std::strcmp(db->flags[i].id, name))
            return db->flags[i].value;
    }
    QEF_ReportUndefinedFlag(name, std::strlen(name));
    return 0;
}

uint32_t Def_EvalFlags(const char *text)
{
    uint32_t value = 0;
    const char *word = text ? text : "";
    for (;;) {
        while (QEF_IsSpace((unsigned char)*word))
            word++;
        if (!*word)
            return value;
        size_t length = 0;
        // Only white space separates names, so "a|b" in a quoted text is looked up as one name. An
        // unknown name is reported and adds no bits.
        while (word[length] && !QEF_IsSpace((unsigned char)word[length]))
            length++;
        char name[QEF_FLAG_WORD_SIZE];
        if (length < sizeof(name)) {
            std::memcpy(name, word, length);
            name[length] = 0;
            value |= Def_GetFlagValue(name);
        } else {
            QEF_ReportUndefinedFlag(word, length);  // longer than any flag ID
        }
        word += length;
    }
}

int32_t QEF_ReadFlags(uint32_t *value, const char *prefix)
{
    *value = 0;
    if (!QEF_ReadToken())
        return 1;
    if (QEF_IsToken("\"")) {
        char text[QEF_FLAG_TEXT_SIZE];
        if (!QEF_ReadStringEx(text, sizeof(text), 1, 0))
            return 0;
        *value = Def_EvalFlags(text);
        return 1;
    }
    // For "a | b ;" with the prefix "p_" this combines p_a and p_b, then meets the ';'.
    for (;;) {
        char name[2 * QEF_TOKEN_SIZE];
        size_t length = QEF_AppendText(name, sizeof(name), 0, prefix ? prefix : "");
        QEF_AppendText(name, sizeof(name), length, qefToken);
        *value |= Def_EvalFlags(name);
        if (!QEF_ReadToken())
            return 1;
        if (!QEF_IsToken("|")) {
            // The token after the expression belongs to the caller, which reads it next.
            QEF_UnreadToken(qefToken);
            return 1;
        }
        if (!QEF_ReadToken())
            return 1;
    }
}

//
// Labels
//

static void QEF_AppendWord(char *label, const char *word)
{
    size_t length = std::strlen(label);
    // The space overwrites the NUL, and QEF_AppendText writes a new one. A full label of 127
    // characters takes neither space nor word.
    if (length && length < QEF_TOKEN_SIZE - 1)
        label[length++] = ' ';
    QEF_AppendText(label, QEF_TOKEN_SIZE, length, word);
}

int32_t QEF_ReadLabel(char *label)
{
    label[0] = 0;
    for (;;) {
        if (!QEF_ReadToken()) {
            QEF_SetError("Unexpected end of file.");
            return 0;
        }
        if (QEF_IsToken("}")) {
            // Replaces any words gathered before the brace, so the caller can compare the label
            // with "}" alone.
            std::strcpy(label, "}");
            return 1;
        }
        if (QEF_IsToken("=") || QEF_IsToken("{"))
            return 1;
        if (!QEF_IsToken(";")) {
            QEF_AppendWord(label, qefToken);
            continue;
        }
        // From version 6 on, a stray ';' is skipped and the words gathered so far stay. The reader
        // cannot be null here, since QEF_ReadToken has just returned a token.
        if (QEF_CurrentReader()->version <= 5) {
            QEF_SetError("Label without value.");
            return 0;
        }
    }
}

//
// Conditions and includes
//

// The game's mode text; a null text is no mode.
static const char *QEF_GameMode(void)
{
    const char *mode = (const char *)gameLinks.getGameValue(GAME_VALUE_MODE);
    return mode ? mode : "";
}

int32_t QEF_CheckCondition(const char *condition, int32_t expected)
{
    // A condition that starts with neither '-' nor a letter or digit stays false, so it matches
    // only when expected is 0.
    int32_t truth = 0;
    unsigned char first = (unsigned char)condition[0];
    if (first == '-')
        truth = Arg_Present(condition);
    else if (std::isalnum(first))
        truth = !strcasecmp(condition, QEF_GameMode());
    return truth == (expected != 0);
}

// The include path: an engine path, a relative one put behind the folder.
static int32_t QEF_IncludePath(const char *fileName, const char *directory, char *out)
{
    char translated[UTIL_MAX_PATH];
    if (!Util_TranslatePath(fileName, translated))
        return 0;
    // snprintf returns the length it needed, so a result of UTIL_MAX_PATH or more means the path
    // was cut and is refused.
    if (Dir_IsAbsolutePath(translated) || !directory || !directory[0])
        return std::snprintf(out, UTIL_MAX_PATH, "%s", translated) < UTIL_MAX_PATH;
    char last = directory[std::strlen(directory) - 1];
    const char *separator = last == '/' || last == '\\' ? "" : "/";
    if (std::snprintf(out, UTIL_MAX_PATH, "%s%s%s", directory, separator, translated) >=
        UTIL_MAX_PATH)
        return 0;
    Util_TranslatePath(out, out);  // the folder's '\' too
    return 1;
}

void QEF_Include(DefinitionDatabase *db, const char *fileName, const char *directory)
{
    QEFReader *reader = QEF_CurrentReader();
    char path[UTIL_MAX_PATH];
    // Tests the name as written, before the folder is put in front of it. With no current reader
    // there is no restriction.
    if (reader && reader->restricted && Util_PathLeavesScope(fileName, PATH_SCOPE_USER))
        Con_Message("QEF_Include: %s may include only relative paths without \"..\" (%s).\n",
                    reader->sourceName, fileName);
    else if (!QEF_IncludePath(fileName, directory, path))
        Con_Message("QEF_Include: Path too long (%s).\n", fileName);
    else
        Def_ReadPath(path);  // always into the engine's database, each file once
    // The token is shared with nested readers, so it could hold a leftover of the included text;
    // an empty one matches no syntax token.
    qefToken[0] = 0;
}

//
// Errors
//

static void QEF_FormatError(const char *message, const char *argument)
{
    // The place comes from the current reader, so an error must be set before that reader is
    // popped. A later error replaces the text.
    QEFReader *reader = QEF_CurrentReader();
    const char *source = reader ? reader->sourceName : "?";
    int32_t line = reader ? reader->line : 0;
    if (argument)
        std::snprintf(qefError, sizeof(qefError), "Error in %s:\n  Line %i: %s (%s)", source,
                      line, message, argument);
    else
        std::snprintf(qefError, sizeof(qefError), "Error in %s:\n  Line %i: %s", source, line,
                      message);
}

void QEF_SetError(const char *message)
{
    QEF_FormatError(message, nullptr);
}

void QEF_SetErrorArg(const char *message, const char *argument)
{
    // A null argument gives the same text as QEF_SetError.
    QEF_FormatError(message, argument);
}
