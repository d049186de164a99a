package com.corvane.voralis.kelo;

/** Named values given when a session is created: its tag, the service name and its priority. */
public class SessionCreationAttributes {
    static {
        NativeLibrary.load();
    }

    private final long handle;

    public SessionCreationAttributes() throws KeloException {
        handle = nativeInitAttributes();
        NativeReference.register(this, handle, true, SessionCreationAttributes::nativeFinalize);
    }

    public void setMetadata(String tag) throws KeloException {
        nativeSetMetadata(handle, tag);
    }

    public void setServiceName(String serviceName) throws KeloException {
        nativeSetServiceName(handle, serviceName);
    }

    public void setSessionPriority(int priority) throws KeloException {
        nativeSetSessionPriority(handle, priority);
    }

    static long handleOf(SessionCreationAttributes attributes) {
        return attributes == null ? 0 : attributes.handle;
    }

    private static native long nativeInitAttributes() throws KeloException;

    private static native void nativeSetMetadata(long handle, String tag) throws KeloException;

    private static native void nativeSetServiceName(long handle, String serviceName) throws KeloException;

    private static native void nativeSetSessionPriority(long handle, int priority) throws KeloException;

    private static native void nativeFinalize(long handle);
}
