#include "SDK/COM/TypeLibrary.h"

#include <gtest/gtest.h>

#include <set>

namespace kelocom {
namespace {

std::vector<DISPID> dispids(const char* interfaceName) {
    std::vector<DISPID> ids;
    for (const MemberDesc& member : findInterface(interfaceName)->members) ids.push_back(member.dispid);
    return ids;
}

TEST(ComTypeLibraryTest, CountsAndIdentifiers) {
    EXPECT_EQ(15u, coclasses().size());
    EXPECT_EQ(18u, interfaces().size());
    EXPECT_EQ(34u, coclasses().size() + interfaces().size() + 1);

    // The 34 GUIDs (and the LIBID) are distinct.
    std::set<std::string> guids{GuidToString(typeLibrary().libid), GuidToString(sessionFlagsEnum().guid)};
    for (const CoclassDesc& coclass : coclasses()) guids.insert(GuidToString(coclass.clsid));
    for (const InterfaceDesc& desc : interfaces()) guids.insert(GuidToString(desc.iid));
    EXPECT_EQ(35u, guids.size());

    EXPECT_EQ("{68AE58B6-1F2A-45FE-AC3E-5E9E23F7BF5B}", GuidToString(typeLibrary().libid));
    EXPECT_EQ(1, typeLibrary().majorVersion);
    EXPECT_EQ(0, typeLibrary().minorVersion);
    EXPECT_EQ(0x409u, typeLibrary().lcid);

    // Every class's interfaces are in the library.
    for (const CoclassDesc& coclass : coclasses()) {
        EXPECT_NE(nullptr, findInterface(coclass.defaultInterface)) << coclass.name;
        if (coclass.sourceInterface) {
            EXPECT_NE(nullptr, findInterface(coclass.sourceInterface)) << coclass.name;
        }
        EXPECT_EQ(std::string(coclass.name) != "CKeloEnum", coclass.aggregatable) << coclass.name;
    }
}

TEST(ComTypeLibraryTest, ProgIdsKeepTheirLimit) {
    int cut = 0;
    for (const CoclassDesc& coclass : coclasses()) {
        std::string versioned = coclass.progId;
        std::string independent = coclass.versionIndependentProgId;
        SCOPED_TRACE(coclass.name);
        EXPECT_LE(versioned.size(), 39u);
        EXPECT_LE(independent.size(), 39u);
        ASSERT_EQ(".1", versioned.substr(versioned.size() - 2));
        if (independent + ".1" == versioned) continue;
        // A cut one: both exactly 39 characters, the versioned one cut shorter to make room for ".1".
        ++cut;
        EXPECT_EQ(39u, versioned.size());
        EXPECT_EQ(39u, independent.size());
        EXPECT_EQ(independent.substr(0, 37), versioned.substr(0, 37));
    }
    EXPECT_EQ(2, cut);
    EXPECT_STREQ("kelocomVC7.KeloEnum.1", findCoclass("CKeloEnum")->progId);
}

TEST(ComTypeLibraryTest, MembersAsClientsSeeThem) {
    EXPECT_EQ((std::vector<DISPID>{1, 2, 4}), dispids("IKeloAPI"));
    EXPECT_EQ(2, dispids("IKeloInputStream").front());
    EXPECT_EQ(2, dispids("IKeloOutputStream").front());
    EXPECT_EQ(11u, dispids("IKeloInputStream").size());
    EXPECT_EQ(11u, dispids("IKeloOutputStream").size());
    EXPECT_EQ(DISPID_NEWENUM, dispids("IKeloEnum").front());
    EXPECT_EQ(-4, DISPID_NEWENUM);
    EXPECT_TRUE(findInterface("_IKeloSessionEvents")->members.empty());
    EXPECT_FALSE(findInterface("_IKeloSessionEvents")->dual);
    EXPECT_TRUE(findInterface("IKeloException")->members.empty());

    // What and GetErrorCode give their values through plain out parameters.
    const InterfaceDesc& exception = *findInterface("IKeloCOMException");
    for (const MemberDesc& member : exception.members) {
        ASSERT_EQ(1u, member.params.size()) << member.name;
        EXPECT_EQ(ParamDirection::Out, member.params[0].direction) << member.name;
    }
    EXPECT_EQ(VT_BSTR, exception.members[0].params[0].vt);
    EXPECT_EQ(VT_I4, exception.members[1].params[0].vt);

    // Read members name their value pval up to dispid 7 and value after it.
    for (const MemberDesc& member : findInterface("IKeloInputStream")->members)
        EXPECT_STREQ(member.dispid <= 7 ? "pval" : "value", member.params[0].name) << member.name;
    const MemberDesc* byteArray = findMember(*findInterface("IKeloOutputStream"), 8);
    ASSERT_NE(nullptr, byteArray);
    EXPECT_STREQ("WriteByteArray", byteArray->name);
    EXPECT_EQ(3u, byteArray->params.size());

    // Dispids are unique within each interface, and every interface parameter names a known interface.
    for (const InterfaceDesc& desc : interfaces()) {
        std::set<DISPID> unique;
        for (const MemberDesc& member : desc.members) {
            EXPECT_TRUE(unique.insert(member.dispid).second) << desc.name << " " << member.name;
            for (const ParamDesc& param : member.params)
                if (param.vt == VT_DISPATCH) {
                    EXPECT_NE(nullptr, findInterface(param.typeName)) << member.name;
                }
        }
    }
    EXPECT_STREQ("Involves the fundamental operations to write a basic types of data into stream.",
                 findCoclass("CKeloOutputStream")->help);
    EXPECT_STREQ(findInterface("IKeloAPI")->help, findCoclass("CKeloAPI")->help);
    EXPECT_EQ(3u, sessionFlagsEnum().values.size());
}

}  // namespace
}  // namespace kelocom
