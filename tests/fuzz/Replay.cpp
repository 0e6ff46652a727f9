// Stands in for libFuzzer: feeds a fuzz target the empty input and every file of the corpus folder, if there is one.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" [[gnu::weak]] int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path corpus = argc > 1 ? fs::absolute(argv[1]) : fs::path();
    fs::current_path(fs::temp_directory_path());
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    const uint8_t nothing = 0;
    LLVMFuzzerTestOneInput(&nothing, 0);
    if (!fs::exists(corpus))
        return 0;
    for (const auto& file : fs::directory_iterator(corpus))
    {
        std::cerr << file.path() << '\n';
        std::vector<uint8_t> input(file.file_size());
        std::ifstream(file.path(), std::ios::binary).read(reinterpret_cast<char*>(input.data()), std::ssize(input));
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}
