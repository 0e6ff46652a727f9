// Gateway <tcp port | shm> <major> <minor> [fault ...]: a fake gateway that runs until it is killed. The numbers of
// FakeGateway::Fault apply to the send requests in turn. It creates "gateway/ready", and "gateway/fired" after the
// last.
#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/ShmGateway.h"

using namespace quorvin::test;

namespace
{
[[noreturn]] void Run(FakeGateway&& gateway, std::span<char*> faults)
{
    for (const char* fault : faults)
        gateway.Inject(FakeGateway::Service::Send, static_cast<FakeGateway::Fault>(std::stoi(fault)));
    WriteFile("ready", "");
    if (WaitUntil([&] { return gateway.Fired() == std::ssize(faults); }, PeerSocket::kForever))
        WriteFile("fired", "");
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
} // namespace

int main(int argc, char** argv)
{
    std::filesystem::create_directory("gateway");
    std::filesystem::current_path("gateway");
    const FakeGateway::Options options{.major = static_cast<uint16_t>(std::stoi(argv[2])),
                                       .minor = static_cast<uint16_t>(std::stoi(argv[3]))};
    const std::span faults(argv + 4, argv + argc);
    if (std::string_view(argv[1]) != "shm")
        Run(TcpGateway(options, static_cast<uint16_t>(std::stoi(argv[1]))), faults);
    const Runtime runtime;
    Run(ShmGateway(options), faults);
}
