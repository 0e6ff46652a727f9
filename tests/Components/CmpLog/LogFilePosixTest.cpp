#include <gmock/gmock.h>

#include "Components/SysFile/SysFile.h"
#include "tests/Components/CmpLog/Loggers.h"
#include "tests/harness/Files.h"
#include "tests/harness/LimitsPosix.h"
#include "tests/harness/Runtime.h"

using namespace quorvin::test;
namespace fs = std::filesystem;

namespace
{

const char* const kBothLines = "*\r\n(00000000) !!!! Warning: first\r\n(00000000) !!!! Warning: second\r\n";

LoggerHandle Attach(RTS_UI32 maxFileSize)
{
    LoggerOptions options = WarningLogger("Plant", kLogDumpAlways | kLogReadable);
    options.maxFileSize = maxFileSize;
    const LoggerHandle logger = LogCreate(&options, nullptr);
    EXPECT_EQ(LogRegisterBackend(logger, CLASSID_SysFile), ERR_OK);
    return logger;
}

TEST(LogFile, ALineThatDidNotFitLeavesNoFragment)
{
    const Runtime runtime;
    const LoggerHandle logger = Attach(0);
    {
        const FileSizeLimit limit(fs::file_size("Plant.log") + 5);
        Warn(logger, "first");
    }
    Warn(logger, "second");
    EXPECT_THAT(ReadFile("Plant.log"), testing::EndsWith(kBothLines));
}

TEST(LogFile, OpensAgainAfterARotationLeftItWithoutAFile)
{
    const Runtime runtime;
    WriteFile("Plant.log", std::string(900, ';'));
    const LoggerHandle logger = Attach(1000);
    {
        const Unprivileged user;
        fs::permissions("Plant.log", fs::perms::owner_read);
        fs::permissions(".", fs::perms::owner_exec);
        Warn(logger, "first");
    }
    EXPECT_THAT(ReadFile("Plant.log"), testing::EndsWith(";" + std::string(64, '*') + "\r\n"));
    Warn(logger, "second");
    EXPECT_THAT(ReadFile("Plant.log"), testing::EndsWith(kBothLines));
}

} // namespace
