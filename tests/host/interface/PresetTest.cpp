// The clients with a ready-made configuration.
#include <future>
#include <span>
#include <sstream>

#include "tests/host/interface/Plant.h"

namespace quorvin::test
{
namespace
{

using testing::EndsWith;

std::string Describe(const Client& client)
{
    PlcConfig* c = nullptr;
    PlcDeviceDesc* desc = nullptr;
    if (HandlerGetConfig(client.get(), &c, &desc) != RESULT_OK)
        return "no client";

    std::ostringstream text;
    text << "id " << c->ulId << " '" << (c->pszName != nullptr ? c->pszName : "") << "' it " << c->it << " flags "
         << +c->bActive << ',' << +c->bMotorola << ',' << +c->bLogin << ',' << +c->bLogToFile << ','
         << +c->bPreCheckIdentity << " times " << c->ulTimeout << 'x' << c->ulNumTries << ',' << c->ulWaitTime << ','
         << c->ulReconnectTime << " filter " << c->ulLogFilter;
    EXPECT_STREQ(c->gwc->pszDeviceName, "Tcp/Ip");
    EXPECT_STREQ(c->gwc->pszAddress, "localhost");
    EXPECT_EQ(c->gwc->ulPort, 1217U);
    EXPECT_STREQ(desc->pszName, "Tcp/Ip (Level 2 Route)");
    for (const PlcParameter& parameter : std::span(desc->pParameters, desc->ulNumParams))
    {
        const char* value = parameter.pValue->value.pszValue;
        text << ' ' << parameter.pszName << '=' << (value != nullptr ? value : "");
    }
    return text.str();
}

// The first case of this program that uses the shared preset.
TEST(Presets, LaterClientsInheritWhatTheyDoNotSet)
{
    EXPECT_EQ(Describe(Own(HandlerInit_User("0001", "me", "secret"))),
              "id 1 '' it 5 flags 49,0,1,1,0 times 10000x3,5,10 filter 0 Address=0001 User=me Password=secret");
    EXPECT_EQ(Describe(Own(HandlerInitByIP_User("192.0.2.7", nullptr, "x"))),
              "id 0 'PLC_Name' it 7 flags 1,0,1,1,1 times 5000x3,5000,5000 filter 255 IpAddress=192.0.2.7 User= "
              "Password=x");
    EXPECT_THAT(Describe(Own(HandlerInitByIP("192.0.2.8"))), EndsWith("filter 255 IpAddress=192.0.2.8"));
    EXPECT_EQ(Describe(Own(HandlerInitByIP_User_CP("192.0.2.9", "u", "p"))),
              "id 0 'PLC 0' it 7 flags 1,0,1,1,1 times 5000x3,5000,5000 filter 255 IpAddress=192.0.2.9 User=u "
              "Password=p");
    EXPECT_EQ(Describe(Own(HandlerInit("0002"))),
              "id 1 'PLC_Name' it 5 flags 49,0,1,1,1 times 10000x3,5,10 filter 255 Address=0002");
    EXPECT_THAT(ReadFile("Quorvin.log"), testing::Not(testing::HasSubstr("secret")));
}

TEST(Presets, ConcurrentClientsKeepTheirOwnAddressAndPassword)
{
    const Client keepsTheRuntime = Own(HandlerInit2(IT_SIMULATION3, nullptr));
    PlcConfig* config = nullptr;
    ASSERT_EQ(HandlerGetConfig(keepsTheRuntime.get(), &config, nullptr), RESULT_OK);
    EXPECT_EQ(config->it, IT_SIMULATION3);

    const auto makeClients = [](const std::string& own) {
        for (int i = 0; i < 30; ++i)
        {
            EXPECT_THAT(Describe(Own(HandlerInitByIP_User(own.c_str(), "u", own.c_str()))),
                        EndsWith("IpAddress=" + own + " User=u Password=" + own));
        }
    };
    const auto other = std::async(std::launch::async, makeClients, "192.0.2.2");
    makeClients("192.0.2.3");
}

TEST(Library, AnswersWithoutAClient)
{
    EXPECT_EQ(HandlerGetVersion(nullptr), 0x03050600U);
    EXPECT_EQ(HandlerTest(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(HandlerTest2(), 1234);
    EXPECT_NE(HandlerImportSystemFunctions(), ERR_OK);
}

} // namespace
} // namespace quorvin::test
