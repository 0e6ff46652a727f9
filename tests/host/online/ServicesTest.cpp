// The files and applications of a current-generation PLC, as a host reaches them.
#include <algorithm>
#include <random>

#include "quorvin/Quorvin.h"
#include "tests/harness/Wait.h"
#include "tests/peers/FakeApplications.h"
#include "tests/peers/FakeFiles.h"
#include "tests/peers/PlcFixture.h"

namespace quorvin::test
{
namespace
{
using plc::Service;

std::string Noise(size_t size)
{
    std::minstd_rand random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    std::ranges::generate(bytes, [&] { return static_cast<char>(random() >> 8); });
    return bytes;
}

class ServicesTest : public HostFixture
{
protected:
    ServicesTest() : HostFixture({.bufferSize = 10000}) {}

    void TearDown() override
    {
        connection.reset();
        HostFixture::TearDown();
    }

    /// For what has no C function.
    QuorvinResult ConnectObject()
    {
        return connection.emplace(&records.config, records.Description()).Connect(0, nullptr, 0);
    }

    RTS_UI32 Status(const char* application)
    {
        RTS_UI32 status = 77;
        EXPECT_EQ(application != nullptr ? QuorvinGetApplicationStatus(client, &status, application)
                                         : QuorvinGetPlcStatus(client, &status),
                  RESULT_OK);
        return status;
    }

    FakeFiles files{plc};
    FakeApplications applications{plc, {"Mixer", "Oven"}};
    std::optional<CQuorvin> connection;
};
INSTANTIATE_FOR_ALL_PLCS(ServicesTest);

TEST_P(ServicesTest, FilesMakeTheRoundTrip)
{
    ASSERT_EQ(Connect(false), RESULT_OK);
    for (const size_t size : {0, 777, 45001})
    {
        WriteFile("out.bin", Noise(size));
        EXPECT_EQ(QuorvinDownloadFile(client, "out.bin", "data/file.bin"), RESULT_OK);
        EXPECT_TRUE(files.Get("data/file.bin") == Noise(size));
        EXPECT_EQ(QuorvinUploadFile(client, "data/file.bin", "in.bin"), RESULT_OK);
        EXPECT_TRUE(ReadFile("in.bin") == Noise(size));
    }
    EXPECT_EQ(plc.Count(Service::DownloadBlock), 0 + 1 + 5);
    EXPECT_EQ(plc.Count(Service::EndTransfer), 6);

    EXPECT_EQ(QuorvinUploadFile(client, "missing.bin", "in.bin"), RESULT_SERVICE_FAILED);
    EXPECT_TRUE(ReadFile("in.bin") == Noise(45001));
    EXPECT_EQ(QuorvinGetState(client), STATE_RUNNING);
}

TEST_P(ServicesTest, DirectoriesChangeAndAreListedOverSeveralPages)
{
    std::map<std::string, RTS_UI32> expected{{"renamed", 0}, {"folder", 2}};
    for (size_t i = 0; i < 3 * FakeFiles::kPageSize; ++i)
        files.Put("logs/" + expected.emplace("day" + std::to_string(i), 0).first->first, "");
    files.Put("logs/old", "");
    files.Put("logs/gone", "");
    ASSERT_EQ(ConnectObject(), RESULT_OK);
    EXPECT_EQ(connection->RenameFile("logs/old", "logs/renamed"), RESULT_OK);
    EXPECT_EQ(connection->DeleteFile("logs/gone"), RESULT_OK);
    EXPECT_EQ(connection->DeleteFile("logs/gone"), RESULT_SERVICE_FAILED);
    EXPECT_EQ(connection->CreateDirectory("logs/a"), RESULT_OK);
    EXPECT_EQ(connection->CreateDirectory("logs/b"), RESULT_OK);
    EXPECT_EQ(connection->RenameDirectory("logs/a", "logs/folder"), RESULT_OK);
    EXPECT_EQ(connection->DeleteDirectory("logs/b"), RESULT_OK);

    CDirInfo* listing = nullptr;
    ASSERT_EQ(connection->ReadDirectory(&listing, "logs"), RESULT_OK);
    std::map<std::string, RTS_UI32> listed;
    const char* name = nullptr;
    RTS_UI32 flag = 0;
    for (RTS_I32 i = 0; listing->GetEntry(&name, &flag, i) != 0; ++i)
        EXPECT_TRUE(listed.emplace(name, flag).second);
    delete listing;
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(plc.Count(Service::ReadDirectory), 4);
}

TEST_P(ServicesTest, ApplicationsStopStartAndReset)
{
    ASSERT_EQ(Connect(false), RESULT_OK);
    char** names = nullptr;
    RTS_UI32 count = 0;
    ASSERT_EQ(QuorvinGetApplicationList(client, &names, &count), RESULT_OK);
    EXPECT_EQ(std::vector<std::string>(names, names + count), (std::vector<std::string>{"Mixer", "Oven"}));

    EXPECT_EQ(Status(nullptr), PLC_STATUS_RUN);
    EXPECT_EQ(QuorvinSetApplicationStatus(client, PLC_STATUS_STOP, "Oven"), RESULT_OK);
    EXPECT_EQ(Status("Oven"), PLC_STATUS_STOP);
    EXPECT_EQ(Status("Mixer"), PLC_STATUS_RUN);
    EXPECT_EQ(Status(nullptr), PLC_STATUS_UNKNOWN);
    EXPECT_EQ(QuorvinSetPlcStatus(client, PLC_STATUS_RUN), RESULT_OK);
    EXPECT_EQ(Status(nullptr), PLC_STATUS_RUN);

    EXPECT_EQ(QuorvinResetApplication(client, 0, "Mixer"), RESULT_OK);
    EXPECT_EQ(QuorvinResetPlc(client, 1), RESULT_OK);
    EXPECT_EQ(applications.Get("Mixer").resets, 2);
    EXPECT_EQ(applications.Get("Oven").resets, 1);
    EXPECT_EQ(QuorvinResetPlc(client, 2), RESULT_OK);
    EXPECT_EQ(QuorvinGetApplicationList(client, &names, &count), RESULT_OK);
    EXPECT_EQ(count, 0U);
    EXPECT_EQ(applications.OpenSessions(), 0U);
}

TEST_P(ServicesTest, BootApplicationsAndInformation)
{
    ASSERT_EQ(Connect(false), RESULT_OK);
    EXPECT_NE(QuorvinReloadBootApplication(client, "Oven"), RESULT_OK);
    EXPECT_EQ(QuorvinRegisterBootApplication(client, "Oven"), RESULT_OK);
    EXPECT_EQ(QuorvinReloadBootApplication(client, "Oven"), RESULT_OK);
    EXPECT_EQ(applications.Get("Oven").reloads, 1);
    EXPECT_FALSE(applications.Get("Mixer").bootable);

    const auto lastCharacters = [](const auto& record) {
        std::string characters;
        for (const char* text : record.pszTexts)
            characters += std::string_view(text).back();
        return characters;
    };
    PlcProjectInfo* project = nullptr;
    PlcAppInfo* application = nullptr;
    ASSERT_EQ(QuorvinGetApplicationInfo(client, "Oven", &project, &application), RESULT_OK);
    EXPECT_EQ(lastCharacters(*project), "17245");
    EXPECT_EQ(lastCharacters(*application), "12456");
    EXPECT_STREQ(project->pszTexts[0], "OvenProject 1");
    EXPECT_EQ(application->ulNumber, 0x01020304U);
    ASSERT_EQ(QuorvinGetProjectInfo(client, &project), RESULT_OK);
    EXPECT_STREQ(project->pszTexts[0], "Project 1");
}

TEST_P(ServicesTest, RetainsAreSavedAndRestored)
{
    applications.Set({.name = "Mixer", .retained = 11});
    applications.Set({.name = "Oven", .retained = 22});
    ASSERT_EQ(ConnectObject(), RESULT_OK);
    char file[40] = "oven.dat";
    EXPECT_EQ(connection->SaveRetains(file, sizeof file, "Oven"), RESULT_OK);
    EXPECT_EQ(connection->RestoreRetains(nullptr, 0, "Oven"), RESULT_FILE_OPEN_FAILED);
    EXPECT_EQ(connection->RestoreRetains(file, sizeof file, "Mixer"), RESULT_RETAIN_SIZE_MISMATCH);

    EXPECT_EQ(connection->SaveRetains(nullptr, 0), RESULT_OK);
    EXPECT_EQ(connection->ResetPlc(1), RESULT_OK);
    EXPECT_EQ(applications.Get("Oven").retained, 0U);
    EXPECT_EQ(connection->RestoreRetains(nullptr, 0), RESULT_OK);
    EXPECT_EQ(applications.Get("Mixer").retained, 11U);
    EXPECT_EQ(applications.Get("Oven").retained, 22U);
}

TEST_P(ServicesTest, ALinkThatIsCutInTheMiddleIsAFailure)
{
    files.Put("large.bin", Noise(30000));
    WriteFile("large.bin", Noise(30000));
    ASSERT_EQ(ConnectObject(), RESULT_OK);
    const std::pair<Service, std::function<QuorvinResult()>> kCases[] = {
        {Service::Stop, [&] { return connection->SetPlcStatus(PLC_STATUS_STOP); }},
        {Service::Reset, [&] { return connection->ResetPlc(0); }},
        {Service::SaveRetains, [&] { return connection->SaveRetains(nullptr, 0); }},
        {Service::UploadBlock, [&] { return connection->UploadFile("large.bin", "copy.bin"); }},
        {Service::DownloadBlock, [&] { return connection->DownloadFile("large.bin", "copy.bin"); }},
    };
    for (const auto& [service, operation] : kCases)
    {
        ASSERT_TRUE(WaitUntil([&] { return connection->SendPlcEcho(nullptr, nullptr) == RESULT_OK; }));
        plc.Inject(service, PlcFault::DropLink, 1);
        EXPECT_NE(operation(), RESULT_OK) << plc.Fired();
    }
    EXPECT_EQ(plc.Fired(), std::ssize(kCases));
}
} // namespace
} // namespace quorvin::test
