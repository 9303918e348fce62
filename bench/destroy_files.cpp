// Destroys the files named on the command line as the desktop's Destroy
// command does (three overwrite passes, each flushed to disk, the notice,
// deletion), so that secure deletion can be timed beside other tools.

#include <cstdio>

#include "files/file_error.h"
#include "processing/secure_delete.h"
#include "session/session.h"

int main(int argc, char** argv) {
    tw::Session session;
    for (int k = 1; k < argc; ++k) {
        try {
            tw::SecureDelete(session, argv[k]);
        } catch (const tw::FileError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 3;
        }
    }
    return 0;
}
