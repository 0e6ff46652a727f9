#include "Components/CmpLog/CmpLog.h"
#include "tests/client/connection/Fixture.h"

namespace quorvin::test
{
namespace
{

using Logging = ConnectionTest;

size_t Occurrences(const std::string& text, std::string_view part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool LoggerExists(const char* name)
{
    return IsValidHandle(LogOpen(name, nullptr));
}

TEST_F(Logging, NeedsToBeOnAndToHaveAFile)
{
    EXPECT_EQ(client->OpenLogFile("Press.log"), RESULT_NO_LOGFILE);
    EXPECT_EQ(client->LogV(0, 1, 0, "nowhere"), RESULT_NO_LOGFILE);
    EXPECT_EQ(client->SetLogFile(nullptr), RESULT_INVALID_PARAMETER);
    Configure(*client, "logevents=1\nlogfilter=4\n");
    EXPECT_EQ(client->OpenLogFile(""), RESULT_INVALID_PARAMETER);
    EXPECT_EQ(client->OpenLogFile(std::string(32, 'x').c_str()), RESULT_ERROR);

    std::filesystem::create_directory("logs");
    ASSERT_EQ(client->OpenLogFile("logs/Press.log"), RESULT_OK);
    client->Log(QUORVIN_LOG_ERROR, 0, "passes %ld", -5);
    client->Log(QUORVIN_LOG_INFO, 0, "filtered");
    client->SetLogging(0, 0xFFFFFFFF);
    client->Log(QUORVIN_LOG_ERROR, 0, "switched off");
    EXPECT_EQ(client->LogV(0, QUORVIN_LOG_INFO, 0, "always"), RESULT_OK);

    const std::string log = ReadFile("logs/Press.log");
    EXPECT_THAT(log, testing::AllOf(HasSubstr("[Press]: passes -5"), HasSubstr("always")));
    EXPECT_EQ(Occurrences(log, "[Press]"), 1u);
}

TEST_F(Logging, ASharedLogOutlivesItsCreator)
{
    auto creator = std::make_unique<CQuorvin>();
    plc.Attach(*creator);
    ASSERT_EQ(creator->Connect(), RESULT_OK);
    creator->SetLogging(1, QUORVIN_LOG_INFO);
    ConnectQuietly();
    client->SetLogging(1, QUORVIN_LOG_INFO);
    EXPECT_EQ(client->GetLogFile(), creator->GetLogFile());
    CQuorvin bystander;
    auto borrower = std::make_unique<CQuorvin>(creator->GetLogFile());

    creator.reset();
    client->Log(QUORVIN_LOG_INFO, 0, "from the connection");
    client->GetPlcCom()->Log(QUORVIN_LOG_INFO, 0, "from the device");
    client.reset();
    borrower->LogV(0, QUORVIN_LOG_INFO, 0, "from the borrower");
    borrower.reset();

    EXPECT_FALSE(LoggerExists("Quorvin.log"));
    EXPECT_EQ(Occurrences(ReadFile("Quorvin.log"), "from the "), 3u);
}

TEST_F(Logging, TheHostsLoggerIsLeftAlone)
{
    const LoggerOptions options{
        .name = "Host.log", .enable = 1, .options = kLogTypeNormal | kLogStampMs, .maxEntries = 10};
    const LoggerHandle logger = LogCreate(&options, nullptr);
    {
        CQuorvin guest;
        guest.SetLogging(1, QUORVIN_LOG_INFO);
        ASSERT_EQ(guest.OpenLogFile("Host.log"), RESULT_OK);
        EXPECT_EQ(guest.GetLogFile(), logger);
    }
    EXPECT_TRUE(LoggerExists("Host.log"));
}

TEST_F(Logging, ThePlcNameIsNeverAFormat)
{
    const std::string name = "%s%n%s" + std::string(300, '%');
    ConfigOf(*client).pszName = DuplicateText(name.c_str());
    client->SetLogging(1, 0xFFFFFFFF);
    client->OpenLogFile("Press.log");
    ASSERT_EQ(client->Connect(), RESULT_OK);
    client.reset();

    const std::string log = ReadFile("Press.log");
    for (const char* line : {"CQuorvin: SetState=STATE_CONFIG_LOADED", "CQuorvin: 3 symbols available",
                             "CQuorvin: Reconnect[1]: STATE_RUNNING", "CQuorvin: <-Connect(lResult=0)",
                             "m_psemOnlineAccess->Enter()", "CQuorvin: shutdown done."})
        EXPECT_THAT(log, HasSubstr('[' + name.substr(0, 127) + "]: " + line));
}

TEST_F(Logging, TheConfigurationIsDumpedOnceAndWithoutPasswords)
{
    const std::string keys = "logevents=1\nlogfilter=-1\ngatewaypassword=sesame\nparameters=2\n"
                             "parameter0=User\nvalue0=fitter\nparameter1=Password\nvalue1=sesame\n";
    const auto dumpsAfterConnect = [&] {
        client->Connect(kSynchronous);
        client->Disconnect();
        return Occurrences(ReadFile("Press.log"), "---------- Configuration ----------");
    };
    std::filesystem::create_directory("ConfigTemp.ini"); // the text must never go through a file
    ASSERT_EQ(Configure(*client, keys), RESULT_OK);
    client->OpenLogFile("Press.log");
    EXPECT_EQ(dumpsAfterConnect(), 1u);
    EXPECT_EQ(dumpsAfterConnect(), 1u);
    ConfigOf(*client).ulNumTries = 2;
    EXPECT_EQ(dumpsAfterConnect(), 2u);

    EXPECT_THAT(ReadFile("Press.log"),
                testing::AllOf(HasSubstr("m_pPlcConfig->it = IT_ARTI, m_pPlcConfig->bActive = 1"),
                               HasSubstr("m_pPlcConfig->gwc->pszPassword = XXX :-)"),
                               HasSubstr("parameter0 = User, value0 = fitter"),
                               HasSubstr("parameter1 = Password, value1 = XXX :-)"), Not(HasSubstr("sesame"))));
}

} // namespace
} // namespace quorvin::test
