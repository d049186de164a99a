// Archive extraction with the system's tools: each archive kind unpacks
// into the target folder and leaves neither its copy nor an intermediate
// file behind; what does not unpack is a failure.
#include "servers/repositoryService/keloDeployLib/DeployMessages.h"
#include "servers/repositoryService/keloDeployLib/tests/InstallFixture.h"
#include "servers/repositoryService/keloDeployLib/Uncompress.h"

#include <dirent.h>

#include <set>

namespace {

using deployment::GENERAL_FAILURE;
using deployment::Uncompress;
using namespace install_test;

std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.insert(entry->d_name);
        ::closedir(listing);
    }
    return names;
}

TEST(UncompressStepTest, TheFirstMatchingSuffixDecides) {
    const struct {
        const char* name;
        int32_t result;
        const char* command;
        const char* next;
    } cases[] = {
        {"calc.TAR.GZ", 0, "gunzip", "calc.tar"},  {"Calc.tar.gz", 0, "gunzip", "Calc.tar"},
        {"a.tar.zip", 0, "unzip -o -q", "a.tar"},  {"a.tgz", 0, "gunzip", "a.tar"},
        {"a.taz", 0, "gunzip", "a.tar"},           {"a.tar.Z", 0, "uncompress", "a.tar"},
        {"a.tar", 0, "tar -xf", ""},               {"a.jar", 0, "unzip -o -q", ""},
        {"a.gz", 0, "gunzip", ""},                 {"a.ZIP", 0, "unzip -o -q", ""},
        {"a.tar.zx", GENERAL_FAILURE, "", ""},     {"a.rar", GENERAL_FAILURE, "", ""},
        {"tar", GENERAL_FAILURE, "", ""},
    };
    Uncompress uncompress;
    for (const auto& c : cases) {
        ACE_CString command = "old", next = "old";
        EXPECT_EQ(c.result, uncompress.getArchiveStep(c.name, command, next)) << c.name;
        EXPECT_STREQ(c.command, command.c_str()) << c.name;
        EXPECT_STREQ(c.next, next.c_str()) << c.name;
    }
}

class UncompressTest : public InstallFixture {};

TEST_F(UncompressTest, EachArchiveKindUnpacksAndLeavesOnlyItsContent) {
    const std::string content = source("content", {{"a.txt", "alpha"}, {"sub/b.txt", "beta"}});
    sh(content, "tar czf '" + archives.file("calc.TAR.GZ") + "' .");
    sh(content, "tar czf '" + archives.file("calc.tgz") + "' .");
    sh(content, "tar cf '" + archives.file("calc.tar") + "' . && cd '" + archives.path() +
                    "' && zip -q calc.tar.zip calc.tar && rm calc.tar");
    sh(content, "zip -q -r '" + archives.file("calc.jar") + "' .");
    sh(content, "zip -q -r '" + archives.file("calc.zip") + "' .");
    sh(content, "zip -q -r '" + archives.file("-dash.zip") + "' .");
    const std::string tool = source("tool", {{"tool", "#!/bin/sh\necho run\n"}});
    sh(tool, "chmod 0644 tool && gzip -c tool > '" + archives.file("tool.GZ") + "'");
    const std::set<std::string> unpacked = {"a.txt", "sub"};
    const struct {
        const char* archive;
        std::set<std::string> left;
    } cases[] = {
        {"calc.TAR.GZ", unpacked}, {"calc.tgz", unpacked},  {"calc.tar.zip", unpacked},
        {"calc.jar", unpacked},    {"calc.zip", unpacked},  {"-dash.zip", unpacked},
        {"tool.GZ", {"tool"}},
    };
    for (const auto& c : cases) {
        testing_util::TempDir target;
        Uncompress uncompress;
        EXPECT_EQ(0, uncompress.extract(archives.file(c.archive).c_str(), target.path().c_str())) << c.archive;
        EXPECT_EQ(c.left, entries(target.path())) << c.archive;
        if (c.left == unpacked) {
            EXPECT_EQ("beta", readFile(target.file("sub/b.txt"))) << c.archive;
        }
    }
    testing_util::TempDir target;
    Uncompress uncompress;
    ASSERT_EQ(0, uncompress.extract(archives.file("tool.GZ").c_str(), target.path().c_str()));
    struct stat info;
    ASSERT_EQ(0, ::stat(target.file("tool").c_str(), &info));
    EXPECT_EQ(0775u, info.st_mode & 0777) << "an unpacked executable runs";
}

TEST_F(UncompressTest, WhatDoesNotUnpackFails) {
    const std::string content = source("content", {{"a.txt", std::string(200000, 'a')}});
    const std::string empty = source("empty", {});
    sh(content, "tar czf '" + archives.file("calc.tar.zx") + "' .");
    sh(empty, "tar czf '" + archives.file("empty.tar.gz") + "' -T /dev/null");
    const std::string random = source("random", {});
    sh(random, "head -c 200000 /dev/urandom > r.bin && tar czf ../full.tar.gz r.bin && head -c 50000 ../full.tar.gz > '" +
                   archives.file("cut.tar.gz") + "'");
    writeFile(archives.file("bad\"name.zip"), "PK");
    const char* cases[] = {"calc.tar.zx", "empty.tar.gz", "cut.tar.gz", "bad\"name.zip", "missing.tar"};
    for (const char* archive : cases) {
        testing_util::TempDir target;
        writeFile(target.file(".lock"), "");
        Uncompress uncompress;
        const int32_t result = uncompress.extract(archives.file(archive).c_str(), target.path().c_str());
        EXPECT_LT(result, 0) << archive;
        if (std::string(archive) != "missing.tar") {
            EXPECT_EQ(hex(GENERAL_FAILURE), hex(result)) << archive;
        }
        // A cut archive may leave what gunzip got out of it; never the copies.
        for (const std::string& left : entries(target.path()))
            EXPECT_TRUE(left == ".lock" || left == "r.bin") << left;
        EXPECT_EQ(0u, entries(target.path()).count(archive)) << archive;
    }
}

}  // namespace
