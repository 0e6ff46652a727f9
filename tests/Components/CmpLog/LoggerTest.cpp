#include <gmock/gmock.h>

#include <functional>
#include <future>

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpEventMgr/CmpEventMgr.h"
#include "Components/CmpLog/LogRing.h"
#include "support/Format.h"
#include "tests/Components/CmpLog/Loggers.h"
#include "tests/harness/Runtime.h"
#include "tests/harness/Wait.h"

using namespace quorvin::test;
using testing::ElementsAre;
using testing::IsEmpty;

namespace
{

constexpr ClassId kRecorderClass = 900; // and the three that follow

/// A backend that keeps what it is given.
struct Recorder : ClassObject
{
    Recorder() : ClassObject(Query) {}

    static void* Query(ClassObject* object, InterfaceId id, RTS_RESULT* result)
    {
        return OfferInterface(object, id == ITFID_LogBackend ? &static_cast<Recorder*>(object)->calls : nullptr,
                              result);
    }

    static RTS_HANDLE Write(RTS_HANDLE handle, LoggerHandle, const LogEntry* entry, RTS_RESULT* result)
    {
        Recorder& self = *static_cast<Recorder*>(handle);
        *result = self.onWrite();
        if (*result == ERR_OK)
            self.texts.emplace_back(entry->text);
        return handle;
    }

    LogBackendInterface calls{this, [](void* object, ClassId, LoggerHandle) { return object; }, ReturnOkStub, Write};
    std::function<RTS_RESULT()> onWrite = [] { return ERR_OK; };
    std::vector<std::string> texts;
};

Recorder* g_recorder;

RTS_RESULT RecorderEntry(ComponentInitStruct* init)
{
    init->cmpId = kRecorderClass;
    init->createInstance = [](ClassId, RTS_RESULT*) -> void* { return g_recorder; };
    for (ClassId id = kRecorderClass; id <= kRecorderClass + 3; ++id)
        init->manager.registerClass(kRecorderClass, id);
    return ERR_OK;
}

class Logger : public testing::Test
{
protected:
    Logger() { g_recorder = &m_recorder; }

    void Start(std::string_view settings = "")
    {
        m_runtime.emplace(settings, std::vector<StaticComponentEntry>{{"Recorder", RecorderEntry}});
    }

    LoggerHandle Create(RTS_UI32 options, RTS_UI32 maxEntries = 10)
    {
        if (!m_runtime)
            Start();
        const LoggerOptions logger = WarningLogger("test", options, maxEntries);
        return LogCreate(&logger, nullptr);
    }

    static void WarnEach(LoggerHandle logger, std::string_view letters)
    {
        for (const char letter : letters)
            EXPECT_EQ(Warn(logger, {letter}), ERR_OK);
    }

    Recorder m_recorder;
    std::optional<Runtime> m_runtime;
};

std::vector<std::string> Stored(LoggerHandle logger)
{
    std::vector<std::string> texts;
    LogEntry entry;
    for (RTS_I32 i = LogGetFirstEntry(logger, &entry, nullptr); i >= 0; i = LogGetNextEntry(logger, i, &entry, nullptr))
        texts.emplace_back(entry.text);
    return texts;
}

TEST_F(Logger, TheStandardLoggerTakesOverWhatWasLoggedBeforeIt)
{
    const auto entry = [](ComponentInitStruct*) { return LogAdd(STD_LOGGER, 7, LOG_DEBUG, 0, 0, "early %ld", -1); };
    const Runtime runtime("", {{"Early", entry}});

    LogEntry first;
    ASSERT_EQ(LogGetFirstEntry(LogOpen("PlcLog", nullptr), &first, nullptr), 0);
    EXPECT_STREQ(first.text, "early -1");
    EXPECT_NE(first.timestamp, 0u);
    EXPECT_TRUE(Logged("<Filter>0xfffeffef<Filter>"));
    EXPECT_EQ(LogDisable(STD_LOGGER), ERR_FAILED);

    EXPECT_EQ(LogAdd(STD_LOGGER, 1, LOG_DEBUG, 0, 0, "trace"), ERR_PARAMETER);
    LogSetFilter(STD_LOGGER, LOG_DEBUG);
    EXPECT_EQ(LogAdd(STD_LOGGER, 1, LOG_DEBUG, 0, 0, "trace"), ERR_OK);
    EXPECT_EQ(LogDelete(STD_LOGGER), ERR_OK);
    EXPECT_EQ(Warn(STD_LOGGER, "nowhere"), ERR_FAILED);
}

TEST_F(Logger, KeepsTheLatestEntries)
{
    const LoggerHandle logger = Create(0, 3);
    EXPECT_THAT(Stored(logger), IsEmpty());
    WarnEach(logger, "abcde");
    EXPECT_THAT(Stored(logger), ElementsAre("c", "d", "e"));

    LogEntry entry;
    RTS_RESULT result = ERR_OK;
    EXPECT_EQ(LogGetEntryByIndex(logger, 1, &entry, nullptr), 0);
    EXPECT_EQ(LogGetEntryByQueueIndex(logger, 0, &entry, nullptr), 1);
    EXPECT_STREQ(entry.text, "d");
    EXPECT_EQ(LogGetEntryByQueueIndex(logger, 1, &entry, &result), -1);
    EXPECT_EQ(result, ERR_END_OF_LIST);
    EXPECT_EQ(LogGetEntry(logger, 3, &entry), ERR_PARAMETER);

    LogSetFilter(logger, LOG_TIMEREL);
    LogAdd(logger, 1, LOG_TIMEREL, 0, 0, "%s", std::string(300, 'x').c_str());
    EXPECT_EQ(Stored(logger).back(), "<TimeRel>0</TimeRel>" + std::string(235, 'x'));
    LogDisable(logger);
    EXPECT_EQ(LogAdd(logger, 1, LOG_TIMEREL, 0, 0, "off"), ERR_FAILED);
}

TEST_F(Logger, HandsOutTheMarkedEntryOnce)
{
    const LoggerHandle logger = Create(0, 2);
    const LogEntry* entry = nullptr;
    EXPECT_EQ(LogAdd(STD_LOGGER, 1, LOG_DEBUG | LOG_KEEP_LAST, 0, 0, "rejected %d", 1), ERR_PARAMETER);
    ASSERT_EQ(LogGetUserNotify(&entry), ERR_OK);
    EXPECT_STREQ(entry->text, "rejected 1");
    EXPECT_EQ(LogGetUserNotify(&entry), ERR_NO_OBJECT);

    for (const auto& [later, expected] : {std::pair{"a", ERR_OK}, {"ab", ERR_NO_OBJECT}})
    {
        LogAdd(logger, 1, LOG_WARNING | LOG_KEEP_LAST, 0, 0, "stored");
        WarnEach(logger, later);
        EXPECT_EQ(LogGetUserNotify(&entry), expected);
    }
}

TEST_F(Logger, RefusesImpossibleSizesAndDeadHandles)
{
    const auto create = [](RTS_UI32 maxEntries) {
        const LoggerOptions options = WarningLogger("sized", 0, maxEntries);
        RTS_RESULT result = ERR_OK;
        LogCreate(&options, &result);
        return result;
    };
    EXPECT_EQ(create(1), ERR_NOT_INITIALIZED);
    const LoggerHandle deleted = Create(0);
    EXPECT_EQ(create(0), ERR_PARAMETER);
    EXPECT_EQ(create(0x10000000), ERR_NO_MEMORY);
    EXPECT_EQ(Create(0, 0), deleted);

    EXPECT_EQ(LogDelete(deleted), ERR_OK);
    for (const LoggerHandle handle : {deleted, RTS_INVALID_HANDLE})
    {
        EXPECT_EQ(Warn(handle, "x"), ERR_PARAMETER);
        EXPECT_EQ(LogDumpEntries(handle), ERR_PARAMETER);
        EXPECT_EQ(LogDelete(handle), ERR_PARAMETER);
    }
}

TEST_F(Logger, DumpsFourEntriesACycleFromTheOldestAndRetriesAFailedOne)
{
    const LoggerHandle logger = Create(kLogDumpCyclic, 6);
    WarnEach(logger, "abcdefg");
    ASSERT_EQ(LogRegisterBackend(logger, kRecorderClass), ERR_OK);
    Runtime::Cycle();
    EXPECT_THAT(m_recorder.texts, ElementsAre("b", "c", "d", "e"));

    m_recorder.texts.clear();
    m_recorder.onWrite = [failures = 1]() mutable { return failures-- > 0 ? ERR_FAILED : ERR_OK; };
    Runtime::Cycle();
    EXPECT_THAT(m_recorder.texts, IsEmpty());
    WarnEach(logger, "hijkl");
    Runtime::Cycle();
    EXPECT_THAT(m_recorder.texts, ElementsAre("g", "h", "i", "j"));
}

TEST_F(Logger, HasThreeBackendSlotsAndEachClassOnce)
{
    const LoggerHandle logger = Create(kLogDumpOnClose);
    EXPECT_EQ(LogRegisterBackend(logger, 12345), ERR_FAILED);
    EXPECT_EQ(LogRegisterBackend(logger, CLASSID_CmpLog), ERR_FAILED);
    for (const ClassId id : {kRecorderClass, kRecorderClass + 1, kRecorderClass + 2})
        EXPECT_EQ(LogRegisterBackend(logger, id), ERR_OK);
    EXPECT_EQ(LogRegisterBackend(logger, kRecorderClass), ERR_DUPLICATE);
    EXPECT_EQ(LogRegisterBackend(logger, kRecorderClass + 3), ERR_TOO_MANY);

    Warn(logger, "pending");
    EXPECT_EQ(LogUnregisterInterface(logger, &m_recorder.calls), ERR_OK);
    EXPECT_THAT(m_recorder.texts, ElementsAre("pending"));
    EXPECT_EQ(LogRegisterBackend(logger, kRecorderClass + 2), ERR_OK);
    LogDelete(logger);
    EXPECT_EQ(m_recorder.refCount, 0);
}

TEST_F(Logger, SurvivesABackendThatCallsBack)
{
    const LoggerHandle logger = Create(kLogDumpAlways);
    LogRegisterBackend(logger, kRecorderClass);
    m_recorder.onWrite = [&] {
        EXPECT_EQ(LogDelete(logger), ERR_PENDING);
        Warn(logger, "echo");
        return ERR_OK;
    };
    WarnEach(logger, "ab");
    EXPECT_THAT(m_recorder.texts, ElementsAre("a", "echo", "b"));
    LogDelete(logger);
}

TEST_F(Logger, DeleteWaitsForARunningDump)
{
    const LoggerHandle logger = Create(kLogDumpCyclic);
    LogRegisterBackend(logger, kRecorderClass);
    std::atomic<bool> writing = false;
    std::atomic<bool> released = false;
    m_recorder.onWrite = [&] {
        writing = true;
        return OkOrFailed(WaitUntil([&] { return released.load(); }));
    };
    Warn(logger, "slow");
    m_runtime->StartCycling();
    ASSERT_TRUE(WaitUntil([&] { return writing.load(); }));

    EXPECT_EQ(Warn(logger, "does not wait for the backend"), ERR_OK);
    auto deletion = std::async(std::launch::async, LogDelete, logger);
    EXPECT_EQ(deletion.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    released = true;
    EXPECT_EQ(deletion.get(), ERR_OK);
    m_runtime->StopCycling();
}

TEST_F(Logger, ACycleReachesEveryLoggerThoughAnEarlierOneIsDeletedMeanwhile)
{
    const LoggerHandle first = Create(0);
    for (const char* name : {"second", "third"})
    {
        const LoggerOptions options = WarningLogger(name, kLogDumpCyclic);
        const LoggerHandle logger = LogCreate(&options, nullptr);
        LogRegisterBackend(logger, kRecorderClass);
        Warn(logger, name);
    }
    m_recorder.onWrite = [first] {
        LogDelete(first);
        return ERR_OK;
    };
    Runtime::Cycle();
    EXPECT_THAT(m_recorder.texts, ElementsAre("second", "third"));
}

TEST_F(Logger, PostsEveryStoredEntry)
{
    const LoggerHandle logger = Create(0);
    static std::vector<std::string> posted;
    posted.clear();
    const auto callback = [](EventParam* param) {
        auto& call = *static_cast<LogAddEventParameter*>(param->parameter);
        posted.push_back(FormatV(call.format, call.args));
    };
    EventRegisterCallbackFunction(EventOpen(kEventLogAdd, CMPID_CmpLog, nullptr), callback, 0);
    Warn(logger, "stored");
    LogAdd(logger, 1, LOG_INFO, 0, 0, "rejected");
    EXPECT_THAT(posted, ElementsAre("stored"));
}

TEST_F(Logger, FollowsTheSettings)
{
    Start("[CmpLog]\nLogger.0.Name=Main\nLogger.0.MaxEntries=2\n"
          "Logger.1.Name=Second\nLogger.1.MaxEntries=0\nLogger.1.Filter=2\nLogger.1.Backend.0.ClassId=900\n"
          "Logger.2.Name=Third\nLogger.2.MaxEntries=0x7FFFFFFF\nLogger.4.Name=Never\n");
    EXPECT_EQ(LogOpen("Main", nullptr), LogOpen("PlcLog", nullptr));
    EXPECT_EQ(LogOpen("Never", nullptr), RTS_INVALID_HANDLE);
    EXPECT_EQ(LogRegisterBackend(STD_LOGGER, CMPID_SysOut), ERR_DUPLICATE);
    WarnEach(STD_LOGGER, "abc");
    EXPECT_THAT(Stored(STD_LOGGER), ElementsAre("b", "c"));
    EXPECT_THAT(Stored(LogOpen("Third", nullptr)),
                testing::Contains("Could not allocate new log buffer, the old settings are used!"));

    const LoggerHandle second = LogGetNextLogger(STD_LOGGER, nullptr);
    const LoggerOptions* options = nullptr;
    ASSERT_EQ(LogGetOptions(second, &options), ERR_OK);
    EXPECT_EQ(options->maxEntries, 500u);
    Warn(second, "configured");
    EXPECT_EQ(m_recorder.texts.back(), "configured");

    CMRegisterInstance(kRecorderClass, 0, &m_recorder);
    CMUnregisterInstance(&m_recorder);
    Warn(second, "while away");
    EXPECT_EQ(m_recorder.texts.back(), "configured");
    CMRegisterInstance(kRecorderClass, 0, &m_recorder);
    Warn(second, "back");
    EXPECT_EQ(m_recorder.texts.back(), "back");
}

TEST(LogRing, KeepsTheNewestEntriesInOrderWhenItMoves)
{
    LogEntry three[3], five[5], two[2];
    logging::LogRing ring(three);
    const auto ids = [&] {
        std::vector<RTS_UI32> all;
        for (auto number = ring.Oldest(); number < ring.Next(); ++number)
            all.push_back(ring[number].infoId);
        return all;
    };
    for (RTS_UI32 id = 1; id <= 4; ++id)
        ring.Add({.infoId = id});

    ring.MoveTo(five);
    ring.Add({.infoId = 5});
    EXPECT_THAT(ids(), ElementsAre(2, 3, 4, 5));
    ring.MoveTo(two);
    EXPECT_THAT(ids(), ElementsAre(4, 5));
}

} // namespace
