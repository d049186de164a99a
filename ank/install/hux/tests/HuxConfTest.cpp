// hux.conf's reader.
#include "ank/install/hux/huxconf.h"

#include "testing/TempDir.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using testing_util::TempDir;
using testing_util::writeFile;

namespace {

struct Table {
    config_param entries[4] = {{"CHECK_INTERVAL", nullptr}, {"MEM_HIGH_MARK", nullptr}, {"JAVA_OPTS", nullptr},
                               {nullptr, nullptr}};
    ~Table() {
        for (config_param& entry : entries) std::free(entry.paramValue);
    }
    std::string value(int i) const { return entries[i].paramValue ? entries[i].paramValue : "<none>"; }
};

TEST(ReadHuxConf, GoodLinesStayBadLinesAreSkippedLastWins) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
        int result;
        int firstBadLine;
        std::string interval, mark, opts;
    } cases[] = {
        {"all good", "# comment\n\nCHECK_INTERVAL=5\nMEM_HIGH_MARK=\nJAVA_OPTS=\"-Xmx1g -Dx=y\"\nOTHER=1\n", 0, 0, "5",
         "", "-Xmx1g -Dx=y"},
        {"the last good line wins", "CHECK_INTERVAL=5\nCHECK_INTERVAL=7\n", 0, 0, "7", "<none>", "<none>"},
        {"bad lines skipped, the first one's number kept",
         "CHECK_INTERVAL=5\nMEM_HIGH_MARK= 150\nnot a setting\nCHECK_INTERVAL=9 trailing\nCHECK_INTERVAL=6\n", -1, 2,
         "6", "<none>", "<none>"},
        {"no file", nullptr, -1, 0, "<none>", "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.text) writeFile(dir.file("hux.conf"), c.text);
        Table table;
        int badLine = 0;
        qserrno = 0;
        EXPECT_EQ(c.result, readHuxConf(table.entries, dir.file("hux.conf").c_str(), &badLine));
        EXPECT_EQ(c.firstBadLine, badLine);
        if (c.firstBadLine) {
            EXPECT_NE(0, qserrno);
        }
        EXPECT_EQ(c.interval, table.value(0));
        EXPECT_EQ(c.mark, table.value(1));
        EXPECT_EQ(c.opts, table.value(2));
    }
}

}  // namespace
