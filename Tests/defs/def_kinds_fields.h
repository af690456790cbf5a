// Helpers of the block kind tests: a fixture that reads texts into a fresh
// database, and tables of field checks written as database paths.
#ifndef DEF_KINDS_FIELDS_H
#define DEF_KINDS_FIELDS_H

#include "defs/def_read.h"

#include "fixtures/console_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

class KindsTest : public testing::Test {
protected:
    DefinitionDatabase db;

    void SetUp() override
    {
        Con_SetInitialized();
        TakeConsoleText();
        QEF_Init(&db);
        qefFlagDatabase = &db;
    }
    void TearDown() override
    {
        qefFlagDatabase = nullptr;
        QEF_Destroy(&db);
        TakeConsoleText();
        EXPECT_EQ(QEF_CurrentReader(), nullptr);
    }

    int32_t Read(const std::string &text) { return QEF_ReadData(&db, text.c_str(), "kinds.qef"); }
    int32_t Count(DefinitionKind kind) const { return db.counts[kind].count; }

    // A fresh database for the next case of a table.
    void Reset()
    {
        QEF_Destroy(&db);
        QEF_Init(&db);
        qefError[0] = 0;
    }
};

inline std::string ErrorMessage()
{
    return qefError;
}

// A field as text: fixed texts up to their NUL, heap texts or "(null)",
// numbers as printf shows them.
template <typename T>
std::string Show(const T &value)
{
    if constexpr (std::is_array_v<T>) {
        return std::string(value, strnlen(value, std::extent_v<T>));
    } else if constexpr (std::is_pointer_v<T>) {
        return value ? value : "(null)";
    } else if constexpr (std::is_floating_point_v<T>) {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    } else {
        return std::to_string(value);
    }
}

struct FieldCheck {
    const char *field;
    std::string (*show)(const DefinitionDatabase &db);
    const char *expected;
};

// FIELD(mapInfos[0].skyModels[1].yaw, "45")
#define FIELD(path, expected) \
    {#path, [](const DefinitionDatabase &db) { return Show(db.path); }, expected}

inline void CheckFields(const DefinitionDatabase &db, const std::vector<FieldCheck> &checks)
{
    for (const FieldCheck &check : checks)
        EXPECT_EQ(check.show(db), check.expected) << check.field;
}

#endif
