#include "tests/peers/FakeApplications.h"
#include "tests/services/online/Fixture.h"

namespace quorvin::test
{
namespace
{
class ApplicationsTest : public LoopbackFixture
{
protected:
    void TearDown() override { EXPECT_EQ(applications.OpenSessions(), 0U); }

    Results Save(const char* application) { return Call(&CPLCComBase::RetainSave, nullptr, 0, application); }
    Results Restore(const char* application) { return Call(&CPLCComBase::RetainRestore, nullptr, 0, application); }

    FakeApplications applications{plc, {"Mixer", "", "Mixer.__Symbols", "Oven"}};
    RTS_UI32 status = 77;
};

TEST_F(ApplicationsTest, ABrokenExchangeIsAFailureAndStillLogsOut)
{
    for (const PlcFault fault : kBrokenExchanges)
    {
        SCOPED_TRACE(static_cast<int>(fault));
        for (const Service service :
             {Service::AppState, Service::Stop, Service::Reset, Service::SaveRetains, Service::RestoreRetains})
            plc.Inject(service, fault);
        EXPECT_EQ(device.GetApplicationStatus(&status, "Oven"), PLCCOM_FAILED);
        EXPECT_EQ(device.SetApplicationStatus(PLC_STATUS_STOP, "Oven"), PLCCOM_FAILED);
        EXPECT_EQ(device.ResetApplication(0, "Oven"), PLCCOM_FAILED);
        EXPECT_EQ(Save("Oven"), kBroken);
        EXPECT_EQ(Restore("Oven"), kBroken);
    }
    EXPECT_EQ(status, 77U);
}

TEST_F(ApplicationsTest, RefusalsHaveTheirOwnResults)
{
    Answer(Service::Start, 0x75, 1);
    EXPECT_EQ(device.SetApplicationStatus(PLC_STATUS_RUN, "Oven"), PLCCOM_FAILED);
    plc.Inject(Service::Start, PlcFault::Error);
    EXPECT_EQ(device.SetApplicationStatus(PLC_STATUS_RUN, "Oven"), PLCCOM_FAILED);
    plc.Inject(Service::AppState, PlcFault::Unsupported);
    EXPECT_EQ(device.GetApplicationStatus(&status, "Oven"), PLCCOM_NOT_SUPPORTED);
    plc.Inject(Service::Reset, PlcFault::Empty);
    EXPECT_EQ(device.ResetApplication(0, "Oven"), PLCCOM_FAILED);
    EXPECT_EQ(device.SetApplicationStatus(2, "Oven"), PLCCOM_INVALID_PARAMETER);
    EXPECT_EQ(device.ResetApplication(0, "Other"), PLCCOM_NO_PROGRAM);
    EXPECT_EQ(Save("Other"), Results(PLCCOM_OK, PLCCOM_NO_PROGRAM));

    plc.Inject(Service::AppLogin, [](const Request&, Reply& reply) {
        reply.Open(0x81).Add(0x10, 2).U16(0).U32(1).Close().Open(0x82).Add(0x20).U16(0x19);
    });
    EXPECT_EQ(Save("Oven"), Results(PLCCOM_OK, PLCCOM_APP_LOGIN_FAILED));

    const struct
    {
        uint32_t tag;
        uint16_t answer;
        PlcComResult save;
        PlcComResult restore;
    } kCases[] = {
        {1, 0x32, PLCCOM_FILE_OPEN_FAILED, PLCCOM_FILE_OPEN_FAILED},
        {1, 0x19, PLCCOM_FAILED, PLCCOM_APP_LOGIN_FAILED},
        {1, 0x50A, PLCCOM_FAILED, PLCCOM_RETAIN_SIZE_MISMATCH},
        {plc::kErrorTag, 0x302, PLCCOM_NOT_SUPPORTED, PLCCOM_NOT_SUPPORTED},
    };
    for (const auto& [tag, answer, save, restore] : kCases)
    {
        Answer(Service::SaveRetains, tag, answer);
        EXPECT_EQ(Save("Oven"), Results(PLCCOM_OK, save));
        Answer(Service::RestoreRetains, tag, answer);
        EXPECT_EQ(Restore("Oven"), Results(PLCCOM_OK, restore));
    }
}

TEST_F(ApplicationsTest, TheWholePlcSkipsNamelessApplicationsAndGoesOnAfterAFailure)
{
    plc.Inject(Service::Stop, PlcFault::Error);
    EXPECT_EQ(device.SetApplicationStatus(PLC_STATUS_STOP, ""), PLCCOM_FAILED);
    EXPECT_TRUE(applications.Get("Mixer").running);
    EXPECT_FALSE(applications.Get("Oven").running);

    EXPECT_EQ(device.SetPlcStatus(PLC_STATUS_STOP), PLCCOM_OK);
    EXPECT_TRUE(applications.Get("Mixer.__Symbols").running);
    EXPECT_EQ(device.GetApplicationStatus(&status, nullptr), PLCCOM_OK);
    EXPECT_EQ(status, PLC_STATUS_STOP);
    plc.Inject(Service::AppState, PlcFault::Error);
    EXPECT_EQ(device.GetPlcStatus(&status), PLCCOM_FAILED);
    EXPECT_EQ(status, PLC_STATUS_UNKNOWN);

    EXPECT_EQ(device.ResetPlc(0), PLCCOM_OK);
    EXPECT_EQ(plc.Count(Service::Reset), 3);
    plc.Inject(Service::SaveRetains, PlcFault::Silent);
    EXPECT_EQ(Save(nullptr), kBroken);
    EXPECT_EQ(plc.Count(Service::SaveRetains), 1);
}

TEST_F(ApplicationsTest, RemovingAllApplicationsComesToAnEnd)
{
    EXPECT_EQ(device.ResetPlc(2), PLCCOM_OK);
    EXPECT_EQ(Save(nullptr), Results(PLCCOM_OK, PLCCOM_NO_PROGRAM));

    applications.Set({"Stubborn"});
    plc.Handle(Service::Reset, [](const Request&, Reply& reply) { reply.Add(0).U16(0); });
    EXPECT_EQ(device.ResetPlc(2), PLCCOM_FAILED);
    EXPECT_EQ(plc.Count(Service::Reset), 3 + 100);
}

TEST_F(ApplicationsTest, TheListHoldsAtMost25Names)
{
    for (int i = 4; i < 26; ++i)
        applications.Set({"App" + std::to_string(i)});
    char** names = nullptr;
    RTS_UI32 count = 0;
    ASSERT_EQ(device.GetApplicationList(&names, &count), PLCCOM_NO_MEMORY);
    EXPECT_EQ(count, 25U);
    EXPECT_EQ(device.GetApplicationList(nullptr, &count), PLCCOM_OK);
    EXPECT_EQ(count, 26U);
    EXPECT_STREQ(names[24], "App24");

    plc.Inject(Service::AppList, PlcFault::CutTag);
    EXPECT_EQ(device.GetApplicationList(&names, &count), PLCCOM_FAILED);
    EXPECT_EQ(count, 0U);
    plc.Inject(Service::AppList, [](const Request&, Reply& reply) { reply.Open(0x81).Add(1).U16(0x303); });
    EXPECT_EQ(device.GetApplicationList(&names, &count), PLCCOM_ECHO_FAILED);
}

TEST_F(ApplicationsTest, TheNameOfARetainFileNeedsTwoBytesToSpare)
{
    char name[10] = "";
    EXPECT_EQ(Call(&CPLCComBase::RetainSave, name, 9, "Oven"), Results(PLCCOM_OK, PLCCOM_BUFFER_TOO_SMALL));
    EXPECT_STREQ(name, "");
    EXPECT_EQ(Call(&CPLCComBase::RetainSave, name, 10, "Oven"), kDone);
    EXPECT_STREQ(name, "Oven.ret");
    EXPECT_EQ(Call(&CPLCComBase::RetainSave, name, 10, nullptr), kInvalid);
}

TEST_F(ApplicationsTest, AnErrorInTheInformationLeavesNoRecord)
{
    const auto inject = [&](Service service, uint32_t tag, bool withError) {
        plc.Inject(service, [=](const Request&, Reply& reply) {
            reply.Open(tag).Add(1).Text("first").Add(1).Raw(plc::Bytes(4, 'x'));
            reply.Add(plc::kErrorTag).U16(withError).Add(2).Text("after");
        });
    };
    PlcProjectInfo* project = nullptr;
    PlcAppInfo* application = nullptr;
    for (const bool withError : {false, true})
    {
        inject(Service::ProjectInfo, 0x88, withError);
        inject(Service::AppInfo, 0x87, withError);
        ASSERT_EQ(device.GetAppInfo("Oven", &project, &application), PLCCOM_OK);
        ASSERT_EQ(project == nullptr, withError);
        ASSERT_EQ(application == nullptr, withError);
        EXPECT_STREQ(withError ? "xxxx" : project->pszTexts[0], "xxxx");
    }

    plc.Inject(Service::AppInfo, PlcFault::CutTag);
    EXPECT_EQ(device.GetAppInfo("Oven", nullptr, &application), PLCCOM_FAILED);
    EXPECT_EQ(application, nullptr);
}
} // namespace
} // namespace quorvin::test
