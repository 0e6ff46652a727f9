// Variable lists, reads and writes, mostly against replies that a sound PLC would not give.
#include "Components/SysSem/SysSem.h"
#include "tests/services/variables/Fixture.h"

#include <future>
#include <numeric>

namespace quorvin::test
{
namespace
{
using namespace plc;
using Indices = std::vector<RTS_UI32>;
using Write = std::function<void(Reply&)>;

// Too many variables for one request, so that definitions, reads and writes have to be split.
constexpr size_t kMany = 300;
// The fake PLC hands out its variable handles in ascending order from here.
constexpr uint32_t kFirstHandle = 0x220000;
// More than two buffers of 1000 bytes, so the value travels in at least three pieces.
constexpr int kBigSize = 2500;
// Stands in Values() for a record without a valid value; the numbered variables hold 0 to 299 and
// never collide with it.
constexpr int32_t kInvalidValue = -1;

// The bytes repeat after 251, which fits no round piece size, so a piece put in the wrong place
// shows. From 1 on they run 1, 2, 3, 4, which Values() reads as 0x04030201.
Bytes Pattern(size_t size, uint8_t start)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(start + i % 251);
    return bytes;
}

// Raw bytes with the lowest first, so that Values() gives back `value` on a little-endian host.
Reply& AddValue(Reply& reply, uint8_t value)
{
    return reply.Add(0x1D).U32(0).Raw(Bytes{value, 0, 0, 0});
}

class ListsTest : public VariablesFixture
{
protected:
    // Each numbered variable holds its own index, so a value that was read tells which variable it
    // came from. The others cover special cases: a value in pieces, a refused variable, texts with
    // little or no room, and a member of a structure in an array.
    ListsTest()
    {
        std::vector<Variable> variables = Numbered("A.v", kMany, Dint());
        variables.insert(variables.end(), {{"A.big", ArrayOf(Byte(), {{1, kBigSize}})},
                                           {.name = "A.refused", .type = Dint(), .tooLarge = true},
                                           {"A.text", String(5)},
                                           {"A.wide", WString(8)},
                                           {"A.noText", String(0)},
                                           {"A.noWide", WString(1)},
                                           {"A.constant", Dint(), 1},
                                           {"B.pairs", ArrayOf(Struct({{"on", Bool()}, {"n", Dint()}}), {{1, 2}})}});
        symbols.Load(variables);
        for (size_t i = 0; i < kMany; ++i)
        {
            many.push_back(variables[i].name);
            symbols.Set(many[i], static_cast<int32_t>(i));
        }
    }

    // The pointers lead into `names`, which must outlive the result and stay unchanged meanwhile.
    static std::vector<const char*> Pointers(const Texts& names)
    {
        std::vector<const char*> pointers;
        for (const std::string& name : names)
            pointers.push_back(name.c_str());
        return pointers;
    }

    // Puts the new handle into `list`, which the other helpers use. It is null after a failure,
    // and an earlier list is not deleted.
    bool Define(const Texts& names, bool watchChanges = false)
    {
        list = device->DefineVarList(Pointers(names).data(), static_cast<RTS_UI32>(names.size()), watchChanges);
        return list != nullptr;
    }

    PlcComResult Add(const Texts& names)
    {
        return device->AddVarsToVarList(list, Pointers(names).data(), static_cast<RTS_UI32>(names.size()), nullptr);
    }

    PlcComResult Remove(const Indices& indices)
    {
        return device->RemoveVarsFromVarList(list, indices.data(), static_cast<RTS_UI32>(indices.size()), nullptr);
    }

    // Reads without the value lock. With `changesOnly` the device fetches what has changed, and
    // `flags` goes in and out: it marks variables the client has written itself.
    PlcComResult Read(bool changesOnly = false, RTS_UI32* flags = nullptr)
    {
        return device->SendVarList(list, RTS_INVALID_HANDLE, RTS_INVALID_HANDLE, nullptr, changesOnly, flags);
    }

    // Gives the device's own records without a copy, so a test can spoil a value through them.
    std::span<PlcVarValue*> Records()
    {
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        EXPECT_EQ(device->GetValues(list, &values, &count), PLCCOM_OK);
        return {values, count};
    }

    std::vector<int32_t> Values()
    {
        std::vector<int32_t> values;
        for (const PlcVarValue* record : Records())
        {
            // Starts as invalid and is overwritten if the record is valid. For a longer variable
            // the first four bytes are taken.
            int32_t& value = values.emplace_back(kInvalidValue);
            if (record->bValid != 0)
                std::memcpy(&value, ValueBytes(*record, sizeof(value)).data(), sizeof(value));
        }
        return values;
    }

    Bytes BigValue(size_t index)
    {
        const auto* data = reinterpret_cast<const uint8_t*>(ValueBytes(*Records()[index], kBigSize).data());
        return {data, data + kBigSize};
    }

    // Reads the changes and returns the indices of the variables that count as changed, copied out
    // of the device.
    Indices ReadChanges(RTS_UI32* flags = nullptr)
    {
        EXPECT_EQ(Read(true, flags), PLCCOM_OK) << device->log;
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        RTS_UI32* changed = nullptr;
        RTS_UI32 changedCount = 0;
        EXPECT_EQ(device->GetChangedValues(list, flags, &values, &count, &changed, &changedCount), PLCCOM_OK);
        return {changed, changed + changedCount};
    }

    PlcComResult WriteByName(const Texts& names, const std::vector<Bytes>& values, bool withSizes = true)
    {
        std::vector<const RTS_UI8*> pointers;
        Indices sizes;
        for (const Bytes& value : values)
        {
            pointers.push_back(value.data());
            sizes.push_back(static_cast<RTS_UI32>(value.size()));
        }
        // Without sizes the device has to find them in its symbols.
        return device->WriteVars(Pointers(names).data(), static_cast<RTS_UI32>(names.size()), pointers.data(),
                                 withSizes ? sizes.data() : nullptr);
    }

    /// The same value for every variable.
    PlcComResult WriteList(const Bytes& value)
    {
        // The list of pointers is a temporary that lives until the call returns.
        return device->WriteVarList(list, std::vector(Records().size(), value.data()).data());
    }

    template <typename T>
    static std::vector<T> Counting(size_t count)
    {
        std::vector<T> numbers(count);
        std::iota(numbers.begin(), numbers.end(), T{0});
        return numbers;
    }

    Texts many;
    PlcVarListHandle list = nullptr;
};

// Both ways of defining 300 variables are run with small pages and without a limit. A PLC with
// extensible lists ends up with one list, the other with a chain of several, and the values must
// come out in the same order.
TEST_F(ListsTest, LongDefinitionsAreChainedOrExtendedAlsoWhenThePlcAnswersInPages)
{
    for (const bool extensible : {false, true})
    {
        for (const size_t pageSize : {size_t{7}, SIZE_MAX})
        {
            symbols.Configure({.extensibleLists = extensible, .pageSize = pageSize});
            ASSERT_TRUE(Define(many));
            EXPECT_EQ(symbols.ListCount() == 1, extensible);
            EXPECT_EQ(plc.Requests(Service::DefineList).back().At(0x18).U32(), kMany);
            ASSERT_EQ(Read(), PLCCOM_OK);
            EXPECT_EQ(Values(), Counting<int32_t>(kMany));
            EXPECT_EQ(RTS_UI32{Records().back()->ulTimeStamp}, FakeSymbols::kTimeStamp);
            // A chain can be neither extended nor cut; its caller gets PLCCOM_NOT_SUPPORTED and
            // the list stays usable.
            EXPECT_EQ(Add({"A.v0"}), extensible ? PLCCOM_OK : PLCCOM_NOT_SUPPORTED);
            EXPECT_EQ(Remove({0}), extensible ? PLCCOM_OK : PLCCOM_NOT_SUPPORTED);
            EXPECT_EQ(device->DeleteVarList(list, 0), PLCCOM_OK);
            // Deleting the one handle has removed each list of the chain from the PLC.
            EXPECT_EQ(symbols.ListCount(), 0U);
        }
    }
    EXPECT_EQ(plc.Requests(Service::DefineList).front().At(0x13).U32(), 0x10048U);
    // The handle was deleted in the last round, so reading it or deleting it again fails, while
    // deleting null is fine.
    EXPECT_EQ(Read(), PLCCOM_FAILED);
    EXPECT_EQ(device->DeleteVarList(list, 0), PLCCOM_FAILED);
    EXPECT_EQ(device->DeleteVarList(nullptr, 0), PLCCOM_OK);
}

TEST_F(ListsTest, EachListOfAChainIsContinuedAndSearchedOnItsOwn)
{
    symbols.Configure({.extensibleLists = false, .pageSize = 3});
    symbols.SetBytes("A.big", Pattern(kBigSize, 1));
    ASSERT_TRUE(Define({"A.v0", "A.v1", "A.refused", "A.refused", "A.v4", "A.big", "A.v6", "A.refused"}, true));
    // The first read reports each variable as changed, even those the PLC has refused.
    EXPECT_EQ(ReadChanges(), Counting<RTS_UI32>(8));
    EXPECT_THAT(Values(), ElementsAre(0, 1, kInvalidValue, kInvalidValue, 4, 0x04030201, 6, kInvalidValue));
    EXPECT_EQ(BigValue(5), Pattern(kBigSize, 1));
    EXPECT_THAT(ReadChanges(), IsEmpty());

    symbols.Set("A.v0", 50);
    symbols.Set("A.v6", 56);
    symbols.SetBytes("A.big", Pattern(kBigSize, 2));
    // The indices count through the whole chain, not from the start of each list.
    EXPECT_EQ(ReadChanges(), (Indices{0, 5, 6}));
    EXPECT_THAT(Values(), ElementsAre(50, 1, kInvalidValue, kInvalidValue, 4, 0x05040302, 56, kInvalidValue));
    EXPECT_EQ(BigValue(5), Pattern(kBigSize, 2));

    // The first list gets a handle of the second one. Searching the whole chain for it would put
    // the 9 into a foreign variable.
    Script(Service::ReadList, [](Reply& reply) { AddValue(reply.Add(0x1F).U32(kFirstHandle + 2), 9); });
    EXPECT_EQ(Read(true), PLCCOM_PROJECT_CHANGED) << "the handle belongs to the second list";
    EXPECT_THAT(Values(), Not(testing::Contains(9)));

    Indices sizes(9, 77);
    EXPECT_EQ(device->GetValueSizes(list, sizes.data(), 3, 3), PLCCOM_OK);
    // The sizes land at their own indices, 3 to 5, and the rest of the array is left alone. The
    // refused variable has size 0.
    EXPECT_EQ(sizes, (Indices{77, 77, 77, 0, 4, kBigSize, 77, 77, 77}));
    // Index 8 is already past the end. In the next call the sum wraps around to 1, UINT32_MAX + 2,
    // and must not pass for a valid range.
    EXPECT_EQ(device->GetValueSizes(list, sizes.data(), 1, 8), PLCCOM_FAILED);
    EXPECT_EQ(device->GetValueSizes(list, sizes.data(), UINT32_MAX, 2), PLCCOM_FAILED);
}

TEST_F(ListsTest, WhatTheClientHasWrittenIsReadBackEvenIfThePlcSawNoChange)
{
    many.insert(many.begin(), {"A.refused", "A.big"});
    ASSERT_TRUE(Define(many, true));
    Indices flags(many.size());
    EXPECT_EQ(ReadChanges(flags.data()).size(), many.size());

    // More handles than fit one request. The host's write-through has spoilt what it takes for written.
    std::fill(flags.begin(), flags.end() - 2, PLCCOM_VAR_WRITTEN);
    for (size_t i = 1; i < many.size() - 2; ++i)
        Records()[i]->byData[0] = 0xEE;
    symbols.Set(many.back(), 5);
    Indices expected = Counting<RTS_UI32>(many.size());
    // Index 0 was refused and has no value to read back. Index 300 was neither written nor
    // changed. The last one was not written but has changed on the PLC, so it stays in.
    std::erase_if(expected, [&](RTS_UI32 index) { return index == 0 || index == many.size() - 2; });
    EXPECT_EQ(ReadChanges(flags.data()), expected);

    std::vector<int32_t> values = Counting<int32_t>(kMany);
    values.back() = 5;
    values.insert(values.begin(), {kInvalidValue, 0});
    EXPECT_EQ(Values(), values);
    // Each flag is cleared once its value is read back, so just the refused variable keeps its
    // mark: 301 of 302 are 0.
    EXPECT_EQ(std::ranges::count(flags, 0U), std::ssize(many) - 1);

    flags[2] = PLCCOM_VAR_WRITTEN;
    const int reads = plc.Count(Service::ReadList);
    plc.Inject(Service::ReadList, PlcFault::Silent);
    EXPECT_EQ(Read(true, flags.data()), PLCCOM_FAILED);
    // Once reading back has failed, the read ends and no further request follows.
    EXPECT_EQ(plc.Count(Service::ReadList), reads + 1);
    EXPECT_EQ(plc.Requests(Service::ReadList).back().At(0x13).U32(), 0x10078U);
}

TEST_F(ListsTest, AChangeLostWithItsReplyIsFetchedByTheNextRead)
{
    ASSERT_TRUE(Define({"A.v0", "A.v1"}, true));
    ReadChanges();
    // The PLC has answered and may take the change for delivered, but the reply was cut. The
    // client has to ask in such a way that the change comes again.
    symbols.Set("A.v1", 8);
    plc.Inject(Service::ReadList, PlcFault::CutHeader);
    EXPECT_EQ(Read(true), PLCCOM_FAILED);
    ReadChanges();
    EXPECT_THAT(Values(), ElementsAre(0, 8));

    Indices flags(2);
    // An error for a single variable does not fail the read. The variable loses its value and
    // counts as changed; the other keeps its own.
    Script(Service::ReadList, [](Reply& reply) { reply.Add(0x1F).U32(kFirstHandle + 1).Add(0x20).U16(5); });
    EXPECT_EQ(ReadChanges(flags.data()), Indices{1});
    EXPECT_THAT(Values(), ElementsAre(0, kInvalidValue));

    ASSERT_TRUE(Define({"A.v0"}));
    EXPECT_EQ(Read(true), PLCCOM_OK);
    EXPECT_EQ(Read(true), PLCCOM_NO_MEMORY);
}

TEST_F(ListsTest, VariablesAreAddedAndRemoved)
{
    ASSERT_TRUE(Define({"A.v7"}));
    // A.v7 is index 0, so A.v0 to A.v299 become indices 1 to 300.
    ASSERT_EQ(Add(many), PLCCOM_OK);
    Indices most = Counting<RTS_UI32>(kMany);
    // Removes indices 1 to 299 except 100. What stays is index 0 with 7, index 100 with 99 and
    // index 300 with 299.
    std::erase_if(most, [](RTS_UI32 index) { return index == 0 || index == 100; });
    ASSERT_EQ(Remove(most), PLCCOM_OK);
    const std::vector<Request> removals = plc.Requests(Service::RemoveFromList);
    // Removal begins with the highest index, 299, and the last request gives the total of 298.
    EXPECT_EQ(removals.front().At(0x1F).U32(), kFirstHandle + kMany - 1);
    EXPECT_EQ(removals.back().At(0x18).U32(), most.size());

    EXPECT_EQ(Add({"A.v1", "A.missing"}), PLCCOM_FAILED);
    Script(Service::DefineList,
           [](Reply& reply) { reply.Add(0x10).U32(9).Add(0x13).U32(0).Add(0x1B).U32(8).U32(4).U32(1); });
    EXPECT_EQ(Add({"A.v1"}), PLCCOM_NOT_SUPPORTED);
    // Three variables are left. Indices have to be in range and strictly ascending, and there must
    // be at least one.
    for (const Indices& invalid : {Indices{3}, Indices{1, 1}, Indices{1, 0}, Indices{}})
        EXPECT_EQ(Remove(invalid), PLCCOM_FAILED);
    for (const PlcFault fault : {PlcFault::Error, PlcFault::OtherService, PlcFault::Unsupported})
    {
        plc.Inject(Service::RemoveFromList, fault);
        EXPECT_EQ(Remove({0}), fault == PlcFault::Unsupported ? PLCCOM_NOT_SUPPORTED : PLCCOM_FAILED);
    }
    ASSERT_EQ(Read(), PLCCOM_OK);
    // None of the failed calls has added or removed a variable.
    EXPECT_THAT(Values(), ElementsAre(7, 99, kMany - 1));
}

TEST_F(ListsTest, TheClientCanResolveAddresses)
{
    Open({"ClientAddressResolution"});
    ASSERT_EQ(device->LoadSymbols(), PLCCOM_OK);
    symbols.Set("B.pairs[2].n", 42);
    // The name is written in another case on purpose, as the client looks it up without regard to
    // case. At index 1 it shifts the other values by one place.
    many.insert(many.begin() + 1, "b.PAIRS[2].n");
    ASSERT_TRUE(Define(many));
    ASSERT_EQ(Read(), PLCCOM_OK);
    std::vector<int32_t> expected = Counting<int32_t>(kMany);
    expected.insert(expected.begin() + 1, 42);
    EXPECT_EQ(Values(), expected);
    // Addresses resolved by the client leave the definition without tag 0x19.
    EXPECT_EQ(plc.Requests(Service::DefineList).front().Find(0x19), nullptr);
    EXPECT_FALSE(Define({"A.missing", "A.v1"}));
}

TEST_F(ListsTest, ADefinitionThatGoesWrongLeavesNoList)
{
    symbols.Configure({.extensibleLists = false, .pageSize = 1});
    // With one variable per list, two lists already exist when the third name fails. They have to
    // be deleted again, which the count below checks.
    EXPECT_FALSE(Define({"A.v0", "A.v1", "A.missing"}));
    EXPECT_FALSE(Define({"A.v0", std::string(1000, 'n')}));
    EXPECT_FALSE(Define({}));
    EXPECT_EQ(symbols.ListCount(), 0U);

    // Accepts one variable of the given size. Sizes close to UINT32_MAX would wrap around as soon
    // as something is added to them.
    const auto accept = [](Reply& reply, uint32_t size) -> Reply& { return reply.Add(0x1B).U32(8).U32(size).U32(1); };
    const Write replies[] = {
        [&](Reply& reply) { accept(reply.Add(0x10).U32(1), UINT32_MAX); },
        [&](Reply& reply) { accept(reply.Add(0x10).U32(1), UINT32_MAX - 4); },
        [&](Reply& reply) { accept(accept(reply.Add(0x10).U32(1), 4), 4); },
        [&](Reply& reply) { accept(reply.Add(0x10).U32(1), 4).Add(0x1C).U16(0x0F); },
        [&](Reply& reply) { accept(reply.Add(0x10).U32(1), 4).Add(0x14).U16(2).Add(0x14).U16(0); },
        [&](Reply& reply) { accept(reply, 4); },
        [](Reply& reply) { reply.Add(0x10).U32(1).Add(0x1B).U32(8).U32(4); },
        [](Reply& reply) { reply.Add(0x10).U32(1).Add(0x14).U16(kMoreToCome); },
        [](Reply& reply) { reply.Add(0x10).U32(1).Add(0x1C).U16(0); },
    };
    // One name was asked for, so two acceptances are as wrong as none, and so is an answer that
    // stops halfway. The number in the message is the index into the replies, from 0.
    for (const Write& write : replies)
    {
        Script(Service::DefineList, write);
        EXPECT_FALSE(Define({"A.v0"})) << "reply " << &write - replies;
    }
    for (const PlcFault fault : kBrokenExchanges)
    {
        plc.Inject(Service::DefineList, fault);
        EXPECT_FALSE(Define({"A.v0"}));
    }
}

TEST_F(ListsTest, AReadThatGoesWrongFails)
{
    // A value of four bytes that comes with a `size` of its own, which can contradict it: 0, 5, or
    // 2 followed by a sum that wraps around.
    const auto piece = [](Reply& reply, uint32_t size) -> Reply& { return AddValue(reply.Add(0x46).U32(size), 9); };
    const Write replies[] = {
        [](Reply& reply) { AddValue(AddValue(AddValue(reply, 9), 9), 9); },
        [](Reply& reply) { AddValue(AddValue(reply, 9), 9).Add(0x20).U16(0); },
        [](Reply& reply) { AddValue(AddValue(reply, 1), 2).Add(kErrorTag).U16(kUnknownService); },
        [](Reply& reply) { AddValue(reply.Add(0x1D).U32(1), 2).Add(0x14).U16(kMoreToCome); },
        [](Reply& reply) { AddValue(reply, 9).Add(0x1D).U32(0).U16(2).Unfilled(); },
        [](Reply& reply) { reply.Add(0x22).U32(0x10000); },
        [](Reply& reply) { reply.Add(0x14).U16(kMoreToCome); },
        [](Reply& reply) { reply.Add(0x1C).U16(3); },
        [&](Reply& reply) { piece(reply, 0); },
        [&](Reply& reply) { piece(reply, 5); },
        [&](Reply& reply) { piece(piece(reply, 2), UINT32_MAX); },
        [&](Reply& reply) { AddValue(piece(reply, 2).Add(0x1F).U32(kFirstHandle + 1), 2); },
    };
    ASSERT_TRUE(Define({"A.v0", "A.v1"}, true));
    for (const bool changesOnly : {false, true})
    {
        for (const Write& write : replies)
        {
            // A good read comes first, so the values are valid and a 9 that slips in from a broken
            // reply would be seen.
            ASSERT_EQ(Read(), PLCCOM_OK);
            Script(Service::ReadList, write);
            EXPECT_EQ(Read(changesOnly), PLCCOM_FAILED) << "reply " << &write - replies;
            EXPECT_THAT(Values(), Not(testing::Contains(9)));
        }
        for (const PlcFault fault : kBrokenExchanges)
        {
            ASSERT_EQ(Read(), PLCCOM_OK);
            plc.Inject(Service::ReadList, fault);
            EXPECT_EQ(Read(changesOnly), PLCCOM_FAILED);
        }
    }

    // A full read needs each value, and this reply has one of two. In a read of changes the
    // missing one would just be unchanged.
    Script(Service::ReadList, [](Reply& reply) { AddValue(reply.Add(0x1F).U32(kFirstHandle + 1), 2); });
    EXPECT_EQ(Read(), PLCCOM_FAILED);
    EXPECT_THAT(device->log, HasSubstr("only 1 of 2 symbols read"));
    // These results mean that the PLC's project is no longer the one the list was made for,
    // wherever in the reply they stand.
    for (const auto& [tag, result] : {std::pair(0x14U, 0x14), std::pair(0x1CU, 0x10), std::pair(0x20U, 0x10)})
    {
        Script(Service::ReadList, [&](Reply& reply) { reply.Add(tag).U16(static_cast<uint16_t>(result)); });
        EXPECT_EQ(Read(), PLCCOM_PROJECT_CHANGED);
    }
}

TEST_F(ListsTest, ValuesChangeOnlyWholeAndUnderTheValueLock)
{
    ASSERT_TRUE(Define({"A.big"}));
    ASSERT_EQ(Read(), PLCCOM_OK);
    symbols.SetBytes("A.big", Pattern(kBigSize, 1));
    // The first two pieces arrive and the third does not. The bytes must still be the old zeros,
    // for pieces are not shown before the value is whole.
    plc.Inject(Service::ReadList, PlcFault::Silent, 2);
    EXPECT_EQ(Read(), PLCCOM_FAILED);
    EXPECT_EQ(BigValue(0), Bytes(kBigSize));

    ASSERT_TRUE(Define({"A.v1"}));
    const PlcVarValue& value = *Records()[0];
    SysSemHandle lock = SysSemCreate(nullptr);
    std::promise<void> asked;
    // Runs while the request is answered, which tells the test that the exchange has got through
    // although the lock is taken.
    Script(Service::ReadList, [&](Reply& reply) {
        AddValue(reply, 1);
        asked.set_value();
    });
    RTS_UI32 complete = 0;
    // The test holds the lock before the read starts, so the read can finish its exchange but not
    // store the value.
    SysSemEnter(lock);
    auto read = std::async(std::launch::async,
                           [&] { return device->SendVarList(list, RTS_INVALID_HANDLE, lock, &complete, 0, nullptr); });
    asked.get_future().wait(); // the exchange itself does not need the lock
    // Still waiting after 50 ms and still no valid value: the lock is what keeps the read from
    // ending.
    EXPECT_EQ(read.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(value.bValid, 0);
    SysSemLeave(lock);
    EXPECT_EQ(read.get(), PLCCOM_OK);
    EXPECT_EQ(value.bValid, 1);
    EXPECT_EQ(complete, 1U);
    // Deleted after the read has ended, which is the last to use it.
    SysSemDelete(lock);
}

TEST_F(ListsTest, AListIsWrittenWholeOrNotAtAll)
{
    symbols.Configure({.extensibleLists = false, .pageSize = 1});
    // The writable variable comes first and in a list of its own, so a device that checked list by
    // list would already have written it.
    for (const char* unwritable : {"A.refused", "A.big"})
    {
        ASSERT_TRUE(Define({"A.v0", unwritable}));
        // Long enough for the larger variable, since the same bytes are given for each.
        EXPECT_EQ(WriteList(Bytes(kBigSize, 1)), PLCCOM_FAILED);
    }
    EXPECT_EQ(plc.Count(Service::Write), 0);

    ASSERT_TRUE(Define({"A.v0", "A.v1"}));
    EXPECT_EQ(WriteList({7, 0, 0, 0}), PLCCOM_OK);
    EXPECT_EQ(symbols.Get<int32_t>("A.v0") + symbols.Get<int32_t>("A.v1"), 14);
}

TEST_F(ListsTest, AWriteThatGoesWrongFails)
{
    ASSERT_TRUE(Define({"A.v0"}));
    const Bytes value(4);
    // A fault serves one request, so it is injected once for the write by list and again for the
    // write by name.
    const auto expectFailure = [&](const auto& inject) {
        inject();
        EXPECT_EQ(WriteList(value), PLCCOM_FAILED);
        inject();
        EXPECT_EQ(WriteByName({"A.v0"}, {value}), PLCCOM_FAILED);
    };
    for (const PlcFault fault : kBrokenExchanges)
        expectFailure([&] { plc.Inject(Service::Write, fault); });
    const Write replies[] = {
        [](Reply& reply) { reply.Add(kErrorTag).U16(kUnknownService); },
        [](Reply& reply) { reply.Add(0x20).U16(2).Add(0x14).U16(0); },
        [](Reply& reply) { reply.Add(0x14).U16(kMoreToCome); },
        [](Reply& reply) { reply.Add(0x46).U32(0).Add(0x14).U16(kMoreToCome); },
        [](Reply& reply) { reply.Add(0x14).Unfilled(); },
    };
    for (const Write& write : replies)
        expectFailure([&] { Script(Service::Write, write); });

    EXPECT_EQ(WriteByName({"A.constant"}, {value}), PLCCOM_FAILED);
    EXPECT_EQ(WriteByName({"A.v0"}, {Bytes(2)}), PLCCOM_BAD_REPLY);
    EXPECT_THAT(device->log, HasSubstr("Result=15, symbol size did not match"));
    const int writes = plc.Count(Service::Write);
    // Name and value do not fit into the buffer together; the count shows that nothing was sent.
    EXPECT_EQ(WriteByName({std::string(950, 'n')}, {Bytes(100)}), PLCCOM_FAILED);
    EXPECT_EQ(plc.Count(Service::Write), writes);
}

// The PLC takes at most `limit` per request, down to 3, less than a DINT. The client has to go on
// from what was taken, in the middle of a value if need be.
TEST_F(ListsTest, WritesSpanRequestsAndStepBackToWhatThePlcTook)
{
    many.insert(many.begin() + 1, "A.big");
    for (const size_t limit : {SIZE_MAX, size_t{100}, size_t{3}})
    {
        symbols.Configure({.writeLimit = limit});
        std::vector<Bytes> values;
        // The start differs from round to round, so a value left from the round before cannot
        // pass: A.big begins with 0, then 101, then 4.
        for (const std::string& name : many)
            values.push_back(Pattern(name == "A.big" ? kBigSize : 4, static_cast<uint8_t>(values.size() + limit)));
        ASSERT_EQ(WriteByName(many, values), PLCCOM_OK);
        for (size_t i = 0; i < many.size(); ++i)
            ASSERT_EQ(symbols.GetBytes(many[i]), values[i]) << many[i];
    }
    EXPECT_EQ(plc.Requests(Service::Write).at(1).At(0x1E).U32(), 936U);
}

TEST_F(ListsTest, WithoutSizesTheSymbolsGiveThemAndTextsAreCutOrPadded)
{
    Open({"DontExpandComplexTypeArrays"});
    ASSERT_EQ(device->LoadSymbols(), PLCCOM_OK);

    // The member's type has to be fetched, which must not disturb the request that holds the names before it.
    const Texts names{"A.text", "A.wide", "A.noText", "A.noWide", "B.pairs[2].n"};
    const Bytes longText(20, 'x');
    // Each source has 20 bytes, or four for the number, and the symbols tell how many to use.
    ASSERT_EQ(WriteByName(names, {longText, longText, longText, longText, {6, 0, 0, 0}}, false), PLCCOM_OK);
    // Five bytes hold four characters and the end. Eight bytes hold three wide characters, two
    // bytes each, and a wide end.
    EXPECT_EQ(symbols.GetBytes("A.text"), (Bytes{'x', 'x', 'x', 'x', 0}));
    EXPECT_EQ(symbols.GetBytes("A.wide"), (Bytes{'x', 'x', 'x', 'x', 'x', 'x', 0, 0}));
    // One byte has no room even for a wide end, so it becomes 0.
    EXPECT_EQ(symbols.GetBytes("A.noWide"), Bytes{0});
    EXPECT_EQ(symbols.Get<int32_t>("B.pairs[2].n"), 6);

    // These sources are shorter than their variables, so copying has to stop at the end of the
    // text and the rest is filled with zeros. The wide text starts with a zero byte: its end is
    // looked for in pairs, not in single bytes.
    ASSERT_EQ(WriteByName({"A.text", "A.wide"}, {{'a', 0}, {0, 1, 0, 0}}, false), PLCCOM_OK);
    EXPECT_EQ(symbols.GetBytes("A.text"), (Bytes{'a', 0, 0, 0, 0}));
    EXPECT_EQ(symbols.GetBytes("A.wide"), (Bytes{0, 1, 0, 0, 0, 0, 0, 0}));
}
} // namespace
} // namespace quorvin::test
