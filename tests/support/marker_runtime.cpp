// Stands in for an AppImage's runtime in the tests: an ELF program that, when
// it is run, appends one line to the file named by LW_MARKER. A test that
// must prove nothing ran checks that the file never appears; one that must
// prove a launcher started the AppImage waits for it. Its arguments follow
// on the line, so a test also sees which files a launcher passed.
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const char *marker = std::getenv("LW_MARKER");
    if (marker == nullptr)
        return 0;
    std::FILE *file = std::fopen(marker, "a");
    if (file == nullptr)
        return 1;
    std::fprintf(file, "runtime %s", argc > 0 ? argv[0] : "");
    for (int k = 1; k < argc; ++k)
        std::fprintf(file, " %s", argv[k]);
    std::fputc('\n', file);
    return std::fclose(file) == 0 ? 0 : 1;
}
