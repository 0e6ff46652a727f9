/*
 * Moves files between the host and a scripted PLC through the device's file methods, and checks
 * the pair of return value and plResult as well as what is left on either side. The fixture puts
 * one file on the PLC and two on the host; Upload, Download and List then run one operation each
 * through Call. A test scripts a fault or a hand-built reply first and calls the operation next,
 * since an injected reply is used up by the matching request. Request counts show how far an
 * operation got before it stopped.
 */
#include "tests/peers/FakeFiles.h"
#include "tests/services/online/Fixture.h"

namespace quorvin::test
{
namespace
{
class FilesTest : public LoopbackFixture
{
protected:
    FilesTest()
    {
        // 2500 bytes are more than two of the PLC's 1002-byte buffers, so a transfer takes at
        // least three blocks and a fault can strike in the middle.
        files.Put("plc.bin", kContent);
        WriteFile("host.bin", kContent);
        WriteFile("kept.bin", "kept");
    }

    Results Upload(const char* hostFile = "up.bin") { return Call(&CPLCComBase::UploadFile, "plc.bin", hostFile); }
    Results Download() { return Call(&CPLCComBase::DownloadFile, "host.bin", "down.bin"); }

    // A listing is handed over exactly when both results are OK. The caller owns it; after a
    // failure the pointer is still null, which delete accepts.
    Results List()
    {
        CDirInfo* listing = nullptr;
        const Results results = Call(&CPLCComBase::ReadDirectory, &listing, nullptr);
        EXPECT_EQ(listing != nullptr, results == kDone);
        delete listing;
        return results;
    }

    const std::string kContent = std::string(2500, 'x');
    FakeFiles files{plc};
};

TEST_F(FilesTest, ABrokenExchangeAtAnyStepFailsATransfer)
{
    for (const PlcFault fault : kBrokenExchanges)
    {
        SCOPED_TRACE(static_cast<int>(fault));
        plc.Restart();
        // Skipping one request lets the first block through and breaks the second, when the
        // transfer is already open on the PLC.
        plc.Inject(Service::UploadBlock, fault, 1);
        EXPECT_EQ(Upload(), kRefused) << "the abort went through";
        plc.Inject(Service::DownloadBlock, fault, 1);
        EXPECT_EQ(Download(), kRefused);
        EXPECT_EQ(files.OpenTransfers(), 0U);

        // A start that breaks must leave the host file alone, so kept.bin is the target here and
        // is compared after the loop.
        plc.Inject(Service::StartUpload, fault);
        EXPECT_EQ(Upload("kept.bin"), kBroken);
        plc.Inject(Service::StartDownload, fault);
        EXPECT_EQ(Download(), kRefused);
        plc.Inject(Service::EndTransfer, fault);
        EXPECT_EQ(Upload(), kBroken);
        plc.Inject(Service::EndTransfer, fault);
        EXPECT_EQ(Download(), kRefused);
    }
    // Each round injects six faults and every one has to fire: with seven kinds of fault that
    // makes 42.
    EXPECT_EQ(plc.Fired(), 6 * std::ssize(kBrokenExchanges));
    EXPECT_EQ(ReadFile("kept.bin"), "kept");
}

TEST_F(FilesTest, ABlockThatIsNoGoodAbortsAnUpload)
{
    const plc::Bytes eight(8);
    // With a file of eight bytes a block can contradict the file or itself: the third reply puts 8
    // under tag 6 but four bytes under tag 7, the fourth carries 12 bytes.
    files.Put("plc.bin", "12345678");
    const FakePlc::Handler kBlocks[] = {
        [&](const Request&, Reply& reply) { reply.Add(6).U32(0).Add(5).Add(8).U16(0); },
        [&](const Request&, Reply& reply) { reply.Add(8).U16(0); },
        [&](const Request&, Reply& reply) { reply.Add(6).U32(8).Add(7).U32(0); },
        [&](const Request&, Reply& reply) { reply.Add(6).U32(12).Add(7).Raw(eight).U32(0); },
        [&](const Request&, Reply& reply) { reply.Add(6).U32(4).Add(7).U32(0); },
        [&](const Request&, Reply& reply) { reply.Add(6).U32(8).Add(5).Raw(eight); },
        [&](const Request&, Reply& reply) { reply.Add(8).U16(1).Add(6).U32(8).Add(7).Raw(eight); },
    };
    for (const FakePlc::Handler& block : kBlocks)
    {
        plc.Inject(Service::UploadBlock, block);
        EXPECT_EQ(Upload(), kRefused) << plc.Fired();
    }
    // One block request and one abort per upload: a bad block ends the transfer at once and is not
    // asked for again.
    EXPECT_EQ(plc.Count(Service::UploadBlock), std::ssize(kBlocks));
    EXPECT_EQ(plc.Count(Service::AbortTransfer), std::ssize(kBlocks));
}

TEST_F(FilesTest, WithoutAHandleOnlyAnEmptyFileCountsAsMoved)
{
    // The handler copies size, because it runs after this lambda has returned.
    const auto startWithoutHandle = [&](Service service, uint32_t size) {
        plc.Inject(service,
                   [=](const Request&, Reply& reply) { reply.Open(0x84).Add(2).U32(0).U32(size).Add(8).U16(0); });
    };
    startWithoutHandle(Service::StartUpload, 10);
    EXPECT_EQ(Upload("kept.bin"), kRefused);
    EXPECT_EQ(ReadFile("kept.bin"), "kept");
    startWithoutHandle(Service::StartDownload, 0);
    EXPECT_EQ(Download(), kRefused);

    // A size of 0 needs no handle, as there is nothing to fetch: the upload succeeds and empties
    // kept.bin. The same answer to a download was refused above.
    startWithoutHandle(Service::StartUpload, 0);
    EXPECT_EQ(Upload("kept.bin"), kDone);
    EXPECT_EQ(ReadFile("kept.bin"), "");
}

TEST_F(FilesTest, AFileOfUntoldSizeIsNotTakenForEmpty)
{
    // This reply opens a transfer but gives no size. Taking the missing size for 0 would empty
    // kept.bin, so the client aborts the transfer instead.
    plc.Inject(Service::StartUpload,
               [](const Request&, Reply& reply) { reply.Open(0x84).Add(3).U32(1).Add(8).U16(0); });
    EXPECT_EQ(Upload("kept.bin"), kRefused);
    EXPECT_EQ(plc.Count(Service::AbortTransfer), 1);
    EXPECT_EQ(ReadFile("kept.bin"), "kept");
}

TEST_F(FilesTest, TroubleOnTheHostIsAnOutcome)
{
    std::filesystem::create_directory("folder");
    // A directory cannot be opened as a file for writing. That shows after the PLC has started the
    // transfer, hence the abort.
    EXPECT_EQ(Upload("folder"), kRefused);
    EXPECT_EQ(plc.Count(Service::AbortTransfer), 1);
    EXPECT_EQ(Call(&CPLCComBase::DownloadFile, "missing.bin", "down.bin"), kRefused);
    // The host file is opened before the PLC is asked, so a missing one causes no request.
    EXPECT_EQ(plc.Count(Service::StartDownload), 0);

    FakePlc tiny({.bufferSize = 40});
    const FakeFiles tinyFiles(tiny);
    tiny.Inject(Service::StartDownload,
                [](const Request&, Reply& reply) { reply.Open(0x84).Add(3).U32(1).Add(8).U16(0); });
    PlcComResult outcome = PLCCOM_OK;
    LoopbackDevice(tiny).DownloadFile("host.bin", "a", &outcome);
    EXPECT_EQ(outcome, PLCCOM_FAILED);
    EXPECT_EQ(tiny.Count(Service::AbortTransfer), 1) << "no room for a block";
}

TEST_F(FilesTest, OnlyADownloadHasASecondWordForSuccess)
{
    // The answer serves one request, so it is scripted anew for the upload, where the same result
    // counts as a failure.
    Answer(Service::EndTransfer, 7, 0x801);
    EXPECT_EQ(Download(), kDone);
    Answer(Service::EndTransfer, 7, 0x801);
    EXPECT_EQ(Upload(), kRefused);
}

TEST_F(FilesTest, Names)
{
    // A null target name means that the file keeps its name on the other side, in both directions.
    EXPECT_EQ(Upload(nullptr), kDone);
    EXPECT_EQ(ReadFile("plc.bin"), kContent);
    EXPECT_EQ(Call(&CPLCComBase::DownloadFile, "kept.bin", nullptr), kDone);
    EXPECT_EQ(files.Get("kept.bin"), "kept");

    EXPECT_EQ(Call(&CPLCComBase::UploadFile, nullptr, "a"), kInvalid);
    EXPECT_EQ(Call(&CPLCComBase::FileRename, "plc.bin", nullptr), kInvalid);
    // The name does not fit into a request for a 1002-byte buffer, so the call fails without
    // sending anything.
    EXPECT_EQ(Call(&CPLCComBase::FileDelete, std::string(1000, 'n').c_str()), kBroken);
    EXPECT_EQ(plc.Count(Service::RemoveFile) + plc.Count(Service::RenameFile), 0);
    EXPECT_THAT(device.log, AllOf(HasSubstr("CPLCComBase3: <-UploadFile() successful\n"),
                                  HasSubstr("CPLCComBase3: <-FileRename() failed, return value: 0, lResult=-517\n")));
}

TEST_F(FilesTest, AListingIsWholeOrNone)
{
    // Together with plc.bin this is one file more than two pages, so a fault after one skipped
    // request hits a listing that is already partly read.
    for (size_t i = 0; i < 2 * FakeFiles::kPageSize; ++i)
        files.Put("file" + std::to_string(i), "");
    EXPECT_EQ(List(), kDone);
    for (const PlcFault fault : kBrokenExchanges)
    {
        plc.Inject(Service::ReadDirectory, fault, 1);
        EXPECT_EQ(List(), kBroken);
    }
    plc.Inject(Service::ReadDirectory, PlcFault::Unsupported, 1);
    EXPECT_EQ(List(), kRefused);

    const auto page = [](uint16_t result, uint32_t continuation) {
        return [=](const Request&, Reply& reply) {
            reply.Open(0x8D).Open(0x90).Add(8).U16(result).Add(0x1F).U32(continuation);
        };
    };
    plc.Inject(Service::ReadDirectory, page(1, 0));
    EXPECT_EQ(List(), kRefused);
    plc.Inject(Service::ReadDirectory, page(plc::kMoreToCome, 0));
    EXPECT_EQ(List(), kDone);
    // The PLC promises more but names the same continuation again. The client has to give up here,
    // or it would ask forever.
    plc.Handle(Service::ReadDirectory, page(plc::kMoreToCome, 5));
    EXPECT_EQ(List(), kBroken) << "no progress";
}
} // namespace
} // namespace quorvin::test
