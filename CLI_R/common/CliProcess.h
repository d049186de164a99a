#ifndef CLI_R_COMMON_CLIPROCESS_H
#define CLI_R_COMMON_CLIPROCESS_H

// Every exit inside a tool's run goes through here: the output is flushed
// and the logging configuration's watch thread is stopped first, so that no
// thread outlives the exit.
namespace cli {

void stopLogging();
[[noreturn]] void endProcess(int status);

}  // namespace cli

#endif
