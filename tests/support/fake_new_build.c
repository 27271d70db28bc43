/* Stands for a new build in the self-update tests: writes $HOME/new-build-ran holding its
   argv[0], LF and the value of PATCH_COMPLETED (empty when unset), and exits 0. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    (void)argc;
    const char* home = getenv("HOME");
    const char* completed = getenv("PATCH_COMPLETED");
    if (!home) return 1;
    char path[4096];
    snprintf(path, sizeof path, "%s/new-build-ran", home);
    char part[4200];
    snprintf(part, sizeof part, "%s.part", path);
    FILE* out = fopen(part, "w");
    if (!out) return 1;
    fprintf(out, "%s\n%s", argv[0], completed ? completed : "");
    if (fclose(out) != 0) return 1;
    /* Renamed into place, so a reader never sees half of it. */
    return rename(part, path) == 0 ? 0 : 1;
}
