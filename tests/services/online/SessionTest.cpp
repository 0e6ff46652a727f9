/*
 * Runs login, logout, project check, echo and raw services against a fake PLC without a network.
 * LoginWith builds a PLC and a device of its own for each attempt and returns result, number of
 * Login requests and log as one text, so a test can match all three. The other tests share the
 * fixture's device, whose session carries over from one call to the next, so the order of calls
 * within a test matters. The login key comes from the runtime's settings, which SetLoginKey
 * overwrites.
 */
#include "Components/CmpSettings/CmpSettings.h"
#include "services/LoginPassword.h"
#include "tests/services/online/Fixture.h"

namespace quorvin::test
{
namespace
{
using node::Bytes;
using node::Hex;
using SessionTest = LoopbackFixture;

/// Logs in to a PLC that wants "operator" and `plcPassword`. Gives the log, behind the result.
std::string LoginWith(const std::string& user, const std::string& password, const std::string& plcPassword)
{
    FakePlc plc({.user = "operator", .password = plcPassword});
    PlcRecords records(Road::Direct);
    records.parameters = {{"User", user}, {"Password", password}};
    Logging<LoopbackDevice> device(plc, records.Description());
    const PlcComResult result = device.Login();
    // A session id exists exactly when the login has succeeded.
    EXPECT_EQ(device.GetSessionId() != 0, result == PLCCOM_OK);
    // "0 after 1" is a success with one Login request, "-1 after 0" a failure before the PLC was
    // asked.
    return Format("%d after %d: ", result, plc.Count(Service::Login)) + device.log;
}

// ASSERT_EQ needs a function that returns void, and on failure it leaves this helper but not the
// test that called it.
void SetLoginKey(const std::string& key)
{
    ASSERT_EQ(SettgSetStringValue("CmpQuorvin", "LoginKey", key.c_str(), static_cast<RTS_I32>(key.size())), ERR_OK);
}

TEST(PasswordTest, IsScrambledIntoTheseBytes)
{
    const auto key = online::ParseLoginKey("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB");
    Bytes output(255);
    // Goes in as the room in output and comes back as the number of bytes written, here 32 for a
    // password of five characters.
    RTS_UI32 size = 255;
    ASSERT_EQ(online::ScrambleLoginPassword("abcde", 1, 0x123456C0, *key, output.data(), &size), ERR_OK);
    output.resize(size);
    EXPECT_EQ(output, Hex("60232225 64414141 01414141 01414141 01414141 01414141 01414141 01414142"));
}

TEST_F(SessionTest, PasswordsOfEveryLengthArriveAndNoneIsLogged)
{
    for (const size_t length : {0, 31, 32, 251})
        EXPECT_THAT(LoginWith("operator", std::string(length, 'q'), std::string(length, 'q')), HasSubstr("0 after 1"));
    // 251 characters are the longest password that is sent. One more fails on the client, so the
    // PLC's own password plays no part.
    EXPECT_THAT(LoginWith("operator", std::string(252, 'q'), ""), HasSubstr("-1 after 0"));

    EXPECT_THAT(LoginWith("operator", "s3cret", "other"),
                AllOf(HasSubstr("-1 after 1"), HasSubstr("Quorvin Error: Invalid Online Password=!"),
                      Not(HasSubstr("s3cret")), Not(HasSubstr("LoginKey"))));
    EXPECT_THAT(LoginWith("guest", "s3cret", "s3cret"), HasSubstr("Quorvin Error: Invalid Online User=guest!"));
}

TEST_F(SessionTest, TheKeyComesFromTheSettings)
{
    std::string digits;
    for (const char character : FakePlcOptions().loginKey)
        digits += Format("%02X", character);
    SetLoginKey(digits);
    EXPECT_THAT(LoginWith("operator", "pw", "pw"), HasSubstr("0 after 1"));

    // One digit too few, a character that is no hex digit, and a sign. Each key must be turned
    // down before a request goes out.
    for (const std::string& bad : {digits.substr(1), "0g" + digits.substr(2), "-1" + digits.substr(2)})
    {
        SetLoginKey(bad);
        // The tail from the third digit on is part of all three bad keys, so this one check shows
        // that none of them gets into the log.
        EXPECT_THAT(LoginWith("operator", "pw", "pw"),
                    AllOf(HasSubstr("-1 after 0"), HasSubstr("LoginKey"), Not(HasSubstr(digits.substr(2)))));
    }

    // Without a key the PLC is still asked once. The login fails because this PLC wants a
    // password, while the fixture's PLC has no users.
    SettgRemoveKey("CmpQuorvin", "LoginKey");
    EXPECT_THAT(LoginWith("operator", "pw", "pw"), AllOf(HasSubstr("-1 after 1"), HasSubstr("No LoginKey")));
    EXPECT_EQ(device.Login(), PLCCOM_OK) << "a PLC without users needs no key";
}

TEST_F(SessionTest, ALoginNeedsAWholeAnswer)
{
    for (const PlcFault fault : kBrokenExchanges)
    {
        plc.Inject(Service::Login, fault);
        EXPECT_EQ(device.Login(), PLCCOM_FAILED) << static_cast<int>(fault);
        plc.Inject(Service::Identify, fault);
        // A PLC that answers Identify with another service can still be logged in to; the other
        // faults make the whole login fail.
        EXPECT_EQ(device.Login(), fault == PlcFault::OtherService ? PLCCOM_OK : PLCCOM_FAILED);
    }
    plc.Inject(Service::Login, PlcFault::Empty);
    EXPECT_EQ(device.Login(), PLCCOM_FAILED);
    plc.Inject(Service::Login,
               [](const Request&, Reply& reply) { reply.Open(0x82).Add(0x20).U16(0).Add(0x21).U16(1).Unfilled(); });
    EXPECT_EQ(device.Login(), PLCCOM_FAILED);
    plc.Inject(Service::Identify, [](const Request&, Reply& reply) { reply.Add(2).U32(UINT32_MAX).U32(0); });
    EXPECT_EQ(device.Login(), PLCCOM_FAILED);
    // The loop also had logins that succeeded, so the zero shows that a failed login leaves no
    // earlier session behind.
    EXPECT_EQ(device.GetSessionId(), 0U);
}

TEST(ReplyTest, TakesHeadersOfOtherSizes)
{
    // The message is local to the lambda and the reply reads from it, so the number found has to
    // be taken out before both go.
    const auto result = [](const char* digits) {
        const Bytes message = Hex(digits);
        return online::Reply(std::as_bytes(std::span(message)), std::endian::little, online::kLogout).FindResult(0);
    };
    EXPECT_EQ(result("55cd 0c00 8100 0300 00000000 04000000           00 02 0700"), 7);
    EXPECT_EQ(result("55cd 1400 8100 0300 00000000 04000000 0000000000000000 00 02 0700 ffff"), 7);
    // This message differs from the first in a single byte, and that is enough for no result to be
    // found.
    EXPECT_EQ(result("55cd 0b00 8100 0300 00000000 04000000 00 02 0700"), std::nullopt);
}

TEST_F(SessionTest, ALogoutForgetsTheSessionWhateverThePlcSays)
{
    // Without a session there is nothing to end: the call succeeds and sends no request.
    EXPECT_EQ(device.Logout(), PLCCOM_OK);
    EXPECT_EQ(plc.Count(Service::Logout), 0);

    ASSERT_EQ(device.Login(), PLCCOM_OK);
    DeviceInfoBlock* info = nullptr;
    device.GetDeviceInfo(&info);
    plc.Inject(Service::Logout, PlcFault::Silent);
    EXPECT_EQ(device.Logout(), PLCCOM_FAILED);
    EXPECT_EQ(device.GetSessionId(), 0U);
    // The pointer was fetched before the logout, so the device clears the block in place and
    // callers may still look at it.
    EXPECT_EQ(info->TargetName, nullptr);
}

TEST_F(SessionTest, TheProjectCheck)
{
    Answer(Service::SymbolConfiguration, 0x14, 0);
    EXPECT_EQ(device.CheckProjectIds(), PLCCOM_OK);
    Answer(Service::SymbolConfiguration, 0x14, 0x10);
    // A result from the PLC is passed on unchanged as the return value.
    EXPECT_EQ(device.CheckProjectIds(), 0x10);
    plc.Inject(Service::SymbolConfiguration, [](const Request&, Reply& reply) { reply.Add(0x3A).U32(7); });
    EXPECT_EQ(device.CheckProjectIds(), PLCCOM_PROJECT_CHANGED);
    for (const PlcFault fault : {PlcFault::Error, PlcFault::Unsupported, PlcFault::OtherService})
    {
        plc.Inject(Service::SymbolConfiguration, fault);
        EXPECT_EQ(device.CheckProjectIds(), PLCCOM_FAILED);
    }
}

TEST_F(SessionTest, AnEchoSendsWhatFitsAndChecksWhatComesBack)
{
    RTS_UI32 send = 5000;
    RTS_UI32 receive = 33;
    const auto echo = [&] { return Call(&CPLCComBase::SendPlcEcho, &send, &receive); };
    EXPECT_EQ(echo(), kDone);
    // The length is cut to what one request can hold and written back: 1000 - 40 = 960 instead of
    // 5000.
    EXPECT_EQ(send, 1000U - 20 - 8 - 8 - 4);
    EXPECT_EQ(Call(&CPLCComBase::SendPlcEcho, nullptr, nullptr), kDone);
    // The two lengths are given together or not at all.
    EXPECT_EQ(Call(&CPLCComBase::SendPlcEcho, &send, nullptr), kInvalid);

    const Results badReply{PLCCOM_OK, PLCCOM_BAD_REPLY};
    plc.Inject(Service::Echo, [](const Request&, Reply& reply) { reply.Add(0x53).U32(0); });
    EXPECT_EQ(echo(), badReply);
    // A reply of another service is a bad reply here, reported through plResult; a cut tag, below,
    // fails the call itself.
    plc.Inject(Service::Echo, PlcFault::OtherService);
    EXPECT_EQ(echo(), badReply);
    plc.Inject(Service::Echo, PlcFault::Unsupported);
    EXPECT_EQ(echo(), Results(PLCCOM_OK, PLCCOM_NOT_SUPPORTED));
    plc.Inject(Service::Echo, PlcFault::CutTag);
    EXPECT_EQ(echo(), kBroken);
    receive = 5000;
    EXPECT_EQ(echo(), badReply);
    Answer(Service::Echo, 0x53, 0);
    EXPECT_EQ(Call(&CPLCComBase::SendPlcEcho, nullptr, nullptr), Results(PLCCOM_OK, PLCCOM_ECHO_FAILED));
}

TEST_F(SessionTest, ARawServiceIsCopiedBothWays)
{
    const Bytes echo = Hex("cd55 0010 0001 0005 00000000 00000000 00000000");
    const Bytes answer = Hex("cd55 0010 0081 0005 00000000 00000008 00000000 01 848000 0000 0000");
    Bytes own(answer.size());
    RTS_UI8* buffer = own.data();
    // The answer has exactly 28 bytes. The size goes in as the room in the buffer, so 28 is just
    // enough and 27 fails.
    RTS_UI32 size = 28;
    EXPECT_EQ(device.SendService(echo.data(), 20, &buffer, nullptr), PLCCOM_INVALID_PARAMETER);
    EXPECT_EQ(device.SendService(echo.data(), 20, &buffer, &size), PLCCOM_OK);
    EXPECT_EQ(own, answer);

    size = 27;
    EXPECT_EQ(device.SendService(echo.data(), 20, &buffer, &size), PLCCOM_FAILED);
    EXPECT_EQ(size, 0U);
    EXPECT_EQ(device.SendService(Bytes(1003).data(), 1003, nullptr, nullptr), PLCCOM_FAILED);
    // The missing size and the 1003 bytes, one more than the PLC's buffer, were turned down
    // locally. The answer that did not fit its buffer had been fetched, so it counts.
    EXPECT_EQ(plc.Count(Service::Echo), 2);

    // For a null buffer the device allocates one with new[] and sets the size, which is 0 after
    // the failure above. The caller has to free it with delete[].
    buffer = nullptr;
    ASSERT_EQ(device.SendService(echo.data(), 20, &buffer, &size), PLCCOM_OK);
    EXPECT_EQ(Bytes(buffer, buffer + size), answer);
    delete[] buffer;
}
} // namespace
} // namespace quorvin::test
