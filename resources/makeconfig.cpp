// Writes the installation-wide settings file of a new practice: the
// program's built-in defaults in the 700-byte layout. Run by the build so
// that no binary file is kept in the sources.

#include "app/configfile.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <velkora.cfg>\n", argv[0]);
        return 2;
    }
    if (!writeConfigFile(argv[1], defaultConfig())) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
