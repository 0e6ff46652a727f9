/*
 * Exercises the support helpers for reading and writing bytes, formatting text and waiting on a
 * condition. The byte tests pin down sticky failure: one read or write that doesn't fit makes the
 * later ones fail too. The formatting tests fix results that would otherwise vary with the
 * platform's long and pointer sizes.
 */
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "support/ByteReader.h"
#include "support/ByteWriter.h"
#include "support/Format.h"
#include "support/Sync.h"

namespace
{

using namespace std::string_view_literals;

TEST(ByteReader, ReadsBothByteOrdersAndTexts)
{
    // The sv suffix keeps the embedded NULs; Text(4) below consumes x, y, NUL and z but yields
    // only "xy".
    const ByteView bytes = AsBytes("\x01\x02\xFF\xFF\xFF\xFExy\0zname\0"sv);
    EXPECT_EQ(ByteReader(bytes).U16(), 0x0201);

    ByteReader in(bytes, std::endian::big);
    EXPECT_EQ(in.U16(), 0x0102);
    EXPECT_EQ(in.I32(), -2);
    EXPECT_EQ(in.Text(4), "xy");
    EXPECT_EQ(in.TerminatedText(), "name");
    EXPECT_TRUE(in.Ok() && in.AtEnd());
}

TEST(ByteReader, StaysFailedAfterAnyReadPastTheEnd)
{
    void (*const overruns[])(ByteReader&) = {
        [](ByteReader& in) { EXPECT_EQ(in.U32(), 0u); },
        [](ByteReader& in) { in.Skip(SIZE_MAX); },
        [](ByteReader& in) { EXPECT_EQ(in.TerminatedText(), ""); },
        [](ByteReader& in) { EXPECT_FALSE(in.Sub(4).Ok()); },
        [](ByteReader& in) { EXPECT_FALSE(in.CanHold(SIZE_MAX / 2 + 1, 2)); },
    };
    for (const auto overrun : overruns)
    {
        ByteReader in(AsBytes("abc"));
        overrun(in);
        // Three bytes can't satisfy U32, yet a later one-byte read must fail as well.
        EXPECT_EQ(in.U8(), 0);
        EXPECT_FALSE(in.Ok());
    }
}

TEST(ByteWriter, AppendsPatchesAndNeverPassesAFixedBuffer)
{
    std::vector<std::byte> bytes{std::byte{9}};
    ByteWriter out = ByteWriter::Appending(bytes, std::endian::big);
    // Alignment counts the byte already present: 1 + 2 + 3 makes 6, padded to 8.
    out.U16(0).TerminatedText("hi").Align(4);
    out.At(1).U16(0x0102);
    EXPECT_EQ(AsText(bytes), "\x09\x01\x02hi\0\0\0"sv);

    std::array<std::byte, 3> buffer{};
    // U8(5) would fit in the last byte, but the failed U16 before it blocks it.
    EXPECT_FALSE(ByteWriter(buffer).U16(0x0102).U16(0x0304).U8(5).Ok());
    EXPECT_EQ(AsText(buffer), "\x02\x01\0"sv);
}

TEST(Format, LongMeans32BitsOnEveryBuild)
{
    EXPECT_EQ(Format("%ld %lu %08lx %lld 100%%ld %s", -1, 0xFFFFFFFFu, 0xABu, -(1LL << 40), "%ld"),
              "-1 4294967295 000000ab -1099511627776 100%ld %ld");
    const std::string longText(600, 'x');
    EXPECT_EQ(Format((longText + "%ld").c_str(), -7), longText + "-7");
}

TEST(Format, PointersAreWholeDigitsWithoutAPrefix)
{
    const auto* pointer = reinterpret_cast<const void*>(uintptr_t{0x96AC20});
    // The address has six hex digits, so 64-bit builds need ten leading zeros.
    const std::string zeros(2 * sizeof(void*) - 6, '0');
    EXPECT_EQ(Format("0x%p, 0x%p, %%p, %s", pointer, nullptr, "%p"),
              "0x" + zeros + "96ac20, 0x" + zeros + "000000, %p, %p");
}

TEST(Format, CutsToTheBufferAndRefusesToWriteThroughArguments)
{
    char buffer[4];
    // The result is the uncut length, while the buffer keeps three characters and the terminator.
    EXPECT_EQ(FormatTo(buffer, "%s", "abcdef"), 6);
    EXPECT_STREQ(buffer, "abc");

    int victim = 0;
    EXPECT_EQ(FormatTo(buffer, "ab%ln", &victim), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(victim, 0);
}

TEST(Condition, TimesOutOrWakesWhenReady)
{
    Mutex mutex;
    Condition changed;
    bool ready = false;
    std::unique_lock lock(mutex);

    // Started before the wait, so it can't expire after a full 20 ms wait has ended.
    const Deadline earliest(20);
    EXPECT_FALSE(changed.WaitFor(lock, 20, [&] { return ready; }));
    EXPECT_TRUE(earliest.Passed());

    // The setter blocks on the mutex until WaitFor releases it, so the notification can't come
    // before the wait.
    const std::jthread setter([&] {
        const std::lock_guard guard(mutex);
        ready = true;
        changed.NotifyAll();
    });
    EXPECT_TRUE(changed.WaitFor(lock, kWaitForever, [&] { return ready; }));
}

} // namespace
