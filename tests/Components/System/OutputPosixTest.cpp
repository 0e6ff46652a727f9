/*
 * Captures standard error to check the debug output: the length limit, the time stamp and the way
 * log entries are laid out for each class.
 */
#include <cstdlib>

#include <gmock/gmock.h>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpLog/CmpLog.h"
#include "Components/SysOut/SysOut.h"
#include "tests/harness/Runtime.h"

namespace
{

template <typename Action>
std::string OutputOf(Action action)
{
    // The variable is set only around the action, so output elsewhere in the test run does not
    // depend on it.
    setenv("QUORVIN_DEBUG_OUTPUT", "1", 1);
    testing::internal::CaptureStderr();
    action();
    unsetenv("QUORVIN_DEBUG_OUTPUT");
    return testing::internal::GetCapturedStderr();
}

void PrintStamped(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SysOutDebugArg(format, args);
    va_end(args);
}

TEST(SysOut, CutsAndStamps)
{
    // 600 characters are cut to 511.
    EXPECT_EQ(OutputOf([] { SysOutPrintf("%s", std::string(600, 'x').c_str()); }), std::string(511, 'x'));
    EXPECT_THAT(OutputOf([] { PrintStamped("%ld%%", -5); }),
                testing::MatchesRegex(R"(\([0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}\) -5%)"));
}

TEST(SysOut, PrintsLogEntriesByClass)
{
    const quorvin::test::Runtime runtime;
    const LoggerOptions options{.name = "Out", .enable = 1, .options = kLogStampRtcHighRes, .maxEntries = 4};
    LoggerHandle highRes = LogCreate(&options, nullptr);
    auto* object = static_cast<ClassObject*>(CMCreateInstance(CLASSID_SysOut, nullptr));
    ASSERT_NE(object, nullptr);
    auto* backend = static_cast<LogBackendInterface*>(object->QueryInterface(object, ITFID_LogBackend, nullptr));
    const auto line = [&](LoggerHandle logger, CmpId cmpId, RTS_UI32 classId) {
        // The time stamp needs more than 32 bits: 0x100000007 is 4294967303, and its low half is
        // 7. The %s in the text must come out unchanged, which proves that it is not used as a
        // format.
        const LogEntry entry{0x1'0000'0007, cmpId, classId, 2, 3, "100%s"};
        return OutputOf([&] { backend->Write(nullptr, logger, &entry, nullptr); });
    };

    EXPECT_EQ(line(highRes, CMPID_SysOut, LOG_PRINT), "100%s\n");
    EXPECT_EQ(line(highRes, CMPID_SysOut, LOG_EXCEPTION | LOG_WARNING),
              "00004294967303: Cmp=SysOut, Class=10, Error=2, Info=3, pszInfo=#### 100%s\n");
    LogDelete(highRes);
    // The logger is gone, so its high-resolution option no longer applies and the stamp shrinks to
    // its low 32 bits, 00000007. The unknown component 999 is printed as ***.
    EXPECT_EQ(line(highRes, 999, LOG_INFO), "00000007: Cmp=***, Class=1, Error=2, Info=3, pszInfo= 100%s\n");
}

} // namespace
