// The rendering-library loader: the built plug-in is loaded by absolute path
// with all its functions; libraries lacking a name or too old are refused.
#include "render/r_qrl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The table's slots in order, slot 18 included.
static void *QrlSlot(int slot)
{
    void *address;
    // Reads the table as raw bytes, so it relies on the slots being consecutive pointers with
    // nothing between them. With 8-byte pointers slot 18 starts at byte 144. Copying the bytes
    // gives every slot as a void pointer, whatever function type its member has.
    std::memcpy(&address, reinterpret_cast<const char *>(&qrl) + slot * sizeof(void *),
                sizeof(address));
    return address;
}

static bool QrlTableEmpty(void)
{
    // The bound is inclusive because the one empty slot is not counted in QRL_FUNCTION_COUNT, so
    // the table has one slot more than it has functions.
    for (int slot = 0; slot <= QRL_FUNCTION_COUNT; slot++) {
        if (QrlSlot(slot))
            return false;
    }
    return true;
}

// Loads a library and returns what the loader reported on standard error.
static std::string LoadReporting(const char *directory, const char *name, int *result)
{
    // The capture has to start before the load and be collected after it, or the loader's message
    // would be missed.
    testing::internal::CaptureStderr();
    *result = QX_InitQRL(directory, name);
    return testing::internal::GetCapturedStderr();
}

class QrlLoader : public testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so the global table does not stay filled for the
    // next test.
    void TearDown() override { QX_ShutdownQRL(); }
};

TEST_F(QrlLoader, NothingIsLoadedUntilAsked)
{
    EXPECT_TRUE(QrlTableEmpty());
    EXPECT_EQ(QX_GetQRLProcAddress("QR_Init"), nullptr);
}

TEST_F(QrlLoader, LoadsThePluginFromTheProgramDirectory)
{
    // Fatal on failure, because the calls through the table below would otherwise go through null
    // pointers.
    ASSERT_EQ(QX_InitQRL(QX_BASE_DIR, nullptr), 1);
    for (int slot = 0; slot <= QRL_FUNCTION_COUNT; slot++) {
        if (slot == 18)
            EXPECT_EQ(QrlSlot(slot), nullptr) << "the empty slot";
        else
            EXPECT_NE(QrlSlot(slot), nullptr) << "slot " << slot;
    }
    EXPECT_EQ(qrl.QR_GetInteger(QRL_VERSION), QRL_INTERFACE_VERSION);
    // The lookup by name and the table slot must give the same address.
    EXPECT_EQ(QX_GetQRLProcAddress("QR_Grab"), reinterpret_cast<void *>(qrl.QR_Grab));
    EXPECT_EQ(QX_GetQRLProcAddress("QR_ReadPixels"), reinterpret_cast<void *>(qrl.QR_ReadPixels));
    EXPECT_EQ(QX_GetQRLProcAddress("QR_NoSuchFunction"), nullptr);
    EXPECT_EQ(QX_GetQRLProcAddress(nullptr), nullptr);

    QX_ShutdownQRL();
    EXPECT_TRUE(QrlTableEmpty());
    EXPECT_EQ(QX_GetQRLProcAddress("QR_Grab"), nullptr);
}

TEST_F(QrlLoader, TakesANamedLibraryByAbsolutePathOrWithBackslashes)
{
    // The directory does not exist, so this succeeds only if an absolute name is used without it.
    EXPECT_EQ(QX_InitQRL("/nonexistent", QX_BASE_DIR "/vrOpenGL.so"), 1);
    std::string windowsName = std::string(QX_QRL_STUB_DIR) + "\\qrl_version15.so";
    // Loads over the library already in use, with no shutdown between. The 15 read below must come
    // from this second library.
    EXPECT_EQ(QX_InitQRL("/nonexistent", windowsName.c_str()), 1);
    EXPECT_EQ(qrl.QR_GetInteger(QRL_VERSION), 15);
}

TEST_F(QrlLoader, RefusesWhatItCannotLoad)
{
    int result = -1;
    std::string text = LoadReporting(QX_BASE_DIR, "missing.so", &result);
    EXPECT_EQ(result, 0);
    EXPECT_NE(text.find("QX_InitQRL: Loading of missing.so failed ("), std::string::npos) << text;
    // This wording comes from the system's dynamic loader, not from QX_InitQRL.
    EXPECT_NE(text.find("cannot open shared object file"), std::string::npos) << text;
    // The path joins the directory and the name with one separator.
    text = LoadReporting(QX_BASE_DIR "/", "missing.so", &result);
    // The directory passed in already ends in a slash, so plain joining would give two before
    // missing.so.
    EXPECT_NE(text.find("(" QX_BASE_DIR "/missing.so: "), std::string::npos) << text;

    text = LoadReporting("relative/dir", "vrOpenGL.so", &result);
    EXPECT_EQ(result, 0);
    EXPECT_NE(text.find("QX_InitQRL: Loading of vrOpenGL.so failed"), std::string::npos) << text;
    EXPECT_TRUE(QrlTableEmpty());
}

// Every name of the interface, from the header's list.
#define QRL_TEST_NAME(slot, name, ret, params) #name,
// Expands to nothing, so the empty slot adds no entry to the array.
#define QRL_TEST_NO_NAME(slot)
static const char *const qrlAllNames[] = {QRL_FUNCTION_LIST(QRL_TEST_NAME, QRL_TEST_NO_NAME)};
#undef QRL_TEST_NAME
#undef QRL_TEST_NO_NAME

TEST_F(QrlLoader, RefusesALibraryLackingAnyName)
{
    // One stand-in per name lacks only that name, also those the engine
    // never calls (QR_Scissor, QR_ReadPixels ...).
    ASSERT_EQ(sizeof(qrlAllNames) / sizeof(qrlAllNames[0]), size_t(QRL_FUNCTION_COUNT));
    for (const char *missing : qrlAllNames) {
        // For example, QR_Grab gives qrl_noGrab.so.
        std::string file = "qrl_no" + std::string(missing).substr(3) + ".so";  // no "QR_"
        int result = -1;
        std::string text = LoadReporting(QX_QRL_STUB_DIR, file.c_str(), &result);
        EXPECT_EQ(result, 0) << file;
        std::string message = "QX_InitQRL: Rendering library " + file + " is incompatible.\n";
        EXPECT_NE(text.find(message), std::string::npos) << text;
        // The newline after the name makes the match exact, so a longer name that merely begins
        // with this one does not pass.
        EXPECT_NE(text.find(std::string("undefined symbol: ") + missing + "\n"), std::string::npos)
            << text;
        EXPECT_TRUE(QrlTableEmpty()) << file;
        // Stubs that lack some other name do have QR_GetInteger, so null here shows that the
        // refused library is no longer consulted.
        EXPECT_EQ(QX_GetQRLProcAddress("QR_GetInteger"), nullptr) << file;
    }
}

TEST_F(QrlLoader, RequiresVersion14OrLater)
{
    // One version below the limit, one exactly on it and one above.
    static const struct {
        const char *file;
        int result;
        const char *message;  // shown in the box on refusal
    } cases[] = {
        {"qrl_version13.so", 0, "QX_InitQRL: Version 13 renderer found. Version 14 is required.\n"},
        {"qrl_version14.so", 1, nullptr},
        {"qrl_version15.so", 1, nullptr},
    };
    for (const auto &c : cases) {
        int result = -1;
        std::string text = LoadReporting(QX_QRL_STUB_DIR, c.file, &result);
        EXPECT_EQ(result, c.result) << c.file;
        if (c.result)
            EXPECT_EQ(text, "") << c.file;
        else
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        // A refusal must leave the table empty and a successful load must fill it: version 13
        // expects true here, 14 and 15 false.
        EXPECT_EQ(QrlTableEmpty(), c.result == 0) << c.file;
    }
}
