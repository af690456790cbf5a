// Helpers of the console tests: the text buffer read back as text, a
// message output file in the temporary folder, and texts looked for in a log.
#ifndef CON_CAPTURE_H
#define CON_CAPTURE_H

#include "console/con_print.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Every line of the buffer with a line feed after each closed one; the
// current line comes last without one. Empties the buffer.
inline std::string TakeConsoleText()
{
    std::string text;
    for (int32_t i = 0; i < Con_BufferLineCount(); i++) {
        const ConsoleLine *line = Con_GetBufferLine(i);
        if (line->text)
            text += line->text;
        if (i < Con_CurrentBufferLine())
            text += '\n';
    }
    Con_ClearBuffer();
    return text;
}

// The same name in the parent and in the child of a death test.
inline std::string TestLogPath()
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "qx_" + info->test_suite_name() + "_" + info->name() + ".out";
}

inline std::string ReadWholeFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each text is found after the one before it.
inline void ExpectInOrder(const std::string &log, const std::vector<std::string> &texts)
{
    size_t at = 0;
    for (const std::string &text : texts) {
        size_t found = log.find(text, at);
        ASSERT_NE(found, std::string::npos) << "\"" << text << "\" not found in order in:\n" << log;
        at = found + text.size();
    }
}

#endif
