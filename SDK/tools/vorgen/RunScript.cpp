#include "SDK/tools/vorgen/RunScript.h"

#include "base/KeloI18n.h"
#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/TemplateIds.h"

#include <strings.h>

#include <cstdio>

namespace vorgen {

void RunScript::addDependency(const ACE_CString& name) {
    if (name.length() < 4 || strcasecmp(name.c_str() + name.length() - 4, ".jar") != 0) return;
    dependencies_.push_back(name);
    ACE_CString windows = getPlaceholder("@@VORGEN_SCRIPT_DEP_LIST_WINDOWS@@");
    if (windows.length() > 0) windows += ";";
    setPlaceholder("@@VORGEN_SCRIPT_DEP_LIST_WINDOWS@@", windows + "%KELO_DEPLOY_DIR%\\" + name);
    ACE_CString unix = getPlaceholder("@@VORGEN_SCRIPT_DEP_LIST_UNIX@@");
    if (unix.length() > 0) unix += ":";
    setPlaceholder("@@VORGEN_SCRIPT_DEP_LIST_UNIX@@", unix + "$KELO_DEPLOY_DIR/" + name);
}

void RunScript::setRunOptions(const ACE_CString& options) {
    runOptions_ = options;
    setPlaceholder("@@VORGEN_SCRIPT_RUN_OPTIONS@@", options);
}

ACE_CString RunScript::getFileName(int, int index) {
    return ACE_CString("Run") + getClassName() + (index == 0 ? ".bat" : ".sh");
}

void RunScript::generate(int language, int index, VorFormattedStringBuilder& builder) {
    if (language != LANGUAGE_JAVA) {
        std::fputs("  .WARNING: Run script only available for Java Target at this time.\n", stdout);
        return;
    }
    generateJava(language, index, builder);
}

void RunScript::generateJava(int, int index, VorFormattedStringBuilder& builder) {
    stampTime();
    // java needs the class with its package.
    const ACE_CString& package = getNamespace();
    setPlaceholder("@@VORGEN_SCRIPT_MAIN_CLASS@@",
                   package.length() > 0 ? package + "." + getClassName() : getClassName());
    int id = index == 0 ? (redirection_ ? TEMPLATE_RUN_REDIRECTED_BAT : TEMPLATE_RUN_BAT)
                        : (redirection_ ? TEMPLATE_RUN_REDIRECTED_SH : TEMPLATE_RUN_SH);
    ACE_CString text;
    vor::getTemplateText(id, text);
    fillTemplate(text, builder);
}

}  // namespace vorgen
