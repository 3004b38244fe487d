#include "ExtractorCommand.h"

#include <csignal>

int main(int argc, char** argv) {
    // A reader that goes away early (`kestrun-gps … | head`) makes writes fail with EPIPE instead of
    // killing the process without a word: the run ends with its write-error status and says why.
    std::signal(SIGPIPE, SIG_IGN);
    // No setlocale: file names are passed on as the bytes they are, numbers never go through the locale, and
    // the messages are English whatever the user's language.
    return ExtractorCommand::run(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
