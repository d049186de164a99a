#include "StreamObjects.h"

namespace kelocom {

HRESULT CKeloInputStream::ReadString(VARIANT*) { return notImplemented(); }
HRESULT CKeloInputStream::ReadInt32(VARIANT*) { return notImplemented(); }
HRESULT CKeloInputStream::ReadUInt32(VARIANT*) { return notImplemented(); }
HRESULT CKeloInputStream::ReadInt64(VARIANT*) { return notImplemented(); }
HRESULT CKeloInputStream::ReadUInt64(VARIANT*) { return notImplemented(); }
HRESULT CKeloInputStream::ReadBoolean(VARIANT*) { return notImplemented(); }
HRESULT CKeloInputStream::ReadInt16(VARIANT*) { return notImplemented(); }
HRESULT CKeloInputStream::ReadUInt16(VARIANT*) { return notImplemented(); }
HRESULT CKeloInputStream::ReadFloat(VARIANT*) { return notImplemented(); }
HRESULT CKeloInputStream::ReadDouble(VARIANT*) { return notImplemented(); }
HRESULT CKeloInputStream::ReadByteArray(VARIANT*) { return notImplemented(); }

HRESULT CKeloInputStream::callMember(const MemberDesc& member, DispArgs& args) {
    VARIANT* out = args.retvalVariant();
    switch (member.dispid) {
    case 2: return ReadString(out);
    case 3: return ReadInt32(out);
    case 4: return ReadUInt32(out);
    case 5: return ReadInt64(out);
    case 6: return ReadUInt64(out);
    case 7: return ReadBoolean(out);
    case 8: return ReadInt16(out);
    case 9: return ReadUInt16(out);
    case 10: return ReadFloat(out);
    case 11: return ReadDouble(out);
    case 12: return ReadByteArray(out);
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CKeloOutputStream::WriteString(VARIANT) { return notImplemented(); }
HRESULT CKeloOutputStream::WriteInt32(VARIANT) { return notImplemented(); }
HRESULT CKeloOutputStream::WriteUInt32(VARIANT) { return notImplemented(); }
HRESULT CKeloOutputStream::WriteInt64(VARIANT) { return notImplemented(); }
HRESULT CKeloOutputStream::WriteUInt64(VARIANT) { return notImplemented(); }
HRESULT CKeloOutputStream::WriteBoolean(VARIANT) { return notImplemented(); }
HRESULT CKeloOutputStream::WriteByteArray(VARIANT, LONG, LONG) { return notImplemented(); }
HRESULT CKeloOutputStream::WriteInt16(VARIANT) { return notImplemented(); }
HRESULT CKeloOutputStream::WriteUInt16(VARIANT) { return notImplemented(); }
HRESULT CKeloOutputStream::WriteFloat(VARIANT) { return notImplemented(); }
HRESULT CKeloOutputStream::WriteDouble(VARIANT) { return notImplemented(); }

HRESULT CKeloOutputStream::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 2: return WriteString(args.variant(0));
    case 3: return WriteInt32(args.variant(0));
    case 4: return WriteUInt32(args.variant(0));
    case 5: return WriteInt64(args.variant(0));
    case 6: return WriteUInt64(args.variant(0));
    case 7: return WriteBoolean(args.variant(0));
    case 8: return WriteByteArray(args.variant(0), args.lng(1), args.lng(2));
    case 9: return WriteInt16(args.variant(0));
    case 10: return WriteUInt16(args.variant(0));
    case 11: return WriteFloat(args.variant(0));
    case 12: return WriteDouble(args.variant(0));
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

CKeloSessionContext::~CKeloSessionContext() { SysFreeString(sessionId_); }

HRESULT CKeloSessionContext::get_SessionId(BSTR*) { return notImplemented(); }
HRESULT CKeloSessionContext::PopulateCommonData(IKeloMessage*) { return notImplemented(); }
HRESULT CKeloSessionContext::DiscardCommonData() { return notImplemented(); }

HRESULT CKeloSessionContext::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return get_SessionId(args.retvalBstr());
    case 2: return PopulateCommonData(args.object<IKeloMessage>(0));
    case 3: return DiscardCommonData();
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

CKeloTaskContext::~CKeloTaskContext() {
    SysFreeString(sessionId_);
    SysFreeString(taskId_);
}

HRESULT CKeloTaskContext::get_SessionId(BSTR*) { return notImplemented(); }
HRESULT CKeloTaskContext::get_TaskId(BSTR*) { return notImplemented(); }
HRESULT CKeloTaskContext::PopulateTaskInput(IKeloMessage*) { return notImplemented(); }
HRESULT CKeloTaskContext::DiscardTaskInput() { return notImplemented(); }
HRESULT CKeloTaskContext::SetTaskOutput(IKeloMessage*) { return notImplemented(); }

HRESULT CKeloTaskContext::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return get_SessionId(args.retvalBstr());
    case 2: return get_TaskId(args.retvalBstr());
    case 3: return PopulateTaskInput(args.object<IKeloMessage>(0));
    case 4: return DiscardTaskInput();
    case 5: return SetTaskOutput(args.object<IKeloMessage>(0));
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

}  // namespace kelocom
