/*
 * Registers and unregisters the server in a registry that lives in a temporary folder, then reads
 * the keys back and compares them with the tables of the type library. The fixture points
 * KELO_SYSCONF and HOME at that folder before a test body runs, so each test starts with an empty
 * registry. Some tests call the module's entry points in this process; the last one runs the
 * comreg program as a child that gets the same folder through its environment. The helpers text(),
 * entries() and setText() work under HKEY_CLASSES_ROOT.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>

#include "testing/ChildProcess.h"
#include "SDK/COM/tests/ModuleSupport.h"
#include "testing/ScopedEnv.h"
#include "SDK/COM/tests/ServerTestSupport.h"
#include "testing/TempDir.h"
#include "SDK/COM/TypeLibrary.h"
#include "platform/winreg/winreg.h"

namespace kelocom {
namespace {

using kelocom_test::Held;
using kelocom_test::ServerModule;
using testing_util::ChildProcess;
using testing_util::ScopedEnv;
using testing_util::TempDir;

// The absolute path with links resolved, which is the form the registered paths are compared with.
// If realpath fails, the path comes back as it was given.
std::string modulePath() {
    char full[PATH_MAX];
    return realpath(KELOCOM_MODULE, full) ? full : KELOCOM_MODULE;
}

// A text value under HKEY_CLASSES_ROOT, or "<missing>".
std::string text(const std::string& key, const char* name = nullptr) {
    HKEY handle = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), &handle) != ERROR_SUCCESS) return "<missing>";
    char buffer[1024];
    uint32_t size = sizeof buffer;
    uint32_t type = 0;
    int32_t rc = RegQueryValueEx(handle, name, &type, reinterpret_cast<uint8_t*>(buffer), &size);
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
    // The size counts the terminating null, which is dropped here: "1.0" is stored as 4 octets and
    // comes back as 3 characters.
    return std::string(buffer, size - 1);
}

// Lists the subkeys of a key, or its value names when keys is false; the default value has the
// empty name. A missing key gives "<missing>" as the only entry, so it differs from a key that
// exists and is empty.
std::set<std::string> entries(const std::string& key, bool keys) {
    std::set<std::string> found;
    HKEY handle = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), &handle) != ERROR_SUCCESS) return {"<missing>"};
    char name[256];
    for (uint32_t i = 0;; ++i) {
        // Set again on each turn, because the call takes the buffer's size in it and leaves the
        // name's length there.
        uint32_t size = sizeof name;
        int32_t rc = keys ? RegEnumKeyEx(handle, i, name, &size) : RegEnumValue(handle, i, name, &size, nullptr);
        if (rc != ERROR_SUCCESS) break;
        found.insert(std::string(name, size));
    }
    RegCloseKey(handle);
    return found;
}

// Creates the key if it is not there yet; a null name sets the default value. The size includes
// the terminating null, which text() takes off again. A failed ASSERT leaves only this helper, not
// the calling test.
void setText(const std::string& key, const char* name, const std::string& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), &handle, nullptr));
    RegSetValueEx(handle, name, REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                  static_cast<uint32_t>(value.size() + 1));
    RegCloseKey(handle);
}

class ComRegistrationTest : public ::testing::Test {
protected:
    // Must stay ahead of sysconf and home: members are initialised in the order of declaration,
    // and both take their path from it.
    TempDir dir;
    ScopedEnv sysconf{"KELO_SYSCONF", dir.path().c_str()};
    ScopedEnv home{"HOME", dir.path().c_str()};
    const std::string libid = GuidToString(typeLibrary().libid);

    static std::string classKey(const char* coclass) { return "CLSID\\" + GuidToString(findCoclass(coclass)->clsid); }

    // Compares whole sets of names and not just the presence of the expected ones, so a leftover
    // class, interface or top-level key fails as surely as a missing one. It therefore holds only
    // while nothing else is registered in the test's folder.
    void expectOneRegisteredSet() {
        std::set<std::string> top = {"CLSID", "Interface", "TypeLib"};
        std::set<std::string> clsids;
        for (const CoclassDesc& coclass : coclasses()) {
            top.insert(coclass.progId);
            top.insert(coclass.versionIndependentProgId);
            clsids.insert(GuidToString(coclass.clsid));
            SCOPED_TRACE(coclass.name);
            const std::string key = "CLSID\\" + GuidToString(coclass.clsid);
            EXPECT_EQ(std::string(coclass.name) + " Object", text(key));
            EXPECT_EQ(modulePath(), text(key + "\\InprocServer32"));
            EXPECT_EQ((std::set<std::string>{"InprocServer32", "ProgID", "Programmable", "TypeLib",
                                             "VersionIndependentProgID"}),
                      entries(key, true));
            // The empty name is the default value, whose text was checked above.
            EXPECT_EQ((std::set<std::string>{"", "AppID"}), entries(key, false));
        }
        std::set<std::string> iids;
        for (const InterfaceDesc& desc : interfaces()) {
            iids.insert(GuidToString(desc.iid));
            SCOPED_TRACE(desc.name);
            const std::string key = "Interface\\" + GuidToString(desc.iid);
            EXPECT_EQ(desc.name, text(key));
            EXPECT_EQ((std::set<std::string>{"ProxyStubClsid", "ProxyStubClsid32", "TypeLib"}), entries(key, true));
            EXPECT_EQ(libid, text(key + "\\TypeLib"));
            EXPECT_EQ("1.0", text(key + "\\TypeLib", "Version"));
        }
        // The empty path stands for HKEY_CLASSES_ROOT itself. Its keys are the three fixed ones
        // plus two program ids for each class.
        EXPECT_EQ(top, entries("", true));
        EXPECT_EQ(clsids, entries("CLSID", true));
        EXPECT_EQ(iids, entries("Interface", true));
    }
};

TEST_F(ComRegistrationTest, RegistersClassesAndTypeLibrary) {
    ASSERT_EQ(S_OK, ServerModule::get().registerServer());
    const std::string clsid = GuidToString(findCoclass("CKeloAPI")->clsid);
    const std::string key = classKey("CKeloAPI");
    const std::string iid = GuidToString(findInterface("IKeloAPI")->iid);
    struct Case {
        std::string key;
        const char* name;
        std::string expected;
    };
    // A null name reads the default value. An expected empty text still needs the value to exist,
    // since a missing one reads as "<missing>". HELPDIR is the module's path cut before its last
    // slash, so /a/b.so would give /a.
    const std::vector<Case> cases = {
        {"kelocomVC7.KeloAPI.1", nullptr, "CKeloAPI Object"},
        {"kelocomVC7.KeloAPI.1\\CLSID", nullptr, clsid},
        {"kelocomVC7.KeloAPI", nullptr, "CKeloAPI Object"},
        {"kelocomVC7.KeloAPI\\CLSID", nullptr, clsid},
        {"kelocomVC7.KeloAPI\\CurVer", nullptr, "kelocomVC7.KeloAPI.1"},
        {key, nullptr, "CKeloAPI Object"},
        {key, "AppID", ""},
        {key + "\\ProgID", nullptr, "kelocomVC7.KeloAPI.1"},
        {key + "\\VersionIndependentProgID", nullptr, "kelocomVC7.KeloAPI"},
        {key + "\\InprocServer32", nullptr, modulePath()},
        {key + "\\InprocServer32", "ThreadingModel", "apartment"},
        {key + "\\TypeLib", nullptr, libid},
        {"TypeLib\\" + libid + "\\1.0", nullptr, "Corvane.Voralis.Kelo.COM 1.0 Type Library"},
        {"TypeLib\\" + libid + "\\1.0\\0\\win32", nullptr, modulePath()},
        {"TypeLib\\" + libid + "\\1.0\\FLAGS", nullptr, "0"},
        {"TypeLib\\" + libid + "\\1.0\\HELPDIR", nullptr, modulePath().substr(0, modulePath().rfind('/'))},
        {"kelocomVC7.DefaultConnectionSecurityCal\\CurVer", nullptr, "kelocomVC7.DefaultConnectionSecurityC.1"},
        {"Interface\\" + iid, nullptr, "IKeloAPI"},
        {"Interface\\" + iid + "\\ProxyStubClsid32", nullptr, "{00020424-0000-0000-C000-000000000046}"},
        {"Interface\\" + iid + "\\TypeLib", nullptr, libid},
        {"Interface\\" + iid + "\\TypeLib", "Version", "1.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, text(c.key, c.name)) << c.key << " " << (c.name ? c.name : "");
    // Empty means that the key exists without subkeys; if it were missing, the set would hold
    // "<missing>". The check on Implemented Categories below uses this the other way round, to
    // show that the key is absent.
    EXPECT_TRUE(entries(key + "\\Programmable", true).empty());
    EXPECT_TRUE(entries(key + "\\Programmable", false).empty());
    EXPECT_TRUE(entries(classKey("CKeloEnum") + "\\Implemented Categories", true).count("<missing>"));
    expectOneRegisteredSet();

    // The files as they lie in the machine's registry folder.
    EXPECT_EQ("sz\napartment", testing_util::readFile(dir.path() + "/registry/SOFTWARE/Classes/CLSID/" + clsid +
                                                      "/InprocServer32/=ThreadingModel"));
    EXPECT_EQ("sz\n", testing_util::readFile(dir.path() + "/registry/SOFTWARE/Classes/CLSID/" + clsid + "/=AppID"));

    // Registered, the classes come through activation, from the loaded server.
    Held<IDispatch> api;
    EXPECT_EQ(S_OK, CoCreateInstance(findCoclass("CKeloAPI")->clsid, nullptr, CLSCTX_ALL, IID_IDispatch, api.out()));
    // The object came through activation, yet the module opened by ServerModule counts it, so both
    // use the same loaded copy.
    EXPECT_EQ(S_FALSE, ServerModule::get().canUnloadNow());
}

TEST_F(ComRegistrationTest, RegisteringTwiceLeavesOneSet) {
    ASSERT_EQ(S_OK, ServerModule::get().registerServer());
    const std::string key = classKey("CKeloSession");
    // Leaves a value and subkeys that registration does not write. The second registerServer() has
    // to clear the class key before filling it, or the exact sets of names would show the extra
    // entries.
    setText(key, "Stray", "x");
    setText(key + "\\Stray", nullptr, "y");
    setText(key + "\\Programmable\\Stray", nullptr, "z");
    ASSERT_EQ(S_OK, ServerModule::get().registerServer());
    expectOneRegisteredSet();
}

TEST_F(ComRegistrationTest, UnregisteringKeepsTheClsidKey) {
    const std::string foreign = "{00000000-1111-2222-3333-444444444444}";
    // A class of some other server, which has to survive both calls and keep its path.
    setText("CLSID\\" + foreign + "\\InprocServer32", nullptr, "/elsewhere.so");
    ASSERT_EQ(S_OK, ServerModule::get().registerServer());
    ASSERT_EQ(S_OK, ServerModule::get().unregisterServer());
    // Interface and TypeLib go once their last entry is removed, whereas CLSID stays, here with
    // the foreign class in it.
    EXPECT_EQ(std::set<std::string>{"CLSID"}, entries("", true));
    EXPECT_EQ(std::set<std::string>{foreign}, entries("CLSID", true));
    EXPECT_EQ("/elsewhere.so", text("CLSID\\" + foreign + "\\InprocServer32"));

    // An interface another library took over since stays that library's.
    const std::string taken = "Interface\\" + GuidToString(findInterface("IKeloAPI")->iid);
    const std::string otherLibrary = "{00000000-5555-6666-7777-888888888888}";
    ASSERT_EQ(S_OK, ServerModule::get().registerServer());
    // The library id under the interface's TypeLib key marks its owner. With another id there,
    // unregistering leaves this one interface key alone, and so the Interface key above it stays
    // too.
    setText(taken + "\\TypeLib", nullptr, otherLibrary);
    ASSERT_EQ(S_OK, ServerModule::get().unregisterServer());
    EXPECT_EQ((std::set<std::string>{"CLSID", "Interface"}), entries("", true));
    EXPECT_EQ(std::set<std::string>{GuidToString(findInterface("IKeloAPI")->iid)}, entries("Interface", true));
    EXPECT_EQ(otherLibrary, text(taken + "\\TypeLib"));
    // Removes the interface that was kept on purpose, so that the last part starts with nothing
    // but CLSID at the top.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTree(HKEY_CLASSES_ROOT, "Interface"));

    // Without the foreign class CLSID ends up empty, which shows that it is kept for its own sake
    // and not for what it contains.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTree(HKEY_CLASSES_ROOT, ("CLSID\\" + foreign).c_str()));
    ASSERT_EQ(S_OK, ServerModule::get().registerServer());
    ASSERT_EQ(S_OK, ServerModule::get().unregisterServer());
    EXPECT_EQ(std::set<std::string>{"CLSID"}, entries("", true));
    EXPECT_TRUE(entries("CLSID", true).empty());
    EXPECT_EQ(S_OK, ServerModule::get().unregisterServer());  // nothing left to remove

    // Unregistered, activation finds no class.
    void* object = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              CoCreateInstance(findCoclass("CKeloAPI")->clsid, nullptr, CLSCTX_ALL, IID_IDispatch, &object));
}

TEST_F(ComRegistrationTest, ComregRegistersAndUnregisters) {
    const std::map<std::string, std::string> env = {{"KELO_SYSCONF", dir.path()}, {"HOME", dir.path()}};
    struct Case {
        std::vector<std::string> argv;
        int status;
        bool registeredAfter;
    };
    // The order matters, as all cases share one registry: the first registers, the second removes
    // that again, and the failing ones after it must leave the class unregistered.
    const std::vector<Case> cases = {
        {{COMREG, KELOCOM_MODULE}, 0, true},
        {{COMREG, "-u", KELOCOM_MODULE}, 0, false},
        {{COMREG}, 1, false},
        {{COMREG, dir.file("missing.so")}, 1, false},
        {{COMREG, "-x", KELOCOM_MODULE}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "no arguments");
        ChildProcess comreg(c.argv, env, "", dir.file("comreg.out"));
        EXPECT_EQ(c.status, comreg.wait());
        // Read in this process, whose KELO_SYSCONF names the same folder as the child's.
        EXPECT_EQ(c.registeredAfter ? modulePath() : "<missing>", text(classKey("CKeloAPI") + "\\InprocServer32"));
    }

    // A registry that cannot be written: exit 1 with the result printed.
    testing_util::writeFile(dir.file("not-a-folder"), "");
    // KELO_SYSCONF names a plain file here, so no registry folder can be made beneath it.
    ChildProcess denied({COMREG, KELOCOM_MODULE}, {{"KELO_SYSCONF", dir.file("not-a-folder")}}, "",
                        dir.file("denied.out"));
    EXPECT_EQ(1, denied.wait());
    // Just the front half of the result is compared: 0x8007 marks a failing HRESULT that wraps a
    // system error, and the low 16 bits carry that error's number. Error 5, for instance, gives
    // 0x80070005.
    EXPECT_NE(std::string::npos, testing_util::readFile(dir.file("denied.out")).find("failed: 0x8007"));
}

}  // namespace
}  // namespace kelocom
