// Fuzz target of the image slots: arbitrary bytes as the file load_img
// reads, through the shell's whole road (the header sizing, the decoder, the
// 32-bit bitmap, the conversion into the slot's format), then the slot
// copied onto another slot and into the window. Runs under SDL's offscreen
// driver; the input goes to a file beside the program, since load_img names
// its files relative to the program's folder.
//
// Input layout: byte 0 chooses the shell's pixel format and orientation (a
// new shell is made when they change), the rest is the file.
#include "tuk_platform_support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
    const tuk::pix_format_e formats[] = {tuk::pf_rgb555, tuk::pf_rgb565, tuk::pf_rgb24,  tuk::pf_bgr24,
                                         tuk::pf_rgba32, tuk::pf_argb32, tuk::pf_abgr32, tuk::pf_bgra32};

    // Destroyed by an exit handler registered once the first shell has made
    // the kits' statics, so that it runs before they go (its idle ticker
    // posts to them until then).
    tuk::platform_support* shell = nullptr;
    void delete_shell()
    {
        delete shell;
        shell = nullptr;
    }
    unsigned shell_choice = ~0u;
    std::string input_name;
    std::string input_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    input_name = "fuzz_image_slots_input_" + std::to_string(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if(size < 1) return 0;
    unsigned choice = data[0] % 16u;
    if(!shell || choice != shell_choice)
    {
        delete shell; // one application at a time
        shell                          = new tuk::platform_support(formats[choice % 8], choice >= 8);
        shell_choice                   = choice;
        static const bool exit_handler = std::atexit(delete_shell) == 0;
        (void)exit_handler;
        if(!shell->init(16, 12, 0)) std::abort(); // the offscreen driver always works
        input_path = shell->full_file_name(input_name.c_str());
    }
    std::FILE* file = std::fopen(input_path.c_str(), "wb");
    if(!file) std::abort();
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    if(shell->load_img(0, input_name.c_str()))
    {
        shell->copy_img_to_img(1, 0);
        shell->copy_img_to_window(1);
    }
    std::remove(input_path.c_str());
    return 0;
}
