// Note <text> [exit code]: writes the text to the file "note". Without an exit code it then waits to be killed.
#include "tests/harness/Files.h"

#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    quorvin::test::WriteFile("note", argv[1]);
    while (argc < 3)
        std::this_thread::sleep_for(std::chrono::hours(1));
    return std::atoi(argv[2]);
}
