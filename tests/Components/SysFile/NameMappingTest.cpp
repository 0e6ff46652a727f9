#include <gtest/gtest.h>

#include <set>
#include <stdlib.h>

#include "Components/SysDir/SysDir.h"
#include "Components/SysFile/SysFile.h"
#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"

using namespace quorvin::test;
namespace fs = std::filesystem;

namespace
{

const std::string kPaths = "[CmpSettings]\nFileReference.0=etc/more.cfg\n"
                           "[SysFile]\nFilePath=data\nFilePath.1=logs/, *.log,*.txt\nFilePath.2=boot, start.app\n"
                           "PlaceholderFilePath.1=cards, $usb$\nPlaceholderFilePath.2=$loop$, $loop$\n";

constexpr const char* kRefused = nullptr;

struct Mapping
{
    std::string name;
    const char* file;       ///< from the directory that the runtime works in
    const char* whenForced; ///< or kRefused
};

std::set<std::string> FilesBelow(const fs::path& directory)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
    {
        if (entry.is_regular_file())
            files.insert(entry.path().lexically_relative(fs::current_path()).generic_string());
    }
    return files;
}

TEST(NameMapping, TouchesExactlyTheFileThatANameLeadsTo)
{
    const fs::path top = fs::current_path();
    for (const char* directory : {"run/data", "run/etc", "run/x"})
        fs::create_directories(directory);
    fs::current_path("run");
    static char variable[] = "QUORVIN_TEST_DIR=env";
    putenv(variable);

    const Mapping mappings[] = {
        {"a.bin", "data/a.bin", "data/a.bin"},
        {"plain", "data/plain", "data/plain"},
        {"a.txt", "logs/a.txt", "logs/a.txt"},
        {"a.lo", "logs/a.lo", "logs/a.lo"},
        {"start.app", "boot/start.app", "boot/start.app"},
        {"./sub/a.log", "data/sub/a.log", "data/sub/a.log"},
        {"sub\\b", "data/sub/b", "data/sub/b"},
        {"data/once", "data/once", "data/once"},
        {".cache/a", "data/.cache/a", "data/.cache/a"},
        {"$PlcLogic$/app.x", "data/PlcLogic/app.x", "data/PlcLogic/app.x"},
        {"./VISU/page", "data/visu/page", "data/visu/page"},
        {"$usb$\\a", "data/cards/a", "data/cards/a"},
        {"$other$/a", "data/other/a", "data/other/a"},
        {"VELTRIXControl.cfg", "VELTRIXControl.cfg", "VELTRIXControl.cfg"},
        {"Runtime.cf_", "Runtime.cf_", "Runtime.cf_"},
        {"etc/more.cf_", "etc/more.cf_", "etc/more.cf_"},
        {"x/VELTRIXControl.cfg", "x/VELTRIXControl.cfg", "data/x/VELTRIXControl.cfg"},
        {"../VELTRIXControl.cfg", "../VELTRIXControl.cfg", kRefused},
        {"../up", "up", kRefused},
        {"$.$./up", "up", kRefused},
        {"%QUORVIN_TEST_DIR%/a", "env/a", kRefused},
        {"%QUORVIN_UNSET%", "%QUORVIN_UNSET%", kRefused},
        {(top / "absolute").string(), "../absolute", kRefused},
    };
    for (const bool forced : {false, true})
    {
        const Runtime runtime(kPaths + (forced ? "ForceFilePath=1\n" : ""));
        const std::set<std::string> before = FilesBelow(top);
        for (const Mapping& mapping : mappings)
        {
            SCOPED_TRACE(mapping.name + (forced ? " (forced)" : ""));
            const char* file = forced ? mapping.whenForced : mapping.file;
            const RTS_RESULT expected = file != kRefused ? ERR_OK : ERR_NO_ACCESS;
            std::set<std::string> expectedFiles = before;
            if (file != kRefused)
                expectedFiles.insert(file);

            RTS_RESULT result = ERR_FAILED;
            SysFileClose(SysFileOpen(mapping.name.c_str(), AM_WRITE, &result));
            EXPECT_EQ(result, expected);
            EXPECT_EQ(FilesBelow(top), expectedFiles);
            EXPECT_EQ(SysFileDelete(mapping.name.c_str()), expected);
            ASSERT_EQ(FilesBelow(top), before);
        }
    }
}

TEST(NameMapping, GivesPathsWholeOrNotAtAll)
{
    const Runtime runtime(kPaths + "ForceFilePath=1\n");
    const struct
    {
        std::string name;
        RTS_RESULT result;
        const char* path;
    } cases[] = {
        {"", ERR_OK, "data/"},
        {"sub/a.bin", ERR_OK, "data/sub/"},
        {"C:x", ERR_NO_ACCESS, ""},
        {"$\\a$\\x", ERR_NO_ACCESS, ""},
        {"$loop$/x", ERR_FAILED, ""},
        {"a long way down/a", ERR_BUFFER_SIZE, ""},
        {std::string(249, 'a'), ERR_OK, "data/"},
        {std::string(250, 'a'), ERR_BUFFER_SIZE, ""},
    };
    for (const auto& [name, result, path] : cases)
    {
        char buffer[16] = "stale";
        EXPECT_EQ(SysFileGetPath(name.c_str(), buffer, sizeof(buffer)), result) << name;
        EXPECT_STREQ(buffer, path) << name;
    }
}

TEST(NameMapping, NeverCutsALongName)
{
    static std::string variable = "QUORVIN_TEST_LONG=" + std::string(259, 'a');
    putenv(variable.data());
    RTS_RESULT result = ERR_OK;
    for (const std::string& name : {std::string(255, 'a'), std::string("%QUORVIN_TEST_LONG%b")})
    {
        EXPECT_EQ(SysFileOpen_(name.c_str(), AM_WRITE, &result), RTS_INVALID_HANDLE);
        EXPECT_EQ(result, ERR_BUFFER_SIZE);
    }
    EXPECT_EQ(SysDirCreate_("%QUORVIN_TEST_LONG%b"), ERR_BUFFER_SIZE);
    EXPECT_EQ(SysDirOpen_(std::string(256, 'a').c_str(), nullptr, 0, nullptr, &result), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_NO_BUFFER);
    EXPECT_TRUE(fs::is_empty("."));
}

TEST(NameMapping, KeepsTheLongestPathAndFilterWhole)
{
    const std::string path(254, 'p');
    const std::string filter = std::string(96, 'f') + ".app";
    const Runtime runtime("[SysFile]\nFilePath=boot, " + filter + "\nPlaceholderFilePath=" + path +
                          "\nPlaceholderFilePath.View=1\n");

    char buffer[256];
    ASSERT_EQ(SysFileGetPath(filter.c_str(), buffer, sizeof(buffer)), ERR_OK);
    EXPECT_STREQ(buffer, "boot/");
    RTS_RESULT result = ERR_FAILED;
    SysFileGetFirstConfiguredPath(buffer, sizeof(buffer), nullptr, 0, &result);
    ASSERT_EQ(result, ERR_OK);
    EXPECT_EQ(buffer, path + '/');
}

TEST(NameMapping, KeepsIecProgramsInTheirOwnDirectory)
{
    const Runtime runtime("[SysFile]\nIecFilePath=iec\nForceIecFilePath=1\n");
    const auto open = [](const char* name) {
        RTS_RESULT result = ERR_FAILED;
        struct
        {
            const char* name;
            RTS_UI32 mode;
            RTS_RESULT* result;
            SysFileHandle file;
        } record{name, AM_WRITE, &result, nullptr};
        Resolve<SysFileHandle(void*)>("sysfileopen")(&record);
        EXPECT_EQ(SysFileClose(record.file) == ERR_OK, result == ERR_OK);
        return result;
    };
    const auto createDirectory = [](const char* name) {
        struct
        {
            const char* name;
            RTS_RESULT result;
        } record{name, ERR_FAILED};
        return Resolve<RTS_RESULT(void*)>("sysdircreate")(&record);
    };

    EXPECT_EQ(open("a.txt"), ERR_OK);
    EXPECT_EQ(createDirectory("sub"), ERR_OK);
    EXPECT_TRUE(fs::exists("iec/a.txt") && fs::is_directory("iec/sub"));
    EXPECT_EQ(open("iec/../out"), ERR_NO_ACCESS);
    EXPECT_EQ(createDirectory("iec/../out"), ERR_NO_ACCESS);
    EXPECT_EQ(createDirectory(("." + std::string(250, '/') + "out").c_str()), ERR_BUFFER_SIZE);
    EXPECT_FALSE(fs::exists("out"));
}

} // namespace
