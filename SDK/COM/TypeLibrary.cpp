/*
 * Describes the COM interfaces, their members and the creatable classes as tables in memory, and
 * finds entries in them by name, GUID or dispatch id. Each table is built on its first request and
 * then stays unchanged, so the pointers that the find functions return remain valid while the
 * program runs. Classes refer to their interfaces by name, and building the class table reads the
 * interface table, never the other way round. Names, GUIDs and dispatch ids are what clients bind
 * to, so an edit to a row changes the contract with them.
 */
#include "SDK/COM/TypeLibrary.h"

#include <stdexcept>

namespace kelocom {

namespace {

// Turns a mistyped GUID into an exception at the first use of its table instead of a row with an
// undefined id. The call runs inside the initializer of a function-local static, so after a throw
// that static stays unbuilt and the next request tries again.
GUID guid(const char* text) {
    GUID parsed;
    if (!GuidFromString(text, &parsed)) throw std::logic_error(std::string("bad GUID in the type library: ") + text);
    return parsed;
}

// These short names keep a member row readable; they add no kind of their own.
const MemberKind Method = MemberKind::Method;
const MemberKind Get = MemberKind::PropertyGet;
const MemberKind Put = MemberKind::PropertyPut;

// The third field names the interface or enumeration behind a parameter. It is empty here because
// a plain VARTYPE says all there is to say.
ParamDesc in(VARTYPE vt, const char* name) { return {ParamDirection::In, vt, "", name}; }
// An object travels as VT_DISPATCH, which says nothing about its interface, so the type name has
// to be given as well.
ParamDesc inObject(const char* type, const char* name) { return {ParamDirection::In, VT_DISPATCH, type, name}; }
// An Out parameter stays an argument that the callee fills, so the caller must supply a variable
// for it.
ParamDesc out(VARTYPE vt, const char* name) { return {ParamDirection::Out, vt, "", name}; }
// A Retval parameter is what a script sees as the result of the call, though in C++ it is the last
// pointer argument. Rows that use it put it last.
ParamDesc retval(VARTYPE vt, const char* name) { return {ParamDirection::Retval, vt, "", name}; }
ParamDesc retvalObject(const char* type, const char* name) { return {ParamDirection::Retval, VT_DISPATCH, type, name}; }

// A row gives name, GUID, help text, the dual flag and the members; a member gives dispatch id,
// kind, name, parameters and help text. The ids are written out rather than taken from the
// position, so a row can move without changing what a client calls. They have to be unique within
// one interface only: id 1 is Initialize in IKeloAPI and CreateSession in IKeloConnection.
std::vector<InterfaceDesc> buildInterfaces() {
    std::vector<InterfaceDesc> all;
    // The ids go 1, 2, 4. Lookup compares values and does not index, so the gap is harmless, and
    // id 3 finds no member.
    all.push_back({"IKeloAPI", guid("{C4400869-F746-4DED-BA03-FA34ECE40B69}"),
                   "Factory class is used to allocate the KELO API objects.", true,
                   {
                       {1, Method, "Initialize", {}, "Initializes the Voralis API"},
                       {2, Method, "Uninitialize", {}, "Uninitializes the Voralis API"},
                       {4, Method, "Connect",
                        {in(VT_BSTR, "applicationName"), inObject("IKeloConnectionSecurityCallback", "callback"),
                         retvalObject("IKeloConnection", "connection")},
                        "Initializes a connection object and starts up the connection to Voralis."},
                   }});
    // Id is a property with a getter alone: its single Retval parameter carries the value, and
    // there is no Put row to set it.
    all.push_back({"IKeloConnection", guid("{B88B2599-B2BA-47BA-B94F-1C819A7CB6A5}"),
                   "Represents a logical connection between the client and the SOA middleware for an application.",
                   true,
                   {
                       {1, Method, "CreateSession",
                        {inObject("IKeloSessionCreationAttributes", "attributes"),
                         retvalObject("IKeloSession", "session")},
                        "Creates a Session on a connection."},
                       {2, Method, "OpenSession",
                        {inObject("IKeloSessionOpenAttributes", "attributes"), retvalObject("IKeloSession", "session")},
                        "Opens an existing session."},
                       {3, Method, "Close", {}, "Closes the connection."},
                       {4, Get, "Id", {retval(VT_BSTR, "pval")}, "Get the ID of this Connection."},
                   }});
    // The variant with a timeout has id 5 although it belongs beside FetchTaskOutput, which has id
    // 2. Putting it next to its sibling with id 3 would move Close and Id and break clients that
    // stored the numbers.
    all.push_back({"IKeloSession", guid("{32651C18-566F-43F3-94A7-BEE44232E228}"),
                   "Acts as a conduit for tasks being submitted to the service instances.", true,
                   {
                       {1, Method, "SendTaskInput",
                        {inObject("IKeloMessage", "message"), retvalObject("IKeloTaskInputHandle", "InputHandle")},
                        "Delivers the provided task input object to the middleware."},
                       {2, Method, "FetchTaskOutput", {in(VT_I4, "countMax"), retvalObject("IKeloEnum", "Tasks")},
                        "Blocks indefinitely until countMax task responses are ready."},
                       {3, Method, "Close", {}, "Closes this Session (mandatory)."},
                       {4, Get, "Id", {retval(VT_BSTR, "pval")},
                        "Returns the identier for this Session. This identifier can be used to allow another client "
                        "to attach to this Session."},
                       {5, Method, "FetchTaskOutputWithTimeOut",
                        {in(VT_I4, "countMax"), in(VT_I4, "maxTimeOut"), retvalObject("IKeloEnum", "Tasks")},
                        "Blocks indefinitely until countMax task responses are ready or timeout expired."},
                   }});
    // The one interface here that is not dual, so its type flags contain TYPEFLAG_FDISPATCHABLE
    // alone. It has no members, hence a function count of 0 and a null from findMember for any id.
    // CKeloSession names it as its event source.
    all.push_back({"_IKeloSessionEvents", guid("{8B156F9E-82D3-49C0-8BAD-DD326A053CF7}"),
                   "_IKeloSessionEvents Interface", false, {}});
    // Each member is a Put without a matching Get, so the table offers a client no way to read an
    // attribute back. The single parameter is the assigned value; its name is empty because a
    // property assignment has no argument name to write.
    all.push_back({"IKeloSessionCreationAttributes", guid("{52ADAEEA-3105-4BAC-8197-2E568A79A996}"),
                   "Container for all attributes that may be required upon session creation.", true,
                   {
                       {1, Put, "CommonData", {inObject("IKeloMessage", "")}, "Sets the common data."},
                       {2, Put, "SessionTag", {in(VT_BSTR, "")}, "Sets the session tag."},
                       {3, Put, "SessionFlags", {in(VT_I4, "")}, "Sets the session flags."},
                       {4, Put, "SessionType", {in(VT_BSTR, "")}, "Sets the session type."},
                       {5, Put, "SessionName", {in(VT_BSTR, "")},
                        "The session name attribute tells Voralis what name to give your session."},
                   }});
    // SessionFlags is spelled out in braces because in() always leaves the type name empty. Here
    // the name points to the enumeration from sessionFlagsEnum(), while the value itself still
    // travels as VT_I4.
    all.push_back({"IKeloSessionOpenAttributes", guid("{DA0F0E4C-9EC0-41A1-AD61-B8987882C4DA}"),
                   "Container for all attributes that may be required when opening a session.", true,
                   {
                       {1, Put, "SessionId", {in(VT_BSTR, "")}, "Sets the id of the session to open."},
                       {2, Put, "SessionFlags", {{ParamDirection::In, VT_I4, "SessionFlags", ""}},
                        "Sets the session flags."},
                   }});

    // The order of this list decides the dispatch ids: the first entry gets 2, the last,
    // ReadByteArray, gets 12. Inserting or moving an entry renumbers those after it, so a new one
    // belongs at the end.
    const std::pair<const char*, const char*> reads[] = {
        {"ReadString", "Reads a byte string from the input stream."},
        {"ReadInt32", "Reads an integer from the input stream."},
        {"ReadUInt32", "Reads an unsigned integer from the input stream."},
        {"ReadInt64", "Reads a long from the input stream."},
        {"ReadUInt64", "Reads an unsigned long from the input stream."},
        {"ReadBoolean", "Reads a boolean from the input stream."},
        {"ReadInt16", "Reads a short from the input stream."},
        {"ReadUInt16", "Reads an unsigned short from the input stream."},
        {"ReadFloat", "Reads a float from the input stream."},
        {"ReadDouble", "Reads a double from the input stream."},
        {"ReadByteArray", "Reads a byte array from the input stream."},
    };
    InterfaceDesc input{"IKeloInputStream", guid("{A7858EA6-4C2A-48E8-A567-B112AC642960}"),
                        "Input Streams involve the fundamental operations to retrieve basic types of data.", true, {}};
    DISPID id = 2;  // the stream members start at 2
    for (const auto& read : reads) {
        // The parameter name changes with the id to agree with the C++ declarations: ids 2 to 7,
        // ReadString to ReadBoolean, use pval, and from ReadInt16 with id 8 on it is value.
        input.members.push_back(
            {id, Method, read.first, {retval(VT_VARIANT, id <= 7 ? "pval" : "value")}, read.second});
        ++id;
    }
    // This stores a copy, so the members have to be complete by now; a later change to input would
    // not reach the table.
    all.push_back(input);

    // The order sets the ids here too, but it differs from the reading side. WriteByteArray stands
    // seventh and gets 8, while ReadByteArray has 12; WriteInt16 gets 9, while ReadInt16 has 8. An
    // id of one stream therefore cannot be used to find its counterpart in the other.
    const std::pair<const char*, const char*> writes[] = {
        {"WriteString", "Writes a string to the output stream."},
        {"WriteInt32", "Writes an integer to the output stream."},
        {"WriteUInt32", "Writes an unsigned integer to the output stream."},
        {"WriteInt64", "Writes a long to the output stream."},
        {"WriteUInt64", "Writes an unsigned long to the output stream."},
        {"WriteBoolean", "Writes a boolean to the output stream."},
        {"WriteByteArray", "Writes a byte array to the output stream."},
        {"WriteInt16", "Writes a short to the output stream."},
        {"WriteUInt16", "Writes an unsigned short to the output stream."},
        {"WriteFloat", "Writes a float to the output stream."},
        {"WriteDouble", "Writes a double to the output stream."},
    };
    InterfaceDesc output{"IKeloOutputStream", guid("{4B80500A-059B-4CA9-A84C-CBA58DA25CAD}"),
                         "Involves the fundamental operations to write basic types of data into stream.", true, {}};
    // The counter is shared with the loop above, which left it at 13, so it has to be set back
    // before the second numbering.
    id = 2;
    for (const auto& write : writes) {
        MemberDesc member{id++, Method, write.first, {in(VT_VARIANT, "val")}, write.second};
        // The conversion to std::string makes this a comparison of text; two const char pointers
        // would be compared by address. The member ends up with val, offset and length in that
        // order, as in the C++ signature of WriteByteArray.
        if (std::string(write.first) == "WriteByteArray") {
            member.params.push_back(in(VT_I4, "offset"));
            member.params.push_back(in(VT_I4, "length"));
        }
        output.members.push_back(member);
    }
    all.push_back(output);

    // The calls run in the opposite direction here: the client implements the interface and is
    // handed a stream to write to or read from. That is why no class in buildCoclasses lists it.
    all.push_back({"IKeloMessage", guid("{815E7ECA-0C54-4FF6-8A48-6F7FCD255A07}"),
                   "The interfaces of the Message object will be implemented by the KELO developer.", true,
                   {
                       {1, Method, "OnSerialize", {inObject("IKeloOutputStream", "OutputStream")},
                        "Called when a Message object is serialized."},
                       {2, Method, "OnDeserialize", {inObject("IKeloInputStream", "InputStream")},
                        "Called when a Message object is deserialized."},
                   }});
    // The four values come back through Out parameters, so an implementation fills a BSTR argument
    // instead of returning a result. That includes the lifetime, which is passed as text and not
    // as a number.
    all.push_back({"IKeloConnectionSecurityCallback", guid("{7B95CC5C-5943-41BB-871B-53BEF617412E}"),
                   "Invoked when a new connection is being made to the middleware.", true,
                   {
                       {1, Method, "OnGetUsername", {out(VT_BSTR, "Username")},
                        "Called when the security plugin requires the username to be used while establishing a "
                        "connection."},
                       {2, Method, "OnGetPassword", {out(VT_BSTR, "Password")},
                        "Called when the security plugin requires the password to be used while establishing a "
                        "connection."},
                       {3, Method, "OnGetAuthname", {out(VT_BSTR, "Authname")},
                        "Called when the security plugin requires the authentication name to be used while "
                        "establishing a connection."},
                       {4, Method, "OnGetTTL", {out(VT_BSTR, "ttl")},
                        "Called when the security plugin requires the credential lifetime to be used while "
                        "establishing a connection."},
                   }});
    // Only Init is listed, because the OnGet methods belong to IKeloConnectionSecurityCallback,
    // which the class names as a further interface. Ids on the type info of that class resolve
    // through this default interface, so id 1 means Init there and not OnGetUsername.
    all.push_back({"IDefaultConnectionSecurityCallback", guid("{F0640917-95E7-4B5F-893D-CBE2CEC27C8C}"),
                   "The method uses the middleware's built-in security framework for client verification.", true,
                   {
                       {1, Method, "Init", {in(VT_BSTR, "Username"), in(VT_BSTR, "Password")},
                        "Initializes the middleware's built-in security framework for client verification."},
                   }});
    all.push_back({"IKeloTaskInputHandle", guid("{F90C885C-333E-40E3-8743-B03304E6D720}"),
                   "The TaskInputHandle object will host a task ID returned by KELO.", true,
                   {
                       {1, Get, "Id", {retval(VT_BSTR, "TaskId")}, "Get the ID of a Task returned by KELO."},
                   }});
    // PopulateTaskOutput is written in braces since no helper makes an InOut parameter. The
    // message is passed by reference, so a dispatch caller hands over a variable that holds the
    // object.
    all.push_back({"IKeloTaskOutputHandle", guid("{A3839793-9CC7-42FA-BD75-6F21D8593983}"),
                   "Hosts a task ID, a message response (if any), and an exception (if any) from KELO.", true,
                   {
                       {1, Method, "PopulateTaskOutput", {{ParamDirection::InOut, VT_DISPATCH, "IKeloMessage", "message"}},
                        "Retrieves the output associated with the task."},
                       {2, Get, "Id", {retval(VT_BSTR, "pval")},
                        "Gets the task ID of a TaskOutputHandle returned by KELO."},
                       {3, Get, "IsSuccessful", {retval(VT_BOOL, "pval")},
                        "Check if a message has been successfully processed by KELO."},
                       {4, Method, "GetException", {retvalObject("IKeloCOMException", "pval")},
                        "Returns the exception if the task was unsuccessful."},
                   }});
    // DISPID_NEWENUM is the reserved negative id that automation clients ask for when they start a
    // For Each loop. With an ordinary positive id the loop would not find the enumerator. The
    // result is VT_UNKNOWN because such clients query it for the enumeration interface themselves.
    all.push_back({"IKeloEnum", guid("{5A643C97-7852-4187-8D11-ED9CD33B3720}"),
                   "Implements the Enumeration interface that generates a series of elements, one at a time.", true,
                   {
                       {DISPID_NEWENUM, Get, "_NewEnum", {retval(VT_UNKNOWN, "ppUnk")},
                        "Returns the next item in the enumeration."},
                       {1, Get, "Count", {retval(VT_I4, "pval")},
                        "Retrieve a count of the number of items in the enumeration."},
                   }});
    // Both results are Out and not Retval, so a script passes a variable to What and GetErrorCode
    // and cannot use the call as an expression.
    all.push_back({"IKeloCOMException", guid("{E4DA6B2A-B418-4154-B88F-FED3FF00B924}"),
                   "Interface of exceptions generated by the system.", true,
                   {
                       {1, Method, "What", {out(VT_BSTR, "Reason")}, "Returns the error message."},
                       {2, Method, "GetErrorCode", {out(VT_I4, "Code")},
                        "Returns the system error code for this exception."},
                   }});
    // An interface without members still needs its row: CKeloException names it as default
    // interface, and that lookup has to succeed.
    all.push_back({"IKeloException", guid("{2640B817-CB37-4BB1-B50C-54A73A7312C8}"), "IKeloException Interface", true,
                   {}});
    // The members are numbered in the order in which CKeloSessionContext declares them.
    // PopulateCommonData takes the message as an In parameter although data flows into it: the
    // object is supplied by the caller and only its content changes.
    all.push_back({"IKeloSessionContext", guid("{58EAF636-10E0-45A5-A19D-7DAB7C9A3BA9}"),
                   "Hosts information that may be required during the servicing of a task.", true,
                   {
                       {1, Get, "SessionId", {retval(VT_BSTR, "pval")}, "Gets the ID of a Session returned by KELO."},
                       {2, Method, "PopulateCommonData", {inObject("IKeloMessage", "CommonData")},
                        "Gets the common data object of a Session."},
                       {3, Method, "DiscardCommonData", {}, "Frees the middleware's local copy of the common data."},
                   }});
    // SessionId has id 1 as in IKeloSessionContext, but the methods after it are shifted by
    // TaskId: id 2 is TaskId here and PopulateCommonData there. Ids must therefore be resolved
    // against the right interface.
    all.push_back({"IKeloTaskContext", guid("{2EE87BF2-4BAF-43A3-B03F-B191F50B15EB}"),
                   "Provides the context for the task that is bound to the given service invocation.", true,
                   {
                       {1, Get, "SessionId", {retval(VT_BSTR, "pval")}, "Gets the ID of a Session returned by KELO."},
                       {2, Get, "TaskId", {retval(VT_BSTR, "pval")}, "Gets the ID of a Task returned by KELO."},
                       {3, Method, "PopulateTaskInput", {inObject("IKeloMessage", "input")},
                        "Populates a message object with the input of a Task."},
                       {4, Method, "DiscardTaskInput", {}, "Frees the middleware's local copy of the input message."},
                       {5, Method, "SetTaskOutput", {inObject("IKeloMessage", "output")},
                        "Sets an output message of a Task."},
                   }});
    return all;
}

// A row gives name, CLSID, default interface, event source or null, further interfaces, the ProgID
// with and without version, help text or null, and whether the class can be aggregated. Two
// classes have shortened ProgIDs because a ProgID may have at most 39 characters:
// kelocomVC7.KeloSessionCreationAttribu.1 has exactly 39, and so has its form without version,
// which can keep two more letters. A new class with a long name needs the same cut.
std::vector<CoclassDesc> buildCoclasses() {
    // The help string of a class is its default interface's unless given.
    std::vector<CoclassDesc> all = {
        {"CKeloAPI", guid("{F66F16C2-9908-4631-9DC2-02FCAB83842A}"), "IKeloAPI", nullptr, {},
         "kelocomVC7.KeloAPI.1", "kelocomVC7.KeloAPI", nullptr, true},
        {"CKeloConnection", guid("{2B8BD788-7032-463A-9AFD-59345F9D508B}"), "IKeloConnection", nullptr, {},
         "kelocomVC7.KeloConnection.1", "kelocomVC7.KeloConnection", nullptr, true},
        {"CKeloSession", guid("{DF1FDCE0-8058-4AEE-A856-769772FE7F51}"), "IKeloSession", "_IKeloSessionEvents", {},
         "kelocomVC7.KeloSession.1", "kelocomVC7.KeloSession", nullptr, true},
        {"CKeloSessionCreationAttributes", guid("{7011E5D0-6D0D-44C9-9B17-E953B88B9945}"),
         "IKeloSessionCreationAttributes", nullptr, {}, "kelocomVC7.KeloSessionCreationAttribu.1",
         "kelocomVC7.KeloSessionCreationAttribute", nullptr, true},
        {"CKeloSessionOpenAttributes", guid("{F4D237CD-DC9B-4D53-8352-5F98DC40F469}"), "IKeloSessionOpenAttributes",
         nullptr, {}, "kelocomVC7.KeloSessionOpenAttributes.1", "kelocomVC7.KeloSessionOpenAttributes", nullptr, true},
        {"CKeloInputStream", guid("{F0CC625F-7CA7-4C9B-AAB9-E8662283C7C5}"), "IKeloInputStream", nullptr, {},
         "kelocomVC7.KeloInputStream.1", "kelocomVC7.KeloInputStream", nullptr, true},
        {"CKeloOutputStream", guid("{9C51C632-4ABA-4144-92FF-325C7BC2DB85}"), "IKeloOutputStream", nullptr, {},
         "kelocomVC7.KeloOutputStream.1", "kelocomVC7.KeloOutputStream",
         "Involves the fundamental operations to write a basic types of data into stream.", true},
        {"CKeloTaskInputHandle", guid("{7288CCE4-F1C4-4B60-A838-76139CEC046C}"), "IKeloTaskInputHandle", nullptr, {},
         "kelocomVC7.KeloTaskInputHandle.1", "kelocomVC7.KeloTaskInputHandle", nullptr, true},
        {"CKeloTaskOutputHandle", guid("{E7F8C10E-E900-4EFD-8727-120C32D0C8A8}"), "IKeloTaskOutputHandle", nullptr,
         {}, "kelocomVC7.KeloTaskOutputHandle.1", "kelocomVC7.KeloTaskOutputHandle", nullptr, true},
        {"CKeloEnum", guid("{EF484174-EC5A-47EB-AB95-7FC0CD30B2DC}"), "IKeloEnum", nullptr, {},
         "kelocomVC7.KeloEnum.1", "kelocomVC7.KeloEnum", nullptr, false},
        {"CKeloCOMException", guid("{EE1A478A-B7B9-48F7-9FB4-5F54D01710D4}"), "IKeloCOMException", nullptr, {},
         "kelocomVC7.KeloCOMException.1", "kelocomVC7.KeloCOMException", nullptr, true},
        {"CKeloException", guid("{D699BB10-6B11-45F3-883D-164B5434AFB0}"), "IKeloException", nullptr, {},
         "kelocomVC7.KeloException.1", "kelocomVC7.KeloException", "KeloException Class", true},
        {"CKeloSessionContext", guid("{8977DFDB-9633-4CE5-8E9C-8F8684B7E360}"), "IKeloSessionContext", nullptr, {},
         "kelocomVC7.KeloSessionContext.1", "kelocomVC7.KeloSessionContext", nullptr, true},
        {"CKeloTaskContext", guid("{4E4BB3B2-54C6-45BF-9DD8-D774D33CA70E}"), "IKeloTaskContext", nullptr, {},
         "kelocomVC7.KeloTaskContext.1", "kelocomVC7.KeloTaskContext", nullptr, true},
        {"CDefaultConnectionSecurityCallback", guid("{5D293EFD-AC3B-4A10-8ADE-B47FBC9E049D}"),
         "IDefaultConnectionSecurityCallback", nullptr, {"IKeloConnectionSecurityCallback"},
         "kelocomVC7.DefaultConnectionSecurityC.1", "kelocomVC7.DefaultConnectionSecurityCal", nullptr, true},
    };
    // The loop takes a reference, since a copy would lose the text. CKeloOutputStream and
    // CKeloException bring their own help and are skipped. The lookup result is dereferenced
    // untested, so a misspelled default interface would crash here. Only the pointer is copied,
    // and it refers to a string literal.
    for (CoclassDesc& coclass : all) {
        if (!coclass.help) coclass.help = findInterface(coclass.defaultInterface)->help;
    }
    return all;
}

}  // namespace

// As a function-local static the description is built once, on the first call, even if several
// threads arrive together. Code that runs during static initialization elsewhere can use it too.
const LibraryDesc& typeLibrary() {
    static const LibraryDesc library{"Corvane_Voralis_Kelo_COM", guid("{68AE58B6-1F2A-45FE-AC3E-5E9E23F7BF5B}"), 1, 0,
                                     0x409, "Corvane.Voralis.Kelo.COM 1.0 Type Library"};
    return library;
}

// Callers may keep the address of an entry: the vector is const once built, so it never
// reallocates.
const std::vector<InterfaceDesc>& interfaces() {
    static const std::vector<InterfaceDesc> all = buildInterfaces();
    return all;
}

// Building this table calls interfaces(), so the interface table is finished first and destroyed
// later than this one. buildInterfaces must not call back into this function, as re-entering a
// static that is still being initialized is undefined.
const std::vector<CoclassDesc>& coclasses() {
    static const std::vector<CoclassDesc> all = buildCoclasses();
    return all;
}

// The values are bits that can be combined: AliasSync is 5, which is SendSync (1) together with
// ReceiveSync (4).
const EnumDesc& sessionFlagsEnum() {
    static const EnumDesc flags{"SessionFlags", guid("{CA60E7D6-2934-4498-938B-EC8CDC2536BB}"),
                                "These flags control characteristics of a session.",
                                {{"SendSync", 1}, {"ReceiveSync", 4}, {"AliasSync", 5}}};
    return flags;
}

// The comparison is exact and case-sensitive, and an unknown name gives null. A null pointer must
// not be passed, because std::string cannot be built from it; sourceInterface of a class is null
// for most rows and needs a test first.
const InterfaceDesc* findInterface(const std::string& name) {
    for (const InterfaceDesc& desc : interfaces())
        if (name == desc.name) return &desc;
    return nullptr;
}

// The first match wins, so a GUID copied into a second row would make that row unreachable here,
// though still reachable by name.
const InterfaceDesc* findInterface(REFIID iid) {
    for (const InterfaceDesc& desc : interfaces())
        if (desc.iid == iid) return &desc;
    return nullptr;
}

// Takes the CLSID of a class; the IID of its default interface is a different GUID and gives null.
const CoclassDesc* findCoclass(REFCLSID clsid) {
    for (const CoclassDesc& desc : coclasses())
        if (desc.clsid == clsid) return &desc;
    return nullptr;
}

// Expects the class name as in kCoclassName, for example CKeloSession. A ProgID such as
// kelocomVC7.KeloSession is not compared and gives null.
const CoclassDesc* findCoclass(const std::string& name) {
    for (const CoclassDesc& desc : coclasses())
        if (name == desc.name) return &desc;
    return nullptr;
}

// The kind of the member plays no part in the search. If a property had a Get and a Put row under
// one id, only the earlier would be found; in the present tables no id occurs twice within an
// interface. Negative ids such as DISPID_NEWENUM work like the others.
const MemberDesc* findMember(const InterfaceDesc& desc, DISPID dispid) {
    for (const MemberDesc& member : desc.members)
        if (member.dispid == dispid) return &member;
    return nullptr;
}

}  // namespace kelocom
