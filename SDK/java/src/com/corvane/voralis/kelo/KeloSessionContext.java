package com.corvane.voralis.kelo;

/** The session a service instance is bound to: its id and common data. */
public class KeloSessionContext extends CallbackContext {
    static {
        NativeLibrary.load();
    }

    KeloSessionContext(long handle) {
        super(handle);
    }

    public String getSessionId() throws KeloException {
        return nativeGetSessionId(handle());
    }

    /** Reads the common data into the message. */
    public void populateCommonData(Message message) throws KeloException {
        nativePopulateCommonData(handle(), message);
    }

    /** The common data the client gave as bytes. */
    public byte[] getCommonData() throws KeloException {
        return nativeGetCommonDataBytes(handle());
    }

    public void discardCommonData() throws KeloException {
        nativeDiscardCommonData(handle());
    }

    private static native String nativeGetSessionId(long handle) throws KeloException;

    private static native void nativePopulateCommonData(long handle, Message message) throws KeloException;

    private static native byte[] nativeGetCommonDataBytes(long handle) throws KeloException;

    private static native void nativeDiscardCommonData(long handle) throws KeloException;

    // The event that made the context gives its reference back; kept for the library's contract.
    private static native void nativeDeleteSessionContext(long handle);
}
