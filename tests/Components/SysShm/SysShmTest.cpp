#include "Components/SysShm/SysShm.h"

#include <optional>

#include <gtest/gtest.h>

#include "tests/harness/ChildProcess.h"
#include "tests/harness/Runtime.h"

namespace quorvin::test
{
namespace
{
struct Answer
{
    RTS_RESULT result;
    RTS_UI32 size;
    SysShmHandle handle = RTS_INVALID_HANDLE;

    bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& answer, std::ostream* out)
{
    *out << "result " << answer.result << ", size " << answer.size << ", handle " << answer.handle;
}

Answer Ask(decltype(SysSharedMemoryOpen) function, const std::string& name, RTS_UI32 size)
{
    Answer answer{ERR_PENDING, size};
    answer.handle = function(name.c_str(), kNamedMemory, &answer.size, &answer.result);
    return answer;
}

Answer Open(const std::string& name, RTS_UI32 size)
{
    return Ask(SysSharedMemoryOpen, name, size);
}

Answer Create(const std::string& name, RTS_UI32 size)
{
    return Ask(SysSharedMemoryCreate, name, size);
}

TEST(SharedMemory, UsersOfOneNameShareOneCountedHandle)
{
    EXPECT_EQ(Create("Plant", 4096), (Answer{ERR_NOT_INITIALIZED, 4096}));
    const Runtime runtime;
    EXPECT_EQ(Open("Plant", 4096), (Answer{ERR_NO_OBJECT, 4096}));
    EXPECT_EQ(Create("Plant", 0), (Answer{ERR_NO_OBJECT, 0}));
    EXPECT_EQ(Create(std::string(246, 'n'), 16), (Answer{ERR_PARAMETER, 16}));
    EXPECT_EQ(SysSharedMemoryClose(Create(std::string(245, 'n'), 16).handle), ERR_OK);

    const auto [result, size, memory] = Create("Plant", 4096);
    ASSERT_EQ(result, ERR_OK);
    EXPECT_EQ(Open("Plant", 0), (Answer{ERR_OK, 4096, memory}));
    EXPECT_EQ(Create("Plant", 4096), (Answer{ERR_DUPLICATE, 4096, memory}));
    EXPECT_EQ(Open("Plant", 2048), (Answer{ERR_BUFFER_SIZE, 4096}));
    EXPECT_EQ(Create("Plant", 2048), (Answer{ERR_BUFFER_SIZE, 4096}));

    for (int user = 0; user < 3; ++user)
        EXPECT_EQ(SysSharedMemoryClose(memory), ERR_OK);
    EXPECT_EQ(SysSharedMemoryDelete(memory), ERR_PARAMETER);
    EXPECT_EQ(Open("Plant", 0), (Answer{ERR_NO_OBJECT, 0}));
}

TEST(SharedMemory, CopiesOnlyWithinItsSize)
{
    const Runtime runtime;
    SysShmHandle memory = Create("Plant", 100).handle;
    EXPECT_EQ(SysSharedMemoryWrite(memory, 92, "abcdefgh", 8, nullptr), 8u);

    char text[9] = "";
    const std::tuple<SysShmHandle, RTS_UI32, RTS_UI32> refused[] = {{memory, 93, 8},
                                                                    {memory, 0xFFFFFFFC, 8},
                                                                    {memory, 96, 0xFFFFFFFF},
                                                                    {nullptr, 0, 8},
                                                                    {RTS_INVALID_HANDLE, 0, 8}};
    for (const auto& [handle, offset, size] : refused)
    {
        RTS_RESULT results[2]{};
        EXPECT_EQ(SysSharedMemoryRead(handle, offset, text, size, &results[0]), 0u);
        EXPECT_EQ(SysSharedMemoryWriteByte(handle, offset, "XXXXXXXX", size, &results[1]), 0u);
        EXPECT_EQ(std::pair(results[0], results[1]), std::pair(ERR_PARAMETER, ERR_PARAMETER)) << offset;
    }
    EXPECT_STREQ(text, "");
    EXPECT_EQ(SysSharedMemoryReadByte(memory, 92, text, 8, nullptr), 8u);
    EXPECT_STREQ(text, "abcdefgh");
    EXPECT_EQ(static_cast<char*>(SysSharedMemoryGetPointer(memory, nullptr))[99], 'h');
    SysSharedMemoryClose(memory);
}

TEST(SharedMemory, AnotherProcessSharesItUntilItDies)
{
    ChildProcess owner("SharedMemoryOwner", {"Global\\Plant"});
    ASSERT_TRUE(WaitUntil([] { return std::filesystem::exists("ready"); }));
    const Runtime runtime;
    EXPECT_EQ(Open("Plant", 8193), (Answer{ERR_BUFFER_SIZE, 8192}));

    for (const auto& [asked, granted] : {std::pair(0u, 8192u), {100u, 100u}})
    {
        const auto [result, size, memory] = Create("Plant", asked);
        ASSERT_EQ(result, ERR_DUPLICATE);
        EXPECT_EQ(size, granted);
        RTS_UI8 value = asked + 41;
        EXPECT_EQ(SysSharedMemoryRead(memory, granted, &value, 1, nullptr), 0u);
        SysSharedMemoryWrite(memory, 0, &value, 1, nullptr);
        const RTS_UI8 reply = value + 1;
        EXPECT_TRUE(WaitUntil([&] { return SysSharedMemoryRead(memory, 1, &value, 1, nullptr) && value == reply; }));
        SysSharedMemoryClose(memory);
    }

    owner.Kill();
    EXPECT_TRUE(WaitUntil([] {
        const Answer answer = Open("Plant", 0);
        SysSharedMemoryClose(answer.handle);
        return answer.result == ERR_NO_OBJECT;
    }));
}

TEST(SharedMemory, ThreadsOpenAndCloseSideBySideAndAStopLetsGoOfTheRest)
{
    std::optional<Runtime> runtime(std::in_place);
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i)
    {
        threads.emplace_back([name = "Plant" + std::to_string(i % 6)] {
            for (int round = 0; round < 50; ++round)
                EXPECT_EQ(SysSharedMemoryClose(Create(name, 64).handle), ERR_OK);
        });
    }
    threads.clear();
    EXPECT_EQ(Open("Plant0", 0).result, ERR_NO_OBJECT);

    EXPECT_EQ(Create("A memory that nobody closes", 64).result, ERR_OK);
    runtime.emplace();
    EXPECT_EQ(Open("A memory that nobody closes", 0).result, ERR_NO_OBJECT);
}
} // namespace
} // namespace quorvin::test
