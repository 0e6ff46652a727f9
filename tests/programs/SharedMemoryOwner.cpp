// SharedMemoryOwner <name> [size]: creates named memory, by default 8192 bytes, and writes the file "ready". Then,
// until it is killed, it keeps the second byte one above the first.
#include "Components/SysShm/SysShm.h"
#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"

int main(int argc, char** argv)
{
    const quorvin::test::Runtime runtime;
    RTS_UI32 size = argc > 2 ? std::stoul(argv[2]) : 8192;
    SysShmHandle memory = SysSharedMemoryCreate(argv[1], kNamedMemory, &size, nullptr);
    quorvin::test::WriteFile("ready", "");
    for (RTS_UI8 value = 0; SysSharedMemoryReadByte(memory, 0, &value, 1, nullptr) == 1;)
    {
        ++value;
        SysSharedMemoryWriteByte(memory, 1, &value, 1, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 1;
}
