#include "solo/wingui/service/UserMessage.h"

#include "platform/svcctl/svcctl.h"

#include <cstdio>
#include <cstdlib>

namespace keloservice {

void showMessage(const std::string& caption, const std::string& text)
{
    showLine(stderr, caption, text);
}

void showNotice(const std::string& caption, const std::string& text)
{
    showLine(stdout, caption, text);
}

void showLine(FILE* stream, const std::string& caption, const std::string& text)
{
    std::string line = caption + ": " + text;
    std::fprintf(stream, "%s\n", line.c_str());
    std::fflush(stream);
    const char* uiLog = std::getenv("PLAT_UI_LOG");
    if (uiLog != nullptr && *uiLog != '\0') {
        if (FILE* file = std::fopen(uiLog, "a")) {
            std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    }
}

std::string systemText(uint32_t error)
{
    if (error == 0)
        error = 5;
    std::string text = SvcErrorText(error);
    return text.empty() ? "System error: " + std::to_string(error) : text;
}

}  // namespace keloservice
