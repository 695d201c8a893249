// Entry of the smooth_freehand demonstration program.
#include "smooth_freehand.h"

int main(int argc, char** argv) { return tuk::tuk_main(argc, argv); }
