#include <gmock/gmock.h>

#include <functional>

#include "tests/client/device/ReplayingDevice.h"
#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"

namespace quorvin::test
{
namespace
{

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

/// What a service returned, and what it stored in plResult.
using Results = std::pair<PlcComResult, PlcComResult>;
const Results kDone{0, 0};
const Results kRefused{0, -1};
const Results kBroken{-1, -1};

/// The parameter tells whether the PLC is big-endian.
class DefaultServices : public testing::TestWithParam<bool>
{
protected:
    DefaultServices() { plc.SetMotorola(GetParam()); }

    static std::string Word(unsigned value)
    {
        const char low = static_cast<char>(value);
        const char high = static_cast<char>(value >> 8);
        return GetParam() ? std::string{high, low} : std::string{low, high};
    }

    static std::string Block(bool more, const std::string& data)
    {
        return Word(0) + Word(more) + Word(static_cast<unsigned>(data.size())) + data;
    }

    static std::string Answer(const std::string& text) { return "\x92\0-----"s + text + '\0'; }

    template <typename Service, typename... Args>
    Results Call(std::deque<std::string> replies, Service service, Args... args)
    {
        plc.requests.clear();
        plc.replies = std::move(replies);
        PlcComResult outcome = 1;
        const PlcComResult result = (plc.*service)(args..., &outcome);
        return {result, outcome};
    }

    Results Upload(std::deque<std::string> replies)
    {
        return Call(std::move(replies), &CPLCComBase::UploadFile, "a.txt", "host.bin");
    }

    Results Download(std::deque<std::string> replies)
    {
        return Call(std::move(replies), &CPLCComBase::DownloadFile, "host.bin", "ab.txt");
    }

    Runtime runtime;
    ReplayingDevice plc;
};

INSTANTIATE_TEST_SUITE_P(ByteOrders, DefaultServices, testing::Bool());

TEST_P(DefaultServices, StatusStartStopAndReset)
{
    RTS_UI32 status = 255;
    plc.replies = {Word(0), Word(1) + "\x07", Word(0) + "\x81"};
    for (const RTS_UI32 expected : {255, 255, 0x81})
    {
        EXPECT_EQ(plc.GetPlcStatus(&status), PLCCOM_OK);
        EXPECT_EQ(status, expected);
    }
    EXPECT_EQ(plc.GetPlcStatus(&status), COMM_FATAL);
    EXPECT_EQ(plc.requests.front(), "\x10");

    plc.requests.clear();
    plc.replies = {Word(1), "", Word(0), Word(1), "\0"s};
    EXPECT_EQ(plc.SetPlcStatus(0), PLCCOM_OK);
    EXPECT_EQ(plc.SetPlcStatus(1), PLCCOM_OK);
    EXPECT_EQ(plc.SetPlcStatus(2), PLCCOM_INVALID_PARAMETER);
    EXPECT_EQ(plc.ResetPlc(0x102), PLCCOM_OK);
    EXPECT_EQ(plc.ResetPlc(1), PLCCOM_NOT_SUPPORTED);
    EXPECT_EQ(plc.ResetPlc(1), PLCCOM_FAILED);
    EXPECT_THAT(plc.requests, ElementsAre("\x03", "\x04", "\x13\x02", "\x13\x01", "\x13\x01"));
}

TEST_P(DefaultServices, RenameAndDelete)
{
    EXPECT_EQ(Call({Word(0)}, &CPLCComBase::FileRename, "a.txt", "longer.txt"), kDone);
    EXPECT_THAT(plc.requests, ElementsAre("\x35\0"s + Word(6) + "a.txt\0"s + Word(11) + "longer.txt\0"s));
    EXPECT_EQ(Call({Word(0)}, &CPLCComBase::FileDelete, "ab"), kDone);
    EXPECT_THAT(plc.requests, ElementsAre(GetParam() ? "\x36\0\0\3ab\0"s : "\x36\0\3\0ab\0"s));

    EXPECT_EQ(Call({Word(5)}, &CPLCComBase::FileDelete, "ab"), kRefused);
    EXPECT_EQ(Call({"\0"s}, &CPLCComBase::FileDelete, "ab"), kBroken);
    EXPECT_EQ(Call({}, &CPLCComBase::FileRename, "a", "b"), kBroken);
    EXPECT_EQ(Call({}, &CPLCComBase::FileDelete, std::string(65535, 'a').c_str()), Results(0, -517));
    EXPECT_THAT(plc.requests, IsEmpty());
}

TEST_P(DefaultServices, UploadReplacesTheHostFileBlockByBlock)
{
    WriteFile("host.bin", std::string(3000, 'x'));
    const std::string first(1000, 'a');
    EXPECT_EQ(Upload({Block(true, first), Block(true, ""), Block(false, "end") + "padding"}), kDone);
    EXPECT_THAT(plc.requests, ElementsAre("\x31\0"s + Word(6) + "a.txt\0"s, "\x32\0"s, "\x32\0"s));
    EXPECT_EQ(ReadFile("host.bin"), first + "end");

    EXPECT_EQ(Call({Block(false, "b")}, &CPLCComBase::UploadFile, "ab.txt", nullptr), kDone);
    EXPECT_THAT(plc.requests, ElementsAre("\x31\0"s + Word(8) + "ab.txt\0\0"s));
    EXPECT_EQ(ReadFile("ab.txt"), "b");
}

TEST_P(DefaultServices, UploadKeepsTheHostFileUntilThePlcAgrees)
{
    WriteFile("host.bin", "precious");
    const std::string whole = Block(false, "data");
    for (size_t size = 0; size < whole.size(); ++size)
        EXPECT_EQ(Upload({whole.substr(0, size)}), kRefused) << size;
    EXPECT_EQ(Upload({Word(1) + whole.substr(2)}), kRefused);
    EXPECT_EQ(Upload({}), kRefused);
    EXPECT_EQ(ReadFile("host.bin"), "precious");

    EXPECT_EQ(Upload({Block(true, "part"), whole.substr(0, 8)}), kRefused);
    EXPECT_EQ(ReadFile("host.bin"), "part");

    EXPECT_EQ(Upload(std::deque(500, Block(true, ""))), kRefused);
    EXPECT_FALSE(plc.replies.empty());

    WriteFile("folder/file", "");
    EXPECT_EQ(Call({whole}, &CPLCComBase::UploadFile, "a.txt", "folder"), Results(0, -401));
}

TEST_P(DefaultServices, DownloadSendsBlocksOfAThousandBytes)
{
    const std::string a(1000, 'a'), b(1000, 'b'), c(500, 'c');
    const std::string name = Word(8) + "ab.txt\0\0"s;
    WriteFile("host.bin", a + b + c);
    EXPECT_EQ(Download({Word(1000), Word(0), Word(0)}), kDone);
    EXPECT_THAT(plc.requests,
                ElementsAre("\x2F\1" + Word(1000) + name + a, "\x30\1" + Word(1000) + b, "\x30\0"s + Word(500) + c));

    WriteFile("host.bin", a);
    EXPECT_EQ(Download({Word(0)}), kDone);
    EXPECT_THAT(plc.requests, ElementsAre("\x2F\0"s + Word(1000) + name + a));
}

TEST_P(DefaultServices, DownloadStopsAtTheFirstFailure)
{
    EXPECT_EQ(Download({}), Results(0, -401));
    WriteFile("host.bin", "");
    EXPECT_EQ(Download({}), kRefused);
    EXPECT_THAT(plc.requests, IsEmpty());

    const struct
    {
        std::deque<std::string> replies;
        Results results;
        size_t requests;
    } cases[] = {
        {{Word(7)}, kRefused, 1},    {{"\0"s}, kBroken, 1},
        {{}, {COMM_FATAL, -1}, 1},   {{Word(0), Word(1000)}, kRefused, 2},
        {{Word(0), ""}, kBroken, 2}, {{Word(0)}, {COMM_FATAL, COMM_FATAL}, 2},
    };
    WriteFile("host.bin", std::string(2500, 'a'));
    for (const auto& c : cases)
    {
        EXPECT_EQ(Download(c.replies), c.results);
        EXPECT_EQ(plc.requests.size(), c.requests);
    }
}

TEST_P(DefaultServices, ADirectoryHoldsTheEntriesThatArrivedWhole)
{
    const auto list = [&](const std::string& reply, const char* directory) {
        CDirInfo* listing = nullptr;
        const Results results = Call({reply}, &CPLCComBase::ReadDirectory, &listing, directory);
        const std::unique_ptr<CDirInfo> owner(listing);
        std::string text;
        const char* name = nullptr;
        RTS_UI32 flag = 0;
        for (RTS_I32 i = 0; listing != nullptr && listing->GetEntry(&name, &flag, i) != 0; ++i)
            text += std::to_string(flag) + name;
        return std::pair(results, text);
    };
    const std::string whole = Word(0) + Word(9) + Word(2) + "\3dir\0\2x\0"s;

    EXPECT_EQ(list(whole + "\0uncounted\0"s, "ab"), std::pair(kDone, "1dir0x"s));
    EXPECT_THAT(plc.requests, ElementsAre("\x48\0"s + Word(3) + "ab\0"s));
    EXPECT_EQ(list(Word(1), nullptr), std::pair(kRefused, ""s));
    EXPECT_THAT(plc.requests, ElementsAre("\x48\0\0\0\0"s));
    for (size_t size = 0; size < whole.size(); ++size)
        EXPECT_EQ(list(whole.substr(0, size), ""), std::pair(size < 6 ? kBroken : kDone, size < 11 ? ""s : "1dir"s));
}

TEST_P(DefaultServices, ReloadLooksForItsCommandInTheAnswer)
{
    EXPECT_EQ(Call({Answer("will reload now")}, &CPLCComBase::ReloadBootproject), kDone);
    EXPECT_THAT(plc.requests, ElementsAre("\x92\0\0\0\0reload\0"s));
    EXPECT_EQ(Call({"\x92\1-----reload\0"s}, &CPLCComBase::ReloadBootproject), kRefused);
    EXPECT_EQ(Call({}, &CPLCComBase::ReloadBootproject), kBroken);

    const std::string whole = Answer("reload");
    for (size_t size = 1; size < whole.size() - 1; ++size)
        EXPECT_EQ(Call({whole.substr(0, size)}, &CPLCComBase::ReloadBootproject), kRefused);
}

TEST_P(DefaultServices, RetainAnswersGiveOutcomeAndFileName)
{
    const auto save = &CPLCComBase::RetainSave;
    const auto restore = &CPLCComBase::RetainRestore;
    const struct
    {
        decltype(save) service;
        std::string reply;
        PlcComResult outcome;
        const char* name;
    } cases[] = {
        {save, Answer("retains stored in file 12345678"), 0, "12345678"},
        {save, Answer("retains stored in file 123456789"), -402, "mine"},
        {save, "\x92\0-----retains stored in file cut"s, 0, "cut"},
        {save, "\x91\0-----retains stored in file a\0"s, -1, "mine"},
        {save, Answer("retains restored out of file a"), -1, "mine"},
        {save, Answer("ERROR: no program loaded"), -515, ""},
        {save, Answer("ERROR: file <a> could not be opened!"), -401, "a"},
        {save, Answer("ERROR: retain size didn't match to file <a>!"), -1, "mine"},
        {restore, Answer("retains restored out of file b"), 0, "b"},
        {restore, Answer("ERROR: retain size didn't match to file <b>!"), -524, "b"},
        {restore, Answer("ERROR: file <b> could not"), -1, "mine"},
    };
    for (const auto& c : cases)
    {
        char name[10] = "mine";
        EXPECT_EQ(Call({c.reply}, c.service, name, 10, nullptr), Results(0, c.outcome)) << c.reply;
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(plc.requests.at(0).substr(5), c.service == save ? "Saveretain mine\0"s : "Restoreretain mine\0"s);
    }

    EXPECT_EQ(Call({Answer("ERROR: no program loaded")}, restore, nullptr, 10, nullptr), Results(0, -515));
    EXPECT_THAT(plc.requests, ElementsAre("\x92\0\0\0\0Restoreretain\0"s));
    EXPECT_EQ(Call({}, save, nullptr, 0, nullptr), Results(COMM_FATAL, -1));
    EXPECT_THAT(plc.requests, ElementsAre("\x92\0\0\0\0Saveretain\0"s));
}

TEST_P(DefaultServices, ProjectInfoIsReadAsFarAsItGoes)
{
    const auto describe = [&](const std::string& reply) {
        plc.replies = {reply};
        PlcProjectInfo* info = nullptr;
        EXPECT_EQ(plc.GetProjectInfo(&info), PLCCOM_OK);
        if (info == nullptr)
            return "none"s;
        std::string text = std::to_string(info->ulNumbers[0]) + " " + std::to_string(info->ulNumbers[1]);
        for (const char* field : info->pszTexts)
            text += field != nullptr ? "|"s + field : "";
        return text;
    };
    const std::string head = Word(0) + (GetParam() ? "\0\0\0\1\0\0\1\0"s : "\1\0\0\0\0\1\0\0"s);
    const std::string texts = "My plant_1.pro\0b!\0\0d\0e\0f\0"s;
    const std::string gap(16, '\xFE');

    EXPECT_EQ(describe(head + texts), "1 256|My plant_1.pro|b!||d|e");
    EXPECT_EQ(plc.requests.back(), "\x11");
    EXPECT_EQ(describe(head + gap + texts), "1 256|My plant_1.pro|b!||d|e");
    EXPECT_EQ(describe(head + gap + gap + texts), "1 256");
    EXPECT_EQ(describe(head + gap.substr(3)), "1 256");
    EXPECT_EQ(describe(head + "a\0cut"s), "1 256|a|cut");
    EXPECT_EQ(describe(head.substr(0, 9)), "1 0");
    EXPECT_EQ(describe(head.substr(0, 5)), "none");
    EXPECT_EQ(describe(Word(1) + head.substr(2) + texts), "none");

    PlcProjectInfo* info = nullptr;
    EXPECT_EQ(plc.GetProjectInfo(&info), PLCCOM_FAILED);
}

} // namespace
} // namespace quorvin::test
