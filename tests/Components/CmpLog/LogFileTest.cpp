#include <gmock/gmock.h>

#include <map>
#include <sstream>

#include "Components/SysFile/LogFileFormat.h"
#include "Components/SysFile/SysFile.h"
#include "tests/Components/CmpLog/Loggers.h"
#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"

using namespace quorvin::test;
using testing::ElementsAre;
namespace fs = std::filesystem;

namespace
{

const std::string kRule = ";" + std::string(64, '*') + "\r\n";

LoggerHandle FileLogger(const char* name, RTS_UI32 maxFileSize, RTS_UI32 maxFiles)
{
    LoggerOptions options = WarningLogger(name, kLogDumpAlways | kLogReadable, 2);
    options.maxFileSize = maxFileSize;
    options.maxFiles = maxFiles;
    options.path = "logs";
    const LoggerHandle logger = LogCreate(&options, nullptr);
    EXPECT_EQ(LogRegisterBackend(logger, CLASSID_SysFile), ERR_OK);
    return logger;
}

/// The texts in a file of FileLogger, whose lines must be whole.
std::vector<std::string> TextsIn(const fs::path& file)
{
    const std::string prefix = "(00000000) !!!! Warning: ";
    const std::string content = ReadFile(file);
    EXPECT_TRUE(content.starts_with(kRule) && content.ends_with("\r\n")) << file;

    std::vector<std::string> texts;
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);)
    {
        EXPECT_TRUE((line.starts_with(';') || line.starts_with(prefix)) && line.ends_with('\r')) << line;
        if (line.starts_with(prefix))
            texts.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
    }
    return texts;
}

TEST(LogFileFormat, WritesEachFormOfLine)
{
    const struct
    {
        RTS_UI32 options;
        LogEntry entry;
        const char* line;
    } cases[] = {
        {kLogStampMs, {12345, 42, 2, 0xFFFFFFFF, 7, "text"}, "00012345, 0x0000002a, 2, -1, 7, text\r\n"},
        {kLogStampRtcHighRes, {1422972309007, 1, 1, 0, 0, "%s"}, "01422972309007, 0x00000001, 1, 0, 0, %s\r\n"},
        {kLogReadable, {12345, 1, LOG_ERROR, 0, 0, "text"}, "(00012345) **** ERROR: text\r\n"},
        {kLogReadable, {1, 1, LOG_ERROR | LOG_INFO, 0, 0, "text"}, "(00000001) text\r\n"},
        {kLogReadable | kLogStampRtcHighRes,
         {1422972309007, 1, LOG_EXCEPTION, 0, 0, "text"},
         "(03.02.2015, 14:05:09.007) #### Exception: text\r\n"},
    };
    for (const auto& [options, entry, line] : cases)
        EXPECT_EQ(sysfile::LogFileLine({.options = options}, entry), line);

    LogEntry full{};
    std::fill(std::begin(full.text), std::end(full.text), 'x');
    EXPECT_EQ(sysfile::LogFileLine({.options = kLogReadable}, full), "(00000000) " + std::string(241, 'x') + "\r\n");
}

TEST(LogFile, DescribesItsLoggerAtEveryStartAndGetsTheLastLinesOfARun)
{
    const std::string header =
        kRule +
        ";<loggername>Plant</loggername>\r\n;<logoptions>\r\n;\t<enable>1</enable>\r\n"
        ";\t<type>normal</type>\r\n;\t<timestamp>milliseconds</timestamp>\r\n"
        ";\t<deactivatable>1</deactivatable>\r\n;\t<dump>on close</dump>\r\n"
        ";\t<filter>0x00000002<filter>\r\n;\t<maxentries>500</maxentries>\r\n"
        ";\t<maxfiles>3</maxfiles>\r\n;\t<maxfilesize>100000</maxfilesize>\r\n;</logoptions>\r\n"
        ";<entries>\r\n;Timestamp, CmpId, ClassId, ErrorId, InfoId, InfoText\r\n;</entries>\r\n" +
        kRule;
    std::string before;
    for (const std::string run : {"first", "second"})
    {
        {
            const Runtime runtime("[CmpLog]\nLogger.0.Name=PlcLog\nLogger.1.Name=Plant\nLogger.1.Type=0x820\n"
                                  "Logger.1.Filter=2\nLogger.1.Backend.0.ClassId=260\n");
            Warn(LogOpen("Plant", nullptr), run);
            EXPECT_EQ(ReadFile("Plant.log"), before + header);
        }
        before = ReadFile("Plant.log");
        EXPECT_THAT(before, testing::EndsWith(run + "\r\n"));
    }
}

TEST(LogFile, RotatesThroughItsNumbers)
{
    const Runtime runtime;
    const LoggerHandle logger = FileLogger("trace.txt", 1, 3);
    for (const char* text : {"a", "b", "c", "d"})
        Warn(logger, text);

    EXPECT_THAT(TextsIn("logs/trace_0.txt"), ElementsAre());
    EXPECT_THAT(TextsIn("logs/trace_1.txt"), ElementsAre("c"));
    EXPECT_THAT(TextsIn("logs/trace_2.txt"), ElementsAre("b"));
    EXPECT_THAT(TextsIn("logs/trace.txt"), ElementsAre("d"));
}

TEST(LogFile, WithoutAFileLimitOldFilesGetTheDate)
{
    const Runtime runtime;
    Warn(FileLogger("Plant", 1, 0), "a");

    std::string old;
    for (const auto& file : fs::directory_iterator("logs"))
        old = std::max(old, file.path().filename().string());
    std::replace_if(
        old.begin(), old.end(), [](char c) { return c >= '0' && c <= '9'; }, '#');
    EXPECT_EQ(old, "Plant_####-##-##_##.##.##.log");
}

TEST(LogFile, GoesOnInTheOldFileWhenItCannotBeRenamed)
{
    const Runtime runtime;
    WriteFile("logs/Plant_0.log/in the way", "");
    const LoggerHandle logger = FileLogger("Plant", 1, 1);
    Warn(logger, "a");
    Warn(logger, "b");
    EXPECT_THAT(TextsIn("logs/Plant.log"), ElementsAre("a", "b"));
}

TEST(LogFile, RotatesWhereItWasOpenedAlthoughItsNameNowMapsElsewhere)
{
    fs::create_directory("data");
    const Runtime runtime("[SysFile]\nFilePath=data\n"
                          "[CmpLog]\nLogger.0.Name=PlcLog\nLogger.0.MaxFileSize=1\nLogger.0.Backend.0.ClassId=260\n");
    Runtime::Cycle();
    EXPECT_TRUE(fs::exists("PlcLog_0.log"));
    EXPECT_TRUE(fs::is_empty("data"));
}

TEST(LogFile, HoldsEveryLineOfSeveralThreadsWholeAndOnce)
{
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 150;
    const auto textOf = [](int thread, int line) {
        return std::to_string(thread) + ":" + std::to_string(line) + std::string(line % 40, '.');
    };
    {
        Runtime runtime;
        runtime.StartCycling();
        const LoggerHandle logger = FileLogger("Plant", 4000, 100);
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < kThreads; ++thread)
        {
            threads.emplace_back([=] {
                for (int line = 0; line < kLinesEach; ++line)
                    EXPECT_EQ(Warn(logger, textOf(thread, line)), ERR_OK);
            });
        }
    }

    std::map<std::string, int> counts;
    for (const auto& file : fs::directory_iterator("logs"))
    {
        for (const std::string& text : TextsIn(file))
            ++counts[text];
    }
    EXPECT_TRUE(fs::exists("logs/Plant_5.log"));
    EXPECT_EQ(counts.size(), size_t{kThreads * kLinesEach});
    for (int line = 0; line < kThreads * kLinesEach; ++line)
        ASSERT_EQ(counts[textOf(line % kThreads, line / kThreads)], 1) << line;
}

} // namespace
