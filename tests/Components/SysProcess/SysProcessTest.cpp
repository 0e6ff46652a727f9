#include "Components/SysProcess/SysProcess.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "Components/SysProcess/CommandLine.h"
#include "tests/harness/Files.h"
#include "tests/harness/Platform.h"
#include "tests/harness/Runtime.h"
#include "tests/harness/Wait.h"

namespace quorvin::test
{
namespace
{
using std::filesystem::exists;

RTS_I32 StateOf(SysProcessHandle process)
{
    RTS_I32 state = 0;
    EXPECT_EQ(SysProcessGetState(process, &state), ERR_OK);
    return state;
}

RTS_UI32 PriorityOf(SysProcessHandle process)
{
    RTS_UI32 priority = 0;
    EXPECT_EQ(SysProcessGetPriority(process, &priority), ERR_OK);
    return priority;
}

class Processes : public testing::Test
{
protected:
    // An emulated 32-bit program can only start 64-bit ones.
    static void SetUpTestSuite()
    {
        static char windowsShell[] = R"(COMSPEC=C:\windows\sysnative\cmd.exe)";
        static char linuxShell[] = "COMSPEC=/bin/sh";
        static std::string longValue = "LONG=" + std::string(300, 'v');
        putenv(kIsWindows ? windowsShell : linuxShell);
        putenv(longValue.data());
    }

    static std::string ShellParameters(const std::string& command)
    {
        return kIsWindows ? "/c " + command : "-c \"" + command + '"';
    }

    std::pair<RTS_I32, RTS_RESULT> Execute(const std::string& command)
    {
        const RTS_I32 answer = SysProcessExecuteCommand(command.c_str(), &result);
        return {answer, result};
    }

    RTS_RESULT result = ERR_PENDING;
};

TEST_F(Processes, ASuspendedProcessRunsOnlyOnceItIsResumed)
{
    SysProcessHandle process = SysProcessCreate("%COMSPEC%", ShellParameters("mkdir ran").c_str(),
                                                kProcessSuspended | kProcessHidden, &result);
    ASSERT_EQ(result, ERR_OK);
    EXPECT_FALSE(WaitUntil([] { return exists("ran"); }, std::chrono::milliseconds(300)));
    EXPECT_EQ(StateOf(process), kProcessRunning);

    EXPECT_EQ(SysProcessResume(process), ERR_OK);
    EXPECT_TRUE(WaitUntil([&] { return StateOf(process) == kProcessEnded; }));
    EXPECT_TRUE(exists("ran"));
    EXPECT_EQ(SysProcessFreeHandle(process), ERR_OK);
}

TEST_F(Processes, ARunningProcessIsSteeredAndEnded)
{
    WriteFile("loop.bat", ":again\r\ngoto again\r\n");
    const std::string endless = ShellParameters(kIsWindows ? "loop.bat" : "exec sleep 600");
    SysProcessHandle process = SysProcessCreate("%COMSPEC%", endless.c_str(), kProcessHidden, &result);
    ASSERT_EQ(result, ERR_OK);
    SysProcessHandle own = SysProcessGetCurrentHandle(nullptr);
    EXPECT_NE(SysProcessGetOSId(process, nullptr), SysProcessGetOSId(own, nullptr));
    EXPECT_EQ(SysProcessResume(own), ERR_PARAMETER);
    SysProcessFreeHandle(own);

    if (kIsWindows) // on Linux, raising a priority takes a privilege
    {
        for (const auto& [wanted, reported] : {std::pair(63u, 32u), {64u, 64u}, {95u, 64u}, {96u, 128u}, {159u, 128u}})
        {
            EXPECT_EQ(SysProcessSetPriority(process, wanted), ERR_OK);
            EXPECT_EQ(PriorityOf(process), reported);
        }
    }
    EXPECT_EQ(SysProcessSetPriority(process, 160), ERR_OK);
    EXPECT_EQ(PriorityOf(process), 255u);
    EXPECT_EQ(SysProcessSetProcessorId(process, 0), ERR_PARAMETER);
    EXPECT_EQ(SysProcessSetProcessorId(process, 100'000), ERR_PARAMETER);
    EXPECT_EQ(SysProcessSetProcessorId(process, 1), ERR_OK);

    EXPECT_EQ(StateOf(process), kProcessRunning);
    EXPECT_EQ(SysProcessTerminate(process), ERR_OK);
}

TEST_F(Processes, BadProgramsAndHandlesAreRefused)
{
    const std::tuple<const char*, RTS_UI32, RTS_RESULT> programs[] = {{nullptr, 0, ERR_PARAMETER},
                                                                      {"missing", 0, ERR_FAILED},
                                                                      {"missing", kProcessSuspended, ERR_FAILED},
                                                                      {"%LONG%", 0, ERR_NO_MEMORY}};
    for (const auto& [program, flags, expected] : programs)
    {
        EXPECT_EQ(SysProcessCreate(program, "", flags, &result), RTS_INVALID_HANDLE);
        EXPECT_EQ(result, expected);
    }
    for (SysProcessHandle process : {RTS_INVALID_HANDLE, SysProcessHandle{}})
    {
        RTS_I32 state = 0;
        SysProcessGetOSId(process, &result);
        for (const RTS_RESULT answer : {result, SysProcessResume(process), SysProcessTerminate(process),
                                        SysProcessFreeHandle(process), SysProcessGetState(process, &state),
                                        SysProcessSetPriority(process, 128), SysProcessSetProcessorId(process, 1)})
            EXPECT_EQ(answer, ERR_PARAMETER);
    }
}

TEST_F(Processes, OnlyListedCommandLinesRun)
{
    const std::string tooLong = "mkdir " + std::string(74, 'l');
    {
        const Runtime runtime("[SysProcess]\nCommand.1=mkdir a\nCommand.2=" + tooLong +
                              "\nCommand.3=exit 3\nCommand.5=mkdir e\n");
        for (const std::string& command : std::vector<std::string>{"mkdir a && mkdir b", "mkdir A", "mkdir", tooLong,
                                                                   tooLong.substr(0, 79), "mkdir e"})
            EXPECT_EQ(Execute(command), std::pair(0, ERR_NO_ACCESS)) << command;
        EXPECT_FALSE(exists("a") || exists("e"));

        EXPECT_EQ(Execute("mkdir a"), std::pair(0, ERR_OK));
        EXPECT_TRUE(exists("a"));
        EXPECT_EQ(Execute("exit 3"), std::pair(3, ERR_OK));
    }
    EXPECT_EQ(Execute("exit 3"), std::pair(0, ERR_NO_ACCESS));
}

TEST_F(Processes, DocumentsGoToTheShellAndNoTextIsCut)
{
    const Runtime runtime("[SysProcess]\nCommand=AllowAll\n");
    WriteFile(kIsWindows ? "job.bat" : "job.sh", "mkdir opened\n");
    if (!kIsWindows)
        std::filesystem::create_symlink("/bin/sh", "shell.bin");
    EXPECT_EQ(Execute(kIsWindows ? R"(C:\windows\sysnative\cmd.exe /c job.bat)" : "shell.bin job.sh"),
              std::pair(1, ERR_OK));
    EXPECT_TRUE(WaitUntil([] { return exists("opened"); }));
    EXPECT_EQ(Execute("missing.txt"), std::pair(0, ERR_FAILED));

    EXPECT_EQ(Execute(std::string(260, 'p') + ".exe /c"), std::pair(0, ERR_BUFFER_SIZE));
    EXPECT_EQ(Execute("a.exe ." + std::string(518, 'p')), std::pair(0, ERR_BUFFER_SIZE));
    EXPECT_EQ(Execute("%LONG%.txt"), std::pair(0, ERR_NO_MEMORY));
    EXPECT_EQ(Execute("mkdir %LONG%"), std::pair(0, ERR_NO_MEMORY));
}

TEST(CommandLine, SplitsOffTheProgramAndKnowsDocuments)
{
    const std::tuple<const char*, const char*, const char*, bool> cases[] = {
        {" \tnotes.txt", "notes.txt", "", true},
        {"edit.exe notes.txt", "edit.exe", " notes.txt", true},
        {"edit.exe /c", "edit.exe", " /c", false},
        {"type notes.txt", "type", " notes.txt", false},
        {R"("a b.exe"c.d)", "a b.exe", "c.d", true},
        {R"("open end.txt)", "open end.txt", "", true},
        {R"("" a.b)", "", " a.b", false},
        {"  ", "", "", false}};
    for (const auto& [text, program, parameters, document] : cases)
    {
        const auto line = process::CommandLine::Split(text);
        EXPECT_EQ(std::tuple(line.program, line.parameters, line.NamesDocument()),
                  std::tuple(program, parameters, document));
    }
}

// Last, because Linux does not let the process take its priority back.
TEST(OwnProcess, TakesTheConfiguredPriority)
{
    for (const auto& [name, low] : {std::pair("low", false), {"Low", true}})
    {
        const Runtime runtime(std::string("[SysProcess]\nBasePriority=") + name + "\n");
        SysProcessHandle own = SysProcessGetCurrentHandle(nullptr);
        RTS_UI32 priority = 0;
        SysProcessGetPriority(own, &priority);
        EXPECT_EQ(priority == 255, low) << name;
        SysProcessSetPriority(own, 128);
        SysProcessFreeHandle(own);
    }
}
} // namespace
} // namespace quorvin::test
