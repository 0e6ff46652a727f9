// ShmNode <local address>: a fake node on shared memory that runs until it is killed. It creates "node/ready".
#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/FakeNode.h"
#include "tests/peers/ShmLink.h"

using namespace quorvin::test;

int main(int, char** argv)
{
    std::filesystem::create_directory("node");
    std::filesystem::current_path("node");
    const auto address = static_cast<uint8_t>(std::stoi(argv[1]));
    const Runtime runtime;
    ShmLink link(address);
    const FakeNode node(link, {.address = {address}});
    WriteFile("ready", "");
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
