#pragma once

#include <gtest/gtest.h>

#include "Components/CmpSettings/CmpSettings.h"
#include "tests/harness/Files.h"

/// The settings component without the rest of the runtime, so that a test names the database itself.
class Settings : public testing::Test
{
protected:
    ~Settings() override { Unload(); }

    static void Unload()
    {
        ComponentInitStruct init{};
        CmpSettings__Entry(&init);
        init.hook(CH_EXIT_OS, 0, 0);
    }

    static void Load(std::string_view text)
    {
        quorvin::test::WriteFile("app.ini", text);
        ASSERT_EQ(SettgSetDatabaseName("app.ini"), ERR_OK);
    }

    static RTS_RESULT Set(const char* section, const char* key, const std::string& value)
    {
        return SettgSetStringValue(section, key, value.c_str(), static_cast<RTS_I32>(value.size() + 1));
    }

    /// What the next run finds for the key "k" of section "S".
    static RTS_I32 AfterRestart()
    {
        Unload();
        EXPECT_EQ(SettgSetDatabaseName("app.ini"), ERR_OK);
        return SettgIntOr("S", "k", -1);
    }
};
