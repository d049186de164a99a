#ifndef VORGEN_RUNSCRIPT_H
#define VORGEN_RUNSCRIPT_H

#include "SDK/tools/vorgen/BaseObject.h"
#include "SDK/tools/vorgen/IGeneratable.h"

#include <vector>

namespace vorgen {

// The Windows and Unix launchers of a Java program, with its jar files as class path.
class RunScript : public BaseObject, public IGeneratable {
public:
    explicit RunScript(const ACE_CString& className) : BaseObject(className) {}

    // Only names ending in ".jar" (any letter case) are taken; others change nothing.
    void addDependency(const ACE_CString& name);
    void setRunOptions(const ACE_CString& options);
    void setRedirection(bool redirection) { redirection_ = redirection; }
    int getFileCount() const { return 2; }
    const std::vector<ACE_CString>& getDependencies() const { return dependencies_; }

    // "Run" + class name + ".bat" (index 0) or ".sh" (index 1), whatever the language.
    ACE_CString getFileName(int language, int index) override;
    void generate(int language, int index, VorFormattedStringBuilder& builder) override;
    void generateJava(int language, int index, VorFormattedStringBuilder& builder) override;

private:
    std::vector<ACE_CString> dependencies_;
    ACE_CString runOptions_;
    bool redirection_ = false;
};

}  // namespace vorgen

#endif
