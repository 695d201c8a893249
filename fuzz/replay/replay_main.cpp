// Runs a fuzz target's entry point over files, for builds without
// libFuzzer: every argument is a file or a folder of files (not descended
// into), each handed to LLVMFuzzerTestOneInput once. The tests replay each
// target's seed corpus this way, so a fault the fuzzer once found stays
// found in the ordinary and the sanitizer builds.
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{
    bool is_folder(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    bool replay(const std::string& path)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if(!file)
        {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return false;
        }
        std::vector<std::uint8_t> data;
        std::uint8_t buffer[4096];
        for(std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
        {
            data.insert(data.end(), buffer, buffer + got);
        }
        std::fclose(file);
        // A copy of exactly the input's size, so that a read past its end is caught.
        std::vector<std::uint8_t> exact(data.begin(), data.end());
        LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
        return true;
    }
}

int main(int argc, char** argv)
{
    if(LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    unsigned count = 0;
    bool ok        = true;
    for(int i = 1; i < argc; ++i)
    {
        std::string path = argv[i];
        if(!is_folder(path))
        {
            ok = replay(path) && ok;
            ++count;
            continue;
        }
        DIR* folder = opendir(path.c_str());
        if(!folder) return 1;
        while(dirent* entry = readdir(folder))
        {
            std::string name = entry->d_name;
            if(name == "." || name == "..") continue;
            ok = replay(path + "/" + name) && ok;
            ++count;
        }
        closedir(folder);
    }
    std::printf("replayed %u inputs\n", count);
    return ok && count > 0 ? 0 : 1;
}
